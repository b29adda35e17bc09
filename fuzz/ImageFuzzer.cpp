// Fuzz target: arbitrary bytes as the two image files (in memory-backed files), loaded as
// the window loads them, run for a few ticks, and dumped as the access map. The dump must
// always be 98,304 bytes of well-formed lines, and loading must never reach past memory.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/modZ80.h"
#include "machine/AccessMap.h"
#include "machine/HostMessages.h"
#include "machine/ImageFiles.h"
#include "machine/MemoryBus.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

// A file that lives in memory; its name under /proc/self/fd opens like any other file.
struct MemoryFile {
  explicit MemoryFile(const char* name) : fd(::memfd_create(name, MFD_CLOEXEC)) { Check(fd >= 0); }
  ~MemoryFile() { ::close(fd); }
  std::string Path() const { return "/proc/self/fd/" + std::to_string(fd); }
  void Fill(const std::uint8_t* data, std::size_t size) {
    Check(::ftruncate(fd, 0) == 0);
    Check(::pwrite(fd, data, size, 0) == static_cast<ssize_t>(size));
  }
  int fd;
};

void IgnoreMessage(const std::string&) {}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static MemoryFile firmware("rom.bin");
  static MemoryFile program("code.bin");
  static MemoryFile dump("dbg.txt");
  messageHook = IgnoreMessage;
  if (size < 2) return 0;

  // The first two bytes say where the input splits into firmware and program.
  const std::size_t split = ((data[0] | (data[1] << 8)) % (size - 1));
  firmware.Fill(data + 2, split);
  program.Fill(data + 2 + split, size - 2 - split);

  LoadImages(firmware.Path(), program.Path());
  for (std::size_t i = 0; i < split && i < 0x1C00; ++i) Check(memory[i] == data[2 + i]);
  if (split <= 0x1C00) Check(memory[0x1C00] == 0xFF);
  ResetCpu();
  for (int tick = 0; tick < 3; ++tick) Execute(1000);

  SaveAccessMap(dump.Path());
  Check(::lseek(dump.fd, 0, SEEK_END) == kAccessMapFileBytes);
  char line[kAccessMapLineLength];
  Check(::pread(dump.fd, line, sizeof line, 0) == kAccessMapLineLength);
  Check(std::memcmp(line, "0000: ", 6) == 0 && line[22] == '\r' && line[23] == '\n');
  return 0;
}
