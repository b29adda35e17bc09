"""Coverage counts and the lcov files, read by lcov itself."""
import subprocess

import pytest

import quorb

# XOR A / LD B,3 / loop: DEC B / JR NZ,loop / RET Z / RET
CODE = bytes([0xAF, 0x06, 0x03, 0x05, 0x20, 0xFD, 0xC8, 0xC9])


@pytest.fixture
def covered():
    m = quorb.Machine()
    m.sp = 0xF000
    m.mem[0x8000:0x8000 + len(CODE)] = CODE
    return m


def test_counts_and_ways(covered):
    with covered.coverage() as c:
        covered.call(0x8000)
    assert c.lines == {0x8000: 1, 0x8001: 1, 0x8003: 3, 0x8004: 3, 0x8006: 1}
    # JR NZ: taken twice, on once; RET Z: taken (Z from the last DEC B)
    assert c.branches == {0x8004: (2, 1), 0x8006: (1, 0)}


def test_a_block_counts_only_itself(covered):
    covered.call(0x8000)
    with covered.coverage() as outer:
        covered.call(0x8000)
        with covered.profile():
            covered.call(0x8000)
    assert outer.lines[0x8003] == 6


def lcov(*arguments):
    done = subprocess.run(["lcov", "--rc", "lcov_branch_coverage=1", *arguments],
                          capture_output=True, text=True, check=True)
    assert "WARNING" not in done.stderr + done.stdout, done.stderr
    return done.stdout


def test_lcov_reads_and_merges_tracefiles(covered, tmp_path):
    with covered.coverage() as first:
        covered.call(0x8000)
    first.write_lcov(str(tmp_path / "a.info"))
    covered.b = 0
    with covered.coverage() as second:
        covered.call(0x8006, f=0)  # RET Z not taken, then RET
    second.write_lcov(str(tmp_path / "b.info"))
    assert "lines......: 100.0% (5 of 5 lines)" in lcov("--summary", str(tmp_path / "a.info"))
    merged = str(tmp_path / "m.info")
    lcov("-a", str(tmp_path / "a.info"), "-a", str(tmp_path / "b.info"), "-o", merged)
    text = open(merged).read()
    # the RET Z line (8006 + 1) went both ways over the two runs; RET (8007 + 1) ran once
    assert "BRDA:32775,0,0,1" in text and "BRDA:32775,0,1,1" in text
    assert "DA:32776,1" in text
    listing = (tmp_path / "quorb-coverage.asm").read_text().splitlines()
    assert listing[0x8004].startswith("8004  20 FD")
    html = subprocess.run(["genhtml", "-q", "--branch-coverage", merged, "-o", str(tmp_path / "html")],
                          capture_output=True, text=True)
    assert html.returncode == 0 and "WARNING" not in html.stderr, html.stderr


def test_quorb_run_writes_the_same_records(tmp_path, request):
    run = request.config.getoption("--quorb-run", default=None)
    if not run:
        pytest.skip("no --quorb-run given")
    code = tmp_path / "code.bin"
    code.write_bytes(CODE + bytes([0x76]))
    subprocess.run([run, "--rom", str(code), "--program", "/dev/null", "--ticks", "1",
                    "--coverage", str(tmp_path / "run.info")], check=True)
    text = (tmp_path / "run.info").read_text()
    assert "SF:" + str(tmp_path / "quorb-coverage.asm") in text
    assert "BRDA:5,0,0,2" in text and "BRDA:5,0,1,1" in text  # JR NZ at 0004


def test_a_profile_block_counts_what_it_ran(covered, tmp_path):
    with covered.profile() as p:
        call = covered.call(0x8000)
    assert sum(self_tstates for _, self_tstates, _, _ in p.routines) == call.tstates
    path = tmp_path / "p.cg"
    p.write_callgrind(str(path))
    assert f"summary: {call.tstates} {call.instructions}" in path.read_text()
