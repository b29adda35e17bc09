// Fuzz target: SDCC's debug file (host/examine/CdbFile.h). The input is the file, read into
// the line table over registers taken from its first bytes; then the table is checked as
// fuzz/LineTableCheck.h says. Nothing may crash or read out of bounds.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "LineTableCheck.h"
#include "host/examine/CdbFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (size >= 4) {
    CpuState.ix = data[0] | data[1] << 8;
    CpuState.pc = data[2] | data[3] << 8;
  }
  Lines().Clear();
  (void)ReadCdbText(text, "fuzz.cdb", Lines());
  CheckLineTable();
  return 0;
}
