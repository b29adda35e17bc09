#include "machine/HostFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "machine/FileIoError.h"

namespace {

[[noreturn]] void Fail(int fd, const std::string& shownName, int error) {
  if (fd >= 0) ::close(fd);
  throw FileIoError(shownName, std::strerror(error));
}

bool ClearNonBlocking(int fd) {
  const int flags = ::fcntl(fd, F_GETFL);
  return flags >= 0 && ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0;
}

int CloseOnError(int fd) {
  const int error = errno;
  ::close(fd);
  errno = error;
  return -1;
}

}  // namespace

int OpenInputFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat info {};
  if (::fstat(fd, &info) != 0) return CloseOnError(fd);
  // A regular file always has its bytes ready; everything else keeps O_NONBLOCK so that a
  // read with nothing ready returns EAGAIN instead of waiting for a writer.
  if (S_ISREG(info.st_mode) && !ClearNonBlocking(fd)) return CloseOnError(fd);
  return fd;
}

int OpenOutputFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_CLOEXEC, 0666);
  if (fd < 0) return -1;
  // The open found a reader (or the file is no FIFO): from here on write as usual.
  if (!ClearNonBlocking(fd)) return CloseOnError(fd);
  return fd;
}

std::size_t ReadFileStart(const std::string& path, const std::string& shownName,
                          unsigned char* buffer, std::size_t capacity) {
  const int fd = OpenInputFile(path);
  if (fd < 0) Fail(-1, shownName, errno);
  std::size_t count = 0;
  while (count < capacity) {
    const ssize_t got = ::read(fd, buffer + count, capacity - count);
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      Fail(fd, shownName, errno);  // EAGAIN: a pipe or device with nothing ready
    }
    count += static_cast<std::size_t>(got);
  }
  ::close(fd);
  return count;
}

void WriteFileAnew(const std::string& path, const std::string& shownName, const void* data,
                   std::size_t size) {
  const int fd = OpenOutputFile(path);
  if (fd < 0) Fail(-1, shownName, errno);
  const auto* bytes = static_cast<const unsigned char*>(data);
  std::size_t written = 0;
  while (written < size) {
    const ssize_t put = ::write(fd, bytes + written, size - written);
    if (put < 0) {
      if (errno == EINTR) continue;
      Fail(fd, shownName, errno);
    }
    if (put == 0) Fail(fd, shownName, EIO);  // no progress: never spin on it
    written += static_cast<std::size_t>(put);
  }
  // A file system that writes back late (NFS, a full quota) reports its error here.
  if (::close(fd) != 0) throw FileIoError(shownName, std::strerror(errno));
}
