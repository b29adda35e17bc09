#include "machine/ImageFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "machine/FileIoError.h"
#include "machine/HostMessages.h"
#include "machine/HostPath.h"
#include "machine/MemoryBus.h"

namespace {

bool IsFileNotDirectory(const std::string& path) {
  struct stat info {};
  return !path.empty() && ::stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

// Reads from the start of the file into buffer; returns the number of bytes read.
std::size_t ReadPrefix(const std::string& fileName, const std::string& path, unsigned char* buffer,
                       std::size_t capacity) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw FileIoError(fileName, std::strerror(errno));
  std::size_t count = 0;
  while (count < capacity) {
    const ssize_t got = ::read(fd, buffer + count, capacity - count);
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      ::close(fd);
      throw FileIoError(fileName, std::strerror(error));
    }
    count += static_cast<std::size_t>(got);
  }
  ::close(fd);
  return count;
}

}  // namespace

void LoadImageFile(const std::string& fileName, int base) {
  const std::string path = HostPath(fileName);
  if (!IsFileNotDirectory(path)) {
    ShowMessage("Couldn't find/read file " + fileName);
    return;
  }
  static unsigned char buffer[kMaxImageBytes];
  const std::size_t count = ReadPrefix(fileName, path, buffer, sizeof buffer);
  const std::size_t room = base < 0x10000 ? static_cast<std::size_t>(0x10000 - base) : 0;
  std::memcpy(memory + base, buffer, count < room ? count : room);
}

void LoadImages(const std::string& firmwareFileName, const std::string& programFileName) {
  ClearMemory();
  std::memset(memory + kLatchBlockStart, kLatchIdle, kLatchBlockSize);
  LoadImageFile(firmwareFileName, kFirmwareBase);
  LoadImageFile(programFileName, kProgramBase);
}
