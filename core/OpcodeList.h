// The 256 values of an opcode byte as one list, in opcode order: QUORB_OPCODES(X) expands
// X(0x00) X(0x01) ... X(0xFF). Each value is a literal token, so X can use it as a case
// label, as a template argument or pasted into a label name (op_##code). Every page's
// dispatch is made from this list, so no dispatch can miss an opcode or hold one twice, and
// what an opcode does is written once, in its page's operation for it.
#pragma once

// clang-format off
#define QUORB_OPCODE_ROW(X, high)                                          \
  X(0x##high##0) X(0x##high##1) X(0x##high##2) X(0x##high##3)              \
  X(0x##high##4) X(0x##high##5) X(0x##high##6) X(0x##high##7)              \
  X(0x##high##8) X(0x##high##9) X(0x##high##A) X(0x##high##B)              \
  X(0x##high##C) X(0x##high##D) X(0x##high##E) X(0x##high##F)

#define QUORB_OPCODES(X)                                                   \
  QUORB_OPCODE_ROW(X, 0) QUORB_OPCODE_ROW(X, 1) QUORB_OPCODE_ROW(X, 2)     \
  QUORB_OPCODE_ROW(X, 3) QUORB_OPCODE_ROW(X, 4) QUORB_OPCODE_ROW(X, 5)     \
  QUORB_OPCODE_ROW(X, 6) QUORB_OPCODE_ROW(X, 7) QUORB_OPCODE_ROW(X, 8)     \
  QUORB_OPCODE_ROW(X, 9) QUORB_OPCODE_ROW(X, A) QUORB_OPCODE_ROW(X, B)     \
  QUORB_OPCODE_ROW(X, C) QUORB_OPCODE_ROW(X, D) QUORB_OPCODE_ROW(X, E)     \
  QUORB_OPCODE_ROW(X, F)
// clang-format on
