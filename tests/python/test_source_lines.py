"""The C demo by its source lines: where PC is, stepping by line, the variables, and coverage
keyed by catch.c's lines. Skipped when the C demo was not built (no SDCC)."""
import os
import re
import shutil
import subprocess

import pytest

import quorb


@pytest.fixture
def catch(request):
    rom = request.config.getoption("--quorb-rom", default=None)
    program = request.config.getoption("--quorb-program", default=None)
    if not rom or not program:
        pytest.skip("no demo images given")
    folder = os.path.dirname(program)
    image = os.path.join(folder, "catch.bin")
    if not os.path.exists(image) or not os.path.exists(os.path.join(folder, "catch.cdb")):
        pytest.skip("the C demo was not built (no SDCC)")
    return quorb.Machine(rom, image), folder


def compiled_lines(folder):
    """The lines of catch.c that SDCC's own listing says made code."""
    with open(os.path.join(folder, "catch.asm")) as listing:
        return {int(n) for n in re.findall(r"^;catch\.c:(\d+):", listing.read(), re.M)}


def test_steps_line_by_line_and_reads_the_variables(catch):
    m, _ = catch
    assert m.source_line() is None  # the firmware's reset code has no lines
    m.run_to("catch.c:54", 100000)
    assert m.source_line() == ("catch.c", 54)
    # play()'s opening lines in order; fw_clear_screen and fw_print_string (firmware, no
    # lines) are stepped through; show_score() has lines, so the step goes into it.
    for expected in (55, 56, 57, 58, 59, 60, 46):
        stop = m.step_line()
        assert stop.reason == "step"
        assert m.source_line() == ("catch.c", expected)
    values = m.locals()
    assert values["score"] == 0 and values["lives"] == 5
    assert values["basket"] == (64 - 5) // 2
    assert values["seed"] == 12345  # next_random has not run yet
    assert "frames" not in values  # play's own, not show_score's


def test_locals_of_play(catch):
    m, _ = catch
    m.run_to("catch.c:62", 100000)
    values = m.locals()
    assert values["frames"] == 6  # main's first play(6)
    assert isinstance(values["s"], bytes) and len(values["s"]) == 2  # struct star
    assert values["s"][0] == 1  # new_star put the star on row 1
    assert values["s"][1] < 64
    # next_random ran once from 12345: seed * 109 + 89, in 16 bits
    assert values["seed"] == (12345 * 109 + 89) & 0xFFFF
    assert values["s"][1] == (values["seed"] >> 8) % 64


def test_coverage_is_keyed_by_the_c_lines(catch, tmp_path):
    m, folder = catch
    with m.coverage() as c:
        m.run_to("catch.c:62", 100000)
    tracefile = tmp_path / "catch.info"
    c.write_lcov(str(tracefile))
    records = {}
    for record in tracefile.read_text().split("end_of_record\n")[:-1]:
        name = re.search(r"^SF:(.*)$", record, re.M).group(1)
        records[name] = record
    source = os.path.realpath(os.path.join(folder, "catch.c"))
    assert source in {os.path.realpath(name) for name in records}
    record = next(r for n, r in records.items() if os.path.realpath(n) == source)
    lines = {int(n): int(k) for n, k in re.findall(r"^DA:(\d+),(\d+)$", record, re.M)}
    assert set(lines) <= compiled_lines(folder)
    assert all(lines[n] == 1 for n in range(54, 62))  # play's opening ran once
    assert 46 in lines and 27 in lines  # show_score, next_random
    # a function's entry is the line its definition starts on
    assert re.search(r"^FN:51,play$", record, re.M)
    assert re.search(r"^FN:25,next_random$", record, re.M)
    done = subprocess.run(["lcov", "--rc", "lcov_branch_coverage=1", "--summary", str(tracefile)],
                          capture_output=True, text=True, check=True)
    assert "WARNING" not in done.stdout + done.stderr
    if shutil.which("genhtml"):
        html = subprocess.run(["genhtml", "-q", "--branch-coverage", "-o", str(tmp_path / "html"),
                               str(tracefile)], capture_output=True, text=True, check=True)
        assert "WARNING" not in html.stdout + html.stderr


def test_line_tables_given_by_name(catch, tmp_path, request):
    _, folder = catch
    rom = request.config.getoption("--quorb-rom")
    image = os.path.join(folder, "catch.bin")
    # no names beside the images: the table only from source=, the text from source_dir=
    m = quorb.Machine(rom, image, no_symbols=True, source=[os.path.join(folder, "catch.cdb")],
                      source_dir=[folder])
    m.run_to("catch.c:55", 100000)
    assert m.source_line() == ("catch.c", 55)
    bare = quorb.Machine(rom, image, no_symbols=True)
    bare.run(30)
    assert bare.source_line() is None and bare.locals() == {}
    with pytest.raises(ValueError, match="--source"):
        quorb.Machine(rom, image, source=[str(tmp_path / "missing.cdb")])
    with pytest.raises(ValueError, match="--source-dir needs a file name"):
        quorb.Machine(rom, image, source_dir=[""])
