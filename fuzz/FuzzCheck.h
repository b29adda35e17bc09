// What the fuzz targets share: the check that stops the run where an invariant breaks (the
// fuzzer keeps the input that did it), a file in memory for targets that load by name, and
// for the file formats' targets the checksum made right again.
#pragma once

#include <sys/mman.h>
#include <unistd.h>
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/CpuState.h"

inline void Check(bool ok) {
  if (!ok) std::abort();
}

// A file that lives in memory; its name under /proc/self/fd opens like any other file.
struct MemoryFile {
  explicit MemoryFile(const char* name) : fd(::memfd_create(name, MFD_CLOEXEC)) { Check(fd >= 0); }
  ~MemoryFile() { ::close(fd); }
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;
  std::string Path() const { return "/proc/self/fd/" + std::to_string(fd); }
  // The file now holds exactly these bytes.
  void Fill(const void* data, std::size_t size) {
    Check(::ftruncate(fd, 0) == 0);
    Check(::pwrite(fd, data, size, 0) == static_cast<ssize_t>(size));
  }
  int fd;
};

// The file's last four bytes := the CRC-32 of the ones before them, as the snapshot and movie
// formats end, so that a mutation also reaches the checks behind the checksum.
inline void WithChecksumMended(std::string& bytes) {
  const std::size_t covered = bytes.size() - 4;
  const auto crc = static_cast<std::uint32_t>(
      ::crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(covered)));
  for (int k = 0; k < 4; ++k) bytes[covered + k] = static_cast<char>(crc >> (8 * k));
}

// The input read as a file twice: as it is, and (four bytes or more) with its checksum
// mended; `read` is given the bytes the file holds each time.
template <typename Read>
void ReadAsItIsAndMended(const std::uint8_t* data, std::size_t size, MemoryFile& file, Read read) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  for (int round = 0; round < 2; ++round) {
    if (round == 1) {
      if (size < 4) break;
      WithChecksumMended(bytes);
    }
    file.Fill(bytes.data(), bytes.size());
    read(bytes);
  }
}

// What a machine keeps whatever it ran: registers within their ranges.
inline bool MachineInRange() {
  return CpuState.pc >= 0 && CpuState.pc <= 0xFFFF && CpuState.sp >= 0 && CpuState.sp <= 0xFFFF &&
         CpuState.a >= 0 && CpuState.a <= 0xFF;
}
