#include "host/BreakpointRunner.h"

#include <bitset>
#include <limits>

#include "core/modZ80.h"
#include "host/DebugMemory.h"

namespace {

std::bitset<0x10000> breakpoints;
int stopAddress = -1;
InstructionWatch watchBefore = nullptr;
InstructionWatch watchAfter = nullptr;

constexpr int kHalt = 0x76;

void AddToTotal(std::int64_t amount) {
  // The speed display's sum wraps like the 32-bit counter it is, as Execute's does.
  tStateTotal = static_cast<std::int32_t>(static_cast<std::uint32_t>(tStateTotal) +
                                          static_cast<std::uint32_t>(amount));
}

// Runs the one instruction at PC as the ordinary tick would with `remaining` T-states of its
// budget left, and returns its T-states. Execute(1) runs exactly one instruction, except
// that a HALT idles until its budget is used, advancing R once for every idle cycle after
// the first; handed the rest of the tick's budget it idles exactly as long as it would have
// inside the ordinary tick. A DD/FD prefix before 76 is an unknown opcode, not a HALT, so
// looking at the byte at PC alone is enough.
std::int64_t StepOne(std::int64_t remaining) {
  const std::int32_t slice =
      DebugPeekByte(CpuState.pc) == kHalt ? static_cast<std::int32_t>(remaining) : 1;
  const std::int32_t ran = Execute(slice);
  AddToTotal(static_cast<std::int64_t>(ran) - slice);  // Execute added the slice
  return ran;
}

bool StopsAt(int pc) {
  return breakpoints[pc & 0xFFFF] || pc == stopAddress;
}

std::int32_t Clamp(std::int64_t count) {
  return static_cast<std::int32_t>(count < std::numeric_limits<std::int32_t>::max()
                                       ? count
                                       : std::numeric_limits<std::int32_t>::max());
}

}  // namespace

void SetBreakpoint(int address, bool on) {
  breakpoints[address & 0xFFFF] = on;
}

void ToggleBreakpoint(int address) {
  breakpoints.flip(address & 0xFFFF);
}

bool IsBreakpoint(int address) {
  return breakpoints[address & 0xFFFF];
}

bool AnyBreakpoint() {
  return breakpoints.any();
}

void ClearBreakpoints() {
  breakpoints.reset();
}

std::vector<int> Breakpoints() {
  std::vector<int> list;
  for (int address = 0; address < 0x10000; ++address) {
    if (breakpoints[address]) list.push_back(address);
  }
  return list;
}

void SetStopAddress(int address) {
  stopAddress = address < 0 ? -1 : address & 0xFFFF;
}

int StopAddress() {
  return stopAddress;
}

void SetInstructionWatch(InstructionWatch before, InstructionWatch after) {
  watchBefore = before;
  watchAfter = after;
}

TickOutcome RunTick(std::int32_t budget, bool resume) {
  if (stopAddress < 0 && watchBefore == nullptr && watchAfter == nullptr && !AnyBreakpoint()) {
    return {false, Execute(budget)};
  }
  // The same loop as Execute's: the first instruction always runs, the budget is tested
  // after each one, an overshoot is dropped.
  std::int64_t count = 0;
  bool first = true;
  do {
    if (!(first && resume) && StopsAt(CpuState.pc)) {
      if (CpuState.pc == stopAddress) stopAddress = -1;
      return {true, Clamp(count)};
    }
    first = false;
    if (watchBefore != nullptr) watchBefore();
    count += StepOne(budget - count);
    if (watchAfter != nullptr) watchAfter();
  } while (budget > count);
  AddToTotal(static_cast<std::int64_t>(budget) - count);  // a whole tick adds its budget
  return {false, Clamp(count)};
}

int StepOverAddress(int pc) {
  pc &= 0xFFFF;
  const int op = DebugPeekByte(pc);
  if (op == 0xCD || (op & 0xC7) == 0xC4) return (pc + 3) & 0xFFFF;  // CALL nn, CALL cc,nn
  if ((op & 0xC7) == 0xC7) return (pc + 1) & 0xFFFF;                // RST p
  if (op == 0xED) {
    const int second = DebugPeekByte(pc + 1);
    // LDIR CPIR INIR OTIR (B0-B3) and LDDR CPDR INDR OTDR (B8-BB)
    if ((second & 0xF4) == 0xB0) return (pc + 2) & 0xFFFF;
  }
  return -1;
}
