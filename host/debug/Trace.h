// The instruction trace: one line for every instruction the machine executes, the listing
// line of the instruction as it stood before it ran (so self-modified code shows what ran),
// padded to column kTraceRegisterColumn, then the registers after it as the register line.
//
// StartTrace installs the breakpoint runner's instruction watch, so while a trace is on every
// RunTick runs instruction by instruction (with the same T-states, registers and maps as an
// ordinary tick). Callers: quorb-run --trace. State: no trace at program start.
//
// The lines are gathered and written in large pieces through machine/HostFiles.h, so a FIFO
// with no reader is refused at the open and one whose reader stops reading fails with
// "output stalled" rather than holding the run up. Standard output is written as it is (a
// pipe into a pager waits for the pager).
#pragma once

#include <string>

#include "host/debug/Disassembler.h"
#include "host/examine/LineTable.h"

constexpr int kTraceRegisterColumn = 38;

// The trace line of an instruction that has just run, with the registers as they stand now.
std::string TraceLine(const DisassembledInstruction& instruction);

// Opens the file for writing ("-" is standard output, named so in errors) and starts the
// trace. Throws FileIoError when it cannot be opened. With a line table (host/examine/
// LineTable.h), each source line of those asked for is a line of its own before the first
// instruction of its code ("mul.c:7  r += a;").
void StartTrace(const std::string& fileName, SourceLines sourceLines = SourceLines::kBoth);
// Removes the watch, writes what is left and closes the file (standard output is not
// closed). Throws FileIoError if any line could not be written, or at the close.
void StopTrace();

// Whether a trace is being written, and a line of another kind (a logpoint's message) put
// between its instruction lines where the run is now.
bool TraceRunning();
void TraceNote(const std::string& line);
