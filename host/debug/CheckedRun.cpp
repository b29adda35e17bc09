// The checked run's loops, one on each checked set, the notes they make out of line, and the
// host's view of what they keep.
#include "host/debug/CheckedRun.h"

#include <algorithm>
#include <cstring>

#include "core/InstructionLoop.h"
#include "host/debug/CheckedRunLoop.h"

CheckedRunRecord checkedRun;

namespace {

// A reset of the CPU ends the calls the frames are kept of.
const bool resetHookInstalled = [] {
  cpuResetHook = ClearCallFrames;
  return true;
}();

void MarkWindows() {
  for (int address = kFontWindowStart; address < kDisplayWindowsEnd; ++address) {
    checkedRun.pointMap[address] |= kWindowMark;
  }
  checkedRun.pointMap[0xFFFF] |= kWrapMark;
}

const bool windowsMarked = [] {
  MarkWindows();
  return true;
}();

// The entry at 0x10000 mirrors the one at 0.
void KeepMirror() {
  checkedRun.pointMap[0x10000] = checkedRun.pointMap[0];
}

// An access the loop found watched, noted for the functions below, which keep every host
// register: as Noted, compiled as they are.
QUORB_AS_KEEPING_REGISTERS void RecordAccess(AccessKind kind, int address, int before, int after,
                                             int start) {
  CheckedRunRecord& run = checkedRun;
  run.stops |= kStoppedByAccess;
  if (run.accessCount < kMaxAccessNotes) {
    run.accesses[run.accessCount] = {
        kind, static_cast<std::uint16_t>(address), static_cast<std::uint8_t>(before),
        static_cast<std::uint8_t>(after), static_cast<std::uint16_t>(start)};
  }
  ++run.accessCount;
}

}  // namespace

MarkedRead ReadMarked(int address, int start) {
  const int v = PeekByte(address);
  if (checkedRun.pointMap[address] & kReadWatched) {
    RecordAccess(AccessKind::kRead, address, v, v, start);
  }
  return {v, checkedRun.accessCount};
}

int WriteMarked(int address, int value, int start) {
  if (checkedRun.pointMap[address] & kWriteWatched) {
    RecordAccess(AccessKind::kWrite, address, ReadByteUnmarked(address), value & 0xFF, start);
  }
  PokeByte(address, value);
  return checkedRun.accessCount;
}

// A word is two byte accesses in the bus's order, low byte first.
MarkedRead ReadMarkedWord(int address, int start) {
  const int high = (address + 1) & 0xFFFF;
  const MarkedRead low = ReadMarked(address, start);
  return {low.value | (ReadMarked(high, start).value << 8), checkedRun.accessCount};
}

int WriteMarkedWord(int address, int value, int start) {
  WriteMarked(address, value & 0xFF, start);
  return WriteMarked((address + 1) & 0xFFFF, (value >> 8) & 0xFF, start);
}

namespace {

// True when the log is full, so the run stops for the host to take the events.
bool Log(CallEvent::Kind kind, const CallFrame& frame, ClockStamp at) {
  CheckedRunRecord& run = checkedRun;
  if (run.events == nullptr) return false;
  if (run.eventCount < run.eventCapacity) {
    run.events[run.eventCount++] = {kind, frame, at.tStates, at.instructions};
  }
  if (run.eventCount < run.eventCapacity) return false;
  run.stops |= kStoppedByEvents;
  return true;
}

// Drops the innermost frames while their slot lies below `slot` (at or below it with
// `orAt`): the program has moved SP past them.
bool DropFrames(int slot, bool orAt, ClockStamp at) {
  CheckedRunRecord& run = checkedRun;
  bool full = false;
  while (run.frameCount > 0) {
    const CallFrame& top = InnermostFrame();
    if (top.slot > slot || (top.slot == slot && !orAt)) break;
    full |= Log(CallEvent::kLeft, top, at);
    --run.frameCount;
  }
  FollowFrames();
  return full;
}

// A profiled run's frame has returned at `at`: its site counts it, or the log has it. True
// when the log is full.
bool CallReturned(const CallFrame& frame, ClockStamp at) {
  if (CountedAtSite(frame, at)) return false;
  return Log(CallEvent::kReturn, frame, at);
}

// The new slot lies below every frame still live: one at or below it has been left.
bool CallMade(int site, int target, int returnAddress, int slot, ClockStamp at) {
  CheckedRunRecord& run = checkedRun;
  bool full = DropFrames(slot, true, at);
  const std::int32_t caller = run.routine;
  if (run.frameCount == kMaxCallFrames) {
    // Deep recursion: the outer half goes, the inner frames are the ones looked at.
    constexpr int kHalf = kMaxCallFrames / 2;
    std::memmove(Frames(), Frames() + kHalf, sizeof(CallFrame) * kHalf);
    run.frameCount -= kHalf;
    run.framesLost += kHalf;
  }
  ++run.frameCount;
  InnermostFrame() = {.site = static_cast<std::uint16_t>(site),
                      .returnAddress = static_cast<std::uint16_t>(returnAddress),
                      .slot = slot,
                      .caller = caller,
                      .target = target,
                      .calledAt = at.tStates,
                      .calledAtInstruction = at.instructions};
  run.routine = target;
  return full;
}

// Frames below the popped slot were left without their return; the frame whose slot it is
// returns; a slot above every frame (a return through an address the program pushed itself,
// or from a call made before the frames were kept) pops none.
bool ReturnMade(int slot, ClockStamp at) {
  CheckedRunRecord& run = checkedRun;
  bool stop = DropFrames(slot, false, at);
  if (run.frameCount > 0 && InnermostFrame().slot == slot) {
    const CallFrame frame = InnermostFrame();
    --run.frameCount;
    FollowFrames();
    if (Profiled()) stop |= CallReturned(frame, at);
  }
  if (run.returnSlot >= 0 && slot >= run.returnSlot) {
    run.stops |= kStoppedByReturn;
    stop = true;
  }
  return stop;
}

// The note the loop left, made at the end of its instruction; true when the run must end.
bool MakePendingNote() {
  CheckedRunRecord& run = checkedRun;
  const CheckedRunRecord::PendingNote note = run.pending;
  run.pending.kind = CheckedRunRecord::PendingNote::kNone;
  const ClockStamp at = Profiled() ? ClockStamp{run.clock, run.instructionClock} : ClockStamp{0, 0};
  if (note.kind == CheckedRunRecord::PendingNote::kCall) {
    return CallMade(note.site, note.target, note.returnAddress, note.slot, at);
  }
  return ReturnMade(note.slot, at);
}

}  // namespace

void FollowFrames() {
  checkedRun.routine = InnermostFrame().target;
}

bool Profiled() {
  const CheckedRunRecord& run = checkedRun;
  return run.countByAddress || run.events != nullptr || run.countLog != nullptr;
}

namespace {

using Loop = std::int32_t (*)(std::int32_t);

// A note left pending ends the loop after its instruction; the run goes on from there with
// what is left of the budget and the limit, as if it had not stopped. `count`: what the loop
// ran before it left the note.
[[gnu::noinline]] std::int32_t GoOnAfterNotes(Loop loop, std::int32_t budget,
                                              std::int64_t tStateLimit, std::int64_t count) {
  CheckedRunRecord& run = checkedRun;
  while (run.pending.kind != CheckedRunRecord::PendingNote::kNone) {
    if (MakePendingNote() || run.stops != 0 || count >= budget) break;
    const auto left = static_cast<std::int32_t>(budget - count);
    // The loop adds its budget to the speed display's sum again: that part is there already.
    tStateTotal = static_cast<std::int32_t>(static_cast<std::uint32_t>(tStateTotal) -
                                            static_cast<std::uint32_t>(left));
    run.resume = false;
    run.tStateLimit = tStateLimit - count;
    count += loop(left);
  }
  return static_cast<std::int32_t>(
      std::min<std::int64_t>(count, std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

std::int32_t RunChecked(std::int32_t budget, CheckedLimits limits) {
  CheckedRunRecord& run = checkedRun;
  // Every loop sets both: it reads them as it begins and ends.
  run.resume = limits.resume;
  run.tStateLimit = limits.tStateLimit;
  Loop loop = RunInstructions<CheckedRegisters>;
  if (Profiled()) {
    FollowFrames();
    loop = RunInstructions<ProfiledRegisters>;
  } else if (limits.countInstructions) {
    loop = RunInstructions<CountedRegisters>;
  } else if (run.anyWatch) {
    loop = RunInstructions<WatchedRegisters>;
  }
  const std::int32_t count = loop(budget);
  if (run.pending.kind == CheckedRunRecord::PendingNote::kNone) [[likely]]
    return count;
  return GoOnAfterNotes(loop, budget, limits.tStateLimit, count);
}

std::uint8_t LastStops() {
  return checkedRun.stops;
}

int AccessCount() {
  return checkedRun.accessCount;
}

std::span<const AccessNote> NotedAccesses() {
  return {checkedRun.accesses,
          static_cast<std::size_t>(std::min(checkedRun.accessCount, kMaxAccessNotes))};
}

void SetStopBits(int address, std::uint8_t bits, bool on) {
  bits &= kHostStopBits;
  std::uint8_t& entry = checkedRun.pointMap[address & 0xFFFF];
  entry = static_cast<std::uint8_t>(on ? entry | bits : entry & ~bits);
  KeepMirror();
}

std::uint8_t StopBits(int address) {
  return checkedRun.pointMap[address & 0xFFFF] & kHostStopBits;
}

namespace {

// Whether a run must watch accesses at all, once some watch may have been taken away.
void FollowWatches() {
  CheckedRunRecord& run = checkedRun;
  const std::uint8_t* const map = run.pointMap;
  run.anyWatch = run.watchKeyPort || std::any_of(map, map + 0x10000, [](std::uint8_t b) {
                   return (b & kWatchedBits) != 0;
                 });
}

}  // namespace

void SetWatch(int first, int last, std::uint8_t bits, bool on) {
  bits = static_cast<std::uint8_t>((bits << kWatchShift) & kWatchedBits);
  first = std::clamp(first, 0, 0xFFFF);
  last = std::clamp(last, 0, 0xFFFF);
  for (int address = first; address <= last; ++address) {
    std::uint8_t& entry = checkedRun.pointMap[address];
    entry = static_cast<std::uint8_t>(on ? entry | bits : entry & ~bits);
  }
  KeepMirror();
  if (on && bits != 0 && first <= last) {
    checkedRun.anyWatch = true;
  } else {
    FollowWatches();
  }
}

void ClearWatchMap() {
  for (std::uint8_t& entry : checkedRun.pointMap) entry &= ~kWatchedBits;
  checkedRun.anyWatch = checkedRun.watchKeyPort;
}

void SetKeyPortWatch(bool on) {
  checkedRun.watchKeyPort = on;
  if (on) {
    checkedRun.anyWatch = true;
  } else {
    FollowWatches();
  }
}

void SetReturnSlot(int slot) {
  checkedRun.returnSlot = slot < 0 ? -1 : slot & 0xFFFF;
  checkedRun.returnLimit = slot < 0 ? kAboveEverySlot : slot & 0xFFFF;
}

int ReturnSlot() {
  return checkedRun.returnSlot;
}

void SetProfiling(const ProfileSetting& setting) {
  CheckedRunRecord& run = checkedRun;
  const bool events = setting.events != nullptr && setting.eventCapacity > 0;
  const bool counts = setting.countLog != nullptr && setting.countLogCapacity > 0;
  run.countByAddress = setting.countByAddress;
  run.events = events ? setting.events : nullptr;
  run.eventCapacity = events ? setting.eventCapacity : 0;
  run.countLog = counts ? setting.countLog : nullptr;
  run.countLogCapacity = counts ? setting.countLogCapacity : 0;
}

ProfileSetting Profiling() {
  const CheckedRunRecord& run = checkedRun;
  return {run.countByAddress, run.events, run.eventCapacity, run.countLog, run.countLogCapacity};
}

TakenLogs TakeLogs() {
  CheckedRunRecord& run = checkedRun;
  const TakenLogs taken{run.events, run.eventCount, run.countLog, run.countLogCount};
  run.eventCount = 0;
  run.countLogCount = 0;
  return taken;
}

void SetCallsCountedAfter(std::int64_t clock) {
  checkedRun.callsCountedAfter = clock;
}

std::int64_t CallsCountedAfter() {
  return checkedRun.callsCountedAfter;
}

std::uint64_t InstructionCountAt(int address) {
  return checkedRun.instructionCounts[address & 0xFFFF];
}

std::uint64_t TStateCountAt(int address) {
  return checkedRun.tStateCounts[address & 0xFFFF];
}

std::uint64_t TakenCountAt(int address) {
  return checkedRun.takenCounts[address & 0xFFFF];
}

std::int32_t CountedInAt(int address) {
  return checkedRun.countedIn[address & 0xFFFF];
}

const CallCounts& CallCountsAt(int site) {
  return checkedRun.callCounts[site & 0xFFFF];
}

void ClearCounts() {
  std::memset(checkedRun.instructionCounts, 0, sizeof checkedRun.instructionCounts);
  std::memset(checkedRun.tStateCounts, 0, sizeof checkedRun.tStateCounts);
  std::memset(checkedRun.callCounts, 0, sizeof checkedRun.callCounts);
  std::memset(checkedRun.takenCounts, 0, sizeof checkedRun.takenCounts);
}

ClockStamp CheckedClock() {
  return {checkedRun.clock, checkedRun.instructionClock};
}

void SetCheckedClock(ClockStamp clock) {
  checkedRun.clock = clock.tStates;
  checkedRun.instructionClock = clock.instructions;
}

std::int64_t InstructionsRun() {
  return checkedRun.instructionsRun;
}

std::span<const CallFrame> CallFrames() {
  return {Frames(), static_cast<std::size_t>(checkedRun.frameCount)};
}

std::int64_t FramesLost() {
  return checkedRun.framesLost;
}

KeptCallFrames SaveCallFrames() {
  const std::span<const CallFrame> frames = CallFrames();
  return {{frames.begin(), frames.end()}, checkedRun.framesLost};
}

void RestoreCallFrames(const KeptCallFrames& kept) {
  CheckedRunRecord& run = checkedRun;
  const std::size_t n = std::min<std::size_t>(kept.frames.size(), kMaxCallFrames);
  std::copy_n(kept.frames.end() - static_cast<std::ptrdiff_t>(n), n, Frames());
  run.frameCount = static_cast<int>(n);
  run.framesLost = kept.lost + static_cast<std::int64_t>(kept.frames.size() - n);
  FollowFrames();
}

void DropLeftCallFrames(int sp) {
  DropFrames(sp & 0xFFFF, false, {checkedRun.clock, checkedRun.instructionClock});
}

void ClearCallFrames() {
  checkedRun.frameCount = 0;
  checkedRun.framesLost = 0;
  FollowFrames();
}

void ResetCheckedRun() {
  std::memset(checkedRun.pointMap, 0, sizeof checkedRun.pointMap);
  MarkWindows();
  ClearWatchMap();
  SetKeyPortWatch(false);
  SetReturnSlot(-1);
  SetProfiling({});
  TakeLogs();
  SetCallsCountedAfter(0);
  SetCheckedClock({0, 0});
  checkedRun.instructionsRun = 0;
  ClearCounts();
  ClearCallFrames();
}
