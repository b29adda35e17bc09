// The quorb module's C++ part, quorb._quorb: the machine (python/MachineSession.h) as Python
// objects. The package round it (python/quorb/__init__.py) adds the context managers.
#include <pybind11/eval.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cerrno>
#include <cstring>

#include "core/CpuState.h"
#include "core/modZ80.h"
#include "host/debug/CallStack.h"
#include "host/examine/AddressText.h"
#include "host/examine/DebugMemory.h"
#include "host/examine/RegisterEdit.h"
#include "host/examine/ScreenText.h"
#include "host/examine/SymbolTable.h"
#include "host/files/AtomicFile.h"
#include "host/profile/LcovFile.h"
#include "host/profile/Profile.h"
#include "host/profile/ProfileFiles.h"
#include "host/travel/Journal.h"
#include "machine/FileIoError.h"
#include "machine/MemoryBus.h"
#include "python/MachineSession.h"

namespace py = pybind11;

namespace {

// The registers by their Python names.
const std::pair<const char*, CpuRegister> kRegisters[] = {
    {"a", CpuRegister::kA},       {"f", CpuRegister::kF},       {"b", CpuRegister::kB},
    {"c", CpuRegister::kC},       {"d", CpuRegister::kD},       {"e", CpuRegister::kE},
    {"h", CpuRegister::kH},       {"l", CpuRegister::kL},       {"i", CpuRegister::kI},
    {"r", CpuRegister::kR},       {"af", CpuRegister::kAF},     {"bc", CpuRegister::kBC},
    {"de", CpuRegister::kDE},     {"hl", CpuRegister::kHL},     {"ix", CpuRegister::kIX},
    {"iy", CpuRegister::kIY},     {"sp", CpuRegister::kSP},     {"pc", CpuRegister::kPC},
    {"af_", CpuRegister::kAltAF}, {"bc_", CpuRegister::kAltBC}, {"de_", CpuRegister::kAltDE},
    {"hl_", CpuRegister::kAltHL}, {"iff1", CpuRegister::kIFF1}, {"iff2", CpuRegister::kIFF2},
    {"im", CpuRegister::kIM},
};

// The flags by name and bit of F.
const std::pair<const char*, int> kFlags[] = {{"s", 7}, {"z", 6},  {"y", 5}, {"h", 4},
                                              {"x", 3}, {"pv", 2}, {"n", 1}, {"c", 0}};

// Linear search of the table, comparing text rather than pointers. Null means no such register,
// and the callers choose the Python error: an attribute error on a Call, a type error for a
// keyword of Machine.call.
const CpuRegister* FindPythonRegister(std::string_view name) {
  for (const auto& [pythonName, which] : kRegisters) {
    // The binding is a reference into kRegisters, so the address points at the static table entry
    // and stays valid after the return. A by-value loop would return a pointer to a dead local.
    if (name == pythonName) return &which;
  }
  return nullptr;
}

// The value arrives as long long so that the range test sees the number Python gave, before the
// cast to int could cut it down. Zero and the maximum itself are allowed; -1 is refused for every
// register. The name serves the message only.
void SetRegisterChecked(const char* name, CpuRegister which, long long value) {
  const int maximum = RegisterMaximum(which);
  if (value < 0 || value > maximum) {
    throw ArgumentError(std::string(name) + ": out of range: '" + std::to_string(value) +
                        "' (0 to " + std::to_string(maximum) + ")");
  }
  SetRegister(which, static_cast<int>(value));
}

// The state lives outside this object, in globals such as CpuState, tStateTotal and keyQueue. The
// object holds just the number StartSession returned, so copying it into a view is cheap, and the
// bound methods call Check before they touch those globals.
struct Machine {
  long generation = 0;
  void Check() const { CheckSession(generation); }
};

// Views of the machine: they hold its generation, not the object, so a view outliving its
// machine's Python object still says which machine it was.
struct Memory {
  Machine machine;
};

struct Flags {
  Machine machine;
};

// A breakpoint, watch, log point or write guard as Python holds it: the id is what removal needs,
// the text is for display. It carries its own generation because it can outlive the Machine object
// it came from.
struct Point {
  long generation;
  int id;
  std::string text;
  void Remove() const {
    // The check comes before the removal so that an id is handed on only after its generation has
    // been accepted; the id alone does not say which machine it belongs to.
    CheckSession(generation);
    RemoveSessionPoint(id);
  }
};

// The registers after a call, kept as the processor record was.
struct Call {
  std::int64_t tStates;
  std::int64_t instructions;
  CpuRecord cpu;
  // RegisterValue reads the global CpuState, so the saved record is swapped in, read through the
  // same code as the live registers, and the live record put back. Pairs and alternates thus need
  // no second decoder here.
  int Register(CpuRegister which) const {
    const CpuRecord now = CpuState;
    // From here to the restore the live machine has the old registers. Any step added between must
    // not run the machine, return early or throw, or the saved record would stay in place.
    CpuState = cpu;
    const int value = RegisterValue(which);
    CpuState = now;
    return value;
  }
};

// Holds its report by value and no generation, so reading, merging and writing it need no session
// check.
struct Coverage {
  CoverageReport report;
};

// The report with the source CallgrindText needs beside it; both are gathered in _end_profile
// while the profile is still open.
struct Profile {
  ProfileReport report;
  ProfileSource source;
};

// A memory range from an index or a slice: within 0..0x10000, no wrap.
std::pair<int, int> MemoryRange(const py::object& key, bool& single) {
  // The result is half open, first to last - 1, and `single` tells the caller whether the key was
  // an int. Slice bounds are taken literally, without Python's counting from the end: mem[-1:] is
  // an index error. A missing start is 0 and a missing stop 0x10000, so mem[:] is all 65536 bytes.
  if (py::isinstance<py::slice>(key)) {
    const py::slice slice = key.cast<py::slice>();
    const py::object start = slice.attr("start");
    const py::object stop = slice.attr("stop");
    const py::object step = slice.attr("step");
    if (!step.is_none() && step.cast<long long>() != 1) {
      throw ArgumentError("mem: a slice's step must be 1");
    }
    const long long first = start.is_none() ? 0 : start.cast<long long>();
    const long long last = stop.is_none() ? 0x10000 : stop.cast<long long>();
    // Equal bounds pass and give an empty range: mem[0x4000:0x4000] reads as no bytes. Once this
    // test has passed, both numbers are within 0 to 65536 and the casts to int lose nothing.
    if (first < 0 || last > 0x10000 || first > last) {
      throw py::index_error("mem[" + std::to_string(first) + ":" + std::to_string(last) +
                            "]: a range within 0..0x10000 that does not wrap round FFFF");
    }
    single = false;
    return {static_cast<int>(first), static_cast<int>(last)};
  }
  if (!py::isinstance<py::int_>(key)) throw py::type_error("mem: an index is an int or a slice");
  long long address = -1;
  try {
    // An int too large for long long, such as 2**70, makes the cast throw. Turning that into -1
    // sends it through the same range error as other bad addresses, and the message prints the key
    // itself, not the -1.
    address = key.cast<long long>();
  } catch (const py::cast_error&) {
    address = -1;  // past any address
  }
  // Besides refusing -1, the index error ends iteration: Python walks an object that has
  // __getitem__ but no __iter__ from 0 upwards until IndexError, so a loop over mem stops after
  // FFFF.
  if (address < 0 || address > 0xFFFF) {
    throw py::index_error("mem[" + py::str(key).cast<std::string>() + "]: an address is 0..0xFFFF");
  }
  single = true;
  return {static_cast<int>(address), static_cast<int>(address) + 1};
}

// An int fills the whole range: mem[0x4000:0x4010] = 0 writes sixteen zeros. Bytes at a single
// address run on from there for their own length, while bytes for a slice must match it exactly.
// The checks here all come before the first EditMemoryByte, so a value they refuse changes no
// memory.
void WriteMemory(const py::object& key, const py::object& value) {
  bool single = false;
  auto [first, last] = MemoryRange(key, single);
  if (py::isinstance<py::int_>(value)) {
    const long long byte = value.cast<long long>();
    if (byte < 0 || byte > 0xFF) {
      throw ArgumentError("mem: out of range: '" + std::to_string(byte) + "' (0 to 255)");
    }
    for (int address = first; address < last; ++address)
      EditMemoryByte(address, static_cast<int>(byte));
    return;
  }
  if (!py::isinstance<py::bytes>(value) && !py::isinstance<py::bytearray>(value)) {
    throw py::type_error("mem: a byte is written as an int, bytes as bytes or bytearray");
  }
  // The string is used as a byte buffer with its own length, so zero bytes inside the value are
  // kept. A bytearray is turned into bytes first, which also takes a copy of it.
  const std::string bytes = py::isinstance<py::bytes>(value)
                                ? value.cast<std::string>()
                                : py::bytes(value.cast<py::bytearray>()).cast<std::string>();
  // With a single address the end follows from the data: three bytes at 0xFFFE give last =
  // 0x10001, which the next test refuses. Empty bytes give last = first and write nothing.
  if (single) last = first + static_cast<int>(bytes.size());
  // Only a single address can fail here, as MemoryRange has already held a slice's end to 0x10000.
  if (last > 0x10000) {
    throw py::index_error("mem: " + std::to_string(bytes.size()) + " bytes from " +
                          std::to_string(first) + " run past FFFF");
  }
  // Only a slice can fail here, as a single address got its end from the length above. Memory
  // cannot grow or shrink as a Python list does under slice assignment.
  if (static_cast<int>(bytes.size()) != last - first) {
    throw ArgumentError("mem: " + std::to_string(bytes.size()) + " bytes for a slice of " +
                        std::to_string(last - first));
  }
  for (std::size_t k = 0; k < bytes.size(); ++k) {
    // The cast to unsigned char matters where char is signed: without it the byte 0xFF would be
    // passed on as -1 instead of 255.
    EditMemoryByte(first + static_cast<int>(k), static_cast<unsigned char>(bytes[k]));
  }
}

// Follows Python's own bytes type: an int index gives an int, a slice gives bytes, even when the
// slice is one byte long. mem[5] is a number, mem[5:6] a bytes object of length 1.
py::object ReadMemory(const py::object& key) {
  bool single = false;
  const auto [first, last] = MemoryRange(key, single);
  if (single) return py::int_(DebugPeekByte(first));
  std::string bytes(static_cast<std::size_t>(last - first), '\0');
  for (int address = first; address < last; ++address) {
    bytes[address - first] = static_cast<char>(DebugPeekByte(address));
  }
  return py::bytes(bytes);
}

// The errno whose text the description is, EIO for one of the program's own ("not a Quorb
// snapshot").
int ErrnoOf(const std::string& description) {
  // Works backwards from the text by asking strerror for each code from 1 to 199. "No such file or
  // directory" gives ENOENT, from which Python then makes a FileNotFoundError. If two codes share
  // a text, the lower one is returned.
  for (int code = 1; code < 200; ++code) {
    if (description == std::strerror(code)) return code;
  }
  return EIO;
}

// Python's signal handlers run here, so Ctrl+C (or any handler that raises) ends a long run.
bool SignalRaised() {
  // When a handler raises, the Python error is left set, not cleared. It must stay so until
  // StopObject throws it or the translator's RunInterrupted branch returns with it still pending.
  return PyErr_CheckSignals() != 0;
}

// The run's stop; or, when a signal handler raised while it ran, that error.
py::object StopObject(const SessionStop& stop) {
  // This has to come before anything else is asked of Python, because calling into the interpreter
  // with an error pending is not allowed. error_already_set takes the pending error over and
  // raises it in the caller in place of a Stop.
  if (PyErr_Occurred() != nullptr) throw py::error_already_set();
  // Looked up at the first stop, not while the module is being built, since the class is added at
  // the very end of the module's set-up. The static keeps the type for later stops.
  static py::object type = py::module_::import("quorb._quorb").attr("Stop");
  return type(stop.reason, stop.address, stop.text);
}

// A string goes through AddressOf, with "call" as the name of the asker; an int is checked here.
// The wrong type gives TypeError, an int outside 0 to 65535 ValueError by way of ArgumentError.
int RoutineAddress(const py::object& routine) {
  if (py::isinstance<py::str>(routine)) return AddressOf(routine.cast<std::string>(), "call");
  if (!py::isinstance<py::int_>(routine)) {
    throw py::type_error("call: a routine is a name or an address (int)");
  }
  const long long address = routine.cast<long long>();
  if (address < 0 || address > 0xFFFF) {
    throw ArgumentError("call: out of range: '" + std::to_string(address) + "' (0 to 65535)");
  }
  return static_cast<int>(address);
}

// Gives address to count only. The line's text is left out here, but to_state keeps it, so a
// report rebuilt from this dict would lose its listing text.
py::dict CoverageLines(const CoverageReport& report) {
  py::dict lines;
  for (const auto& [address, line] : report.lines) lines[py::int_(address)] = line.count;
  return lines;
}

}  // namespace

PYBIND11_MODULE(_quorb, module) {
  module.doc() = "The Quorb machine, for scripts and tests";
  // Installed at import, so it is in place before Python can create a Machine and start a run.
  SetInterruptCheck(SignalRaised);

  // These three are static because the translator below is passed as a plain function pointer and
  // so can capture nothing. Their base is AssertionError, so test code that catches failed
  // assertions catches them as well.
  static py::exception<CallTimeout> timeout(module, "Timeout", PyExc_AssertionError);
  static py::exception<StackMismatch> mismatch(module, "StackMismatch", PyExc_AssertionError);
  static py::exception<WriteGuarded> guarded(module, "GuardedWrite", PyExc_AssertionError);
  // An exception that matches no clause leaves the lambda, and pybind11 goes on to its other
  // translators; that is how index_error and type_error thrown above still arrive as IndexError
  // and TypeError. Clauses are tried from the top, so a class derived from another listed here
  // must stand before it.
  py::register_exception_translator([](std::exception_ptr thrown) {
    try {
      if (thrown) std::rethrow_exception(thrown);
    } catch (const CallTimeout& error) {
      timeout(error.what());
    } catch (const StackMismatch& error) {
      mismatch(error.what());
    } catch (const WriteGuarded& error) {
      guarded(error.what());
    } catch (const ArgumentError& error) {
      PyErr_SetString(PyExc_ValueError, error.what());
    } catch (const MissingImage& error) {
      // The exception is built by calling its type with errno, text and file name, which fills its
      // errno, strerror and filename attributes; PyErr_SetString would leave just a message. The
      // type is borrowed because the interpreter owns it, and stealing it would drop a reference
      // that is not ours.
      py::object exception = py::reinterpret_borrow<py::object>(PyExc_FileNotFoundError)(
          ENOENT, error.what(), error.fileName);
      PyErr_SetObject(PyExc_FileNotFoundError, exception.ptr());
    } catch (const FileIoError& error) {
      // OSError with the failure's errno becomes its subclass (FileNotFoundError, ...).
      py::object exception = py::reinterpret_borrow<py::object>(PyExc_OSError)(
          ErrnoOf(error.description()), error.fileName() + ": " + error.description(),
          error.fileName());
      PyErr_SetObject(PyExc_OSError, exception.ptr());
    } catch (const RunInterrupted&) {
      // The signal handler's error is set already.
    } catch (const RetiredMachine& error) {
      PyErr_SetString(PyExc_RuntimeError, error.what());
    }
  });

  // Bound without a constructor, so Python gets a Point only from break_at, watch, log or
  // guard_writes, which supply a real id and generation.
  py::class_<Point>(module, "Point")
      .def_readonly("id", &Point::id)
      .def_readonly("text", &Point::text)
      .def("remove", &Point::Remove)
      .def("__repr__", [](const Point& p) {
        return "<quorb.Point " + std::to_string(p.id) + " " + p.text + ">";
      });

  // Python turns to __getattr__ only when normal lookup finds nothing, so tstates and instructions
  // are found first and other names are tried as registers.
  py::class_<Call>(module, "Call")
      .def_readonly("tstates", &Call::tStates)
      .def_readonly("instructions", &Call::instructions)
      .def("__getattr__",
           [](const Call& call, const std::string& name) {
             const CpuRegister* which = FindPythonRegister(name);
             // It must be an attribute error: hasattr, getattr with a default and the copy
             // protocol all rely on it to learn that a name is absent.
             if (which == nullptr)
               throw py::attribute_error("quorb.Call has no register '" + name + "'");
             return call.Register(*which);
           })
      .def("__repr__", [](const Call& call) {
        return "<quorb.Call " + std::to_string(call.tStates) + " T-states, " +
               std::to_string(call.instructions) + " instructions>";
      });

  // Has an empty constructor so that a script can start from nothing and merge reports into it one
  // after another.
  py::class_<Coverage>(module, "Coverage")
      .def(py::init<>())
      .def_property_readonly("lines", [](const Coverage& c) { return CoverageLines(c.report); })
      .def_property_readonly("branches",
                             [](const Coverage& c) {
                               // A new dict is built on each read, so changing it from Python
                               // leaves the report as it was. The pair is taken first, then not
                               // taken.
                               py::dict branches;
                               for (const auto& [address, ways] : c.report.branches) {
                                 branches[py::int_(address)] =
                                     py::make_tuple(ways.taken, ways.notTaken);
                               }
                               return branches;
                             })
      .def_property_readonly("routines",
                             [](const Coverage& c) {
                               py::dict routines;
                               for (const auto& [name, routine] : c.report.routines) {
                                 routines[py::str(name)] =
                                     py::make_tuple(routine.entry, routine.calls);
                               }
                               return routines;
                             })
      .def("merge", [](Coverage& c, const Coverage& more) { AddCoverage(c.report, more.report); })
      .def("write_lcov",
           [](const Coverage& c, const std::string& path) {
             // MakeCoverageFiles settles both file names from the one path. The listing is written
             // first, so if that write throws, no tracefile is written.
             const CoverageFiles files = MakeCoverageFiles(c.report, path);
             WriteFileAtomically(files.listingName, files.listing);
             WriteFileAtomically(files.tracefileName, files.tracefile);
           })
      // For sending a report between processes (pytest -n): plain lists and dicts.
      .def("to_state",
           [](const Coverage& c) {
             // The order is lines, branches, routines, and from_state reads by position, so the
             // two must change together. A line at 0x4000 run 3 times with text "NOP" becomes
             // (16384, 3, "NOP").
             py::list lines, branches, routines;
             for (const auto& [address, line] : c.report.lines)
               lines.append(py::make_tuple(address, line.count, line.text));
             for (const auto& [address, ways] : c.report.branches)
               branches.append(py::make_tuple(address, ways.taken, ways.notTaken));
             for (const auto& [name, routine] : c.report.routines)
               routines.append(py::make_tuple(name, routine.entry, routine.calls));
             return py::make_tuple(lines, branches, routines);
           })
      .def_static("from_state", [](const py::tuple& state) {
        // Rebuilds the three maps by assignment, not addition: if a key occurs twice in the state,
        // the later entry replaces the earlier. Combining the counts of two reports is the work of
        // merge, once both have been rebuilt.
        Coverage c;
        for (const py::handle item : state[0]) {
          const auto t = item.cast<py::tuple>();
          c.report.lines[t[0].cast<int>()] = {t[1].cast<std::uint64_t>(), t[2].cast<std::string>()};
        }
        for (const py::handle item : state[1]) {
          const auto t = item.cast<py::tuple>();
          c.report.branches[t[0].cast<int>()] = {t[1].cast<std::uint64_t>(),
                                                 t[2].cast<std::uint64_t>()};
        }
        for (const py::handle item : state[2]) {
          const auto t = item.cast<py::tuple>();
          c.report.routines[t[0].cast<std::string>()] = {t[1].cast<int>(),
                                                         t[2].cast<std::uint64_t>()};
        }
        return c;
      });

  py::class_<Profile>(module, "Profile")
      .def_property_readonly(
          "routines",
          [](const Profile& p) {
            // Each tuple is name, the routine's own T-states, its inclusive T-states, then calls,
            // in the order the report lists the routines.
            py::list routines;
            for (const ProfileRoutine& r : p.report.routines) {
              routines.append(py::make_tuple(r.name, r.self.tStates, r.inclusive.tStates, r.calls));
            }
            return routines;
          })
      .def("write_callgrind", [](const Profile& p, const std::string& path) {
        WriteFileAtomically(path, CallgrindText(p.report, p.source));
      });

  py::class_<Memory>(module, "Memory")
      .def("__getitem__",
           [](const Memory& m, const py::object& key) {
             // Checked at each access and not just when the view is made, because a script may
             // keep `mem` in a variable while another Machine is started.
             m.machine.Check();
             return ReadMemory(key);
           })
      .def("__setitem__",
           [](const Memory& m, const py::object& key, const py::object& value) {
             m.machine.Check();
             WriteMemory(key, value);
           })
      .def("__len__", [](const Memory&) { return 0x10000; });

  py::class_<Flags> flags(module, "Flags");
  for (const auto& [name, bit] : kFlags) {
    // The mask and the name are copied into plain locals for the lambdas to capture, as structured
    // bindings cannot be captured before C++20. For z the bit is 6, so the mask is 0x40.
    const int mask = 1 << bit;
    const char* flagName = name;
    flags.def_property(
        name,
        [mask](const Flags& f) {
          f.machine.Check();
          return (RegisterValue(CpuRegister::kF) & mask) != 0 ? 1 : 0;
        },
        [mask, flagName](const Flags& f, long long value) {
          f.machine.Check();
          if (value != 0 && value != 1) {
            throw ArgumentError(std::string("flags.") + flagName + ": out of range: '" +
                                std::to_string(value) + "' (0 to 1)");
          }
          // F is read, changed in one bit and written back whole, which keeps the other seven
          // flags. With F = 0x41, z = 0 gives 0x41 & ~0x40 = 0x01.
          const int now = RegisterValue(CpuRegister::kF);
          SetRegister(CpuRegister::kF, value != 0 ? now | mask : now & ~mask);
        });
  }

  // Kept in a variable because the register properties are added to the same class in a loop
  // between two chains of definitions.
  py::class_<Machine> machine(module, "Machine");
  machine
      // `snapshot`: start from that snapshot instead of the images (Machine.load).
      .def(py::init([](std::optional<std::string> rom, std::optional<std::string> program,
                       std::vector<std::string> symbols, bool noSymbols,
                       std::optional<std::string> snapshot, std::vector<std::string> source,
                       std::vector<std::string> sourceDir) {
             // Empty names are refused here, before StartSession is called, so such an argument
             // cannot disturb a machine already running. None is allowed and means the option was
             // not given. The table holds pointers to the parameters, which live until the lambda
             // returns.
             const std::pair<const char*, const std::optional<std::string>*> names[] = {
                 {"--rom", &rom}, {"--program", &program}, {"--load-state", &snapshot}};
             for (const auto& [option, name] : names) {
               // Two levels: the first star follows the table's pointer to the optional, whose
               // truth says whether a name was given; only then is the string looked at.
               if (*name && (*name)->empty()) {
                 throw ArgumentError(std::string(option) + " needs a file name");
               }
             }
             const std::pair<const char*, const std::vector<std::string>*> lists[] = {
                 {"--symbols", &symbols}, {"--source", &source}, {"--source-dir", &sourceDir}};
             for (const auto& [option, files] : lists) {
               for (const std::string& file : *files) {
                 if (file.empty()) throw ArgumentError(std::string(option) + " needs a file name");
               }
             }
             return Machine{
                 StartSession({rom, program, symbols, noSymbols, source, sourceDir}, snapshot)};
           }),
           py::arg("rom") = py::none(), py::arg("program") = py::none(),
           py::arg("symbols") = std::vector<std::string>{}, py::arg("no_symbols") = false,
           py::kw_only(), py::arg("snapshot") = py::none(),
           py::arg("source") = std::vector<std::string>{},
           py::arg("source_dir") = std::vector<std::string>{})
      .def("save",
           [](const Machine& m, const std::string& path) {
             m.Check();
             if (path.empty()) throw ArgumentError("--save-state needs a file name");
             SaveSession(path);
           })
      .def("reset", [](const Machine& m) {
        m.Check();
        ResetSession();
      });
  // One property per table entry, so a register added to kRegisters also becomes an attribute
  // here, on Call, and a keyword of `call`. The setter takes long long, so a value such as 70000
  // reaches the range check and gets its message.
  for (const auto& [name, which] : kRegisters) {
    const CpuRegister reg = which;
    const char* registerName = name;
    machine.def_property(
        name,
        [reg](const Machine& m) {
          m.Check();
          return RegisterValue(reg);
        },
        [reg, registerName](const Machine& m, long long value) {
          m.Check();
          SetRegisterChecked(registerName, reg, value);
        });
  }
  machine
      .def_property(
          "tstates",
          [](const Machine& m) {
            m.Check();
            return tStateTotal;
          },
          [](const Machine& m, std::int32_t value) {
            // The int32 parameter is the range check: pybind11 refuses a number that does not fit
            // with a TypeError before this body runs.
            m.Check();
            tStateTotal = value;
          })
      .def_property_readonly("flags", [](const Machine& m) { return Flags{m}; })
      .def_property_readonly("mem", [](const Machine& m) { return Memory{m}; })
      .def("screen_text",
           [](const Machine& m) {
             m.Check();
             return ScreenText();
           })
      .def_property_readonly("cells",
                             [](const Machine& m) {
                               m.Check();
                               // Copies the cells into a new list, so a script can keep it and
                               // compare it with a later one; writing to the list does not change
                               // the screen.
                               return std::vector<int>(videoCells, videoCells + kVideoCellCount);
                             })
      .def("keys",
           [](const Machine& m, const std::string& text) {
             m.Check();
             // Appends, so text from an earlier call that is still in the queue stays ahead of
             // this.
             keyQueue += text;
           })
      .def(
          "hold",
          [](const Machine& m, const std::string& latch, long long ticks) {
            m.Check();
            return StopObject(HoldSession(latch, ticks));
          },
          py::arg("latch"), py::arg("ticks") = 1)
      .def("press",
           [](const Machine& m, const std::string& latch) {
             m.Check();
             // Press and release share PressSession and differ only in the flag. Neither returns a
             // Stop, unlike hold, which takes a number of ticks.
             PressSession(latch, true);
           })
      .def("release",
           [](const Machine& m, const std::string& latch) {
             m.Check();
             PressSession(latch, false);
           })
      .def(
          "run",
          [](const Machine& m, long long ticks, std::optional<std::int32_t> budget) {
            m.Check();
            // Methods that run or step the machine pass their result through StopObject; one added
            // without it would return normally while a Ctrl+C error was still pending.
            return StopObject(RunSession(ticks, budget));
          },
          py::arg("ticks") = 1, py::arg("budget") = py::none())
      .def(
          "step",
          [](const Machine& m, long long n) {
            m.Check();
            return StopObject(StepSession(n));
          },
          py::arg("n") = 1)
      .def("source_line",
           [](const Machine& m) -> py::object {
             m.Check();
             const std::optional<SessionLine> line = SourceLineSession();
             if (!line) return py::none();
             return py::make_tuple(line->file, line->line);
           })
      .def("step_line",
           [](const Machine& m) {
             m.Check();
             return StopObject(StepLineSession());
           })
      // Pointers are the address they hold; an array or a struct is its bytes, a variable
      // with no home None.
      .def("locals",
           [](const Machine& m) {
             m.Check();
             py::dict values;
             // The first variable of a name wins, so the hiding below depends on LocalsSession
             // listing locals ahead of globals.
             for (const SessionVariable& variable : LocalsSession()) {
               const py::str name(variable.name);
               if (values.contains(name)) continue;  // a local hides a global of its name
               // This asks whether there is a value, not whether it is nonzero: a variable holding
               // 0 appears as 0, not as None.
               if (variable.value) {
                 values[name] = py::int_(*variable.value);
               } else if (!variable.bytes.empty()) {
                 // The length is passed explicitly, so an array containing zero bytes is not cut
                 // off at the first of them.
                 values[name] = py::bytes(reinterpret_cast<const char*>(variable.bytes.data()),
                                          variable.bytes.size());
               } else {
                 values[name] = py::none();
               }
             }
             return values;
           })
      .def(
          "step_over",
          [](const Machine& m, long long maxTicks) {
            m.Check();
            return StopObject(StepOverSession(maxTicks));
          },
          py::arg("max_ticks") = 100000)
      .def(
          "step_out",
          [](const Machine& m, long long maxTicks) {
            m.Check();
            return StopObject(StepOutSession(maxTicks));
          },
          py::arg("max_ticks") = 100000)
      .def(
          "back",
          [](const Machine& m, long long n) {
            m.Check();
            return StopObject(BackSession(n));
          },
          py::arg("n") = 1)
      .def(
          "run_to",
          [](const Machine& m, const std::string& where, long long maxTicks) {
            m.Check();
            return StopObject(RunToSession(where, maxTicks));
          },
          py::arg("where"), py::arg("max_ticks") = 100000)
      .def("break_at",
           [](const Machine& m, const std::string& text) {
             m.Check();
             // The option's name tells AddSessionPoint which kind of point the text describes;
             // watch and log differ from this only in that name. The text is kept as typed for the
             // repr.
             return Point{m.generation, AddSessionPoint("--break", text), text};
           })
      .def("watch",
           [](const Machine& m, const std::string& text) {
             m.Check();
             return Point{m.generation, AddSessionPoint("--watch", text), text};
           })
      .def("log",
           [](const Machine& m, const std::string& text) {
             m.Check();
             return Point{m.generation, AddSessionPoint("--log", text), text};
           })
      .def("guard_writes",
           [](const Machine& m, int start, int stop) {
             m.Check();
             // A guard is a Point like the others and is removed through the same
             // RemoveSessionPoint, so the id from GuardWrites must be one that function accepts.
             // The text is made up here in decimal: guard_writes(0, 16384).
             return Point{
                 m.generation, GuardWrites(start, stop),
                 "guard_writes(" + std::to_string(start) + ", " + std::to_string(stop) + ")"};
           })
      .def("messages",
           [](const Machine& m) {
             m.Check();
             return TakeMessages();
           })
      .def("logged",
           [](const Machine& m) {
             m.Check();
             return TakeLogLines();
           })
      .def_property_readonly("symbols",
                             [](const Machine& m) {
                               m.Check();
                               py::dict names;
                               // A dict holds one value for a name, so if a name occurs more than
                               // once among the symbols, the last one listed is kept.
                               for (const Symbol& symbol : Symbols().All())
                                 names[py::str(symbol.name)] = symbol.value;
                               return names;
                             })
      .def("eval",
           [](const Machine& m, const std::string& text) {
             m.Check();
             return EvaluateSession(text);
           })
      .def("listing_around",
           [](const Machine& m, int address, int before, int after) {
             m.Check();
             return ListingAroundSession(address, before, after);
           })
      .def("last_instructions",
           [](const Machine& m, int count) {
             m.Check();
             return LastInstructions(count);
           })
      .def("address_of",
           [](const Machine& m, const std::string& where) {
             m.Check();
             return AddressOf(where, "--break");
           })
      .def("stack",
           [](const Machine& m) {
             m.Check();
             py::list frames;
             // The first entry is where the machine stands now, the rest are the call sites in
             // CallStack's order. With no frames recorded the list still has this one entry.
             frames.append(py::make_tuple(CpuState.pc, NameOfAddress(CpuState.pc, 0xFFFF)));
             for (const CallFrame& frame : CallStack()) {
               frames.append(py::make_tuple(frame.site, NameOfAddress(frame.site, 0xFFFF)));
             }
             return frames;
           })
      .def_property(
          "track_calls",
          [](const Machine& m) {
            m.Check();
            return CallStackTracking();
          },
          [](const Machine& m, bool on) {
            m.Check();
            SetCallStackTracking(on);
          })
      .def(
          "call",
          [](const Machine& m, const py::object& routine, std::int64_t maxTStates,
             const py::kwargs& registers) {
            m.Check();
            // The routine is resolved before any register is set, so an unknown name or a bad
            // address leaves the registers as they were.
            const int address = RoutineAddress(routine);
            // Registers are set in the order the keywords were written, which matters when they
            // overlap: af=0x1234, a=0 leaves A at 0 and F at 0x34, while a=0, af=0x1234 ends with
            // A at 0x12.
            for (const auto& [key, value] : registers) {
              const std::string name = key.cast<std::string>();
              const CpuRegister* which = FindPythonRegister(name);
              if (which == nullptr) throw py::type_error("call: no register named '" + name + "'");
              SetRegisterChecked(name.c_str(), *which, value.cast<long long>());
            }
            // The global CpuState is copied straight after the call returns, so the Call keeps the
            // registers as the routine left them whatever runs later. If CallSession throws, no
            // Call is made.
            const SessionCall call = CallSession(address, maxTStates);
            return Call{call.tStates, call.instructions, CpuState};
          },
          py::arg("routine"), py::arg("max_tstates") = 1000000)
      .def("_begin_coverage",
           [](const Machine& m) {
             m.Check();
             // The number returned here is what _end_coverage must be given back as `block`, so
             // the caller has to keep it between the two.
             return BeginCoverage();
           })
      .def("_end_coverage",
           [](const Machine& m, int block) {
             m.Check();
             return Coverage{EndCoverage(block)};
           })
      .def("_begin_profile",
           [](const Machine& m) {
             m.Check();
             BeginProfile();
           })
      .def("_end_profile", [](const Machine& m) {
        m.Check();
        // The report and its source are taken before EndProfile closes the profile they are made
        // from; the order of these two statements must stay.
        Profile profile{MakeProfileReport(), SessionProfileSource()};
        EndProfile();
        return profile;
      });

  // The plain tick, outside the journal: bench/PythonSpeed.py's reference for m.run.
  module.def("_execute_ticks", [](long long ticks, std::int32_t budget) {
    // Adds up what Execute returns for each tick, in 64 bits so that a long benchmark does not
    // overflow. With ticks of zero or less nothing runs and the result is 0.
    std::int64_t ran = 0;
    for (long long tick = 0; tick < ticks; ++tick) ran += Execute(budget);
    return ran;
  });

  // Defined last: StopObject finds it by name.
  py::exec(R"(
class Stop:
    """Why a run ended: reason ("ticks", "break", "watch", "step", "return",
    "start of history"), the address the machine stands at, and the line quorb-run
    prints for it."""
    __slots__ = ("reason", "address", "text")
    def __init__(self, reason, address, text):
        self.reason, self.address, self.text = reason, address, text
    def __repr__(self):
        return f"<quorb.Stop {self.reason} at {self.address:04X}: {self.text}>"
)",
           module.attr("__dict__"));
}
