// A debugger's look at the machine's memory: the byte a read would give (the display cell in
// the display windows) and an edit that reaches memory and, in the windows, the cell, without
// marking either access map. The machine never sees these accesses. The poke here is plain:
// an operator's edit, which time travel must journal, goes through EditMemoryByte
// (host/travel/Journal.h).
#pragma once

int DebugPeekByte(int address);
void DebugPokeByte(int address, int value);
