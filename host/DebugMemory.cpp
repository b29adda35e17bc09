#include "host/DebugMemory.h"

#include <cstdint>

#include "machine/MemoryBus.h"

namespace {

bool InDisplayWindows(int address) {
  return address >= kFontWindowStart && address < kDisplayWindowsEnd;
}

}  // namespace

// A read in the display windows gives the cell, as the processor's read would, because the
// memory byte a write also stored there is never read back by the machine.
int DebugPeekByte(int address) {
  address &= 0xFFFF;
  if (InDisplayWindows(address)) return videoCells[address & 0x3FF] & 0xFF;
  return memory[address];
}

void DebugPokeByte(int address, int value) {
  address &= 0xFFFF;
  value &= 0xFF;
  if (InDisplayWindows(address)) {
    videoCells[address & 0x3FF] =
        static_cast<std::uint16_t>(address < kMosaicWindowStart ? value + 256 : value);
  }
  memory[address] = static_cast<std::uint8_t>(value);
}
