/*
 * Defines the storage behind the inline accessors in the header, plus the keyboard port, where
 * each read of a waiting character uses it up.
 */
#include "machine/MemoryBus.h"

#include <cstring>

std::uint8_t memory[0x10000];
std::uint16_t videoCells[kVideoCellCount];
std::uint8_t readMap[0x10000];
std::uint8_t writeMap[0x10000];
std::string keyQueue;

int PortIn(int port) {
  if ((port & 0xFFFF) != kKeyboardPort || keyQueue.empty()) return 0;
  const auto character = static_cast<unsigned char>(keyQueue.front());
  // Two queued characters take two reads: 'a' (0x61) comes out as 0x41, then the next.
  keyQueue.erase(0, 1);
  return KeyToMachineCode(character);
}

int KeyToMachineCode(unsigned char character) {
  if (character >= 'A' && character <= 'Z') return character - 0x40;
  if (character >= 'a' && character <= 'z') return character - 0x20;
  return character;
}

void ClearMemory() {
  std::memset(memory, 0, sizeof memory);
}
