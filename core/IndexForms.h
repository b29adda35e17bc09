// What a DD or FD prefix makes of the main-page opcode after it. The prefix acts on every
// instruction that names H, L, (HL) or HL: it puts the halves of IX (IY for FD), (IX+d) or IX
// itself in their place, and the index page runs the main page's own operation on that
// register. EX DE,HL and EXX are the exceptions: like every opcode that names none of them
// they are given back, so the prefix is a 4 T-state step of its own and the opcode then runs
// unprefixed. HALT and 0xFA-0xFF after a prefix are not instructions: the page reports them.
//
// Callers: the index page's dispatch, and the disassembler, which must decode what the page
// runs.
#pragma once

enum class IndexForm { kGivenBack, kIndexed, kUnknown };

// Fields as in Zilog's tables: the opcode's bits 7..6 pick the quarter of the page, bits 5..3
// (the destination register, or the pair and a second bit) and bits 2..0 (the source
// register, or the column) the instruction.
constexpr IndexForm IndexFormOf(int op) {
  const int quarter = (op >> 6) & 3;
  const int y = (op >> 3) & 7;
  const int z = op & 7;
  // Register field 4 H, 5 L, 6 (HL).
  const auto namesHL = [](int field) { return field == 4 || field == 5 || field == 6; };
  if (op == 0x76 || op >= 0xFA) return IndexForm::kUnknown;
  bool indexed = false;
  switch (quarter) {
    case 0:
      switch (z) {
        case 1: indexed = (y & 1) == 1 || y == 4; break;  // ADD HL,rr; LD HL,nn
        case 2:                                           // LD (nn),HL; LD HL,(nn)
        case 3: indexed = y == 4 || y == 5; break;        // INC HL; DEC HL
        case 4:                                           // INC r
        case 5:                                           // DEC r
        case 6: indexed = namesHL(y); break;              // LD r,n
        default: break;
      }
      break;
    case 1: indexed = namesHL(y) || namesHL(z); break;  // LD r,r'
    case 2: indexed = namesHL(z); break;                // arithmetic on A
    default:
      // The indexed bit page; POP HL, EX (SP),HL, PUSH HL, JP (HL), LD SP,HL.
      indexed = op == 0xCB || op == 0xE1 || op == 0xE3 || op == 0xE5 || op == 0xE9 || op == 0xF9;
      break;
  }
  return indexed ? IndexForm::kIndexed : IndexForm::kGivenBack;
}
