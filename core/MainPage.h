// The main page: what every unprefixed opcode does, each written once, in opcode order. The
// index pages run these same operations with IX or IY in place of HL (core/IndexPages.h), so
// an instruction that names HL is written here for both.
//
// main_page::Operation<op, Page> carries out opcode op and returns its T-states. Page says
// which register stands where the instruction names HL:
//   OnHL     the main page: HL, H, L and (HL) themselves.
//   OnIndex  after a DD or FD prefix: idx (the copy of IX or IY) for HL, its halves for H and
//            L, and (idx+d) for (HL), its displacement fetched where the (HL) operand is
//            used. In an instruction that also has (idx+d), H and L are themselves
//            (LD H,(IX+d)). The T-states then include the prefix's.
// Which opcodes have an indexed form is IndexFormOf (core/IndexForms.h).
//
// Unprefixed instructions leave the refresh counter alone; only HALT advances it, once for
// every idle cycle after its own.
#pragma once

#include <cstdint>
#include <utility>

#include "core/Arithmetic.h"
#include "core/BitPage.h"
#include "core/BranchTimes.h"
#include "core/CpuState.h"
#include "core/ExtendedPage.h"
#include "core/LoopChecks.h"

struct OnHL {
  static constexpr bool kIndexed = false;
};
struct OnIndex {
  static constexpr bool kIndexed = true;
};

// What HALT and a repeating block instruction need of the execution loop: the budget of the
// call and the count it has reached before the instruction.
struct TimeSlice {
  std::int32_t budget = 0;
  std::int64_t count = 0;
};

// The instruction after a DD or FD prefix, on idx (core/IndexPages.h).
inline int IndexPage(auto& s);

namespace main_page {

// ---- the register that stands for HL ------------------------------------------------------

template <typename Page>
constexpr int Time(int onHL, int onIndex) {
  return Page::kIndexed ? onIndex : onHL;
}

template <typename Page>
inline std::int32_t& HL(auto& s) {
  if constexpr (Page::kIndexed) {
    return s.idx;
  } else {
    return s.hl;
  }
}

// The address of the memory operand: HL, or idx plus the displacement it fetches.
template <typename Page>
inline int MemoryOperand(auto& s) {
  if constexpr (Page::kIndexed) {
    return IndexAddress(s);
  } else {
    return s.hl;
  }
}

// Register field 0..7 but 6 (memory): B C D E H L - A, with H and L the halves of Page's HL.
template <typename Page>
inline int GetByte(auto& s, int field) {
  if constexpr (Page::kIndexed) {
    if (field == 4) return GetIdxH(s);
    if (field == 5) return GetIdxL(s);
  }
  return GetRegister(s, field);
}

template <typename Page>
inline void SetByte(auto& s, int field, int v) {
  if constexpr (Page::kIndexed) {
    if (field == 4) return SetIdxH(s, v);
    if (field == 5) return SetIdxL(s, v);
  }
  SetRegister(s, field, v);
}

// Register pair field: BC DE HL SP, with Page's HL.
template <typename Page>
inline int GetPairOf(auto& s, int field) {
  return (field & 3) == 2 ? HL<Page>(s) : GetPair(s, field);
}

template <typename Page>
inline void SetPairOf(auto& s, int field, int v) {
  if ((field & 3) == 2) {
    HL<Page>(s) = v;
  } else {
    SetPair(s, field, v);
  }
}

inline bool IsMemory(int field) {
  return (field & 7) == 6;
}

// ---- groups decoded by the opcode's fields ----------------------------------------------
// Each is handed its opcode as a constant, so the field decoding folds away at every case.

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

// LD r,r': a memory operand on either side takes one extra read or write cycle, and the
// register on its other side is never an index half.
template <typename Page>
inline int LoadRegister(auto& s, int op) {
  const int to = (op >> 3) & 7;
  const int from = op & 7;
  if (IsMemory(from)) {
    SetRegister(s, to, PeekByte(s, MemoryOperand<Page>(s)));
    return Time<Page>(7, 19);
  }
  if (IsMemory(to)) {
    PokeByte(s, MemoryOperand<Page>(s), GetRegister(s, from));
    return Time<Page>(7, 19);
  }
  SetByte<Page>(s, to, GetByte<Page>(s, from));
  return Time<Page>(4, 9);
}

// LD r,n: for memory the address (with its displacement) comes first, then the immediate.
template <typename Page>
inline int LoadImmediate(auto& s, int op) {
  const int to = (op >> 3) & 7;
  if (IsMemory(to)) {
    const int address = MemoryOperand<Page>(s);
    PokeByte(s, address, FetchByte(s));
    return Time<Page>(10, 19);
  }
  SetByte<Page>(s, to, FetchByte(s));
  return Time<Page>(7, 11);
}

// INC r / DEC r (step +1 or -1): memory is read once, changed, written once.
template <typename Page>
inline int StepRegister(auto& s, int op, int step) {
  const auto change = [&s, step](int v) { return step > 0 ? Inc8(s, v) : Dec8(s, v); };
  const int field = (op >> 3) & 7;
  if (IsMemory(field)) {
    const int address = MemoryOperand<Page>(s);
    PokeByte(s, address, change(PeekByte(s, address)));
    return Time<Page>(11, 23);
  }
  SetByte<Page>(s, field, change(GetByte<Page>(s, field)));
  return Time<Page>(4, 9);
}

template <typename Page>
inline int ArithmeticRegister(auto& s, int op) {
  const int from = op & 7;
  if (IsMemory(from)) {
    Arithmetic(s, op >> 3, PeekByte(s, MemoryOperand<Page>(s)));
    return Time<Page>(7, 19);
  }
  Arithmetic(s, op >> 3, GetByte<Page>(s, from));
  return Time<Page>(4, 9);
}

inline int ArithmeticImmediate(auto& s, int op) {
  Arithmetic(s, op >> 3, FetchByte(s));
  return 7;
}

// XOR A clears A whatever it held, so the flags are those of a zero result: Z and even
// parity set, everything else clear.
inline int XorA(auto& s) {
  s.a = 0;
  s.flagS = 0;
  s.flagZ = 1;
  s.flag5 = 0;
  s.flagH = 0;
  s.flag3 = 0;
  s.flagPV = 1;
  s.flagN = 0;
  s.flagC = 0;
  return 4;
}

template <typename Page>
inline int LoadPairImmediate(auto& s, int op) {
  SetPairOf<Page>(s, op >> 4, FetchWord(s));
  return Time<Page>(10, 14);
}

template <typename Page>
inline int IncrementPair(auto& s, int op) {
  SetPairOf<Page>(s, op >> 4, Inc16(GetPairOf<Page>(s, op >> 4)));
  return Time<Page>(6, 10);
}

template <typename Page>
inline int DecrementPair(auto& s, int op) {
  SetPairOf<Page>(s, op >> 4, Dec16(GetPairOf<Page>(s, op >> 4)));
  return Time<Page>(6, 10);
}

// ADD HL,rr: with an index prefix ADD IX,IX adds IX to itself.
template <typename Page>
inline int AddPair(auto& s, int op) {
  HL<Page>(s) = Add16(s, HL<Page>(s), GetPairOf<Page>(s, op >> 4));
  return Time<Page>(11, 15);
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
    return kJumpRelativeIfTimes.taken;
  }
  SkipOperand(s, 1);
  return kJumpRelativeIfTimes.notTaken;
}

// B counts down without touching the flags; the loop ends when it reaches zero, so B = 0
// on entry runs 256 times.
inline int DecrementJumpNonZero(auto& s) {
  s.b = Dec8NoFlags(s.b);
  if (s.b != 0) {
    JumpRelative(s);
    return kDecrementJumpTimes.taken;
  }
  SkipOperand(s, 1);
  return kDecrementJumpTimes.notTaken;
}

inline int JumpIf(auto& s, int op) {
  if (Condition(s, op >> 3)) {
    NoteBranchTaken(s);
    s.pc = FetchWord(s);
  } else {
    SkipOperand(s, 2);
  }
  return 10;
}

// The return address is pushed before the target is read, so a stack that overlaps the
// operand bytes is seen in that order.
inline int Call(auto& s) {
  const int returnAddress = (s.pc + 2) & 0xFFFF;
  PushWord(s, returnAddress);
  s.pc = FetchWord(s);
  NoteCall(s, (returnAddress - 3) & 0xFFFF, returnAddress, kCallIfTimes.taken);
  return kCallIfTimes.taken;
}

inline int CallIf(auto& s, int op) {
  if (Condition(s, op >> 3)) return Call(s);
  SkipOperand(s, 2);
  return kCallIfTimes.notTaken;
}

inline int Return(auto& s) {
  PopPC(s);
  NoteReturn(s, 10);
  return 10;
}

inline int ReturnIf(auto& s, int op) {
  if (Condition(s, op >> 3)) {
    PopPC(s);
    NoteReturn(s, kReturnIfTimes.taken);
    return kReturnIfTimes.taken;
  }
  return kReturnIfTimes.notTaken;
}

// RST p: a one-byte call to page-zero address 8 * k.
inline int Restart(auto& s, int op) {
  const int returnAddress = s.pc;
  PushPC(s);
  s.pc = op & 0x38;
  NoteCall(s, (returnAddress - 1) & 0xFFFF, returnAddress, 11);
  return 11;
}

// ---- the rest -------------------------------------------------------------------------------

// LD (nn),HL and LD HL,(nn): the low byte at nn, the high byte at nn + 1.
template <typename Page>
inline int StoreHL(auto& s) {
  PokeWord(s, FetchWord(s), HL<Page>(s));
  return Time<Page>(16, 20);
}

template <typename Page>
inline int LoadHL(auto& s) {
  HL<Page>(s) = PeekWord(s, FetchWord(s));
  return Time<Page>(16, 20);
}

// EX (SP),HL: both stack bytes are read before either is written.
template <typename Page>
inline int ExchangeStackTop(auto& s) {
  const int old = HL<Page>(s);
  HL<Page>(s) = PeekWord(s, s.sp);
  PokeWord(s, s.sp, old);
  return Time<Page>(19, 23);
}

// DI and EI set both flip-flops; the machine raises no interrupt, so nothing else follows.
inline int SetInterrupts(auto& s, int enabled) {
  s.iff1 = static_cast<std::uint8_t>(enabled);
  s.iff2 = static_cast<std::uint8_t>(enabled);
  return 4;
}

// IN A,(n) puts A on the upper half of the address bus, so the port number is A * 256 + n.
// No flags change.
inline int InputImmediate(auto& s) {
  const int n = FetchByte(s);
  s.a = PortIn(s, (s.a << 8) | n);
  return 11;
}

// CB: the bit page. After DD or FD the displacement comes before the opcode, and the page's
// operation works on (idx+d): 20 T-states for BIT, 23 for the others.
template <typename Page>
inline int BitPrefix(auto& s) {
  if constexpr (Page::kIndexed) {
    const int address = IndexAddress(s);
    const int op = FetchByte(s);
    IndexBitPage(s, op, address);
    return bit_page::StoresResult(op) ? 23 : 20;
  } else {
    return BitPage(s);
  }
}

// DD and FD: the index page works on idx, a copy of IX or IY, which goes back whatever the
// page did (also after a message, or an opcode given back).
inline int IndexPrefix(auto& s, std::int32_t& index) {
  s.idx = index;
  const int t = IndexPage(s);
  index = s.idx;
  return t;
}

// HALT idles in 4-T-state cycles until the time slice is used up: m cycles, at least one,
// with count + 4m reaching the budget. Every idle cycle after the first is an opcode fetch
// the processor makes on its own, so it refreshes once more. PC already points past the
// HALT, so the next slice resumes after it.
inline std::int64_t Halt(auto& s, TimeSlice slice) {
  const std::int64_t remaining = slice.budget - slice.count;
  const std::int64_t cycles = remaining > 0 ? (remaining + 3) / 4 : 1;
  s.r = static_cast<std::int32_t>((s.r + (cycles - 1)) & 0x7F);
  return 4 * cycles;
}

// LDIR, LDDR, CPIR and CPDR go round by moving pc back onto their own ED prefix, so the
// next instruction is the same two bytes again. While those bytes still read the same
// (they lie outside the display windows and no repetition has written over them) the next
// repetitions run here, each exactly as a fresh fetch would run it: one refresh count, pc
// past both bytes, the extended page's own operation, the same budget test. Their read-map
// marks are already set by the first fetch. Anything else, or a changed opcode, goes back
// to the dispatch. Returns the T-states of the repetitions run here. Each repetition is an
// instruction of its own, so the set is asked before each one as the loop asks it between
// instructions (core/LoopChecks.h).
inline std::int64_t RepeatBlock(auto& s, TimeSlice slice, int op) {
  const int at = s.pc;
  const int next = (at + 1) & 0xFFFF;
  std::int64_t count = slice.count;
  while (slice.budget > count && memory[at] == 0xED && memory[next] == op) {
    if (!NextInstruction(s, count)) break;
    s.r = (s.r + 1) & 0x7F;
    s.pc = (at + 2) & 0xFFFF;
    count += extended_page::Operation(s, op);
    if (s.pc != at) break;
  }
  return count - slice.count;
}

// The ED prefix. pc back on the prefix afterwards means a block instruction repeats; the
// repeats that only move and compare memory go round in RepeatBlock, each opcode handed on
// as a constant so that its step folds in.
inline std::int64_t ExtendedPrefix(auto& s, TimeSlice slice) {
  const int prefixAddress = (s.pc - 1) & 0xFFFF;
  const int t = ExtendedPage(s);
  const int at = s.pc;
  if (at != prefixAddress || IsDisplayWindowAddress(at) ||
      IsDisplayWindowAddress((at + 1) & 0xFFFF)) {
    return t;
  }
  const TimeSlice rest{slice.budget, slice.count + t};
  switch (memory[(at + 1) & 0xFFFF]) {
    case 0xB0: return t + RepeatBlock(s, rest, 0xB0);  // LDIR
    case 0xB1: return t + RepeatBlock(s, rest, 0xB1);  // CPIR
    case 0xB8: return t + RepeatBlock(s, rest, 0xB8);  // LDDR
    case 0xB9: return t + RepeatBlock(s, rest, 0xB9);  // CPDR
    default: return t;
  }
}

// ---- the page -------------------------------------------------------------------------------

// Opcode op on Page's HL; returns its T-states. Cases that name no HL are the main page's
// alone (IndexFormOf gives them back), so they count for it only.
template <int op, typename Page>
inline std::int64_t Operation(auto& s, TimeSlice slice) {
  switch (op) {
    case 0x00: return 4;                                             // NOP
    case 0x01: return LoadPairImmediate<Page>(s, op);                // LD BC,nn
    case 0x02: PokeByte(s, GetBC(s), s.a); return 7;                 // LD (BC),A
    case 0x03: return IncrementPair<Page>(s, op);                    // INC BC
    case 0x04: return StepRegister<Page>(s, op, +1);                 // INC B
    case 0x05: return StepRegister<Page>(s, op, -1);                 // DEC B
    case 0x06: return LoadImmediate<Page>(s, op);                    // LD B,n
    case 0x07: Rlca(s); return 4;                                    // RLCA
    case 0x08: ExAF(s); return 4;                                    // EX AF,AF'
    case 0x09: return AddPair<Page>(s, op);                          // ADD HL,BC
    case 0x0A: s.a = PeekByte(s, GetBC(s)); return 7;                // LD A,(BC)
    case 0x0B: return DecrementPair<Page>(s, op);                    // DEC BC
    case 0x0C: return StepRegister<Page>(s, op, +1);                 // INC C
    case 0x0D: return StepRegister<Page>(s, op, -1);                 // DEC C
    case 0x0E: return LoadImmediate<Page>(s, op);                    // LD C,n
    case 0x0F: Rrca(s); return 4;                                    // RRCA
    case 0x10: return DecrementJumpNonZero(s);                       // DJNZ e
    case 0x11: return LoadPairImmediate<Page>(s, op);                // LD DE,nn
    case 0x12: PokeByte(s, s.de, s.a); return 7;                     // LD (DE),A
    case 0x13: return IncrementPair<Page>(s, op);                    // INC DE
    case 0x14: return StepRegister<Page>(s, op, +1);                 // INC D
    case 0x15: return StepRegister<Page>(s, op, -1);                 // DEC D
    case 0x16: return LoadImmediate<Page>(s, op);                    // LD D,n
    case 0x17: Rla(s); return 4;                                     // RLA
    case 0x18: JumpRelative(s); return 12;                           // JR e
    case 0x19: return AddPair<Page>(s, op);                          // ADD HL,DE
    case 0x1A: s.a = PeekByte(s, s.de); return 7;                    // LD A,(DE)
    case 0x1B: return DecrementPair<Page>(s, op);                    // DEC DE
    case 0x1C: return StepRegister<Page>(s, op, +1);                 // INC E
    case 0x1D: return StepRegister<Page>(s, op, -1);                 // DEC E
    case 0x1E: return LoadImmediate<Page>(s, op);                    // LD E,n
    case 0x1F: Rra(s); return 4;                                     // RRA
    case 0x20: return JumpRelativeIf(s, op);                         // JR NZ,e
    case 0x21: return LoadPairImmediate<Page>(s, op);                // LD HL,nn
    case 0x22: return StoreHL<Page>(s);                              // LD (nn),HL
    case 0x23: return IncrementPair<Page>(s, op);                    // INC HL
    case 0x24: return StepRegister<Page>(s, op, +1);                 // INC H
    case 0x25: return StepRegister<Page>(s, op, -1);                 // DEC H
    case 0x26: return LoadImmediate<Page>(s, op);                    // LD H,n
    case 0x27: Daa(s); return 4;                                     // DAA
    case 0x28: return JumpRelativeIf(s, op);                         // JR Z,e
    case 0x29: return AddPair<Page>(s, op);                          // ADD HL,HL
    case 0x2A: return LoadHL<Page>(s);                               // LD HL,(nn)
    case 0x2B: return DecrementPair<Page>(s, op);                    // DEC HL
    case 0x2C: return StepRegister<Page>(s, op, +1);                 // INC L
    case 0x2D: return StepRegister<Page>(s, op, -1);                 // DEC L
    case 0x2E: return LoadImmediate<Page>(s, op);                    // LD L,n
    case 0x2F: Cpl(s); return 4;                                     // CPL
    case 0x30: return JumpRelativeIf(s, op);                         // JR NC,e
    case 0x31: return LoadPairImmediate<Page>(s, op);                // LD SP,nn
    case 0x32: PokeByte(s, FetchWord(s), s.a); return 13;            // LD (nn),A
    case 0x33: return IncrementPair<Page>(s, op);                    // INC SP
    case 0x34: return StepRegister<Page>(s, op, +1);                 // INC (HL)
    case 0x35: return StepRegister<Page>(s, op, -1);                 // DEC (HL)
    case 0x36: return LoadImmediate<Page>(s, op);                    // LD (HL),n
    case 0x37: Scf(s); return 4;                                     // SCF
    case 0x38: return JumpRelativeIf(s, op);                         // JR C,e
    case 0x39: return AddPair<Page>(s, op);                          // ADD HL,SP
    case 0x3A: s.a = PeekByte(s, FetchWord(s)); return 13;           // LD A,(nn)
    case 0x3B: return DecrementPair<Page>(s, op);                    // DEC SP
    case 0x3C: return StepRegister<Page>(s, op, +1);                 // INC A
    case 0x3D: return StepRegister<Page>(s, op, -1);                 // DEC A
    case 0x3E: return LoadImmediate<Page>(s, op);                    // LD A,n
    case 0x3F: Ccf(s); return 4;                                     // CCF
    case 0x40: return LoadRegister<Page>(s, op);                     // LD B,B
    case 0x41: return LoadRegister<Page>(s, op);                     // LD B,C
    case 0x42: return LoadRegister<Page>(s, op);                     // LD B,D
    case 0x43: return LoadRegister<Page>(s, op);                     // LD B,E
    case 0x44: return LoadRegister<Page>(s, op);                     // LD B,H
    case 0x45: return LoadRegister<Page>(s, op);                     // LD B,L
    case 0x46: return LoadRegister<Page>(s, op);                     // LD B,(HL)
    case 0x47: return LoadRegister<Page>(s, op);                     // LD B,A
    case 0x48: return LoadRegister<Page>(s, op);                     // LD C,B
    case 0x49: return LoadRegister<Page>(s, op);                     // LD C,C
    case 0x4A: return LoadRegister<Page>(s, op);                     // LD C,D
    case 0x4B: return LoadRegister<Page>(s, op);                     // LD C,E
    case 0x4C: return LoadRegister<Page>(s, op);                     // LD C,H
    case 0x4D: return LoadRegister<Page>(s, op);                     // LD C,L
    case 0x4E: return LoadRegister<Page>(s, op);                     // LD C,(HL)
    case 0x4F: return LoadRegister<Page>(s, op);                     // LD C,A
    case 0x50: return LoadRegister<Page>(s, op);                     // LD D,B
    case 0x51: return LoadRegister<Page>(s, op);                     // LD D,C
    case 0x52: return LoadRegister<Page>(s, op);                     // LD D,D
    case 0x53: return LoadRegister<Page>(s, op);                     // LD D,E
    case 0x54: return LoadRegister<Page>(s, op);                     // LD D,H
    case 0x55: return LoadRegister<Page>(s, op);                     // LD D,L
    case 0x56: return LoadRegister<Page>(s, op);                     // LD D,(HL)
    case 0x57: return LoadRegister<Page>(s, op);                     // LD D,A
    case 0x58: return LoadRegister<Page>(s, op);                     // LD E,B
    case 0x59: return LoadRegister<Page>(s, op);                     // LD E,C
    case 0x5A: return LoadRegister<Page>(s, op);                     // LD E,D
    case 0x5B: return LoadRegister<Page>(s, op);                     // LD E,E
    case 0x5C: return LoadRegister<Page>(s, op);                     // LD E,H
    case 0x5D: return LoadRegister<Page>(s, op);                     // LD E,L
    case 0x5E: return LoadRegister<Page>(s, op);                     // LD E,(HL)
    case 0x5F: return LoadRegister<Page>(s, op);                     // LD E,A
    case 0x60: return LoadRegister<Page>(s, op);                     // LD H,B
    case 0x61: return LoadRegister<Page>(s, op);                     // LD H,C
    case 0x62: return LoadRegister<Page>(s, op);                     // LD H,D
    case 0x63: return LoadRegister<Page>(s, op);                     // LD H,E
    case 0x64: return LoadRegister<Page>(s, op);                     // LD H,H
    case 0x65: return LoadRegister<Page>(s, op);                     // LD H,L
    case 0x66: return LoadRegister<Page>(s, op);                     // LD H,(HL)
    case 0x67: return LoadRegister<Page>(s, op);                     // LD H,A
    case 0x68: return LoadRegister<Page>(s, op);                     // LD L,B
    case 0x69: return LoadRegister<Page>(s, op);                     // LD L,C
    case 0x6A: return LoadRegister<Page>(s, op);                     // LD L,D
    case 0x6B: return LoadRegister<Page>(s, op);                     // LD L,E
    case 0x6C: return LoadRegister<Page>(s, op);                     // LD L,H
    case 0x6D: return LoadRegister<Page>(s, op);                     // LD L,L
    case 0x6E: return LoadRegister<Page>(s, op);                     // LD L,(HL)
    case 0x6F: return LoadRegister<Page>(s, op);                     // LD L,A
    case 0x70: return LoadRegister<Page>(s, op);                     // LD (HL),B
    case 0x71: return LoadRegister<Page>(s, op);                     // LD (HL),C
    case 0x72: return LoadRegister<Page>(s, op);                     // LD (HL),D
    case 0x73: return LoadRegister<Page>(s, op);                     // LD (HL),E
    case 0x74: return LoadRegister<Page>(s, op);                     // LD (HL),H
    case 0x75: return LoadRegister<Page>(s, op);                     // LD (HL),L
    case 0x76: return Halt(s, slice);                                // HALT
    case 0x77: return LoadRegister<Page>(s, op);                     // LD (HL),A
    case 0x78: return LoadRegister<Page>(s, op);                     // LD A,B
    case 0x79: return LoadRegister<Page>(s, op);                     // LD A,C
    case 0x7A: return LoadRegister<Page>(s, op);                     // LD A,D
    case 0x7B: return LoadRegister<Page>(s, op);                     // LD A,E
    case 0x7C: return LoadRegister<Page>(s, op);                     // LD A,H
    case 0x7D: return LoadRegister<Page>(s, op);                     // LD A,L
    case 0x7E: return LoadRegister<Page>(s, op);                     // LD A,(HL)
    case 0x7F: return LoadRegister<Page>(s, op);                     // LD A,A
    case 0x80: return ArithmeticRegister<Page>(s, op);               // ADD A,B
    case 0x81: return ArithmeticRegister<Page>(s, op);               // ADD A,C
    case 0x82: return ArithmeticRegister<Page>(s, op);               // ADD A,D
    case 0x83: return ArithmeticRegister<Page>(s, op);               // ADD A,E
    case 0x84: return ArithmeticRegister<Page>(s, op);               // ADD A,H
    case 0x85: return ArithmeticRegister<Page>(s, op);               // ADD A,L
    case 0x86: return ArithmeticRegister<Page>(s, op);               // ADD A,(HL)
    case 0x87: return ArithmeticRegister<Page>(s, op);               // ADD A,A
    case 0x88: return ArithmeticRegister<Page>(s, op);               // ADC A,B
    case 0x89: return ArithmeticRegister<Page>(s, op);               // ADC A,C
    case 0x8A: return ArithmeticRegister<Page>(s, op);               // ADC A,D
    case 0x8B: return ArithmeticRegister<Page>(s, op);               // ADC A,E
    case 0x8C: return ArithmeticRegister<Page>(s, op);               // ADC A,H
    case 0x8D: return ArithmeticRegister<Page>(s, op);               // ADC A,L
    case 0x8E: return ArithmeticRegister<Page>(s, op);               // ADC A,(HL)
    case 0x8F: return ArithmeticRegister<Page>(s, op);               // ADC A,A
    case 0x90: return ArithmeticRegister<Page>(s, op);               // SUB B
    case 0x91: return ArithmeticRegister<Page>(s, op);               // SUB C
    case 0x92: return ArithmeticRegister<Page>(s, op);               // SUB D
    case 0x93: return ArithmeticRegister<Page>(s, op);               // SUB E
    case 0x94: return ArithmeticRegister<Page>(s, op);               // SUB H
    case 0x95: return ArithmeticRegister<Page>(s, op);               // SUB L
    case 0x96: return ArithmeticRegister<Page>(s, op);               // SUB (HL)
    case 0x97: return ArithmeticRegister<Page>(s, op);               // SUB A
    case 0x98: return ArithmeticRegister<Page>(s, op);               // SBC A,B
    case 0x99: return ArithmeticRegister<Page>(s, op);               // SBC A,C
    case 0x9A: return ArithmeticRegister<Page>(s, op);               // SBC A,D
    case 0x9B: return ArithmeticRegister<Page>(s, op);               // SBC A,E
    case 0x9C: return ArithmeticRegister<Page>(s, op);               // SBC A,H
    case 0x9D: return ArithmeticRegister<Page>(s, op);               // SBC A,L
    case 0x9E: return ArithmeticRegister<Page>(s, op);               // SBC A,(HL)
    case 0x9F: return ArithmeticRegister<Page>(s, op);               // SBC A,A
    case 0xA0: return ArithmeticRegister<Page>(s, op);               // AND B
    case 0xA1: return ArithmeticRegister<Page>(s, op);               // AND C
    case 0xA2: return ArithmeticRegister<Page>(s, op);               // AND D
    case 0xA3: return ArithmeticRegister<Page>(s, op);               // AND E
    case 0xA4: return ArithmeticRegister<Page>(s, op);               // AND H
    case 0xA5: return ArithmeticRegister<Page>(s, op);               // AND L
    case 0xA6: return ArithmeticRegister<Page>(s, op);               // AND (HL)
    case 0xA7: return ArithmeticRegister<Page>(s, op);               // AND A
    case 0xA8: return ArithmeticRegister<Page>(s, op);               // XOR B
    case 0xA9: return ArithmeticRegister<Page>(s, op);               // XOR C
    case 0xAA: return ArithmeticRegister<Page>(s, op);               // XOR D
    case 0xAB: return ArithmeticRegister<Page>(s, op);               // XOR E
    case 0xAC: return ArithmeticRegister<Page>(s, op);               // XOR H
    case 0xAD: return ArithmeticRegister<Page>(s, op);               // XOR L
    case 0xAE: return ArithmeticRegister<Page>(s, op);               // XOR (HL)
    case 0xAF: return XorA(s);                                       // XOR A
    case 0xB0: return ArithmeticRegister<Page>(s, op);               // OR B
    case 0xB1: return ArithmeticRegister<Page>(s, op);               // OR C
    case 0xB2: return ArithmeticRegister<Page>(s, op);               // OR D
    case 0xB3: return ArithmeticRegister<Page>(s, op);               // OR E
    case 0xB4: return ArithmeticRegister<Page>(s, op);               // OR H
    case 0xB5: return ArithmeticRegister<Page>(s, op);               // OR L
    case 0xB6: return ArithmeticRegister<Page>(s, op);               // OR (HL)
    case 0xB7: return ArithmeticRegister<Page>(s, op);               // OR A
    case 0xB8: return ArithmeticRegister<Page>(s, op);               // CP B
    case 0xB9: return ArithmeticRegister<Page>(s, op);               // CP C
    case 0xBA: return ArithmeticRegister<Page>(s, op);               // CP D
    case 0xBB: return ArithmeticRegister<Page>(s, op);               // CP E
    case 0xBC: return ArithmeticRegister<Page>(s, op);               // CP H
    case 0xBD: return ArithmeticRegister<Page>(s, op);               // CP L
    case 0xBE: return ArithmeticRegister<Page>(s, op);               // CP (HL)
    case 0xBF: return ArithmeticRegister<Page>(s, op);               // CP A
    case 0xC0: return ReturnIf(s, op);                               // RET NZ
    case 0xC1: SetBC(s, PopWord(s)); return 10;                      // POP BC
    case 0xC2: return JumpIf(s, op);                                 // JP NZ,nn
    case 0xC3: s.pc = FetchWord(s); return 10;                       // JP nn
    case 0xC4: return CallIf(s, op);                                 // CALL NZ,nn
    case 0xC5: PushWord(s, GetBC(s)); return 11;                     // PUSH BC
    case 0xC6: return ArithmeticImmediate(s, op);                    // ADD A,n
    case 0xC7: return Restart(s, op);                                // RST 0x00
    case 0xC8: return ReturnIf(s, op);                               // RET Z
    case 0xC9: return Return(s);                                     // RET
    case 0xCA: return JumpIf(s, op);                                 // JP Z,nn
    case 0xCB: return BitPrefix<Page>(s);                            // bit-operation prefix
    case 0xCC: return CallIf(s, op);                                 // CALL Z,nn
    case 0xCD: return Call(s);                                       // CALL nn
    case 0xCE: return ArithmeticImmediate(s, op);                    // ADC A,n
    case 0xCF: return Restart(s, op);                                // RST 0x08
    case 0xD0: return ReturnIf(s, op);                               // RET NC
    case 0xD1: s.de = PopWord(s); return 10;                         // POP DE
    case 0xD2: return JumpIf(s, op);                                 // JP NC,nn
    case 0xD3: PortOut(s, FetchByte(s), s.a); return 11;             // OUT (n),A
    case 0xD4: return CallIf(s, op);                                 // CALL NC,nn
    case 0xD5: PushWord(s, s.de); return 11;                         // PUSH DE
    case 0xD6: return ArithmeticImmediate(s, op);                    // SUB n
    case 0xD7: return Restart(s, op);                                // RST 0x10
    case 0xD8: return ReturnIf(s, op);                               // RET C
    case 0xD9: Exx(s); return 4;                                     // EXX
    case 0xDA: return JumpIf(s, op);                                 // JP C,nn
    case 0xDB: return InputImmediate(s);                             // IN A,(n)
    case 0xDC: return CallIf(s, op);                                 // CALL C,nn
    case 0xDD: return IndexPrefix(s, s.ix);                          // IX prefix
    case 0xDE: return ArithmeticImmediate(s, op);                    // SBC A,n
    case 0xDF: return Restart(s, op);                                // RST 0x18
    case 0xE0: return ReturnIf(s, op);                               // RET PO
    case 0xE1: HL<Page>(s) = PopWord(s); return Time<Page>(10, 14);  // POP HL
    case 0xE2: return JumpIf(s, op);                                 // JP PO,nn
    case 0xE3: return ExchangeStackTop<Page>(s);                     // EX (SP),HL
    case 0xE4: return CallIf(s, op);                                 // CALL PO,nn
    case 0xE5: PushWord(s, HL<Page>(s)); return Time<Page>(11, 15);  // PUSH HL
    case 0xE6: return ArithmeticImmediate(s, op);                    // AND n
    case 0xE7: return Restart(s, op);                                // RST 0x20
    case 0xE8: return ReturnIf(s, op);                               // RET PE
    case 0xE9: s.pc = HL<Page>(s); return Time<Page>(4, 8);          // JP (HL)
    case 0xEA: return JumpIf(s, op);                                 // JP PE,nn
    case 0xEB: std::swap(s.de, s.hl); return 4;                      // EX DE,HL
    case 0xEC: return CallIf(s, op);                                 // CALL PE,nn
    case 0xED: return ExtendedPrefix(s, slice);                      // extended prefix
    case 0xEE: return ArithmeticImmediate(s, op);                    // XOR n
    case 0xEF: return Restart(s, op);                                // RST 0x28
    case 0xF0: return ReturnIf(s, op);                               // RET P
    case 0xF1: SetAF(s, PopWord(s)); return 10;                      // POP AF
    case 0xF2: return JumpIf(s, op);                                 // JP P,nn
    case 0xF3: return SetInterrupts(s, 0);                           // DI
    case 0xF4: return CallIf(s, op);                                 // CALL P,nn
    case 0xF5: PushWord(s, GetAF(s)); return 11;                     // PUSH AF
    case 0xF6: return ArithmeticImmediate(s, op);                    // OR n
    case 0xF7: return Restart(s, op);                                // RST 0x30
    case 0xF8: return ReturnIf(s, op);                               // RET M
    case 0xF9: s.sp = HL<Page>(s); return Time<Page>(6, 10);         // LD SP,HL
    case 0xFA: return JumpIf(s, op);                                 // JP M,nn
    case 0xFB: return SetInterrupts(s, 1);                           // EI
    case 0xFC: return CallIf(s, op);                                 // CALL M,nn
    case 0xFD: return IndexPrefix(s, s.iy);                          // IY prefix
    case 0xFE: return ArithmeticImmediate(s, op);                    // CP n
    case 0xFF: return Restart(s, op);                                // RST 0x38
  }
}

}  // namespace main_page
