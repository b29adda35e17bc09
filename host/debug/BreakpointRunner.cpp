#include "host/debug/BreakpointRunner.h"

#include <algorithm>
#include <limits>

#include "core/modZ80.h"
#include "host/debug/CallStack.h"
#include "host/debug/Disassembler.h"
#include "host/examine/AddressText.h"
#include "host/examine/DebugMemory.h"
#include "host/examine/LineTable.h"
#include "machine/HexText.h"

namespace {

// The stop map's bit for the stop address, beside the points' (host/debug/DebugPoints.h).
constexpr std::uint8_t kAddressStop = 2;

int stopAddress = -1;
InstructionWatch watchBefore = nullptr;
InstructionWatch watchAfter = nullptr;
RunStop lastStop;
const ProfileHooks* profileHooks = nullptr;

void AddToTotal(std::int64_t amount) {
  // The speed display's sum wraps like the 32-bit counter it is, as Execute's does.
  tStateTotal = static_cast<std::int32_t>(static_cast<std::uint32_t>(tStateTotal) +
                                          static_cast<std::uint32_t>(amount));
}

std::int32_t Clamp(std::int64_t count) {
  return static_cast<std::int32_t>(count < std::numeric_limits<std::int32_t>::max()
                                       ? count
                                       : std::numeric_limits<std::int32_t>::max());
}

void SetAddressStop(int address, bool on) {
  SetStopBits(address, kAddressStop, on);
}

// While a part that is not live runs, nothing is counted or logged.
class CountingSuspended {
 public:
  explicit CountingSuspended(bool suspend) : suspended_(suspend) {
    if (!suspended_) return;
    setting_ = Profiling();
    SetProfiling({});
  }
  ~CountingSuspended() {
    if (suspended_) SetProfiling(setting_);
  }
  CountingSuspended(const CountingSuspended&) = delete;
  CountingSuspended& operator=(const CountingSuspended&) = delete;

 private:
  bool suspended_;
  ProfileSetting setting_;
};

bool NeedsCheckedRun(const TickPart& part, bool stepping) {
  if (stepping || part.untilTStates >= 0 || part.countInstructions || CallStackTracking() ||
      Profiled()) {
    return true;
  }
  if (part.points == PointMode::kOff) return false;
  if (AnyPointEnabled()) return true;
  return part.points == PointMode::kLive && (stopAddress >= 0 || ReturnSlot() >= 0);
}

// Runs the checked loop over the rest of the tick's budget, as far as the limit goes, and
// leaves tStateTotal as a tick that stopped there would: a piece that stops short of its
// budget adds what it ran (nothing, if it ran nothing), one that reaches it adds the budget.
std::int64_t RunPiece(std::int64_t budgetLeft, const CheckedLimits& limits) {
  const auto pieceBudget = static_cast<std::int32_t>(budgetLeft);
  const std::int64_t ran = RunChecked(pieceBudget, limits);
  const std::int64_t kept = ran == 0 ? 0 : std::min<std::int64_t>(ran, pieceBudget);
  AddToTotal(kept - pieceBudget);
  return ran;
}

HitMode HitModeOf(PointMode mode) {
  return mode == PointMode::kLive ? HitMode::kLive : HitMode::kProbe;
}

// The tick is stopped before the instruction at pc by the stop map: does anything stop it
// there? Fills `stop` when it does.
bool StopsBefore(const TickPart& part, RunStop& stop) {
  const int pc = CpuState.pc;
  if (part.points == PointMode::kOff) return false;
  stop.hits = PointsFiringBefore(pc, HitModeOf(part.points));
  if (!stop.hits.empty()) {
    stop.kind = StopKind::kBreakpoint;
  } else if (part.points == PointMode::kLive && pc == stopAddress) {
    stop.kind = StopKind::kStopAddress;
  } else {
    return false;
  }
  if (part.points == PointMode::kLive && pc == stopAddress) SetStopAddress(-1);
  return true;
}

}  // namespace

void SetBreakpoint(int address, bool on) {
  address &= 0xFFFF;
  if (!on) {
    std::vector<int> ids;
    for (const DebugPoint& point : Points()) {
      if (!point.IsWatchpoint() && point.first == address) ids.push_back(point.id);
    }
    for (const int id : ids) RemovePoint(id);
    return;
  }
  for (const DebugPoint& point : Points()) {
    if (point.kind == PointKind::kBreakpoint && point.first == address && point.enabled &&
        !point.IsLogpoint() && point.condition.empty() && point.hitCount == 0) {
      return;
    }
  }
  AddBreakpoint(address);
}

void ToggleBreakpoint(int address) {
  address &= 0xFFFF;
  const bool any = std::any_of(Points().begin(), Points().end(), [address](const DebugPoint& p) {
    return !p.IsWatchpoint() && p.first == address;
  });
  SetBreakpoint(address, !any);
}

bool IsBreakpoint(int address) {
  return AnyBreakpointAt(address);
}

bool AnyBreakpoint() {
  return std::any_of(Points().begin(), Points().end(),
                     [](const DebugPoint& p) { return p.enabled && !p.IsWatchpoint(); });
}

void ClearBreakpoints() {
  std::vector<int> ids;
  for (const DebugPoint& point : Points()) {
    if (!point.IsWatchpoint()) ids.push_back(point.id);
  }
  for (const int id : ids) RemovePoint(id);
}

std::vector<int> Breakpoints() {
  std::vector<int> list;
  for (const DebugPoint& point : Points()) {
    if (point.enabled && !point.IsWatchpoint()) list.push_back(point.first);
  }
  std::sort(list.begin(), list.end());
  list.erase(std::unique(list.begin(), list.end()), list.end());
  return list;
}

void SetStopAddress(int address) {
  if (stopAddress >= 0) SetAddressStop(stopAddress, false);
  stopAddress = address < 0 ? -1 : address & 0xFFFF;
  if (stopAddress >= 0) SetAddressStop(stopAddress, true);
}

int StopAddress() {
  return stopAddress;
}

void StepOut() {
  DropLeftCallFrames(CpuState.sp);
  const std::span<const CallFrame> frames = CallFrames();
  SetReturnSlot(frames.empty() ? CpuState.sp & 0xFFFF : frames.back().slot);
}

void StepOutOf(int slot) {
  DropLeftCallFrames(slot);
  SetReturnSlot(slot & 0xFFFF);
}

void CancelStepOut() {
  SetReturnSlot(-1);
}

bool SteppingOut() {
  return ReturnSlot() >= 0;
}

void SetInstructionWatch(InstructionWatch before, InstructionWatch after) {
  watchBefore = before;
  watchAfter = after;
}

InstructionWatches CurrentInstructionWatch() {
  return {watchBefore, watchAfter};
}

const RunStop& LastStop() {
  return lastStop;
}

// Names for the addresses: a data byte by the name it has or one just below it (an element
// of a named table, the high byte of a named word), an instruction by its routine's.
constexpr int kDataNameReach = 0x1F;
constexpr int kCodeNameReach = 0xFF;

std::string AccessText(const AccessNote& access) {
  const std::string by = " by " + AddressWithName(access.instruction, kCodeNameReach) + ", ";
  const std::string address = AddressWithName(access.address, kDataNameReach);
  switch (access.kind) {
    case AccessKind::kKeyPort: return "key port read" + by + HexText(access.after, 2);
    case AccessKind::kRead: return "read of " + address + by + HexText(access.after, 2);
    default:
      return "write of " + address + by + HexText(access.before, 2) + " -> " +
             HexText(access.after, 2);
  }
}

std::string StopHeadline(const RunStop& stop) {
  switch (stop.kind) {
    case StopKind::kNone: return "no stop";
    case StopKind::kBreakpoint:
    case StopKind::kWatchpoint: {
      const DebugPoint* point = stop.hits.empty() ? nullptr : FindPoint(stop.hits.front().point);
      if (point == nullptr) return stop.kind == StopKind::kBreakpoint ? "breakpoint" : "watchpoint";
      // The point as it stops: its kind, number and place, without its condition.
      DebugPoint bare = *point;
      bare.condition.clear();
      bare.hitCount = 0;
      return PointText(bare);
    }
    case StopKind::kStopAddress: return "stop address " + AddressWithName(stop.pc);
    case StopKind::kStepOut: return "step out";
    case StopKind::kInstructions: return "instruction count";
    case StopKind::kTStates: return "T-state position";
  }
  return "";
}

std::string StopDetails(const RunStop& stop) {
  std::string details;
  for (const PointHit& hit : stop.hits) {
    if (!hit.access) continue;
    if (!details.empty()) details += "; ";
    details += AccessText(*hit.access);
  }
  return details;
}

std::string StopText(const RunStop& stop) {
  const std::string details = StopDetails(stop);
  return details.empty() ? StopHeadline(stop) : StopHeadline(stop) + ": " + details;
}

TickOutcome RunTick(std::int32_t budget, bool resume) {
  TickPart part;
  part.budget = budget;
  part.resume = resume;
  return RunTickPart(part);
}

TickOutcome RunTickPart(const TickPart& part) {
  lastStop = RunStop{};
  const bool live = part.points == PointMode::kLive;
  const CountingSuspended notCounted(!live);
  if (live && part.done == 0 && profileHooks != nullptr) profileHooks->tickBegins();
  const bool stepping = watchBefore != nullptr || watchAfter != nullptr || part.instructions >= 0;
  if (!NeedsCheckedRun(part, stepping)) return {false, Execute(part.budget - part.done), -1};
  // Step out belongs to a live run.
  const std::int32_t returnSlot = ReturnSlot();
  if (part.points != PointMode::kLive) SetReturnSlot(-1);

  // The same rules as Execute's loop: the first instruction of a tick always runs, the budget
  // is tested after each one, an overshoot is dropped.
  std::int64_t count = part.done;
  bool ranAny = part.done > 0;
  std::int64_t instructions = 0;
  const std::int64_t instructionsBefore = InstructionsRun();
  bool passMap = part.resume;  // the instruction at pc runs without a stop before it
  RunStop stop;
  bool stopped = false;
  while (ranAny ? count < part.budget : true) {
    if (part.instructions >= 0 && instructions >= part.instructions) {
      stop.kind = StopKind::kInstructions;
      stopped = true;
      break;
    }
    if (part.untilTStates >= 0 && count >= part.untilTStates) {
      stop.kind = StopKind::kTStates;
      stopped = true;
      break;
    }
    std::int64_t limit = kNoTStateLimit;
    if (part.untilTStates >= 0) limit = part.untilTStates - count;
    if (stepping) limit = 1;  // one instruction: each takes 4 T-states or more
    if (watchBefore != nullptr) watchBefore();
    const std::int64_t ran =
        RunPiece(part.budget - count, {passMap, part.countInstructions, limit});
    count += ran;
    // Only the profiler's hooks give the run logs to fill.
    if (profileHooks != nullptr) TakeProfileLogs();
    const std::uint8_t stops = LastStops();
    passMap = false;
    if (ran > 0) {
      ranAny = true;
      if (stepping) ++instructions;
      if (watchAfter != nullptr) watchAfter();
    }
    if (stops & kStoppedAtMap) {
      if (StopsBefore(part, stop)) {
        stopped = true;
        break;
      }
      passMap = true;  // nothing stops here: run the instruction
      continue;
    }
    if ((stops & kStoppedByAccess) && part.points != PointMode::kOff) {
      const std::span<const AccessNote> accesses = NotedAccesses();
      stop.hits = PointsFiringAfter(accesses.data(), static_cast<int>(accesses.size()),
                                    HitModeOf(part.points));
      if (!stop.hits.empty()) stop.kind = StopKind::kWatchpoint;
    }
    if ((stops & kStoppedByReturn) && stop.kind == StopKind::kNone) stop.kind = StopKind::kStepOut;
    if (stop.kind != StopKind::kNone) {
      stopped = true;
      break;
    }
  }
  if (part.points != PointMode::kLive) SetReturnSlot(returnSlot);
  if (stopped) {
    stop.pc = CpuState.pc;
    if (part.points == PointMode::kLive) CancelStepOut();
    lastStop = stop;
  }
  if (part.countInstructions) instructions = InstructionsRun() - instructionsBefore;
  return {stopped, Clamp(count - part.done), stepping || part.countInstructions ? instructions : -1,
          true};
}

bool WouldStopBefore(int pc) {
  return !PointsFiringBefore(pc, HitMode::kProbe).empty();
}

void SetAddressCounting(bool on) {
  ProfileSetting setting = Profiling();
  setting.countByAddress = on;
  SetProfiling(setting);
}

void SetProfileHooks(const ProfileHooks* hooks) {
  profileHooks = hooks;
  ProfileSetting setting = Profiling();
  setting.events = hooks != nullptr ? hooks->events : nullptr;
  setting.eventCapacity = hooks != nullptr ? hooks->eventCapacity : 0;
  setting.countLog = hooks != nullptr ? hooks->counts : nullptr;
  setting.countLogCapacity = hooks != nullptr ? hooks->countCapacity : 0;
  SetProfiling(setting);
  TakeLogs();  // what was logged for other hooks is theirs no more
}

void TakeProfileLogs() {
  const TakenLogs logs = TakeLogs();
  if (logs.eventCount == 0 && logs.countCount == 0) return;
  if (profileHooks != nullptr) {
    profileHooks->logsTaken(logs.events, logs.eventCount, logs.counts, logs.countCount);
  }
}

int StepOverAddress(int pc) {
  pc &= 0xFFFF;
  const int op = DebugPeekByte(pc);
  if (op == 0xCD || (op & 0xC7) == 0xC4) return (pc + 3) & 0xFFFF;  // CALL nn, CALL cc,nn
  if ((op & 0xC7) == 0xC7) return (pc + 1) & 0xFFFF;                // RST p
  if (op == 0xED) {
    const int second = DebugPeekByte(pc + 1);
    // LDIR CPIR INIR OTIR (B0-B3) and LDDR CPDR INDR OTDR (B8-BB)
    if ((second & 0xF4) == 0xB0) return (pc + 2) & 0xFFFF;
  }
  return -1;
}

std::string StopLines(const RunStop& stop, long long tick) {
  std::string text;
  int listed = stop.pc;
  if (stop.kind == StopKind::kWatchpoint) {
    text = "stopped at watchpoint in tick " + std::to_string(tick) + ": " + StopDetails(stop);
    listed = stop.hits.front().access->instruction;
  } else {
    text = "stopped at breakpoint " + AddressWithName(stop.pc) + " in tick " + std::to_string(tick);
  }
  // With a line table, the source line the listed instruction belongs to comes before it.
  const std::string line = SourceLineOf(listed);
  if (!line.empty()) text += '\n' + line;
  return text + '\n' + ListingLine(Disassemble(listed)) + '\n';
}
