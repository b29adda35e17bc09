// The DD and FD pages. Both prefixes run this one page on idx, the copy of IX or IY that
// the main page hands over and takes back. Where the Z80 has no indexed meaning for the
// opcode after the prefix, the prefix acts as a 4 T-state no-op: the opcode is given back
// to the main page, and the refresh count the prefix took here is taken back too, because
// the main page's own instruction then counts under its own rule.
#pragma once

#include "core/Arithmetic.h"
#include "core/CpuState.h"
#include "core/OpcodeCases.h"

// Shows the operator an opcode after DD or FD that this page does not know; returns its
// T-states.
[[gnu::cold]] int ReportUnknownIndex(int op);

// Prefix, CB, d, op on the byte at address. Rotates, shifts, RES and SET also copy their
// result into the register named by the low three bits (unless those name memory); BIT only
// reads, and its bits 5 and 3 come from the memory byte.
inline void IndexBitPage(auto& s, int op, int address) {
  const int v = PeekByte(address);
  const int y = (op >> 3) & 7;
  const int z = op & 7;
  int result;
  switch (op >> 6) {
    case 0:  // RLC RRC RL RR SLA SRA SLL SRL, by y
      result = ShiftOperation(s, y, v);
      break;
    case 1:  // BIT y
      Bit(s, 1 << y, v);
      return;
    case 2: result = Res(1 << y, v); break;   // RES y
    default: result = Set(1 << y, v); break;  // SET y
  }
  if (z != 6) SetRegister(s, z, result);
  PokeByte(address, result);
}

namespace index_pages {

// One opcode after the prefix, given as a constant by IndexPage.
inline int Operation(auto& s, int op) {
  switch (op) {
    // ADD idx,rr with BC, DE, SP
    case 0x09:
    case 0x19:
    case 0x39: s.idx = Add16(s, s.idx, GetPair(s, op >> 4)); return 15;
    case 0x21:  // LD idx,nn
      s.idx = FetchWord(s);
      return 14;
    case 0x22:  // LD (nn),idx
      PokeWord(FetchWord(s), s.idx);
      return 20;
    case 0x23:  // INC idx
      s.idx = Inc16(s.idx);
      return 10;
    case 0x24: SetIdxH(s, Inc8(s, GetIdxH(s))); return 9;  // INC idxH
    case 0x25: SetIdxH(s, Dec8(s, GetIdxH(s))); return 9;  // DEC idxH
    case 0x26: SetIdxH(s, FetchByte(s)); return 11;        // LD idxH,n
    case 0x29: s.idx = Add16(s, s.idx, s.idx); return 15;  // ADD idx,idx
    case 0x2A:                                             // LD idx,(nn)
      s.idx = PeekWord(FetchWord(s));
      return 20;
    case 0x2B:  // DEC idx
      s.idx = Dec16(s.idx);
      return 10;
    case 0x2C: SetIdxL(s, Inc8(s, GetIdxL(s))); return 9;  // INC idxL
    case 0x2D: SetIdxL(s, Dec8(s, GetIdxL(s))); return 9;  // DEC idxL
    case 0x2E: SetIdxL(s, FetchByte(s)); return 11;        // LD idxL,n
    case 0x34: {                                           // INC (idx+d)
      const int address = IndexAddress(s);
      PokeByte(address, Inc8(s, PeekByte(address)));
      return 23;
    }
    case 0x35: {  // DEC (idx+d)
      const int address = IndexAddress(s);
      PokeByte(address, Dec8(s, PeekByte(address)));
      return 23;
    }
    case 0x36: {  // LD (idx+d),n: the displacement comes before the immediate
      const int address = IndexAddress(s);
      PokeByte(address, FetchByte(s));
      return 19;
    }

    // LD r,idxH and LD r,idxL for B, C, D, E, A
    case 0x44:
    case 0x4C:
    case 0x54:
    case 0x5C:
    case 0x7C: SetRegister(s, op >> 3, GetIdxH(s)); return 9;
    case 0x45:
    case 0x4D:
    case 0x55:
    case 0x5D:
    case 0x7D: SetRegister(s, op >> 3, GetIdxL(s)); return 9;
    // LD r,(idx+d) for B, C, D, E, H, L, A: H and L are the halves of HL
    case 0x46:
    case 0x4E:
    case 0x56:
    case 0x5E:
    case 0x66:
    case 0x6E:
    case 0x7E: SetRegister(s, op >> 3, PeekByte(IndexAddress(s))); return 19;
    // LD idxH,r and LD idxL,r for B, C, D, E, A
    case 0x60:
    case 0x61:
    case 0x62:
    case 0x63:
    case 0x67: SetIdxH(s, GetRegister(s, op)); return 9;
    case 0x64: return 9;                          // LD idxH,idxH
    case 0x65: SetIdxH(s, GetIdxL(s)); return 9;  // LD idxH,idxL
    case 0x68:
    case 0x69:
    case 0x6A:
    case 0x6B:
    case 0x6F: SetIdxL(s, GetRegister(s, op)); return 9;
    case 0x6C: SetIdxL(s, GetIdxH(s)); return 9;  // LD idxL,idxH
    case 0x6D:
      return 9;  // LD idxL,idxL
    // LD (idx+d),r for B, C, D, E, H, L, A
    case 0x70:
    case 0x71:
    case 0x72:
    case 0x73:
    case 0x74:
    case 0x75:
    case 0x77: PokeByte(IndexAddress(s), GetRegister(s, op)); return 19;

    case 0x76:
      return CallWithRecord(s, ReportUnknownIndex, op);  // no indexed HALT

    // Arithmetic on A with idxH, idxL or (idx+d)
    case 0x84: Add8(s, GetIdxH(s)); return 9;                  // ADD A,idxH
    case 0x85: Add8(s, GetIdxL(s)); return 9;                  // ADD A,idxL
    case 0x86: Add8(s, PeekByte(IndexAddress(s))); return 19;  // ADD A,(idx+d)
    case 0x8C: Adc8(s, GetIdxH(s)); return 9;                  // ADC A,idxH
    case 0x8D: Adc8(s, GetIdxL(s)); return 9;                  // ADC A,idxL
    case 0x8E: Adc8(s, PeekByte(IndexAddress(s))); return 19;  // ADC A,(idx+d)
    case 0x94: Sub8(s, GetIdxH(s)); return 9;                  // SUB idxH
    case 0x95: Sub8(s, GetIdxL(s)); return 9;                  // SUB idxL
    case 0x96: Sub8(s, PeekByte(IndexAddress(s))); return 19;  // SUB (idx+d)
    case 0x9C: Sbc8(s, GetIdxH(s)); return 9;                  // SBC A,idxH
    case 0x9D: Sbc8(s, GetIdxL(s)); return 9;                  // SBC A,idxL
    case 0x9E: Sbc8(s, PeekByte(IndexAddress(s))); return 19;  // SBC A,(idx+d)
    case 0xA4: And8(s, GetIdxH(s)); return 9;                  // AND idxH
    case 0xA5: And8(s, GetIdxL(s)); return 9;                  // AND idxL
    case 0xA6: And8(s, PeekByte(IndexAddress(s))); return 19;  // AND (idx+d)
    case 0xAC: Xor8(s, GetIdxH(s)); return 9;                  // XOR idxH
    case 0xAD: Xor8(s, GetIdxL(s)); return 9;                  // XOR idxL
    case 0xAE: Xor8(s, PeekByte(IndexAddress(s))); return 19;  // XOR (idx+d)
    case 0xB4: Or8(s, GetIdxH(s)); return 9;                   // OR idxH
    case 0xB5: Or8(s, GetIdxL(s)); return 9;                   // OR idxL
    case 0xB6: Or8(s, PeekByte(IndexAddress(s))); return 19;   // OR (idx+d)
    case 0xBC: Cp8(s, GetIdxH(s)); return 9;                   // CP idxH
    case 0xBD: Cp8(s, GetIdxL(s)); return 9;                   // CP idxL
    case 0xBE: Cp8(s, PeekByte(IndexAddress(s))); return 19;   // CP (idx+d)

    case 0xCB: {  // the indexed bit page: prefix, CB, displacement, then the opcode
      const int address = IndexAddress(s);
      const int bitOp = FetchByte(s);
      IndexBitPage(s, bitOp, address);
      return (bitOp & 0xC0) == 0x40 ? 20 : 23;
    }

    case 0xE1: s.idx = PopWord(s); return 14;  // POP idx
    case 0xE3: {                               // EX (SP),idx: both bytes read before either write
      const int t = s.idx;
      s.idx = PeekWord(s.sp);
      PokeWord(s.sp, t);
      return 23;
    }
    case 0xE5: PushWord(s, s.idx); return 15;  // PUSH idx
    case 0xE9: s.pc = s.idx; return 8;         // JP (idx)
    case 0xF9: s.sp = s.idx; return 10;        // LD SP,idx

    case 0xFA:
    case 0xFB:
    case 0xFC:
    case 0xFD:
    case 0xFE:
    case 0xFF: return CallWithRecord(s, ReportUnknownIndex, op);

    default:
      // No indexed form: the prefix was a 4 T-state no-op and the opcode runs unprefixed.
      s.pc = (s.pc - 1) & 0xFFFF;
      s.r = (s.r - 1) & 0x7F;
      return 4;
  }
}

}  // namespace index_pages

// The instruction after a DD or FD prefix, on idx; returns the T-states of the whole
// instruction, prefix included.
inline int IndexPage(auto& s) {
  // One refresh count for the prefix; only the low 7 bits are ever seen.
  s.r = (s.r + 1) & 0x7F;
  switch (FetchByte(s)) {
#define QUORB_INDEX_CASE(op) \
  case op: return index_pages::Operation(s, op);
    QUORB_CASES_256(QUORB_INDEX_CASE)
#undef QUORB_INDEX_CASE
  }
  return 4;  // not reached: every byte has its case
}
