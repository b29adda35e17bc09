// Stepping by source line (host/examine/LineTable.h): the machine runs one instruction at a
// time until it stands at the start of a line of the kind asked for (C or assembly).
//
//   into  to the next line start, whichever function it is in: into a call whose code has
//         lines; through code without lines (the firmware's routines) without a stop
//   over  the same, but a call (CALL, RST) runs until it has returned to the instruction
//         after it, with the stack back where it was, however many lines it runs
//   out   the C function PC is in (or, in assembly, the routine whose return address is at
//         SP) runs to its return, then on to the next line start of its caller
// A line's start is reached again in a loop (a for head, a while) as a new stop. Returning
// into the middle of a line goes on to the next line start, as the common C debuggers do.
// The run stops short after `limit` instructions (a loop with no line in it, a HALT idle).
//
// Each instruction is one call of `execute` with a budget of 4 T-states (less than any
// instruction takes): Execute, or a host's own that journals the step for time travel; the
// same unit as Step, one repetition of a block instruction, a HALT the end of its slice.
// Breakpoints are not looked at on the way.
#pragma once

#include <cstdint>

#include "host/examine/LineTable.h"

enum class LineStepKind { kInto, kOver, kOut };

struct LineStepResult {
  bool reached = false;        // stands at a line start; false: `limit` ran out first
  long long instructions = 0;  // how many ran
};

constexpr long long kLineStepLimit = 20'000'000;

using StepExecute = std::int32_t (*)(std::int32_t budget);

LineStepResult StepByLine(LineStepKind how, SourceKind kind = SourceKind::kC,
                          long long limit = kLineStepLimit, StepExecute execute = nullptr);
