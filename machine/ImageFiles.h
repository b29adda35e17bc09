// Loading the two raw memory images: the firmware at 0x0000 and the program at 0xC000.
//
// Called by the window at creation and by its Reset button, which pass the current texts of
// their file-name boxes, and by the headless runner. A missing file (or a directory, or an
// empty name) is reported through ShowMessage and loading goes on; a file that exists but
// cannot be read throws FileIoError after it is closed, and the remaining steps are not done.
// Loading marks no access map and never touches the display cells.
//
// Any kind of file is read without waiting (machine/HostFiles.h): a FIFO with no writer, like
// /dev/null, is an empty image; a pipe, FIFO or device that has no bytes ready while its
// writer is still there is an input/output failure; /dev/zero and /dev/urandom give 64 KiB.
#pragma once

#include <string>

constexpr int kFirmwareBase = 0x0000;
constexpr int kProgramBase = 0xC000;
constexpr int kMaxImageBytes = 0x10000;

// The start of the message for a missing image; the file name follows it unchanged.
constexpr const char kMissingImageMessage[] = "Couldn't find/read file ";

// Copies up to the first 65,536 bytes of the file to memory from base upwards; bytes that
// would fall at or past 0x10000 are dropped, nothing wraps round. Returns false when the file
// was missing (and reported).
bool LoadImageFile(const std::string& fileName, int base);

struct ImagesFound {
  bool firmware;
  bool program;
};

// Clears memory, presets the 32 latch bytes at 0x1C00 to idle, then loads both images.
ImagesFound LoadImages(const std::string& firmwareFileName, const std::string& programFileName);
