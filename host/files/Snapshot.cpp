// Snapshots between the live machine and files: capture and restore, and the careful read.
#include "host/files/Snapshot.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "host/files/AtomicFile.h"
#include "host/files/MachineParts.h"
#include "machine/HostFiles.h"
#include "machine/HostPath.h"

namespace {

[[noreturn]] void ThrowErrno(const std::string& fileName, int error) {
  throw FileIoError(fileName, std::strerror(error));
}

}  // namespace

void CaptureMachine(MachineSnapshot& s) {
  for (const MachinePart& part : kMachineParts) {
    if (part.shape == PartShape::kText) {
      HeldText(part, s) = LiveText(part);
    } else {
      std::memcpy(HeldBytes(part, s), LiveBytes(part), PartBytes(part));
    }
  }
}

void RestoreMachine(const MachineSnapshot& s) {
  for (const MachinePart& part : kMachineParts) {
    if (part.shape == PartShape::kText) {
      LiveText(part) = HeldText(part, s);
    } else {
      std::memcpy(LiveBytes(part), HeldBytes(part, s), PartBytes(part));
    }
  }
  // The calls that led here are not part of the state: what a host kept of them goes.
  if (cpuResetHook != nullptr) cpuResetHook();
}

std::string ReadWholeFile(const std::string& fileName, std::size_t maxBytes, const char* noun) {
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
  // One byte more than allowed tells a file that is too long from one that just fits. The
  // room grows as the file turns out longer than it said, up to that.
  const std::size_t limit = maxBytes + 1;
  std::string bytes(std::min<std::size_t>(limit, static_cast<std::size_t>(info.st_size) + 1), '\0');
  std::size_t count = 0;
  while (count < limit) {
    if (count == bytes.size()) bytes.resize(std::min(limit, 2 * bytes.size()));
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
    throw SnapshotRefused(fileName, SnapshotRefusal::TooLong,
                          std::string("longer than ") + noun + " can be (more than " +
                              std::to_string(maxBytes) + " bytes)");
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
