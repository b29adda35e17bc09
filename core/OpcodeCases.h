// One switch case for each of the 256 values of an opcode byte, each handing its opcode on as
// a constant, so that the page's flattened code decodes the opcode's fields at compile time
// case by case: QUORB_CASES_256(CASE) expands CASE(0x00) ... CASE(0xFF), where CASE(op) is a
// macro that writes `case op: ...`.
#pragma once

// clang-format 14 finds no stable layout for these lines (each run wraps them anew): kept off.
// clang-format off
#define QUORB_CASES_8(CASE, op) \
  CASE(op)                      \
  CASE(op + 1) CASE(op + 2) CASE(op + 3) CASE(op + 4) CASE(op + 5) CASE(op + 6) CASE(op + 7)
#define QUORB_CASES_64(CASE, op)                                                         \
  QUORB_CASES_8(CASE, op)                                                                \
  QUORB_CASES_8(CASE, op + 8)                                                            \
  QUORB_CASES_8(CASE, op + 16) QUORB_CASES_8(CASE, op + 24) QUORB_CASES_8(CASE, op + 32) \
      QUORB_CASES_8(CASE, op + 40) QUORB_CASES_8(CASE, op + 48) QUORB_CASES_8(CASE, op + 56)
#define QUORB_CASES_256(CASE) \
  QUORB_CASES_64(CASE, 0x00)  \
  QUORB_CASES_64(CASE, 0x40) QUORB_CASES_64(CASE, 0x80) QUORB_CASES_64(CASE, 0xC0)
// clang-format on
