#include "host/debug/LineStep.h"

#include "core/CpuState.h"
#include "core/modZ80.h"
#include "host/debug/BreakpointRunner.h"
#include "host/examine/DebugMemory.h"

namespace {

constexpr std::int32_t kOneInstruction = 4;

std::int32_t ExecuteOne(std::int32_t budget) {
  return Execute(budget);
}

// Runs one instruction, or, stepping over, a whole call; false when the limit ran out.
bool RunOne(bool over, long long limit, long long& ran, StepExecute execute) {
  const int after = over ? StepOverAddress(CpuState.pc) : -1;
  const int sp = CpuState.sp;
  const int pc = CpuState.pc;
  execute(kOneInstruction);
  ++ran;
  // A call not taken, or a block instruction, is past `after` at once or back at pc.
  if (after < 0 || CpuState.pc == after || CpuState.pc == pc) return true;
  while (!(CpuState.pc == after && CpuState.sp >= sp)) {
    if (ran >= limit) return false;
    execute(kOneInstruction);
    ++ran;
  }
  return true;
}

}  // namespace

LineStepResult StepByLine(LineStepKind how, SourceKind kind, long long limit, StepExecute execute) {
  if (execute == nullptr) execute = ExecuteOne;
  LineStepResult result;
  const LineTable& table = Lines();
  const LineRecord* start = table.At(CpuState.pc, kind);
  const int function = table.FunctionAt(CpuState.pc);
  // Stepping out of assembly: the routine whose return address is at SP.
  const int outSp = CpuState.sp;
  bool left = how != LineStepKind::kOut;
  const bool over = how != LineStepKind::kInto;
  while (result.instructions < limit) {
    if (!RunOne(over, limit, result.instructions, execute)) return result;
    const int pc = CpuState.pc;
    if (!left) {
      left = function >= 0 ? table.FunctionAt(pc) != function : CpuState.sp > outSp;
      if (!left) continue;
    }
    const LineRecord* here = table.StartingAt(pc, kind);
    if (here == nullptr) continue;
    // Back at the start of the line stepped from: a loop's next round.
    if (here != start || pc == start->address) {
      result.reached = true;
      return result;
    }
  }
  return result;
}
