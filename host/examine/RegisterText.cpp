/*
 * Turns the current CpuState into display text without changing it. RegisterBoxTexts builds the
 * name and text pairs, and RegisterLine joins those same pairs, so the two outputs agree in order
 * and content.
 */
#include "host/examine/RegisterText.h"

#include "core/CpuState.h"

std::string FormatFlags(int f) {
  static constexpr char kLetters[] = "SZ5H3VNC";
  std::string text(8, '.');
  // Bit 7 lands at index 0, so 0x90 (bits 7 and 4) fills places 0 and 3: "S..H....".
  for (int bit = 7; bit >= 0; --bit) {
    if ((f >> bit) & 1) text[7 - bit] = kLetters[7 - bit];
  }
  return text;
}

std::array<RegisterBoxText, kRegisterBoxCount> RegisterBoxTexts() {
  const CpuRecord& s = CpuState;
  // A' is the high byte of altAF and F' the low one.
  return {{
      {"A", HexText(s.a, 2)},
      {"F", FormatFlags(PackFlags())},
      {"A'", HexText((s.altAF >> 8) & 0xFF, 2)},
      {"F'", FormatFlags(s.altAF & 0xFF)},
      {"BC", HexText(s.b, 2) + HexText(s.c, 2)},
      {"BC'", HexText(s.altBC, 4)},
      {"DE", HexText(s.de, 4)},
      {"DE'", HexText(s.altDE, 4)},
      {"HL", HexText(s.hl, 4)},
      {"HL'", HexText(s.altHL, 4)},
      {"IX", HexText(s.ix, 4)},
      {"IY", HexText(s.iy, 4)},
      {"SP", HexText(s.sp, 4)},
      {"PC", HexText(s.pc, 4)},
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
