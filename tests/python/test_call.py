"""m.call on small routines of known results and costs, and the ways a call fails."""
import pytest

import quorb

BASE = 0x8000

# routine bytes, registers given, expected registers after, T-states, instructions
ROUTINES = [
    # LD A,5 / RET
    (b"\x3E\x05\xC9", {}, {"a": 5}, 7 + 10, 2),
    # ADD A,B / RET
    (b"\x80\xC9", {"a": 0x70, "b": 0x20}, {"a": 0x90}, 4 + 10, 2),
    # INC HL / INC HL / RET
    (b"\x23\x23\xC9", {"hl": 0xFFFF}, {"hl": 0x0001}, 6 + 6 + 10, 3),
    # loop: DJNZ $ / RET  with B = 3: two taken (13) and one not (8)
    (b"\x10\xFE\xC9", {"b": 3}, {"b": 0}, 13 + 13 + 8 + 10, 4),
    # ten instructions: XOR A / LD B,4 / loop: ADD A,B / DJNZ loop / RET  = 10
    (b"\xAF\x06\x04\x80\x10\xFD\xC9", {}, {"a": 10, "b": 0}, 4 + 7 + 4 * 4 + 3 * 13 + 8 + 10, 11),
    # RET NZ taken at once
    (b"\xC0\xC9", {"f": 0x00}, {}, 11, 1),
]


@pytest.fixture
def bare():
    m = quorb.Machine()
    m.sp = 0xF000
    m.pc = 0x1234
    return m


@pytest.mark.parametrize("code, given, after, tstates, instructions", ROUTINES)
def test_call_results_and_costs(bare, code, given, after, tstates, instructions):
    bare.mem[BASE:BASE + len(code)] = code
    call = bare.call(BASE, **given)
    assert (call.tstates, call.instructions) == (tstates, instructions)
    for name, value in after.items():
        assert getattr(call, name) == value
    assert bare.sp == 0xF000, "the stack is as it was"
    assert bare.pc == 0x1234, "PC is back where it was"


def test_a_call_by_name(tmp_path):
    names = tmp_path / "r.sym"
    names.write_text("Five EQU 08000H\n")
    m = quorb.Machine(symbols=[str(names)])
    m.sp = 0xF000
    m.mem[BASE:BASE + 3] = b"\x3E\x05\xC9"
    assert m.call("Five").a == 5


def test_a_routine_that_never_returns_times_out(bare):
    bare.mem[BASE:BASE + 2] = b"\x18\xFE"  # JR $
    with pytest.raises(quorb.Timeout, match="no return within 1000 T-states; the machine is at 8000"):
        bare.call(BASE, max_tstates=1000)


def test_a_routine_that_leaves_a_byte_on_the_stack_mismatches(bare):
    # POP BC / RET: the return address is taken off, and the RET pops the word above it
    bare.mem[BASE:BASE + 2] = b"\xC1\xC9"
    with pytest.raises(quorb.StackMismatch, match="returned with SP"):
        bare.call(BASE)


def test_preserves_fails_the_block_that_changed_a_register(bare):
    bare.mem[BASE:BASE + 2] = b"\x0B\xC9"  # DEC BC / RET
    with bare.preserves("de", "ix"):
        bare.call(BASE)
    with pytest.raises(AssertionError, match="bc: 0000 -> FFFF"):
        bare.bc = 0
        with bare.preserves("bc", "de"):
            bare.call(BASE)


def test_guard_writes_fails_the_call_that_wrote(bare):
    # LD (9000H),A / RET
    bare.mem[BASE:BASE + 4] = b"\x32\x00\x90\xC9"
    guard = bare.guard_writes(0x9000, 0x9010)
    with pytest.raises(quorb.GuardedWrite, match="write of 9000 by 8000"):
        bare.call(BASE, a=7)
    guard.remove()
    bare.pc = 0x1234
    bare.sp = 0xF000
    bare.call(BASE, a=7)
    assert bare.mem[0x9000] == 7


def test_a_write_outside_the_guard_passes(bare):
    bare.mem[BASE:BASE + 4] = b"\x32\x10\x90\xC9"  # LD (9010H),A: just past the range
    bare.guard_writes(0x9000, 0x9010)
    bare.call(BASE)


@pytest.mark.parametrize("routine, error", [(0x10000, ValueError), ("NoSuchName", ValueError),
                                            (3.5, TypeError)])
def test_bad_routines(bare, routine, error):
    with pytest.raises(error):
        bare.call(routine)


def test_an_unknown_register_is_a_type_error(bare):
    with pytest.raises(TypeError, match="no register named 'q'"):
        bare.call(BASE, q=1)
