// How much the machine has run since the operator last cleared the counts: the T-states its
// instructions took, as Execute counts them (an instruction that overshoots a tick's budget
// counts whole; not the budgets that the speed display sums), and the run ticks. The window's
// run timer and Step add to them; the debugger shows them and clears them. Zero at start.
// Time travel moves them with the machine (MoveRunCounts), so that a moment reached by going
// back shows the counts a run forward to it showed.
#pragma once

#include <cstdint>

struct RunCounts {
  std::uint64_t tStates = 0;
  std::uint64_t ticks = 0;
};

extern RunCounts runCounts;

// A run tick that ran `tStates` (also one that stopped early at a breakpoint).
inline void CountTick(std::int32_t tStates) {
  runCounts.tStates += static_cast<std::uint64_t>(tStates < 0 ? 0 : tStates);
  ++runCounts.ticks;
}

// A single step outside the ticks.
inline void CountStep(std::int32_t tStates) {
  runCounts.tStates += static_cast<std::uint64_t>(tStates < 0 ? 0 : tStates);
}

// The machine moved over `tStates` T-states and `ticks` run ticks: forward when positive,
// back when negative. Going back takes no count below zero (the operator may have cleared
// them since).
inline void MoveRunCounts(std::int64_t tStates, std::int64_t ticks) {
  const auto moved = [](std::uint64_t count, std::int64_t by) {
    if (by >= 0) return count + static_cast<std::uint64_t>(by);
    const std::uint64_t back = static_cast<std::uint64_t>(-(by + 1)) + 1;
    return back > count ? 0 : count - back;
  };
  runCounts.tStates = moved(runCounts.tStates, tStates);
  runCounts.ticks = moved(runCounts.ticks, ticks);
}

inline void ClearRunCounts() {
  runCounts = {};
}
