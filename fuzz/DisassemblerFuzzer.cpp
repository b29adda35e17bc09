// Fuzz target: arbitrary bytes become the whole memory image and the display cells, then
// instructions are disassembled from every start address that can see a different run of
// bytes. Each instruction must be 1 to 4 bytes, its bytes must be the ones a debugger read
// finds there (wrapping at 0xFFFF), its text and listing line well formed, and no access map
// may be marked.
//
// Input: the image, repeated to fill all 64 KiB from the address in its first two bytes, so
// that whatever is disassembled, the wrap at 0xFFFF included, comes from the input. The
// display cells take the image's bytes at 0x0C00-0x0FFF as font cells. Because the image
// repeats, one period of it from its base holds every run of bytes the tiling makes; only the
// runs that end at the tiling's base, those across the wrap at 0xFFFF and those across the
// edges of the display windows (which read the cells) differ, so those are disassembled too. The
// first input byte 0xFF asks for all 65,536 start addresses.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "FuzzCheck.h"
#include "host/debug/Disassembler.h"
#include "host/examine/DebugMemory.h"
#include "machine/MemoryBus.h"

namespace {

void CheckAt(int address) {
  address &= 0xFFFF;
  const DisassembledInstruction d = Disassemble(address);
  Check(d.address == address);
  Check(d.length >= 1 && d.length <= 4);
  for (int k = 0; k < d.length; ++k) Check(d.bytes[k] == DebugPeekByte(address + k));
  Check(!d.text.empty() && d.text.size() < 40);
  const std::string line = ListingLine(d);
  Check(line.size() == 19 + d.text.size());
  Check(line.compare(19, std::string::npos, d.text) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  const int base = data[0] | (data[1] << 8);
  const std::uint8_t* image = data + 2;
  const std::size_t imageSize = size - 2;
  for (int k = 0; k < 0x10000; ++k) memory[(base + k) & 0xFFFF] = image[k % imageSize];
  for (int cell = 0; cell < kVideoCellCount; ++cell) {
    videoCells[cell] = static_cast<std::uint16_t>(memory[kFontWindowStart + cell] + 256);
  }
  std::memset(readMap, 0, sizeof readMap);
  std::memset(writeMap, 0, sizeof writeMap);

  const int period = imageSize < 0x10000 ? static_cast<int>(imageSize) : 0x10000;
  for (int k = 0; k < period; ++k) CheckAt(base + k);
  // The instruction fetches wrap at 0xFFFF; the tiling breaks just below its base.
  for (int address = 0xFFF8; address < 0x10008; ++address) CheckAt(address);
  for (int address = base - 4; address < base; ++address) CheckAt(address);
  // The cells repeat the image's bytes at 0x0C00-0x0FFF in both windows, so only the
  // runs across the windows' edges are new.
  for (const int edge : {kFontWindowStart, kMosaicWindowStart, kDisplayWindowsEnd}) {
    for (int address = edge - 4; address < edge + 4; ++address) CheckAt(address);
  }
  for (int address = 0; address < 0x10000; ++address) {
    Check(readMap[address] == 0 && writeMap[address] == 0);
  }
  return 0;
}
