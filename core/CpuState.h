// The one Z80 register record and the primitives every instruction page uses on it.
//
// All primitives act on the global CpuState and keep every 8-bit field in 0..255 and every
// pair, index register, SP and PC in 0..0xFFFF; every address they hand to the bus is in
// range (the second byte of a word at 0xFFFF is at 0x0000). Memory is reached only through
// PeekByte/PokeByte. The record is zero at program start; ResetCpu gives the power-on state.
//
// Each primitive that touches registers has two forms: one on `s`, which is either the record
// itself or the LocalRegisters set that Execute keeps for the length of a call (see the end
// of this file), and the plain form on CpuState that the host, the tests and the out-of-line
// page entries use.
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

// Called by ResetCpu before the display hook, so that a host forgets what it kept of the run
// the reset ends (the debugger installs the forgetting of its call frames here); a host that
// puts another machine state in place calls it too. Null: nothing is called.
using CpuResetHook = void (*)();
extern CpuResetHook cpuResetHook;

// ---- flags ----------------------------------------------------------------------------

inline int PackFlags(auto& s) {
  return (s.flagS << 7) | (s.flagZ << 6) | (s.flag5 << 5) | (s.flagH << 4) | (s.flag3 << 3) |
         (s.flagPV << 2) | (s.flagN << 1) | s.flagC;
}
inline int PackFlags() {
  return PackFlags(CpuState);
}

inline void UnpackFlags(auto& s, int f) {
  s.flagS = (f >> 7) & 1;
  s.flagZ = (f >> 6) & 1;
  s.flag5 = (f >> 5) & 1;
  s.flagH = (f >> 4) & 1;
  s.flag3 = (f >> 3) & 1;
  s.flagPV = (f >> 2) & 1;
  s.flagN = (f >> 1) & 1;
  s.flagC = f & 1;
}
inline void UnpackFlags(int f) {
  return UnpackFlags(CpuState, f);
}

// ---- register accessors ---------------------------------------------------------------

inline int GetAF(auto& s) {
  return (s.a << 8) | PackFlags(s);
}
inline int GetAF() {
  return GetAF(CpuState);
}
inline void SetAF(auto& s, int v) {
  s.a = (v >> 8) & 0xFF;
  UnpackFlags(s, v & 0xFF);
}
inline void SetAF(int v) {
  return SetAF(CpuState, v);
}
inline int GetBC(auto& s) {
  return (s.b << 8) | s.c;
}
inline int GetBC() {
  return GetBC(CpuState);
}
inline void SetBC(auto& s, int v) {
  s.b = (v >> 8) & 0xFF;
  s.c = v & 0xFF;
}
inline void SetBC(int v) {
  return SetBC(CpuState, v);
}
inline int GetD(auto& s) {
  return s.de >> 8;
}
inline int GetD() {
  return GetD(CpuState);
}
inline void SetD(auto& s, int v) {
  s.de = (s.de & 0x00FF) | (v << 8);
}
inline void SetD(int v) {
  return SetD(CpuState, v);
}
inline int GetE(auto& s) {
  return s.de & 0xFF;
}
inline int GetE() {
  return GetE(CpuState);
}
inline void SetE(auto& s, int v) {
  s.de = (s.de & 0xFF00) | v;
}
inline void SetE(int v) {
  return SetE(CpuState, v);
}
inline int GetH(auto& s) {
  return s.hl >> 8;
}
inline int GetH() {
  return GetH(CpuState);
}
inline void SetH(auto& s, int v) {
  s.hl = (s.hl & 0x00FF) | (v << 8);
}
inline void SetH(int v) {
  return SetH(CpuState, v);
}
inline int GetL(auto& s) {
  return s.hl & 0xFF;
}
inline int GetL() {
  return GetL(CpuState);
}
inline void SetL(auto& s, int v) {
  s.hl = (s.hl & 0xFF00) | v;
}
inline void SetL(int v) {
  return SetL(CpuState, v);
}
inline int GetIdxH(auto& s) {
  return s.idx >> 8;
}
inline int GetIdxH() {
  return GetIdxH(CpuState);
}
inline void SetIdxH(auto& s, int v) {
  s.idx = (s.idx & 0x00FF) | (v << 8);
}
inline void SetIdxH(int v) {
  return SetIdxH(CpuState, v);
}
inline int GetIdxL(auto& s) {
  return s.idx & 0xFF;
}
inline int GetIdxL() {
  return GetIdxL(CpuState);
}
inline void SetIdxL(auto& s, int v) {
  s.idx = (s.idx & 0xFF00) | v;
}
inline void SetIdxL(int v) {
  return SetIdxL(CpuState, v);
}

// ---- the bus, as instructions reach it --------------------------------------------------

// Every memory and port access an instruction makes goes through the register set it runs
// on, so a set of another type can supply accesses of its own (a debugger's, that watches
// them) in the same pages; on the record and on Execute's local set they are the bus's.
inline int PeekByte(auto&, int address) {
  return PeekByte(address);
}
inline void PokeByte(auto&, int address, int v) {
  PokeByte(address, v);
}
inline int PeekWord(auto&, int address) {
  return PeekWordOnBus(address);
}
inline void PokeWord(auto&, int address, int v) {
  PokeWordOnBus(address, v);
}
inline int PortIn(auto&, int port) {
  return PortIn(port);
}
inline void PortOut(auto&, int port, int v) {
  PortOut(port, v);
}

// ---- instruction stream, words, stack -------------------------------------------------

// pc is always 0..0xFFFF; saying so spares the bus its own 16-bit mask.
inline void AssumeAddress(int address) {
#if defined(__GNUC__)
  if (static_cast<unsigned>(address) > 0xFFFF) __builtin_unreachable();
#else
  (void)address;
#endif
}

inline int FetchByte(auto& s) {
  AssumeAddress(s.pc);
  const int v = PeekByte(s.pc);
  s.pc = (s.pc + 1) & 0xFFFF;
  return v;
}
inline int FetchByte() {
  return FetchByte(CpuState);
}

inline int FetchWord(auto& s) {
  AssumeAddress(s.pc);
  const int v = PeekWordOnBus(s.pc);
  s.pc = (s.pc + 2) & 0xFFFF;
  return v;
}
inline int FetchWord() {
  return FetchWord(CpuState);
}

inline int PeekWord(int address) {
  return PeekWordOnBus(address);
}

inline void PokeWord(int address, int v) {
  PokeWordOnBus(address, v);
}

inline int PopWord(auto& s) {
  const int v = PeekWord(s, s.sp);
  s.sp = (s.sp + 2) & 0xFFFF;
  return v;
}
inline int PopWord() {
  return PopWord(CpuState);
}

inline void PopPC(auto& s) {
  s.pc = PopWord(s);
}
inline void PopPC() {
  return PopPC(CpuState);
}

inline void PushWord(auto& s, int v) {
  s.sp = (s.sp - 2) & 0xFFFF;
  PokeWord(s, s.sp, v);
}
inline void PushWord(int v) {
  return PushWord(CpuState, v);
}

inline void PushPC(auto& s) {
  PushWord(s, s.pc);
}
inline void PushPC() {
  return PushPC(CpuState);
}

// The (IX+d) / (IY+d) operand: fetches the signed displacement and adds it to idx.
inline int IndexAddress(auto& s) {
  const int d = static_cast<std::int8_t>(FetchByte(s));  // two's complement, -128..127
  return (s.idx + d) & 0xFFFF;
}
inline int IndexAddress() {
  return IndexAddress(CpuState);
}

// The B counter of DJNZ and of the block input/output instructions: no flags.
inline int Dec8NoFlags(int v) {
  return (v - 1) & 0xFF;
}

// ---- operand fields, decoded as Zilog's opcode tables do ------------------------------

// 8-bit register field: 0 B, 1 C, 2 D, 3 E, 4 H, 5 L, 6 (HL), 7 A.
inline int GetRegister(auto& s, int field) {
  switch (field & 7) {
    case 0: return s.b;
    case 1: return s.c;
    case 2: return GetD(s);
    case 3: return GetE(s);
    case 4: return GetH(s);
    case 5: return GetL(s);
    case 6: return PeekByte(s, s.hl);
    default: return s.a;
  }
}
inline int GetRegister(int field) {
  return GetRegister(CpuState, field);
}

inline void SetRegister(auto& s, int field, int v) {
  switch (field & 7) {
    case 0: s.b = v; break;
    case 1: s.c = v; break;
    case 2: SetD(s, v); break;
    case 3: SetE(s, v); break;
    case 4: SetH(s, v); break;
    case 5: SetL(s, v); break;
    case 6: PokeByte(s, s.hl, v); break;
    default: s.a = v; break;
  }
}
inline void SetRegister(int field, int v) {
  return SetRegister(CpuState, field, v);
}

// Register pair field: 0 BC, 1 DE, 2 HL, 3 SP.
inline int GetPair(auto& s, int field) {
  switch (field & 3) {
    case 0: return GetBC(s);
    case 1: return s.de;
    case 2: return s.hl;
    default: return s.sp;
  }
}
inline int GetPair(int field) {
  return GetPair(CpuState, field);
}

inline void SetPair(auto& s, int field, int v) {
  switch (field & 3) {
    case 0: SetBC(s, v); break;
    case 1: s.de = v; break;
    case 2: s.hl = v; break;
    default: s.sp = v; break;
  }
}
inline void SetPair(int field, int v) {
  return SetPair(CpuState, field, v);
}

// Condition field: 0 NZ, 1 Z, 2 NC, 3 C, 4 PO, 5 PE, 6 P, 7 M.
inline bool Condition(auto& s, int field) {
  switch (field & 7) {
    case 0: return !s.flagZ;
    case 1: return s.flagZ;
    case 2: return !s.flagC;
    case 3: return s.flagC;
    case 4: return !s.flagPV;
    case 5: return s.flagPV;
    case 6: return !s.flagS;
    default: return s.flagS;
  }
}
inline bool Condition(int field) {
  return Condition(CpuState, field);
}

// ---- exchanges and reset --------------------------------------------------------------

// EX AF,AF': all eight flag bits, 5 and 3 included, travel with F.
inline void ExAF(auto& s) {
  const int t = GetAF(s);
  SetAF(s, s.altAF);
  s.altAF = t;
}
void ExAF();

// EXX: HL, DE and BC with their alternates; AF stays.
inline void Exx(auto& s) {
  int t = s.hl;
  s.hl = s.altHL;
  s.altHL = t;
  t = s.de;
  s.de = s.altDE;
  s.altDE = t;
  t = GetBC(s);
  SetBC(s, s.altBC);
  s.altBC = t;
}
void Exx();

// ---- the registers Execute keeps in locals --------------------------------------------

// The primitives and pages work on either the record itself or on this set, which Execute
// holds for the length of a call: the registers nearly every instruction touches are its own
// copies (locals the compiler can keep in host registers), the rest, the flags included, are
// the record's own fields reached through references. Eight flag locals more would not fit
// the host's registers, and a byte store to the record costs no more than one to the stack.
struct LocalRegisters {
  std::int32_t a;
  std::int32_t hl;
  std::int32_t b;
  std::int32_t c;
  std::int32_t de;
  std::int32_t ix;
  std::int32_t iy;
  std::int32_t idx;
  std::int32_t sp;
  std::int32_t pc;
  std::int32_t r;
  std::uint8_t& flagS = CpuState.flagS;
  std::uint8_t& flagZ = CpuState.flagZ;
  std::uint8_t& flag5 = CpuState.flag5;
  std::uint8_t& flagH = CpuState.flagH;
  std::uint8_t& flag3 = CpuState.flag3;
  std::uint8_t& flagPV = CpuState.flagPV;
  std::uint8_t& flagN = CpuState.flagN;
  std::uint8_t& flagC = CpuState.flagC;
  std::int32_t& altAF = CpuState.altAF;
  std::int32_t& altHL = CpuState.altHL;
  std::int32_t& altBC = CpuState.altBC;
  std::int32_t& altDE = CpuState.altDE;
  std::int32_t& i = CpuState.i;
  std::int32_t& rBit7 = CpuState.rBit7;
  std::uint8_t& iff1 = CpuState.iff1;
  std::uint8_t& iff2 = CpuState.iff2;
  std::int32_t& im = CpuState.im;
};

inline void LoadLocalRegisters(LocalRegisters& s) {
  const CpuRecord& from = CpuState;
  s.a = from.a;
  s.hl = from.hl;
  s.b = from.b;
  s.c = from.c;
  s.de = from.de;
  s.ix = from.ix;
  s.iy = from.iy;
  s.idx = from.idx;
  s.sp = from.sp;
  s.pc = from.pc;
  s.r = from.r;
}

inline void StoreLocalRegisters(const LocalRegisters& s) {
  CpuRecord& to = CpuState;
  to.a = s.a;
  to.hl = s.hl;
  to.b = s.b;
  to.c = s.c;
  to.de = s.de;
  to.ix = s.ix;
  to.iy = s.iy;
  to.idx = s.idx;
  to.sp = s.sp;
  to.pc = s.pc;
  to.r = s.r;
}

// A call to the host that can see the record: the message box of an unknown opcode runs the
// window's ticks, and with them Execute and the register display, while it is open. Working
// on the local set, the registers go back to the record before the call and are taken up
// again after it.
inline int CallWithRecord(CpuRecord&, int (*call)(int), int argument) {
  return call(argument);
}
inline int CallWithRecord(LocalRegisters& s, int (*call)(int), int argument) {
  StoreLocalRegisters(s);
  const int result = call(argument);
  LoadLocalRegisters(s);
  return result;
}

// Power-on state; clears both access maps and calls cpuResetHook; leaves memory, display
// cells, key queue, idx and tStateTotal alone; calls registerDisplayHook last.
void ResetCpu();
