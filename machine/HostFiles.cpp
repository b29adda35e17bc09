#include "machine/HostFiles.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "machine/FileIoError.h"

int outputStallMilliseconds = 10000;

namespace {

[[noreturn]] void Fail(int fd, const std::string& shownName, int error) {
  if (fd >= 0) ::close(fd);
  throw FileIoError(shownName, WriteFailureText(error));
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

// Opens with O_NONBLOCK and clears it again on a regular file, which always has its bytes
// ready (or room for them); everything else keeps it.
int OpenWithoutWaiting(const std::string& path, int flags) {
  const int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC, 0666);
  if (fd < 0) return -1;
  struct stat info {};
  if (::fstat(fd, &info) != 0) return CloseOnError(fd);
  if (S_ISREG(info.st_mode) && !ClearNonBlocking(fd)) return CloseOnError(fd);
  return fd;
}

}  // namespace

int OpenInputFile(const std::string& path) {
  // A read with nothing ready then returns EAGAIN instead of waiting for a writer.
  return OpenWithoutWaiting(path, O_RDONLY);
}

int OpenOutputFile(const std::string& path) {
  return OpenWithoutWaiting(path, O_WRONLY | O_CREAT | O_TRUNC);
}

int WriteAll(int fd, const void* data, std::size_t size) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  std::size_t written = 0;
  while (written < size) {
    const ssize_t put = ::write(fd, bytes + written, size - written);
    if (put > 0) {
      written += static_cast<std::size_t>(put);
      continue;
    }
    if (put == 0) return EIO;  // no progress: never spin on it
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return errno;
    // Full: wait for the reader to take something. A reader that went away shows at the
    // next write (EPIPE).
    pollfd room{fd, POLLOUT, 0};
    const int ready = ::poll(&room, 1, outputStallMilliseconds);
    if (ready == 0) return kOutputStalled;
    if (ready < 0 && errno != EINTR) return errno;
  }
  return 0;
}

std::string WriteFailureText(int error) {
  return error == kOutputStalled ? "output stalled" : std::strerror(error);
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
  if (const int error = WriteAll(fd, data, size); error != 0) Fail(fd, shownName, error);
  // A file system that writes back late (NFS, a full quota) reports its error here.
  if (::close(fd) != 0) throw FileIoError(shownName, std::strerror(errno));
}

std::string FollowLinks(const std::string& path) {
  namespace fs = std::filesystem;
  fs::path name = path;
  // As many links as the system itself follows; past that the open reports the loop.
  for (int hop = 0; hop < 40; ++hop) {
    std::error_code error;
    if (!fs::is_symlink(fs::symlink_status(name, error))) break;
    const fs::path target = fs::read_symlink(name, error);
    if (error) break;
    name = target.is_absolute() ? target : name.parent_path() / target;
  }
  return name.string();
}
