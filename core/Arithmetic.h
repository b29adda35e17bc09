// The arithmetic and logic unit: each operation computes one Z80 result and sets the flag
// booleans of CpuState, the undocumented bits 5 and 3 included. Operands are 0..255 or
// 0..0xFFFF; sums and differences are formed in int, so a borrow shows as bit 8 (or 16) of a
// negative difference. Every operation reads its operands, the incoming flags and A before
// it writes anything. No state, no bus access.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/CpuState.h"

// Entry v is 1 when v has an even number of 1 bits. Constant from program start.
extern const std::array<std::uint8_t, 256> parityTable;

// Entry r is the F byte's S, Z, 5, 3 and parity (P/V) bits of the result r.
extern const std::array<std::uint8_t, 256> sz53pFlags;
// Entry f is the eight flag booleans, flagS first, of the F byte f.
extern const std::array<std::array<std::uint8_t, 8>, 256> flagBooleans;

// An operation that sets every flag forms the F byte and stores all eight booleans at once
// from flagBooleans: one table load and one 8-byte store in place of eight separate ones.
inline void SetFlagsByte(auto& s, int f) {
  static_assert(offsetof(CpuRecord, flagC) == offsetof(CpuRecord, flagS) + 7,
                "the eight flags are consecutive bytes of the record, flagS first");
  std::memcpy(&s.flagS, flagBooleans[f].data(), 8);
}

namespace alu_detail {

constexpr int kFlagS = 0x80, kFlagZ = 0x40, kFlagH = 0x10, kFlagPV = 0x04, kFlagN = 0x02;

// Logic results: S Z 5 3 from R, parity in P/V, N and C clear.
inline void SetLogic(auto& s, int r, int halfCarry) {
  SetFlagsByte(s, sz53pFlags[r] | (halfCarry << 4));
  s.a = r;
}

// Rotates and shifts of the bit pages: S Z 5 3 and parity from R, H and N clear.
inline int ShiftResult(auto& s, int r, int carry) {
  SetFlagsByte(s, sz53pFlags[r] | carry);
  return r;
}

// Accumulator rotates touch only 5, 3, H, N and C.
inline void AccumulatorRotate(auto& s, int r, int carry) {
  s.flag5 = (r >> 5) & 1;
  s.flag3 = (r >> 3) & 1;
  s.flagH = 0;
  s.flagN = 0;
  s.flagC = carry;
  s.a = r;
}

inline void AddWithCarry(auto& s, int n, int carry) {
  const int A = s.a;
  const int sum = A + n + carry;
  const int R = sum & 0xFF;
  // H is the carry into bit 4, which leaves bit 4 of the sum differing from A ^ n.
  // Overflow: both operands of one sign, the result of the other.
  SetFlagsByte(s, (R & (kFlagS | 0x28)) | (R == 0 ? kFlagZ : 0) | ((A ^ n ^ sum) & kFlagH) |
                      ((((A ^ ~n) & (A ^ R)) >> 5) & kFlagPV) | ((sum >> 8) & 1));
  s.a = R;
}

// Returns the 8-bit difference; sets every flag as SUB does, except that bits 5 and 3 come
// from `undocumented` (the result, or CP's operand).
inline int SubtractWithBorrow(auto& s, int n, int borrow, int undocumented) {
  const int A = s.a;
  const int diff = A - n - borrow;
  const int R = diff & 0xFF;
  // H is the borrow into bit 4; a borrow out of bit 7 shows as bit 8 of the negative
  // difference. Overflow: operands of different signs, and the result's sign differs from
  // A's.
  SetFlagsByte(s, (R & kFlagS) | (undocumented & 0x28) | (R == 0 ? kFlagZ : 0) |
                      ((A ^ n ^ diff) & kFlagH) | ((((A ^ n) & (A ^ R)) >> 5) & kFlagPV) | kFlagN |
                      ((diff >> 8) & 1));
  return R;
}
inline int SubtractWithBorrow(auto& s, int n, int borrow) {
  const int R = (s.a - n - borrow) & 0xFF;
  return SubtractWithBorrow(s, n, borrow, R);
}

}  // namespace alu_detail

// ---- 8-bit arithmetic and logic on A --------------------------------------------------

inline void Add8(auto& s, int n) {
  alu_detail::AddWithCarry(s, n, 0);
}
inline void Add8(int n) {
  return Add8(CpuState, n);
}
inline void Adc8(auto& s, int n) {
  alu_detail::AddWithCarry(s, n, s.flagC);
}
inline void Adc8(int n) {
  return Adc8(CpuState, n);
}
inline void Sub8(auto& s, int n) {
  s.a = alu_detail::SubtractWithBorrow(s, n, 0);
}
inline void Sub8(int n) {
  return Sub8(CpuState, n);
}
inline void Sbc8(auto& s, int n) {
  s.a = alu_detail::SubtractWithBorrow(s, n, s.flagC);
}
inline void Sbc8(int n) {
  return Sbc8(CpuState, n);
}

// CP is the one 8-bit operation whose bits 5 and 3 come from the operand, not the result.
inline void Cp8(auto& s, int n) {
  alu_detail::SubtractWithBorrow(s, n, 0, n);
}
inline void Cp8(int n) {
  return Cp8(CpuState, n);
}

inline void And8(auto& s, int n) {
  alu_detail::SetLogic(s, s.a & n, 1);
}
inline void And8(int n) {
  return And8(CpuState, n);
}
inline void Xor8(auto& s, int n) {
  alu_detail::SetLogic(s, (s.a ^ n) & 0xFF, 0);
}
inline void Xor8(int n) {
  return Xor8(CpuState, n);
}
inline void Or8(auto& s, int n) {
  alu_detail::SetLogic(s, s.a | n, 0);
}
inline void Or8(int n) {
  return Or8(CpuState, n);
}

// ---- increment and decrement of a byte (C unchanged) ----------------------------------

inline int Inc8(auto& s, int v) {
  using namespace alu_detail;
  const int R = (v + 1) & 0xFF;
  SetFlagsByte(s, (R & (kFlagS | 0x28)) | (R == 0 ? kFlagZ : 0) |
                      ((v & 0x0F) == 0x0F ? kFlagH : 0) | (v == 0x7F ? kFlagPV : 0) | s.flagC);
  return R;
}
inline int Inc8(int v) {
  return Inc8(CpuState, v);
}

inline int Dec8(auto& s, int v) {
  using namespace alu_detail;
  const int R = (v - 1) & 0xFF;
  SetFlagsByte(s, (R & (kFlagS | 0x28)) | (R == 0 ? kFlagZ : 0) | ((v & 0x0F) == 0 ? kFlagH : 0) |
                      (v == 0x80 ? kFlagPV : 0) | kFlagN | s.flagC);
  return R;
}
inline int Dec8(int v) {
  return Dec8(CpuState, v);
}

// ---- 16-bit arithmetic ----------------------------------------------------------------

// ADD HL/IX/IY,rr: S, Z and P/V stay; 5 and 3 come from the high byte of the result.
inline int Add16(auto& s, int x, int y) {
  const int sum = x + y;
  const int R = sum & 0xFFFF;
  s.flag5 = (R >> 13) & 1;
  s.flag3 = (R >> 11) & 1;
  s.flagH = (((x & 0x0FFF) + (y & 0x0FFF)) >> 12) & 1;
  s.flagN = 0;
  s.flagC = (sum >> 16) & 1;
  return R;
}
inline int Add16(int x, int y) {
  return Add16(CpuState, x, y);
}

inline int Adc16(auto& s, int x, int y) {
  const int carry = s.flagC;
  const int sum = x + y + carry;
  const int R = sum & 0xFFFF;
  using namespace alu_detail;
  // S, 5 and 3 from the high byte; H is the carry into bit 12.
  SetFlagsByte(s, ((R >> 8) & (kFlagS | 0x28)) | (R == 0 ? kFlagZ : 0) |
                      (((x ^ y ^ sum) >> 8) & kFlagH) | ((((x ^ ~y) & (x ^ R)) >> 13) & kFlagPV) |
                      ((sum >> 16) & 1));
  return R;
}
inline int Adc16(int x, int y) {
  return Adc16(CpuState, x, y);
}

inline int Sbc16(auto& s, int x, int y) {
  const int borrow = s.flagC;
  const int diff = x - y - borrow;
  const int R = diff & 0xFFFF;
  using namespace alu_detail;
  // S, 5 and 3 from the high byte; H is the borrow into bit 12.
  SetFlagsByte(s, ((R >> 8) & (kFlagS | 0x28)) | (R == 0 ? kFlagZ : 0) |
                      (((x ^ y ^ diff) >> 8) & kFlagH) | ((((x ^ y) & (x ^ R)) >> 13) & kFlagPV) |
                      kFlagN | ((diff >> 16) & 1));
  return R;
}
inline int Sbc16(int x, int y) {
  return Sbc16(CpuState, x, y);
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
inline void Daa(auto& s) {
  const int A = s.a;
  const int lo = A & 0x0F;
  int correction = 0;
  if (s.flagH == 1 || lo > 9) correction |= 0x06;
  if (s.flagC == 1 || A > 0x9F) correction |= 0x60;
  if (A > 0x8F && lo > 9) correction |= 0x60;
  const std::uint8_t newCarry = (s.flagC == 1 || A > 0x99) ? 1 : 0;
  if (s.flagN == 1) {
    Sub8(s, correction);
  } else {
    Add8(s, correction);
  }
  s.flagC = newCarry;
  s.flagPV = parityTable[s.a];
}
inline void Daa() {
  return Daa(CpuState);
}

inline void Cpl(auto& s) {
  s.a ^= 0xFF;
  s.flag5 = (s.a >> 5) & 1;
  s.flag3 = (s.a >> 3) & 1;
  s.flagH = 1;
  s.flagN = 1;
}
inline void Cpl() {
  return Cpl(CpuState);
}

inline void Scf(auto& s) {
  s.flag5 = (s.a >> 5) & 1;
  s.flag3 = (s.a >> 3) & 1;
  s.flagH = 0;
  s.flagN = 0;
  s.flagC = 1;
}
inline void Scf() {
  return Scf(CpuState);
}

inline void Ccf(auto& s) {
  s.flag5 = (s.a >> 5) & 1;
  s.flag3 = (s.a >> 3) & 1;
  s.flagH = s.flagC;
  s.flagN = 0;
  s.flagC ^= 1;
}
inline void Ccf() {
  return Ccf(CpuState);
}

inline void Rlca(auto& s) {
  const int A = s.a;
  alu_detail::AccumulatorRotate(s, ((A << 1) | (A >> 7)) & 0xFF, A >> 7);
}
inline void Rlca() {
  return Rlca(CpuState);
}
inline void Rrca(auto& s) {
  const int A = s.a;
  alu_detail::AccumulatorRotate(s, (A >> 1) | ((A & 1) << 7), A & 1);
}
inline void Rrca() {
  return Rrca(CpuState);
}
inline void Rla(auto& s) {
  const int A = s.a;
  alu_detail::AccumulatorRotate(s, ((A << 1) | s.flagC) & 0xFF, A >> 7);
}
inline void Rla() {
  return Rla(CpuState);
}
inline void Rra(auto& s) {
  const int A = s.a;
  alu_detail::AccumulatorRotate(s, (A >> 1) | (s.flagC << 7), A & 1);
}
inline void Rra() {
  return Rra(CpuState);
}

// ---- rotates and shifts of a byte (also set S, Z and parity) --------------------------

inline int Rlc(auto& s, int v) {
  return alu_detail::ShiftResult(s, ((v << 1) | (v >> 7)) & 0xFF, v >> 7);
}
inline int Rlc(int v) {
  return Rlc(CpuState, v);
}
inline int Rrc(auto& s, int v) {
  return alu_detail::ShiftResult(s, (v >> 1) | ((v & 1) << 7), v & 1);
}
inline int Rrc(int v) {
  return Rrc(CpuState, v);
}
inline int Rl(auto& s, int v) {
  return alu_detail::ShiftResult(s, ((v << 1) | s.flagC) & 0xFF, v >> 7);
}
inline int Rl(int v) {
  return Rl(CpuState, v);
}
inline int Rr(auto& s, int v) {
  return alu_detail::ShiftResult(s, (v >> 1) | (s.flagC << 7), v & 1);
}
inline int Rr(int v) {
  return Rr(CpuState, v);
}
inline int Sla(auto& s, int v) {
  return alu_detail::ShiftResult(s, (v << 1) & 0xFF, v >> 7);
}
inline int Sla(int v) {
  return Sla(CpuState, v);
}
inline int Sra(auto& s, int v) {
  return alu_detail::ShiftResult(s, (v >> 1) | (v & 0x80), v & 1);
}
inline int Sra(int v) {
  return Sra(CpuState, v);
}
// The undocumented shift that fills bit 0 with 1, so its result is never zero.
inline int Sll(auto& s, int v) {
  return alu_detail::ShiftResult(s, ((v << 1) | 1) & 0xFF, v >> 7);
}
inline int Sll(int v) {
  return Sll(CpuState, v);
}
inline int Srl(auto& s, int v) {
  return alu_detail::ShiftResult(s, v >> 1, v & 1);
}
inline int Srl(int v) {
  return Srl(CpuState, v);
}

// The rotate and shift of bits 5..3 of a bit-page opcode, as Zilog numbers them:
// 0 RLC, 1 RRC, 2 RL, 3 RR, 4 SLA, 5 SRA, 6 SLL, 7 SRL.
inline int ShiftOperation(auto& s, int field, int v) {
  switch (field & 7) {
    case 0: return Rlc(s, v);
    case 1: return Rrc(s, v);
    case 2: return Rl(s, v);
    case 3: return Rr(s, v);
    case 4: return Sla(s, v);
    case 5: return Sra(s, v);
    case 6: return Sll(s, v);
    default: return Srl(s, v);
  }
}
inline int ShiftOperation(int field, int v) {
  return ShiftOperation(CpuState, field, v);
}

// ---- bit test, reset, set -------------------------------------------------------------

// Bits 5 and 3 come from the tested byte itself (the register, or the byte read from
// memory for the (HL) and (IX+d) forms); S only when bit 7 is tested and found set.
inline void Bit(auto& s, int mask, int v) {
  using namespace alu_detail;
  const int t = v & mask;
  // t has bit 7 only when bit 7 is the one tested; C stays.
  SetFlagsByte(s, (t & kFlagS) | (t == 0 ? kFlagZ | kFlagPV : 0) | kFlagH | (v & 0x28) | s.flagC);
}
inline void Bit(int mask, int v) {
  return Bit(CpuState, mask, v);
}

inline int Res(int mask, int v) {
  return v & (0xFFFF ^ mask);
}
inline int Set(int mask, int v) {
  return v | mask;
}
