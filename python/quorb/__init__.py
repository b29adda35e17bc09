"""Drive the Quorb machine from Python: load images, run, step, call routines, assert.

One machine lives in a process at a time: making a new quorb.Machine retires the one before.
"""
import contextlib

from quorb._quorb import (Call, Coverage, GuardedWrite, Point, Profile, StackMismatch, Stop,
                          Timeout)
from quorb._quorb import Machine as _Machine

__all__ = ["Machine", "Stop", "Call", "Point", "Coverage", "Profile", "Timeout",
           "StackMismatch", "GuardedWrite"]


class Machine(_Machine):
    """The machine: registers as attributes, m.mem, runs, calls (see the README)."""

    @classmethod
    def load(cls, path, symbols=(), no_symbols=False):
        """The machine of the snapshot at path, as quorb-run --load-state starts it."""
        return cls(symbols=list(symbols), no_symbols=no_symbols, snapshot=path)

    @contextlib.contextmanager
    def preserves(self, *registers):
        """Fails the block when any named register or pair changed in it."""
        before = {name: getattr(self, name) for name in registers}
        yield
        changed = [f"{name}: {value:04X} -> {getattr(self, name):04X}"
                   for name, value in before.items() if getattr(self, name) != value]
        if changed:
            raise AssertionError("registers not preserved: " + ", ".join(changed))

    @contextlib.contextmanager
    def profile(self):
        """Profiles the block; the object gives routines and write_callgrind(path)."""
        holder = _Report()
        self._begin_profile()
        try:
            yield holder
        finally:
            holder._report = self._end_profile()

    @contextlib.contextmanager
    def coverage(self):
        """Counts what the block runs; the object gives lines, branches, write_lcov(path)."""
        holder = _Report()
        block = self._begin_coverage()
        try:
            yield holder
        finally:
            holder._report = self._end_coverage(block)


class _Report:
    """A profile or coverage report, filled in when its block ends."""

    _report = None

    def __getattr__(self, name):
        if self._report is None:
            raise AttributeError(f"the report has no {name} until its with block ends")
        return getattr(self._report, name)
