// The run commands that both windows give beyond the main window's own buttons, so the
// main window's keys and the debugger's do exactly the same:
//   StepOver: a CALL, RST or repeating block instruction at PC runs until the instruction
//   after it (or a breakpoint on the way); any other instruction is a plain Step. A running
//   machine is paused first, then stepped over from where it stopped.
//   RunUntil: the machine runs (from a pause, or on) and stops before the instruction at the
//   address, or at a breakpoint on the way; the instruction at PC runs first even when it is
//   at that address or has a breakpoint.
//   StepOut: the machine runs until the routine it is in returns, and stops after the return
//   (host/debug/BreakpointRunner.h's StepOut), or at a breakpoint or watchpoint on the way. A
//   running machine is paused first, then steps out from where it stopped.
// StepOver and RunUntil set the breakpoint runner's one-shot stop address; the run tick stops
// there.
#pragma once

class TForm1;

void StepOver(TForm1& form);
void RunUntil(TForm1& form, int address);
void StepOut(TForm1& form);
