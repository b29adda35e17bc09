#include "host/files/AtomicFile.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>

#include "machine/FileIoError.h"
#include "machine/HostFiles.h"
#include "machine/HostPath.h"

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kRandomLength = 6;
constexpr char kTemporaryMark[] = ".tmp-";

[[noreturn]] void ThrowErrno(const std::string& fileName, int error) {
  throw FileIoError(fileName, WriteFailureText(error));
}

fs::path FolderOf(const fs::path& target) {
  return target.has_parent_path() ? target.parent_path() : fs::path(".");
}

bool AllOf(const std::string& text, const char* letters) {
  return !text.empty() && text.find_first_not_of(letters) == std::string::npos;
}

constexpr char kDigits[] = "0123456789";
constexpr char kSuffixLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

// True when a sweep may remove the entry, a name that starts with prefix: it is one of this
// name's temporaries and no save is at it. A temporary of this version is in use while its
// writer holds its lock; one of an earlier version names its writer's process. fd is the
// entry, opened and not yet locked; a lock taken here lasts until the caller closes it.
bool IsStale(const std::string& entry, const std::string& prefix, int fd) {
  const std::string rest = entry.substr(prefix.size());
  if (rest.size() == kRandomLength && AllOf(rest, kSuffixLetters)) {
    return ::flock(fd, LOCK_EX | LOCK_NB) == 0;
  }
  const std::size_t dash = rest.find('-');  // npos too is past 9
  if (dash > 9 || !AllOf(rest.substr(0, dash), kDigits) || !AllOf(rest.substr(dash + 1), kDigits)) {
    return false;
  }
  const pid_t pid = static_cast<pid_t>(std::stol(rest.substr(0, dash)));
  return pid > 0 && ::kill(pid, 0) != 0 && errno == ESRCH;
}

std::string RandomSuffix() {
  static std::random_device device;
  std::uniform_int_distribution<int> pick(0, sizeof kSuffixLetters - 2);
  std::string suffix;
  for (std::size_t i = 0; i < kRandomLength; ++i) suffix += kSuffixLetters[pick(device)];
  return suffix;
}

// Removes the temporaries that killed saves of this name left in folder.
void SweepTemporaries(const fs::path& folder, const std::string& prefix) {
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
    const std::string name = entry.path().filename().string();
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) continue;
    const int fd = ::open(entry.path().c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat opened {
    }, named{};
    // Only the very file looked at goes, never one that took its name meanwhile.
    if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && IsStale(name, prefix, fd) &&
        ::lstat(entry.path().c_str(), &named) == 0 && named.st_ino == opened.st_ino &&
        named.st_dev == opened.st_dev) {
      ::unlink(entry.path().c_str());
    }
    ::close(fd);
  }
}

// A new temporary in folder, created exclusively and locked. A sweep that found it between
// the open and the lock may have removed it: then another name is tried. A file system
// without locks gets an unlocked temporary, which no sweep removes while it is written.
int CreateTemporary(const fs::path& folder, const std::string& prefix, std::string& tempPath) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    tempPath = (folder / (prefix + RandomSuffix())).string();
    const int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return -1;
    }
    const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    if (!locked && errno != EWOULDBLOCK) return fd;
    struct stat info {};
    if (locked && ::fstat(fd, &info) == 0 && info.st_nlink > 0) return fd;
    ::close(fd);
  }
  errno = EEXIST;
  return -1;
}

// After the rename the new name lives in the folder's entries: flush them too, so a crash
// cannot bring the old file back or lose the new one.
int FlushFolder(const fs::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  int error = 0;
  // Some file systems cannot flush a folder; the file itself is already on the disk there.
  if (::fsync(fd) != 0 && errno != EINVAL) error = errno;
  ::close(fd);
  return error;
}

}  // namespace

std::string TemporaryPrefix(const std::string& name, long nameMax) {
  const std::size_t fixed = 1 + sizeof kTemporaryMark - 1 + kRandomLength;
  const std::size_t room = nameMax > static_cast<long>(fixed) ? nameMax - fixed : 0;
  if (name.size() <= room) return "." + name + kTemporaryMark;
  char crc[10];
  std::snprintf(
      crc, sizeof crc, "~%08lX",
      ::crc32(0, reinterpret_cast<const Bytef*>(name.data()), static_cast<uInt>(name.size())));
  std::size_t keep = room > 9 ? room - 9 : 0;
  // Not in the middle of a UTF-8 character, for file systems that check names.
  while (keep > 0 && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80) --keep;
  return "." + name.substr(0, keep) + crc + kTemporaryMark;
}

namespace {

// The file a save of fileName replaces (links followed), whether it exists and how, and the
// prefix of its temporaries; refuses what the save would refuse before writing.
struct SaveTarget {
  fs::path target;
  fs::path folder;
  std::string prefix;
  bool exists = false;
  struct stat info {};
};

SaveTarget FindSaveTarget(const std::string& fileName) {
  SaveTarget save;
  save.target = FollowLinks(HostPath(fileName));
  save.exists = ::stat(save.target.c_str(), &save.info) == 0;
  if (!save.exists && errno != ENOENT) ThrowErrno(fileName, errno);
  if (save.exists && !S_ISREG(save.info.st_mode)) throw FileIoError(fileName, "not a regular file");
  save.folder = FolderOf(save.target);
  long nameMax = ::pathconf(save.folder.c_str(), _PC_NAME_MAX);
  if (nameMax <= 0) nameMax = 255;
  save.prefix = TemporaryPrefix(save.target.filename().string(), nameMax);
  return save;
}

}  // namespace

void CheckWritableAtomically(const std::string& fileName) {
  const SaveTarget save = FindSaveTarget(fileName);
  std::string tempPath;
  const int fd = CreateTemporary(save.folder, save.prefix, tempPath);
  if (fd < 0) ThrowErrno(fileName, errno);
  ::unlink(tempPath.c_str());
  ::close(fd);
}

void WriteFileAtomically(const std::string& fileName, const std::string& bytes) {
  const SaveTarget save = FindSaveTarget(fileName);
  const fs::path& target = save.target;
  const fs::path& folder = save.folder;
  const bool exists = save.exists;
  const struct stat& info = save.info;
  SweepTemporaries(folder, save.prefix);

  std::string tempPath;
  const int fd = CreateTemporary(folder, save.prefix, tempPath);
  if (fd < 0) ThrowErrno(fileName, errno);
  int error = 0;
  if (exists && ::fchmod(fd, info.st_mode & 07777) != 0) error = errno;
  if (error == 0) error = WriteAll(fd, bytes.data(), bytes.size());
  if (error == 0 && ::fsync(fd) != 0) error = errno;
  // Renamed while still open and locked, so no sweep can take it first. fsync has reported
  // any failure to write it back, so the close's result adds nothing.
  if (error == 0 && ::rename(tempPath.c_str(), target.c_str()) != 0) error = errno;
  if (error != 0) ::unlink(tempPath.c_str());
  ::close(fd);
  if (error != 0) ThrowErrno(fileName, error);
  error = FlushFolder(folder);
  if (error != 0) {
    throw FileIoError(fileName, std::string("written, but its folder could not be flushed: ") +
                                    std::strerror(error));
  }
}
