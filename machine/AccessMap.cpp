#include "machine/AccessMap.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "machine/FileIoError.h"
#include "machine/HostPath.h"
#include "machine/MemoryBus.h"

namespace {

void AppendLine(std::string& out, int lineIndex) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  const int first = lineIndex * 16;
  out += kHex[(first >> 12) & 0xF];
  out += kHex[(first >> 8) & 0xF];
  out += kHex[(first >> 4) & 0xF];
  out += kHex[first & 0xF];
  out += ": ";
  for (int address = first; address < first + 16; ++address) {
    static constexpr char kMark[] = ".WRB";  // index: read bit 1, write bit 0
    out += kMark[(readMap[address] ? 2 : 0) | (writeMap[address] ? 1 : 0)];
  }
  out += "\r\n";
}

}  // namespace

std::string AccessMapLine(int lineIndex) {
  std::string line;
  AppendLine(line, lineIndex);
  return line;
}

void SaveAccessMap(const std::string& fileName) {
  std::string text;
  text.reserve(kAccessMapFileBytes);
  for (int i = 0; i < kAccessMapLineCount; ++i) AppendLine(text, i);

  const int fd = ::open(HostPath(fileName).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) throw FileIoError(fileName, std::strerror(errno));
  std::size_t written = 0;
  while (written < text.size()) {
    const ssize_t put = ::write(fd, text.data() + written, text.size() - written);
    if (put < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      ::close(fd);
      throw FileIoError(fileName, std::strerror(error));
    }
    written += static_cast<std::size_t>(put);
  }
  if (::close(fd) != 0) throw FileIoError(fileName, std::strerror(errno));
}
