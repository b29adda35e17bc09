// Snapshots between the live machine and files: capture and restore, the atomic write and the
// careful read.
#include "host/Snapshot.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "machine/HostFiles.h"
#include "machine/HostPath.h"

namespace {

[[noreturn]] void ThrowErrno(const std::string& fileName, int error) {
  throw FileIoError(fileName, std::strerror(error));
}

// Writes all of bytes; false with errno set on failure.
bool WriteAll(int fd, const std::string& bytes) {
  std::size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t put = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (put < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    written += static_cast<std::size_t>(put);
  }
  return true;
}

// A new, hidden file beside the target: ".NAME.tmp-PID-N", created exclusively so that two
// writers never share one.
int CreateTemporary(const std::filesystem::path& target, std::string& tempPath) {
  static unsigned counter = 0;
  std::filesystem::path folder = target.parent_path();
  if (folder.empty()) folder = ".";
  for (int attempt = 0; attempt < 100; ++attempt) {
    tempPath = (folder / ("." + target.filename().string() + ".tmp-" + std::to_string(::getpid()) +
                          "-" + std::to_string(counter++)))
                   .string();
    const int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

// After the rename the new name lives in the folder's entries: flush them too, so a crash
// cannot bring the old snapshot back or lose the file.
int FlushFolder(const std::filesystem::path& target) {
  std::filesystem::path folder = target.parent_path();
  if (folder.empty()) folder = ".";
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  int error = 0;
  // Some file systems cannot flush a folder; the file itself is already on the disk there.
  if (::fsync(fd) != 0 && errno != EINVAL) error = errno;
  ::close(fd);
  return error;
}

}  // namespace

void CaptureMachine(MachineSnapshot& s) {
  s.cpu = CpuState;
  s.tStateTotal = tStateTotal;
  std::memcpy(s.memory, memory, sizeof s.memory);
  std::memcpy(s.videoCells, videoCells, sizeof s.videoCells);
  std::memcpy(s.readMap, readMap, sizeof s.readMap);
  std::memcpy(s.writeMap, writeMap, sizeof s.writeMap);
  s.keyQueue = keyQueue;
}

void RestoreMachine(const MachineSnapshot& s) {
  CpuState = s.cpu;
  tStateTotal = s.tStateTotal;
  std::memcpy(memory, s.memory, sizeof memory);
  std::memcpy(videoCells, s.videoCells, sizeof videoCells);
  std::memcpy(readMap, s.readMap, sizeof readMap);
  std::memcpy(writeMap, s.writeMap, sizeof writeMap);
  keyQueue = s.keyQueue;
}

void WriteFileAtomically(const std::string& fileName, const std::string& bytes) {
  const std::filesystem::path target = HostPath(fileName);
  struct stat info {};
  if (::stat(target.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
    throw FileIoError(fileName, "not a regular file");
  }
  std::string tempPath;
  const int fd = CreateTemporary(target, tempPath);
  if (fd < 0) ThrowErrno(fileName, errno);
  int error = 0;
  if (!WriteAll(fd, bytes) || ::fsync(fd) != 0) error = errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && ::rename(tempPath.c_str(), target.c_str()) != 0) error = errno;
  if (error != 0) {
    ::unlink(tempPath.c_str());
    ThrowErrno(fileName, error);
  }
  error = FlushFolder(target);
  if (error != 0) {
    throw FileIoError(fileName, std::string("written, but its folder could not be flushed: ") +
                                    std::strerror(error));
  }
}

std::string ReadWholeFile(const std::string& fileName, std::size_t maxBytes) {
  // The open never waits for a FIFO's writer; anything but a regular file is refused.
  const int fd = OpenInputFile(HostPath(fileName));
  if (fd < 0) ThrowErrno(fileName, errno);
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    const int error = errno;
    ::close(fd);
    ThrowErrno(fileName, error);
  }
  if (!S_ISREG(info.st_mode)) {
    ::close(fd);
    throw SnapshotRefused(fileName, SnapshotRefusal::NotRegularFile, "not a regular file");
  }
  // One byte more than allowed tells a file that is too long from one that just fits.
  std::string bytes(maxBytes + 1, '\0');
  std::size_t count = 0;
  while (count < bytes.size()) {
    const ssize_t got = ::read(fd, bytes.data() + count, bytes.size() - count);
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      ::close(fd);
      ThrowErrno(fileName, error);
    }
    count += static_cast<std::size_t>(got);
  }
  ::close(fd);
  if (count > maxBytes) {
    throw SnapshotRefused(
        fileName, SnapshotRefusal::TooLong,
        "longer than a snapshot can be (more than " + std::to_string(maxBytes) + " bytes)");
  }
  bytes.resize(count);
  return bytes;
}

void SaveSnapshot(const std::string& fileName, const SnapshotHostState& host) {
  auto snapshot = std::make_unique<MachineSnapshot>();
  CaptureMachine(*snapshot);
  snapshot->host = host;
  SaveSnapshot(fileName, *snapshot);
}

void SaveSnapshot(const std::string& fileName, const MachineSnapshot& snapshot) {
  WriteFileAtomically(fileName, EncodeSnapshot(snapshot, fileName));
}

SnapshotHostState LoadSnapshot(const std::string& fileName) {
  const std::string bytes = ReadWholeFile(fileName, kMaxSnapshotBytes);
  auto snapshot = std::make_unique<MachineSnapshot>();
  DecodeSnapshot(bytes, *snapshot, fileName);
  RestoreMachine(*snapshot);
  return snapshot->host;
}
