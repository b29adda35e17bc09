// The Python module's machine: what quorb.Machine does, over the same host layers as the
// window and quorb-run. There is one machine in a process (the core and the host tools keep
// one global record), so a session is a generation of it: making a new one retires the one
// before, whose methods then raise an error instead of touching the new machine.
//
// Every run goes through the input journal (host/travel/Journal.h) with the history on, as in
// the window, so `back` can go back over anything a script ran; memory writes go the
// debugger's way (EditMemoryByte). Errors are C++ exceptions the bindings turn into Python's:
// ArgumentError (ValueError, quorb-run's wording), MissingImage (FileNotFoundError),
// FileIoError (OSError), and the call's own CallTimeout, StackMismatch and WriteGuarded.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/debug/BreakpointRunner.h"
#include "host/profile/Coverage.h"
#include "host/profile/ProfileFiles.h"

struct ArgumentError : std::invalid_argument {
  using std::invalid_argument::invalid_argument;
};
struct MissingImage : std::runtime_error {
  MissingImage(const std::string& message, std::string path)
      : std::runtime_error(message), fileName(std::move(path)) {}
  std::string fileName;
};
struct CallTimeout : std::runtime_error {
  using std::runtime_error::runtime_error;
};
struct StackMismatch : std::runtime_error {
  using std::runtime_error::runtime_error;
};
struct WriteGuarded : std::runtime_error {
  using std::runtime_error::runtime_error;
};
// A long run that the host's interrupt check ended (its error, a KeyboardInterrupt, is set).
struct RunInterrupted : std::runtime_error {
  using std::runtime_error::runtime_error;
};
struct RetiredMachine : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// What ended a run: "ticks", "break", "watch", "step", "return" or "start of history"; where
// the machine stands; the line quorb-run prints for it.
struct SessionStop {
  std::string reason;
  int address = 0;
  std::string text;
};

struct SessionCall {
  std::int64_t tStates = 0;
  std::int64_t instructions = 0;
};

struct SessionImages {
  std::optional<std::string> rom;
  std::optional<std::string> program;
  std::vector<std::string> symbols;
  bool noSymbols = false;
  std::vector<std::string> lineTables;     // --source
  std::vector<std::string> sourceFolders;  // --source-dir
};

// Makes the new machine: the images loaded and the processor reset as quorb-run does, or,
// with a snapshot name, the snapshot loaded. Returns the session's generation.
long StartSession(const SessionImages& images, const std::optional<std::string>& snapshot);
// Asked every 1,024 ticks (or steps) of a run: true ends it there, a call with RunInterrupted.
using InterruptCheck = bool (*)();
void SetInterruptCheck(InterruptCheck check);

// Throws RetiredMachine unless `generation` is the machine's.
void CheckSession(long generation);

void ResetSession();
void SaveSession(const std::string& fileName);

// Lines the machine showed (a missing image, an unknown opcode) and logpoints printed since
// the last look.
std::vector<std::string> TakeMessages();
std::vector<std::string> TakeLogLines();

SessionStop RunSession(long long ticks, std::optional<std::int32_t> budget);
SessionStop StepSession(long long count);
SessionStop StepOverSession(long long maxTicks);
SessionStop StepOutSession(long long maxTicks);
SessionStop BackSession(long long instructions);
SessionStop RunToSession(const std::string& where, long long maxTicks);
// Holds the switch for `ticks` ticks, then lets it go.
SessionStop HoldSession(const std::string& latch, long long ticks);
void PressSession(const std::string& latch, bool held);

// --break, --watch and --log texts; a point's id.
int AddSessionPoint(const std::string& option, const std::string& text);
bool RemoveSessionPoint(int id);
int GuardWrites(int start, int stop);

// Calls the routine at `address` from here: pushes a return address, runs until it returns,
// and puts PC back. The registers are set first.
SessionCall CallSession(int address, std::int64_t maxTStates);

std::int64_t EvaluateSession(const std::string& text);
// quorb-run's name for the address `where` gives ("MovePlayer", "C0B5", "GameLoop+3").
int AddressOf(const std::string& where, const char* option);

// The listing round an address, "> " before the line at it; the instructions that ran last,
// oldest first, from the history (the machine is put back where it stood).
std::vector<std::string> ListingAroundSession(int address, int before, int after);
std::vector<std::string> LastInstructions(int count);

// The source line whose code holds PC, as the line table names its file (a C line before an
// assembly line); nullopt without one.
struct SessionLine {
  std::string file;
  int line = 0;
};
std::optional<SessionLine> SourceLineSession();
// Steps to the next source line start, into calls whose code has lines (host/debug/LineStep.h),
// of the kind of the line PC is in (C when it is in none and the table has C lines).
SessionStop StepLineSession();
// The C variables in scope at PC (host/examine/CVariables.h), in its order: a number by
// type, or nullopt for one without a single value (its bytes then, empty when it has no home).
struct SessionVariable {
  std::string name;
  std::optional<std::int64_t> value;
  std::vector<std::uint8_t> bytes;
};
std::vector<SessionVariable> LocalsSession();

// The budget of a tick of m.run when none is given.
std::int32_t DefaultBudget();

// Profile and coverage blocks share the profiler's counts; a coverage block's report is what
// ran between its start and its end, whatever else cleared the counts meanwhile.
int BeginCoverage();
CoverageReport EndCoverage(int block);
void BeginProfile();
void EndProfile();
// The images the profiled code came from, for the callgrind file.
ProfileSource SessionProfileSource();
