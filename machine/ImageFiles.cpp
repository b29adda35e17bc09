/*
 * Prepares memory for a start: the clearing and the idle latch block come first, then the firmware
 * image, then the program image. A missing file gives a message and a false flag while loading
 * goes on; a read failure throws out of LoadImages.
 */
#include "machine/ImageFiles.h"

#include <sys/stat.h>

#include <cstring>

#include "machine/HostFiles.h"
#include "machine/HostMessages.h"
#include "machine/HostPath.h"
#include "machine/MemoryBus.h"

namespace {

// Follows links; a FIFO, a device or a socket of that name counts as a file.
bool IsFileNotDirectory(const std::string& path) {
  struct stat info {};
  return !path.empty() && ::stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

}  // namespace

bool LoadImageFile(const std::string& fileName, int base) {
  const std::string path = HostPath(fileName);
  if (!IsFileNotDirectory(path)) {
    ShowMessage(kMissingImageMessage + fileName);
    return false;
  }
  static unsigned char buffer[kMaxImageBytes];
  const std::size_t count = ReadFileStart(path, fileName, buffer, sizeof buffer);
  // A base of 0xFF00 leaves room for 0x100 bytes; whatever the file holds beyond that is dropped.
  const std::size_t room = base < 0x10000 ? static_cast<std::size_t>(0x10000 - base) : 0;
  std::memcpy(memory + base, buffer, count < room ? count : room);
  return true;
}

ImagesFound LoadImages(const std::string& firmwareFileName, const std::string& programFileName) {
  ClearMemory();
  std::memset(memory + kLatchBlockStart, kLatchIdle, kLatchBlockSize);
  ImagesFound found{};
  found.firmware = LoadImageFile(firmwareFileName, kFirmwareBase);
  // Loaded second, so its bytes win wherever the two images overlap.
  found.program = LoadImageFile(programFileName, kProgramBase);
  return found;
}
