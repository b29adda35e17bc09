/*
 * Turns the read and write marks of memory into text; the single line and the whole dump share one
 * formatter, so their bytes agree.
 */
#include "machine/AccessMap.h"

#include "machine/HexText.h"
#include "machine/HostFiles.h"
#include "machine/HostPath.h"
#include "machine/MemoryBus.h"

namespace {

void AppendLine(std::string& out, int lineIndex) {
  const int first = lineIndex * 16;
  out += HexText(first, 4);
  out += ": ";
  for (int address = first; address < first + 16; ++address) {
    static constexpr char kMark[] = ".WRB";  // index: read bit 1, write bit 0
    // An address both read and written gives 2 | 1 = 3, 'B'.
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

  WriteFileAnew(HostPath(fileName), fileName, text.data(), text.size());
}
