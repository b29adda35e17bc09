// The main page: every unprefixed opcode, and the loop that runs whole instructions until a
// time slice of T-states is used. Prefixed instructions are handed to their pages, which
// report the T-states of the whole instruction; nothing is added here for the prefix byte.
//
// Unprefixed instructions leave the refresh counter alone; only HALT advances it, once for
// every idle cycle after its own.
#include <cstdint>
#include <limits>
#include <utility>

#include "core/BitPage.h"
#include "core/ExtendedPage.h"
#include "core/IndexPages.h"
#include "core/modZ80.h"

namespace {

// ---- groups decoded by the opcode's fields ----------------------------------------------
// Each takes its opcode as a constant; Execute is flattened, so the field decoding folds
// away at every case and the switch stays one flat dispatch.

// The 8-bit operation of bits 5..3: ADD ADC SUB SBC AND XOR OR CP.
inline void Arithmetic(auto& s, int operation, int n) {
  switch (operation & 7) {
    case 0: Add8(s, n); break;
    case 1: Adc8(s, n); break;
    case 2: Sub8(s, n); break;
    case 3: Sbc8(s, n); break;
    case 4: And8(s, n); break;
    case 5: Xor8(s, n); break;
    case 6: Or8(s, n); break;
    default: Cp8(s, n); break;
  }
}

inline bool UsesMemoryOperand(int field) {
  return (field & 7) == 6;
}

// LD r,r': a memory operand on either side takes one extra read or write cycle.
inline int LoadRegister(auto& s, int op) {
  SetRegister(s, op >> 3, GetRegister(s, op));
  return UsesMemoryOperand(op >> 3) || UsesMemoryOperand(op) ? 7 : 4;
}

// LD r,n: for (HL) the immediate is fetched first, then stored.
inline int LoadImmediate(auto& s, int op) {
  SetRegister(s, op >> 3, FetchByte(s));
  return UsesMemoryOperand(op >> 3) ? 10 : 7;
}

// INC r / DEC r: (HL) is read once, changed, written once.
inline int IncrementRegister(auto& s, int op) {
  SetRegister(s, op >> 3, Inc8(s, GetRegister(s, op >> 3)));
  return UsesMemoryOperand(op >> 3) ? 11 : 4;
}

inline int DecrementRegister(auto& s, int op) {
  SetRegister(s, op >> 3, Dec8(s, GetRegister(s, op >> 3)));
  return UsesMemoryOperand(op >> 3) ? 11 : 4;
}

inline int ArithmeticRegister(auto& s, int op) {
  Arithmetic(s, op >> 3, GetRegister(s, op));
  return UsesMemoryOperand(op) ? 7 : 4;
}

inline int ArithmeticImmediate(auto& s, int op) {
  Arithmetic(s, op >> 3, FetchByte(s));
  return 7;
}

// XOR A clears A whatever it held, so the flags are those of a zero result: Z and even
// parity set, everything else clear.
inline void XorA(auto& s) {
  s.a = 0;
  s.flagS = 0;
  s.flagZ = 1;
  s.flag5 = 0;
  s.flagH = 0;
  s.flag3 = 0;
  s.flagPV = 1;
  s.flagN = 0;
  s.flagC = 0;
}

inline int LoadPairImmediate(auto& s, int op) {
  SetPair(s, op >> 4, FetchWord(s));
  return 10;
}

inline int IncrementPair(auto& s, int op) {
  SetPair(s, op >> 4, Inc16(GetPair(s, op >> 4)));
  return 6;
}

inline int DecrementPair(auto& s, int op) {
  SetPair(s, op >> 4, Dec16(GetPair(s, op >> 4)));
  return 6;
}

inline int AddPair(auto& s, int op) {
  s.hl = Add16(s, s.hl, GetPair(s, op >> 4));
  return 11;
}

// ---- jumps, calls, returns ----------------------------------------------------------------

// The displacement is signed and counts from the byte after it.
inline void JumpRelative(auto& s) {
  const int e = static_cast<std::int8_t>(FetchByte(s));  // two's complement, -128..127
  s.pc = (s.pc + e) & 0xFFFF;
}

// A branch not taken never reads its operand: it is stepped over.
inline void SkipOperand(auto& s, int bytes) {
  s.pc = (s.pc + bytes) & 0xFFFF;
}

// JR cc has room for only the first four conditions (NZ Z NC C), in bits 4..3.
inline int JumpRelativeIf(auto& s, int op) {
  if (Condition(s, (op >> 3) & 3)) {
    JumpRelative(s);
    return 12;
  }
  SkipOperand(s, 1);
  return 7;
}

// B counts down without touching the flags; the loop ends when it reaches zero, so B = 0
// on entry runs 256 times.
inline int DecrementJumpNonZero(auto& s) {
  s.b = Dec8NoFlags(s.b);
  if (s.b != 0) {
    JumpRelative(s);
    return 13;
  }
  SkipOperand(s, 1);
  return 8;
}

inline int JumpIf(auto& s, int op) {
  if (Condition(s, op >> 3)) {
    s.pc = FetchWord(s);
  } else {
    SkipOperand(s, 2);
  }
  return 10;
}

// The return address is pushed before the target is read, so a stack that overlaps the
// operand bytes is seen in that order.
inline void Call(auto& s) {
  PushWord(s, (s.pc + 2) & 0xFFFF);
  s.pc = FetchWord(s);
}

inline int CallIf(auto& s, int op) {
  if (Condition(s, op >> 3)) {
    Call(s);
    return 17;
  }
  SkipOperand(s, 2);
  return 10;
}

inline int ReturnIf(auto& s, int op) {
  if (Condition(s, op >> 3)) {
    PopPC(s);
    return 11;
  }
  return 5;
}

// RST p: a one-byte call to page-zero address 8 * k.
inline void Restart(auto& s, int op) {
  PushPC(s);
  s.pc = op & 0x38;
}

// ---- the rest -------------------------------------------------------------------------------

// Both stack bytes are read before either is written.
inline void ExchangeStackTop(auto& s) {
  const int old = s.hl;
  s.hl = PeekWord(s.sp);
  PokeWord(s.sp, old);
}

// IN A,(n) puts A on the upper half of the address bus, so the port number is A * 256 + n.
// No flags change.
inline void InputImmediate(auto& s) {
  const int n = FetchByte(s);
  s.a = PortIn((s.a << 8) | n);
}

// HALT idles in 4-T-state cycles until the time slice is used up: m cycles, at least one,
// with count + 4m reaching the budget. Every idle cycle after the first is an opcode fetch
// the processor makes on its own, so it refreshes once more. PC already points past the
// HALT, so the next slice resumes after it.
inline std::int64_t Halt(auto& s, std::int32_t budget, std::int64_t count) {
  const std::int64_t remaining = budget - count;
  const std::int64_t cycles = remaining > 0 ? (remaining + 3) / 4 : 1;
  s.r = static_cast<std::int32_t>((s.r + (cycles - 1)) & 0x7F);
  return 4 * cycles;
}

// LDIR, LDDR, CPIR and CPDR go round by moving pc back onto their own ED prefix, so the
// next instruction is the same two bytes again. While those bytes still read the same
// (they lie outside the display windows and no repetition has written over them) the next
// repetitions run here, each exactly as a fresh fetch would run it: one refresh count, pc
// past both bytes, the same budget test. Their read-map marks are already set by the first
// fetch. Anything else, or a changed opcode, goes back to the dispatch.
template <typename Step>
inline std::int64_t RepeatBlock(auto& s, std::int32_t budget, std::int64_t count, int op,
                                Step step) {
  const int at = s.pc;
  const int next = (at + 1) & 0xFFFF;
  while (budget > count && memory[at] == 0xED && memory[next] == op) {
    s.r = (s.r + 1) & 0x7F;
    s.pc = (at + 2) & 0xFFFF;
    count += step(s);
    if (s.pc != at) break;
  }
  return count;
}

// Called after an ED instruction; pc back on its prefix means a block instruction repeats.
inline std::int64_t ContinueBlockRepeat(auto& s, std::int32_t budget, std::int64_t count,
                                        int prefixAddress) {
  using namespace extended_page;
  const int at = s.pc;
  if (at != prefixAddress || IsDisplayWindowAddress(at) ||
      IsDisplayWindowAddress((at + 1) & 0xFFFF)) {
    return count;
  }
  switch (memory[(at + 1) & 0xFFFF]) {
    case 0xB0:
      return RepeatBlock(s, budget, count, 0xB0, [](auto& r) { return BlockLoad(r, +1, true); });
    case 0xB8:
      return RepeatBlock(s, budget, count, 0xB8, [](auto& r) { return BlockLoad(r, -1, true); });
    case 0xB1:
      return RepeatBlock(s, budget, count, 0xB1, [](auto& r) { return BlockCompare(r, +1, true); });
    case 0xB9:
      return RepeatBlock(s, budget, count, 0xB9, [](auto& r) { return BlockCompare(r, -1, true); });
    default: return count;
  }
}

}  // namespace

// Where the compiler takes the address of a label (GCC, clang), every handler ends with the
// budget test and its own fetch and jump to the next handler, so the host predicts each
// opcode's successor from where it is rather than from one shared jump. Elsewhere each
// handler leaves the switch and the loop goes round.
#if defined(__GNUC__)
// Labels as values and computed gotos are the compilers' extension to the language.
#pragma GCC diagnostic ignored "-Wpedantic"
#define QUORB_THREADED_DISPATCH
#define OPCODE(code) op_##code:
#define NEXT_INSTRUCTION                             \
  if (budget > count) goto* kHandlers[FetchByte(s)]; \
  goto finished
#else
#define OPCODE(code)
#define NEXT_INSTRUCTION break
#endif

// Flattened: every primitive, bus access, flag operation and prefixed page is inlined into
// the one loop, which works on the local register set (core/CpuState.h). Its registers go
// back to CpuState when the call ends, and around the one call that can see the record
// meanwhile (the unknown-opcode message, whose box runs the window's ticks).
[[gnu::flatten]] std::int32_t Execute(std::int32_t budget) {
  // The speed display's sum wraps like the 32-bit counter it is.
  tStateTotal = static_cast<std::int32_t>(static_cast<std::uint32_t>(tStateTotal) +
                                          static_cast<std::uint32_t>(budget));
  // Wide enough that a budget near the 32-bit limit cannot wrap it while the last
  // instruction overshoots.
  std::int64_t count = 0;
  LocalRegisters s;
  LoadLocalRegisters(s);
#ifdef QUORB_THREADED_DISPATCH
  // One entry per opcode: the handler's label inside the switch below.
  static const void* const kHandlers[256] = {
      &&op_0x00, &&op_0x01, &&op_0x02, &&op_0x03, &&op_0x04, &&op_0x05, &&op_0x06, &&op_0x07,
      &&op_0x08, &&op_0x09, &&op_0x0A, &&op_0x0B, &&op_0x0C, &&op_0x0D, &&op_0x0E, &&op_0x0F,
      &&op_0x10, &&op_0x11, &&op_0x12, &&op_0x13, &&op_0x14, &&op_0x15, &&op_0x16, &&op_0x17,
      &&op_0x18, &&op_0x19, &&op_0x1A, &&op_0x1B, &&op_0x1C, &&op_0x1D, &&op_0x1E, &&op_0x1F,
      &&op_0x20, &&op_0x21, &&op_0x22, &&op_0x23, &&op_0x24, &&op_0x25, &&op_0x26, &&op_0x27,
      &&op_0x28, &&op_0x29, &&op_0x2A, &&op_0x2B, &&op_0x2C, &&op_0x2D, &&op_0x2E, &&op_0x2F,
      &&op_0x30, &&op_0x31, &&op_0x32, &&op_0x33, &&op_0x34, &&op_0x35, &&op_0x36, &&op_0x37,
      &&op_0x38, &&op_0x39, &&op_0x3A, &&op_0x3B, &&op_0x3C, &&op_0x3D, &&op_0x3E, &&op_0x3F,
      &&op_0x40, &&op_0x41, &&op_0x42, &&op_0x43, &&op_0x44, &&op_0x45, &&op_0x46, &&op_0x47,
      &&op_0x48, &&op_0x49, &&op_0x4A, &&op_0x4B, &&op_0x4C, &&op_0x4D, &&op_0x4E, &&op_0x4F,
      &&op_0x50, &&op_0x51, &&op_0x52, &&op_0x53, &&op_0x54, &&op_0x55, &&op_0x56, &&op_0x57,
      &&op_0x58, &&op_0x59, &&op_0x5A, &&op_0x5B, &&op_0x5C, &&op_0x5D, &&op_0x5E, &&op_0x5F,
      &&op_0x60, &&op_0x61, &&op_0x62, &&op_0x63, &&op_0x64, &&op_0x65, &&op_0x66, &&op_0x67,
      &&op_0x68, &&op_0x69, &&op_0x6A, &&op_0x6B, &&op_0x6C, &&op_0x6D, &&op_0x6E, &&op_0x6F,
      &&op_0x70, &&op_0x71, &&op_0x72, &&op_0x73, &&op_0x74, &&op_0x75, &&op_0x76, &&op_0x77,
      &&op_0x78, &&op_0x79, &&op_0x7A, &&op_0x7B, &&op_0x7C, &&op_0x7D, &&op_0x7E, &&op_0x7F,
      &&op_0x80, &&op_0x81, &&op_0x82, &&op_0x83, &&op_0x84, &&op_0x85, &&op_0x86, &&op_0x87,
      &&op_0x88, &&op_0x89, &&op_0x8A, &&op_0x8B, &&op_0x8C, &&op_0x8D, &&op_0x8E, &&op_0x8F,
      &&op_0x90, &&op_0x91, &&op_0x92, &&op_0x93, &&op_0x94, &&op_0x95, &&op_0x96, &&op_0x97,
      &&op_0x98, &&op_0x99, &&op_0x9A, &&op_0x9B, &&op_0x9C, &&op_0x9D, &&op_0x9E, &&op_0x9F,
      &&op_0xA0, &&op_0xA1, &&op_0xA2, &&op_0xA3, &&op_0xA4, &&op_0xA5, &&op_0xA6, &&op_0xA7,
      &&op_0xA8, &&op_0xA9, &&op_0xAA, &&op_0xAB, &&op_0xAC, &&op_0xAD, &&op_0xAE, &&op_0xAF,
      &&op_0xB0, &&op_0xB1, &&op_0xB2, &&op_0xB3, &&op_0xB4, &&op_0xB5, &&op_0xB6, &&op_0xB7,
      &&op_0xB8, &&op_0xB9, &&op_0xBA, &&op_0xBB, &&op_0xBC, &&op_0xBD, &&op_0xBE, &&op_0xBF,
      &&op_0xC0, &&op_0xC1, &&op_0xC2, &&op_0xC3, &&op_0xC4, &&op_0xC5, &&op_0xC6, &&op_0xC7,
      &&op_0xC8, &&op_0xC9, &&op_0xCA, &&op_0xCB, &&op_0xCC, &&op_0xCD, &&op_0xCE, &&op_0xCF,
      &&op_0xD0, &&op_0xD1, &&op_0xD2, &&op_0xD3, &&op_0xD4, &&op_0xD5, &&op_0xD6, &&op_0xD7,
      &&op_0xD8, &&op_0xD9, &&op_0xDA, &&op_0xDB, &&op_0xDC, &&op_0xDD, &&op_0xDE, &&op_0xDF,
      &&op_0xE0, &&op_0xE1, &&op_0xE2, &&op_0xE3, &&op_0xE4, &&op_0xE5, &&op_0xE6, &&op_0xE7,
      &&op_0xE8, &&op_0xE9, &&op_0xEA, &&op_0xEB, &&op_0xEC, &&op_0xED, &&op_0xEE, &&op_0xEF,
      &&op_0xF0, &&op_0xF1, &&op_0xF2, &&op_0xF3, &&op_0xF4, &&op_0xF5, &&op_0xF6, &&op_0xF7,
      &&op_0xF8, &&op_0xF9, &&op_0xFA, &&op_0xFB, &&op_0xFC, &&op_0xFD, &&op_0xFE, &&op_0xFF};
#endif
  do {
    switch (FetchByte(s)) {
      case 0x00:
        OPCODE(0x00)  // NOP
        count += 4;
        NEXT_INSTRUCTION;
      case 0x01:
        OPCODE(0x01)  // LD BC,nn
        count += LoadPairImmediate(s, 0x01);
        NEXT_INSTRUCTION;
      case 0x02:
        OPCODE(0x02)  // LD (BC),A
        PokeByte(GetBC(s), s.a);
        count += 7;
        NEXT_INSTRUCTION;
      case 0x03:
        OPCODE(0x03)  // INC BC
        count += IncrementPair(s, 0x03);
        NEXT_INSTRUCTION;
      case 0x04:
        OPCODE(0x04)  // INC B
        count += IncrementRegister(s, 0x04);
        NEXT_INSTRUCTION;
      case 0x05:
        OPCODE(0x05)  // DEC B
        count += DecrementRegister(s, 0x05);
        NEXT_INSTRUCTION;
      case 0x06:
        OPCODE(0x06)  // LD B,n
        count += LoadImmediate(s, 0x06);
        NEXT_INSTRUCTION;
      case 0x07:
        OPCODE(0x07)  // RLCA
        Rlca(s);
        count += 4;
        NEXT_INSTRUCTION;
      case 0x08:
        OPCODE(0x08)  // EX AF,AF'
        ExAF(s);
        count += 4;
        NEXT_INSTRUCTION;
      case 0x09:
        OPCODE(0x09)  // ADD HL,BC
        count += AddPair(s, 0x09);
        NEXT_INSTRUCTION;
      case 0x0A:
        OPCODE(0x0A)  // LD A,(BC)
        s.a = PeekByte(GetBC(s));
        count += 7;
        NEXT_INSTRUCTION;
      case 0x0B:
        OPCODE(0x0B)  // DEC BC
        count += DecrementPair(s, 0x0B);
        NEXT_INSTRUCTION;
      case 0x0C:
        OPCODE(0x0C)  // INC C
        count += IncrementRegister(s, 0x0C);
        NEXT_INSTRUCTION;
      case 0x0D:
        OPCODE(0x0D)  // DEC C
        count += DecrementRegister(s, 0x0D);
        NEXT_INSTRUCTION;
      case 0x0E:
        OPCODE(0x0E)  // LD C,n
        count += LoadImmediate(s, 0x0E);
        NEXT_INSTRUCTION;
      case 0x0F:
        OPCODE(0x0F)  // RRCA
        Rrca(s);
        count += 4;
        NEXT_INSTRUCTION;
      case 0x10:
        OPCODE(0x10)  // DJNZ e
        count += DecrementJumpNonZero(s);
        NEXT_INSTRUCTION;
      case 0x11:
        OPCODE(0x11)  // LD DE,nn
        count += LoadPairImmediate(s, 0x11);
        NEXT_INSTRUCTION;
      case 0x12:
        OPCODE(0x12)  // LD (DE),A
        PokeByte(s.de, s.a);
        count += 7;
        NEXT_INSTRUCTION;
      case 0x13:
        OPCODE(0x13)  // INC DE
        count += IncrementPair(s, 0x13);
        NEXT_INSTRUCTION;
      case 0x14:
        OPCODE(0x14)  // INC D
        count += IncrementRegister(s, 0x14);
        NEXT_INSTRUCTION;
      case 0x15:
        OPCODE(0x15)  // DEC D
        count += DecrementRegister(s, 0x15);
        NEXT_INSTRUCTION;
      case 0x16:
        OPCODE(0x16)  // LD D,n
        count += LoadImmediate(s, 0x16);
        NEXT_INSTRUCTION;
      case 0x17:
        OPCODE(0x17)  // RLA
        Rla(s);
        count += 4;
        NEXT_INSTRUCTION;
      case 0x18:
        OPCODE(0x18)  // JR e
        JumpRelative(s);
        count += 12;
        NEXT_INSTRUCTION;
      case 0x19:
        OPCODE(0x19)  // ADD HL,DE
        count += AddPair(s, 0x19);
        NEXT_INSTRUCTION;
      case 0x1A:
        OPCODE(0x1A)  // LD A,(DE)
        s.a = PeekByte(s.de);
        count += 7;
        NEXT_INSTRUCTION;
      case 0x1B:
        OPCODE(0x1B)  // DEC DE
        count += DecrementPair(s, 0x1B);
        NEXT_INSTRUCTION;
      case 0x1C:
        OPCODE(0x1C)  // INC E
        count += IncrementRegister(s, 0x1C);
        NEXT_INSTRUCTION;
      case 0x1D:
        OPCODE(0x1D)  // DEC E
        count += DecrementRegister(s, 0x1D);
        NEXT_INSTRUCTION;
      case 0x1E:
        OPCODE(0x1E)  // LD E,n
        count += LoadImmediate(s, 0x1E);
        NEXT_INSTRUCTION;
      case 0x1F:
        OPCODE(0x1F)  // RRA
        Rra(s);
        count += 4;
        NEXT_INSTRUCTION;
      case 0x20:
        OPCODE(0x20)  // JR NZ,e
        count += JumpRelativeIf(s, 0x20);
        NEXT_INSTRUCTION;
      case 0x21:
        OPCODE(0x21)  // LD HL,nn
        count += LoadPairImmediate(s, 0x21);
        NEXT_INSTRUCTION;
      case 0x22:
        OPCODE(0x22)  // LD (nn),HL
        PokeWord(FetchWord(s), s.hl);
        count += 16;
        NEXT_INSTRUCTION;
      case 0x23:
        OPCODE(0x23)  // INC HL
        count += IncrementPair(s, 0x23);
        NEXT_INSTRUCTION;
      case 0x24:
        OPCODE(0x24)  // INC H
        count += IncrementRegister(s, 0x24);
        NEXT_INSTRUCTION;
      case 0x25:
        OPCODE(0x25)  // DEC H
        count += DecrementRegister(s, 0x25);
        NEXT_INSTRUCTION;
      case 0x26:
        OPCODE(0x26)  // LD H,n
        count += LoadImmediate(s, 0x26);
        NEXT_INSTRUCTION;
      case 0x27:
        OPCODE(0x27)  // DAA
        Daa(s);
        count += 4;
        NEXT_INSTRUCTION;
      case 0x28:
        OPCODE(0x28)  // JR Z,e
        count += JumpRelativeIf(s, 0x28);
        NEXT_INSTRUCTION;
      case 0x29:
        OPCODE(0x29)  // ADD HL,HL
        count += AddPair(s, 0x29);
        NEXT_INSTRUCTION;
      case 0x2A:
        OPCODE(0x2A)  // LD HL,(nn)
        s.hl = PeekWord(FetchWord(s));
        count += 16;
        NEXT_INSTRUCTION;
      case 0x2B:
        OPCODE(0x2B)  // DEC HL
        count += DecrementPair(s, 0x2B);
        NEXT_INSTRUCTION;
      case 0x2C:
        OPCODE(0x2C)  // INC L
        count += IncrementRegister(s, 0x2C);
        NEXT_INSTRUCTION;
      case 0x2D:
        OPCODE(0x2D)  // DEC L
        count += DecrementRegister(s, 0x2D);
        NEXT_INSTRUCTION;
      case 0x2E:
        OPCODE(0x2E)  // LD L,n
        count += LoadImmediate(s, 0x2E);
        NEXT_INSTRUCTION;
      case 0x2F:
        OPCODE(0x2F)  // CPL
        Cpl(s);
        count += 4;
        NEXT_INSTRUCTION;
      case 0x30:
        OPCODE(0x30)  // JR NC,e
        count += JumpRelativeIf(s, 0x30);
        NEXT_INSTRUCTION;
      case 0x31:
        OPCODE(0x31)  // LD SP,nn
        count += LoadPairImmediate(s, 0x31);
        NEXT_INSTRUCTION;
      case 0x32:
        OPCODE(0x32)  // LD (nn),A
        PokeByte(FetchWord(s), s.a);
        count += 13;
        NEXT_INSTRUCTION;
      case 0x33:
        OPCODE(0x33)  // INC SP
        count += IncrementPair(s, 0x33);
        NEXT_INSTRUCTION;
      case 0x34:
        OPCODE(0x34)  // INC (HL)
        count += IncrementRegister(s, 0x34);
        NEXT_INSTRUCTION;
      case 0x35:
        OPCODE(0x35)  // DEC (HL)
        count += DecrementRegister(s, 0x35);
        NEXT_INSTRUCTION;
      case 0x36:
        OPCODE(0x36)  // LD (HL),n
        count += LoadImmediate(s, 0x36);
        NEXT_INSTRUCTION;
      case 0x37:
        OPCODE(0x37)  // SCF
        Scf(s);
        count += 4;
        NEXT_INSTRUCTION;
      case 0x38:
        OPCODE(0x38)  // JR C,e
        count += JumpRelativeIf(s, 0x38);
        NEXT_INSTRUCTION;
      case 0x39:
        OPCODE(0x39)  // ADD HL,SP
        count += AddPair(s, 0x39);
        NEXT_INSTRUCTION;
      case 0x3A:
        OPCODE(0x3A)  // LD A,(nn)
        s.a = PeekByte(FetchWord(s));
        count += 13;
        NEXT_INSTRUCTION;
      case 0x3B:
        OPCODE(0x3B)  // DEC SP
        count += DecrementPair(s, 0x3B);
        NEXT_INSTRUCTION;
      case 0x3C:
        OPCODE(0x3C)  // INC A
        count += IncrementRegister(s, 0x3C);
        NEXT_INSTRUCTION;
      case 0x3D:
        OPCODE(0x3D)  // DEC A
        count += DecrementRegister(s, 0x3D);
        NEXT_INSTRUCTION;
      case 0x3E:
        OPCODE(0x3E)  // LD A,n
        count += LoadImmediate(s, 0x3E);
        NEXT_INSTRUCTION;
      case 0x3F:
        OPCODE(0x3F)  // CCF
        Ccf(s);
        count += 4;
        NEXT_INSTRUCTION;
      case 0x40:
        OPCODE(0x40)  // LD B,B
        count += LoadRegister(s, 0x40);
        NEXT_INSTRUCTION;
      case 0x41:
        OPCODE(0x41)  // LD B,C
        count += LoadRegister(s, 0x41);
        NEXT_INSTRUCTION;
      case 0x42:
        OPCODE(0x42)  // LD B,D
        count += LoadRegister(s, 0x42);
        NEXT_INSTRUCTION;
      case 0x43:
        OPCODE(0x43)  // LD B,E
        count += LoadRegister(s, 0x43);
        NEXT_INSTRUCTION;
      case 0x44:
        OPCODE(0x44)  // LD B,H
        count += LoadRegister(s, 0x44);
        NEXT_INSTRUCTION;
      case 0x45:
        OPCODE(0x45)  // LD B,L
        count += LoadRegister(s, 0x45);
        NEXT_INSTRUCTION;
      case 0x46:
        OPCODE(0x46)  // LD B,(HL)
        count += LoadRegister(s, 0x46);
        NEXT_INSTRUCTION;
      case 0x47:
        OPCODE(0x47)  // LD B,A
        count += LoadRegister(s, 0x47);
        NEXT_INSTRUCTION;
      case 0x48:
        OPCODE(0x48)  // LD C,B
        count += LoadRegister(s, 0x48);
        NEXT_INSTRUCTION;
      case 0x49:
        OPCODE(0x49)  // LD C,C
        count += LoadRegister(s, 0x49);
        NEXT_INSTRUCTION;
      case 0x4A:
        OPCODE(0x4A)  // LD C,D
        count += LoadRegister(s, 0x4A);
        NEXT_INSTRUCTION;
      case 0x4B:
        OPCODE(0x4B)  // LD C,E
        count += LoadRegister(s, 0x4B);
        NEXT_INSTRUCTION;
      case 0x4C:
        OPCODE(0x4C)  // LD C,H
        count += LoadRegister(s, 0x4C);
        NEXT_INSTRUCTION;
      case 0x4D:
        OPCODE(0x4D)  // LD C,L
        count += LoadRegister(s, 0x4D);
        NEXT_INSTRUCTION;
      case 0x4E:
        OPCODE(0x4E)  // LD C,(HL)
        count += LoadRegister(s, 0x4E);
        NEXT_INSTRUCTION;
      case 0x4F:
        OPCODE(0x4F)  // LD C,A
        count += LoadRegister(s, 0x4F);
        NEXT_INSTRUCTION;
      case 0x50:
        OPCODE(0x50)  // LD D,B
        count += LoadRegister(s, 0x50);
        NEXT_INSTRUCTION;
      case 0x51:
        OPCODE(0x51)  // LD D,C
        count += LoadRegister(s, 0x51);
        NEXT_INSTRUCTION;
      case 0x52:
        OPCODE(0x52)  // LD D,D
        count += LoadRegister(s, 0x52);
        NEXT_INSTRUCTION;
      case 0x53:
        OPCODE(0x53)  // LD D,E
        count += LoadRegister(s, 0x53);
        NEXT_INSTRUCTION;
      case 0x54:
        OPCODE(0x54)  // LD D,H
        count += LoadRegister(s, 0x54);
        NEXT_INSTRUCTION;
      case 0x55:
        OPCODE(0x55)  // LD D,L
        count += LoadRegister(s, 0x55);
        NEXT_INSTRUCTION;
      case 0x56:
        OPCODE(0x56)  // LD D,(HL)
        count += LoadRegister(s, 0x56);
        NEXT_INSTRUCTION;
      case 0x57:
        OPCODE(0x57)  // LD D,A
        count += LoadRegister(s, 0x57);
        NEXT_INSTRUCTION;
      case 0x58:
        OPCODE(0x58)  // LD E,B
        count += LoadRegister(s, 0x58);
        NEXT_INSTRUCTION;
      case 0x59:
        OPCODE(0x59)  // LD E,C
        count += LoadRegister(s, 0x59);
        NEXT_INSTRUCTION;
      case 0x5A:
        OPCODE(0x5A)  // LD E,D
        count += LoadRegister(s, 0x5A);
        NEXT_INSTRUCTION;
      case 0x5B:
        OPCODE(0x5B)  // LD E,E
        count += LoadRegister(s, 0x5B);
        NEXT_INSTRUCTION;
      case 0x5C:
        OPCODE(0x5C)  // LD E,H
        count += LoadRegister(s, 0x5C);
        NEXT_INSTRUCTION;
      case 0x5D:
        OPCODE(0x5D)  // LD E,L
        count += LoadRegister(s, 0x5D);
        NEXT_INSTRUCTION;
      case 0x5E:
        OPCODE(0x5E)  // LD E,(HL)
        count += LoadRegister(s, 0x5E);
        NEXT_INSTRUCTION;
      case 0x5F:
        OPCODE(0x5F)  // LD E,A
        count += LoadRegister(s, 0x5F);
        NEXT_INSTRUCTION;
      case 0x60:
        OPCODE(0x60)  // LD H,B
        count += LoadRegister(s, 0x60);
        NEXT_INSTRUCTION;
      case 0x61:
        OPCODE(0x61)  // LD H,C
        count += LoadRegister(s, 0x61);
        NEXT_INSTRUCTION;
      case 0x62:
        OPCODE(0x62)  // LD H,D
        count += LoadRegister(s, 0x62);
        NEXT_INSTRUCTION;
      case 0x63:
        OPCODE(0x63)  // LD H,E
        count += LoadRegister(s, 0x63);
        NEXT_INSTRUCTION;
      case 0x64:
        OPCODE(0x64)  // LD H,H
        count += LoadRegister(s, 0x64);
        NEXT_INSTRUCTION;
      case 0x65:
        OPCODE(0x65)  // LD H,L
        count += LoadRegister(s, 0x65);
        NEXT_INSTRUCTION;
      case 0x66:
        OPCODE(0x66)  // LD H,(HL)
        count += LoadRegister(s, 0x66);
        NEXT_INSTRUCTION;
      case 0x67:
        OPCODE(0x67)  // LD H,A
        count += LoadRegister(s, 0x67);
        NEXT_INSTRUCTION;
      case 0x68:
        OPCODE(0x68)  // LD L,B
        count += LoadRegister(s, 0x68);
        NEXT_INSTRUCTION;
      case 0x69:
        OPCODE(0x69)  // LD L,C
        count += LoadRegister(s, 0x69);
        NEXT_INSTRUCTION;
      case 0x6A:
        OPCODE(0x6A)  // LD L,D
        count += LoadRegister(s, 0x6A);
        NEXT_INSTRUCTION;
      case 0x6B:
        OPCODE(0x6B)  // LD L,E
        count += LoadRegister(s, 0x6B);
        NEXT_INSTRUCTION;
      case 0x6C:
        OPCODE(0x6C)  // LD L,H
        count += LoadRegister(s, 0x6C);
        NEXT_INSTRUCTION;
      case 0x6D:
        OPCODE(0x6D)  // LD L,L
        count += LoadRegister(s, 0x6D);
        NEXT_INSTRUCTION;
      case 0x6E:
        OPCODE(0x6E)  // LD L,(HL)
        count += LoadRegister(s, 0x6E);
        NEXT_INSTRUCTION;
      case 0x6F:
        OPCODE(0x6F)  // LD L,A
        count += LoadRegister(s, 0x6F);
        NEXT_INSTRUCTION;
      case 0x70:
        OPCODE(0x70)  // LD (HL),B
        count += LoadRegister(s, 0x70);
        NEXT_INSTRUCTION;
      case 0x71:
        OPCODE(0x71)  // LD (HL),C
        count += LoadRegister(s, 0x71);
        NEXT_INSTRUCTION;
      case 0x72:
        OPCODE(0x72)  // LD (HL),D
        count += LoadRegister(s, 0x72);
        NEXT_INSTRUCTION;
      case 0x73:
        OPCODE(0x73)  // LD (HL),E
        count += LoadRegister(s, 0x73);
        NEXT_INSTRUCTION;
      case 0x74:
        OPCODE(0x74)  // LD (HL),H
        count += LoadRegister(s, 0x74);
        NEXT_INSTRUCTION;
      case 0x75:
        OPCODE(0x75)  // LD (HL),L
        count += LoadRegister(s, 0x75);
        NEXT_INSTRUCTION;
      case 0x76:
        OPCODE(0x76)  // HALT
        count += Halt(s, budget, count);
        NEXT_INSTRUCTION;
      case 0x77:
        OPCODE(0x77)  // LD (HL),A
        count += LoadRegister(s, 0x77);
        NEXT_INSTRUCTION;
      case 0x78:
        OPCODE(0x78)  // LD A,B
        count += LoadRegister(s, 0x78);
        NEXT_INSTRUCTION;
      case 0x79:
        OPCODE(0x79)  // LD A,C
        count += LoadRegister(s, 0x79);
        NEXT_INSTRUCTION;
      case 0x7A:
        OPCODE(0x7A)  // LD A,D
        count += LoadRegister(s, 0x7A);
        NEXT_INSTRUCTION;
      case 0x7B:
        OPCODE(0x7B)  // LD A,E
        count += LoadRegister(s, 0x7B);
        NEXT_INSTRUCTION;
      case 0x7C:
        OPCODE(0x7C)  // LD A,H
        count += LoadRegister(s, 0x7C);
        NEXT_INSTRUCTION;
      case 0x7D:
        OPCODE(0x7D)  // LD A,L
        count += LoadRegister(s, 0x7D);
        NEXT_INSTRUCTION;
      case 0x7E:
        OPCODE(0x7E)  // LD A,(HL)
        count += LoadRegister(s, 0x7E);
        NEXT_INSTRUCTION;
      case 0x7F:
        OPCODE(0x7F)  // LD A,A
        count += LoadRegister(s, 0x7F);
        NEXT_INSTRUCTION;
      case 0x80:
        OPCODE(0x80)  // ADD A,B
        count += ArithmeticRegister(s, 0x80);
        NEXT_INSTRUCTION;
      case 0x81:
        OPCODE(0x81)  // ADD A,C
        count += ArithmeticRegister(s, 0x81);
        NEXT_INSTRUCTION;
      case 0x82:
        OPCODE(0x82)  // ADD A,D
        count += ArithmeticRegister(s, 0x82);
        NEXT_INSTRUCTION;
      case 0x83:
        OPCODE(0x83)  // ADD A,E
        count += ArithmeticRegister(s, 0x83);
        NEXT_INSTRUCTION;
      case 0x84:
        OPCODE(0x84)  // ADD A,H
        count += ArithmeticRegister(s, 0x84);
        NEXT_INSTRUCTION;
      case 0x85:
        OPCODE(0x85)  // ADD A,L
        count += ArithmeticRegister(s, 0x85);
        NEXT_INSTRUCTION;
      case 0x86:
        OPCODE(0x86)  // ADD A,(HL)
        count += ArithmeticRegister(s, 0x86);
        NEXT_INSTRUCTION;
      case 0x87:
        OPCODE(0x87)  // ADD A,A
        count += ArithmeticRegister(s, 0x87);
        NEXT_INSTRUCTION;
      case 0x88:
        OPCODE(0x88)  // ADC A,B
        count += ArithmeticRegister(s, 0x88);
        NEXT_INSTRUCTION;
      case 0x89:
        OPCODE(0x89)  // ADC A,C
        count += ArithmeticRegister(s, 0x89);
        NEXT_INSTRUCTION;
      case 0x8A:
        OPCODE(0x8A)  // ADC A,D
        count += ArithmeticRegister(s, 0x8A);
        NEXT_INSTRUCTION;
      case 0x8B:
        OPCODE(0x8B)  // ADC A,E
        count += ArithmeticRegister(s, 0x8B);
        NEXT_INSTRUCTION;
      case 0x8C:
        OPCODE(0x8C)  // ADC A,H
        count += ArithmeticRegister(s, 0x8C);
        NEXT_INSTRUCTION;
      case 0x8D:
        OPCODE(0x8D)  // ADC A,L
        count += ArithmeticRegister(s, 0x8D);
        NEXT_INSTRUCTION;
      case 0x8E:
        OPCODE(0x8E)  // ADC A,(HL)
        count += ArithmeticRegister(s, 0x8E);
        NEXT_INSTRUCTION;
      case 0x8F:
        OPCODE(0x8F)  // ADC A,A
        count += ArithmeticRegister(s, 0x8F);
        NEXT_INSTRUCTION;
      case 0x90:
        OPCODE(0x90)  // SUB B
        count += ArithmeticRegister(s, 0x90);
        NEXT_INSTRUCTION;
      case 0x91:
        OPCODE(0x91)  // SUB C
        count += ArithmeticRegister(s, 0x91);
        NEXT_INSTRUCTION;
      case 0x92:
        OPCODE(0x92)  // SUB D
        count += ArithmeticRegister(s, 0x92);
        NEXT_INSTRUCTION;
      case 0x93:
        OPCODE(0x93)  // SUB E
        count += ArithmeticRegister(s, 0x93);
        NEXT_INSTRUCTION;
      case 0x94:
        OPCODE(0x94)  // SUB H
        count += ArithmeticRegister(s, 0x94);
        NEXT_INSTRUCTION;
      case 0x95:
        OPCODE(0x95)  // SUB L
        count += ArithmeticRegister(s, 0x95);
        NEXT_INSTRUCTION;
      case 0x96:
        OPCODE(0x96)  // SUB (HL)
        count += ArithmeticRegister(s, 0x96);
        NEXT_INSTRUCTION;
      case 0x97:
        OPCODE(0x97)  // SUB A
        count += ArithmeticRegister(s, 0x97);
        NEXT_INSTRUCTION;
      case 0x98:
        OPCODE(0x98)  // SBC A,B
        count += ArithmeticRegister(s, 0x98);
        NEXT_INSTRUCTION;
      case 0x99:
        OPCODE(0x99)  // SBC A,C
        count += ArithmeticRegister(s, 0x99);
        NEXT_INSTRUCTION;
      case 0x9A:
        OPCODE(0x9A)  // SBC A,D
        count += ArithmeticRegister(s, 0x9A);
        NEXT_INSTRUCTION;
      case 0x9B:
        OPCODE(0x9B)  // SBC A,E
        count += ArithmeticRegister(s, 0x9B);
        NEXT_INSTRUCTION;
      case 0x9C:
        OPCODE(0x9C)  // SBC A,H
        count += ArithmeticRegister(s, 0x9C);
        NEXT_INSTRUCTION;
      case 0x9D:
        OPCODE(0x9D)  // SBC A,L
        count += ArithmeticRegister(s, 0x9D);
        NEXT_INSTRUCTION;
      case 0x9E:
        OPCODE(0x9E)  // SBC A,(HL)
        count += ArithmeticRegister(s, 0x9E);
        NEXT_INSTRUCTION;
      case 0x9F:
        OPCODE(0x9F)  // SBC A,A
        count += ArithmeticRegister(s, 0x9F);
        NEXT_INSTRUCTION;
      case 0xA0:
        OPCODE(0xA0)  // AND B
        count += ArithmeticRegister(s, 0xA0);
        NEXT_INSTRUCTION;
      case 0xA1:
        OPCODE(0xA1)  // AND C
        count += ArithmeticRegister(s, 0xA1);
        NEXT_INSTRUCTION;
      case 0xA2:
        OPCODE(0xA2)  // AND D
        count += ArithmeticRegister(s, 0xA2);
        NEXT_INSTRUCTION;
      case 0xA3:
        OPCODE(0xA3)  // AND E
        count += ArithmeticRegister(s, 0xA3);
        NEXT_INSTRUCTION;
      case 0xA4:
        OPCODE(0xA4)  // AND H
        count += ArithmeticRegister(s, 0xA4);
        NEXT_INSTRUCTION;
      case 0xA5:
        OPCODE(0xA5)  // AND L
        count += ArithmeticRegister(s, 0xA5);
        NEXT_INSTRUCTION;
      case 0xA6:
        OPCODE(0xA6)  // AND (HL)
        count += ArithmeticRegister(s, 0xA6);
        NEXT_INSTRUCTION;
      case 0xA7:
        OPCODE(0xA7)  // AND A
        count += ArithmeticRegister(s, 0xA7);
        NEXT_INSTRUCTION;
      case 0xA8:
        OPCODE(0xA8)  // XOR B
        count += ArithmeticRegister(s, 0xA8);
        NEXT_INSTRUCTION;
      case 0xA9:
        OPCODE(0xA9)  // XOR C
        count += ArithmeticRegister(s, 0xA9);
        NEXT_INSTRUCTION;
      case 0xAA:
        OPCODE(0xAA)  // XOR D
        count += ArithmeticRegister(s, 0xAA);
        NEXT_INSTRUCTION;
      case 0xAB:
        OPCODE(0xAB)  // XOR E
        count += ArithmeticRegister(s, 0xAB);
        NEXT_INSTRUCTION;
      case 0xAC:
        OPCODE(0xAC)  // XOR H
        count += ArithmeticRegister(s, 0xAC);
        NEXT_INSTRUCTION;
      case 0xAD:
        OPCODE(0xAD)  // XOR L
        count += ArithmeticRegister(s, 0xAD);
        NEXT_INSTRUCTION;
      case 0xAE:
        OPCODE(0xAE)  // XOR (HL)
        count += ArithmeticRegister(s, 0xAE);
        NEXT_INSTRUCTION;
      case 0xAF:
        OPCODE(0xAF)  // XOR A
        XorA(s);
        count += 4;
        NEXT_INSTRUCTION;
      case 0xB0:
        OPCODE(0xB0)  // OR B
        count += ArithmeticRegister(s, 0xB0);
        NEXT_INSTRUCTION;
      case 0xB1:
        OPCODE(0xB1)  // OR C
        count += ArithmeticRegister(s, 0xB1);
        NEXT_INSTRUCTION;
      case 0xB2:
        OPCODE(0xB2)  // OR D
        count += ArithmeticRegister(s, 0xB2);
        NEXT_INSTRUCTION;
      case 0xB3:
        OPCODE(0xB3)  // OR E
        count += ArithmeticRegister(s, 0xB3);
        NEXT_INSTRUCTION;
      case 0xB4:
        OPCODE(0xB4)  // OR H
        count += ArithmeticRegister(s, 0xB4);
        NEXT_INSTRUCTION;
      case 0xB5:
        OPCODE(0xB5)  // OR L
        count += ArithmeticRegister(s, 0xB5);
        NEXT_INSTRUCTION;
      case 0xB6:
        OPCODE(0xB6)  // OR (HL)
        count += ArithmeticRegister(s, 0xB6);
        NEXT_INSTRUCTION;
      case 0xB7:
        OPCODE(0xB7)  // OR A
        count += ArithmeticRegister(s, 0xB7);
        NEXT_INSTRUCTION;
      case 0xB8:
        OPCODE(0xB8)  // CP B
        count += ArithmeticRegister(s, 0xB8);
        NEXT_INSTRUCTION;
      case 0xB9:
        OPCODE(0xB9)  // CP C
        count += ArithmeticRegister(s, 0xB9);
        NEXT_INSTRUCTION;
      case 0xBA:
        OPCODE(0xBA)  // CP D
        count += ArithmeticRegister(s, 0xBA);
        NEXT_INSTRUCTION;
      case 0xBB:
        OPCODE(0xBB)  // CP E
        count += ArithmeticRegister(s, 0xBB);
        NEXT_INSTRUCTION;
      case 0xBC:
        OPCODE(0xBC)  // CP H
        count += ArithmeticRegister(s, 0xBC);
        NEXT_INSTRUCTION;
      case 0xBD:
        OPCODE(0xBD)  // CP L
        count += ArithmeticRegister(s, 0xBD);
        NEXT_INSTRUCTION;
      case 0xBE:
        OPCODE(0xBE)  // CP (HL)
        count += ArithmeticRegister(s, 0xBE);
        NEXT_INSTRUCTION;
      case 0xBF:
        OPCODE(0xBF)  // CP A
        count += ArithmeticRegister(s, 0xBF);
        NEXT_INSTRUCTION;
      case 0xC0:
        OPCODE(0xC0)  // RET NZ
        count += ReturnIf(s, 0xC0);
        NEXT_INSTRUCTION;
      case 0xC1:
        OPCODE(0xC1)  // POP BC
        SetBC(s, PopWord(s));
        count += 10;
        NEXT_INSTRUCTION;
      case 0xC2:
        OPCODE(0xC2)  // JP NZ,nn
        count += JumpIf(s, 0xC2);
        NEXT_INSTRUCTION;
      case 0xC3:
        OPCODE(0xC3)  // JP nn
        s.pc = PeekWord(s.pc);
        count += 10;
        NEXT_INSTRUCTION;
      case 0xC4:
        OPCODE(0xC4)  // CALL NZ,nn
        count += CallIf(s, 0xC4);
        NEXT_INSTRUCTION;
      case 0xC5:
        OPCODE(0xC5)  // PUSH BC
        PushWord(s, GetBC(s));
        count += 11;
        NEXT_INSTRUCTION;
      case 0xC6:
        OPCODE(0xC6)  // ADD A,n
        count += ArithmeticImmediate(s, 0xC6);
        NEXT_INSTRUCTION;
      case 0xC7:
        OPCODE(0xC7)  // RST 0x00
        Restart(s, 0xC7);
        count += 11;
        NEXT_INSTRUCTION;
      case 0xC8:
        OPCODE(0xC8)  // RET Z
        count += ReturnIf(s, 0xC8);
        NEXT_INSTRUCTION;
      case 0xC9:
        OPCODE(0xC9)  // RET
        PopPC(s);
        count += 10;
        NEXT_INSTRUCTION;
      case 0xCA:
        OPCODE(0xCA)  // JP Z,nn
        count += JumpIf(s, 0xCA);
        NEXT_INSTRUCTION;
      case 0xCB:
        OPCODE(0xCB)  // bit-operation prefix
        count += BitPage(s);
        NEXT_INSTRUCTION;
      case 0xCC:
        OPCODE(0xCC)  // CALL Z,nn
        count += CallIf(s, 0xCC);
        NEXT_INSTRUCTION;
      case 0xCD:
        OPCODE(0xCD)  // CALL nn
        Call(s);
        count += 17;
        NEXT_INSTRUCTION;
      case 0xCE:
        OPCODE(0xCE)  // ADC A,n
        count += ArithmeticImmediate(s, 0xCE);
        NEXT_INSTRUCTION;
      case 0xCF:
        OPCODE(0xCF)  // RST 0x08
        Restart(s, 0xCF);
        count += 11;
        NEXT_INSTRUCTION;
      case 0xD0:
        OPCODE(0xD0)  // RET NC
        count += ReturnIf(s, 0xD0);
        NEXT_INSTRUCTION;
      case 0xD1:
        OPCODE(0xD1)  // POP DE
        s.de = PopWord(s);
        count += 10;
        NEXT_INSTRUCTION;
      case 0xD2:
        OPCODE(0xD2)  // JP NC,nn
        count += JumpIf(s, 0xD2);
        NEXT_INSTRUCTION;
      case 0xD3:
        OPCODE(0xD3)  // OUT (n),A
        PortOut(FetchByte(s), s.a);
        count += 11;
        NEXT_INSTRUCTION;
      case 0xD4:
        OPCODE(0xD4)  // CALL NC,nn
        count += CallIf(s, 0xD4);
        NEXT_INSTRUCTION;
      case 0xD5:
        OPCODE(0xD5)  // PUSH DE
        PushWord(s, s.de);
        count += 11;
        NEXT_INSTRUCTION;
      case 0xD6:
        OPCODE(0xD6)  // SUB n
        count += ArithmeticImmediate(s, 0xD6);
        NEXT_INSTRUCTION;
      case 0xD7:
        OPCODE(0xD7)  // RST 0x10
        Restart(s, 0xD7);
        count += 11;
        NEXT_INSTRUCTION;
      case 0xD8:
        OPCODE(0xD8)  // RET C
        count += ReturnIf(s, 0xD8);
        NEXT_INSTRUCTION;
      case 0xD9:
        OPCODE(0xD9)  // EXX
        Exx(s);
        count += 4;
        NEXT_INSTRUCTION;
      case 0xDA:
        OPCODE(0xDA)  // JP C,nn
        count += JumpIf(s, 0xDA);
        NEXT_INSTRUCTION;
      case 0xDB:
        OPCODE(0xDB)  // IN A,(n)
        InputImmediate(s);
        count += 11;
        NEXT_INSTRUCTION;
      case 0xDC:
        OPCODE(0xDC)  // CALL C,nn
        count += CallIf(s, 0xDC);
        NEXT_INSTRUCTION;
      case 0xDD:
        OPCODE(0xDD)  // IX prefix
        s.idx = s.ix;
        count += IndexPage(s);
        s.ix = s.idx;
        NEXT_INSTRUCTION;
      case 0xDE:
        OPCODE(0xDE)  // SBC A,n
        count += ArithmeticImmediate(s, 0xDE);
        NEXT_INSTRUCTION;
      case 0xDF:
        OPCODE(0xDF)  // RST 0x18
        Restart(s, 0xDF);
        count += 11;
        NEXT_INSTRUCTION;
      case 0xE0:
        OPCODE(0xE0)  // RET PO
        count += ReturnIf(s, 0xE0);
        NEXT_INSTRUCTION;
      case 0xE1:
        OPCODE(0xE1)  // POP HL
        s.hl = PopWord(s);
        count += 10;
        NEXT_INSTRUCTION;
      case 0xE2:
        OPCODE(0xE2)  // JP PO,nn
        count += JumpIf(s, 0xE2);
        NEXT_INSTRUCTION;
      case 0xE3:
        OPCODE(0xE3)  // EX (SP),HL
        ExchangeStackTop(s);
        count += 19;
        NEXT_INSTRUCTION;
      case 0xE4:
        OPCODE(0xE4)  // CALL PO,nn
        count += CallIf(s, 0xE4);
        NEXT_INSTRUCTION;
      case 0xE5:
        OPCODE(0xE5)  // PUSH HL
        PushWord(s, s.hl);
        count += 11;
        NEXT_INSTRUCTION;
      case 0xE6:
        OPCODE(0xE6)  // AND n
        count += ArithmeticImmediate(s, 0xE6);
        NEXT_INSTRUCTION;
      case 0xE7:
        OPCODE(0xE7)  // RST 0x20
        Restart(s, 0xE7);
        count += 11;
        NEXT_INSTRUCTION;
      case 0xE8:
        OPCODE(0xE8)  // RET PE
        count += ReturnIf(s, 0xE8);
        NEXT_INSTRUCTION;
      case 0xE9:
        OPCODE(0xE9)  // JP (HL)
        s.pc = s.hl;
        count += 4;
        NEXT_INSTRUCTION;
      case 0xEA:
        OPCODE(0xEA)  // JP PE,nn
        count += JumpIf(s, 0xEA);
        NEXT_INSTRUCTION;
      case 0xEB:
        OPCODE(0xEB)  // EX DE,HL
        std::swap(s.de, s.hl);
        count += 4;
        NEXT_INSTRUCTION;
      case 0xEC:
        OPCODE(0xEC)  // CALL PE,nn
        count += CallIf(s, 0xEC);
        NEXT_INSTRUCTION;
      case 0xED:
        OPCODE(0xED) {  // extended prefix
          const int prefixAddress = (s.pc - 1) & 0xFFFF;
          count += ExtendedPage(s);
          count = ContinueBlockRepeat(s, budget, count, prefixAddress);
        }
        NEXT_INSTRUCTION;
      case 0xEE:
        OPCODE(0xEE)  // XOR n
        count += ArithmeticImmediate(s, 0xEE);
        NEXT_INSTRUCTION;
      case 0xEF:
        OPCODE(0xEF)  // RST 0x28
        Restart(s, 0xEF);
        count += 11;
        NEXT_INSTRUCTION;
      case 0xF0:
        OPCODE(0xF0)  // RET P
        count += ReturnIf(s, 0xF0);
        NEXT_INSTRUCTION;
      case 0xF1:
        OPCODE(0xF1)  // POP AF
        SetAF(s, PopWord(s));
        count += 10;
        NEXT_INSTRUCTION;
      case 0xF2:
        OPCODE(0xF2)  // JP P,nn
        count += JumpIf(s, 0xF2);
        NEXT_INSTRUCTION;
      case 0xF3:
        OPCODE(0xF3)  // DI
        s.iff1 = 0;
        s.iff2 = 0;
        count += 4;
        NEXT_INSTRUCTION;
      case 0xF4:
        OPCODE(0xF4)  // CALL P,nn
        count += CallIf(s, 0xF4);
        NEXT_INSTRUCTION;
      case 0xF5:
        OPCODE(0xF5)  // PUSH AF
        PushWord(s, GetAF(s));
        count += 11;
        NEXT_INSTRUCTION;
      case 0xF6:
        OPCODE(0xF6)  // OR n
        count += ArithmeticImmediate(s, 0xF6);
        NEXT_INSTRUCTION;
      case 0xF7:
        OPCODE(0xF7)  // RST 0x30
        Restart(s, 0xF7);
        count += 11;
        NEXT_INSTRUCTION;
      case 0xF8:
        OPCODE(0xF8)  // RET M
        count += ReturnIf(s, 0xF8);
        NEXT_INSTRUCTION;
      case 0xF9:
        OPCODE(0xF9)  // LD SP,HL
        s.sp = s.hl;
        count += 6;
        NEXT_INSTRUCTION;
      case 0xFA:
        OPCODE(0xFA)  // JP M,nn
        count += JumpIf(s, 0xFA);
        NEXT_INSTRUCTION;
      case 0xFB:
        OPCODE(0xFB)  // EI
        s.iff1 = 1;
        s.iff2 = 1;
        count += 4;
        NEXT_INSTRUCTION;
      case 0xFC:
        OPCODE(0xFC)  // CALL M,nn
        count += CallIf(s, 0xFC);
        NEXT_INSTRUCTION;
      case 0xFD:
        OPCODE(0xFD)  // IY prefix
        s.idx = s.iy;
        count += IndexPage(s);
        s.iy = s.idx;
        NEXT_INSTRUCTION;
      case 0xFE:
        OPCODE(0xFE)  // CP n
        count += ArithmeticImmediate(s, 0xFE);
        NEXT_INSTRUCTION;
      case 0xFF:
        OPCODE(0xFF)  // RST 0x38
        Restart(s, 0xFF);
        count += 11;
        NEXT_INSTRUCTION;
    }
  } while (budget > count);
#ifdef QUORB_THREADED_DISPATCH
finished:
#endif
  StoreLocalRegisters(s);
  return static_cast<std::int32_t>(count < std::numeric_limits<std::int32_t>::max()
                                       ? count
                                       : std::numeric_limits<std::int32_t>::max());
}
