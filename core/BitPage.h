// The 0xCB page: rotates and shifts of a register or of the byte at (HL), and BIT, RES and
// SET. Entered with pc on the second opcode byte; returns the T-states of the whole
// instruction, prefix included: 8 for a register, 15 for (HL), 12 for BIT n,(HL).
//
// The opcode is Zilog's x y z split: bits 2..0 pick the operand (B C D E H L (HL) A),
// bits 5..3 the shift or the bit number, bits 7..6 the group.
#pragma once

#include "core/Arithmetic.h"
#include "core/CpuState.h"
#include "core/OpcodeCases.h"

namespace bit_page {

// One opcode of the page. Called with the opcode as a constant from each case of BitPage, so
// that its field decoding folds away case by case.
inline int Operation(auto& s, int op) {
  const int z = op & 7;
  const int mask = 1 << ((op >> 3) & 7);
  const bool memoryOperand = z == 6;
  // (HL) is read once here and, except for BIT, written once at the end.
  const int v = GetRegister(s, z);
  int result;
  switch (op >> 3) {
    case 0x00 >> 3:  // RLC r
    case 0x08 >> 3:  // RRC r
    case 0x10 >> 3:  // RL r
    case 0x18 >> 3:  // RR r
    case 0x20 >> 3:  // SLA r
    case 0x28 >> 3:  // SRA r
    case 0x30 >> 3:  // SLL r: undocumented, shifts left and sets bit 0
    case 0x38 >> 3:  // SRL r
      result = ShiftOperation(s, op >> 3, v);
      break;
    case 0x40 >> 3:  // BIT 0,r
    case 0x48 >> 3:  // BIT 1,r
    case 0x50 >> 3:  // BIT 2,r
    case 0x58 >> 3:  // BIT 3,r
    case 0x60 >> 3:  // BIT 4,r
    case 0x68 >> 3:  // BIT 5,r
    case 0x70 >> 3:  // BIT 6,r
    case 0x78 >> 3:  // BIT 7,r
      // Only tests: bits 5 and 3 come from the tested byte, memory is never written.
      Bit(s, mask, v);
      return memoryOperand ? 12 : 8;
    case 0x80 >> 3:  // RES 0,r
    case 0x88 >> 3:  // RES 1,r
    case 0x90 >> 3:  // RES 2,r
    case 0x98 >> 3:  // RES 3,r
    case 0xA0 >> 3:  // RES 4,r
    case 0xA8 >> 3:  // RES 5,r
    case 0xB0 >> 3:  // RES 6,r
    case 0xB8 >> 3:  // RES 7,r
      result = Res(mask, v);
      break;
    default:  // 0xC0-0xFF: SET 0,r to SET 7,r
      result = Set(mask, v);
      break;
  }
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
    QUORB_CASES_256(QUORB_BIT_CASE)
#undef QUORB_BIT_CASE
  }
  return 8;  // not reached: every byte has its case
}
