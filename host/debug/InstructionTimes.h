// How long an instruction takes, in T-states, as Zilog's tables give it: one time, or for a
// conditional one two (a jump, call or return taken and not taken, DJNZ looping and falling
// through, a repeating block instruction repeating and done). Prefixes count in the time.
// The forms on the index registers' halves, which Zilog does not list, take 9 here (11 for
// LD IXH,n). Bytes the processor does not run as an instruction of their own: a DD or FD
// prefix given back takes 4, an ED gap that does nothing 8; the forms it reports and skips
// have no time.
//
// The listing's T-states column (the debugger window) shows them; the processor's own timing
// is its operations' (core/), which the tests hold these against.
#pragma once

#include <cstdint>
#include <string>

struct InstructionTimes {
  int time = 0;   // 0: none (a form the processor reports and skips)
  int other = 0;  // the time not taken, for a conditional one; else 0
};

// The instruction's bytes as the disassembler read them (host/debug/Disassembler.h).
InstructionTimes TimesOf(const std::uint8_t* bytes, int length);

// "4", "12/7" (taken first), or "" for none.
std::string TimesText(const InstructionTimes& times);
