/*
 * Writes a text line per executed instruction through two callbacks: one disassembles at PC before
 * the instruction runs, the other appends the registers it left. They share file-level state, so
 * only one trace runs at a time. A write error is just remembered until StopTrace, which throws it
 * once the callbacks are removed and the output is finished.
 */
#include "host/Trace.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/CpuState.h"
#include "host/BreakpointRunner.h"
#include "host/RegisterText.h"
#include "machine/FileIoError.h"
#include "machine/HostFiles.h"

namespace {

std::FILE* traceFile = nullptr;
std::string traceName;
int traceError = 0;  // errno of the first failed write; 0 while all is well
DisassembledInstruction pending;

void BeforeInstruction() {
  pending = Disassemble(CpuState.pc);
}

void AfterInstruction() {
  if (traceError != 0) return;  // reported at the end; no point writing more
  const std::string line = TraceLine(pending) + '\n';
  if (std::fwrite(line.data(), 1, line.size(), traceFile) != line.size()) {
    traceError = errno != 0 ? errno : EIO;
  }
}

}  // namespace

std::string TraceLine(const DisassembledInstruction& instruction) {
  std::string line = ListingLine(instruction);
  const std::size_t column = static_cast<std::size_t>(kTraceRegisterColumn);
  // At least two spaces precede the registers: 36 characters pad to 38, but 37 become 39.
  line.resize(line.size() + 2 <= column ? column : line.size() + 2, ' ');
  return line + RegisterLine();
}

std::FILE* OpenTraceFile(const std::string& fileName) {
  if (fileName == "-") return stdout;
  // A FIFO without a reader fails at once instead of waiting for one.
  const int fd = OpenOutputFile(fileName);
  if (fd < 0) throw FileIoError(fileName, std::strerror(errno));
  std::FILE* file = ::fdopen(fd, "w");
  if (file == nullptr) {
    // Saved first because close may overwrite errno.
    const int error = errno;
    ::close(fd);
    throw FileIoError(fileName, std::strerror(error));
  }
  return file;
}

void StartTrace(std::FILE* out, const std::string& fileName) {
  traceFile = out;
  traceName = fileName;
  traceError = 0;
  SetInstructionWatch(BeforeInstruction, AfterInstruction);
}

void StopTrace() {
  if (traceFile == nullptr) return;
  SetInstructionWatch(nullptr, nullptr);
  std::FILE* file = traceFile;
  // Cleared before the throw below, so a second call returns at once.
  traceFile = nullptr;
  int error = traceError;
  errno = 0;
  // Buffered lines may fail only here; an earlier error takes precedence.
  if (std::fflush(file) != 0 && error == 0) error = errno != 0 ? errno : EIO;
  if (file != stdout) {
    errno = 0;
    if (std::fclose(file) != 0 && error == 0) error = errno != 0 ? errno : EIO;
  }
  if (error != 0) throw FileIoError(traceName, std::strerror(error));
}
