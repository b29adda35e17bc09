// The instruction trace: one line for every instruction the machine executes, the listing
// line of the instruction as it stood before it ran (so self-modified code shows what ran),
// padded to column kTraceRegisterColumn, then the registers after it as the register line.
//
// StartTrace installs the breakpoint runner's instruction watch, so while a trace is on every
// RunTick runs instruction by instruction (with the same T-states, registers and maps as an
// ordinary tick). Callers: quorb-run --trace. State: no trace at program start.
#pragma once

#include <cstdio>
#include <string>

#include "host/Disassembler.h"

constexpr int kTraceRegisterColumn = 38;

// The trace line of an instruction that has just run, with the registers as they stand now.
std::string TraceLine(const DisassembledInstruction& instruction);

// Opens a trace file for writing ("-" is standard output). A FIFO with no reader is refused
// rather than waited for. Throws FileIoError when it cannot be opened.
std::FILE* OpenTraceFile(const std::string& fileName);

// Starts writing to `out` (from OpenTraceFile), named `fileName` in errors.
void StartTrace(std::FILE* out, const std::string& fileName);
// Removes the watch, flushes and closes the file (standard output is flushed, not closed).
// Throws FileIoError if any line could not be written, or at the flush or the close.
void StopTrace();
