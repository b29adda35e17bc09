/*
 * Runs the one machine of the process for scripts, on the global processor and memory and the
 * single session record below. StartSession must come first: it retires the previous session,
 * clears its debugging and loads the new images or snapshot. Runs by ticks go through RunTicks,
 * and StopOf turns what ended them into a reason, an address and a line of text; single steps,
 * line steps and calls have loops of their own over the same journalled tick. Coverage and profile
 * blocks share one set of counts, so their begin and end functions must be paired. Bad arguments
 * leave as exceptions.
 */
#include "python/MachineSession.h"

#include <algorithm>
#include <map>
#include <utility>

#include "core/modZ80.h"
#include "host/debug/CallStack.h"
#include "host/debug/CheckedRun.h"
#include "host/debug/Disassembler.h"
#include "host/debug/Expression.h"
#include "host/debug/LineStep.h"
#include "host/debug/PointText.h"
#include "host/examine/AddressText.h"
#include "host/examine/CVariables.h"
#include "host/examine/DebugMemory.h"
#include "host/examine/LineTable.h"
#include "host/examine/PanelSettings.h"
#include "host/examine/SymbolFile.h"
#include "host/files/Snapshot.h"
#include "host/profile/Profile.h"
#include "host/travel/History.h"
#include "host/travel/Journal.h"
#include "machine/HostMessages.h"
#include "machine/ImageFiles.h"
#include "machine/MemoryBus.h"

namespace {

// "/dev/null loads nothing", as quorb-run's --rom and --program take it.
constexpr const char* kNoImage = "/dev/null";

// The block's report is gathered plus whatever the counts have gained since baseline.
struct CoverageBlock {
  CoverageReport baseline;
  CoverageReport gathered;  // what ran before the counts were last cleared
};

// ranSinceStart decides whether the next run may pass a breakpoint at PC. profileUsers counts the
// open coverage and profile blocks together. nextBlock is not set back for a new session, so the
// id of an old block cannot match a new one.
struct Session {
  long generation = 0;
  SnapshotHostState host;
  bool ranSinceStart = false;
  std::vector<std::string> messages;
  std::vector<std::string> logLines;
  std::vector<int> guards;  // the watchpoints of guard_writes
  std::int64_t instructions = 0;
  int profileUsers = 0;
  int nextBlock = 1;
  std::map<int, CoverageBlock> coverage;
};

Session session;

InterruptCheck interruptCheck = nullptr;

// Asked every so many ticks or steps of a long run.
bool Interrupted(long long count) {
  // Callers count from 1, so the hook is first asked at 1024, then at 2048 and so on; a shorter
  // run does not ask it at all.
  return count % 1024 == 0 && interruptCheck != nullptr && interruptCheck();
}

void CollectMessage(const std::string& text) {
  session.messages.push_back(text);
}

void CollectLogLine(const std::string& line) {
  session.logLines.push_back(line);
}

// One instruction of a step by line, as a run tick like m.step's.
std::int32_t StepOneInstruction(std::int32_t budget) {
  return JournalRunTick(budget, true).tStates;
}

void CountInstruction() {
  ++session.instructions;
}

// Nothing of a retired machine's debugging is left for the new one.
void ClearDebugging() {
  StopProfile();
  ClearProfile();
  StopHistory();
  ClearPoints();
  ClearBreakpoints();
  SetStopAddress(-1);
  CancelStepOut();
  SetInstructionWatch(nullptr, nullptr);
  ClearCallFrames();
  keyQueue.clear();
  session.guards.clear();
  session.coverage.clear();
  session.profileUsers = 0;
}

SessionStop StopOf(const RunStop& stop, long long tick) {
  switch (stop.kind) {
    case StopKind::kBreakpoint:
    case StopKind::kWatchpoint: {
      const std::string lines = StopLines(stop, tick);
      // Several points can be hit at once, a line for each; the first is kept. With no line break
      // find gives npos and the whole text is taken.
      return {stop.kind == StopKind::kBreakpoint ? "break" : "watch", CpuState.pc,
              lines.substr(0, lines.find('\n'))};
    }
    case StopKind::kStepOut:
      return {"return", CpuState.pc, "returned to " + AddressWithName(CpuState.pc)};
    case StopKind::kStopAddress:
      return {"step", CpuState.pc, ListingLine(Disassemble(CpuState.pc))};
    // An interrupted run ends here too, with the ticks it got through: stopped by the hook at tick
    // 2048, it says "ran 2048 ticks".
    default: return {"ticks", CpuState.pc, "ran " + std::to_string(tick) + " ticks"};
  }
}

// Ticks until one stops or `ticks` have run. A machine that has run goes on past the
// breakpoint it stands on, as the window's Run does; a fresh one stops at a breakpoint on its
// first instruction, as quorb-run's first tick does.
SessionStop RunTicks(long long ticks, std::int32_t budget) {
  for (long long tick = 1; tick <= ticks; ++tick) {
    // Only the first tick may pass a breakpoint at PC; on later ticks one at the tick's first
    // instruction must stop the run.
    const bool resume = tick == 1 && session.ranSinceStart;
    // Set before the tick, so a fresh machine stopped by a breakpoint on its first instruction
    // gets past it on the next run.
    session.ranSinceStart = true;
    const TickOutcome outcome = JournalRunTick(budget, resume);
    if (outcome.stopped) return StopOf(LastStop(), tick);
    if (Interrupted(tick)) return StopOf(RunStop{}, tick);
  }
  return StopOf(RunStop{}, ticks);
}

// Returns the latch's address and puts the value that means pressed into held; an unknown name
// throws before held is written.
int LatchAddress(const std::string& latch, std::uint8_t& held) {
  if (latch == "fire") {
    held = kFireHeld;
    return kFireLatch;
  }
  if (latch == "left") {
    held = kLeftHeld;
    return kLeftLatch;
  }
  if (latch == "right") {
    held = kRightHeld;
    return kRightLatch;
  }
  throw ArgumentError("--hold: unknown latch '" + latch + "' (fire, left, right)");
}

void CheckTicks(long long ticks, const char* option) {
  if (ticks < 0) {
    throw ArgumentError(std::string(option) + ": out of range: '" + std::to_string(ticks) +
                        "' (0 to 9223372036854775807)");
  }
}

// The coverage blocks keep what the counts held before a profile block clears them.
void GatherCoverage() {
  // Call this just before the counts are cleared and at no other time: the baselines become empty
  // to match counts of zero, so counts left standing would be added twice.
  if (session.coverage.empty()) return;
  const CoverageReport now = MakeCoverageReport();
  for (auto& [id, block] : session.coverage) {
    AddCoverage(block.gathered, CoverageSince(block.baseline, now));
    block.baseline = CoverageReport{};
  }
}

void UseProfile() {
  // Only the first user clears the counts. A later one must not, since the blocks already open
  // measure from baselines taken on the running counts.
  if (session.profileUsers++ == 0) {
    ClearProfile();
    StartProfile();
  }
}

// For the length of a call: the step out of the routine whose return address is at `slot`,
// and each instruction counted; both undone however the call ends.
struct CallWatch {
  explicit CallWatch(int slot) {
    StepOutOf(slot);
    SetInstructionWatch(nullptr, CountInstruction);
  }
  ~CallWatch() {
    SetInstructionWatch(nullptr, nullptr);
    CancelStepOut();
  }
  CallWatch(const CallWatch&) = delete;
  CallWatch& operator=(const CallWatch&) = delete;
};

// Pairs with UseProfile or with the count taken in BeginProfile; the profiler runs on until the
// last open block has left.
void LeaveProfile() {
  if (--session.profileUsers == 0) StopProfile();
}

}  // namespace

void SetInterruptCheck(InterruptCheck check) {
  interruptCheck = check;
}

long StartSession(const SessionImages& images, const std::optional<std::string>& snapshot) {
  // Raised before anything can fail, so the old machine is retired even when loading the new one
  // throws.
  ++session.generation;
  session.ranSinceStart = false;
  session.messages.clear();
  session.logLines.clear();
  // Both collectors are in place before the images are loaded, so messages from the loading are
  // kept as well.
  messageHook = CollectMessage;
  SetLogSink(CollectLogLine);
  ClearDebugging();
  const std::string rom = images.rom.value_or(kNoImage);
  const std::string program = images.program.value_or(kNoImage);
  SetSymbolSources({images.symbols, !images.noSymbols, images.lineTables, images.sourceFolders});
  if (snapshot) {
    session.host = LoadSnapshot(*snapshot);
    // A snapshot may have been saved with a switch held down; nothing holds it now, so all three
    // latches are let go.
    for (const int latch : {kFireLatch, kLeftLatch, kRightLatch}) memory[latch] = kLatchIdle;
  } else {
    const ImagesFound found = LoadImages(rom, program);
    if (!found.firmware || !found.program) {
      // When both images are missing, the firmware is the one reported.
      const std::string& path = !found.firmware ? rom : program;
      throw MissingImage(kMissingImageMessage + path, path);
    }
    ResetCpu();
    session.host = SnapshotHostState{};
    session.host.romFileName = rom;
    session.host.programFileName = program;
  }
  const SymbolLoadReport names = LoadSymbols(images.rom.value_or(""), images.program.value_or(""));
  // The first error ends the start, while warnings only join the messages for TakeMessages.
  if (!names.errors.empty()) throw ArgumentError(SymbolLoadErrorText(names.errors.front()));
  for (const std::string& warning : names.warnings) session.messages.push_back(warning);
  // Started last, so that stepping back ends at the machine as loaded and does not reach into the
  // loading itself.
  StartHistory();
  return session.generation;
}

// The other functions here do not check this themselves, so a caller holding a generation has to
// ask first. After a second StartSession the generation is 2, and a holder of 1 gets the
// exception.
void CheckSession(long generation) {
  if (generation != session.generation) {
    throw RetiredMachine(
        "this quorb.Machine was replaced by a newer one: a process has one machine at a time");
  }
}

void ResetSession() {
  {
    // The braces end this object's life straight after the reset, so it covers that change and
    // nothing more.
    const JournalExternalChange change;
    ResetCpu();
  }
  ClearCallFrames();  // a reset leaves every call
  session.ranSinceStart = false;
}

void SaveSession(const std::string& fileName) {
  // The save is given a copy, so nothing it may write there reaches session.host.
  SnapshotHostState host = session.host;
  SaveSnapshot(fileName, host);
}

std::vector<std::string> TakeMessages() {
  // The exchange leaves an empty list behind, so a message is handed out once.
  return std::exchange(session.messages, {});
}

std::vector<std::string> TakeLogLines() {
  return std::exchange(session.logLines, {});
}

std::int32_t DefaultBudget() {
  return kStartBudget;
}

SessionStop RunSession(long long ticks, std::optional<std::int32_t> budget) {
  CheckTicks(ticks, "--ticks");
  return RunTicks(ticks, budget.value_or(kStartBudget));
}

// One instruction a step, as the window's Step runs it (a tick of 4 T-states runs exactly
// one), as a run tick so that the call frames are kept while they are tracked.
SessionStop StepSession(long long count) {
  CheckTicks(count, "step");
  for (long long n = 1; n <= count; ++n) {
    // No Z80 instruction takes fewer than 4 T-states, so the first one uses up the budget. Resume
    // is set on every step, so a breakpoint at PC does not hold the machine in place.
    JournalRunTick(4, true);
    if (Interrupted(n)) break;
  }
  session.ranSinceStart = true;
  return {"step", CpuState.pc, ListingLine(Disassemble(CpuState.pc))};
}

SessionStop StepOverSession(long long maxTicks) {
  const int after = StepOverAddress(CpuState.pc);
  // A negative address means there is nothing to step over here, and a plain step does.
  if (after < 0) return StepSession(1);
  SetStopAddress(after);
  // Set before RunTicks reads it, so a breakpoint on the very instruction being stepped over does
  // not end the run at once.
  session.ranSinceStart = true;
  SessionStop stop = RunTicks(maxTicks, kStartBudget);
  // The run may have ended at a breakpoint or by its tick limit instead, and a stop address left
  // behind would end some later run.
  SetStopAddress(-1);
  return stop;
}

SessionStop StepOutSession(long long maxTicks) {
  StepOut();
  session.ranSinceStart = true;
  SessionStop stop = RunTicks(maxTicks, kStartBudget);
  CancelStepOut();
  return stop;
}

SessionStop BackSession(long long instructions) {
  CheckTicks(instructions, "--back");
  const StepBackResult back = StepBack(instructions);
  // Asked for 500 with 120 kept, the machine goes back 120 and the text says only 120 instructions
  // were kept.
  if (back.atStart) {
    return {"start of history", CpuState.pc,
            "--back " + std::to_string(instructions) + ": only " + std::to_string(back.steps) +
                " instructions were kept; the machine stands at the oldest moment kept"};
  }
  return {"step", CpuState.pc, ListingLine(Disassemble(CpuState.pc))};
}

SessionStop RunToSession(const std::string& where, long long maxTicks) {
  CheckTicks(maxTicks, "--ticks");
  // The target is a temporary breakpoint. A fresh machine already standing on it stops at once;
  // one that has run goes past and stops when it comes there again.
  const int id = AddSessionPoint("--break", where);
  SessionStop stop;
  try {
    stop = RunTicks(maxTicks, kStartBudget);
  } catch (...) {
    // The point must not outlive the run, even when the run throws.
    RemovePoint(id);
    throw;
  }
  RemovePoint(id);
  return stop;
}

SessionStop HoldSession(const std::string& latch, long long ticks) {
  std::uint8_t held = 0;
  const int address = LatchAddress(latch, held);
  CheckTicks(ticks, "--hold");
  // The latch name and the tick count have been checked by now, so a bad argument leaves the
  // switch as it was. The release below also follows a run cut short by a breakpoint.
  memory[address] = held;
  SessionStop stop = RunTicks(ticks, kStartBudget);
  memory[address] = kLatchIdle;
  return stop;
}

void PressSession(const std::string& latch, bool held) {
  std::uint8_t value = 0;
  const int address = LatchAddress(latch, value);
  // Without a run of its own, the latch keeps this value through later runs until something else
  // writes it.
  memory[address] = held ? value : kLatchIdle;
}

int AddSessionPoint(const std::string& option, const std::string& text) {
  const PointTextKind what = option == "--break"   ? PointTextKind::kBreakpoint
                             : option == "--watch" ? PointTextKind::kWatchpoint
                                                   : PointTextKind::kLogpoint;
  auto parsed = ParsePointText(text, what);
  if (const auto* error = std::get_if<ExpressionError>(&parsed)) {
    throw ArgumentError(PointTextError(option, text, *error));
  }
  return AddPoint(std::get<PointSpec>(parsed));
}

bool RemoveSessionPoint(int id) {
  // The id leaves the guards too, so CallSession no longer takes a hit on it for a guarded write.
  std::erase(session.guards, id);
  return RemovePoint(id);
}

int GuardWrites(int start, int stop) {
  if (start < 0 || stop > 0x10000 || start >= stop) {
    throw ArgumentError("guard_writes: range " + std::to_string(start) + ".." +
                        std::to_string(stop) + " is not within 0..65536 with start < stop");
  }
  // The range is half open but a watchpoint takes its last address: 0x8000 to 0x8100 watches
  // 0x8000 to 0x80FF, and a stop of 0x10000 gives 0xFFFF.
  const int id = AddWatchpoint(PointKind::kWrite, start, stop - 1);
  session.guards.push_back(id);
  return id;
}

SessionCall CallSession(int address, std::int64_t maxTStates) {
  if (maxTStates <= 0) throw ArgumentError("call: max_tstates must be 1 or more");
  const int pc = CpuState.pc;
  const int sp = CpuState.sp;
  // The return address lies in the other half of memory from the routine's entry: the
  // routine's own code does not begin there, and the run ends by the return's slot anyway.
  const int returnAddress = (address ^ 0x8000) & 0xFFFF;
  const int slot = (sp - 2) & 0xFFFF;
  // The return address is pushed as a CALL would, low byte first: with SP at 0xFF00, 0xB5 goes to
  // 0xFEFE and 0x40 to 0xFEFF. The masks wrap an SP of 0 round to a slot of 0xFFFE.
  EditMemoryByte(slot, returnAddress & 0xFF);
  EditMemoryByte((slot + 1) & 0xFFFF, returnAddress >> 8);
  CpuState.sp = slot;
  CpuState.pc = address & 0xFFFF;
  session.instructions = 0;
  std::int64_t ran = 0;
  RunStop stop;
  {
    const CallWatch watch(slot);
    for (long long tick = 1; ran < maxTStates; ++tick) {
      if (Interrupted(tick)) throw RunInterrupted("call interrupted");
      const std::int64_t left = maxTStates - ran;
      // The last tick gets only what is left of the limit. An instruction is run whole, so with 4
      // T-states left one of 11 still finishes and ran ends 7 past the limit.
      const std::int32_t budget =
          left < kStartBudget ? static_cast<std::int32_t>(left) : kStartBudget;
      const TickOutcome outcome = JournalRunTick(budget, true);
      ran += outcome.tStates;
      if (outcome.stopped) {
        stop = LastStop();
        break;
      }
    }
  }
  session.ranSinceStart = true;
  const SessionCall call{ran, session.instructions};
  const std::string routine = AddressWithName(address);
  if (stop.kind == StopKind::kStepOut) {
    // The return itself takes two bytes off, from the slot back to the old SP, so any other value
    // means the routine left the stack unbalanced.
    if (CpuState.sp != sp) {
      throw StackMismatch("call " + routine + ": returned with SP " + AddressWithName(CpuState.sp) +
                          ", not " + AddressWithName(sp) + " where it was");
    }
    // PC goes back only after a good return; the errors leave the machine where it stopped. The
    // other registers keep the routine's results.
    CpuState.pc = pc;
    return call;
  }
  if (stop.kind == StopKind::kWatchpoint) {
    // One stop can carry hits on several points, and a single guard among them is enough. A
    // watchpoint that is not a guard falls through to the next error.
    for (const PointHit& hit : stop.hits) {
      if (std::find(session.guards.begin(), session.guards.end(), hit.point) !=
          session.guards.end()) {
        throw WriteGuarded("call " + routine + ": guarded " + StopDetails(stop));
      }
    }
  }
  if (stop.kind != StopKind::kNone) {
    throw CallTimeout("call " + routine + ": stopped at " + StopText(stop) +
                      " before it returned; the machine is at " + AddressWithName(CpuState.pc));
  }
  throw CallTimeout("call " + routine + ": no return within " + std::to_string(maxTStates) +
                    " T-states; the machine is at " + AddressWithName(CpuState.pc));
}

std::int64_t EvaluateSession(const std::string& text) {
  auto compiled = Expression::Compile(text);
  if (const auto* error = std::get_if<ExpressionError>(&compiled)) {
    throw ArgumentError("--print '" + text + "': " + ErrorText(*error));
  }
  const ExpressionValue value = std::get<Expression>(compiled).Evaluate();
  // Text that compiles can still fail when it is evaluated; both failures reach the caller as
  // ArgumentError.
  if (!value.ok()) throw ArgumentError("--print '" + text + "': " + ErrorText(value));
  return value.value;
}

int AddressOf(const std::string& where, const char* option) {
  const AddressReading reading = ReadAddress(where);
  if (!reading.address) throw ArgumentError(std::string(option) + ": " + reading.error);
  return *reading.address;
}

int BeginCoverage() {
  UseProfile();
  const int id = session.nextBlock++;
  // Taken after UseProfile, which may just have cleared the counts; a baseline from before that
  // would not fit them.
  session.coverage[id].baseline = MakeCoverageReport();
  return id;
}

CoverageReport EndCoverage(int block) {
  const auto found = session.coverage.find(block);
  // A block already ended, or dropped by a new session, gives an empty report and leaves
  // profileUsers alone.
  if (found == session.coverage.end()) return {};
  CoverageReport report = found->second.gathered;
  AddCoverage(report, CoverageSince(found->second.baseline, MakeCoverageReport()));
  session.coverage.erase(found);
  LeaveProfile();
  return report;
}

void BeginProfile() {
  // The open coverage blocks must take their share before ClearProfile below wipes the counts.
  // UseProfile would not do here, as it clears for the first user only.
  GatherCoverage();
  if (session.profileUsers++ == 0) StartProfile();
  ClearProfile();
}

ProfileSource SessionProfileSource() {
  return {"quorb module " QUORB_VERSION, session.host.romFileName, session.host.programFileName};
}

void EndProfile() {
  LeaveProfile();
}

std::vector<std::string> ListingAroundSession(int address, int before, int after) {
  const ListingAround around = DisassembleAround(address & 0xFFFF, before, after);
  std::vector<std::string> lines;
  for (std::size_t k = 0; k < around.lines.size(); ++k) {
    const char* mark = static_cast<int>(k) == around.current ? "> " : "  ";
    lines.push_back(mark + ListingLine(around.lines[k]));
  }
  return lines;
}

std::vector<std::string> LastInstructions(int count) {
  std::vector<std::string> lines;
  if (!HistoryOn()) return lines;
  const HistoryPosition standing = HistoryStanding();
  for (int k = 0; k < count; ++k) {
    // After each step back PC stands at the instruction that ran from there, so the lines come
    // newest first and are reversed at the end. A history shorter than count gives fewer lines.
    if (StepBack(1).steps == 0) break;
    lines.push_back(ListingLine(Disassemble(CpuState.pc)));
  }
  // Puts the machine back at the moment noted before the loop, so the caller sees no movement.
  GoToPosition(standing);
  std::reverse(lines.begin(), lines.end());
  return lines;
}

std::optional<SessionLine> SourceLineSession() {
  const LineRecord* record = Lines().LineAt(CpuState.pc);
  if (record == nullptr) return std::nullopt;
  return SessionLine{Lines().Files()[record->file].name, record->line};
}

SessionStop StepLineSession() {
  const LineRecord* record = Lines().LineAt(CpuState.pc);
  const bool anyC = std::any_of(Lines().Files().begin(), Lines().Files().end(),
                                [](const SourceFile& file) { return file.kind == SourceKind::kC; });
  const SourceKind kind = record != nullptr ? record->kind
                          : anyC            ? SourceKind::kC
                                            : SourceKind::kAssembly;
  const LineStepResult result =
      StepByLine(LineStepKind::kInto, kind, kLineStepLimit, StepOneInstruction);
  session.ranSinceStart = true;
  // The step limit ran out between line starts; the machine stays where it got to.
  if (!result.reached) {
    return {"step", CpuState.pc,
            "no source line reached in " + std::to_string(result.instructions) + " instructions"};
  }
  return {"step", CpuState.pc, ListingLine(Disassemble(CpuState.pc))};
}

std::vector<SessionVariable> LocalsSession() {
  std::vector<SessionVariable> variables;
  for (const CVariable* variable : CVariablesInScope(CpuState.pc)) {
    // This reference points into the vector and holds only until the next emplace_back, so it is
    // used within one turn of the loop.
    SessionVariable& shown = variables.emplace_back();
    shown.name = variable->name;
    shown.value = CVariableNumber(*variable);
    if (!shown.value) shown.bytes = CVariableBytes(*variable);
  }
  return variables;
}
