// The checked run: the instruction loop of core/InstructionLoop.h once more, on a register set
// whose bus accesses and steps between instructions (core/LoopChecks.h) check what the host
// has asked for in one global record, checkedRun. Execute is a loop of its own that none of
// this reaches; a host with nothing to check calls Execute.
//
// RunChecked(budget) runs exactly what Execute(budget) would (the same T-states, registers,
// R, memory, cells, access maps and key queue, and tStateTotal grows by budget as Execute
// makes it grow), one instruction at a time in Execute(1)'s sense: a block instruction's
// repetition, a HALT idling to the end of the budget, and a DD or FD prefix that its page
// gives back (a 4 T-state step of its own) are each one instruction. It ends early, at an
// instruction boundary, for the first of:
//
//   stopMap[pc] != 0   before the instruction at pc (not before the first one when `resume`
//                      is set): kStoppedAtMap
//   a watched access   after the instruction that made it: kStoppedByAccess. Watched are the
//                      data reads and writes of the addresses whose watchMap byte has
//                      kWatchRead or kWatchWrite, and an IN from the keyboard port 0x00FF
//                      while watchKeyPort is set; each is noted in `accesses`. Instruction
//                      fetches (opcode, displacement and operand bytes, and the block repeat's
//                      look at its own opcode) are never watched: the stop map is for them
//   tStateLimit        at the first boundary where the call's count has reached it, so 1
//                      runs exactly one instruction and 0 or less none: kStoppedAtTime. The
//                      budget works as in Execute all the same (a HALT idles to it)
//   returnSlot         after a RET, RETI or RETN (taken) that pops the stack slot at
//                      returnSlot or above it: the routine whose return address lies at
//                      returnSlot has returned ("step out"): kStoppedByReturn
//   a log full         the event log or the count log (profiled runs): kStoppedByEvents
//
// With none of these the call ends as Execute's does, at the budget, and `stops` is 0.
// Several may end the same instruction; `stops` then has each one's bit.
//
// On the way it keeps the call frames: a CALL or RST (taken) pushes a frame, a return that
// pops a frame's return-address slot pops the frame. The program may move SP itself (LD SP,
// a POP of a return address, a return through an address it pushed): a frame whose slot
// lies below SP has been left, and is dropped when the next call or return sees it, or when
// the host calls DropLeftCallFrames; a return that pops a slot no frame has pops none.
//
// A profiled run (countByAddress set, or an event log given) also adds one to
// instructionCounts[a] and the instruction's T-states to tStateCounts[a] for every
// instruction that begins at address a (each repetition of a block instruction too), counts
// the instructions it begins on the instruction clock, stamps the frames with both clocks,
// and counts each call made after callsCountedAfter (its frame's stamp) as it returns, at its
// site in callCounts: the calls and their inclusive T-states and instructions, from the
// target's first instruction to the end of the return. A site's counts are kept for one
// caller and target, those of the first call counted there; a return to a site that counts
// another pair, and every frame left without its return, is logged in the event log instead
// (when one is given). It costs a little more per instruction than the plain checked run,
// which counts none of this.
//
// The routine an instruction runs in is the target of the innermost frame, or kTopLevel with
// none (`routine`). A profiled run keeps an address's counts for one routine at a time
// (countedIn): when an instruction begins at an address whose counts so far were kept for
// another routine, it logs the address's counts as they stand, for that routine, in the
// count log (when one is given), and keeps them for the new one from there. The counts stay
// the address's totals; what a routine ran at an address is the difference between two of
// its log entries (or the totals now). Code that only one routine runs is never logged.
//
// Every call adds its count to the clock, a 64-bit T-state count of checked runs that the
// frames' and events' stamps are taken from; profiled calls add the instructions they begin
// to the instruction clock.
//
// The host sets the maps and limits between calls and reads the outcome after one; the run
// reads them as it goes and changes only the outcome, the frames, the counts, the event log
// and the clock.
#pragma once

#include <algorithm>
#include <concepts>
#include <cstdint>
#include <limits>

#include "core/CpuState.h"
#include "machine/MemoryBus.h"

// watchMap bits.
constexpr std::uint8_t kWatchRead = 1;
constexpr std::uint8_t kWatchWrite = 2;

enum class AccessKind : std::uint8_t { kRead, kWrite, kKeyPort };

struct AccessNote {
  AccessKind kind;
  std::uint16_t address;      // the memory address, or 0x00FF for the keyboard port
  std::uint8_t before;        // a write: the byte there before it, as a read would give it
  std::uint8_t after;         // the byte written or read; a read has it in `before` too
  std::uint16_t instruction;  // where the instruction that made the access begins
};

// The routine of code that runs in no call frame.
constexpr std::int32_t kTopLevel = -1;

struct CallFrame {
  std::uint16_t site;                // the CALL or RST
  std::uint16_t target;              // where it went
  std::uint16_t returnAddress;       // what it pushed
  std::uint16_t slot;                // where it pushed it: SP after the push
  std::int32_t caller;               // the routine the CALL ran in (kTopLevel: none)
  std::int64_t calledAt;             // the clock as the target began (profiled runs; else 0)
  std::int64_t calledAtInstruction;  // the instruction clock then, the CALL counted
};

// The end of a frame: a call's whole cost is from frame.calledAt to `at`. (A call is not
// logged as it is made: what a host needs of it is in the frame, which the end brings.)
struct CallEvent {
  enum Kind : std::uint8_t {
    kReturn,  // a return popped the frame; at = the clock after the return
    kLeft,    // the frame was dropped without its return; at = the clock when it was seen
  };
  Kind kind;
  CallFrame frame;
  std::int64_t at;
  std::int64_t atInstruction;  // the instruction clock at `at`
};

// An address's counts as they stood when another routine than the one they were kept for
// began an instruction there: the totals, of which the part since the address's previous
// entry ran in `routine`.
struct RoutineCounts {
  std::int32_t routine;
  std::uint16_t address;
  std::uint64_t instructions;
  std::uint64_t tStates;
};

// The calls made at one site, from one routine (caller) to one target, that have returned.
struct CallCounts {
  std::int32_t caller;
  std::int32_t target;
  std::uint64_t calls;  // 0: none yet, and the pair is the next call's
  std::uint64_t tStates;
  std::uint64_t instructions;
};

// stops bits.
constexpr std::uint8_t kStoppedAtMap = 1;
constexpr std::uint8_t kStoppedByAccess = 2;
constexpr std::uint8_t kStoppedAtTime = 4;
constexpr std::uint8_t kStoppedByReturn = 8;
constexpr std::uint8_t kStoppedByEvents = 16;

constexpr int kMaxAccessNotes = 8;
constexpr int kMaxCallFrames = 1024;
constexpr std::int64_t kNoTStateLimit = std::numeric_limits<std::int64_t>::max();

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
  std::int32_t routine = kTopLevel;  // the innermost frame's target, or kTopLevel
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

// Runs one slice; returns the T-states counted, as Execute does.
std::int32_t RunChecked(std::int32_t budget);

// Sets or clears `bits` of the watch map over first..last (inclusive, within 0..0xFFFF),
// keeping the mirror byte; ClearWatchMap clears all of it.
void SetWatch(int first, int last, std::uint8_t bits, bool on);
void ClearWatchMap();

// Drops the frames whose slot lies below sp: the program has left them.
void DropLeftCallFrames(int sp);
void ClearCallFrames();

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

// Both clocks at one moment.
struct ClockStamp {
  std::int64_t tStates;
  std::int64_t instructions;
};

// The run's notes, out of the instruction path. The last three return true when the run must
// end after this instruction.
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

// A word's two watch map bytes, the low byte's in bits 0..7.
inline unsigned WatchedWord(int address) {
  const std::uint8_t* at = &checkedRun.watchMap[address & 0xFFFF];
  return at[0] | (at[1] << 8);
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
  if constexpr (S::kProfiled) s.routine = run.routine;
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
template <CheckedSet S>
inline void NoteCall(S& s, int returnAddress, int t) {
  CheckedRunRecord& run = checkedRun;
  const int n = run.frameCount;
  if ((n == 0 || run.frames[n - 1].slot > s.sp) && n < kMaxCallFrames) [[likely]] {
    const ClockStamp at = ClockAfter(s, t);
    run.frames[n] = {static_cast<std::uint16_t>(s.start),
                     static_cast<std::uint16_t>(s.pc),
                     static_cast<std::uint16_t>(returnAddress),
                     static_cast<std::uint16_t>(s.sp),
                     run.routine,
                     at.tStates,
                     at.instructions};
    run.frameCount = n + 1;
    run.routine = s.pc;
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
    run.routine = n > 1 ? run.frames[n - 2].target : kTopLevel;
    if constexpr (S::kProfiled) {
      s.routine = run.routine;
      if (CallReturned(run.frames[n - 1], ClockAfter(s, t))) s.limit = CheckedRegisters::kStopNow;
    }
    return;
  }
  if (ReturnMade(slot, ClockAfter(s, t))) s.limit = CheckedRegisters::kStopNow;
  if constexpr (S::kProfiled) s.routine = run.routine;
}
