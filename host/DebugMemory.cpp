#include "host/DebugMemory.h"

#include "host/Journal.h"
#include "machine/MemoryBus.h"

// The bus's own access, less the access-map mark: the machine never sees a debugger look.
int DebugPeekByte(int address) {
  return ReadByteUnmarked(address);
}

// An edit changes the machine from outside its instructions: the journal keeps it.
void DebugPokeByte(int address, int value) {
  WriteByteUnmarked(address, value);
  JournalMemoryEdit(address, value);
}
