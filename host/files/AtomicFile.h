// Writing a whole file so that it is at every moment either its old self or all of the new
// bytes, even when the program is killed or the disk fills meanwhile. Snapshots are written
// so.
//
// The bytes go to a temporary file beside the file replaced, are flushed to the disk and
// renamed over it, and the folder is flushed too.
// - A symbolic link (or a chain of them) is followed: the file it names is replaced, in that
//   file's folder, and the link stays a link.
// - The new file keeps the permission bits of the file it replaces; a new file gets those the
//   umask leaves.
// - The temporary is ".NAME.tmp-XXXXXX" (six random letters and digits), created exclusively
//   and locked (flock) while it is written; for a NAME too long for that, the name is cut
//   and its CRC-32 added, so any name the file system takes can be saved. A save killed
//   before its rename leaves its temporary behind with no lock on it: the next save of the
//   same name removes every such temporary that no running save holds, and also those named
//   ".NAME.tmp-PID-N" whose process is gone (left by earlier versions of this program).
// - A target that exists and is not a regular file is refused, and so is one that cannot
//   be looked at (a loop of links).
//
// Every failure throws FileIoError naming fileName, after removing the temporary.
#pragma once

#include <string>

void WriteFileAtomically(const std::string& fileName, const std::string& bytes);

// Whether WriteFileAtomically could write the file now, for a program that will write it
// after a long run: the same refusals, and a temporary made in the folder and removed again.
// Throws FileIoError as the write would.
void CheckWritableAtomically(const std::string& fileName);

// The name's temporaries begin so (".NAME.tmp-", or the cut form of a long NAME); for tests.
std::string TemporaryPrefix(const std::string& name, long nameMax);
