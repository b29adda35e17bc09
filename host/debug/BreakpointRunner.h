// The run tick, and what may stop it: the breakpoints, watchpoints and logpoints of
// host/debug/DebugPoints.h, a one-shot stop address, step out, and the limits of a part of a tick.
//
// With nothing to check (no enabled point, no stop address, no step out, no instruction
// watch, no call stack kept, nothing counted) RunTick is exactly Execute(budget). Otherwise it
// runs the tick on the checked run (host/debug/CheckedRun.h) within the same budget, so that what
// it leaves when nothing stops is what an ordinary tick leaves: T-states, registers, R,
// memory, cells, access maps, key queue, tStateTotal. It stops
//   before an instruction: where a breakpoint fires, or at the stop address (which is then
//     cleared);
//   after an instruction: one that a watchpoint fires on, or the return that ends a step out.
// The instruction at CpuState.pc when a tick starts is not stopped before if `resume` is set,
// whatever stopped the run there: that is how Run goes on past the breakpoint it stopped at,
// how Run to cursor runs the line it is on, and, as in the common debuggers, how going on
// from a watchpoint's stop passes a breakpoint on the next instruction (the machine is
// already there, and the stop has shown it).
//
// tStateTotal: a tick that runs to its end adds exactly `budget`, as Execute does; a tick
// that stops adds only the T-states it ran, so the speed display counts no time the machine
// stood still.
//
// One "instruction" is what one Execute(1) runs, the same unit as Step: a block repeat
// instruction is one repetition (a breakpoint on it stops between repetitions), a HALT idles
// to the end of the tick, and a DD or FD prefix that its page gives back is a step of its own
// before the opcode after it.
//
// Callers: the window's run timer and debugger, quorb-run, the gdb server. Reset state: no
// points, no stop address, no watch, no step out.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/debug/CheckedRun.h"
#include "host/debug/DebugPoints.h"

// ---- breakpoints by address, as the listing and the gdb server's Z0/Z1 set them ----------

// On: adds a breakpoint at the address unless one is there; off: removes every breakpoint
// and logpoint there.
void SetBreakpoint(int address, bool on);
// Removes the breakpoints and logpoints at the address (enabled or not) if there are any,
// else adds a breakpoint.
void ToggleBreakpoint(int address);
bool IsBreakpoint(int address);  // an enabled breakpoint or logpoint there
bool AnyBreakpoint();            // an enabled breakpoint or logpoint anywhere
void ClearBreakpoints();         // the breakpoints and logpoints; watchpoints stay
std::vector<int> Breakpoints();  // IsBreakpoint's addresses, in increasing order

// A one-shot stop, for Step over and Run to cursor; -1 for none.
void SetStopAddress(int address);
int StopAddress();

// Step out: the run goes on until the routine it is in returns, and stops after its return.
// The routine is the innermost call frame kept (host/debug/CallStack.h), or, with none, the one
// whose return address is at SP; a return that pops that slot or one above it ends it. Any
// stop of the run cancels it.
void StepOut();
// Step out of the routine whose return address lies at `slot`: for a host that pushed the
// return address itself and jumped to the routine (a script calling a routine).
void StepOutOf(int slot);
void CancelStepOut();
bool SteppingOut();

// Called before and after every instruction a tick runs (the trace uses it); either may be
// null. While one is set, every tick runs one instruction at a time.
using InstructionWatch = void (*)();
void SetInstructionWatch(InstructionWatch before, InstructionWatch after);
// The watch set now, so that a replay of history can run without it and set it back after.
struct InstructionWatches {
  InstructionWatch before;
  InstructionWatch after;
};
InstructionWatches CurrentInstructionWatch();

// ---- why a run stopped ------------------------------------------------------------------------

enum class StopKind {
  kNone,
  kBreakpoint,    // before the instruction at pc; hits: the breakpoints that fired
  kStopAddress,   // before the instruction at pc, the stop address
  kWatchpoint,    // after the instruction at hits[i].access->instruction
  kStepOut,       // after the return that ended the routine
  kInstructions,  // a part's instruction count was reached
  kTStates,       // a part's T-state position was reached
};

struct RunStop {
  StopKind kind = StopKind::kNone;
  int pc = 0;                  // where the machine stands: the next instruction
  std::vector<PointHit> hits;  // for kBreakpoint and kWatchpoint
};

// The stop of the last tick or part that stopped; kNone after one that ran to its end.
const RunStop& LastStop();

// "breakpoint 1 at GameLoop (C0B5)", "write watchpoint 2 on lives (B006)", "stop address
// C0B9", "step out", "instruction count", "T-state position": what stopped the run, the first
// of several points. StopDetails: each access that stopped it, "; " between them ("write of
// lives (B006) by C0D2, 03 -> 02", "read of B010 by C0C2, 03", "key port read by C01F, 0E"),
// or "" for a stop before an instruction. StopText: both, joined by ": ".
std::string StopHeadline(const RunStop& stop);
std::string StopDetails(const RunStop& stop);
std::string StopText(const RunStop& stop);
std::string AccessText(const AccessNote& access);

// The lines a headless host prints where a run stopped in its tick `tick`: "stopped at
// breakpoint GameLoop (C0B5) in tick 3" (or "stopped at watchpoint in tick 3: " and the
// accesses), then the listing line of the instruction at PC, or for a watchpoint of the one
// that made the access (PC is past it).
std::string StopLines(const RunStop& stop, long long tick);

// ---- running --------------------------------------------------------------------------------

struct TickOutcome {
  bool stopped = false;            // see LastStop() for why
  std::int32_t tStates = 0;        // T-states counted in this tick (in this part, for RunTickPart)
  std::int64_t instructions = -1;  // instructions run, when counted (RunTickPart)
  bool checked = false;            // it ran on the checked run, which keeps the call frames
};

TickOutcome RunTick(std::int32_t budget, bool resume);

// Part of a tick, for replaying history exactly: the tick of `budget` T-states, of which
// `done` have already run (a tick that stopped part way goes on with done = what it ran), so
// that HALT and the block repeats see the same budget as in one whole tick, and tStateTotal
// reaches `budget` once the whole tick has run. It may stop at an exact instruction boundary:
// after `instructions` instructions of this part (counted one by one, which is slower), or at
// the first boundary where the tick's count reaches `untilTStates` (no slower). Points:
//   kLive   as RunTick
//   kProbe  breakpoints and watchpoints stop where they would stop a run (their conditions
//           are evaluated) but count no hits and send no messages; logpoints, the stop
//           address and step out do not stop (for a reverse search over replayed history)
//   kOff    nothing stops but the part's own limits
enum class PointMode { kLive, kProbe, kOff };

struct TickPart {
  std::int32_t budget = 0;
  std::int32_t done = 0;
  bool resume = false;
  std::int64_t instructions = -1;  // -1: no limit
  std::int64_t untilTStates = -1;  // -1: no limit; counted from the tick's start
  PointMode points = PointMode::kLive;
  // The instructions run counted in the outcome, at the checked run's speed (no slower).
  bool countInstructions = false;
};

TickOutcome RunTickPart(const TickPart& part);

// Would a breakpoint stop a run before the instruction at pc as the machine stands now?
// (Conditions evaluated; no hits counted, no messages.)
bool WouldStopBefore(int pc);

// ---- what a profiler needs ------------------------------------------------------------------

// On: every tick is a profiled checked run, which adds each instruction's count and T-states
// to the checked run's counts at its address (InstructionCountAt, TStateCountAt) (the profiler
// clears them).
void SetAddressCounting(bool on);

// The profiler (host/profile/Profile.h) is told, while its hooks are set: of the returns and frames
// left that the run logged rather than counted at their sites, with their clock stamps, and
// of the counts an address kept for a routine that another one took over (host/debug/CheckedRun.h),
// from logs of the given room, after each part of a tick that logged something and when
// TakeProfileLogs asks; and of each live tick as it begins.
// Only live runs are counted: a part run in kProbe or kOff mode (a replay of history, a
// search) counts nothing and logs nothing, so a profile holds what ran forward.
struct ProfileHooks {
  void (*logsTaken)(const CallEvent* events, int eventCount, const RoutineCounts* counts,
                    int countCount);
  void (*tickBegins)();
  CallEvent* events;
  int eventCapacity;
  RoutineCounts* counts;
  int countCapacity;
};
// Null: no hooks, no logs.
void SetProfileHooks(const ProfileHooks* hooks);
void TakeProfileLogs();

// Step over: for a CALL (conditional or not), an RST or a repeating block instruction
// (LDIR, LDDR, CPIR, CPDR, INIR, INDR, OTIR, OTDR) at pc, the address of the instruction
// after it, where a stop address makes the run come back; -1 for any other instruction,
// which a plain Step runs. Reads memory through DebugPeekByte.
int StepOverAddress(int pc);
