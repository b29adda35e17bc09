// Loading the two raw memory images: the firmware at 0x0000 and the program at 0xC000.
//
// Called by the window at creation and by its Reset button, which pass the current texts of
// their file-name boxes. A missing file (or a directory, or an empty name) is reported
// through ShowMessage and loading goes on; a file that exists but cannot be read throws
// FileIoError after it is closed, and the remaining steps are not done. Loading marks no
// access map and never touches the display cells.
#pragma once

#include <string>

constexpr int kFirmwareBase = 0x0000;
constexpr int kProgramBase = 0xC000;
constexpr int kMaxImageBytes = 0x10000;

// Copies up to the first 65,536 bytes of the file to memory from base upwards; bytes that
// would fall at or past 0x10000 are dropped, nothing wraps round.
void LoadImageFile(const std::string& fileName, int base);

// Clears memory, presets the 32 latch bytes at 0x1C00 to idle, then loads both images.
void LoadImages(const std::string& firmwareFileName, const std::string& programFileName);
