#include "host/files/FileCollisions.h"

#include <sys/stat.h>

#include <filesystem>

#include "machine/HostFiles.h"
#include "machine/HostPath.h"

namespace {

// What tells one file from another: its device and inode where it exists, its resolved path
// where it does not; nothing (it collides with no other) where it is not a regular file.
struct FileIdentity {
  enum { kNone, kInode, kPath } kind = kNone;
  dev_t device = 0;
  ino_t inode = 0;
  std::string path;

  bool operator==(const FileIdentity& other) const {
    if (kind != other.kind || kind == kNone) return false;
    return kind == kInode ? device == other.device && inode == other.inode : path == other.path;
  }
};

FileIdentity IdentityOf(const std::string& name) {
  namespace fs = std::filesystem;
  const std::string path = HostPath(name);
  FileIdentity identity;
  if (path.empty()) return identity;  // names no file at all (the open says so)
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0) {
    if (S_ISREG(info.st_mode)) {
      identity.kind = FileIdentity::kInode;
      identity.device = info.st_dev;
      identity.inode = info.st_ino;
    }
    return identity;
  }
  // Where a link names a missing file, writing through it creates that file.
  // From the root, which always exists, so every folder on the way is resolved.
  std::error_code error;
  const fs::path absolute = fs::absolute(FollowLinks(path), error);
  fs::path resolved = fs::weakly_canonical(absolute, error);
  if (error) resolved = absolute.lexically_normal();
  identity.kind = FileIdentity::kPath;
  identity.path = resolved.string();
  return identity;
}

}  // namespace

std::optional<FileCollision> FindFileCollision(const std::vector<FileUse>& uses) {
  std::vector<FileIdentity> identities;
  identities.reserve(uses.size());
  for (const FileUse& use : uses) identities.push_back(IdentityOf(use.name));
  // Inputs first, so that an output over an input is reported as that even when another
  // output names the same file too.
  for (const FileUse::Role earlier : {FileUse::kInput, FileUse::kOutput}) {
    for (std::size_t out = 0; out < uses.size(); ++out) {
      if (uses[out].role != FileUse::kOutput) continue;
      for (std::size_t other = 0; other < uses.size(); ++other) {
        if (uses[other].role != earlier || !(identities[out] == identities[other])) continue;
        if (earlier == FileUse::kOutput && other >= out) continue;
        const bool roundTrip = earlier == FileUse::kInput && !uses[out].roundTrip.empty() &&
                               uses[out].roundTrip == uses[other].roundTrip;
        if (!roundTrip) return FileCollision{uses[out], uses[other]};
      }
    }
  }
  return std::nullopt;
}

std::string CollisionMessage(const FileCollision& collision) {
  const bool input = collision.other.role == FileUse::kInput;
  return collision.output.option + " '" + ShownName(collision.output.name) + "' and " +
         collision.other.option + " '" + ShownName(collision.other.name) +
         "' name the same file; " +
         (input ? "an output never replaces an input" : "two outputs cannot share one");
}
