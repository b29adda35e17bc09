// The 0xCB page through Execute: a table of rotates, shifts and bit operations with their
// flags, then every one of the 256 opcodes checked for its operand, T-states, refresh count
// and memory traffic.
#include <cstdint>
#include <string>
#include <vector>

#include "TestMachine.h"

namespace {

// F bits as PackFlags builds them.
constexpr int S = 0x80, Z = 0x40, F5 = 0x20, H = 0x10, F3 = 0x08, PV = 0x04, N = 0x02, C = 0x01;

// The table test fills and checks this byte in every row, so a register form that wrote to memory
// here would be caught.
constexpr int kHl = 0x5000;  // (HL) operand address in the table

// The fields up to memoryIn are the state before the instruction, those with Out the state after
// it. Registers B to L are given as pairs, so each row also shows that the other half of the pair
// is left alone.
struct BitCase {
  const char* name;
  int op;  // second byte after 0xCB
  int a, f, bc, de, hl, memoryIn;
  int aOut, fOut, bcOut, deOut, hlOut, memoryOut;
  int tStates;
};

// clang-format off
const BitCase kCases[] = {
    // name                        op    a     f      bc      de      hl      (HL)
    //                                   a'    f'     bc'     de'     hl'     (HL)'  T
    {"RLC B",                      0x00, 0,    0,     0x8000, 0,      kHl,    0,
                                         0,    C,     0x0100, 0,      kHl,    0,     8},
    {"RRC C",                      0x09, 0,    0,     0x0001, 0,      kHl,    0,
                                         0,    S | C, 0x0080, 0,      kHl,    0,     8},
    {"RL D keeps E",               0x12, 0,    0,     0,      0x80FF, kHl,    0,
                                         0,    Z | PV | C, 0, 0x00FF, kHl,    0,     8},
    {"RL takes the carry in",      0x17, 0x40, C,     0,      0,      kHl,    0,
                                         0x81, S | PV, 0,     0,      kHl,    0,     8},
    {"RR E takes the carry in",    0x1B, 0,    C,     0,      0x0001, kHl,    0,
                                         0,    S | C, 0,      0x0080, kHl,    0,     8},
    {"SLA H keeps L",              0x24, 0,    0,     0,      0,      0x8134, 0,
                                         0,    C,     0,      0,      0x0234, 0,     8},
    {"SRA L keeps the sign",       0x2D, 0,    0,     0,      0,      0x1281, 0,
                                         0,    S | PV | C, 0, 0,      0x12C0, 0,     8},
    {"SLL A sets bit 0",           0x37, 0x80, Z,     0,      0,      kHl,    0,
                                         0x01, C,     0,      0,      kHl,    0,     8},
    {"SRL B to zero",              0x38, 0,    S,     0x0100, 0,      kHl,    0,
                                         0,    Z | PV | C, 0, 0,      kHl,    0,     8},
    {"RLC (HL)",                   0x06, 0,    0,     0,      0,      kHl,    0x80,
                                         0,    C,     0,      0,      kHl,    0x01,  15},
    {"RR (HL) 5 and 3 from result", 0x1E, 0,   0,     0,      0,      kHl,    0x50,
                                         0,    F5 | F3 | PV, 0, 0,    kHl,    0x28,  15},
    {"SLL (HL) of zero",           0x36, 0,    Z | PV | C, 0, 0,      kHl,    0x00,
                                         0,    0,     0,      0,      kHl,    0x01,  15},
    {"SRL (HL)",                   0x3E, 0,    0,     0,      0,      kHl,    0x01,
                                         0,    Z | PV | C, 0, 0,      kHl,    0x00,  15},
    {"BIT 7,(HL) set, keeps C",    0x7E, 0,    C,     0,      0,      kHl,    0x80,
                                         0,    S | H | C, 0,  0,      kHl,    0x80,  12},
    {"BIT 7,(HL) clear",           0x7E, 0,    0,     0,      0,      kHl,    0x28,
                                         0,    Z | F5 | H | F3 | PV, 0, 0, kHl, 0x28, 12},
    {"BIT 0,B",                    0x40, 0,    N,     0x0100, 0,      kHl,    0,
                                         0,    H,     0x0100, 0,      kHl,    0,     8},
    {"BIT 3,A 5 and 3 from A",     0x5F, 0x28, 0,     0,      0,      kHl,    0,
                                         0x28, F5 | H | F3, 0, 0,     kHl,    0,     8},
    {"BIT 6,H clear",              0x74, 0,    0,     0,      0,      0xBF00, 0,
                                         0,    Z | F5 | H | F3 | PV, 0, 0, 0xBF00, 0, 8},
    {"RES 7,H keeps L and flags",  0xBC, 0,    0xFF,  0,      0,      0xFF34, 0,
                                         0,    0xFF,  0,      0,      0x7F34, 0,     8},
    {"RES 3,D",                    0x9A, 0,    0,     0,      0xFF00, kHl,    0,
                                         0,    0,     0,      0xF700, kHl,    0,     8},
    {"RES 0,(HL)",                 0x86, 0,    0,     0,      0,      kHl,    0xFF,
                                         0,    0,     0,      0,      kHl,    0xFE,  15},
    {"SET 0,A",                    0xC7, 0xFE, 0,     0,      0,      kHl,    0,
                                         0xFF, 0,     0,      0,      kHl,    0,     8},
    {"SET 4,C",                    0xE1, 0,    0x55,  0,      0,      kHl,    0,
                                         0,    0x55,  0x0010, 0,      kHl,    0,     8},
    {"SET 7,(HL)",                 0xFE, 0,    0,     0,      0,      kHl,    0x00,
                                         0,    0,     0,      0,      kHl,    0x80,  15},
};
// clang-format on

class BitPageInstruction : public TestMachine, public ::testing::WithParamInterface<BitCase> {};

// Test listings show a case by its name rather than by its bytes.
void PrintTo(const BitCase& c, std::ostream* os) {
  *os << c.name;
}

// Take "RL D keeps E": DE is 0x80FF and the carry is clear. D shifts to 0x00 with its top bit
// going to C, E stays 0xFF, so DE ends as 0x00FF with Z, PV and C set.
TEST_P(BitPageInstruction, RegistersFlagsMemoryAndTStates) {
  const BitCase& c = GetParam();
  Load(0x2000, {0xCB, c.op});
  CpuState.pc = 0x2000;
  CpuState.a = c.a;
  UnpackFlags(c.f);
  SetBC(c.bc);
  CpuState.de = c.de;
  CpuState.hl = c.hl;
  memory[kHl] = static_cast<std::uint8_t>(c.memoryIn);

  // The argument is the least number of T-states to run, and an instruction once begun is
  // finished. The shortest one here takes 8, so a budget of 4 runs exactly one, and the result is
  // its true length.
  EXPECT_EQ(Execute(4), c.tStates);

  EXPECT_EQ(CpuState.a, c.aOut);
  EXPECT_EQ(PackFlags(), c.fOut);
  EXPECT_EQ(GetBC(), c.bcOut);
  EXPECT_EQ(CpuState.de, c.deOut);
  EXPECT_EQ(CpuState.hl, c.hlOut);
  EXPECT_EQ(memory[kHl], c.memoryOut);
  EXPECT_EQ(CpuState.pc, 0x2002);
  // R goes up by one for the whole instruction, not for each of its two bytes.
  EXPECT_EQ(CpuState.r, 1);
}

// Each row becomes a test of its own, so a failing row does not hide the ones after it.
INSTANTIATE_TEST_SUITE_P(Table, BitPageInstruction, ::testing::ValuesIn(kCases), NameOfCase());

// ---- all 256 opcodes ---------------------------------------------------------------------

class BitPage : public TestMachine {
 protected:
  // Distinct values in B C D E H L, (HL) and A, in the operand field order.
  static constexpr int kValues[8] = {0x11, 0x22, 0x33, 0x44, 0x50, 0x66, 0x5A, 0x88};
  // H and L as set by fields 4 and 5 of kValues, 0x50 and 0x66. Changing either value means
  // changing this address too.
  static constexpr int kAddress = 0x5066;

  static void PutDistinctValues() { PutRegisterFields(kValues); }
  // The address is fixed instead of taken from HL, because an opcode may change H or L. SET 0,H
  // turns HL into 0x5166, but field 6 must still be read at 0x5066.
  static int ReadField(int field) { return RegisterField(field, kAddress); }
};

TEST_F(BitPage, EveryOpcodeTouchesOnlyItsOperand) {
  for (int op = 0; op < 256; ++op) {
    // The framework sets the machine up once for the whole test, while each opcode needs R at 0
    // and clear access maps for the checks below.
    SetUp();
    PutDistinctValues();
    // A mixture of set and clear flags, so that RES and SET are seen neither to set nor to clear
    // one.
    const int flags = S | H | PV | C;
    UnpackFlags(flags);
    Load(0x2000, {0xCB, op});
    CpuState.pc = 0x2000;
    // The opcode's bit fields: x is the group (0 rotates and shifts, 1 BIT, 2 RES, 3 SET), y the
    // bit number or the kind of rotate, z the operand, where 6 is (HL). 0x7E is 01 111 110, which
    // is BIT 7,(HL).
    const int x = op >> 6, y = (op >> 3) & 7, z = op & 7;
    const int mask = 1 << y;

    // Registers take 8 T-states. BIT on (HL) takes 12 because it only reads; the other (HL) forms
    // also write back and take 15.
    const int expectedT = z != 6 ? 8 : x == 1 ? 12 : 15;
    EXPECT_EQ(Execute(4), expectedT) << "opcode " << op;
    EXPECT_EQ(CpuState.pc, 0x2002) << "opcode " << op;
    EXPECT_EQ(CpuState.r, 1) << "opcode " << op;
    for (int field = 0; field < 8; ++field) {
      // The operand is the one field that may change, so it is left to the checks by group below.
      // For the rotates and shifts its new value is not compared here; the table has a row for
      // each kind.
      if (field == z) continue;
      EXPECT_EQ(ReadField(field), kValues[field]) << "opcode " << op << " field " << field;
    }
    const int v = kValues[z];
    if (x == 1) {
      EXPECT_EQ(ReadField(z), v) << "opcode " << op;
      EXPECT_EQ(CpuState.flagZ, (v & mask) == 0) << "opcode " << op;
    } else if (x == 2) {
      EXPECT_EQ(ReadField(z), v & ~mask) << "opcode " << op;
      EXPECT_EQ(PackFlags(), flags) << "opcode " << op;
    } else if (x == 3) {
      EXPECT_EQ(ReadField(z), v | mask) << "opcode " << op;
      EXPECT_EQ(PackFlags(), flags) << "opcode " << op;
    }
    // The (HL) forms read the byte once and, except for BIT, write it once; the register
    // forms leave memory alone.
    EXPECT_EQ(readMap[kAddress], z == 6) << "opcode " << op;
    EXPECT_EQ(writeMap[kAddress], z == 6 && x != 1) << "opcode " << op;
  }
}

TEST_F(BitPage, BitOnTheDisplayWindowTestsTheCell) {
  // The byte tested is the one the bus returns: the display cell, not the memory behind it.
  videoCells[0x010] = 0x180;
  // The two sources are made to disagree. The low byte of the cell is 0x80, so bit 7 is set and
  // the flags must be S without Z; testing this zero byte would give Z instead.
  memory[0x0C10] = 0x00;
  Load(0, {0xCB, 0x7E});
  CpuState.hl = 0x0C10;
  EXPECT_EQ(Execute(4), 12);
  EXPECT_EQ(CpuState.flagZ, 0);
  EXPECT_EQ(CpuState.flagS, 1);
  EXPECT_EQ(writeMap[0x0C10], 0);
  // The cell is wider than a byte, and BIT must leave it whole, including the bit above the low
  // byte.
  EXPECT_EQ(videoCells[0x010], 0x180);
}

TEST_F(BitPage, RefreshCounterCountsOnePerInstruction) {
  // RLC B, BIT 0,(HL), SET 7,A and a NOP.
  Load(0, {0xCB, 0x00, 0xCB, 0x46, 0xCB, 0xFF, 0x00});
  CpuState.hl = 0x5000;
  // After the third instruction 28 T-states have passed, still below 31, so the NOP starts and its
  // 4 bring the total to 32. That pc ends at 7 shows it ran; the R expected is the number of 0xCB
  // instructions.
  EXPECT_EQ(Execute(31), 32);  // 8 + 12 + 8, then the NOP
  EXPECT_EQ(CpuState.r, 3);
  EXPECT_EQ(CpuState.pc, 7);
}

}  // namespace
