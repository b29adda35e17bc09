// The main page and the execution loop: one instruction at a time through Execute(4), with
// registers, packed flags, memory and T-states compared against a table, then the loop's
// own rules (budget, HALT, prefix hand-off) and the order of bus accesses.
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "TestMachine.h"

namespace {

// F bits as PackFlags builds them.
constexpr int S = 0x80, Z = 0x40, F5 = 0x20, H = 0x10, F3 = 0x08, PV = 0x04, N = 0x02, C = 0x01;

struct MemoryByte {
  int address;
  int value;
};

// Rows are filled by position, so reordering these members changes what every row means. A
// register a row leaves out of `in` or `out` is zero, and a zero in `out` is an expectation like
// any other: INC SP from 0xFFFF expects {} because SP wraps to 0.
struct InstructionCase {
  const char* name;
  std::vector<int> code;  // placed at pc
  TestRegisters in;
  std::vector<MemoryByte> memoryIn;
  TestRegisters out;
  // Only the bytes listed here are compared after the run; a stray write elsewhere goes unnoticed
  // by the table.
  std::vector<MemoryByte> memoryOut;
  int tStates;
  // A jump to a fixed target subtracts pcIn to cancel the addition in the test: RST 0x38 at 0x2234
  // gives 0x0038 - 0x2234, and adding 0x2234 brings back 0x0038. Backward jumps may be given
  // already wrapped: JR with 0x80 at 0 lands on 0 + 2 - 128, which is 0xFF82.
  int pcOut;  // relative to pcIn, modulo 65536
  // Rows whose data or stack wraps onto address 0 set this to 0x4000; at the default their own
  // opcode would share the byte with the data.
  int pcIn = 0;
};

// clang-format off
const InstructionCase kInstructions[] = {
    {"NOP", {0x00}, {}, {}, {}, {}, 4, 1},
    // 16-bit loads and counters
    {"LD BC,nn", {0x01, 0x34, 0x12}, {}, {}, {.bc = 0x1234}, {}, 10, 3},
    {"LD DE,nn", {0x11, 0x34, 0x12}, {}, {}, {.de = 0x1234}, {}, 10, 3},
    {"LD HL,nn", {0x21, 0x34, 0x12}, {}, {}, {.hl = 0x1234}, {}, 10, 3},
    {"LD SP,nn", {0x31, 0x34, 0x12}, {}, {}, {.sp = 0x1234}, {}, 10, 3},
    {"INC BC wraps, no flags", {0x03}, {.f = 0xFF, .bc = 0xFFFF}, {}, {.f = 0xFF}, {}, 6, 1},
    {"INC DE", {0x13}, {.de = 0x00FF}, {}, {.de = 0x0100}, {}, 6, 1},
    {"INC HL", {0x23}, {.hl = 0x12FF}, {}, {.hl = 0x1300}, {}, 6, 1},
    {"INC SP", {0x33}, {.sp = 0xFFFF}, {}, {}, {}, 6, 1},
    {"DEC BC", {0x0B}, {.bc = 0x0100}, {}, {.bc = 0x00FF}, {}, 6, 1},
    {"DEC DE", {0x1B}, {}, {}, {.de = 0xFFFF}, {}, 6, 1},
    {"DEC HL", {0x2B}, {.hl = 0x1000}, {}, {.hl = 0x0FFF}, {}, 6, 1},
    {"DEC SP wraps, no flags", {0x3B}, {}, {}, {.sp = 0xFFFF}, {}, 6, 1},
    {"ADD HL,BC half carry", {0x09}, {.f = S | Z | PV, .bc = 0x0001, .hl = 0x0FFF}, {},
     {.f = S | Z | H | PV, .bc = 0x0001, .hl = 0x1000}, {}, 11, 1},
    {"ADD HL,DE 5 and 3 from high byte", {0x19}, {.f = N, .de = 0x2800},
     {}, {.f = F5 | F3, .de = 0x2800, .hl = 0x2800}, {}, 11, 1},
    {"ADD HL,HL carry", {0x29}, {.hl = 0x8000}, {}, {.f = C}, {}, 11, 1},
    {"ADD HL,SP", {0x39}, {.hl = 0x0001, .sp = 0xFFFF}, {},
     {.f = H | C, .sp = 0xFFFF}, {}, 11, 1},
    // accumulator through BC, DE and absolute addresses
    {"LD (BC),A", {0x02}, {.a = 0x5A, .bc = 0x4000}, {}, {.a = 0x5A, .bc = 0x4000},
     {{0x4000, 0x5A}}, 7, 1},
    {"LD (DE),A", {0x12}, {.a = 0x5A, .de = 0x4001}, {}, {.a = 0x5A, .de = 0x4001},
     {{0x4001, 0x5A}}, 7, 1},
    {"LD A,(BC)", {0x0A}, {.bc = 0x4000}, {{0x4000, 0x77}}, {.a = 0x77, .bc = 0x4000}, {}, 7, 1},
    {"LD A,(DE)", {0x1A}, {.de = 0x4001}, {{0x4001, 0x66}}, {.a = 0x66, .de = 0x4001}, {}, 7, 1},
    {"LD (nn),A", {0x32, 0x00, 0x50}, {.a = 0xA5}, {}, {.a = 0xA5}, {{0x5000, 0xA5}}, 13, 3},
    {"LD A,(nn)", {0x3A, 0x00, 0x50}, {}, {{0x5000, 0x3C}}, {.a = 0x3C}, {}, 13, 3},
    {"LD (nn),HL low byte first", {0x22, 0x00, 0x50}, {.hl = 0x1234}, {}, {.hl = 0x1234},
     {{0x5000, 0x34}, {0x5001, 0x12}}, 16, 3},
    {"LD (nn),HL at 0xFFFF wraps", {0x22, 0xFF, 0xFF}, {.hl = 0x1234}, {}, {.hl = 0x1234},
     {{0xFFFF, 0x34}, {0x0000, 0x12}}, 16, 3, 0x4000},
    {"LD HL,(nn)", {0x2A, 0x00, 0x50}, {}, {{0x5000, 0xCD}, {0x5001, 0xAB}}, {.hl = 0xABCD},
     {}, 16, 3},
    // 8-bit increments, decrements, immediates
    {"INC B overflow keeps C", {0x04}, {.f = C, .bc = 0x7F00}, {},
     {.f = S | H | PV | C, .bc = 0x8000}, {}, 4, 1},
    {"INC L", {0x2C}, {.hl = 0x12FF}, {}, {.f = Z | H, .hl = 0x1200}, {}, 4, 1},
    {"INC A", {0x3C}, {.a = 0x27}, {}, {.a = 0x28, .f = F5 | F3}, {}, 4, 1},
    {"INC (HL)", {0x34}, {.f = C, .hl = 0x5000}, {{0x5000, 0xFF}}, {.f = Z | H | C, .hl = 0x5000},
     {{0x5000, 0x00}}, 11, 1},
    {"DEC E", {0x1D}, {.de = 0x1200}, {}, {.f = S | F5 | H | F3 | N, .de = 0x12FF}, {}, 4, 1},
    {"DEC C", {0x0D}, {.bc = 0x0001}, {}, {.f = Z | N}, {}, 4, 1},
    {"DEC H", {0x25}, {.hl = 0x8034}, {}, {.f = F5 | H | F3 | PV | N, .hl = 0x7F34}, {}, 4, 1},
    {"DEC (HL)", {0x35}, {.hl = 0x5000}, {{0x5000, 0x80}},
     {.f = F5 | H | F3 | PV | N, .hl = 0x5000}, {{0x5000, 0x7F}}, 11, 1},
    {"LD B,n", {0x06, 0x99}, {}, {}, {.bc = 0x9900}, {}, 7, 2},
    {"LD E,n", {0x1E, 0x99}, {.de = 0x1200}, {}, {.de = 0x1299}, {}, 7, 2},
    {"LD H,n", {0x26, 0xAA}, {.hl = 0x55FF}, {}, {.hl = 0xAAFF}, {}, 7, 2},
    {"LD A,n", {0x3E, 0x12}, {}, {}, {.a = 0x12}, {}, 7, 2},
    {"LD (HL),n", {0x36, 0x77}, {.hl = 0x6000}, {}, {.hl = 0x6000}, {{0x6000, 0x77}}, 10, 2},
    // accumulator rotates and the one-byte flag operations
    {"RLCA keeps S Z PV", {0x07}, {.a = 0x80, .f = S | Z | PV}, {}, {.a = 0x01, .f = S | Z | PV | C},
     {}, 4, 1},
    {"RRCA", {0x0F}, {.a = 0x01}, {}, {.a = 0x80, .f = C}, {}, 4, 1},
    {"RLA takes the carry in", {0x17}, {.a = 0x80, .f = C}, {}, {.a = 0x01, .f = C}, {}, 4, 1},
    {"RRA", {0x1F}, {.a = 0x01, .f = C}, {}, {.a = 0x80, .f = C}, {}, 4, 1},
    {"DAA after 0x15 + 0x27", {0x27}, {.a = 0x3C}, {}, {.a = 0x42, .f = H | PV}, {}, 4, 1},
    {"CPL", {0x2F}, {.a = 0x5A}, {}, {.a = 0xA5, .f = F5 | H | N}, {}, 4, 1},
    {"SCF", {0x37}, {.a = 0x28, .f = H | N}, {}, {.a = 0x28, .f = F5 | F3 | C}, {}, 4, 1},
    {"CCF", {0x3F}, {.f = C}, {}, {.f = H}, {}, 4, 1},
    // 8-bit loads between registers and (HL)
    {"LD B,C", {0x41}, {.bc = 0x0012}, {}, {.bc = 0x1212}, {}, 4, 1},
    {"LD H,E keeps L", {0x63}, {.de = 0x00AB, .hl = 0x1234}, {}, {.de = 0x00AB, .hl = 0xAB34}, {},
     4, 1},
    {"LD L,H", {0x6C}, {.hl = 0x1234}, {}, {.hl = 0x1212}, {}, 4, 1},
    {"LD A,A", {0x7F}, {.a = 0x42, .f = 0xFF}, {}, {.a = 0x42, .f = 0xFF}, {}, 4, 1},
    {"LD E,(HL)", {0x5E}, {.hl = 0x5000}, {{0x5000, 0x9C}}, {.de = 0x009C, .hl = 0x5000}, {}, 7, 1},
    {"LD (HL),B", {0x70}, {.bc = 0x3300, .hl = 0x5000}, {}, {.bc = 0x3300, .hl = 0x5000},
     {{0x5000, 0x33}}, 7, 1},
    {"LD (HL),H", {0x74}, {.hl = 0x5001}, {}, {.hl = 0x5001}, {{0x5001, 0x50}}, 7, 1},
    // arithmetic and logic on A
    {"ADD A,B overflow", {0x80}, {.a = 0x7F, .bc = 0x0100}, {}, {.a = 0x80, .f = S | H | PV,
     .bc = 0x0100}, {}, 4, 1},
    {"ADC A,C adds the carry", {0x89}, {.a = 0x0F, .f = C, .bc = 0x0001}, {},
     {.a = 0x11, .f = H, .bc = 0x0001}, {}, 4, 1},
    {"SUB D", {0x92}, {.a = 0x80, .de = 0x0100}, {}, {.a = 0x7F, .f = F5 | H | F3 | PV | N,
     .de = 0x0100}, {}, 4, 1},
    {"SBC A,E borrows", {0x9B}, {.a = 0x05, .f = C, .de = 0x0005}, {},
     {.a = 0xFF, .f = S | F5 | H | F3 | N | C, .de = 0x0005}, {}, 4, 1},
    {"AND H", {0xA4}, {.a = 0xF0, .hl = 0x0F00}, {}, {.f = Z | H | PV, .hl = 0x0F00}, {}, 4, 1},
    {"XOR L", {0xAD}, {.a = 0xFF, .hl = 0x00FE}, {}, {.a = 0x01, .hl = 0x00FE}, {}, 4, 1},
    {"OR (HL)", {0xB6}, {.a = 0x01, .hl = 0x5000}, {{0x5000, 0x02}}, {.a = 0x03, .f = PV,
     .hl = 0x5000}, {}, 7, 1},
    {"CP (HL) 5 and 3 from the operand", {0xBE}, {.hl = 0x5000}, {{0x5000, 0x01}},
     {.f = S | H | N | C, .hl = 0x5000}, {}, 7, 1},
    {"CP A", {0xBF}, {.a = 0x28}, {}, {.a = 0x28, .f = Z | F5 | F3 | N}, {}, 4, 1},
    {"XOR A", {0xAF}, {.a = 0x5A, .f = 0xFF}, {}, {.f = 0x44}, {}, 4, 1},
    {"ADD A,n", {0xC6, 0x01}, {.a = 0xFF}, {}, {.f = Z | H | C}, {}, 7, 2},
    {"ADC A,n", {0xCE, 0x00}, {.a = 0x7F, .f = C}, {}, {.a = 0x80, .f = S | H | PV}, {}, 7, 2},
    {"SUB n", {0xD6, 0x01}, {.a = 0x01}, {}, {.f = Z | N}, {}, 7, 2},
    {"SBC A,n", {0xDE, 0x00}, {.f = C}, {}, {.a = 0xFF, .f = S | F5 | H | F3 | N | C}, {}, 7, 2},
    {"AND n", {0xE6, 0x0F}, {.a = 0x3C}, {}, {.a = 0x0C, .f = H | F3 | PV}, {}, 7, 2},
    {"XOR n", {0xEE, 0x81}, {.a = 0x01}, {}, {.a = 0x80, .f = S}, {}, 7, 2},
    {"OR n", {0xF6, 0x00}, {.f = C}, {}, {.f = Z | PV}, {}, 7, 2},
    {"CP n keeps A", {0xFE, 0x01}, {}, {}, {.f = S | H | N | C}, {}, 7, 2},
    // stack
    {"PUSH BC", {0xC5}, {.bc = 0x1234, .sp = 0x8000}, {}, {.bc = 0x1234, .sp = 0x7FFE},
     {{0x7FFE, 0x34}, {0x7FFF, 0x12}}, 11, 1},
    {"PUSH DE", {0xD5}, {.de = 0x1234, .sp = 0x8000}, {}, {.de = 0x1234, .sp = 0x7FFE},
     {{0x7FFE, 0x34}, {0x7FFF, 0x12}}, 11, 1},
    {"PUSH HL at SP 1 wraps", {0xE5}, {.hl = 0x1234, .sp = 0x0001}, {}, {.hl = 0x1234, .sp = 0xFFFF},
     {{0xFFFF, 0x34}, {0x0000, 0x12}}, 11, 1, 0x4000},
    {"PUSH AF packs F", {0xF5}, {.a = 0x12, .f = S | Z | F5 | F3 | N | C, .sp = 0x8000}, {},
     {.a = 0x12, .f = S | Z | F5 | F3 | N | C, .sp = 0x7FFE}, {{0x7FFE, 0xEB}, {0x7FFF, 0x12}}, 11, 1},
    {"POP BC", {0xC1}, {.sp = 0x7FFE}, {{0x7FFE, 0x34}, {0x7FFF, 0x12}}, {.bc = 0x1234,
     .sp = 0x8000}, {}, 10, 1},
    {"POP DE", {0xD1}, {.sp = 0x7FFE}, {{0x7FFE, 0x34}, {0x7FFF, 0x12}}, {.de = 0x1234,
     .sp = 0x8000}, {}, 10, 1},
    {"POP HL", {0xE1}, {.sp = 0x7FFE}, {{0x7FFE, 0x34}, {0x7FFF, 0x12}}, {.hl = 0x1234,
     .sp = 0x8000}, {}, 10, 1},
    {"POP AF unpacks F", {0xF1}, {.sp = 0xFFFF}, {{0xFFFF, 0xD7}, {0x0000, 0x5A}},
     {.a = 0x5A, .f = 0xD7, .sp = 0x0001}, {}, 10, 1, 0x4000},
    // jumps, calls, returns
    {"JR e forward", {0x18, 0x05}, {}, {}, {}, {}, 12, 7},
    {"JR e to itself", {0x18, 0xFE}, {}, {}, {}, {}, 12, 0},
    {"JR at 0 with 0x80 wraps down", {0x18, 0x80}, {}, {}, {}, {}, 12, 0xFF82},
    {"JR forward across 0xFFFF", {0x18, 0x10}, {}, {}, {}, {}, 12, 0x12, 0xFFF0},
    {"JR NZ taken", {0x20, 0x10}, {}, {}, {}, {}, 12, 0x12},
    {"JR NZ not taken", {0x20, 0x10}, {.f = Z}, {}, {.f = Z}, {}, 7, 2},
    {"JR Z taken", {0x28, 0xFC}, {.f = Z}, {}, {.f = Z}, {}, 12, 0xFFFE},
    {"JR NC not taken", {0x30, 0x10}, {.f = C}, {}, {.f = C}, {}, 7, 2},
    {"JR C taken", {0x38, 0x10}, {.f = C}, {}, {.f = C}, {}, 12, 0x12},
    {"JR C ignores P/V and S", {0x38, 0x10}, {.f = S | PV}, {}, {.f = S | PV}, {}, 7, 2},
    {"DJNZ B 2 jumps", {0x10, 0xFE}, {.bc = 0x0200}, {}, {.bc = 0x0100}, {}, 13, 0},
    {"DJNZ B 1 falls through", {0x10, 0xFE}, {.f = 0xFF, .bc = 0x0101}, {}, {.f = 0xFF,
     .bc = 0x0001}, {}, 8, 2},
    {"DJNZ B 0 wraps and jumps", {0x10, 0x10}, {}, {}, {.bc = 0xFF00}, {}, 13, 0x12},
    {"JP nn", {0xC3, 0x34, 0x12}, {}, {}, {}, {}, 10, 0x1234},
    {"JP NZ taken", {0xC2, 0x34, 0x12}, {}, {}, {}, {}, 10, 0x1234},
    {"JP NZ not taken", {0xC2, 0x34, 0x12}, {.f = Z}, {}, {.f = Z}, {}, 10, 3},
    {"JP (HL)", {0xE9}, {.hl = 0xBEEF}, {}, {.hl = 0xBEEF}, {}, 4, 0xBEEF},
    {"CALL nn", {0xCD, 0x34, 0x12}, {.sp = 0x8000}, {}, {.sp = 0x7FFE},
     {{0x7FFE, 0x03}, {0x7FFF, 0x00}}, 17, 0x1234},
    {"CALL nn with operand at 0xFFFE", {0xCD, 0x34, 0x12}, {.sp = 0x8000}, {}, {.sp = 0x7FFE},
     {{0x7FFE, 0x00}, {0x7FFF, 0x00}}, 17, 0x1234 - 0xFFFD, 0xFFFD},
    {"CALL Z taken", {0xCC, 0x34, 0x12}, {.f = Z, .sp = 0x8000}, {}, {.f = Z, .sp = 0x7FFE},
     {{0x7FFE, 0x03}, {0x7FFF, 0x00}}, 17, 0x1234},
    {"CALL Z not taken", {0xCC, 0x34, 0x12}, {.sp = 0x8000}, {}, {.sp = 0x8000}, {}, 10, 3},
    {"RET", {0xC9}, {.sp = 0x7FFE}, {{0x7FFE, 0x34}, {0x7FFF, 0x12}}, {.sp = 0x8000}, {}, 10,
     0x1234},
    {"RET NC taken", {0xD0}, {.sp = 0x7FFE}, {{0x7FFE, 0x34}, {0x7FFF, 0x12}}, {.sp = 0x8000}, {},
     11, 0x1234},
    {"RET NC not taken", {0xD0}, {.f = C, .sp = 0x7FFE}, {}, {.f = C, .sp = 0x7FFE}, {}, 5, 1},
    {"RST 0x38", {0xFF}, {.sp = 0x8000}, {}, {.sp = 0x7FFE}, {{0x7FFE, 0x35}, {0x7FFF, 0x22}},
     11, 0x0038 - 0x2234, 0x2234},
    {"RST 0x08", {0xCF}, {.sp = 0x8000}, {}, {.sp = 0x7FFE}, {{0x7FFE, 0x01}, {0x7FFF, 0x20}},
     11, 0x0008 - 0x2000, 0x2000},
    // exchanges and the rest
    {"EX DE,HL", {0xEB}, {.de = 0x1234, .hl = 0x5678}, {}, {.de = 0x5678, .hl = 0x1234}, {}, 4, 1},
    {"EX (SP),HL", {0xE3}, {.hl = 0x1234, .sp = 0x8000}, {{0x8000, 0xCD}, {0x8001, 0xAB}},
     {.hl = 0xABCD, .sp = 0x8000}, {{0x8000, 0x34}, {0x8001, 0x12}}, 19, 1},
    {"EX (SP),HL at 0xFFFF wraps", {0xE3}, {.hl = 0x1234, .sp = 0xFFFF},
     {{0xFFFF, 0xCD}, {0x0000, 0xAB}}, {.hl = 0xABCD, .sp = 0xFFFF},
     {{0xFFFF, 0x34}, {0x0000, 0x12}}, 19, 1, 0x4000},
    {"LD SP,HL", {0xF9}, {.hl = 0x4321}, {}, {.hl = 0x4321, .sp = 0x4321}, {}, 6, 1},
    {"OUT (n),A", {0xD3, 0xFF}, {.a = 0x41, .f = 0xFF}, {}, {.a = 0x41, .f = 0xFF}, {}, 11, 2},
    {"IN A,(n) empty queue, no flags", {0xDB, 0xFF}, {.a = 0x00, .f = 0xFF}, {}, {.f = 0xFF}, {},
     11, 2},
};
// clang-format on

class MainPageInstruction : public TestMachine,
                            public ::testing::WithParamInterface<InstructionCase> {};

// Test listings show a case by its name rather than by its bytes.
void PrintTo(const InstructionCase& c, std::ostream* os) {
  *os << c.name;
}

// Runs one row: code, then memory, then registers go in, a single step runs, and everything the
// row names is compared. A budget of 4 ends after one instruction because no row costs less than 4
// T-states.
TEST_P(MainPageInstruction, RegistersFlagsMemoryAndTStates) {
  const InstructionCase& c = GetParam();
  // pc comes from pcIn and not from the row's registers, so it has to survive the PutRegisters
  // call below.
  CpuState.pc = c.pcIn;
  for (std::size_t i = 0; i < c.code.size(); ++i) {
    // The mask lets code run across the top of memory. The CALL at 0xFFFD fills 0xFFFD to 0xFFFF,
    // and its return address is therefore 0x0000.
    memory[(c.pcIn + static_cast<int>(i)) & 0xFFFF] = static_cast<std::uint8_t>(c.code[i]);
  }
  // These bytes go in after the code and win where they overlap. POP AF with SP at 0xFFFF puts
  // 0x5A at address 0, which would replace its opcode if the code were there.
  for (const MemoryByte& m : c.memoryIn) memory[m.address] = static_cast<std::uint8_t>(m.value);
  PutRegisters(c.in);

  EXPECT_EQ(Execute(4), c.tStates);

  EXPECT_EQ(CpuState.a, c.out.a);
  // Comparing the packed byte checks all eight bits at once, including bits 5 and 3, so a row must
  // state flags that stay unchanged as well as those that move.
  EXPECT_EQ(PackFlags(), c.out.f);
  EXPECT_EQ(GetBC(), c.out.bc);
  EXPECT_EQ(CpuState.de, c.out.de);
  EXPECT_EQ(CpuState.hl, c.out.hl);
  EXPECT_EQ(CpuState.sp, c.out.sp);
  // The sum can be negative or pass 0xFFFF, and the mask brings both back into range: 0xFFF0 +
  // 0x12 is 0x10002, which becomes 0x0002.
  EXPECT_EQ(CpuState.pc, (c.pcIn + c.pcOut) & 0xFFFF);
  for (const MemoryByte& m : c.memoryOut) {
    EXPECT_EQ(memory[m.address], m.value) << "at " << m.address;
  }
  // Unprefixed instructions never touch the refresh counter.
  EXPECT_EQ(CpuState.r, 0);
}

// Each row becomes a test of its own with a fresh fixture, so one failing row neither stops the
// others nor leaves state behind for them.
INSTANTIATE_TEST_SUITE_P(Table, MainPageInstruction, ::testing::ValuesIn(kInstructions),
                         NameOfCase());

// ---- the register and condition fields, opcode by opcode ------------------------------------

class MainPageFields : public TestMachine {
 protected:
  // Distinct values in B C D E H L, (HL) and A, in the field order.
  static constexpr int kValues[8] = {0x11, 0x22, 0x33, 0x44, 0x50, 0x66, 0x77, 0x88};

  // H is 0x50 and L is 0x66, so (HL) is address 0x5066, the one that ReadField looks at. Changing
  // either value in kValues means changing that address too.
  static void PutDistinctValues() { PutRegisterFields(kValues); }
  // The address is fixed instead of being taken from HL, because the instruction under test may
  // change H or L. After LD H,B, HL is 0x1166, yet the byte to check is still the one at 0x5066.
  static int ReadField(int field) { return RegisterField(field, 0x5066); }
};

// Bits 3 to 5 of the opcode name the destination and bits 0 to 2 the source. For 0x5E that is
// destination 3 (E) and source 6 (HL), so E must become 0x77 in 7 T-states and the other seven
// fields must keep their values.
TEST_F(MainPageFields, EveryLoadBetweenRegistersMovesTheRightByte) {
  for (int op = 0x40; op <= 0x7F; ++op) {
    // By the pattern this would be a load from (HL) to (HL), but the Z80 uses the opcode for HALT.
    if (op == 0x76) continue;
    // googletest calls SetUp once per test, not once per pass of a loop. Calling it here puts pc
    // back at 0, where the next opcode is stored.
    SetUp();
    PutDistinctValues();
    memory[0] = static_cast<std::uint8_t>(op);
    const int dst = (op >> 3) & 7, src = op & 7;
    const int expectedT = (dst == 6 || src == 6) ? 7 : 4;
    EXPECT_EQ(Execute(4), expectedT) << "opcode " << op;
    for (int field = 0; field < 8; ++field) {
      // The expected byte is the source's value from before the load, which matters when the
      // destination is half of the address: LD L,(HL) must read 0x5066 before L changes.
      const int expected = field == dst ? kValues[src] : kValues[field];
      EXPECT_EQ(ReadField(field), expected) << "opcode " << op << " field " << field;
    }
  }
}

// The operands all differ, so a decoder that picks the wrong field gives the wrong sum. Source B,
// for example, must give 0x11 + 1 = 0x12.
TEST_F(MainPageFields, ArithmeticReadsTheOperandOfItsSourceField) {
  // ADD A,r with A = 1: the sum shows which operand was taken.
  for (int src = 0; src < 8; ++src) {
    SetUp();
    PutDistinctValues();
    memory[0] = static_cast<std::uint8_t>(0x80 | src);
    const int operand = kValues[src];
    // With source 7 the operand is A itself, so A keeps its own value and is doubled: 0x88 + 0x88
    // is 0x110, cut to 0x10.
    CpuState.a = src == 7 ? operand : 1;
    EXPECT_EQ(Execute(4), src == 6 ? 7 : 4);
    EXPECT_EQ(CpuState.a, src == 7 ? (2 * operand) & 0xFF : operand + 1) << "source " << src;
  }
}

// The destination sits in bits 3 to 5, over base 0x04 for INC and 0x05 for DEC: field 6 gives
// 0x34, INC (HL), and field 7 gives 0x3D, DEC A.
TEST_F(MainPageFields, IncAndDecChangeOnlyTheirDestination) {
  for (int field = 0; field < 8; ++field) {
    for (const int base : {0x04, 0x05}) {
      SetUp();
      PutDistinctValues();
      memory[0] = static_cast<std::uint8_t>(base | (field << 3));
      // The (HL) form reads the byte and writes it back, hence 11 T-states against 4 for a
      // register.
      EXPECT_EQ(Execute(4), field == 6 ? 11 : 4);
      for (int other = 0; other < 8; ++other) {
        // No wrap needs handling, since the values run from 0x11 to 0x88. One that starts at 0x00
        // or 0xFF would need a mask here.
        const int delta = other != field ? 0 : (base == 0x04 ? 1 : -1);
        EXPECT_EQ(ReadField(other), kValues[other] + delta) << "field " << field;
      }
    }
  }
}

// Condition field: NZ Z NC C PO PE P M.
struct ConditionCase {
  // A mask in the packed F byte; the condition holds when that bit equals whenSet.
  int flag;
  bool whenSet;
};
// The index is the condition field of the opcode, so the order must not change. Even entries want
// the flag clear and odd ones want it set.
constexpr ConditionCase kConditions[8] = {{Z, false},  {Z, true},  {C, false}, {C, true},
                                          {PV, false}, {PV, true}, {S, false}, {S, true}};

// Runs each condition with its flag clear and set, through the conditional jump, call, return and,
// where it exists, relative jump. For k = 3 (C) with the flag set, opcode 0xDA must go to 0x1234.
TEST_F(MainPageFields, JumpCallAndReturnTestTheirCondition) {
  for (int k = 0; k < 8; ++k) {
    for (const bool flagSet : {false, true}) {
      const bool taken = flagSet == kConditions[k].whenSet;
      // Only the tested flag is ever set, so an instruction that looks at a different flag takes
      // the wrong path when flagSet is true.
      const int f = flagSet ? kConditions[k].flag : 0;
      // JP cc,nn
      SetUp();
      Load(0, {0xC2 | (k << 3), 0x34, 0x12});
      UnpackFlags(f);
      // JP costs 10 T-states whether or not it is taken, unlike the three instructions below.
      EXPECT_EQ(Execute(4), 10);
      EXPECT_EQ(CpuState.pc, taken ? 0x1234 : 3) << "JP condition " << k << " flag " << flagSet;
      // CALL cc,nn
      SetUp();
      Load(0, {0xC4 | (k << 3), 0x34, 0x12});
      CpuState.sp = 0x8000;
      UnpackFlags(f);
      EXPECT_EQ(Execute(4), taken ? 17 : 10);
      EXPECT_EQ(CpuState.pc, taken ? 0x1234 : 3) << "CALL condition " << k;
      // A call not taken must leave the stack pointer alone; a taken one pushes two bytes.
      EXPECT_EQ(CpuState.sp, taken ? 0x7FFE : 0x8000);
      // RET cc
      SetUp();
      Load(0, {0xC0 | (k << 3)});
      // The return address lies low byte first, so these two bytes send a taken RET to 0x1234.
      Load(0x7FFE, {0x34, 0x12});
      CpuState.sp = 0x7FFE;
      UnpackFlags(f);
      EXPECT_EQ(Execute(4), taken ? 11 : 5);
      EXPECT_EQ(CpuState.pc, taken ? 0x1234 : 1) << "RET condition " << k;
      // JR cc,e exists for the first four conditions only.
      if (k < 4) {
        // The limit matters: for k = 4 the shifted field is 0x20, which the OR swallows, and the
        // opcode would be JR NZ again.
        SetUp();
        Load(0, {0x20 | (k << 3), 0x10});
        UnpackFlags(f);
        EXPECT_EQ(Execute(4), taken ? 12 : 7);
        EXPECT_EQ(CpuState.pc, taken ? 0x12 : 2) << "JR condition " << k;
      }
    }
  }
}

// For k = 5 the opcode is 0xEF and the target 0x28. Starting at 0x2000 keeps the start away from
// all eight targets and makes both bytes of the return address, 0x2001, differ from zero.
TEST_F(MainPageFields, RestartsGoToEightTimesTheirField) {
  for (int k = 0; k < 8; ++k) {
    SetUp();
    Load(0x2000, {0xC7 | (k << 3)});
    CpuState.pc = 0x2000;
    CpuState.sp = 0x8000;
    EXPECT_EQ(Execute(4), 11);
    EXPECT_EQ(CpuState.pc, 8 * k);
    EXPECT_EQ(memory[0x7FFE], 0x01);
    EXPECT_EQ(memory[0x7FFF], 0x20);
  }
}

// ---- instructions outside the table's register set ----------------------------------------

using MainPage = TestMachine;

// The alternate pair is held as one packed word while the live flags are kept unpacked, so the
// exchange has to pack one way and unpack the other. The second exchange shows that the round trip
// loses no bit.
TEST_F(MainPage, ExchangeAfSwapsAccumulatorAndFlagsWithTheAlternates) {
  Load(0, {0x08, 0x08});
  CpuState.a = 0x12;
  UnpackFlags(0x34);
  CpuState.altAF = 0x56D7;
  EXPECT_EQ(Execute(4), 4);
  EXPECT_EQ(CpuState.a, 0x56);
  EXPECT_EQ(PackFlags(), 0xD7);
  EXPECT_EQ(CpuState.altAF, 0x1234);
  Execute(4);
  EXPECT_EQ(GetAF(), 0x1234);
  EXPECT_EQ(CpuState.altAF, 0x56D7);
}

// Six different values show any pair that goes to the wrong place. BC goes through SetBC and GetBC
// because the CPU state keeps B on its own, while DE and HL are whole words.
TEST_F(MainPage, ExxSwapsTheThreePairsAndLeavesAf) {
  Load(0, {0xD9});
  CpuState.a = 0x99;
  SetBC(0x1111);
  CpuState.de = 0x2222;
  CpuState.hl = 0x3333;
  CpuState.altBC = 0x4444;
  CpuState.altDE = 0x5555;
  CpuState.altHL = 0x6666;
  EXPECT_EQ(Execute(4), 4);
  EXPECT_EQ(GetBC(), 0x4444);
  EXPECT_EQ(CpuState.de, 0x5555);
  EXPECT_EQ(CpuState.hl, 0x6666);
  EXPECT_EQ(CpuState.altBC, 0x1111);
  EXPECT_EQ(CpuState.altDE, 0x2222);
  EXPECT_EQ(CpuState.altHL, 0x3333);
  EXPECT_EQ(CpuState.a, 0x99);
}

// After EI, 4000 T-states of NOPs are 1000 instructions, so pc must be exactly 1 + 1000 with
// nothing diverting it.
TEST_F(MainPage, DiAndEiSetBothFlipFlopsAndNothingInterrupts) {
  Load(0, {0xFB});  // EI, then NOPs
  CpuState.sp = 0x8000;
  EXPECT_EQ(Execute(4), 4);
  EXPECT_EQ(CpuState.iff1, 1);
  EXPECT_EQ(CpuState.iff2, 1);
  EXPECT_EQ(Execute(4000), 4000);
  EXPECT_EQ(CpuState.pc, 1001);
  EXPECT_EQ(CpuState.sp, 0x8000);
  // An accepted interrupt would push pc just below SP, so these two bytes would be marked as
  // written.
  EXPECT_EQ(writeMap[0x7FFE] + writeMap[0x7FFF], 0);

  Load(1001, {0xF3});  // DI
  EXPECT_EQ(Execute(4), 4);
  EXPECT_EQ(CpuState.iff1, 0);
  EXPECT_EQ(CpuState.iff2, 0);
}

// The two reads are chained: the first returns 0 in A, and that 0 makes the second address port
// 0x00FF. Only then is a key taken from the queue, and 'N' (0x4E) arrives as 0x0E.
TEST_F(MainPage, InputPutsAOnTheHighHalfOfThePortNumber) {
  keyQueue = "NR";
  Load(0, {0xDB, 0xFF, 0xDB, 0xFF});
  CpuState.a = 0x12;  // port 0x12FF: not the keyboard
  EXPECT_EQ(Execute(4), 11);
  EXPECT_EQ(CpuState.a, 0x00);
  EXPECT_EQ(keyQueue, "NR");
  EXPECT_EQ(Execute(4), 11);  // now A = 0: port 0x00FF
  EXPECT_EQ(CpuState.a, 0x0E);
  EXPECT_EQ(keyQueue, "R");
}

TEST_F(MainPage, OutputGoesNowhere) {
  keyQueue = "N";
  Load(0, {0xD3, 0xFF});
  EXPECT_EQ(Execute(4), 11);
  EXPECT_EQ(keyQueue, "N");
  // ASSERT stops at the first marked address, where EXPECT could report up to 65536 failures.
  for (int address = 0; address < 0x10000; ++address) ASSERT_EQ(writeMap[address], 0);
}

// ---- the execution loop --------------------------------------------------------------------

TEST_F(MainPage, StepBudgetRunsOneInstruction) {
  // At least one instruction runs for whatever budget is given, zero and negative ones included.
  // The smallest 32-bit value is there because arithmetic on it overflows most easily.
  for (const std::int32_t budget :
       {4, 1, 0, -1, -100000, std::numeric_limits<std::int32_t>::min()}) {
    SetUp();
    EXPECT_EQ(Execute(budget), 4) << budget;
    EXPECT_EQ(CpuState.pc, 1) << budget;
  }
}

TEST_F(MainPage, AnInstructionIsNeverSplitAndOvershootIsDropped) {
  Load(0, {0x01, 0x00, 0x00, 0x01, 0x00, 0x00});  // LD BC,nn twice
  // 5 T-states are used up in the middle of the first load, which still finishes, so the call
  // returns 10.
  EXPECT_EQ(Execute(5), 10);
  EXPECT_EQ(CpuState.pc, 3);
  EXPECT_EQ(Execute(11), 14);  // 10 is not enough, so the NOP after it runs too
  EXPECT_EQ(CpuState.pc, 7);
}

// NOPs reach 4, 8 and then 12, the first total not below 10. Were the overshoot carried over, the
// second call would need only 8 more and stop at pc 5.
TEST_F(MainPage, BudgetOfTenRunsThreeNopsEveryCall) {
  EXPECT_EQ(Execute(10), 12);
  EXPECT_EQ(CpuState.pc, 3);
  EXPECT_EQ(Execute(10), 12);  // the 2 T-states of overshoot are not carried over
  EXPECT_EQ(CpuState.pc, 6);
}

// The total adds the argument and not the return value: Execute(10) runs 12 T-states and adds 10,
// Execute(0) still runs a NOP and adds nothing, and Execute(-3) takes the total down to 7.
TEST_F(MainPage, TStateTotalGrowsByTheBudgetWhateverRan) {
  Execute(10);
  EXPECT_EQ(tStateTotal, 10);
  Execute(0);
  EXPECT_EQ(tStateTotal, 10);
  Execute(-3);
  EXPECT_EQ(tStateTotal, 7);
  Load(CpuState.pc, {0x76});  // however far a HALT stretches, the total grows by the budget
  Execute(1000);
  EXPECT_EQ(tStateTotal, 1007);
}

TEST_F(MainPage, TStateTotalWrapsInsteadOfOverflowing) {
  tStateTotal = std::numeric_limits<std::int32_t>::max();
  Execute(4);
  // One past the maximum is the minimum, so adding 4 lands on the minimum plus 3. Signed overflow
  // is undefined in C++, so the sum cannot be a plain signed addition.
  EXPECT_EQ(tStateTotal, std::numeric_limits<std::int32_t>::min() + 3);
}

TEST_F(MainPage, HaltFirstInAStepTakesOneCycle) {
  Load(0, {0x76});
  EXPECT_EQ(Execute(4), 4);
  EXPECT_EQ(CpuState.pc, 1);
  EXPECT_EQ(CpuState.r, 0);
}

// HALT runs 4 T-state cycles until the budget is reached, and at least one. With budget 9 after 4
// T-states, 5 remain, which takes two cycles: 12 returned and one refresh, since the first cycle
// does not count in R.
TEST_F(MainPage, HaltStretchesToTheEndOfTheBudget) {
  struct HaltCase {
    std::int32_t budget;
    std::int32_t count;  // T-states before the HALT
    std::int32_t returned;
    int refreshes;
  };
  // budget 100 after 10 T-states: 23 cycles; budget 7 after 4: one cycle of 4.
  const HaltCase cases[] = {{100, 10, 102, 22}, {7, 4, 8, 0}, {8, 4, 8, 0},
                            {9, 4, 12, 1},      {0, 0, 4, 0}, {-5, 0, 4, 0}};
  for (const HaltCase& c : cases) {
    SetUp();
    if (c.count == 10) {
      Load(0, {0x01, 0x00, 0x00, 0x76});  // LD BC,nn; HALT
    } else if (c.count == 4) {
      Load(0, {0x00, 0x76});  // NOP; HALT
    } else {
      Load(0, {0x76});
    }
    EXPECT_EQ(Execute(c.budget), c.returned) << c.budget;
    // Only the low seven bits of R count, so bit 7 is masked off before comparing.
    EXPECT_EQ(CpuState.r & 0x7F, c.refreshes) << c.budget;
    EXPECT_EQ(CpuState.pc, (c.count == 10 ? 4 : c.count == 4 ? 2 : 1)) << c.budget;
  }
}

// HALT leaves pc behind it, so the next call goes on with the JR and not inside the HALT. The
// first call spends 25 cycles there, 24 of them refreshing.
TEST_F(MainPage, HaltLoopYieldsOneHaltPerCall) {
  Load(0, {0x76, 0x18, 0xFD});  // HALT; JR back to the HALT
  EXPECT_EQ(Execute(100), 100);
  EXPECT_EQ(CpuState.pc, 1);
  EXPECT_EQ(CpuState.r, 24);
  EXPECT_EQ(Execute(100), 100);  // JR (12), then HALT for the remaining 88: 22 cycles
  EXPECT_EQ(CpuState.pc, 1);
  EXPECT_EQ(CpuState.r, 24 + 21);
}

TEST_F(MainPage, HaltAtTheLargestBudgetReturnsAndKeepsRInRange) {
  Load(0, {0x76});
  // The cycles needed come to 536870912 * 4 = 2147483648, one more than a 32-bit signed integer
  // holds, so the returned count stops at the maximum.
  EXPECT_EQ(Execute(std::numeric_limits<std::int32_t>::max()),
            std::numeric_limits<std::int32_t>::max());
  EXPECT_EQ(CpuState.pc, 1);
  // 536870912 cycles, all but the first refreshing: 536870911 mod 128.
  EXPECT_EQ(CpuState.r & 0x7F, 0x7F);
  EXPECT_GE(CpuState.r, 0);
}

// The step must not end between the prefix and the opcode behind it. pc at 2 shows that both bytes
// were used and that the NOP after them did not run.
TEST_F(MainPage, PrefixedInstructionCountsAsOneStep) {
  Load(0, {0xCB, 0x00, 0x00});  // RLC B, NOP
  EXPECT_EQ(Execute(4), 8);
  EXPECT_EQ(CpuState.pc, 2);
}

// What the index page does is its own business; the main page must hand it IX or IY in idx
// and leave the other index register alone. DD 00 / FD 00 change no index register.
TEST_F(MainPage, IndexPrefixesHandTheirRegisterOverInIdx) {
  Load(0, {0xDD, 0x00, 0x00});
  CpuState.ix = 0x1234;
  CpuState.iy = 0x5678;
  // A stale value that matches neither index register, so an idx that was never loaded shows up in
  // the check.
  CpuState.idx = 0xDEAD;
  Execute(4);
  EXPECT_EQ(CpuState.idx, 0x1234);
  EXPECT_EQ(CpuState.ix, 0x1234);
  EXPECT_EQ(CpuState.iy, 0x5678);

  SetUp();
  Load(0, {0xFD, 0x00, 0x00});
  CpuState.ix = 0x1234;
  CpuState.iy = 0x5678;
  CpuState.idx = 0xDEAD;
  Execute(4);
  EXPECT_EQ(CpuState.idx, 0x5678);
  EXPECT_EQ(CpuState.ix, 0x1234);
  EXPECT_EQ(CpuState.iy, 0x5678);
}

// ---- bus traffic -----------------------------------------------------------------------------

TEST_F(MainPage, BranchesNotTakenLeaveTheirOperandUnread) {
  struct SkipCase {
    const char* name;
    std::vector<int> code;
    int flags;
    int b;
    int operandBytes;
  };
  // The flags and B are chosen so that no branch is taken: Z set for NZ, C set for NC, Z clear for
  // Z, and B = 1, which DJNZ counts down to 0.
  const SkipCase cases[] = {{"JP NZ", {0xC2, 0x34, 0x12}, Z, 0, 2},
                            {"CALL NC", {0xD4, 0x34, 0x12}, C, 0, 2},
                            {"JR Z", {0x28, 0x10}, 0, 0, 1},
                            {"DJNZ reaching 0", {0x10, 0x10}, 0, 1, 1}};
  for (const SkipCase& c : cases) {
    SetUp();
    for (std::size_t i = 0; i < c.code.size(); ++i)
      memory[i] = static_cast<std::uint8_t>(c.code[i]);
    UnpackFlags(c.flags);
    CpuState.b = c.b;
    Execute(4);
    EXPECT_EQ(CpuState.pc, 1 + c.operandBytes) << c.name;
    EXPECT_EQ(readMap[0], 1) << c.name;
    // pc has to step over the operand without fetching it; the read map is what tells this apart
    // from reading the bytes and ignoring them.
    for (int i = 1; i <= c.operandBytes; ++i) EXPECT_EQ(readMap[i], 0) << c.name << " byte " << i;
  }
}

// The counterpart of the case above: a taken jump marks both operand bytes, and the byte after
// them stays unread.
TEST_F(MainPage, JumpReadsItsOperand) {
  Load(0, {0xC3, 0x00, 0x20});
  Execute(4);
  EXPECT_EQ(readMap[1], 1);
  EXPECT_EQ(readMap[2], 1);
  EXPECT_EQ(readMap[3], 0);
}

TEST_F(MainPage, CallPushesBeforeReadingItsTarget) {
  // The stack overlaps the operand: the pushed return address 0x0003 replaces it first.
  Load(0, {0xCD, 0x34, 0x12});
  // The push writes 0x00 at address 2 and 0x03 at address 1, exactly where the operand lies.
  // Reading the target first would send pc to 0x1234 instead of 0x0003.
  CpuState.sp = 0x0003;
  EXPECT_EQ(Execute(4), 17);
  EXPECT_EQ(CpuState.sp, 0x0001);
  EXPECT_EQ(CpuState.pc, 0x0003);
}

// 0x0C41 and 0x1041 are two windows on the same cell. INC must turn the cell's 0x141 into 0x142,
// keeping the bit above the byte, and the load through the other window must then see 0x42.
// Working from the memory byte 0x99 would have given 0x9A.
TEST_F(MainPage, MemoryOperandsGoThroughTheDisplayWindows) {
  // A display window reads back the cell, never the memory byte behind it.
  videoCells[0x041] = 0x141;
  memory[0x0C41] = 0x99;
  Load(0, {0x34, 0x3A, 0x41, 0x10});  // INC (HL); LD A,(0x1041)
  CpuState.hl = 0x0C41;
  EXPECT_EQ(Execute(4), 11);
  EXPECT_EQ(videoCells[0x041], 0x142);
  EXPECT_EQ(memory[0x0C41], 0x42);
  EXPECT_EQ(readMap[0x0C41], 1);
  EXPECT_EQ(writeMap[0x0C41], 1);
  EXPECT_EQ(Execute(4), 13);
  EXPECT_EQ(CpuState.a, 0x42);
}

TEST_F(MainPage, FetchesAndDataReadsMarkTheReadMap) {
  Load(0, {0x3A, 0x00, 0x50, 0x32, 0x01, 0x50});  // LD A,(0x5000); LD (0x5001),A
  // The two instructions take 13 T-states each, 26 together, so a budget of 30 covers both and one
  // NOP after them.
  Execute(30);
  for (const int address : {0, 1, 2, 3, 4, 5, 0x5000}) EXPECT_EQ(readMap[address], 1) << address;
  // A store must not count as a read of its target, nor a load as a write of its source; the
  // checks here hold the two maps apart.
  EXPECT_EQ(readMap[0x5001], 0);
  EXPECT_EQ(writeMap[0x5001], 1);
  EXPECT_EQ(writeMap[0x5000], 0);
}

}  // namespace
