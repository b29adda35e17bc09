// A range of memory to a file and a file into memory, for the memory pane and the console:
// the bytes as they are, nothing before or after them. The file is written whole or not at
// all (host/files/AtomicFile.h); one is read whole, at most all 64 KiB, as images are read
// (machine/HostFiles.h: a FIFO or a device never makes the program wait).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The bytes of first..last as a debugger reads them. Throws FileIoError.
void SaveMemoryRange(const std::string& fileName, int first, int last);

// The file's bytes. Throws FileIoError when it cannot be read or holds more than 64 KiB.
std::vector<std::uint8_t> ReadMemoryFile(const std::string& fileName);
