// Breakpoints and the run tick that honours them.
//
// With no breakpoint and no stop address set, RunTick is exactly Execute(budget). Otherwise
// it runs the tick instruction by instruction inside the same budget, so the T-states,
// registers, R, memory and maps it leaves are those of an ordinary tick, and it stops before
// the first instruction whose address is a breakpoint (or the stop address, which is then
// cleared). The instruction at PC when the tick starts is not stopped at if `resume` is set:
// that is how Run goes on past the breakpoint it stopped at.
//
// Callers: the window's run timer and debugger, quorb-run --break. Reset state: no
// breakpoints, no stop address.
#pragma once

#include <cstdint>
#include <vector>

void SetBreakpoint(int address, bool on);
void ToggleBreakpoint(int address);
bool IsBreakpoint(int address);
bool AnyBreakpoint();
void ClearBreakpoints();
std::vector<int> Breakpoints();  // in increasing address order

// A one-shot stop, for Step over and Run to cursor; -1 for none.
void SetStopAddress(int address);
int StopAddress();

struct TickOutcome {
  bool stopped = false;      // true: stopped before the instruction at CpuState.pc
  std::int32_t tStates = 0;  // T-states counted in this tick
};

TickOutcome RunTick(std::int32_t budget, bool resume);
