#include "host/examine/DebugMemory.h"

#include "machine/MemoryBus.h"

// The bus's own access, less the access-map mark: the machine never sees a debugger look.
int DebugPeekByte(int address) {
  return ReadByteUnmarked(address);
}

void DebugPokeByte(int address, int value) {
  WriteByteUnmarked(address, value);
}
