// A debugger's look at the machine's memory: the byte a read would give (the display cell in
// the display windows) and an edit that reaches memory and, in the windows, the cell, without
// marking either access map. The machine never sees these accesses; an edit is journalled
// (host/Journal.h), as every change from outside is.
#pragma once

int DebugPeekByte(int address);
void DebugPokeByte(int address, int value);
