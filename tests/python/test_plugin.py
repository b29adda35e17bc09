"""The pytest plugin: the failure report and the session's coverage, in a pytest of its own."""
import os

import pytest

TEST = """
def test_fails(machine):
    machine.mem[0x8000:0x8003] = b"\\x3E\\x05\\xC9"
    machine.sp = 0xF000
    machine.call(0x8000)
    machine.step(25)
    assert machine.a == 6
"""


@pytest.fixture
def inner(pytester):
    pytester.makeini("[pytest]\naddopts = -p quorb.pytest_plugin\n")
    pytester.makepyfile(test_inner=TEST)
    return pytester


def test_a_failure_reports_the_machine(inner):
    result = inner.runpytest_subprocess()
    result.assert_outcomes(failed=1)
    text = result.stdout.str()
    for part in ("quorb machine", "registers: AF=", "call stack:", "listing round PC:",
                 "last 20 instructions:"):
        assert part in text
    history = text[text.index("last 20 instructions:"):].splitlines()[1:21]
    assert len(history) == 20 and all(line.strip()[:4].isalnum() for line in history)


@pytest.mark.parametrize("workers", [[], ["-n", "2"]])
def test_session_coverage_is_one_file(inner, workers):
    inner.makepyfile(test_more="\n".join(
        f"def test_{k}(machine):\n    machine.mem[0x8000] = 0xC9\n    machine.sp = 0xF000\n"
        f"    machine.call(0x8000)\n" for k in range(4)))
    result = inner.runpytest_subprocess(*workers, "--quorb-coverage=all.info", "-k", "not fails")
    result.assert_outcomes(passed=4)
    text = open(os.path.join(str(inner.path), "all.info")).read()
    assert "DA:32769,4" in text  # the RET at 8000, once in each of the four tests
