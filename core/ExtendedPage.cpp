// The ED page: port input and output through the whole of BC, 16-bit carry arithmetic on
// HL, word loads through an absolute address, NEG, RETN/RETI, IM, the I and R transfers,
// the digit rotates RRD/RLD and the sixteen block instructions. Each block instruction
// handles exactly one byte per call; a repeat that has more to do moves pc back onto the
// ED prefix, so the execution loop re-fetches it and tests its budget between repetitions.
#include <string>

#include "core/modZ80.h"
#include "machine/HostMessages.h"

namespace {

// S, Z, 5 and 3 from v; H and N clear; C kept. P/V is set by the caller.
inline void SetSZ53HN(int v) {
  CpuState.flagS = (v >> 7) & 1;
  CpuState.flagZ = v == 0;
  CpuState.flag5 = (v >> 5) & 1;
  CpuState.flag3 = (v >> 3) & 1;
  CpuState.flagH = 0;
  CpuState.flagN = 0;
}

// IN r,(C) and IN (C): the port is the whole of BC, so the keyboard on port 0x00FF answers
// only while B is 0. Flags come from the byte read; P/V is its parity.
inline int InputFromC() {
  const int v = PortIn(GetBC());
  SetSZ53HN(v);
  CpuState.flagPV = parityTable[v];
  return v;
}

// LD A,I and LD A,R: the flags of the byte loaded, and P/V reports IFF2.
inline void LoadAFromSpecial(int v) {
  CpuState.a = v;
  SetSZ53HN(v);
  CpuState.flagPV = CpuState.iff2;
}

// RRD / RLD leave the new A's flags, parity in P/V.
inline void DigitRotateFlags() {
  SetSZ53HN(CpuState.a);
  CpuState.flagPV = parityTable[CpuState.a];
}

inline int Step16(int v, int step) {
  return step > 0 ? Inc16(v) : Dec16(v);
}

// A repeat re-executes the whole instruction from its prefix.
inline int Repeat() {
  CpuState.pc = (CpuState.pc - 2) & 0xFFFF;
  return 21;
}

// LDI / LDD / LDIR / LDDR: one byte from (HL) to (DE). S, Z, 5, 3 and C stay.
inline int BlockLoad(int step, bool repeat) {
  PokeByte(CpuState.de, PeekByte(CpuState.hl));
  CpuState.de = Step16(CpuState.de, step);
  CpuState.hl = Step16(CpuState.hl, step);
  const int bc = Dec16(GetBC());
  SetBC(bc);
  CpuState.flagH = 0;
  CpuState.flagN = 0;
  CpuState.flagPV = bc != 0;
  return repeat && bc != 0 ? Repeat() : 16;
}

// CPI / CPD / CPIR / CPDR: A against (HL). The compare sets S, Z, H, 5, 3 and N; the
// counter decides P/V, and the carry survives the compare.
inline int BlockCompare(int step, bool repeat) {
  const std::uint8_t carry = CpuState.flagC;
  Cp8(PeekByte(CpuState.hl));
  CpuState.hl = Step16(CpuState.hl, step);
  const int bc = Dec16(GetBC());
  SetBC(bc);
  CpuState.flagPV = bc != 0;
  CpuState.flagC = carry;
  return repeat && CpuState.flagPV && !CpuState.flagZ ? Repeat() : 16;
}

// The input and output groups end alike: N set; the single forms set Z when B reached 0, the
// repeating forms always leave Z set and go round again while B is not 0.
inline int EndBlockInputOutput(bool repeat) {
  CpuState.flagN = 1;
  if (!repeat) {
    CpuState.flagZ = CpuState.b == 0;
    return 16;
  }
  CpuState.flagZ = 1;
  return CpuState.b != 0 ? Repeat() : 16;
}

// INI / IND / INIR / INDR: the port is read with B before its decrement. The repeating
// forms always leave Z set; S, H, P/V, 5, 3 and C stay.
inline int BlockInput(int step, bool repeat) {
  const int v = PortIn(GetBC());
  PokeByte(CpuState.hl, v);
  CpuState.b = Dec8NoFlags(CpuState.b);
  CpuState.hl = Step16(CpuState.hl, step);
  return EndBlockInputOutput(repeat);
}

// OUTI / OUTD / OTIR / OTDR: B is decremented first, so the port carries the new B.
inline int BlockOutput(int step, bool repeat) {
  CpuState.b = Dec8NoFlags(CpuState.b);
  PortOut(GetBC(), PeekByte(CpuState.hl));
  CpuState.hl = Step16(CpuState.hl, step);
  return EndBlockInputOutput(repeat);
}

// Opcodes the page does not know reach the operator; the instruction is then skipped.
[[gnu::noinline, gnu::cold]] int ReportUnknown(int op) {
  ShowMessage("Unknown ED instruction " + std::to_string(op) + " at " +
              std::to_string(CpuState.pc));
  return 8;
}

}  // namespace

int ExecuteED() {
  // The refresh counter advances once per ED instruction; only its low 7 bits are ever seen.
  CpuState.r = (CpuState.r + 1) & 0x7F;
  const int op = FetchByte();
  switch (op) {
    // IN r,(C) for B, C, D, E, H, L, A: the port is formed before the register is written.
    case 0x40:
    case 0x48:
    case 0x50:
    case 0x58:
    case 0x60:
    case 0x68:
    case 0x78: SetRegister(op >> 3, InputFromC()); return 12;
    case 0x70:  // IN (C): flags only
      InputFromC();
      return 12;

    // OUT (C),r
    case 0x41:
    case 0x49:
    case 0x51:
    case 0x59:
    case 0x61:
    case 0x69:
    case 0x79: PortOut(GetBC(), GetRegister(op >> 3)); return 12;
    case 0x71:  // OUT (C),0
      PortOut(GetBC(), 0);
      return 12;

    // SBC HL,rr
    case 0x42:
    case 0x52:
    case 0x62:
    case 0x72: CpuState.hl = Sbc16(CpuState.hl, GetPair(op >> 4)); return 15;
    // ADC HL,rr
    case 0x4A:
    case 0x5A:
    case 0x6A:
    case 0x7A: CpuState.hl = Adc16(CpuState.hl, GetPair(op >> 4)); return 15;

    // LD (nn),rr
    case 0x43:
    case 0x53:
    case 0x63:
    case 0x73: PokeWord(FetchWord(), GetPair(op >> 4)); return 20;
    // LD rr,(nn)
    case 0x4B:
    case 0x5B:
    case 0x6B:
    case 0x7B: SetPair(op >> 4, PeekWord(FetchWord())); return 20;

    // NEG and its seven duplicates: 0 - A.
    case 0x44:
    case 0x4C:
    case 0x54:
    case 0x5C:
    case 0x64:
    case 0x6C:
    case 0x74:
    case 0x7C: {
      const int old = CpuState.a;
      CpuState.a = 0;
      Sub8(old);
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
      CpuState.iff1 = CpuState.iff2;
      PopPC();
      return 14;

    // IM 0 / IM 1 / IM 2
    case 0x46:
    case 0x4E:
    case 0x66:
    case 0x6E: CpuState.im = 0; return 8;
    case 0x56:
    case 0x76: CpuState.im = 1; return 8;
    case 0x5E:
    case 0x7E: CpuState.im = 2; return 8;

    case 0x47:  // LD I,A
      CpuState.i = CpuState.a;
      return 9;
    case 0x4F:  // LD R,A: bit 7 is kept apart, the refresh logic never changes it
      CpuState.rBit7 = CpuState.a;
      CpuState.r = CpuState.a;
      return 9;
    case 0x57:  // LD A,I
      LoadAFromSpecial(CpuState.i);
      return 9;
    case 0x5F:  // LD A,R
      CpuState.r &= 0x7F;
      LoadAFromSpecial((CpuState.rBit7 & 0x80) | CpuState.r);
      return 9;

    case 0x67: {  // RRD: A's low digit and the two digits of (HL) rotate right
      const int m = PeekByte(CpuState.hl);
      PokeByte(CpuState.hl, ((CpuState.a << 4) | (m >> 4)) & 0xFF);
      CpuState.a = (CpuState.a & 0xF0) | (m & 0x0F);
      DigitRotateFlags();
      return 18;
    }
    case 0x6F: {  // RLD: the same, to the left
      const int m = PeekByte(CpuState.hl);
      PokeByte(CpuState.hl, ((m << 4) | (CpuState.a & 0x0F)) & 0xFF);
      CpuState.a = (CpuState.a & 0xF0) | (m >> 4);
      DigitRotateFlags();
      return 18;
    }

    case 0x77: return ReportUnknown(op);

    // Block instructions, one byte per execution.
    case 0xA0: return BlockLoad(+1, false);     // LDI
    case 0xA1: return BlockCompare(+1, false);  // CPI
    case 0xA2: return BlockInput(+1, false);    // INI
    case 0xA3: return BlockOutput(+1, false);   // OUTI
    case 0xA8: return BlockLoad(-1, false);     // LDD
    case 0xA9: return BlockCompare(-1, false);  // CPD
    case 0xAA: return BlockInput(-1, false);    // IND
    case 0xAB: return BlockOutput(-1, false);   // OUTD
    case 0xB0: return BlockLoad(+1, true);      // LDIR
    case 0xB1: return BlockCompare(+1, true);   // CPIR
    case 0xB2: return BlockInput(+1, true);     // INIR
    case 0xB3: return BlockOutput(+1, true);    // OTIR
    case 0xB8: return BlockLoad(-1, true);      // LDDR
    case 0xB9: return BlockCompare(-1, true);   // CPDR
    case 0xBA: return BlockInput(-1, true);     // INDR
    case 0xBB: return BlockOutput(-1, true);    // OTDR

    default:
      // 0x00-0x3F, 0x7F, 0x80-0x9F and the gaps of the block rows cost two opcode fetches
      // and do nothing else; 0xBC-0xFF are not instructions at all.
      if (op >= 0xBC) return ReportUnknown(op);
      return 8;
  }
}
