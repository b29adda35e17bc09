/*
 * Turns the machine's registers and memory into the hex text that a gdb client exchanges, and
 * back. A register number indexes one table, so the single-register and all-register functions
 * agree on order and on byte order. Reads go through RegisterValue and DebugPeekByte, changes
 * through SetRegister and EditMemoryByte, one register or byte at a time.
 */
#include "host/gdb/GdbTarget.h"

#include "host/examine/DebugMemory.h"
#include "host/examine/RegisterEdit.h"
#include "host/gdb/GdbPacket.h"
#include "host/travel/Journal.h"

namespace {

constexpr char kHex[] = "0123456789abcdef";

void PutHexByte(std::string& out, int value) {
  out += kHex[(value >> 4) & 0xF];
  out += kHex[value & 0xF];
}

// The client's register numbers.
constexpr CpuRegister kGdbRegisters[kGdbRegisterCount] = {
    CpuRegister::kAF,    CpuRegister::kBC,    CpuRegister::kDE,    CpuRegister::kHL,
    CpuRegister::kAltAF, CpuRegister::kAltBC, CpuRegister::kAltDE, CpuRegister::kAltHL,
    CpuRegister::kIX,    CpuRegister::kIY,    CpuRegister::kSP,    CpuRegister::kPC,
};

}  // namespace

int GdbRegister(int number) {
  // A number outside the table reads as 0, and SetGdbRegister ignores it, so neither indexes past
  // the array.
  if (number < 0 || number >= kGdbRegisterCount) return 0;
  return RegisterValue(kGdbRegisters[number]);
}

// As the debugger's register boxes do, so whoever hears of register changes hears of these.
void SetGdbRegister(int number, int value) {
  if (number < 0 || number >= kGdbRegisterCount) return;
  SetRegister(kGdbRegisters[number], value & 0xFFFF);
}

std::string GdbRegisterHex(int number) {
  const int value = GdbRegister(number);
  std::string text;
  PutHexByte(text, value & 0xFF);
  PutHexByte(text, value >> 8);
  return text;
}

std::optional<int> ParseGdbRegisterHex(std::string_view text) {
  if (text.size() != 4) return std::nullopt;
  int digits[4];
  for (int k = 0; k < 4; ++k) {
    digits[k] = HexDigit(text[k]);
    if (digits[k] < 0) return std::nullopt;
  }
  // For "3412" the digits 3, 4, 1, 2 make 0x34 and 0x12; the second pair moves up eight bits,
  // giving 0x1234.
  return (digits[0] << 4 | digits[1]) | (digits[2] << 4 | digits[3]) << 8;
}

std::string GdbRegistersHex() {
  std::string text;
  for (int n = 0; n < kGdbRegisterCount; ++n) text += GdbRegisterHex(n);
  return text;
}

bool SetGdbRegistersHex(std::string_view text) {
  if (text.size() != std::size_t{4} * kGdbRegisterCount) return false;
  // All values are parsed before the first register is set, so a bad digit in the last field
  // leaves the earlier registers as they were.
  int values[kGdbRegisterCount];
  for (int n = 0; n < kGdbRegisterCount; ++n) {
    const std::optional<int> value = ParseGdbRegisterHex(text.substr(std::size_t{4} * n, 4));
    if (!value) return false;
    values[n] = *value;
  }
  for (int n = 0; n < kGdbRegisterCount; ++n) SetGdbRegister(n, values[n]);
  return true;
}

const std::string& GdbTargetDescription() {
  // Built on the first call and kept for the rest of the program, so the returned reference stays
  // valid.
  static const std::string document = [] {
    // The row index becomes regnum, so the rows must stay in the order of kGdbRegisters.
    static constexpr const char* kRegisters[kGdbRegisterCount][2] = {
        {"af", "int"},  {"bc", "int"},  {"de", "int"},      {"hl", "int"},
        {"af'", "int"}, {"bc'", "int"}, {"de'", "int"},     {"hl'", "int"},
        {"ix", "int"},  {"iy", "int"},  {"sp", "data_ptr"}, {"pc", "code_ptr"},
    };
    std::string text =
        "<?xml version=\"1.0\"?>\n"
        "<!DOCTYPE target SYSTEM \"gdb-target.dtd\">\n"
        "<target version=\"1.0\">\n"
        "  <architecture>z80</architecture>\n"
        "  <feature name=\"org.gnu.gdb.z80.cpu\">\n";
    for (int n = 0; n < kGdbRegisterCount; ++n) {
      text += std::string("    <reg name=\"") + kRegisters[n][0] + "\" bitsize=\"16\" regnum=\"" +
              std::to_string(n) + "\" type=\"" + kRegisters[n][1] + "\"/>\n";
    }
    text +=
        "  </feature>\n"
        "</target>\n";
    return text;
  }();
  return document;
}

std::string GdbReadMemoryHex(int address, int length) {
  std::string text;
  text.reserve(static_cast<std::size_t>(length) * 2);
  for (int k = 0; k < length; ++k) PutHexByte(text, DebugPeekByte(address + k));
  return text;
}

void GdbWriteMemory(int address, std::string_view bytes) {
  // The cast matters where char is signed: 0xFF would otherwise arrive as -1.
  for (const char byte : bytes) EditMemoryByte(address++, static_cast<unsigned char>(byte));
}
