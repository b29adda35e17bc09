// The texts of the fourteen register boxes, in the order the window shows them. Plain C++ so
// that the window's register display and the headless runner's --registers print the same.
// Numbers are upper-case hexadecimal with leading zeros: 2 digits for 8-bit registers, 4 for
// pairs; F and F' as flag strings.
#pragma once

#include <array>
#include <string>

#include "machine/HexText.h"

// One character per F bit from bit 7 down: its letter (S Z 5 H 3 V N C) when set, "." when
// clear. 0x41 gives ".Z.....C".
std::string FormatFlags(int f);

struct RegisterBoxText {
  const char* name;  // "A", "F", "A'", "F'", "BC", "BC'", ... "PC"
  std::string text;
};

constexpr int kRegisterBoxCount = 14;

// A, F, A', F', BC, BC', DE, DE', HL, HL', IX, IY, SP, PC from the current CpuState.
std::array<RegisterBoxText, kRegisterBoxCount> RegisterBoxTexts();

// The register line of the headless runner and the trace: the boxes as NAME=TEXT, in the
// same order, joined by single spaces ("A=23 F=..5H.... A'=00 ... PC=001F").
std::string RegisterLine();
