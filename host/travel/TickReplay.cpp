/*
 * Replays a stretch of a tick by giving RunTickPart the budget, the count already done and either
 * a T-state bound or a limit of one instruction. Each result is `done` plus the T-states just run,
 * so it can serve as the next call's `done`.
 */
#include "host/travel/TickReplay.h"

#include "host/debug/BreakpointRunner.h"

// Parts of a tick on the checked run, with no point stopping them.
std::int32_t ReplayTickTo(std::int32_t budget, std::int32_t done, std::int32_t until) {
  if (until <= done) return done;
  TickPart part;
  part.budget = budget;
  part.done = done;
  part.untilTStates = until;
  part.points = PointMode::kOff;
  return done + RunTickPart(part).tStates;
}

std::int32_t ReplayInstruction(std::int32_t budget, std::int32_t done) {
  // Never true at count 0, so a tick's first instruction runs even on a budget of 0.
  if (TickEnded(budget, done)) return done;
  TickPart part;
  part.budget = budget;
  part.done = done;
  part.instructions = 1;
  part.points = PointMode::kOff;
  return done + RunTickPart(part).tStates;
}

CountedReplay ReplayTickCounted(std::int32_t budget, std::int32_t done, std::int32_t until) {
  if (until <= done) return {done, 0};
  TickPart part;
  part.budget = budget;
  part.done = done;
  part.untilTStates = until;
  part.points = PointMode::kOff;
  part.countInstructions = true;
  const TickOutcome outcome = RunTickPart(part);
  return {done + outcome.tStates, outcome.instructions};
}
