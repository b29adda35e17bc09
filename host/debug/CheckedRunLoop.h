// The checked run's record and its register sets: what the loops of host/debug/CheckedRun.cpp
// read and keep as they go (host/debug/CheckedRun.h says what they do), for that file alone.
// The host reaches the record only through the functions of host/debug/CheckedRun.h.
//
// The loops call nothing: whatever is more than a few stores (a call that drops frames, a
// return that is not the innermost frame's, a step out's return, a call count to log) ends the
// loop after its instruction with the note pending, and RunChecked makes the note and goes on
// from there. A call out of the instruction path would make the compiler keep the machine's
// registers where the callee cannot clobber them, on every path of the loop.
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

// Above every stack slot: the slot of the place below the outermost frame, and the return
// limit with no step out.
constexpr std::int32_t kAboveEverySlot = 0x10000;

// One map of the addresses serves the stops and the watches, so that the loops reach both
// from one base. An entry holds the host's stop bits (an instruction that begins there), the
// host's watch bits shifted up (a data access there), and the run's own marks: the display
// windows, whose bytes an opcode fetch, a read or a write must take to the cells, and 0xFFFF,
// where a word wraps round. So one look before an instruction tells a stop and a fetch outside
// the windows, and one look at a word's two entries tells a watched access, the windows and the
// wrap from a plain word of memory.
constexpr std::uint8_t kHostStopBits = 0x0F;
constexpr int kWatchShift = 4;
constexpr std::uint8_t kReadWatched = kWatchRead << kWatchShift;
constexpr std::uint8_t kWriteWatched = kWatchWrite << kWatchShift;
constexpr std::uint8_t kWatchedBits = kReadWatched | kWriteWatched;
constexpr std::uint8_t kWrapMark = 0x40;
constexpr std::uint8_t kWindowMark = 0x80;
constexpr unsigned kNotPlainWord = kWindowMark * 0x0101u | kWrapMark;

struct CheckedRunRecord {
  // ---- set by the host ---------------------------------------------------------------------
  // One more entry than there are addresses: the last mirrors the first, so that a word's two
  // entries are one read even at 0xFFFF. SetStopBits and SetWatch keep the mirror.
  std::uint8_t pointMap[0x10001];
  bool anyWatch;  // a watch bit set anywhere in pointMap, or the key port watched
  bool watchKeyPort;
  bool resume;
  std::int64_t tStateLimit = kNoTStateLimit;
  std::int32_t returnSlot = -1;  // -1: none
  // A return that pops a slot at or above this one is noted out of the loop (step out):
  // returnSlot, or above every slot with none.
  std::int32_t returnLimit = kAboveEverySlot;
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
  // The frames, outermost first, from frameStore[1]; frameStore[0] stands below the outermost,
  // above every slot and in no routine, so that the innermost frame is always
  // frameStore[frameCount] and the loop asks nothing about an empty stack.
  CallFrame frameStore[kMaxCallFrames + 1] = {
      {.slot = kAboveEverySlot, .caller = kTopLevel, .target = kTopLevel}};
  int frameCount;
  std::int64_t framesLost;        // outermost frames dropped to make room for deeper ones
  std::int64_t clock;             // T-states run by checked calls; the host may set it
  std::int64_t instructionClock;  // instructions begun by profiled calls; the host may set it
  std::int64_t instructionsRun;   // instructions begun by counting calls; the host may set it
  // Where the last instruction of the last call began; during a call, where the running one
  // began, for the notes made out of line.
  int instructionStart;
  // The innermost frame's target, or kTopLevel: kept by profiled runs as they go, which the
  // plain checked run leaves to the frames themselves (FollowFrames sets it from them).
  std::int32_t routine = kTopLevel;
  // Per instruction address, by profiled runs: the instructions begun there and their
  // T-states, and the routine they are being kept for. The host clears the counts when it
  // likes. An instruction's two counts lie apart by other than a multiple of 4 KiB: a host
  // processor holds a load back for a store whose address has the same low 12 bits, and each
  // instruction stores to the one and loads the other at the same index.
  std::uint64_t instructionCounts[0x10000];
  std::uint8_t apartFromInstructionCounts[0x840];
  std::uint64_t tStateCounts[0x10000];
  std::int32_t countedIn[0x10000];
  // Per JP cc, by profiled runs: the times it went to its target; the other times it began
  // there it went on to the next instruction. (The other conditional instructions take
  // different T-states each way: core/BranchTimes.h.) The host clears them when it likes.
  std::uint64_t takenCounts[0x10000];
  // Per CALL or RST site, by profiled runs: the calls counted there (see above). The host
  // clears them when it likes.
  CallCounts callCounts[0x10000];

  // The call or return the loop left to RunChecked (kNone: none).
  struct PendingNote {
    enum Kind : std::uint8_t { kNone, kCall, kReturn } kind;
    int site;           // a call's
    int target;         // a call's
    int returnAddress;  // a call's
    int slot;           // where a call pushed its return address, or the slot a return popped
  } pending;

  // ---- the outcome of the last call --------------------------------------------------------
  std::uint8_t stops;
  int accessCount;  // may exceed kMaxAccessNotes; only the first ones are noted
  AccessNote accesses[kMaxAccessNotes];
};

extern CheckedRunRecord checkedRun;

// ---- the checked register sets ------------------------------------------------------------

// Execute's registers, and what the checked run keeps for the length of a call. The plain set
// stops at the map's stop bits and keeps the frames; the watched one also watches the accesses
// the map's watch bits mark, and the key port, and so knows where each instruction began; the
// counted one also counts the instructions; the profiled one does all that and counts by address as
// well.
struct CheckedRegisters : LocalRegisters {
  static constexpr bool kOwnsFetch = true;  // NextOpcode below
  static constexpr bool kWatched = false;
  static constexpr bool kCounted = false;
  static constexpr bool kProfiled = false;
  static constexpr std::int64_t kStopNow = std::numeric_limits<std::int64_t>::min();
  std::int64_t limit = kNoTStateLimit;  // the call goes on while limit > count
  std::int64_t startCount = 0;          // the count as the running instruction began
  int start = 0;                        // where the running instruction began
  std::int64_t begun = 0;               // instructions begun in this call
  CallFrame* innermost = nullptr;       // checkedRun.frameStore[frameCount], kept at hand
};

struct WatchedRegisters : CheckedRegisters {
  static constexpr bool kWatched = true;
};

struct CountedRegisters : WatchedRegisters {
  static constexpr bool kCounted = true;
};

struct ProfiledRegisters : CountedRegisters {
  static constexpr bool kProfiled = true;
  std::int32_t routine = kTopLevel;  // checkedRun.routine, kept at hand
};

template <typename S>
concept CheckedSet = std::derived_from<S, CheckedRegisters>;

// The innermost frame's routine into run.routine, after the frames changed.
void FollowFrames();

// ---- the notes the loop makes in place ----------------------------------------------------

inline CallFrame* Frames() {
  return checkedRun.frameStore + 1;
}

inline CallFrame& InnermostFrame() {
  return checkedRun.frameStore[checkedRun.frameCount];
}

// Ends the loop after this instruction, for RunChecked to make the note.
template <CheckedSet S>
inline void LeaveNote(S& s, CheckedRunRecord::PendingNote::Kind kind, int site, int target,
                      int returnAddress, int slot) {
  checkedRun.pending = {kind, site, target, returnAddress, slot};
  s.limit = CheckedRegisters::kStopNow;
}

template <CheckedSet S>
inline void Noted(S& s, AccessKind kind, int address, int before, int after) {
  CheckedRunRecord& run = checkedRun;
  run.stops |= kStoppedByAccess;
  if (run.accessCount < kMaxAccessNotes) {
    run.accesses[run.accessCount] = {
        kind, static_cast<std::uint16_t>(address), static_cast<std::uint8_t>(before),
        static_cast<std::uint8_t>(after), static_cast<std::uint16_t>(s.start)};
  }
  ++run.accessCount;
  s.limit = CheckedRegisters::kStopNow;
}

// ---- the accesses -------------------------------------------------------------------------

// A word's two map entries, the low byte's in bits 0..7 (either order of bytes serves the
// tests below, which ask of both at once).
inline unsigned WatchedWord(int address) {
  std::uint16_t both;
  std::memcpy(&both, &checkedRun.pointMap[address & 0xFFFF], sizeof both);
  return both;
}

// The accesses the map marks, watched or in the windows, go through the bus, and what is
// watched is noted. The profiled set does that in the loop itself. The other watched sets do it
// out of line, in functions that keep every host register, so that the loop's registers stay
// where they are across the call; each gives the accesses noted so far, for the loop to end
// after the instruction when there are any. Measured, each way is the faster for its sets:
// the loop without the paths in it keeps more of the machine's registers in host registers.
// Hidden, so that even in a shared object they are called directly, never through a stub of
// the dynamic linker, which may change registers.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__)
#define QUORB_KEEPS_REGISTERS                                                            \
  [[gnu::noinline, gnu::cold, gnu::visibility("hidden"), gnu::no_caller_saved_registers, \
    gnu::target("general-regs-only")]]
#define QUORB_AS_KEEPING_REGISTERS [[gnu::always_inline, gnu::target("general-regs-only")]] inline
#else
#define QUORB_KEEPS_REGISTERS [[gnu::noinline, gnu::cold]]
#define QUORB_AS_KEEPING_REGISTERS inline
#endif

struct MarkedRead {
  int value;
  int noted;  // the accesses noted so far in this call
};
QUORB_KEEPS_REGISTERS MarkedRead ReadMarked(int address, int start);
QUORB_KEEPS_REGISTERS int WriteMarked(int address, int value, int start);
QUORB_KEEPS_REGISTERS MarkedRead ReadMarkedWord(int address, int start);
QUORB_KEEPS_REGISTERS int WriteMarkedWord(int address, int value, int start);

template <CheckedSet S>
inline void StopIfNoted(S& s, int noted) {
  if (noted != 0) s.limit = CheckedRegisters::kStopNow;
}

// The marked byte at address, in the loop; a word is two byte accesses in the bus's order, low
// byte first.
template <CheckedSet S>
inline int PeekMarkedByte(S& s, int address, std::uint8_t entry) {
  const int v = PeekByte(address);
  if (entry & kReadWatched) Noted(s, AccessKind::kRead, address, v, v);
  return v;
}

template <CheckedSet S>
inline void PokeMarkedByte(S& s, int address, int v, std::uint8_t entry) {
  if (entry & kWriteWatched) {
    Noted(s, AccessKind::kWrite, address, ReadByteUnmarked(address), v & 0xFF);
  }
  PokeByte(address, v);
}

// On the watched sets one look at the map tells a watched access and the windows from a
// plain byte or word of memory, which the bus's own look is then spared.
template <CheckedSet S>
inline int PeekByte(S& s, int address) {
  address &= 0xFFFF;
  if constexpr (S::kWatched) {
    const std::uint8_t entry = checkedRun.pointMap[address];
    if (entry & (kReadWatched | kWindowMark)) [[unlikely]] {
      if constexpr (S::kProfiled) return PeekMarkedByte(s, address, entry);
      const MarkedRead read = ReadMarked(address, s.start);
      StopIfNoted(s, read.noted);
      return read.value;
    }
    return PeekPlainByte(address);
  }
  return PeekByte(address);
}

template <CheckedSet S>
inline void PokeByte(S& s, int address, int v) {
  address &= 0xFFFF;
  if constexpr (S::kWatched) {
    const std::uint8_t entry = checkedRun.pointMap[address];
    if (entry & (kWriteWatched | kWindowMark)) [[unlikely]] {
      if constexpr (S::kProfiled) {
        PokeMarkedByte(s, address, v, entry);
      } else {
        StopIfNoted(s, WriteMarked(address, v, s.start));
      }
      return;
    }
    PokePlainByte(address, v);
    return;
  }
  PokeByte(address, v);
}

template <CheckedSet S>
inline int PeekWord(S& s, int address) {
  address &= 0xFFFF;
  if constexpr (S::kWatched) {
    const unsigned entries = WatchedWord(address);
    if (entries & (kReadWatched * 0x0101u | kNotPlainWord)) [[unlikely]] {
      if constexpr (S::kProfiled) {
        if (!(entries & (kReadWatched * 0x0101u))) return PeekWordOnBus(address);
        const int high = (address + 1) & 0xFFFF;
        const int low = PeekMarkedByte(s, address, checkedRun.pointMap[address]);
        return low | (PeekMarkedByte(s, high, checkedRun.pointMap[high]) << 8);
      }
      const MarkedRead read = ReadMarkedWord(address, s.start);
      StopIfNoted(s, read.noted);
      return read.value;
    }
    return PeekPlainWord(address);
  }
  return PeekWordOnBus(address);
}

template <CheckedSet S>
inline void PokeWord(S& s, int address, int v) {
  address &= 0xFFFF;
  if constexpr (S::kWatched) {
    const unsigned entries = WatchedWord(address);
    if (entries & (kWriteWatched * 0x0101u | kNotPlainWord)) [[unlikely]] {
      if constexpr (S::kProfiled) {
        if (!(entries & (kWriteWatched * 0x0101u))) {
          PokeWordOnBus(address, v);
          return;
        }
        const int high = (address + 1) & 0xFFFF;
        PokeMarkedByte(s, address, v & 0xFF, checkedRun.pointMap[address]);
        PokeMarkedByte(s, high, (v >> 8) & 0xFF, checkedRun.pointMap[high]);
      } else {
        StopIfNoted(s, WriteMarkedWord(address, v, s.start));
      }
      return;
    }
    PokePlainWord(address, v);
    return;
  }
  PokeWordOnBus(address, v);
}

template <CheckedSet S>
inline int PortIn(S& s, int port) {
  const int v = PortIn(port);
  if constexpr (S::kWatched) {
    if (port == kKeyboardPort && checkedRun.watchKeyPort) [[unlikely]] {
      Noted(s, AccessKind::kKeyPort, port, v, v);
    }
  }
  return v;
}

// ---- between instructions -----------------------------------------------------------------

// A profiled run keeps an address's counts for one routine at a time: another routine begins
// there, so the counts so far are logged for the one they were kept for. Code that ran nowhere
// yet, or only where no log is given, needs no entry. True when the log is full.
inline bool RoutineChanged(int address, std::int32_t routine) {
  CheckedRunRecord& run = checkedRun;
  const std::int32_t previous = run.countedIn[address];
  run.countedIn[address] = routine;
  if (run.countLog == nullptr || run.instructionCounts[address] == 0) return false;
  if (run.countLogCount < run.countLogCapacity) {
    run.countLog[run.countLogCount++] = {previous, static_cast<std::uint16_t>(address),
                                         run.instructionCounts[address], run.tStateCounts[address]};
  }
  if (run.countLogCount < run.countLogCapacity) return false;
  run.stops |= kStoppedByEvents;
  return true;
}

// The instruction at pc begins, with the call's count at `count`.
template <CheckedSet S>
inline void Begin(S& s, std::int64_t count) {
  if constexpr (S::kProfiled) {
    CheckedRunRecord& run = checkedRun;
    if (run.countedIn[s.pc] != s.routine) [[unlikely]] {
      if (RoutineChanged(s.pc, s.routine)) s.limit = CheckedRegisters::kStopNow;
    }
    ++run.instructionCounts[s.pc];
    s.startCount = count;
  }
  if constexpr (S::kCounted) ++s.begun;
  if constexpr (S::kWatched) s.start = s.pc;
}

template <CheckedSet S>
inline bool BeginRun(S& s, std::int32_t budget) {
  CheckedRunRecord& run = checkedRun;
  run.stops = 0;
  run.accessCount = 0;
  // The budget is one more limit: the loop asks nothing else between instructions.
  s.limit = std::min<std::int64_t>(budget, run.tStateLimit);
  if constexpr (S::kProfiled) s.routine = run.routine;
  s.innermost = &run.frameStore[run.frameCount];
  s.start = run.instructionStart;
  std::uint8_t stop = 0;
  if (!(run.tStateLimit > 0)) stop = kStoppedAtTime;
  if (!run.resume && (run.pointMap[s.pc] & kHostStopBits)) stop |= kStoppedAtMap;
  if (stop != 0) {
    run.stops = stop;
    s.limit = CheckedRegisters::kStopNow;
    return false;
  }
  Begin(s, 0);
  return true;
}

// The instruction that began at s.start has ended, with the call's count at `count`.
template <CheckedSet S>
inline void Ended(S& s, std::int64_t count) {
  if constexpr (S::kProfiled) {
    checkedRun.tStateCounts[s.start] += static_cast<std::uint64_t>(count - s.startCount);
  } else {
    (void)s;
    (void)count;
  }
}

template <CheckedSet S>
inline bool NextInstruction(S& s, std::int64_t count) {
  if (!(s.limit > count)) return false;
  if (checkedRun.pointMap[s.pc] & kHostStopBits) [[unlikely]] {
    checkedRun.stops |= kStoppedAtMap;
    return false;
  }
  Ended(s, count);
  Begin(s, count);
  return true;
}

// The budget is in s.limit with the other limits (BeginRun), so the loop's own test of it is
// not needed.
template <CheckedSet S>
inline bool GoesOn(S& s, bool, std::int64_t count) {
  return NextInstruction(s, count);
}

// The one look at the map before an instruction finds the host's stop bits and the display
// windows at once: outside them the opcode is a plain memory byte.
template <CheckedSet S>
inline bool WithinLimit(const S& s, std::int64_t count) {
  return s.limit > count;
}

template <CheckedSet S>
inline int NextOpcode(S& s, std::int64_t count) {
  const std::uint8_t mark = checkedRun.pointMap[s.pc];
  if (mark != 0) [[unlikely]] {
    if (mark & kHostStopBits) {
      checkedRun.stops |= kStoppedAtMap;
      return kNoNextOpcode;
    }
    Ended(s, count);
    Begin(s, count);
    return FetchByte(s);
  }
  Ended(s, count);
  Begin(s, count);
  AssumeAddress(s.pc);
  const int opcode = PeekPlainByte(s.pc);
  s.pc = (s.pc + 1) & 0xFFFF;
  return opcode;
}

template <CheckedSet S>
inline void FinishRun(S& s, std::int32_t budget, std::int64_t count) {
  CheckedRunRecord& run = checkedRun;
  if (count < budget && count >= run.tStateLimit) run.stops |= kStoppedAtTime;
  if constexpr (S::kWatched) run.instructionStart = s.start;
  if constexpr (S::kProfiled) {
    // Every instruction takes 4 T-states or more: a count of 0 means none began.
    if (count > 0) {
      run.tStateCounts[s.start] += static_cast<std::uint64_t>(count - s.startCount);
    }
    run.instructionClock += s.begun;
    run.routine = s.routine;
  }
  run.instructionsRun += s.begun;
  run.clock += count;
  run.frameCount = static_cast<int>(s.innermost - run.frameStore);
}

// ---- calls and returns --------------------------------------------------------------------

// The clocks at the end of the running instruction of t T-states (which the instruction
// clock already counts): profiled runs stamp their frames, the others leave 0.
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

// A site's caller and target, and a frame's, as one word.
inline std::uint64_t PairOf(const CallCounts& counts) {
  std::uint64_t pair;
  std::memcpy(&pair, &counts.caller, sizeof pair);
  return pair;
}

inline std::uint64_t PairOf(const CallFrame& frame) {
  std::uint64_t pair;
  std::memcpy(&pair, &frame.caller, sizeof pair);
  return pair;
}

static_assert(offsetof(CallCounts, target) == offsetof(CallCounts, caller) + 4 &&
              offsetof(CallFrame, target) == offsetof(CallFrame, caller) + 4);

// In the loop, a profiled run's frame that has returned at `at` is counted at its site when the
// site counts its pair (or counts none yet and holds zeros, which is the same); else, false, and
// CountedAtSite below takes it out of the loop.
inline bool CountedAtItsPair(const CallFrame& frame, ClockStamp at) {
  CheckedRunRecord& run = checkedRun;
  if (frame.calledAt <= run.callsCountedAfter) return true;
  CallCounts& counts = run.callCounts[frame.site];
  if (PairOf(counts) != PairOf(frame)) return false;
  ++counts.calls;
  counts.tStates += static_cast<std::uint64_t>(at.tStates - frame.calledAt);
  counts.instructions += static_cast<std::uint64_t>(at.instructions - frame.calledAtInstruction);
  return true;
}

// A profiled run's frame has returned at `at`: its site counts it, or the log has it. False
// when the log has it.
inline bool CountedAtSite(const CallFrame& frame, ClockStamp at) {
  CheckedRunRecord& run = checkedRun;
  if (frame.calledAt <= run.callsCountedAfter) return true;
  CallCounts& counts = run.callCounts[frame.site];
  if (counts.calls == 0) {
    counts.caller = frame.caller;
    counts.target = frame.target;
  } else if (counts.caller != frame.caller || counts.target != frame.target) [[unlikely]] {
    return false;
  }
  ++counts.calls;
  counts.tStates += static_cast<std::uint64_t>(at.tStates - frame.calledAt);
  counts.instructions += static_cast<std::uint64_t>(at.instructions - frame.calledAtInstruction);
  return true;
}

// The usual call goes deeper than the innermost frame, with room for it; the usual return pops
// the innermost frame, and is not one a step out waits for. The rest is noted out of the loop,
// where frames that were left may be dropped. A frame's caller is the routine the innermost
// frame was in, the target of the one below it.
template <CheckedSet S>
inline void NoteCall(S& s, int site, int returnAddress, int t) {
  CallFrame* const innermost = s.innermost;
  if (innermost->slot > s.sp && innermost != &checkedRun.frameStore[kMaxCallFrames]) [[likely]] {
    const ClockStamp at = ClockAfter(s, t);
    CallFrame& frame = innermost[1];
    frame.site = static_cast<std::uint16_t>(site);
    frame.returnAddress = static_cast<std::uint16_t>(returnAddress);
    frame.target = s.pc;
    frame.slot = s.sp;
    frame.caller = innermost->target;
    frame.calledAt = at.tStates;
    frame.calledAtInstruction = at.instructions;
    s.innermost = innermost + 1;
    if constexpr (S::kProfiled) s.routine = s.pc;
  } else {
    LeaveNote(s, CheckedRunRecord::PendingNote::kCall, site, s.pc, returnAddress, s.sp);
  }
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
  const CallFrame* const innermost = s.innermost;
  if (innermost->slot == slot && slot < run.returnLimit) [[likely]] {
    if constexpr (S::kProfiled) {
      if (!CountedAtItsPair(*innermost, ClockAfter(s, t))) [[unlikely]] {
        LeaveNote(s, CheckedRunRecord::PendingNote::kReturn, 0, 0, 0, slot);
        return;
      }
      s.routine = innermost[-1].target;
    }
    --s.innermost;
    return;
  }
  LeaveNote(s, CheckedRunRecord::PendingNote::kReturn, 0, 0, 0, slot);
}
