"""pytest plugin: a `machine` fixture, a report of the machine on failure, and coverage.

The images come from quorb_rom / quorb_program (and quorb_symbols) in pytest.ini, or from
--quorb-rom / --quorb-program. --quorb-coverage=FILE writes one lcov tracefile of everything
the session's machines ran, also under pytest -n N (each worker sends its counts to the
controller, which writes the file).
"""
import os

import pytest

import quorb

_KEY = pytest.StashKey()


def pytest_addoption(parser):
    group = parser.getgroup("quorb")
    group.addoption("--quorb-rom", help="firmware image for the machine fixture")
    group.addoption("--quorb-program", help="program image for the machine fixture")
    group.addoption("--quorb-coverage", metavar="FILE",
                    help="write the session's coverage to FILE as an lcov tracefile")
    parser.addini("quorb_rom", "firmware image for the machine fixture")
    parser.addini("quorb_program", "program image for the machine fixture")
    parser.addini("quorb_symbols", "symbol files to read besides those beside the images",
                  type="linelist")


def _image(config, name):
    given = config.getoption("--" + name.replace("_", "-"))
    if given:
        return given
    value = config.getini(name)
    if not value:
        return None
    return value if os.path.isabs(value) else os.path.join(str(config.rootpath), value)


class _Session:
    def __init__(self):
        self.coverage = quorb.Coverage()


def pytest_configure(config):
    config.stash[_KEY] = _Session()


def pytest_testnodedown(node, error):
    """Under xdist, on the controller: a worker's coverage joins the session's."""
    state = getattr(node, "workeroutput", {}).get("quorb_coverage")
    if state is not None:
        node.config.stash[_KEY].coverage.merge(quorb.Coverage.from_state(state))


def pytest_sessionfinish(session):
    config = session.config
    path = config.getoption("--quorb-coverage")
    if not path:
        return
    coverage = config.stash[_KEY].coverage
    if hasattr(config, "workeroutput"):
        config.workeroutput["quorb_coverage"] = coverage.to_state()
    else:
        coverage.write_lcov(path)


@pytest.fixture
def machine(request):
    """A machine with the project's images loaded and reset, as quorb-run starts one."""
    config = request.config
    symbols = config.getini("quorb_symbols")
    m = quorb.Machine(_image(config, "quorb_rom"), _image(config, "quorb_program"),
                      symbols=[s if os.path.isabs(s) else os.path.join(str(config.rootpath), s)
                               for s in symbols])
    m.track_calls = True
    request.node.stash[_KEY] = m
    covering = bool(config.getoption("--quorb-coverage"))
    if covering:
        block = m._begin_coverage()
    yield m
    if covering:
        try:
            config.stash[_KEY].coverage.merge(m._end_coverage(block))
        except RuntimeError:
            pass  # the test made a machine of its own; this one was retired


def _machine_report(m):
    lines = ["registers: " + " ".join(
        f"{name.upper()}={getattr(m, name):04X}"
        for name in ("af", "bc", "de", "hl", "ix", "iy", "sp", "pc"))]
    lines.append("flags: " + " ".join(f"{f}={getattr(m.flags, f)}"
                                      for f in ("s", "z", "h", "pv", "n", "c")))
    lines.append("call stack:")
    lines += [f"  #{depth} {address:04X} {name}" for depth, (address, name) in enumerate(m.stack())]
    lines.append("listing round PC:")
    lines += ["  " + line for line in m.listing_around(m.pc, 4, 4)]
    lines.append("last 20 instructions:")
    lines += ["  " + line for line in m.last_instructions(20)]
    return "\n".join(lines)


@pytest.hookimpl(hookwrapper=True)
def pytest_runtest_makereport(item, call):
    outcome = yield
    report = outcome.get_result()
    m = item.stash.get(_KEY, None)
    if m is None or report.passed or report.skipped:
        return
    try:
        text = _machine_report(m)
    except RuntimeError:
        return  # retired: a newer machine took its place
    report.sections.append(("quorb machine", text))
