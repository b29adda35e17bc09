// What the fuzz targets share: the check that stops the run where an invariant breaks (the
// fuzzer keeps the input that did it), and a file in memory for targets that load by name.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdlib>
#include <string>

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
