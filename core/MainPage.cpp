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
  int e = FetchByte(s);
  if (e >= 0x80) e -= 256;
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

}  // namespace

// Flattened: every primitive, bus access, flag operation and prefixed page is inlined into
// the one loop, which works on a copy of the register record held in locals. The copy goes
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
  do {
    switch (FetchByte(s)) {
      case 0x00:  // NOP
        count += 4;
        break;
      case 0x01:  // LD BC,nn
        count += LoadPairImmediate(s, 0x01);
        break;
      case 0x02:  // LD (BC),A
        PokeByte(GetBC(s), s.a);
        count += 7;
        break;
      case 0x03:  // INC BC
        count += IncrementPair(s, 0x03);
        break;
      case 0x04:  // INC B
        count += IncrementRegister(s, 0x04);
        break;
      case 0x05:  // DEC B
        count += DecrementRegister(s, 0x05);
        break;
      case 0x06:  // LD B,n
        count += LoadImmediate(s, 0x06);
        break;
      case 0x07:  // RLCA
        Rlca(s);
        count += 4;
        break;
      case 0x08:  // EX AF,AF'
        ExAF(s);
        count += 4;
        break;
      case 0x09:  // ADD HL,BC
        count += AddPair(s, 0x09);
        break;
      case 0x0A:  // LD A,(BC)
        s.a = PeekByte(GetBC(s));
        count += 7;
        break;
      case 0x0B:  // DEC BC
        count += DecrementPair(s, 0x0B);
        break;
      case 0x0C:  // INC C
        count += IncrementRegister(s, 0x0C);
        break;
      case 0x0D:  // DEC C
        count += DecrementRegister(s, 0x0D);
        break;
      case 0x0E:  // LD C,n
        count += LoadImmediate(s, 0x0E);
        break;
      case 0x0F:  // RRCA
        Rrca(s);
        count += 4;
        break;
      case 0x10:  // DJNZ e
        count += DecrementJumpNonZero(s);
        break;
      case 0x11:  // LD DE,nn
        count += LoadPairImmediate(s, 0x11);
        break;
      case 0x12:  // LD (DE),A
        PokeByte(s.de, s.a);
        count += 7;
        break;
      case 0x13:  // INC DE
        count += IncrementPair(s, 0x13);
        break;
      case 0x14:  // INC D
        count += IncrementRegister(s, 0x14);
        break;
      case 0x15:  // DEC D
        count += DecrementRegister(s, 0x15);
        break;
      case 0x16:  // LD D,n
        count += LoadImmediate(s, 0x16);
        break;
      case 0x17:  // RLA
        Rla(s);
        count += 4;
        break;
      case 0x18:  // JR e
        JumpRelative(s);
        count += 12;
        break;
      case 0x19:  // ADD HL,DE
        count += AddPair(s, 0x19);
        break;
      case 0x1A:  // LD A,(DE)
        s.a = PeekByte(s.de);
        count += 7;
        break;
      case 0x1B:  // DEC DE
        count += DecrementPair(s, 0x1B);
        break;
      case 0x1C:  // INC E
        count += IncrementRegister(s, 0x1C);
        break;
      case 0x1D:  // DEC E
        count += DecrementRegister(s, 0x1D);
        break;
      case 0x1E:  // LD E,n
        count += LoadImmediate(s, 0x1E);
        break;
      case 0x1F:  // RRA
        Rra(s);
        count += 4;
        break;
      case 0x20:  // JR NZ,e
        count += JumpRelativeIf(s, 0x20);
        break;
      case 0x21:  // LD HL,nn
        count += LoadPairImmediate(s, 0x21);
        break;
      case 0x22:  // LD (nn),HL
        PokeWord(FetchWord(s), s.hl);
        count += 16;
        break;
      case 0x23:  // INC HL
        count += IncrementPair(s, 0x23);
        break;
      case 0x24:  // INC H
        count += IncrementRegister(s, 0x24);
        break;
      case 0x25:  // DEC H
        count += DecrementRegister(s, 0x25);
        break;
      case 0x26:  // LD H,n
        count += LoadImmediate(s, 0x26);
        break;
      case 0x27:  // DAA
        Daa(s);
        count += 4;
        break;
      case 0x28:  // JR Z,e
        count += JumpRelativeIf(s, 0x28);
        break;
      case 0x29:  // ADD HL,HL
        count += AddPair(s, 0x29);
        break;
      case 0x2A:  // LD HL,(nn)
        s.hl = PeekWord(FetchWord(s));
        count += 16;
        break;
      case 0x2B:  // DEC HL
        count += DecrementPair(s, 0x2B);
        break;
      case 0x2C:  // INC L
        count += IncrementRegister(s, 0x2C);
        break;
      case 0x2D:  // DEC L
        count += DecrementRegister(s, 0x2D);
        break;
      case 0x2E:  // LD L,n
        count += LoadImmediate(s, 0x2E);
        break;
      case 0x2F:  // CPL
        Cpl(s);
        count += 4;
        break;
      case 0x30:  // JR NC,e
        count += JumpRelativeIf(s, 0x30);
        break;
      case 0x31:  // LD SP,nn
        count += LoadPairImmediate(s, 0x31);
        break;
      case 0x32:  // LD (nn),A
        PokeByte(FetchWord(s), s.a);
        count += 13;
        break;
      case 0x33:  // INC SP
        count += IncrementPair(s, 0x33);
        break;
      case 0x34:  // INC (HL)
        count += IncrementRegister(s, 0x34);
        break;
      case 0x35:  // DEC (HL)
        count += DecrementRegister(s, 0x35);
        break;
      case 0x36:  // LD (HL),n
        count += LoadImmediate(s, 0x36);
        break;
      case 0x37:  // SCF
        Scf(s);
        count += 4;
        break;
      case 0x38:  // JR C,e
        count += JumpRelativeIf(s, 0x38);
        break;
      case 0x39:  // ADD HL,SP
        count += AddPair(s, 0x39);
        break;
      case 0x3A:  // LD A,(nn)
        s.a = PeekByte(FetchWord(s));
        count += 13;
        break;
      case 0x3B:  // DEC SP
        count += DecrementPair(s, 0x3B);
        break;
      case 0x3C:  // INC A
        count += IncrementRegister(s, 0x3C);
        break;
      case 0x3D:  // DEC A
        count += DecrementRegister(s, 0x3D);
        break;
      case 0x3E:  // LD A,n
        count += LoadImmediate(s, 0x3E);
        break;
      case 0x3F:  // CCF
        Ccf(s);
        count += 4;
        break;
      case 0x40:  // LD B,B
        count += LoadRegister(s, 0x40);
        break;
      case 0x41:  // LD B,C
        count += LoadRegister(s, 0x41);
        break;
      case 0x42:  // LD B,D
        count += LoadRegister(s, 0x42);
        break;
      case 0x43:  // LD B,E
        count += LoadRegister(s, 0x43);
        break;
      case 0x44:  // LD B,H
        count += LoadRegister(s, 0x44);
        break;
      case 0x45:  // LD B,L
        count += LoadRegister(s, 0x45);
        break;
      case 0x46:  // LD B,(HL)
        count += LoadRegister(s, 0x46);
        break;
      case 0x47:  // LD B,A
        count += LoadRegister(s, 0x47);
        break;
      case 0x48:  // LD C,B
        count += LoadRegister(s, 0x48);
        break;
      case 0x49:  // LD C,C
        count += LoadRegister(s, 0x49);
        break;
      case 0x4A:  // LD C,D
        count += LoadRegister(s, 0x4A);
        break;
      case 0x4B:  // LD C,E
        count += LoadRegister(s, 0x4B);
        break;
      case 0x4C:  // LD C,H
        count += LoadRegister(s, 0x4C);
        break;
      case 0x4D:  // LD C,L
        count += LoadRegister(s, 0x4D);
        break;
      case 0x4E:  // LD C,(HL)
        count += LoadRegister(s, 0x4E);
        break;
      case 0x4F:  // LD C,A
        count += LoadRegister(s, 0x4F);
        break;
      case 0x50:  // LD D,B
        count += LoadRegister(s, 0x50);
        break;
      case 0x51:  // LD D,C
        count += LoadRegister(s, 0x51);
        break;
      case 0x52:  // LD D,D
        count += LoadRegister(s, 0x52);
        break;
      case 0x53:  // LD D,E
        count += LoadRegister(s, 0x53);
        break;
      case 0x54:  // LD D,H
        count += LoadRegister(s, 0x54);
        break;
      case 0x55:  // LD D,L
        count += LoadRegister(s, 0x55);
        break;
      case 0x56:  // LD D,(HL)
        count += LoadRegister(s, 0x56);
        break;
      case 0x57:  // LD D,A
        count += LoadRegister(s, 0x57);
        break;
      case 0x58:  // LD E,B
        count += LoadRegister(s, 0x58);
        break;
      case 0x59:  // LD E,C
        count += LoadRegister(s, 0x59);
        break;
      case 0x5A:  // LD E,D
        count += LoadRegister(s, 0x5A);
        break;
      case 0x5B:  // LD E,E
        count += LoadRegister(s, 0x5B);
        break;
      case 0x5C:  // LD E,H
        count += LoadRegister(s, 0x5C);
        break;
      case 0x5D:  // LD E,L
        count += LoadRegister(s, 0x5D);
        break;
      case 0x5E:  // LD E,(HL)
        count += LoadRegister(s, 0x5E);
        break;
      case 0x5F:  // LD E,A
        count += LoadRegister(s, 0x5F);
        break;
      case 0x60:  // LD H,B
        count += LoadRegister(s, 0x60);
        break;
      case 0x61:  // LD H,C
        count += LoadRegister(s, 0x61);
        break;
      case 0x62:  // LD H,D
        count += LoadRegister(s, 0x62);
        break;
      case 0x63:  // LD H,E
        count += LoadRegister(s, 0x63);
        break;
      case 0x64:  // LD H,H
        count += LoadRegister(s, 0x64);
        break;
      case 0x65:  // LD H,L
        count += LoadRegister(s, 0x65);
        break;
      case 0x66:  // LD H,(HL)
        count += LoadRegister(s, 0x66);
        break;
      case 0x67:  // LD H,A
        count += LoadRegister(s, 0x67);
        break;
      case 0x68:  // LD L,B
        count += LoadRegister(s, 0x68);
        break;
      case 0x69:  // LD L,C
        count += LoadRegister(s, 0x69);
        break;
      case 0x6A:  // LD L,D
        count += LoadRegister(s, 0x6A);
        break;
      case 0x6B:  // LD L,E
        count += LoadRegister(s, 0x6B);
        break;
      case 0x6C:  // LD L,H
        count += LoadRegister(s, 0x6C);
        break;
      case 0x6D:  // LD L,L
        count += LoadRegister(s, 0x6D);
        break;
      case 0x6E:  // LD L,(HL)
        count += LoadRegister(s, 0x6E);
        break;
      case 0x6F:  // LD L,A
        count += LoadRegister(s, 0x6F);
        break;
      case 0x70:  // LD (HL),B
        count += LoadRegister(s, 0x70);
        break;
      case 0x71:  // LD (HL),C
        count += LoadRegister(s, 0x71);
        break;
      case 0x72:  // LD (HL),D
        count += LoadRegister(s, 0x72);
        break;
      case 0x73:  // LD (HL),E
        count += LoadRegister(s, 0x73);
        break;
      case 0x74:  // LD (HL),H
        count += LoadRegister(s, 0x74);
        break;
      case 0x75:  // LD (HL),L
        count += LoadRegister(s, 0x75);
        break;
      case 0x76:  // HALT
        count += Halt(s, budget, count);
        break;
      case 0x77:  // LD (HL),A
        count += LoadRegister(s, 0x77);
        break;
      case 0x78:  // LD A,B
        count += LoadRegister(s, 0x78);
        break;
      case 0x79:  // LD A,C
        count += LoadRegister(s, 0x79);
        break;
      case 0x7A:  // LD A,D
        count += LoadRegister(s, 0x7A);
        break;
      case 0x7B:  // LD A,E
        count += LoadRegister(s, 0x7B);
        break;
      case 0x7C:  // LD A,H
        count += LoadRegister(s, 0x7C);
        break;
      case 0x7D:  // LD A,L
        count += LoadRegister(s, 0x7D);
        break;
      case 0x7E:  // LD A,(HL)
        count += LoadRegister(s, 0x7E);
        break;
      case 0x7F:  // LD A,A
        count += LoadRegister(s, 0x7F);
        break;
      case 0x80:  // ADD A,B
        count += ArithmeticRegister(s, 0x80);
        break;
      case 0x81:  // ADD A,C
        count += ArithmeticRegister(s, 0x81);
        break;
      case 0x82:  // ADD A,D
        count += ArithmeticRegister(s, 0x82);
        break;
      case 0x83:  // ADD A,E
        count += ArithmeticRegister(s, 0x83);
        break;
      case 0x84:  // ADD A,H
        count += ArithmeticRegister(s, 0x84);
        break;
      case 0x85:  // ADD A,L
        count += ArithmeticRegister(s, 0x85);
        break;
      case 0x86:  // ADD A,(HL)
        count += ArithmeticRegister(s, 0x86);
        break;
      case 0x87:  // ADD A,A
        count += ArithmeticRegister(s, 0x87);
        break;
      case 0x88:  // ADC A,B
        count += ArithmeticRegister(s, 0x88);
        break;
      case 0x89:  // ADC A,C
        count += ArithmeticRegister(s, 0x89);
        break;
      case 0x8A:  // ADC A,D
        count += ArithmeticRegister(s, 0x8A);
        break;
      case 0x8B:  // ADC A,E
        count += ArithmeticRegister(s, 0x8B);
        break;
      case 0x8C:  // ADC A,H
        count += ArithmeticRegister(s, 0x8C);
        break;
      case 0x8D:  // ADC A,L
        count += ArithmeticRegister(s, 0x8D);
        break;
      case 0x8E:  // ADC A,(HL)
        count += ArithmeticRegister(s, 0x8E);
        break;
      case 0x8F:  // ADC A,A
        count += ArithmeticRegister(s, 0x8F);
        break;
      case 0x90:  // SUB B
        count += ArithmeticRegister(s, 0x90);
        break;
      case 0x91:  // SUB C
        count += ArithmeticRegister(s, 0x91);
        break;
      case 0x92:  // SUB D
        count += ArithmeticRegister(s, 0x92);
        break;
      case 0x93:  // SUB E
        count += ArithmeticRegister(s, 0x93);
        break;
      case 0x94:  // SUB H
        count += ArithmeticRegister(s, 0x94);
        break;
      case 0x95:  // SUB L
        count += ArithmeticRegister(s, 0x95);
        break;
      case 0x96:  // SUB (HL)
        count += ArithmeticRegister(s, 0x96);
        break;
      case 0x97:  // SUB A
        count += ArithmeticRegister(s, 0x97);
        break;
      case 0x98:  // SBC A,B
        count += ArithmeticRegister(s, 0x98);
        break;
      case 0x99:  // SBC A,C
        count += ArithmeticRegister(s, 0x99);
        break;
      case 0x9A:  // SBC A,D
        count += ArithmeticRegister(s, 0x9A);
        break;
      case 0x9B:  // SBC A,E
        count += ArithmeticRegister(s, 0x9B);
        break;
      case 0x9C:  // SBC A,H
        count += ArithmeticRegister(s, 0x9C);
        break;
      case 0x9D:  // SBC A,L
        count += ArithmeticRegister(s, 0x9D);
        break;
      case 0x9E:  // SBC A,(HL)
        count += ArithmeticRegister(s, 0x9E);
        break;
      case 0x9F:  // SBC A,A
        count += ArithmeticRegister(s, 0x9F);
        break;
      case 0xA0:  // AND B
        count += ArithmeticRegister(s, 0xA0);
        break;
      case 0xA1:  // AND C
        count += ArithmeticRegister(s, 0xA1);
        break;
      case 0xA2:  // AND D
        count += ArithmeticRegister(s, 0xA2);
        break;
      case 0xA3:  // AND E
        count += ArithmeticRegister(s, 0xA3);
        break;
      case 0xA4:  // AND H
        count += ArithmeticRegister(s, 0xA4);
        break;
      case 0xA5:  // AND L
        count += ArithmeticRegister(s, 0xA5);
        break;
      case 0xA6:  // AND (HL)
        count += ArithmeticRegister(s, 0xA6);
        break;
      case 0xA7:  // AND A
        count += ArithmeticRegister(s, 0xA7);
        break;
      case 0xA8:  // XOR B
        count += ArithmeticRegister(s, 0xA8);
        break;
      case 0xA9:  // XOR C
        count += ArithmeticRegister(s, 0xA9);
        break;
      case 0xAA:  // XOR D
        count += ArithmeticRegister(s, 0xAA);
        break;
      case 0xAB:  // XOR E
        count += ArithmeticRegister(s, 0xAB);
        break;
      case 0xAC:  // XOR H
        count += ArithmeticRegister(s, 0xAC);
        break;
      case 0xAD:  // XOR L
        count += ArithmeticRegister(s, 0xAD);
        break;
      case 0xAE:  // XOR (HL)
        count += ArithmeticRegister(s, 0xAE);
        break;
      case 0xAF:  // XOR A
        XorA(s);
        count += 4;
        break;
      case 0xB0:  // OR B
        count += ArithmeticRegister(s, 0xB0);
        break;
      case 0xB1:  // OR C
        count += ArithmeticRegister(s, 0xB1);
        break;
      case 0xB2:  // OR D
        count += ArithmeticRegister(s, 0xB2);
        break;
      case 0xB3:  // OR E
        count += ArithmeticRegister(s, 0xB3);
        break;
      case 0xB4:  // OR H
        count += ArithmeticRegister(s, 0xB4);
        break;
      case 0xB5:  // OR L
        count += ArithmeticRegister(s, 0xB5);
        break;
      case 0xB6:  // OR (HL)
        count += ArithmeticRegister(s, 0xB6);
        break;
      case 0xB7:  // OR A
        count += ArithmeticRegister(s, 0xB7);
        break;
      case 0xB8:  // CP B
        count += ArithmeticRegister(s, 0xB8);
        break;
      case 0xB9:  // CP C
        count += ArithmeticRegister(s, 0xB9);
        break;
      case 0xBA:  // CP D
        count += ArithmeticRegister(s, 0xBA);
        break;
      case 0xBB:  // CP E
        count += ArithmeticRegister(s, 0xBB);
        break;
      case 0xBC:  // CP H
        count += ArithmeticRegister(s, 0xBC);
        break;
      case 0xBD:  // CP L
        count += ArithmeticRegister(s, 0xBD);
        break;
      case 0xBE:  // CP (HL)
        count += ArithmeticRegister(s, 0xBE);
        break;
      case 0xBF:  // CP A
        count += ArithmeticRegister(s, 0xBF);
        break;
      case 0xC0:  // RET NZ
        count += ReturnIf(s, 0xC0);
        break;
      case 0xC1:  // POP BC
        SetBC(s, PopWord(s));
        count += 10;
        break;
      case 0xC2:  // JP NZ,nn
        count += JumpIf(s, 0xC2);
        break;
      case 0xC3:  // JP nn
        s.pc = PeekWord(s.pc);
        count += 10;
        break;
      case 0xC4:  // CALL NZ,nn
        count += CallIf(s, 0xC4);
        break;
      case 0xC5:  // PUSH BC
        PushWord(s, GetBC(s));
        count += 11;
        break;
      case 0xC6:  // ADD A,n
        count += ArithmeticImmediate(s, 0xC6);
        break;
      case 0xC7:  // RST 0x00
        Restart(s, 0xC7);
        count += 11;
        break;
      case 0xC8:  // RET Z
        count += ReturnIf(s, 0xC8);
        break;
      case 0xC9:  // RET
        PopPC(s);
        count += 10;
        break;
      case 0xCA:  // JP Z,nn
        count += JumpIf(s, 0xCA);
        break;
      case 0xCB:  // bit-operation prefix
        count += BitPage(s);
        break;
      case 0xCC:  // CALL Z,nn
        count += CallIf(s, 0xCC);
        break;
      case 0xCD:  // CALL nn
        Call(s);
        count += 17;
        break;
      case 0xCE:  // ADC A,n
        count += ArithmeticImmediate(s, 0xCE);
        break;
      case 0xCF:  // RST 0x08
        Restart(s, 0xCF);
        count += 11;
        break;
      case 0xD0:  // RET NC
        count += ReturnIf(s, 0xD0);
        break;
      case 0xD1:  // POP DE
        s.de = PopWord(s);
        count += 10;
        break;
      case 0xD2:  // JP NC,nn
        count += JumpIf(s, 0xD2);
        break;
      case 0xD3:  // OUT (n),A
        PortOut(FetchByte(s), s.a);
        count += 11;
        break;
      case 0xD4:  // CALL NC,nn
        count += CallIf(s, 0xD4);
        break;
      case 0xD5:  // PUSH DE
        PushWord(s, s.de);
        count += 11;
        break;
      case 0xD6:  // SUB n
        count += ArithmeticImmediate(s, 0xD6);
        break;
      case 0xD7:  // RST 0x10
        Restart(s, 0xD7);
        count += 11;
        break;
      case 0xD8:  // RET C
        count += ReturnIf(s, 0xD8);
        break;
      case 0xD9:  // EXX
        Exx(s);
        count += 4;
        break;
      case 0xDA:  // JP C,nn
        count += JumpIf(s, 0xDA);
        break;
      case 0xDB:  // IN A,(n)
        InputImmediate(s);
        count += 11;
        break;
      case 0xDC:  // CALL C,nn
        count += CallIf(s, 0xDC);
        break;
      case 0xDD:  // IX prefix
        s.idx = s.ix;
        count += IndexPage(s);
        s.ix = s.idx;
        break;
      case 0xDE:  // SBC A,n
        count += ArithmeticImmediate(s, 0xDE);
        break;
      case 0xDF:  // RST 0x18
        Restart(s, 0xDF);
        count += 11;
        break;
      case 0xE0:  // RET PO
        count += ReturnIf(s, 0xE0);
        break;
      case 0xE1:  // POP HL
        s.hl = PopWord(s);
        count += 10;
        break;
      case 0xE2:  // JP PO,nn
        count += JumpIf(s, 0xE2);
        break;
      case 0xE3:  // EX (SP),HL
        ExchangeStackTop(s);
        count += 19;
        break;
      case 0xE4:  // CALL PO,nn
        count += CallIf(s, 0xE4);
        break;
      case 0xE5:  // PUSH HL
        PushWord(s, s.hl);
        count += 11;
        break;
      case 0xE6:  // AND n
        count += ArithmeticImmediate(s, 0xE6);
        break;
      case 0xE7:  // RST 0x20
        Restart(s, 0xE7);
        count += 11;
        break;
      case 0xE8:  // RET PE
        count += ReturnIf(s, 0xE8);
        break;
      case 0xE9:  // JP (HL)
        s.pc = s.hl;
        count += 4;
        break;
      case 0xEA:  // JP PE,nn
        count += JumpIf(s, 0xEA);
        break;
      case 0xEB:  // EX DE,HL
        std::swap(s.de, s.hl);
        count += 4;
        break;
      case 0xEC:  // CALL PE,nn
        count += CallIf(s, 0xEC);
        break;
      case 0xED:  // extended prefix
        count += ExtendedPage(s);
        break;
      case 0xEE:  // XOR n
        count += ArithmeticImmediate(s, 0xEE);
        break;
      case 0xEF:  // RST 0x28
        Restart(s, 0xEF);
        count += 11;
        break;
      case 0xF0:  // RET P
        count += ReturnIf(s, 0xF0);
        break;
      case 0xF1:  // POP AF
        SetAF(s, PopWord(s));
        count += 10;
        break;
      case 0xF2:  // JP P,nn
        count += JumpIf(s, 0xF2);
        break;
      case 0xF3:  // DI
        s.iff1 = 0;
        s.iff2 = 0;
        count += 4;
        break;
      case 0xF4:  // CALL P,nn
        count += CallIf(s, 0xF4);
        break;
      case 0xF5:  // PUSH AF
        PushWord(s, GetAF(s));
        count += 11;
        break;
      case 0xF6:  // OR n
        count += ArithmeticImmediate(s, 0xF6);
        break;
      case 0xF7:  // RST 0x30
        Restart(s, 0xF7);
        count += 11;
        break;
      case 0xF8:  // RET M
        count += ReturnIf(s, 0xF8);
        break;
      case 0xF9:  // LD SP,HL
        s.sp = s.hl;
        count += 6;
        break;
      case 0xFA:  // JP M,nn
        count += JumpIf(s, 0xFA);
        break;
      case 0xFB:  // EI
        s.iff1 = 1;
        s.iff2 = 1;
        count += 4;
        break;
      case 0xFC:  // CALL M,nn
        count += CallIf(s, 0xFC);
        break;
      case 0xFD:  // IY prefix
        s.idx = s.iy;
        count += IndexPage(s);
        s.iy = s.idx;
        break;
      case 0xFE:  // CP n
        count += ArithmeticImmediate(s, 0xFE);
        break;
      case 0xFF:  // RST 0x38
        Restart(s, 0xFF);
        count += 11;
        break;
    }
  } while (budget > count);
  StoreLocalRegisters(s);
  return static_cast<std::int32_t>(count < std::numeric_limits<std::int32_t>::max()
                                       ? count
                                       : std::numeric_limits<std::int32_t>::max());
}
