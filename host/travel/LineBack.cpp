/*
 * Walks the history back one instruction at a time and looks each new pc up in the line table
 * until a line starts there.
 */
#include "host/travel/LineBack.h"

#include "core/CpuState.h"
#include "host/travel/History.h"

LineStepResult StepBackByLine(SourceKind kind, long long limit) {
  LineStepResult result;
  const LineTable& table = Lines();
  const LineRecord* start = table.At(CpuState.pc, kind);
  const bool midLine = start == nullptr || start->address != CpuState.pc;
  while (result.instructions < limit) {
    const StepBackResult back = StepBack(1);
    result.instructions += back.steps;
    if (back.steps == 0) return result;  // the oldest moment kept
    const LineRecord* here = table.StartingAt(CpuState.pc, kind);
    // From a line's start, landing on that same start again (a one-line loop) is passed over.
    if (here != nullptr && (here != start || midLine)) {
      result.reached = true;
      return result;
    }
    if (back.atStart) return result;
  }
  return result;
}
