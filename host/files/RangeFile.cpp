/*
 * Writes a span of memory to a file through the atomic writer, and hands a file's bytes back to
 * the caller without storing them in memory.
 */
#include "host/files/RangeFile.h"

#include "host/examine/MemoryTools.h"
#include "host/files/AtomicFile.h"
#include "machine/FileIoError.h"
#include "machine/HostFiles.h"
#include "machine/HostPath.h"

void SaveMemoryRange(const std::string& fileName, int first, int last) {
  WriteFileAtomically(fileName, ReadMemoryRange(first, last));
}

std::vector<std::uint8_t> ReadMemoryFile(const std::string& fileName) {
  constexpr std::size_t kMemoryBytes = 0x10000;
  // The extra byte exposes an oversized file: 65536 read is a full image, 65537 is too much.
  std::vector<std::uint8_t> bytes(kMemoryBytes + 1);
  const std::size_t read = ReadFileStart(HostPath(fileName), fileName, bytes.data(), bytes.size());
  if (read > kMemoryBytes) throw FileIoError(fileName, "larger than the 65536 bytes of memory");
  bytes.resize(read);
  return bytes;
}
