// Step back by source line (host/examine/LineTable.h): back one instruction at a time through
// the history (host/travel/History.h) until the machine stands at the start of a line of the
// kind asked for, the line before the one it stood in: from a line's start, the start of the
// line that ran before it; from the middle of a line, that line's start. It stops at the
// oldest moment kept, or after `limit` instructions.
#pragma once

#include "host/debug/LineStep.h"

constexpr long long kLineBackLimit = 100'000;

// reached: at a line start; instructions: how many it went back.
LineStepResult StepBackByLine(SourceKind kind = SourceKind::kC, long long limit = kLineBackLimit);
