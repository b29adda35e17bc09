// How much the machine has run since the operator last cleared the counts: the T-states its
// instructions took, as Execute counts them (an instruction that overshoots a tick's budget
// counts whole; not the budgets that the speed display sums), and the run ticks. The window's
// run timer and Step add to them; the debugger shows them and clears them. Zero at start.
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

inline void ClearRunCounts() {
  runCounts = {};
}
