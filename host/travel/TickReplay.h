// Running a tick of the journal again, whole or a part of it, exactly as it first ran and
// with no point, stop address or step out stopping it: what the history and a movie's replay
// rebuild the past with. The parts run on the checked run (RunTickPart,
// host/debug/BreakpointRunner.h), which stops at an exact instruction boundary. An instruction
// watch, where one is set, sees them too: a host that traces stops its trace before it goes back.
//
// A tick of `budget` T-states counts its T-states from 0, and after each instruction the
// count stands at a value of its own (every instruction takes 4 T-states or more), so a
// boundary inside a tick is named by the count there. `done` is the count the machine stands
// at. The first instruction of a tick always runs; the tick ends at the first boundary where
// the count has reached the budget, and a HALT idles to that end as in the whole tick.
// tStateTotal grows by the T-states run; once the tick's last instruction has run it has
// grown by exactly `budget` over the whole tick, as Execute makes it grow. A tick that a
// breakpoint ended early leaves it grown by the count, as RunTick does, and so does a part.
#pragma once

#include <cstdint>

// The count where the tick ends, or the first boundary at or past `until`, whichever comes
// first; runs to it and returns it.
std::int32_t ReplayTickTo(std::int32_t budget, std::int32_t done, std::int32_t until);
// Runs the one instruction at the boundary `done` and returns the count after it; at the
// tick's end runs nothing and returns `done`.
std::int32_t ReplayInstruction(std::int32_t budget, std::int32_t done);
// As ReplayTickTo, counting the instructions run (at the checked run's speed): the count
// reached and the instructions that brought it there.
struct CountedReplay {
  std::int32_t count;
  std::int64_t instructions;
};
CountedReplay ReplayTickCounted(std::int32_t budget, std::int32_t done, std::int32_t until);
// Whether the tick has ended at the count.
inline bool TickEnded(std::int32_t budget, std::int32_t count) {
  return count > 0 && !(budget > count);
}
