// Keeping the files of one run apart: an output never replaces an input, and two outputs
// never share a file. Both programs list the files they are about to read and write (one
// entry for each option or box, with the name the operator gave it) and refuse the first
// collision before anything is read or written.
//
// Two names are one file when both exist and stat finds the same device and inode (hard
// links and symbolic links included), or when neither exists and their paths are the same
// once the folders that exist are resolved (links, "..", ".", a backslash as a separator).
// Files that are not regular (a FIFO, a device such as /dev/null, a folder) never collide:
// writing one does not destroy what another use reads; nor does an empty name.
//
// One collision is allowed: an output and an input that both carry the same roundTrip mark
// (a snapshot loaded and saved back over itself), because the input was read whole first and
// the output replaces the file atomically.
#pragma once

#include <optional>
#include <string>
#include <vector>

struct FileUse {
  enum Role { kInput, kOutput };
  Role role;
  std::string option;     // how messages name the use: "--rom", "the ROM box"
  std::string name;       // the name as the operator gave it
  std::string roundTrip;  // see above; "" for none
};

struct FileCollision {
  FileUse output;
  FileUse other;  // an input, or an output listed before it
};

// The first output that names the file of an input or of an earlier output.
std::optional<FileCollision> FindFileCollision(const std::vector<FileUse>& uses);

// "--trace 'v.qsnap' and --load-state 'v.qsnap' name the same file; an output never
// replaces an input" (or "; two outputs cannot share one"), names shown as messages show
// them.
std::string CollisionMessage(const FileCollision& collision);
