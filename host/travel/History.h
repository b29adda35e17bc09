// Time travel: the machine's recent past, kept in memory so that the machine can go back to
// any instruction boundary of it exactly: step back one instruction after another, search
// backwards for where a breakpoint or watchpoint would have stopped a run, rewind tick by
// tick. The window and quorb-run --back use it.
//
// The history listens to the input journal (host/travel/Journal.h) and keeps its operations, with a
// keyframe of the whole machine (host/travel/MachineImage.h) once the runs since the last one have
// counted `keyframeTStates` T-states or numbered `keyframeTicks`, and after every operation
// that replaced the machine. Keyframes come in groups: the first of a
// group is full, the others are differences from the one before. A moment is rebuilt by
// restoring the last keyframe before it and running the operations after it again
// (host/travel/TickReplay.h), so rebuilding costs at most one keyframe's interval of running. The
// history stays within its memory budget by dropping its oldest group with the operations
// before the next: the depth in time is what fits (shorter at a higher speed, or in a program
// that changes more memory).
//
// A position lies between two instructions or operations: before operation `op` (offset 0),
// or inside the run `op`, where the instructions run so far brought its T-state count to
// `offset` (each boundary of a run has a count of its own). Inside a run, tStateTotal is the
// one the run had reached there: its total at the start plus the count. The present is the
// position after the last operation. Where the machine stands is the present unless the
// history has moved it back; then the next operation journalled (a run, a key typed, an edit)
// first drops every position after where the machine stands: going forward makes a new
// future. A run cut so is kept as a run that stopped there.
//
// Nothing moves the machine while the history is off or an operation is under way
// (JournalBusy). A move puts back the call frames the checked run kept at that moment, as a
// run forward to it left them (each keyframe holds them, and the runs that kept them are run
// again on the checked run), and the debugger's run counts (host/examine/RunCounts.h) as that
// run left them: back by the T-states and run ticks gone back over, forward by those gone
// forward over. It leaves LastStop() that of the replay. Everything runs on one thread.
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <string>

#include "host/debug/BreakpointRunner.h"

struct HistoryPosition {
  std::int64_t op = 0;
  std::int32_t offset = 0;
  auto operator<=>(const HistoryPosition&) const = default;
};

// The defaults, from the benchmarks: a keyframe costs a pass over the machine, which at one
// every 64 ticks of the top of the slider adds nothing measurable to a tick, and going back
// then replays at most that much (a few milliseconds); at slower speeds the same T-states
// take more ticks, up to 4,096 (at the bottom of the slider, one instruction a tick).
struct HistorySettings {
  std::size_t memoryBytes = std::size_t{64} << 20;
  std::int64_t keyframeTStates = 64 * 199000;
  int keyframeTicks = 4096;
  int groupKeyframes = 16;  // keyframes in a group: one full, then differences
};

// Starts from the machine as it stands (a full keyframe); a history already on starts anew.
void StartHistory(const HistorySettings& settings = HistorySettings{});
void StopHistory();
bool HistoryOn();

HistoryPosition HistoryOldest();
HistoryPosition HistoryPresent();
HistoryPosition HistoryStanding();

struct HistoryStatistics {
  std::int64_t ticks = 0;    // the runs kept (run-timer ticks and steps)
  std::int64_t tStates = 0;  // the T-states they counted
  std::size_t bytes = 0;     // all the history takes: keyframes, operations and its caches
  std::size_t keyframes = 0;
};
HistoryStatistics HistoryStats();

struct StepBackResult {
  std::int64_t steps = 0;  // instructions gone back
  bool atStart = false;    // fewer were kept: the machine stands at the oldest position
};
// Told now and then while a long move goes on (StepBack far back, RunBackwards), with how much
// of it is done (0..1); returning false cancels it: the machine then stands where it stood and
// the move reports nothing done. Null: none.
using HistoryProgress = bool (*)(double done);
void SetHistoryProgress(HistoryProgress progress);

// Back over `instructions` instructions from where the machine stands: the state before the
// earliest of them, with what was done from outside after it undone too. An operation that
// replaced the whole machine (a reset, a snapshot load, a run during which a box ran ticks)
// counts as one instruction: going back over it gives the machine before it.
// Past the run it stands in, the history counts whole keyframe intervals at the checked run's
// speed and replays only the one it lands in: going back any distance costs about the running
// of what it goes back over, once (the counts are kept for the next time).
StepBackResult StepBack(std::int64_t instructions);
// Back to the start of the last run before where the machine stands (or of the one it
// stands in): one tick. False when there is none: the machine then stands at the oldest
// position.
bool RewindTick();
// Any position from the oldest to the present; false (and nothing moves) for one outside.
bool GoToPosition(HistoryPosition position);

// Run backwards: to the latest moment before where the machine stands at which a run would
// have stopped (a breakpoint before an instruction, a watchpoint after one, their conditions
// evaluated there; no hit is counted, no logpoint speaks), with what would have stopped it in
// *stop; to the oldest moment kept when there is none (false), at once when no enabled point
// could stop a run. It tells the progress hook after each keyframe interval it has searched;
// cancelled, it leaves the machine where it stood (false).
bool RunBackwards(RunStop* stop = nullptr);

// Rebuilds the present from the oldest keyframe and every operation after it and compares the
// result with the live machine: "" when they are the same, else the first field that differs.
// The live machine is left as it was.
std::string VerifyHistory();
