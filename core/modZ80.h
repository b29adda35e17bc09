// The Z80 processor core: the register record and its primitives, the arithmetic unit, and
// the instruction pages. Execute is the only way instructions run.
//
// Callers: the window's run timer (budget 200000 minus the speed slider's position, every
// 10 ms) and its Step button (budget 4); the headless runner; tests. The core reaches memory
// and ports only through the bus, and the host only through cpuResetHook and
// registerDisplayHook (ResetCpu) and ShowMessage (unknown opcodes). It raises no interrupts.
#pragma once

#include <cstdint>

#include "core/Arithmetic.h"
#include "core/CpuState.h"

// Adds budget to tStateTotal, then runs whole instructions until the T-states counted in
// this call reach budget (signed). The first instruction always runs, so a budget of 0 or
// less runs one; an overshoot is not carried into the next call. Returns the count reached.
std::int32_t Execute(std::int32_t budget);

// The prefixed pages one instruction at a time, on CpuState, for a host that decodes the
// prefix itself; Execute does not call them (it runs the same pages inline on its own
// register set). Each is entered with pc past its prefix byte, fetches the rest of its
// instruction itself and returns the T-states of the whole instruction, prefix included, as
// the page counts them inside Execute.
int ExecuteCB();
int ExecuteED();
// Works on idx: copy IX or IY into it first and back after, as Execute does for DD and FD.
// A given-back opcode leaves pc on it and returns 4, the prefix's own step.
int ExecuteIndex();
// The DD CB d op / FD CB d op forms, with op and the effective address (idx+d) already
// fetched: the operation on that byte alone, with no refresh count and no T-states (the
// index page counts the whole instruction: 20 for BIT, 23 for the others).
void ExecuteIndexCB(int op, int address);
