// The 0xCB page: rotates and shifts of a register or of the byte at (HL), and BIT, RES and
// SET. Entered with pc on the second opcode byte; returns the T-states of the whole
// instruction, prefix included: 8 for a register, 15 for (HL), 12 for BIT n,(HL). The same
// operations on (IX+d) and (IY+d), the DD CB and FD CB forms, are IndexBitPage below.
//
// The opcode is Zilog's x y z split: bits 2..0 pick the operand (B C D E H L (HL) A),
// bits 5..3 the shift or the bit number, bits 7..6 the group.
#pragma once

#include "core/Arithmetic.h"
#include "core/CpuState.h"
#include "core/OpcodeList.h"

namespace bit_page {

// BIT only tests; every other operation of the page writes its result back.
constexpr bool StoresResult(int op) {
  return (op >> 6) != 1;
}

// The operation of bits 7..3 on the byte v, with its flags; returns the result, which for
// BIT is v itself. Bits 5 and 3 of BIT come from v, the tested byte.
inline int Operate(auto& s, int op, int v) {
  const int mask = 1 << ((op >> 3) & 7);
  switch (op >> 3) {
    case 0x00 >> 3:  // RLC r
    case 0x08 >> 3:  // RRC r
    case 0x10 >> 3:  // RL r
    case 0x18 >> 3:  // RR r
    case 0x20 >> 3:  // SLA r
    case 0x28 >> 3:  // SRA r
    case 0x30 >> 3:  // SLL r: undocumented, shifts left and sets bit 0
    case 0x38 >> 3:  // SRL r
      return ShiftOperation(s, op >> 3, v);
    case 0x40 >> 3:  // BIT 0,r
    case 0x48 >> 3:  // BIT 1,r
    case 0x50 >> 3:  // BIT 2,r
    case 0x58 >> 3:  // BIT 3,r
    case 0x60 >> 3:  // BIT 4,r
    case 0x68 >> 3:  // BIT 5,r
    case 0x70 >> 3:  // BIT 6,r
    case 0x78 >> 3:  // BIT 7,r
      Bit(s, mask, v);
      return v;
    case 0x80 >> 3:  // RES 0,r
    case 0x88 >> 3:  // RES 1,r
    case 0x90 >> 3:  // RES 2,r
    case 0x98 >> 3:  // RES 3,r
    case 0xA0 >> 3:  // RES 4,r
    case 0xA8 >> 3:  // RES 5,r
    case 0xB0 >> 3:  // RES 6,r
    case 0xB8 >> 3:  // RES 7,r
      return Res(mask, v);
    default:  // 0xC0-0xFF: SET 0,r to SET 7,r
      return Set(mask, v);
  }
}

// One opcode of the page. Called with the opcode as a constant from each case of BitPage, so
// that its field decoding folds away case by case.
inline int Operation(auto& s, int op) {
  const int z = op & 7;
  const bool memoryOperand = z == 6;
  // (HL) is read once here and, except for BIT, written once at the end.
  const int result = Operate(s, op, GetRegister(s, z));
  if (!StoresResult(op)) return memoryOperand ? 12 : 8;
  SetRegister(s, z, result);
  return memoryOperand ? 15 : 8;
}

}  // namespace bit_page

// The instruction after a CB prefix; returns the T-states of the whole instruction.
inline int BitPage(auto& s) {
  // The second opcode byte is fetched with its own refresh cycle.
  s.r = (s.r + 1) & 0x7F;
  switch (FetchByte(s)) {
#define QUORB_BIT_CASE(op) \
  case op: return bit_page::Operation(s, op);
    QUORB_OPCODES(QUORB_BIT_CASE)
#undef QUORB_BIT_CASE
  }
  return 8;  // not reached: every byte has its case
}

// Prefix, CB, d, op on the byte at address, the page's operation on (IX+d) or (IY+d): the
// byte is read once and, except for BIT, written once. The rotates, shifts, RES and SET also
// copy their result into the register named by the low three bits (unless those name
// memory). No refresh count and no T-states here: the index page counts the instruction.
inline void IndexBitPage(auto& s, int op, int address) {
  const int result = bit_page::Operate(s, op, PeekByte(s, address));
  if (!bit_page::StoresResult(op)) return;
  if ((op & 7) != 6) SetRegister(s, op & 7, result);
  PokeByte(s, address, result);
}
