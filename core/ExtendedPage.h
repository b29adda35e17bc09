// The ED page: port input and output through the whole of BC, 16-bit carry arithmetic on
// HL, word loads through an absolute address, NEG, RETN/RETI, IM, the I and R transfers,
// the digit rotates RRD/RLD and the sixteen block instructions. Each block instruction
// handles exactly one byte per call; a repeat that has more to do moves pc back onto the
// ED prefix, so the execution loop re-fetches it and tests its budget between repetitions.
#pragma once

#include "core/Arithmetic.h"
#include "core/CpuState.h"
#include "core/LoopChecks.h"

// Shows the operator an ED opcode this page does not know; returns its T-states.
[[gnu::cold]] int ReportUnknownExtended(int op);

namespace extended_page {

// S, Z, 5 and 3 from v; H and N clear; C kept. P/V is set by the caller.
inline void SetSZ53HN(auto& s, int v) {
  s.flagS = (v >> 7) & 1;
  s.flagZ = v == 0;
  s.flag5 = (v >> 5) & 1;
  s.flag3 = (v >> 3) & 1;
  s.flagH = 0;
  s.flagN = 0;
}

// IN r,(C) and IN (C): the port is the whole of BC, so the keyboard on port 0x00FF answers
// only while B is 0. Flags come from the byte read; P/V is its parity.
inline int InputFromC(auto& s) {
  const int v = PortIn(s, GetBC(s));
  SetSZ53HN(s, v);
  s.flagPV = parityTable[v];
  return v;
}

// LD A,I and LD A,R: the flags of the byte loaded, and P/V reports IFF2.
inline void LoadAFromSpecial(auto& s, int v) {
  s.a = v;
  SetSZ53HN(s, v);
  s.flagPV = s.iff2;
}

// RRD / RLD leave the new A's flags, parity in P/V.
inline void DigitRotateFlags(auto& s) {
  SetSZ53HN(s, s.a);
  s.flagPV = parityTable[s.a];
}

inline int Step16(int v, int step) {
  return step > 0 ? Inc16(v) : Dec16(v);
}

// A repeat re-executes the whole instruction from its prefix.
inline int Repeat(auto& s) {
  s.pc = (s.pc - 2) & 0xFFFF;
  return 21;
}

// LDI / LDD / LDIR / LDDR: one byte from (HL) to (DE). S, Z, 5, 3 and C stay.
inline int BlockLoad(auto& s, int step, bool repeat) {
  PokeByte(s, s.de, PeekByte(s, s.hl));
  s.de = Step16(s.de, step);
  s.hl = Step16(s.hl, step);
  const int bc = Dec16(GetBC(s));
  SetBC(s, bc);
  s.flagH = 0;
  s.flagN = 0;
  s.flagPV = bc != 0;
  return repeat && bc != 0 ? Repeat(s) : 16;
}

// CPI / CPD / CPIR / CPDR: A against (HL). The compare sets S, Z, H, 5, 3 and N; the
// counter decides P/V, and the carry survives the compare.
inline int BlockCompare(auto& s, int step, bool repeat) {
  const std::uint8_t carry = s.flagC;
  Cp8(s, PeekByte(s, s.hl));
  s.hl = Step16(s.hl, step);
  const int bc = Dec16(GetBC(s));
  SetBC(s, bc);
  s.flagPV = bc != 0;
  s.flagC = carry;
  return repeat && s.flagPV && !s.flagZ ? Repeat(s) : 16;
}

// The input and output groups end alike: N set; the single forms set Z when B reached 0, the
// repeating forms always leave Z set and go round again while B is not 0.
inline int EndBlockInputOutput(auto& s, bool repeat) {
  s.flagN = 1;
  if (!repeat) {
    s.flagZ = s.b == 0;
    return 16;
  }
  s.flagZ = 1;
  return s.b != 0 ? Repeat(s) : 16;
}

// INI / IND / INIR / INDR: the port is read with B before its decrement. The repeating
// forms always leave Z set; S, H, P/V, 5, 3 and C stay.
inline int BlockInput(auto& s, int step, bool repeat) {
  const int v = PortIn(s, GetBC(s));
  PokeByte(s, s.hl, v);
  s.b = Dec8NoFlags(s.b);
  s.hl = Step16(s.hl, step);
  return EndBlockInputOutput(s, repeat);
}

// OUTI / OUTD / OTIR / OTDR: B is decremented first, so the port carries the new B.
inline int BlockOutput(auto& s, int step, bool repeat) {
  s.b = Dec8NoFlags(s.b);
  PortOut(s, GetBC(s), PeekByte(s, s.hl));
  s.hl = Step16(s.hl, step);
  return EndBlockInputOutput(s, repeat);
}

// One opcode of the page, the byte after the prefix; returns the T-states of the whole
// instruction.
inline int Operation(auto& s, int op) {
  switch (op) {
    // IN r,(C) for B, C, D, E, H, L, A: the port is formed before the register is written.
    case 0x40:
    case 0x48:
    case 0x50:
    case 0x58:
    case 0x60:
    case 0x68:
    case 0x78: SetRegister(s, op >> 3, InputFromC(s)); return 12;
    case 0x70:  // IN (C): flags only
      InputFromC(s);
      return 12;

    // OUT (C),r
    case 0x41:
    case 0x49:
    case 0x51:
    case 0x59:
    case 0x61:
    case 0x69:
    case 0x79: PortOut(s, GetBC(s), GetRegister(s, op >> 3)); return 12;
    case 0x71:  // OUT (C),0
      PortOut(s, GetBC(s), 0);
      return 12;

    // SBC HL,rr
    case 0x42:
    case 0x52:
    case 0x62:
    case 0x72: s.hl = Sbc16(s, s.hl, GetPair(s, op >> 4)); return 15;
    // ADC HL,rr
    case 0x4A:
    case 0x5A:
    case 0x6A:
    case 0x7A: s.hl = Adc16(s, s.hl, GetPair(s, op >> 4)); return 15;

    // LD (nn),rr
    case 0x43:
    case 0x53:
    case 0x63:
    case 0x73: PokeWord(s, FetchWord(s), GetPair(s, op >> 4)); return 20;
    // LD rr,(nn)
    case 0x4B:
    case 0x5B:
    case 0x6B:
    case 0x7B: SetPair(s, op >> 4, PeekWord(s, FetchWord(s))); return 20;

    // NEG and its seven duplicates: 0 - A.
    case 0x44:
    case 0x4C:
    case 0x54:
    case 0x5C:
    case 0x64:
    case 0x6C:
    case 0x74:
    case 0x7C: {
      const int old = s.a;
      s.a = 0;
      Sub8(s, old);
      return 8;
    }

    // RETN and RETI (with their duplicates) do the same: IFF2 back into IFF1, then return.
    case 0x45:
    case 0x55:
    case 0x65:
    case 0x75:
    case 0x4D:
    case 0x5D:
    case 0x6D:
    case 0x7D:
      s.iff1 = s.iff2;
      PopPC(s);
      NoteReturn(s, 14);
      return 14;

    // IM 0 / IM 1 / IM 2
    case 0x46:
    case 0x4E:
    case 0x66:
    case 0x6E: s.im = 0; return 8;
    case 0x56:
    case 0x76: s.im = 1; return 8;
    case 0x5E:
    case 0x7E: s.im = 2; return 8;

    case 0x47:  // LD I,A
      s.i = s.a;
      return 9;
    case 0x4F:  // LD R,A: bit 7 is kept apart, the refresh logic never changes it
      s.rBit7 = s.a;
      s.r = s.a;
      return 9;
    case 0x57:  // LD A,I
      LoadAFromSpecial(s, s.i);
      return 9;
    case 0x5F:  // LD A,R
      s.r &= 0x7F;
      LoadAFromSpecial(s, (s.rBit7 & 0x80) | s.r);
      return 9;

    case 0x67: {  // RRD: A's low digit and the two digits of (HL) rotate right
      const int m = PeekByte(s, s.hl);
      PokeByte(s, s.hl, ((s.a << 4) | (m >> 4)) & 0xFF);
      s.a = (s.a & 0xF0) | (m & 0x0F);
      DigitRotateFlags(s);
      return 18;
    }
    case 0x6F: {  // RLD: the same, to the left
      const int m = PeekByte(s, s.hl);
      PokeByte(s, s.hl, ((m << 4) | (s.a & 0x0F)) & 0xFF);
      s.a = (s.a & 0xF0) | (m >> 4);
      DigitRotateFlags(s);
      return 18;
    }

    case 0x77: return CallWithRecord(s, ReportUnknownExtended, op);

    // Block instructions, one byte per execution.
    case 0xA0: return BlockLoad(s, +1, false);     // LDI
    case 0xA1: return BlockCompare(s, +1, false);  // CPI
    case 0xA2: return BlockInput(s, +1, false);    // INI
    case 0xA3: return BlockOutput(s, +1, false);   // OUTI
    case 0xA8: return BlockLoad(s, -1, false);     // LDD
    case 0xA9: return BlockCompare(s, -1, false);  // CPD
    case 0xAA: return BlockInput(s, -1, false);    // IND
    case 0xAB: return BlockOutput(s, -1, false);   // OUTD
    case 0xB0: return BlockLoad(s, +1, true);      // LDIR
    case 0xB1: return BlockCompare(s, +1, true);   // CPIR
    case 0xB2: return BlockInput(s, +1, true);     // INIR
    case 0xB3: return BlockOutput(s, +1, true);    // OTIR
    case 0xB8: return BlockLoad(s, -1, true);      // LDDR
    case 0xB9: return BlockCompare(s, -1, true);   // CPDR
    case 0xBA: return BlockInput(s, -1, true);     // INDR
    case 0xBB: return BlockOutput(s, -1, true);    // OTDR

    default:
      // 0x00-0x3F, 0x7F, 0x80-0x9F and the gaps of the block rows cost two opcode fetches
      // and do nothing else; 0xBC-0xFF are not instructions at all.
      if (op >= 0xBC) return CallWithRecord(s, ReportUnknownExtended, op);
      return 8;
  }
}

}  // namespace extended_page

// The instruction after an ED prefix; returns the T-states of the whole instruction.
inline int ExtendedPage(auto& s) {
  // The refresh counter advances once per ED instruction; only its low 7 bits are ever seen.
  s.r = (s.r + 1) & 0x7F;
  return extended_page::Operation(s, FetchByte(s));
}
