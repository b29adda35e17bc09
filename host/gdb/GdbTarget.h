// The machine as a gdb remote client sees it: twelve 16-bit registers, numbered
//   0 af, 1 bc, 2 de, 3 hl, 4 af', 5 bc', 6 de', 7 hl', 8 ix, 9 iy, 10 sp, 11 pc
// (A high and F low in af, F packed from the flag booleans), each sent as four hex digits
// in little-endian byte order ("3412" is 0x1234); the target description that names them;
// and 64 KiB of memory, read and written as the debugger window does (DebugPeekByte,
// EditMemoryByte: the display cells in the display windows, no access map marked, the edit
// journalled).
#pragma once

#include <optional>
#include <string>
#include <string_view>

constexpr int kGdbRegisterCount = 12;
constexpr int kGdbSpRegister = 10;
constexpr int kGdbPcRegister = 11;

int GdbRegister(int number);                 // number in 0..11
void SetGdbRegister(int number, int value);  // value's low 16 bits

// A register as four hex digits, low byte first.
std::string GdbRegisterHex(int number);
// Four hex digits, low byte first, as a 16-bit value; nullopt for anything else.
std::optional<int> ParseGdbRegisterHex(std::string_view text);

// All twelve, in order: the 'g' reply.
std::string GdbRegistersHex();
// Sets all twelve from a 'G' packet's 48 hex digits; false (and nothing set) otherwise.
bool SetGdbRegistersHex(std::string_view text);

// The target description document, target.xml.
const std::string& GdbTargetDescription();

// length bytes from address as hex digits, two a byte; address + length <= 0x10000.
std::string GdbReadMemoryHex(int address, int length);
// bytes written from address on; address + bytes.size() <= 0x10000.
void GdbWriteMemory(int address, std::string_view bytes);
