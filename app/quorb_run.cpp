// quorb-run: the headless host. It does what the window does at start (load both images,
// reset the processor), queues the given keys, runs the given number of run-timer ticks and
// prints what was asked. Messages the window would show in a box go to standard error, one
// a line, and the run goes on; but an image file named on the command line that is missing
// ends the run after its message (unless --allow-missing).
//
// Every input is read before any output is opened, and an output that names the file of an
// input, or of another output, is refused before anything is read (host/files/FileCollisions.h);
// a snapshot saved back over the one loaded is allowed.
//
// Exit status: 0 done; 1 a named image missing, or an input/output failure on an existing
// image, on the access-map file, the screenshot, the access picture, the trace, a snapshot
// (also one that is refused) or on standard output (the first one ends the run), or too
// little memory (app/GuardedMain.h); 2 bad
// arguments (one line, then a pointer to --help), also a --symbols file that cannot be read,
// a --print expression that cannot be evaluated after the run, a --gdb port that cannot be
// listened on, a file named for two uses that cannot share it, or outputs asked of
// --disassemble, which runs nothing; 3 breakpoints or watchpoints were given and none stopped
// the run; 4 a movie given to --replay diverged from the machine; 5 a --replay movie ran
// ticks but checked none of them, so nothing could be verified.
//
// --record keeps the run as a movie, --replay runs one and checks it, --back goes back over
// instructions once the run has stopped (host/travel/Movie.h, host/travel/History.h).
//
// With --gdb the run is the client's (host/gdb/GdbHeadless.h): it waits for the client before the
// first tick, and ends when the client says 'k' (or after --ticks, when given).
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/GuardedMain.h"
#include "app/RunArguments.h"
#include "app/RunOptions.h"
#include "host/debug/BreakpointRunner.h"
#include "host/debug/CallStack.h"
#include "host/debug/Disassembler.h"
#include "host/debug/Expression.h"
#include "host/debug/PointText.h"
#include "host/debug/Trace.h"
#include "host/examine/AccessPicture.h"
#include "host/examine/AddressText.h"
#include "host/examine/CVariables.h"
#include "host/examine/LineTable.h"
#include "host/examine/PanelSettings.h"
#include "host/examine/ScreenText.h"
#include "host/files/AtomicFile.h"
#include "host/files/Snapshot.h"
#include "host/gdb/GdbHeadless.h"
#include "host/profile/Coverage.h"
#include "host/profile/LcovFile.h"
#include "host/profile/Profile.h"
#include "host/profile/ProfileFiles.h"
#include "host/travel/History.h"
#include "host/travel/Journal.h"
#include "host/travel/Movie.h"
#ifdef QUORB_SCREENSHOT
#include "panel/ScreenShot.h"
#endif
#include "core/modZ80.h"
#include "host/examine/RegisterText.h"
#include "machine/AccessMap.h"
#include "machine/FileIoError.h"
#include "machine/HexText.h"
#include "machine/HostMessages.h"
#include "machine/HostPath.h"
#include "machine/ImageFiles.h"
#include "machine/MemoryBus.h"

namespace {

// With --save-state the key queue is kept within what a snapshot holds (65,536 keys): keys
// that would pass it are dropped, with a warning, when they are queued, rather than failing
// the save after the whole run. Without it the queue has no bound.
void QueueKeys(const RunOptions& options, const std::string& keys, const std::string& what) {
  std::size_t count = keys.size();
  if (options.saveState && keyQueue.size() + count > kMaxSnapshotKeyQueue) {
    const std::size_t room =
        keyQueue.size() < kMaxSnapshotKeyQueue ? kMaxSnapshotKeyQueue - keyQueue.size() : 0;
    PrintWarning(what + ": " + std::to_string(count - room) +
                 " keys dropped; with --save-state the key queue holds at most " +
                 std::to_string(kMaxSnapshotKeyQueue));
    count = room;
  }
  keyQueue.append(keys, 0, count);
}

// A missing image is the runner's own finding and carries its name like its other messages;
// the processor's messages are printed as the window's box shows them.
void PrintMessage(const std::string& text) {
  if (text.rfind(kMissingImageMessage, 0) == 0) std::cerr << "quorb-run: ";
  std::cerr << ShownName(text) << '\n' << std::flush;
}

// Entries that the run never reaches do nothing; say so rather than drop them unseen.
void WarnAboutEntriesPastTheEnd(const RunOptions& options) {
  const std::string last = " is past the last tick (" + std::to_string(options.ticks) + ")";
  for (const KeysAt& keys : options.keysAt) {
    if (keys.tick > options.ticks) PrintWarning("--keys-at " + keys.given + last + ": never typed");
  }
  for (const Hold& hold : options.holds) {
    if (hold.first > options.ticks) PrintWarning("--hold " + hold.given + last + ": never held");
  }
}

// Standard output is buffered (std::cout writes into stdout's buffer), so a full disk or a
// failing device shows only when it is flushed.
// The reason is the errno of the write that failed, which may have been one made before this
// flush when the text was larger than the buffer; main clears errno before any output.
void FlushStandardOutput() {
  const bool flushed = std::fflush(stdout) == 0;
  const int error = errno != 0 ? errno : EIO;
  if (!flushed || std::ferror(stdout) || !std::cout) {
    throw FileIoError("standard output", std::strerror(error));
  }
}

// Returns the tick in which a breakpoint stopped the run, 0 when none did. Under a gdb client
// the client hears of the stops instead, and the run ends when it says so.
long long RunTicks(const RunOptions& options, GdbHeadless* gdb) {
  for (long long tick = 1; tick <= options.ticks; ++tick) {
    bool resume = false;
    if (gdb != nullptr && !gdb->BeforeTick(resume)) return 0;
    for (const KeysAt& keys : options.keysAt) {
      if (keys.tick == tick) QueueKeys(options, keys.text, "--keys-at " + keys.given);
    }
    for (const Hold& hold : options.holds) {
      if (hold.first == tick) memory[hold.address] = hold.heldValue;
    }
    const TickOutcome outcome = JournalRunTick(options.budget, resume);
    if (gdb != nullptr) {
      gdb->AfterTick(outcome);
    } else if (outcome.stopped) {
      return tick;
    }
    for (const Hold& hold : options.holds) {
      if (hold.last == tick) memory[hold.address] = kLatchIdle;
    }
  }
  return 0;
}

// A movie's ticks, up to --ticks: returns the tick in which a breakpoint stopped it (0 when
// none did); `diverged` is set when a check did not match.
long long ReplayTicks(const RunOptions& options, MoviePlayer& player, bool& diverged) {
  for (long long tick = 1; tick <= options.ticks; ++tick) {
    switch (player.PlayTick()) {
      case MoviePlayer::Tick::kPlayed: break;
      case MoviePlayer::Tick::kEnded: return 0;
      case MoviePlayer::Tick::kStopped: return tick;
      case MoviePlayer::Tick::kDiverged: diverged = true; return 0;
    }
  }
  return 0;
}

// Back over --back N instructions; a history that keeps fewer stops at its oldest moment.
// Going back far takes a while: past a second, a line a second says how far it has got.
std::chrono::steady_clock::time_point backSaid;

bool SayHowFarBack(double done) {
  const auto now = std::chrono::steady_clock::now();
  if (now - backSaid >= std::chrono::seconds(1)) {
    std::cerr << "quorb-run: --back: " << static_cast<int>(done * 100)
              << "% of the history kept counted\n"
              << std::flush;
    backSaid = now;
  }
  return true;
}

void GoBack(long long instructions) {
  backSaid = std::chrono::steady_clock::now();
  SetHistoryProgress(SayHowFarBack);
  const StepBackResult back = StepBack(instructions);
  SetHistoryProgress(nullptr);
  if (back.atStart) {
    PrintWarning("--back " + std::to_string(instructions) + ": only " + std::to_string(back.steps) +
                 " instructions were kept; the machine stands at the oldest moment kept");
  }
}

// The listing stops after COUNT instructions or after the one that reaches 0xFFFF.
void PrintDisassembly(int start, int count, SourceLines sourceLines) {
  int address = start;
  for (int n = 0; n < count && address <= 0xFFFF; ++n) {
    const DisassembledInstruction instruction = Disassemble(address);
    for (const std::string& line : SourceLinesAt(address, sourceLines)) std::cout << line << '\n';
    for (const std::string& label : LabelLines(address)) std::cout << label << '\n';
    std::cout << ListingLine(instruction) << '\n';
    address += instruction.length;
  }
}

// What the window would show around the machine: a loaded snapshot's names and run state
// travel on unchanged; the budget stands for the speed slider.
SnapshotHostState HostStateToSave(const RunOptions& options,
                                  const std::optional<SnapshotHostState>& loaded) {
  if (options.replay) return *loaded;  // the movie's budgets were its own
  SnapshotHostState host;
  if (loaded) {
    host = *loaded;
  } else {
    host.romFileName = options.rom;
    host.programFileName = options.program;
    if (options.accessMap) host.dbgFileName = *options.accessMap;
  }
  host.sliderPosition = SliderPositionFor(options.budget);
  return host;
}

void PrintRegisters() {
  std::cout << RegisterLine() << '\n';
}

// A logpoint's line goes between the trace's lines, or else to standard error.
void PrintLogLine(const std::string& line) {
  if (TraceRunning()) {
    TraceNote(line);
  } else {
    std::cerr << line << '\n' << std::flush;
  }
}

// Where the run stopped, after the register line.
void PrintStop(long long tick) {
  std::cout << StopLines(LastStop(), tick);
}

// --locals: the C variables in scope at PC, each with its value and type.
void PrintLocals() {
  const int function = Lines().FunctionAt(CpuState.pc);
  if (function >= 0) {
    const std::string line = SourceLineOf(CpuState.pc);
    std::cout << "in " << Lines().Functions()[function].name << "()"
              << (line.empty() ? "" : ", " + line.substr(0, line.find("  "))) << '\n';
  }
  for (const CVariable* variable : CVariablesInScope(CpuState.pc)) {
    std::cout << (variable->function < 0 ? "global " : "  ") << CVariableText(*variable) << " ("
              << CTypeName(*variable) << ")\n";
  }
}

// The run's points that stop it (logpoints do not), as exit status 3 counts them.
std::string StoppingPointKinds(const RunOptions& options) {
  bool breaks = false;
  bool watches = false;
  for (const PointSpec& given : options.points) {
    if (!given.message.empty()) continue;
    (given.kind == PointKind::kBreakpoint ? breaks : watches) = true;
  }
  if (breaks && watches) return "breakpoint or watchpoint";
  return breaks ? "breakpoint" : watches ? "watchpoint" : "";
}

// The profile files are written when the run has ended, so one that could not be written is
// found before the run starts.
void CheckProfileFiles(const RunOptions& options) {
  for (const auto* name : {&options.profile, &options.profileText}) {
    if (*name && **name != "-") CheckWritableAtomically(**name);
  }
  if (options.coverage) CheckWritableAtomically(*options.coverage);
}

// The images the profiled code came from: a loaded snapshot's, else the options'.
ProfileSource ProfileSourceOf(const RunOptions& options,
                              const std::optional<SnapshotHostState>& loaded) {
  if (loaded) return {"quorb-run " QUORB_VERSION, loaded->romFileName, loaded->programFileName};
  return {"quorb-run " QUORB_VERSION, options.rom, options.program};
}

// The profile on standard output, after the other outputs there.
void PrintProfile(const RunOptions& options, const ProfileReport& report,
                  const ProfileSource& source) {
  if (options.profileText == "-") std::cout << ProfileTable(report);
  if (options.profile == "-") std::cout << CallgrindText(report, source);
}

// The profile's files, each replaced whole (host/files/AtomicFile.h).
void SaveProfileFiles(const RunOptions& options, const ProfileReport& report,
                      const ProfileSource& source) {
  if (options.profile && *options.profile != "-") {
    WriteFileAtomically(*options.profile, CallgrindText(report, source));
  }
  if (options.profileText && *options.profileText != "-") {
    WriteFileAtomically(*options.profileText, ProfileTable(report));
  }
}

// Listens before anything runs; null, after one line, when the port cannot be had.
std::unique_ptr<GdbHeadless> ListenForGdb(const GdbEndpoint& endpoint) {
  try {
    auto gdb = std::make_unique<GdbHeadless>(endpoint);
    const std::string& address = gdb->Server().Address();
    if (!gdb->Server().Loopback()) {
      PrintWarning("--gdb " + address +
                   " is reachable from other computers: anyone who reaches it can control the "
                   "machine and read its memory");
    }
    std::cerr << "quorb-run: waiting for a gdb client on " << address << '\n' << std::flush;
    return gdb;
  } catch (const GdbServerError& error) {
    std::cerr << "quorb-run: --gdb " << error.what() << '\n' << std::flush;
    return nullptr;
  }
}

// One line each on standard output; one that cannot be evaluated is reported on standard
// error instead. Returns false when any could not be.
bool PrintExpressions(const RunOptions& options) {
  bool all = true;
  for (const auto& [text, expression] : options.prints) {
    const ExpressionValue value = expression.Evaluate();
    if (value.ok()) {
      std::cout << PrintLine(text, expression, value) << '\n';
    } else {
      std::cerr << "quorb-run: --print '" << text << "': " << ErrorText(value) << '\n';
      all = false;
    }
  }
  return all;
}

// What the run loaded, ran and found, for the outputs.
struct Run {
  std::optional<SnapshotHostState> loaded;  // a snapshot's or a movie's host state
  std::unique_ptr<MoviePlayer> player;      // with --replay
  std::unique_ptr<GdbHeadless> gdb;         // with --gdb
  long long stoppedIn = 0;                  // the tick a breakpoint stopped, 0 for none
  bool diverged = false;
  Movie recorded;
  ProfileReport profile;
  CoverageReport coverage;
};

// The inputs, before any output is opened: a movie's start, a snapshot, or the images and a
// reset. False when a named image is missing and the run ends (status 1).
bool Load(const RunOptions& options, Run& run) {
  if (options.replay) {
    run.player = std::make_unique<MoviePlayer>(LoadMovie(*options.replay));
    run.loaded = run.player->Start();
  } else if (options.loadState) {
    run.loaded = LoadSnapshot(*options.loadState);
    // The latches are those of the saved moment; here only --hold holds a switch.
    for (const int latch : {kFireLatch, kLeftLatch, kRightLatch}) memory[latch] = kLatchIdle;
  } else {
    const ImagesFound found = LoadImages(options.rom, options.program);
    const bool namedMissing =
        (options.romNamed && !found.firmware) || (options.programNamed && !found.program);
    if (namedMissing && !options.allowMissing) return false;
    ResetCpu();
  }
  return true;
}

// --disassemble: the listing of what was loaded and the --print lines; the exit status.
int List(const RunOptions& options) {
  PrintDisassembly(options.disassemble->first, options.disassemble->second, options.sourceLines);
  const bool printed = PrintExpressions(options);
  FlushStandardOutput();
  return printed ? 0 : 2;
}

// The ticks, with what watches them (trace, gdb client, history, movie, points, profile).
// False when the gdb port could not be had (status 2).
bool RunMachine(const RunOptions& options, Run& run) {
  CheckProfileFiles(options);
  if (options.trace) StartTrace(*options.trace, options.sourceLines);
  if (options.gdb && !(run.gdb = ListenForGdb(*options.gdb))) {
    StopTrace();
    return false;
  }
  // The history and the movie start from the machine as loaded; the keys are inputs.
  if (options.back) StartHistory();
  if (options.record) StartMovieRecording(HostStateToSave(options, run.loaded));
  QueueKeys(options, options.keys, "--keys");
  for (const PointSpec& given : options.points) AddPoint(given);
  SetLogSink(PrintLogLine);
  SetCallStackTracking(options.stack);
  const bool profiled = options.profile || options.profileText || options.coverage;
  if (profiled) StartProfile();
  run.stoppedIn = run.player ? ReplayTicks(options, *run.player, run.diverged)
                             : RunTicks(options, run.gdb.get());
  StopTrace();
  SetLogSink(nullptr);
  if (options.record) run.recorded = StopMovieRecording();
  // The profile is of the run: what --back runs again to rebuild an earlier moment is not.
  if (profiled) {
    StopProfile();
    run.profile = MakeProfileReport();
    if (options.coverage) run.coverage = MakeCoverageReport();
  }
  return true;
}

// What was asked of the run: standard output first, then the files; the exit status.
int Write(const RunOptions& options, const Run& run) {
  bool breakMissed = false;
  bool unverified = false;
  if (run.stoppedIn > 0) {
    PrintRegisters();
    PrintStop(run.stoppedIn);
  } else if (!StoppingPointKinds(options).empty() && !run.gdb) {
    breakMissed = true;
  }
  // The call stack of the moment the outputs show: with --back, the earlier one.
  const auto printStack = [] {
    for (const std::string& line : CallStackLines()) std::cout << line << '\n';
  };
  if (options.stack && !options.back) printStack();
  if (run.diverged) {
    std::cerr << "quorb-run: diverged at tick " << run.player->TicksPlayed() << ": "
              << run.player->Divergence() << '\n';
  } else if (run.player && run.player->TicksPlayed() > 0 && run.player->TicksVerified() == 0) {
    unverified = true;
    std::cerr << "quorb-run: " << ShownName(*options.replay)
              << ": nothing could be verified: " << run.player->TicksPlayed()
              << " ticks ran and the movie checks none of them\n";
  } else if (run.player) {
    std::cout << "verified " << run.player->TicksVerified() << " ticks\n";
  }
  if (options.back) GoBack(*options.back);
  if (options.registers) PrintRegisters();
  if (options.stack && options.back) printStack();
  const bool printed = PrintExpressions(options);
  if (options.locals) PrintLocals();
  if (options.screen) std::cout << ScreenText();
  const ProfileSource source = ProfileSourceOf(options, run.loaded);
  PrintProfile(options, run.profile, source);
  FlushStandardOutput();
  if (options.accessMap) SaveAccessMap(*options.accessMap);
#ifdef QUORB_SCREENSHOT
  if (options.screenshot) SaveScreenshot(*options.screenshot);
  if (options.accessPng) {
    std::vector<std::uint32_t> pixels(kAccessPicturePixels);
    DrawAccessPicture(pixels.data());
    SavePicture(*options.accessPng, pixels.data(), kAccessPictureSize, kAccessPictureSize);
  }
#endif
  if (options.saveState) SaveSnapshot(*options.saveState, HostStateToSave(options, run.loaded));
  if (options.record) SaveMovie(*options.record, run.recorded);
  SaveProfileFiles(options, run.profile, source);
  if (options.coverage) {
    const CoverageFiles files = MakeCoverageFiles(run.coverage, *options.coverage);
    WriteFileAtomically(files.listingName, files.listing);
    WriteFileAtomically(files.tracefileName, files.tracefile);
  }
  if (run.diverged) return 4;
  if (unverified) return 5;
  if (!printed) return 2;
  if (breakMissed) {
    std::cerr << "quorb-run: no " << StoppingPointKinds(options) << " reached in " << options.ticks
              << " ticks\n";
    return 3;
  }
  return 0;
}

int Main(int argc, char** argv) {
  // A file-size limit (ulimit -f) then makes the write fail, reported with its file, instead
  // of killing the run without a word.
  std::signal(SIGXFSZ, SIG_IGN);
  std::optional<RunOptions> options;
  try {
    options = ParseRunOptions(argc, argv);
  } catch (const UsageError& error) {
    PrintUsageError(error);
    return 2;
  }

  errno = 0;
  Run run;  // outlives a failure, so that a gdb client is let go after its message
  try {
    if (!options) {
      std::cout << RunUsageText();
      FlushStandardOutput();
      return 0;
    }
    if (options->version) {
      std::cout << "quorb-run " QUORB_VERSION "\n";
      FlushStandardOutput();
      return 0;
    }
    WarnAboutEntriesPastTheEnd(*options);
    messageHook = PrintMessage;
    if (!Load(*options, run)) return 1;
    if (options->disassemble) return List(*options);
    if (!RunMachine(*options, run)) return 2;
    return Write(*options, run);
  } catch (const FileIoError& error) {
    try {
      StopTrace();  // close it; the first failure is the one reported
    } catch (const FileIoError&) {
    }
    std::cerr << "quorb-run: " << ShownName(error.fileName()) << ": " << error.description()
              << '\n';
    return 1;
  }
}

}  // namespace

int main(int argc, char** argv) {
  return GuardedMain("quorb-run", [&] { return Main(argc, argv); });
}
