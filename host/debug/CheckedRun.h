// The checked run: the instruction loop of core/InstructionLoop.h once more, on a register set
// whose bus accesses and steps between instructions (core/LoopChecks.h) check what the host
// has asked for (host/debug/CheckedRunLoop.h). Execute is a loop of its own that none of this
// reaches; a host with nothing to check calls Execute. What the run keeps for a debugger (the
// call frames, the counts, the logs, the clocks) is its own: hosts set and read it through the
// functions below.
//
// RunChecked(budget) runs exactly what Execute(budget) would (the same T-states, registers,
// R, memory, cells, access maps and key queue, and tStateTotal grows by budget as Execute
// makes it grow), one instruction at a time in Execute(1)'s sense: a block instruction's
// repetition, a HALT idling to the end of the budget, and a DD or FD prefix that its page
// gives back (a 4 T-state step of its own) are each one instruction. It ends early, at an
// instruction boundary, for the first of:
//
//   a stop bit at pc   before the instruction at pc (SetStopBit; not before the first one
//                      when the call's `resume` is set): kStoppedAtMap
//   a watched access   after the instruction that made it: kStoppedByAccess. Watched are the
//                      data reads and writes of the addresses watched with kWatchRead or
//                      kWatchWrite (SetWatch), and an IN from the keyboard port 0x00FF
//                      while SetKeyPortWatch is on; each is noted (NotedAccesses). Instruction
//                      fetches (opcode, displacement and operand bytes, and the block repeat's
//                      look at its own opcode) are never watched: the stop map is for them
//   the call's tStateLimit  at the first boundary where the call's count has reached it, so 1
//                      runs exactly one instruction and 0 or less none: kStoppedAtTime. The
//                      budget works as in Execute all the same (a HALT idles to it)
//   the return slot    (SetReturnSlot) after a RET, RETI or RETN (taken) that pops the stack slot
//   at
//                      returnSlot or above it: the routine whose return address lies at
//                      the slot has returned ("step out"): kStoppedByReturn
//   a log full         the event log or the count log (profiled runs): kStoppedByEvents
//
// With none of these the call ends as Execute's does, at the budget, and LastStops() is 0.
// Several may end the same instruction; LastStops() then has each one's bit.
//
// On the way it keeps the call frames: a CALL or RST (taken) pushes a frame, a return that
// pops a frame's return-address slot pops the frame. The program may move SP itself (LD SP,
// a POP of a return address, a return through an address it pushed): a frame whose slot
// lies below SP has been left, and is dropped when the next call or return sees it, or when
// the host calls DropLeftCallFrames; a return that pops a slot no frame has pops none.
//
// A profiled run (counting by address, or an event or count log given: SetProfiling) also
// adds one to InstructionCountAt(a) and the instruction's T-states to TStateCountAt(a) for every
// instruction that begins at address a (each repetition of a block instruction too), counts
// the instructions it begins on the instruction clock, stamps the frames with both clocks,
// and counts each call made after SetCallsCountedAfter's clock (its frame's stamp) as it
// returns, at its site (CallCountsAt): the calls and their inclusive T-states and instructions,
// from the target's first instruction to the end of the return. A site's counts are kept for one
// caller and target, those of the first call counted there; a return to a site that counts
// another pair, and every frame left without its return, is logged in the event log instead
// (when one is given). It costs a little more per instruction than the plain checked run,
// which counts none of this.
//
// The routine an instruction runs in is the target of the innermost frame, or kTopLevel with
// none. A profiled run keeps an address's counts for one routine at a time
// (CountedInAt): when an instruction begins at an address whose counts so far were kept for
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
// reads them as it goes and changes only the outcome, the frames, the counts, the logs and
// the clocks. ResetCpu forgets the frames (the debug layer installs ClearCallFrames as the
// core's cpuResetHook); ResetCheckedRun puts everything back as it was at start.
#pragma once

#include <cstdint>
#include <limits>
#include <span>
#include <vector>

// The watch bits of SetWatch.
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
  std::uint16_t returnAddress;       // what it pushed
  std::int32_t slot;                 // where it pushed it: SP after the push
  std::int32_t caller;               // the routine the CALL ran in (kTopLevel: none)
  std::int32_t target;               // where it went (after caller, as in CallCounts)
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

// Both clocks at one moment.
struct ClockStamp {
  std::int64_t tStates;
  std::int64_t instructions;
};

// ---- running --------------------------------------------------------------------------------

// What one call may do beyond its budget: run the instruction at pc whatever its stop bits
// (resume), and end at the first boundary where its count reaches tStateLimit.
struct CheckedLimits {
  bool resume = false;
  bool countInstructions = false;  // InstructionsRun counts this call's instructions
  std::int64_t tStateLimit = kNoTStateLimit;
};

// Runs one slice; returns the T-states counted, as Execute does.
std::int32_t RunChecked(std::int32_t budget, CheckedLimits limits = {});

// Why the last call ended (stops bits; 0: at its budget), and the accesses it noted (the first
// kMaxAccessNotes of AccessCount()).
std::uint8_t LastStops();
int AccessCount();
std::span<const AccessNote> NotedAccesses();

// ---- what the host asks for -----------------------------------------------------------------

// Sets or clears stop `bits` at one address; StopBits reads them. The host has four bits
// (0x0F); other bits are ignored.
void SetStopBits(int address, std::uint8_t bits, bool on);
std::uint8_t StopBits(int address);

// Sets or clears watch `bits` over first..last (inclusive, within 0..0xFFFF); ClearWatchMap
// clears them all. SetKeyPortWatch watches the keyboard port's IN.
void SetWatch(int first, int last, std::uint8_t bits, bool on);
void ClearWatchMap();
void SetKeyPortWatch(bool on);

// The stack slot a step out waits for (-1: none).
void SetReturnSlot(int slot);
int ReturnSlot();

// ---- profiling ------------------------------------------------------------------------------

// What makes a run profiled: counting by address, and the logs (null or no room: none), each
// filled from where it stands up to its capacity. Setting it leaves the logs' contents alone.
struct ProfileSetting {
  bool countByAddress = false;
  CallEvent* events = nullptr;
  int eventCapacity = 0;
  RoutineCounts* countLog = nullptr;
  int countLogCapacity = 0;
};
void SetProfiling(const ProfileSetting& setting);
ProfileSetting Profiling();
bool Profiled();

// The logs as filled so far; emptied by the take.
struct TakenLogs {
  const CallEvent* events;
  int eventCount;
  const RoutineCounts* counts;
  int countCount;
};
TakenLogs TakeLogs();

// Calls made at or before this clock are counted nowhere.
void SetCallsCountedAfter(std::int64_t clock);
std::int64_t CallsCountedAfter();

// The counts of profiled runs by address, and the routine each address keeps them for; the
// calls counted at each site. ClearCounts clears the counts and the sites' calls.
std::uint64_t InstructionCountAt(int address);
std::uint64_t TStateCountAt(int address);
// How often a JP cc at the address jumped (its two ways take the same time, so only this
// tells them apart; the other conditional instructions' ways differ in their T-states).
std::uint64_t TakenCountAt(int address);
std::int32_t CountedInAt(int address);
const CallCounts& CallCountsAt(int site);
void ClearCounts();

// The T-state clock of checked runs and the instruction clock of profiled ones.
ClockStamp CheckedClock();
void SetCheckedClock(ClockStamp clock);
// The instructions begun by the checked calls that count them: those made with
// countInstructions, and profiled ones.
std::int64_t InstructionsRun();

// ---- the call frames ------------------------------------------------------------------------

// The frames kept, outermost first, and how many outer ones were given up for deeper ones.
std::span<const CallFrame> CallFrames();
std::int64_t FramesLost();

// The frames as they stand, and the same put back: what a history keeps of a moment.
struct KeptCallFrames {
  std::vector<CallFrame> frames;  // outermost first
  std::int64_t lost = 0;
};
KeptCallFrames SaveCallFrames();
void RestoreCallFrames(const KeptCallFrames& kept);

// Drops the frames whose slot lies below sp: the program has left them.
void DropLeftCallFrames(int sp);
void ClearCallFrames();

// Everything above back as it was at start: no stops, watches, limits, profiling, counts,
// frames; the clocks at 0.
void ResetCheckedRun();
