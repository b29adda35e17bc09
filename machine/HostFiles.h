// Opening outside files by name so that no kind of file can make the program wait: image
// loading, the access-map dump and the picture writer go through here, and so can any other
// file a host tool reads or writes.
//
// Reading: the file is opened with O_NONBLOCK, so the open of a FIFO with no writer does not
// wait for one. A regular file is then read normally. Anything else (a FIFO, a pipe, a
// character device) is read only as far as it delivers bytes at once: the end of its data
// (a FIFO with no writer: at once) ends the read; no data ready while the other end is still
// open is an input/output failure ("Resource temporarily unavailable") rather than a wait
// that could last for ever. So /dev/zero and /dev/urandom fill the buffer, /dev/null and a
// FIFO with no writer read as empty, and a terminal or a silent writer is a failure.
//
// Writing: the file is opened with O_NONBLOCK so that a FIFO with no reader fails at once
// (ENXIO, "No such device or address"). A file that is not regular stays non-blocking: when
// its reader takes nothing for outputStallMilliseconds (a FIFO whose reader never reads), the
// write fails with "output stalled" instead of waiting for ever. Every failure is reported,
// the one at close included.
//
// Both throw FileIoError(shownName, the system's description) after closing the file. path
// is the name as the host opens it, shownName the name as the operator gave it.
#pragma once

#include <cstddef>
#include <string>

// How long a write to a pipe, FIFO or device may wait without any byte taken: 10 s. Tests
// make it shorter.
extern int outputStallMilliseconds;

// WriteAll's result for a write that stalled; any other non-zero result is an errno.
constexpr int kOutputStalled = -1;

// The file descriptor, or -1 with errno set. O_NONBLOCK stays set only on a file that is not
// regular (see above). The caller closes it.
int OpenInputFile(const std::string& path);
int OpenOutputFile(const std::string& path);

// Writes all of size bytes to fd, waiting for room on a non-blocking one as said above.
// Returns 0, an errno, or kOutputStalled.
int WriteAll(int fd, const void* data, std::size_t size);
// The description of WriteAll's result for a message: strerror, or "output stalled".
std::string WriteFailureText(int error);

// Reads from the start of the file into buffer; returns the number of bytes read (fewer than
// capacity at the end of the file). An open that fails throws as well.
std::size_t ReadFileStart(const std::string& path, const std::string& shownName,
                          unsigned char* buffer, std::size_t capacity);

// Creates the file, or empties it, and writes size bytes.
void WriteFileAnew(const std::string& path, const std::string& shownName, const void* data,
                   std::size_t size);

// The name once every symbolic link at its end has been followed (links that name links
// too): the file that writing through the name changes. A link to a file that does not
// exist gives the name that file would get. A name that is no link comes back unchanged.
std::string FollowLinks(const std::string& path);
