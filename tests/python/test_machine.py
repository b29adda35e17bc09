"""The module's machine: register and memory round trips, stop reasons, errors."""
import re
import signal

import pytest

import quorb

# name, a value to write, what reading it back gives
REGISTERS = [
    ("a", 0x5A, 0x5A), ("b", 0x12, 0x12), ("c", 0x34, 0x34), ("d", 0x56, 0x56),
    ("e", 0x78, 0x78), ("h", 0x9A, 0x9A), ("l", 0xBC, 0xBC), ("i", 0x3F, 0x3F),
    ("r", 0x81, 0x81), ("f", 0xD7, 0xD7), ("af", 0x12D7, 0x12D7), ("bc", 0xBEEF, 0xBEEF),
    ("de", 0x0102, 0x0102), ("hl", 0xFFFF, 0xFFFF), ("ix", 0x8001, 0x8001),
    ("iy", 0x7FFE, 0x7FFE), ("sp", 0xF000, 0xF000), ("pc", 0xC000, 0xC000),
    ("af_", 0x4455, 0x4455), ("bc_", 0x6677, 0x6677), ("de_", 0x8899, 0x8899),
    ("hl_", 0xAABB, 0xAABB), ("iff1", 1, 1), ("iff2", 1, 1), ("im", 2, 2),
]


@pytest.mark.parametrize("name, value, read", REGISTERS)
def test_register_round_trip(name, value, read):
    m = quorb.Machine()
    setattr(m, name, value)
    assert getattr(m, name) == read


# a pair and its halves agree both ways
@pytest.mark.parametrize("pair, high, low", [("bc", "b", "c"), ("de", "d", "e"), ("hl", "h", "l"),
                                             ("af", "a", "f")])
def test_pairs_are_their_halves(pair, high, low):
    m = quorb.Machine()
    setattr(m, pair, 0x1234)
    assert (getattr(m, high), getattr(m, low)) == (0x12, 0x34)
    setattr(m, low, 0xCD)
    assert getattr(m, pair) == 0x12CD


@pytest.mark.parametrize("flag, bit", [("s", 7), ("z", 6), ("y", 5), ("h", 4), ("x", 3),
                                       ("pv", 2), ("n", 1), ("c", 0)])
def test_flags_are_bits_of_f(flag, bit):
    m = quorb.Machine()
    m.f = 0
    setattr(m.flags, flag, 1)
    assert m.f == 1 << bit
    m.f = 0xFF ^ (1 << bit)
    assert getattr(m.flags, flag) == 0


@pytest.mark.parametrize("name, value, message", [
    ("a", 256, "a: out of range: '256' (0 to 255)"),
    ("hl", -1, "hl: out of range: '-1' (0 to 65535)"),
    ("im", 3, "im: out of range: '3' (0 to 2)"),
])
def test_register_out_of_range(name, value, message):
    m = quorb.Machine()
    with pytest.raises(ValueError, match=re.escape(message)):
        setattr(m, name, value)


def test_memory_round_trips():
    m = quorb.Machine()
    m.mem[0x8000] = 0xA5
    assert m.mem[0x8000] == 0xA5
    m.mem[0x8001:0x8004] = b"\x01\x02\x03"
    assert m.mem[0x8000:0x8004] == b"\xA5\x01\x02\x03"
    m.mem[0x9000:0x9004] = 7
    assert m.mem[0x9000:0x9004] == b"\x07" * 4
    m.mem[0xFFFE] = b"\x11\x22"
    assert m.mem[0xFFFE:] == b"\x11\x22"


@pytest.mark.parametrize("key, error", [
    (0x10000, IndexError), (-1, IndexError), (slice(0xFFF0, 0x10010), IndexError),
    (slice(0x10, 0x8), IndexError), (slice(0, 10, 2), ValueError),
])
def test_memory_refuses_what_would_wrap(key, error):
    m = quorb.Machine()
    with pytest.raises(error):
        m.mem[key]


def test_a_write_past_ffff_is_refused():
    m = quorb.Machine()
    with pytest.raises(IndexError):
        m.mem[0xFFFF] = b"\x01\x02"


def test_display_cells_follow_memory_writes():
    m = quorb.Machine()
    m.mem[0x1000] = 0x41
    assert m.cells[0] & 0xFF == 0x41
    assert len(m.cells) == 1024
    assert len(m.screen_text().splitlines()) == 16


def test_missing_image_names_its_path(tmp_path):
    missing = str(tmp_path / "nothing.bin")
    with pytest.raises(FileNotFoundError) as raised:
        quorb.Machine(rom=missing)
    assert raised.value.filename == missing


def test_a_retired_machine_says_so():
    old = quorb.Machine()
    quorb.Machine()
    with pytest.raises(RuntimeError, match="replaced by a newer one"):
        old.pc


# A program: LD A,1 / LD (8100H),A / JR $ ; at 8000H.
LOOP = bytes([0x3E, 0x01, 0x32, 0x00, 0x81, 0x18, 0xFE])


@pytest.fixture
def looping():
    m = quorb.Machine()
    m.mem[0x8000:0x8000 + len(LOOP)] = LOOP
    m.pc = 0x8000
    m.sp = 0xF000
    return m


def test_run_stops_for_each_reason(looping):
    m = looping
    point = m.break_at("8005")
    stop = m.run(ticks=5)
    assert (stop.reason, stop.address) == ("break", 0x8005)
    assert stop.text.startswith("stopped at breakpoint 8005 in tick 1")
    point.remove()
    assert m.run(ticks=3).reason == "ticks"
    m.pc = 0x8000
    m.watch("w:8100")
    stop = m.run(ticks=1)
    assert stop.reason == "watch"
    assert "write of 8100 by 8002" in stop.text
    assert m.step().reason == "step"
    assert m.back(2).reason == "step"
    assert m.back(10 ** 9).reason == "start of history"


def test_run_to_takes_breaks_words(looping):
    stop = looping.run_to("8005 if A == 1", max_ticks=2)
    assert (stop.reason, stop.address) == ("break", 0x8005)


@pytest.mark.parametrize("method, text, message", [
    ("break_at", "Nowhere", "--break: unknown name 'Nowhere'"),
    ("watch", "x:8000", "--watch"),
    ("log", "8000", "--log"),
    ("eval", "1 +", "--print '1 +'"),
])
def test_bad_words_are_worded_as_quorb_run_words_them(method, text, message):
    m = quorb.Machine()
    with pytest.raises(ValueError, match=re.escape(message)):
        getattr(m, method)(text)


def test_eval_and_symbols(tmp_path):
    symbols = tmp_path / "names.sym"
    symbols.write_text("Start EQU 08000H\n")
    m = quorb.Machine(symbols=[str(symbols)])
    assert m.symbols == {"Start": 0x8000}
    m.sp = 0xF000
    m.mem[0xF000:0xF002] = b"\x34\x12"
    assert m.eval("W(SP) + 2") == 0x1236
    assert m.eval("Start") == 0x8000


def test_save_and_load_keep_the_machine(tmp_path, looping):
    looping.run(ticks=2)
    path = str(tmp_path / "state.qsn")
    pc, a = looping.pc, looping.a
    looping.save(path)
    again = quorb.Machine.load(path)
    assert (again.pc, again.a, again.mem[0x8100]) == (pc, a, 1)


def test_a_snapshot_that_cannot_be_written_is_an_os_error(tmp_path):
    m = quorb.Machine()
    with pytest.raises(OSError) as raised:
        m.save(str(tmp_path / "no" / "such" / "folder.qsn"))
    assert "folder.qsn" in str(raised.value)


def test_a_missing_snapshot_is_not_found(tmp_path):
    with pytest.raises(FileNotFoundError):
        quorb.Machine.load(str(tmp_path / "none.qsnap"))


def test_an_address_past_any_int_is_an_index_error():
    with pytest.raises(IndexError):
        quorb.Machine().mem[2 ** 70]


# RET at 8010; a CALL 8010 at 8000 followed by JR $
CALLER = bytes([0xCD, 0x10, 0x80, 0x18, 0xFE]) + bytes(11) + bytes([0xC9])


def test_step_out_stops_after_the_return():
    m = quorb.Machine()
    m.mem[0x8000:0x8000 + len(CALLER)] = CALLER
    m.pc, m.sp = 0x8000, 0xF000
    m.track_calls = True
    m.step()  # into the CALL
    assert m.pc == 0x8010
    assert [address for address, _ in m.stack()] == [0x8010, 0x8000]
    stop = m.step_out()
    assert (stop.reason, stop.address) == ("return", 0x8003)


def test_step_over_runs_the_call():
    m = quorb.Machine()
    m.mem[0x8000:0x8000 + len(CALLER)] = CALLER
    m.pc, m.sp = 0x8000, 0xF000
    stop = m.step_over()
    assert (stop.reason, stop.address) == ("step", 0x8003)


@pytest.mark.parametrize("latch, address, held", [("fire", 0x1C00, 0xFB), ("left", 0x1C01, 0x00),
                                                  ("right", 0x1C1D, 0x00)])
def test_press_and_release_move_the_latches(latch, address, held):
    m = quorb.Machine()
    m.press(latch)
    assert m.mem[address] == held
    m.release(latch)
    assert m.mem[address] == 0xFF


def test_logpoints_print_to_the_log():
    m = quorb.Machine()
    m.mem[0x8000:0x8000 + len(LOOP)] = LOOP
    m.pc, m.sp = 0x8000, 0xF000
    m.log("8005: A is {A:d}")
    m.run(ticks=1)
    assert m.logged()[:1] == ["A is 1"]


@pytest.mark.parametrize("arguments, message", [
    ({"rom": ""}, "--rom needs a file name"),
    ({"program": ""}, "--program needs a file name"),
    ({"symbols": [""]}, "--symbols needs a file name"),
    ({"snapshot": ""}, "--load-state needs a file name"),
])
def test_empty_names_are_worded_as_quorb_run_words_them(arguments, message):
    with pytest.raises(ValueError, match=re.escape(message)):
        quorb.Machine(**arguments)


def test_a_loaded_machine_has_the_packages_methods(tmp_path):
    path = str(tmp_path / "s.qsnap")
    quorb.Machine().save(path)
    m = quorb.Machine.load(path)
    assert isinstance(m, quorb.Machine)
    with m.preserves("bc"):
        pass


class Interrupt(Exception):
    pass


@pytest.mark.parametrize("run", [lambda m: m.run(ticks=10 ** 12), lambda m: m.step(10 ** 15),
                                 lambda m: m.call(0x8005, max_tstates=10 ** 18)])
def test_a_signal_handler_ends_a_long_run(looping, run):
    """Ctrl+C in a script: the handler's exception ends the run, which stops in between."""
    def interrupt(signum, frame):
        raise Interrupt()
    previous = signal.signal(signal.SIGALRM, interrupt)
    signal.setitimer(signal.ITIMER_REAL, 0.05)
    try:
        with pytest.raises(Interrupt):
            run(looping)
    finally:
        signal.setitimer(signal.ITIMER_REAL, 0)
        signal.signal(signal.SIGALRM, previous)
    assert looping.pc in (0x8005, 0x8006)
    looping.run(ticks=1)  # the machine goes on
