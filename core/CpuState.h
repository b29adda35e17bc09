// The one Z80 register record and the primitives every instruction page uses on it.
//
// All primitives act on the global CpuState and keep every 8-bit field in 0..255 and every
// pair, index register, SP and PC in 0..0xFFFF; every address they hand to the bus is in
// range (the second byte of a word at 0xFFFF is at 0x0000). Memory is reached only through
// PeekByte/PokeByte. The record is zero at program start; ResetCpu gives the power-on state.
#pragma once

#include <cstdint>

#include "machine/MemoryBus.h"

struct CpuRecord {
  std::int32_t a;
  std::int32_t hl;  // H in bits 15..8, L in bits 7..0: H and L exist only as this pair
  std::int32_t b;
  std::int32_t c;
  std::int32_t de;  // D high, E low
  // The live F register is never kept as a byte: eight booleans, each exactly 0 or 1.
  std::uint8_t flagS;
  std::uint8_t flagZ;
  std::uint8_t flag5;
  std::uint8_t flagH;
  std::uint8_t flag3;
  std::uint8_t flagPV;
  std::uint8_t flagN;
  std::uint8_t flagC;
  std::int32_t altAF;  // A' high, F' packed in the low byte
  std::int32_t altHL;
  std::int32_t altBC;
  std::int32_t altDE;
  std::int32_t ix;
  std::int32_t iy;
  std::int32_t idx;  // the copy of IX or IY that an index page works on
  std::int32_t sp;
  std::int32_t pc;
  std::int32_t i;
  // Program-visible R is (rBit7 & 0x80) | (r & 0x7F). The refresh logic of the real part
  // counts only the low seven bits, so bit 7 is whatever LD R,A last put there.
  std::int32_t rBit7;
  std::int32_t r;
  std::uint8_t iff1;
  std::uint8_t iff2;
  std::int32_t im;
};

extern CpuRecord CpuState;

// Sum of the T-state budgets handed to Execute; the speed display reads and clears it.
extern std::int32_t tStateTotal;

// Called last by ResetCpu so the host can show the reset registers (the window installs
// its register display here). Null: nothing is called.
using RegisterDisplayHook = void (*)();
extern RegisterDisplayHook registerDisplayHook;

// ---- flags ----------------------------------------------------------------------------

inline int PackFlags() {
  const CpuRecord& s = CpuState;
  return (s.flagS << 7) | (s.flagZ << 6) | (s.flag5 << 5) | (s.flagH << 4) | (s.flag3 << 3) |
         (s.flagPV << 2) | (s.flagN << 1) | s.flagC;
}

inline void UnpackFlags(int f) {
  CpuRecord& s = CpuState;
  s.flagS = (f >> 7) & 1;
  s.flagZ = (f >> 6) & 1;
  s.flag5 = (f >> 5) & 1;
  s.flagH = (f >> 4) & 1;
  s.flag3 = (f >> 3) & 1;
  s.flagPV = (f >> 2) & 1;
  s.flagN = (f >> 1) & 1;
  s.flagC = f & 1;
}

// ---- register accessors ---------------------------------------------------------------

inline int GetAF() {
  return (CpuState.a << 8) | PackFlags();
}
inline void SetAF(int v) {
  CpuState.a = (v >> 8) & 0xFF;
  UnpackFlags(v & 0xFF);
}
inline int GetBC() {
  return (CpuState.b << 8) | CpuState.c;
}
inline void SetBC(int v) {
  CpuState.b = (v >> 8) & 0xFF;
  CpuState.c = v & 0xFF;
}
inline int GetD() {
  return CpuState.de >> 8;
}
inline void SetD(int v) {
  CpuState.de = (CpuState.de & 0x00FF) | (v << 8);
}
inline int GetE() {
  return CpuState.de & 0xFF;
}
inline void SetE(int v) {
  CpuState.de = (CpuState.de & 0xFF00) | v;
}
inline int GetH() {
  return CpuState.hl >> 8;
}
inline void SetH(int v) {
  CpuState.hl = (CpuState.hl & 0x00FF) | (v << 8);
}
inline int GetL() {
  return CpuState.hl & 0xFF;
}
inline void SetL(int v) {
  CpuState.hl = (CpuState.hl & 0xFF00) | v;
}
inline int GetIdxH() {
  return CpuState.idx >> 8;
}
inline void SetIdxH(int v) {
  CpuState.idx = (CpuState.idx & 0x00FF) | (v << 8);
}
inline int GetIdxL() {
  return CpuState.idx & 0xFF;
}
inline void SetIdxL(int v) {
  CpuState.idx = (CpuState.idx & 0xFF00) | v;
}

// ---- instruction stream, words, stack -------------------------------------------------

inline int FetchByte() {
  const int v = PeekByte(CpuState.pc);
  CpuState.pc = (CpuState.pc + 1) & 0xFFFF;
  return v;
}

inline int FetchWord() {
  const int lo = PeekByte(CpuState.pc);
  const int hi = PeekByte((CpuState.pc + 1) & 0xFFFF);
  CpuState.pc = (CpuState.pc + 2) & 0xFFFF;
  return (hi << 8) | lo;
}

inline int PeekWord(int address) {
  const int lo = PeekByte(address);
  const int hi = PeekByte((address + 1) & 0xFFFF);
  return (hi << 8) | lo;
}

inline void PokeWord(int address, int v) {
  PokeByte(address, v & 0xFF);
  PokeByte((address + 1) & 0xFFFF, (v >> 8) & 0xFF);
}

inline int PopWord() {
  const int v = PeekWord(CpuState.sp);
  CpuState.sp = (CpuState.sp + 2) & 0xFFFF;
  return v;
}

inline void PopPC() {
  CpuState.pc = PopWord();
}

inline void PushWord(int v) {
  CpuState.sp = (CpuState.sp - 2) & 0xFFFF;
  PokeWord(CpuState.sp, v);
}

inline void PushPC() {
  PushWord(CpuState.pc);
}

// The (IX+d) / (IY+d) operand: fetches the signed displacement and adds it to idx.
inline int IndexAddress() {
  int d = FetchByte();
  if (d >= 0x80) d -= 256;
  return (CpuState.idx + d) & 0xFFFF;
}

// The B counter of DJNZ and of the block input/output instructions: no flags.
inline int Dec8NoFlags(int v) {
  return (v - 1) & 0xFF;
}

// ---- operand fields, decoded as Zilog's opcode tables do ------------------------------

// 8-bit register field: 0 B, 1 C, 2 D, 3 E, 4 H, 5 L, 6 (HL), 7 A.
inline int GetRegister(int field) {
  switch (field & 7) {
    case 0: return CpuState.b;
    case 1: return CpuState.c;
    case 2: return GetD();
    case 3: return GetE();
    case 4: return GetH();
    case 5: return GetL();
    case 6: return PeekByte(CpuState.hl);
    default: return CpuState.a;
  }
}

inline void SetRegister(int field, int v) {
  switch (field & 7) {
    case 0: CpuState.b = v; break;
    case 1: CpuState.c = v; break;
    case 2: SetD(v); break;
    case 3: SetE(v); break;
    case 4: SetH(v); break;
    case 5: SetL(v); break;
    case 6: PokeByte(CpuState.hl, v); break;
    default: CpuState.a = v; break;
  }
}

// Register pair field: 0 BC, 1 DE, 2 HL, 3 SP.
inline int GetPair(int field) {
  switch (field & 3) {
    case 0: return GetBC();
    case 1: return CpuState.de;
    case 2: return CpuState.hl;
    default: return CpuState.sp;
  }
}

inline void SetPair(int field, int v) {
  switch (field & 3) {
    case 0: SetBC(v); break;
    case 1: CpuState.de = v; break;
    case 2: CpuState.hl = v; break;
    default: CpuState.sp = v; break;
  }
}

// Condition field: 0 NZ, 1 Z, 2 NC, 3 C, 4 PO, 5 PE, 6 P, 7 M.
inline bool Condition(int field) {
  switch (field & 7) {
    case 0: return !CpuState.flagZ;
    case 1: return CpuState.flagZ;
    case 2: return !CpuState.flagC;
    case 3: return CpuState.flagC;
    case 4: return !CpuState.flagPV;
    case 5: return CpuState.flagPV;
    case 6: return !CpuState.flagS;
    default: return CpuState.flagS;
  }
}

// ---- exchanges and reset --------------------------------------------------------------

// EX AF,AF': all eight flag bits, 5 and 3 included, travel with F.
void ExAF();
// EXX: HL, DE and BC with their alternates; AF stays.
void Exx();
// Power-on state; clears both access maps; leaves memory, display cells, key queue, idx and
// tStateTotal alone; calls registerDisplayHook last.
void ResetCpu();
