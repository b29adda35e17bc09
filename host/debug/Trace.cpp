#include "host/debug/Trace.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/CpuState.h"
#include "host/debug/BreakpointRunner.h"
#include "host/examine/LineTable.h"
#include "host/examine/RegisterText.h"
#include "machine/FileIoError.h"
#include "machine/HostFiles.h"
#include "machine/HostPath.h"

namespace {

// Lines are written out once this much has gathered.
constexpr std::size_t kTraceChunk = 64 * 1024;

int traceFd = -1;
std::string traceName;
std::string pendingText;
int traceError = 0;  // WriteAll's result of the first failed write; 0 while all is well
DisassembledInstruction pending;
SourceLines traceSourceLines = SourceLines::kBoth;

void WritePending() {
  if (traceError == 0) traceError = WriteAll(traceFd, pendingText.data(), pendingText.size());
  pendingText.clear();
}

void BeforeInstruction() {
  pending = Disassemble(CpuState.pc);
  // Where a source line begins, the line goes before its first instruction.
  if (traceError == 0 && !Lines().Records().empty()) {
    for (const std::string& line : SourceLinesAt(CpuState.pc, traceSourceLines)) {
      pendingText += line;
      pendingText += '\n';
    }
  }
}

void AfterInstruction() {
  if (traceError != 0) return;  // reported at the end; no point writing more
  pendingText += TraceLine(pending);
  pendingText += '\n';
  if (pendingText.size() >= kTraceChunk) WritePending();
}

}  // namespace

std::string TraceLine(const DisassembledInstruction& instruction) {
  std::string line = ListingLine(instruction);
  const std::size_t column = static_cast<std::size_t>(kTraceRegisterColumn);
  line.resize(line.size() + 2 <= column ? column : line.size() + 2, ' ');
  return line + RegisterLine();
}

void StartTrace(const std::string& fileName, SourceLines sourceLines) {
  traceSourceLines = sourceLines;
  const bool standardOutput = fileName == "-";
  traceName = standardOutput ? "standard output" : fileName;
  // A FIFO without a reader fails at once instead of waiting for one.
  traceFd = standardOutput ? STDOUT_FILENO : OpenOutputFile(HostPath(fileName));
  if (traceFd < 0) throw FileIoError(traceName, std::strerror(errno));
  traceError = 0;
  pendingText.clear();
  pendingText.reserve(kTraceChunk + 256);
  SetInstructionWatch(BeforeInstruction, AfterInstruction);
}

void StopTrace() {
  if (traceFd < 0) return;
  SetInstructionWatch(nullptr, nullptr);
  WritePending();
  int error = traceError;
  if (traceFd != STDOUT_FILENO && ::close(traceFd) != 0 && error == 0) error = errno;
  traceFd = -1;
  if (error != 0) throw FileIoError(traceName, WriteFailureText(error));
}

bool TraceRunning() {
  return traceFd >= 0;
}

void TraceNote(const std::string& line) {
  if (traceFd < 0 || traceError != 0) return;
  pendingText += line;
  pendingText += '\n';
  if (pendingText.size() >= kTraceChunk) WritePending();
}
