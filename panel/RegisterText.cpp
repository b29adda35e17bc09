/*
 * Turns the CPU's registers into text: RegisterBoxTexts makes name and value pairs from CpuState,
 * and RegisterLine joins them into one line.
 */
#include "panel/RegisterText.h"

#include <cstdio>

#include "core/CpuState.h"

namespace {

// Pads with zeros but does not cut to digits: a wider value prints longer, up to the seven
// characters the buffer holds.
std::string Hex(int value, int digits) {
  char text[8];
  std::snprintf(text, sizeof text, "%0*X", digits, static_cast<unsigned>(value));
  return text;
}

}  // namespace

// Bit 7 comes first and a clear bit is a dot: 0x41 gives .Z.....C.
std::string FormatFlags(int f) {
  static constexpr char kLetters[] = "SZ5H3VNC";
  std::string text(8, '.');
  for (int bit = 7; bit >= 0; --bit) {
    if ((f >> bit) & 1) text[7 - bit] = kLetters[7 - bit];
  }
  return text;
}

// ShowRegisters pairs these with its boxes by index, so both orders must match.
std::array<RegisterBoxText, kRegisterBoxCount> RegisterBoxTexts() {
  const CpuRecord& s = CpuState;
  return {{
      {"A", Hex(s.a, 2)},
      {"F", FormatFlags(PackFlags())},
      {"A'", Hex((s.altAF >> 8) & 0xFF, 2)},
      {"F'", FormatFlags(s.altAF & 0xFF)},
      {"BC", Hex(s.b, 2) + Hex(s.c, 2)},
      {"BC'", Hex(s.altBC, 4)},
      {"DE", Hex(s.de, 4)},
      {"DE'", Hex(s.altDE, 4)},
      {"HL", Hex(s.hl, 4)},
      {"HL'", Hex(s.altHL, 4)},
      {"IX", Hex(s.ix, 4)},
      {"IY", Hex(s.iy, 4)},
      {"SP", Hex(s.sp, 4)},
      {"PC", Hex(s.pc, 4)},
  }};
}

std::string RegisterLine() {
  std::string line;
  for (const RegisterBoxText& box : RegisterBoxTexts()) {
    if (!line.empty()) line += ' ';
    line += box.name;
    line += '=';
    line += box.text;
  }
  return line;
}
