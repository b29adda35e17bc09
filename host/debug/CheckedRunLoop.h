// The checked run's record and its register sets: what the loop of host/debug/CheckedRun.cpp
// reads and keeps as it goes (host/debug/CheckedRun.h says what it does), for that file alone.
// The host reaches the record only through the functions of host/debug/CheckedRun.h.
#pragma once

#include <algorithm>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

#include "core/CpuState.h"
#include "host/debug/CheckedRun.h"
#include "machine/MemoryBus.h"

struct CheckedRunRecord {
  // ---- set by the host ---------------------------------------------------------------------
  std::uint8_t stopMap[0x10000];
  // One more byte than there are addresses: the last mirrors the first, so that a word's two
  // entries are one read even at 0xFFFF. SetWatch keeps the mirror.
  std::uint8_t watchMap[0x10001];
  bool watchKeyPort;
  bool resume;
  std::int64_t tStateLimit = kNoTStateLimit;
  std::int32_t returnSlot = -1;  // -1: none
  bool countByAddress;
  // Profiled runs count the calls made after this clock (at their sites, or in the log).
  std::int64_t callsCountedAfter;
  // The call event log of profiled runs (null: none), filled from eventCount up to
  // eventCapacity; the count log likewise.
  CallEvent* events;
  int eventCapacity;
  int eventCount;
  RoutineCounts* countLog;
  int countLogCapacity;
  int countLogCount;

  // ---- kept by the run ---------------------------------------------------------------------
  CallFrame frames[kMaxCallFrames];  // outermost first
  int frameCount;
  std::int64_t framesLost;        // outermost frames dropped to make room for deeper ones
  std::int64_t clock;             // T-states run by checked calls; the host may set it
  std::int64_t instructionClock;  // instructions begun by profiled calls; the host may set it
  std::int64_t instructionsRun;   // instructions begun by every call; the host may set it
  // Where the last instruction of the last call began; during a call, where the running one
  // began, for the notes made out of line.
  int instructionStart;
  // The innermost frame's target, or kTopLevel: kept by profiled runs as they go, which the
  // plain checked run leaves to the frames themselves (FollowFrames sets it from them).
  std::int32_t routine = kTopLevel;
  // Per instruction address, by profiled runs: the instructions begun there and their
  // T-states, and the routine they are being kept for. The host clears the counts when it
  // likes.
  std::uint64_t instructionCounts[0x10000];
  std::uint64_t tStateCounts[0x10000];
  std::int32_t countedIn[0x10000];
  // Per CALL or RST site, by profiled runs: the calls counted there (see above). The host
  // clears them when it likes.
  CallCounts callCounts[0x10000];
  // Per JP cc, by profiled runs: the times it went to its target; the other times it began
  // there it went on to the next instruction. (The other conditional instructions take
  // different T-states each way: core/BranchTimes.h.) The host clears them when it likes.
  std::uint64_t takenCounts[0x10000];

  // ---- the outcome of the last call --------------------------------------------------------
  std::uint8_t stops;
  int accessCount;  // may exceed kMaxAccessNotes; only the first ones are noted
  AccessNote accesses[kMaxAccessNotes];
};

extern CheckedRunRecord checkedRun;

// ---- the checked register sets ------------------------------------------------------------

// Execute's registers, and what the checked run keeps for the length of a call.
struct CheckedRegisters : LocalRegisters {
  static constexpr bool kProfiled = false;
  static constexpr std::int64_t kStopNow = std::numeric_limits<std::int64_t>::min();
  std::int64_t limit = kNoTStateLimit;  // the call goes on while limit > count
  std::int64_t startCount = 0;          // the count as the running instruction began
  int start = 0;                        // where the running instruction began
  std::int64_t begun = 0;               // instructions begun in this call
};

struct ProfiledRegisters : CheckedRegisters {
  static constexpr bool kProfiled = true;
  std::int32_t routine = kTopLevel;  // checkedRun.routine, kept at hand
};

template <typename S>
concept CheckedSet = std::derived_from<S, CheckedRegisters>;

// The run's notes, out of the instruction path. The last three return true when the run must
// end after this instruction.
// The innermost frame's routine into run.routine, after the frames changed.
void FollowFrames();
[[gnu::cold]] void NoteAccess(AccessKind kind, int address, int before, int after);
[[gnu::cold]] bool CallMade(int target, int returnAddress, int slot, ClockStamp at);
[[gnu::cold]] bool ReturnMade(int slot, ClockStamp at);
[[gnu::cold]] bool LogReturn(const CallFrame& frame, ClockStamp at);
[[gnu::cold]] bool RoutineChanged(int address);

// ---- the accesses -------------------------------------------------------------------------

template <CheckedSet S>
inline void Noted(S& s, AccessKind kind, int address, int before, int after) {
  checkedRun.instructionStart = s.start;
  NoteAccess(kind, address, before, after);
  s.limit = CheckedRegisters::kStopNow;
}

// A word's two watch map bytes, the low byte's in bits 0..7 (either order of bytes serves the
// tests below, which ask of both at once).
inline unsigned WatchedWord(int address) {
  std::uint16_t both;
  std::memcpy(&both, &checkedRun.watchMap[address & 0xFFFF], sizeof both);
  return both;
}

template <CheckedSet S>
inline int PeekByte(S& s, int address) {
  address &= 0xFFFF;
  const int v = PeekByte(address);
  if (checkedRun.watchMap[address] & kWatchRead) [[unlikely]] {
    Noted(s, AccessKind::kRead, address, v, v);
  }
  return v;
}

template <CheckedSet S>
inline void PokeByte(S& s, int address, int v) {
  address &= 0xFFFF;
  if (checkedRun.watchMap[address] & kWatchWrite) [[unlikely]] {
    Noted(s, AccessKind::kWrite, address, ReadByteUnmarked(address), v & 0xFF);
  }
  PokeByte(address, v);
}

// A watched word is two byte accesses in the bus's order, low byte first.
template <CheckedSet S>
inline int PeekWord(S& s, int address) {
  if (WatchedWord(address) & (kWatchRead * 0x0101u)) [[unlikely]] {
    const int low = PeekByte(s, address);
    return low | (PeekByte(s, (address + 1) & 0xFFFF) << 8);
  }
  return PeekWordOnBus(address);
}

template <CheckedSet S>
inline void PokeWord(S& s, int address, int v) {
  if (WatchedWord(address) & (kWatchWrite * 0x0101u)) [[unlikely]] {
    PokeByte(s, address, v & 0xFF);
    PokeByte(s, (address + 1) & 0xFFFF, (v >> 8) & 0xFF);
    return;
  }
  PokeWordOnBus(address, v);
}

template <CheckedSet S>
inline int PortIn(S& s, int port) {
  const int v = PortIn(port);
  if (port == kKeyboardPort && checkedRun.watchKeyPort) [[unlikely]] {
    Noted(s, AccessKind::kKeyPort, port, v, v);
  }
  return v;
}

// ---- between instructions -----------------------------------------------------------------

// The instruction at pc begins, with the call's count at `count`.
template <CheckedSet S>
inline void Begin(S& s, std::int64_t count) {
  if constexpr (S::kProfiled) {
    CheckedRunRecord& run = checkedRun;
    if (run.countedIn[s.pc] != s.routine) [[unlikely]] {
      if (RoutineChanged(s.pc)) s.limit = CheckedRegisters::kStopNow;
    }
    ++run.instructionCounts[s.pc];
    ++s.begun;
    s.startCount = count;
  } else {
    ++s.begun;
  }
  s.start = s.pc;
}

template <CheckedSet S>
inline bool BeginRun(S& s, std::int32_t budget) {
  CheckedRunRecord& run = checkedRun;
  run.stops = 0;
  run.accessCount = 0;
  // The budget is one more limit: the loop asks nothing else between instructions.
  s.limit = std::min<std::int64_t>(budget, run.tStateLimit);
  if constexpr (S::kProfiled) {
    FollowFrames();
    s.routine = run.routine;
  }
  s.start = run.instructionStart;
  std::uint8_t stop = 0;
  if (!(run.tStateLimit > 0)) stop = kStoppedAtTime;
  if (!run.resume && run.stopMap[s.pc]) stop |= kStoppedAtMap;
  if (stop != 0) {
    run.stops = stop;
    s.limit = CheckedRegisters::kStopNow;
    return false;
  }
  Begin(s, 0);
  return true;
}

template <CheckedSet S>
inline bool NextInstruction(S& s, std::int64_t count) {
  if (!(s.limit > count)) return false;
  if (checkedRun.stopMap[s.pc]) [[unlikely]] {
    checkedRun.stops |= kStoppedAtMap;
    return false;
  }
  if constexpr (S::kProfiled) {
    checkedRun.tStateCounts[s.start] += static_cast<std::uint64_t>(count - s.startCount);
  }
  Begin(s, count);
  return true;
}

// The budget is in s.limit with the other limits (BeginRun), so the loop's own test of it is
// not needed.
template <CheckedSet S>
inline bool GoesOn(S& s, bool, std::int64_t count) {
  return NextInstruction(s, count);
}

template <CheckedSet S>
inline void FinishRun(S& s, std::int32_t budget, std::int64_t count) {
  CheckedRunRecord& run = checkedRun;
  if (count < budget && count >= run.tStateLimit) run.stops |= kStoppedAtTime;
  run.instructionStart = s.start;
  if constexpr (S::kProfiled) {
    // Every instruction takes 4 T-states or more: a count of 0 means none began.
    if (count > 0) {
      run.tStateCounts[s.start] += static_cast<std::uint64_t>(count - s.startCount);
    }
    run.instructionClock += s.begun;
  }
  run.instructionsRun += s.begun;
  run.clock += count;
}

// ---- calls and returns --------------------------------------------------------------------

// The clocks at the end of the running instruction of t T-states (which the instruction
// clock already counts).
template <CheckedSet S>
inline ClockStamp ClockAfter(const S& s, int t) {
  if constexpr (S::kProfiled) {
    return {checkedRun.clock + s.startCount + t, checkedRun.instructionClock + s.begun};
  } else {
    (void)s;
    (void)t;
    return {0, 0};
  }
}

// A profiled run's frame has returned at `at`: its site counts it, or the log has it.
inline bool CallReturned(const CallFrame& frame, ClockStamp at) {
  CheckedRunRecord& run = checkedRun;
  if (frame.calledAt <= run.callsCountedAfter) return false;
  CallCounts& counts = run.callCounts[frame.site];
  if (counts.calls == 0) {
    counts.caller = frame.caller;
    counts.target = frame.target;
  } else if (counts.caller != frame.caller || counts.target != frame.target) [[unlikely]] {
    return LogReturn(frame, at);
  }
  ++counts.calls;
  counts.tStates += static_cast<std::uint64_t>(at.tStates - frame.calledAt);
  counts.instructions += static_cast<std::uint64_t>(at.instructions - frame.calledAtInstruction);
  return false;
}

// The usual call goes deeper than every frame, with room for it; the usual return pops the
// innermost frame, and is not the one a step out waits for. The rest, out of line, may drop
// frames that were left.
//
// The plain checked run leaves run.routine to the frames (the innermost one's target is the
// caller of the next), and writes a frame's addresses as one word.
template <CheckedSet S>
inline void NoteCall(S& s, int returnAddress, int t) {
  CheckedRunRecord& run = checkedRun;
  const int n = run.frameCount;
  if ((n == 0 || run.frames[n - 1].slot > s.sp) && n < kMaxCallFrames) [[likely]] {
    const ClockStamp at = ClockAfter(s, t);
    CallFrame& frame = run.frames[n];
    frame.site = static_cast<std::uint16_t>(s.start);
    frame.target = static_cast<std::uint16_t>(s.pc);
    frame.returnAddress = static_cast<std::uint16_t>(returnAddress);
    frame.slot = static_cast<std::uint16_t>(s.sp);
    if constexpr (S::kProfiled) {
      frame.caller = run.routine;
      run.routine = s.pc;
    } else {
      frame.caller = n > 0 ? run.frames[n - 1].target : kTopLevel;
    }
    frame.calledAt = at.tStates;
    frame.calledAtInstruction = at.instructions;
    run.frameCount = n + 1;
  } else {
    run.instructionStart = s.start;
    if (CallMade(s.pc, returnAddress, s.sp, ClockAfter(s, t))) s.limit = CheckedRegisters::kStopNow;
  }
  if constexpr (S::kProfiled) s.routine = run.routine;
}

// A profiled run counts the ways JP cc goes, for coverage.
template <CheckedSet S>
inline void NoteBranchTaken(S& s) {
  if constexpr (S::kProfiled) ++checkedRun.takenCounts[s.start];
}

template <CheckedSet S>
inline void NoteReturn(S& s, int t) {
  CheckedRunRecord& run = checkedRun;
  const int slot = (s.sp - 2) & 0xFFFF;
  const int n = run.frameCount;
  if (n > 0 && run.frames[n - 1].slot == slot && (run.returnSlot < 0 || slot < run.returnSlot))
      [[likely]] {
    run.frameCount = n - 1;
    if constexpr (S::kProfiled) {
      run.routine = n > 1 ? run.frames[n - 2].target : kTopLevel;
      s.routine = run.routine;
      if (CallReturned(run.frames[n - 1], ClockAfter(s, t))) s.limit = CheckedRegisters::kStopNow;
    }
    return;
  }
  if (ReturnMade(slot, ClockAfter(s, t))) s.limit = CheckedRegisters::kStopNow;
  if constexpr (S::kProfiled) s.routine = run.routine;
}
