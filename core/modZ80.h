// The Z80 processor core: the register record and its primitives, the arithmetic unit, and
// the instruction pages. Execute is the only way instructions run.
//
// Callers: the window's run timer (budget 200000 minus the speed slider's position, every
// 10 ms) and its Step button (budget 4); the headless runner; tests. The core reaches memory
// and ports only through the bus, and the host only through registerDisplayHook (end of
// ResetCpu) and ShowMessage (unknown opcodes). It raises no interrupts.
#pragma once

#include <cstdint>

#include "core/Arithmetic.h"
#include "core/CpuState.h"

// Adds budget to tStateTotal, then runs whole instructions until the T-states counted in
// this call reach budget (signed). The first instruction always runs, so a budget of 0 or
// less runs one; an overshoot is not carried into the next call. Returns the count reached.
std::int32_t Execute(std::int32_t budget);

// The prefixed pages. Each is entered with pc past its prefix byte, fetches the rest of its
// instruction itself and returns the T-states of the whole instruction, prefix included.
int ExecuteCB();
int ExecuteED();
// Works on idx, into which the main page has copied IX or IY (and copies it back after).
int ExecuteIndex();
// The DD CB d op / FD CB d op forms: op and the effective address already fetched.
void ExecuteIndexCB(int op, int address);
