// The arithmetic and logic unit: each operation computes one Z80 result and sets the flag
// booleans of CpuState, the undocumented bits 5 and 3 included. Operands are 0..255 or
// 0..0xFFFF; sums and differences are formed in int, so a borrow shows as bit 8 (or 16) of a
// negative difference. Every operation reads its operands, the incoming flags and A before
// it writes anything. No state, no bus access.
#pragma once

#include <array>
#include <cstdint>

#include "core/CpuState.h"

// Entry v is 1 when v has an even number of 1 bits. Constant from program start.
extern const std::array<std::uint8_t, 256> parityTable;

namespace alu_detail {

inline void SetSZ53(int r) {
  CpuState.flagS = (r >> 7) & 1;
  CpuState.flagZ = r == 0;
  CpuState.flag5 = (r >> 5) & 1;
  CpuState.flag3 = (r >> 3) & 1;
}

// Logic results: S Z 5 3 from R, parity in P/V, N and C clear.
inline void SetLogic(int r, int halfCarry) {
  SetSZ53(r);
  CpuState.flagH = halfCarry;
  CpuState.flagPV = parityTable[r];
  CpuState.flagN = 0;
  CpuState.flagC = 0;
  CpuState.a = r;
}

// Rotates and shifts of the bit pages: S Z 5 3 and parity from R, H and N clear.
inline int ShiftResult(int r, int carry) {
  SetSZ53(r);
  CpuState.flagH = 0;
  CpuState.flagN = 0;
  CpuState.flagPV = parityTable[r];
  CpuState.flagC = carry;
  return r;
}

// Accumulator rotates touch only 5, 3, H, N and C.
inline void AccumulatorRotate(int r, int carry) {
  CpuState.flag5 = (r >> 5) & 1;
  CpuState.flag3 = (r >> 3) & 1;
  CpuState.flagH = 0;
  CpuState.flagN = 0;
  CpuState.flagC = carry;
  CpuState.a = r;
}

inline void AddWithCarry(int n, int carry) {
  const int A = CpuState.a;
  const int sum = A + n + carry;
  const int R = sum & 0xFF;
  SetSZ53(R);
  CpuState.flagH = (((A & 0x0F) + (n & 0x0F) + carry) >> 4) & 1;
  // Overflow: both operands of one sign, the result of the other.
  CpuState.flagPV = (((A ^ ~n) & (A ^ R)) >> 7) & 1;
  CpuState.flagN = 0;
  CpuState.flagC = (sum >> 8) & 1;
  CpuState.a = R;
}

// Returns the 8-bit difference; sets every flag as SUB does.
inline int SubtractWithBorrow(int n, int borrow) {
  const int A = CpuState.a;
  const int diff = A - n - borrow;
  const int R = diff & 0xFF;
  SetSZ53(R);
  CpuState.flagH = (((A & 0x0F) - (n & 0x0F) - borrow) >> 4) & 1;
  // Overflow: operands of different signs, and the result's sign differs from A's.
  CpuState.flagPV = (((A ^ n) & (A ^ R)) >> 7) & 1;
  CpuState.flagN = 1;
  CpuState.flagC = (diff >> 8) & 1;
  return R;
}

}  // namespace alu_detail

// ---- 8-bit arithmetic and logic on A --------------------------------------------------

inline void Add8(int n) {
  alu_detail::AddWithCarry(n, 0);
}
inline void Adc8(int n) {
  alu_detail::AddWithCarry(n, CpuState.flagC);
}
inline void Sub8(int n) {
  CpuState.a = alu_detail::SubtractWithBorrow(n, 0);
}
inline void Sbc8(int n) {
  CpuState.a = alu_detail::SubtractWithBorrow(n, CpuState.flagC);
}

// CP is the one 8-bit operation whose bits 5 and 3 come from the operand, not the result.
inline void Cp8(int n) {
  alu_detail::SubtractWithBorrow(n, 0);
  CpuState.flag5 = (n >> 5) & 1;
  CpuState.flag3 = (n >> 3) & 1;
}

inline void And8(int n) {
  alu_detail::SetLogic(CpuState.a & n, 1);
}
inline void Xor8(int n) {
  alu_detail::SetLogic((CpuState.a ^ n) & 0xFF, 0);
}
inline void Or8(int n) {
  alu_detail::SetLogic(CpuState.a | n, 0);
}

// ---- increment and decrement of a byte (C unchanged) ----------------------------------

inline int Inc8(int v) {
  const int R = (v + 1) & 0xFF;
  alu_detail::SetSZ53(R);
  CpuState.flagH = (v & 0x0F) == 0x0F;
  CpuState.flagPV = v == 0x7F;
  CpuState.flagN = 0;
  return R;
}

inline int Dec8(int v) {
  const int R = (v - 1) & 0xFF;
  alu_detail::SetSZ53(R);
  CpuState.flagH = (v & 0x0F) == 0;
  CpuState.flagPV = v == 0x80;
  CpuState.flagN = 1;
  return R;
}

// ---- 16-bit arithmetic ----------------------------------------------------------------

// ADD HL/IX/IY,rr: S, Z and P/V stay; 5 and 3 come from the high byte of the result.
inline int Add16(int x, int y) {
  const int sum = x + y;
  const int R = sum & 0xFFFF;
  CpuState.flag5 = (R >> 13) & 1;
  CpuState.flag3 = (R >> 11) & 1;
  CpuState.flagH = (((x & 0x0FFF) + (y & 0x0FFF)) >> 12) & 1;
  CpuState.flagN = 0;
  CpuState.flagC = (sum >> 16) & 1;
  return R;
}

inline int Adc16(int x, int y) {
  const int carry = CpuState.flagC;
  const int sum = x + y + carry;
  const int R = sum & 0xFFFF;
  CpuState.flagS = (R >> 15) & 1;
  CpuState.flagZ = R == 0;
  CpuState.flag5 = (R >> 13) & 1;
  CpuState.flag3 = (R >> 11) & 1;
  CpuState.flagH = (((x & 0x0FFF) + (y & 0x0FFF) + carry) >> 12) & 1;
  CpuState.flagPV = (((x ^ ~y) & (x ^ R)) >> 15) & 1;
  CpuState.flagN = 0;
  CpuState.flagC = (sum >> 16) & 1;
  return R;
}

inline int Sbc16(int x, int y) {
  const int borrow = CpuState.flagC;
  const int diff = x - y - borrow;
  const int R = diff & 0xFFFF;
  CpuState.flagS = (R >> 15) & 1;
  CpuState.flagZ = R == 0;
  CpuState.flag5 = (R >> 13) & 1;
  CpuState.flag3 = (R >> 11) & 1;
  CpuState.flagH = (((x & 0x0FFF) - (y & 0x0FFF) - borrow) >> 12) & 1;
  CpuState.flagPV = (((x ^ y) & (x ^ R)) >> 15) & 1;
  CpuState.flagN = 1;
  CpuState.flagC = (diff >> 16) & 1;
  return R;
}

inline int Inc16(int v) {
  return (v + 1) & 0xFFFF;
}
inline int Dec16(int v) {
  return (v - 1) & 0xFFFF;
}

// ---- accumulator and carry ------------------------------------------------------------

// DAA: the correction is added (after an addition) or subtracted (after a subtraction);
// the carry can only become set, and P/V ends as the parity of the adjusted A.
inline void Daa() {
  const int A = CpuState.a;
  const int lo = A & 0x0F;
  int correction = 0;
  if (CpuState.flagH == 1 || lo > 9) correction |= 0x06;
  if (CpuState.flagC == 1 || A > 0x9F) correction |= 0x60;
  if (A > 0x8F && lo > 9) correction |= 0x60;
  const std::uint8_t newCarry = (CpuState.flagC == 1 || A > 0x99) ? 1 : 0;
  if (CpuState.flagN == 1) {
    Sub8(correction);
  } else {
    Add8(correction);
  }
  CpuState.flagC = newCarry;
  CpuState.flagPV = parityTable[CpuState.a];
}

inline void Cpl() {
  CpuState.a ^= 0xFF;
  CpuState.flag5 = (CpuState.a >> 5) & 1;
  CpuState.flag3 = (CpuState.a >> 3) & 1;
  CpuState.flagH = 1;
  CpuState.flagN = 1;
}

inline void Scf() {
  CpuState.flag5 = (CpuState.a >> 5) & 1;
  CpuState.flag3 = (CpuState.a >> 3) & 1;
  CpuState.flagH = 0;
  CpuState.flagN = 0;
  CpuState.flagC = 1;
}

inline void Ccf() {
  CpuState.flag5 = (CpuState.a >> 5) & 1;
  CpuState.flag3 = (CpuState.a >> 3) & 1;
  CpuState.flagH = CpuState.flagC;
  CpuState.flagN = 0;
  CpuState.flagC ^= 1;
}

inline void Rlca() {
  const int A = CpuState.a;
  alu_detail::AccumulatorRotate(((A << 1) | (A >> 7)) & 0xFF, A >> 7);
}
inline void Rrca() {
  const int A = CpuState.a;
  alu_detail::AccumulatorRotate((A >> 1) | ((A & 1) << 7), A & 1);
}
inline void Rla() {
  const int A = CpuState.a;
  alu_detail::AccumulatorRotate(((A << 1) | CpuState.flagC) & 0xFF, A >> 7);
}
inline void Rra() {
  const int A = CpuState.a;
  alu_detail::AccumulatorRotate((A >> 1) | (CpuState.flagC << 7), A & 1);
}

// ---- rotates and shifts of a byte (also set S, Z and parity) --------------------------

inline int Rlc(int v) {
  return alu_detail::ShiftResult(((v << 1) | (v >> 7)) & 0xFF, v >> 7);
}
inline int Rrc(int v) {
  return alu_detail::ShiftResult((v >> 1) | ((v & 1) << 7), v & 1);
}
inline int Rl(int v) {
  return alu_detail::ShiftResult(((v << 1) | CpuState.flagC) & 0xFF, v >> 7);
}
inline int Rr(int v) {
  return alu_detail::ShiftResult((v >> 1) | (CpuState.flagC << 7), v & 1);
}
inline int Sla(int v) {
  return alu_detail::ShiftResult((v << 1) & 0xFF, v >> 7);
}
inline int Sra(int v) {
  return alu_detail::ShiftResult((v >> 1) | (v & 0x80), v & 1);
}
// The undocumented shift that fills bit 0 with 1, so its result is never zero.
inline int Sll(int v) {
  return alu_detail::ShiftResult(((v << 1) | 1) & 0xFF, v >> 7);
}
inline int Srl(int v) {
  return alu_detail::ShiftResult(v >> 1, v & 1);
}

// The rotate and shift of bits 5..3 of a bit-page opcode, as Zilog numbers them:
// 0 RLC, 1 RRC, 2 RL, 3 RR, 4 SLA, 5 SRA, 6 SLL, 7 SRL.
inline int ShiftOperation(int field, int v) {
  switch (field & 7) {
    case 0: return Rlc(v);
    case 1: return Rrc(v);
    case 2: return Rl(v);
    case 3: return Rr(v);
    case 4: return Sla(v);
    case 5: return Sra(v);
    case 6: return Sll(v);
    default: return Srl(v);
  }
}

// ---- bit test, reset, set -------------------------------------------------------------

// Bits 5 and 3 come from the tested byte itself (the register, or the byte read from
// memory for the (HL) and (IX+d) forms); S only when bit 7 is tested and found set.
inline void Bit(int mask, int v) {
  const int t = v & mask;
  CpuState.flagZ = t == 0;
  CpuState.flagPV = CpuState.flagZ;
  CpuState.flagS = mask == 0x80 && t != 0;
  CpuState.flagH = 1;
  CpuState.flagN = 0;
  CpuState.flag5 = (v >> 5) & 1;
  CpuState.flag3 = (v >> 3) & 1;
}

inline int Res(int mask, int v) {
  return v & (0xFFFF ^ mask);
}
inline int Set(int mask, int v) {
  return v | mask;
}
