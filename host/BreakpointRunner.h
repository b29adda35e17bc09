// Breakpoints and the run tick that honours them.
//
// With no breakpoint, no stop address and no instruction watch set, RunTick is exactly
// Execute(budget). Otherwise it runs the tick instruction by instruction inside the same
// budget, so the T-states, registers, R, memory and maps it leaves are those of an ordinary
// tick, and it stops before the first instruction whose address is a breakpoint (or the stop
// address, which is then cleared). The instruction at CpuState.pc when the tick starts is not
// stopped at if `resume` is set: that is how Run goes on past the breakpoint it stopped at.
//
// tStateTotal: a tick that runs to its end adds exactly `budget`, as Execute does; a tick
// that stops adds only the T-states it ran, so the speed display counts no time the machine
// stood still.
//
// One "instruction" is what one Execute(1) runs, the same unit as Step: a block repeat
// instruction is one repetition (a breakpoint on it stops between repetitions), and a DD or
// FD prefix that its page gives back is a step of its own before the opcode after it.
//
// Callers: the window's run timer and debugger, quorb-run --break and --trace. Reset state:
// no breakpoints, no stop address, no watch.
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

// Called before and after every instruction a stepped tick runs (the trace uses it); either
// may be null. While one is set, every tick runs instruction by instruction.
using InstructionWatch = void (*)();
void SetInstructionWatch(InstructionWatch before, InstructionWatch after);

struct TickOutcome {
  bool stopped = false;      // true: stopped before the instruction at CpuState.pc
  std::int32_t tStates = 0;  // T-states counted in this tick
};

TickOutcome RunTick(std::int32_t budget, bool resume);

// Step over: for a CALL (conditional or not), an RST or a repeating block instruction
// (LDIR, LDDR, CPIR, CPDR, INIR, INDR, OTIR, OTDR) at pc, the address of the instruction
// after it, where a stop address makes the run come back; -1 for any other instruction,
// which a plain Step runs. Reads memory through DebugPeekByte.
int StepOverAddress(int pc);
