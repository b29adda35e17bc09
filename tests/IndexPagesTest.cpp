// The DD and FD pages, run through Execute: the main page copies IX or IY into idx and back,
// so every case runs under both prefixes and checks that the other index register stays.
#include <array>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "TestMachine.h"

namespace {

// Where the prefix byte of a test program is put unless a test says otherwise. The longest
// programs here take five bytes, 0x0100 to 0x0104, clear of the addresses the cases use for data
// and stack, so loading code cannot overwrite an operand.
constexpr int kOrigin = 0x0100;
// Stands for "no expectation" in the want fields and for "slot not used" in a Poke. Register
// values, flag bytes and addresses are never negative, so -1 cannot be mistaken for a real one.
constexpr int kSame = -1;
constexpr int kBystander = 0xFEDC;  // the index register that the prefix does not name

// One byte of memory, either to set before the run or to check after it. A default Poke has
// address kSame, and the loops over memIn and memOut must skip it, since it would index memory at
// -1.
struct Poke {
  int address = kSame;
  int value = 0;
};

// Every register that an index instruction might touch by mistake, except pc and r.
auto RegisterSnapshot() {
  // make_tuple copies the values, so a snapshot taken before a run still holds the old state when
  // it is compared afterwards. pc and r are left out because even a lone prefix moves pc and some
  // steps move r; the tests check those two by themselves.
  const CpuRecord& s = CpuState;
  return std::make_tuple(s.a, s.hl, s.b, s.c, s.de, PackFlags(), s.altAF, s.altHL, s.altBC, s.altDE,
                         s.ix, s.iy, s.sp, s.i, s.rBit7, s.iff1, s.iff2, s.im);
}

// Adds up writeMap, which gives the number of addresses written as long as a written entry holds
// 1. The tests expect 0 for instructions that only read, so neither Load nor a direct assignment
// to memory[] may mark the map.
int WrittenBytes() {
  int n = 0;
  for (const auto w : writeMap) n += w;
  return n;
}

// Names the two index registers by their role under the prefix being tested, so that one test body
// serves both DD and FD.
class IndexPages : public TestMachine {
 protected:
  // Runs a single step from the given address and returns its T-states. Registers and memory set
  // beforehand must survive the call, because tests prepare ix, flags and operands first; a
  // following Execute(1) then carries on from the pc that the step left.
  static int Run(std::initializer_list<int> bytes, int at = kOrigin) { return RunOneAt(bytes, at); }
  // The index register named by the prefix.
  static std::int32_t& Named(int prefix) { return prefix == 0xDD ? CpuState.ix : CpuState.iy; }
  // The mirror image of Named. Both return references, so the same call can set a register before
  // the run and read it afterwards.
  static std::int32_t& Other(int prefix) { return prefix == 0xDD ? CpuState.iy : CpuState.ix; }
};

// ---- executed opcodes ---------------------------------------------------------------

// Bytes after the prefix, the start state, and what must differ afterwards (kSame: as at
// the start). Memory is checked at the given addresses and by the number of bytes written.
struct IndexCase {
  // Shown in the failure trace after "DD " or "FD ", which is why the names say idx instead of IX
  // or IY.
  const char* name;
  // Opcode first, then its operands. Entries a case leaves out are 0 and are still loaded behind
  // the instruction; the pc check shows that they were not consumed.
  std::array<int, 3> bytes;
  // Number of bytes after the prefix that belong to the instruction. It only feeds the expected
  // pc: a case of length 2 must end at 0x0100 + 1 + 2 = 0x0103.
  int length;
  // Start value of the register the prefix names. With the default, displacement 0x05 reaches
  // 0x3005 and 0xFB, which is -5, reaches 0x2FFB.
  int idx = 0x3000;
  int a = 0x5A;
  // The packed flag byte at the start. Cases set it when an instruction must keep flags, use the
  // carry or clear what was set: OR (idx+d) starts from 0xFF and must end with 0x44, so H, N and C
  // are seen to go.
  int f = 0x00;
  // The bytes of BC, DE and HL all differ (0x11, 0x22 up to 0x66), so a result shows which half
  // was read or written: LD idxH,C must give 0x2200, and 0x1100 would mean that B was taken.
  int bc = 0x1122;
  int de = 0x3344;
  int hl = 0x5566;
  int sp = 0x8000;
  // Two slots are enough for one 16-bit word, low byte at the lower address.
  std::array<Poke, 2> memIn = {};
  // From here on, a want field left at kSame means the register must still hold its start value.
  // An unlisted register is therefore checked too, not ignored.
  int wantIdx = kSame;
  int wantA = kSame;
  int wantF = kSame;
  int wantBC = kSame;
  int wantDE = kSame;
  int wantHL = kSame;
  int wantSP = kSame;
  std::array<Poke, 2> memOut = {};
  // Compared with WrittenBytes, so a store to an address that memOut does not list fails the case
  // as well.
  int writes = 0;
  // Set only for JP (idx), whose target does not follow from length.
  int pc = kSame;  // default: just past the instruction
  // Expected T-states, prefix included. There is no kSame fallback here, so each case has to give
  // it.
  int t = 0;
};

// One row for each of the 85 opcodes that the pages execute outside the CB page, plus extra rows
// for address wrap-round. Designated initializers must keep the order of the fields in IndexCase.
// As an example, ADD idx,BC adds 1 to 0x0FFF: the carry out of bit 11 sets H (0x10), while S, Z
// and P/V stay from 0xC4, giving 0xD4. For the wrap, 0xFFF0 + 0x20 must read address 0x0010.
const IndexCase kIndexCases[] = {
    // 16-bit arithmetic and loads
    {.name = "ADD idx,BC",
     .bytes = {0x09},
     .length = 1,
     .idx = 0x0FFF,
     .f = 0xC4,
     .bc = 0x0001,
     .wantIdx = 0x1000,
     .wantF = 0xD4,
     .t = 15},
    {.name = "ADD idx,DE",
     .bytes = {0x19},
     .length = 1,
     .idx = 0xFFFF,
     .de = 0x0001,
     .wantIdx = 0x0000,
     .wantF = 0x11,
     .t = 15},
    {.name = "ADD idx,idx",
     .bytes = {0x29},
     .length = 1,
     .idx = 0x8800,
     .wantIdx = 0x1000,
     .wantF = 0x11,
     .t = 15},
    {.name = "ADD idx,SP",
     .bytes = {0x39},
     .length = 1,
     .idx = 0x1000,
     .sp = 0x2800,
     .wantIdx = 0x3800,
     .wantF = 0x28,
     .t = 15},
    {.name = "LD idx,nn", .bytes = {0x21, 0x34, 0x12}, .length = 3, .wantIdx = 0x1234, .t = 14},
    {.name = "LD (nn),idx",
     .bytes = {0x22, 0x00, 0x20},
     .length = 3,
     .idx = 0xABCD,
     .memOut = {{{0x2000, 0xCD}, {0x2001, 0xAB}}},
     .writes = 2,
     .t = 20},
    {.name = "LD idx,(nn)",
     .bytes = {0x2A, 0x00, 0x20},
     .length = 3,
     .memIn = {{{0x2000, 0xCD}, {0x2001, 0xAB}}},
     .wantIdx = 0xABCD,
     .t = 20},
    {.name = "INC idx",
     .bytes = {0x23},
     .length = 1,
     .idx = 0xFFFF,
     .f = 0xFF,
     .wantIdx = 0,
     .t = 10},
    {.name = "DEC idx", .bytes = {0x2B}, .length = 1, .idx = 0x0000, .wantIdx = 0xFFFF, .t = 10},
    // half registers
    {.name = "INC idxH",
     .bytes = {0x24},
     .length = 1,
     .idx = 0x7F10,
     .f = 0x01,
     .wantIdx = 0x8010,
     .wantF = 0x95,
     .t = 9},
    {.name = "DEC idxH",
     .bytes = {0x25},
     .length = 1,
     .idx = 0x0110,
     .wantIdx = 0x0010,
     .wantF = 0x42,
     .t = 9},
    {.name = "LD idxH,n",
     .bytes = {0x26, 0x55},
     .length = 2,
     .idx = 0x1234,
     .wantIdx = 0x5534,
     .t = 11},
    {.name = "INC idxL",
     .bytes = {0x2C},
     .length = 1,
     .idx = 0x12FF,
     .f = 0x01,
     .wantIdx = 0x1200,
     .wantF = 0x51,
     .t = 9},
    {.name = "DEC idxL",
     .bytes = {0x2D},
     .length = 1,
     .idx = 0x1200,
     .wantIdx = 0x12FF,
     .wantF = 0xBA,
     .t = 9},
    {.name = "LD idxL,n",
     .bytes = {0x2E, 0x66},
     .length = 2,
     .idx = 0x1234,
     .wantIdx = 0x1266,
     .t = 11},
    // read-modify-write and stores through (idx+d)
    {.name = "INC (idx+d)",
     .bytes = {0x34, 0x05},
     .length = 2,
     .memIn = {{{0x3005, 0x7F}}},
     .wantF = 0x94,
     .memOut = {{{0x3005, 0x80}}},
     .writes = 1,
     .t = 23},
    {.name = "DEC (idx-5)",
     .bytes = {0x35, 0xFB},
     .length = 2,
     .memIn = {{{0x2FFB, 0x01}}},
     .wantF = 0x42,
     .memOut = {{{0x2FFB, 0x00}}},
     .writes = 1,
     .t = 23},
    {.name = "LD (idx+d),n",
     .bytes = {0x36, 0x05, 0xAA},
     .length = 3,
     .memOut = {{{0x3005, 0xAA}}},
     .writes = 1,
     .t = 19},
    // LD r,(idx+d); H and L are the halves of HL
    {.name = "LD B,(idx+d)",
     .bytes = {0x46, 0x05},
     .length = 2,
     .memIn = {{{0x3005, 0xEE}}},
     .wantBC = 0xEE22,
     .t = 19},
    {.name = "LD C,(idx+d)",
     .bytes = {0x4E, 0x05},
     .length = 2,
     .memIn = {{{0x3005, 0xEE}}},
     .wantBC = 0x11EE,
     .t = 19},
    {.name = "LD D,(idx+d)",
     .bytes = {0x56, 0x05},
     .length = 2,
     .memIn = {{{0x3005, 0xEE}}},
     .wantDE = 0xEE44,
     .t = 19},
    {.name = "LD E,(idx+d)",
     .bytes = {0x5E, 0x05},
     .length = 2,
     .memIn = {{{0x3005, 0xEE}}},
     .wantDE = 0x33EE,
     .t = 19},
    {.name = "LD H,(idx+d)",
     .bytes = {0x66, 0x02},
     .length = 2,
     .memIn = {{{0x3002, 0xEE}}},
     .wantHL = 0xEE66,
     .t = 19},
    {.name = "LD L,(idx+d)",
     .bytes = {0x6E, 0x02},
     .length = 2,
     .memIn = {{{0x3002, 0xEE}}},
     .wantHL = 0x55EE,
     .t = 19},
    {.name = "LD A,(idx-5)",
     .bytes = {0x7E, 0xFB},
     .length = 2,
     .idx = 0x2000,
     .memIn = {{{0x1FFB, 0x77}}},
     .wantA = 0x77,
     .t = 19},
    {.name = "LD A,(idx+d) across 0xFFFF",
     .bytes = {0x7E, 0x20},
     .length = 2,
     .idx = 0xFFF0,
     .memIn = {{{0x0010, 0x42}}},
     .wantA = 0x42,
     .t = 19},
    {.name = "LD A,(idx-128) across 0",
     .bytes = {0x7E, 0x80},
     .length = 2,
     .idx = 0x0005,
     .memIn = {{{0xFF85, 0x24}}},
     .wantA = 0x24,
     .t = 19},
    // LD r,idxH / LD r,idxL
    {.name = "LD B,idxH", .bytes = {0x44}, .length = 1, .idx = 0xABCD, .wantBC = 0xAB22, .t = 9},
    {.name = "LD C,idxH", .bytes = {0x4C}, .length = 1, .idx = 0xABCD, .wantBC = 0x11AB, .t = 9},
    {.name = "LD D,idxH", .bytes = {0x54}, .length = 1, .idx = 0xABCD, .wantDE = 0xAB44, .t = 9},
    {.name = "LD E,idxH", .bytes = {0x5C}, .length = 1, .idx = 0xABCD, .wantDE = 0x33AB, .t = 9},
    {.name = "LD A,idxH", .bytes = {0x7C}, .length = 1, .idx = 0xABCD, .wantA = 0xAB, .t = 9},
    {.name = "LD B,idxL", .bytes = {0x45}, .length = 1, .idx = 0xABCD, .wantBC = 0xCD22, .t = 9},
    {.name = "LD C,idxL", .bytes = {0x4D}, .length = 1, .idx = 0xABCD, .wantBC = 0x11CD, .t = 9},
    {.name = "LD D,idxL", .bytes = {0x55}, .length = 1, .idx = 0xABCD, .wantDE = 0xCD44, .t = 9},
    {.name = "LD E,idxL", .bytes = {0x5D}, .length = 1, .idx = 0xABCD, .wantDE = 0x33CD, .t = 9},
    {.name = "LD A,idxL", .bytes = {0x7D}, .length = 1, .idx = 0xABCD, .wantA = 0xCD, .t = 9},
    // LD idxH,r / LD idxL,r and the four idx-to-idx forms
    {.name = "LD idxH,B", .bytes = {0x60}, .length = 1, .wantIdx = 0x1100, .t = 9},
    {.name = "LD idxH,C", .bytes = {0x61}, .length = 1, .wantIdx = 0x2200, .t = 9},
    {.name = "LD idxH,D", .bytes = {0x62}, .length = 1, .wantIdx = 0x3300, .t = 9},
    {.name = "LD idxH,E", .bytes = {0x63}, .length = 1, .wantIdx = 0x4400, .t = 9},
    {.name = "LD idxH,A", .bytes = {0x67}, .length = 1, .wantIdx = 0x5A00, .t = 9},
    {.name = "LD idxL,B", .bytes = {0x68}, .length = 1, .wantIdx = 0x3011, .t = 9},
    {.name = "LD idxL,C", .bytes = {0x69}, .length = 1, .wantIdx = 0x3022, .t = 9},
    {.name = "LD idxL,D", .bytes = {0x6A}, .length = 1, .wantIdx = 0x3033, .t = 9},
    {.name = "LD idxL,E", .bytes = {0x6B}, .length = 1, .wantIdx = 0x3044, .t = 9},
    {.name = "LD idxL,A", .bytes = {0x6F}, .length = 1, .wantIdx = 0x305A, .t = 9},
    {.name = "LD idxH,idxH", .bytes = {0x64}, .length = 1, .idx = 0x1234, .t = 9},
    {.name = "LD idxH,idxL",
     .bytes = {0x65},
     .length = 1,
     .idx = 0x1234,
     .wantIdx = 0x3434,
     .t = 9},
    {.name = "LD idxL,idxH",
     .bytes = {0x6C},
     .length = 1,
     .idx = 0x1234,
     .wantIdx = 0x1212,
     .t = 9},
    {.name = "LD idxL,idxL", .bytes = {0x6D}, .length = 1, .idx = 0x1234, .t = 9},
    // LD (idx+d),r; H and L are the halves of HL
    {.name = "LD (idx+d),B",
     .bytes = {0x70, 0x01},
     .length = 2,
     .memOut = {{{0x3001, 0x11}}},
     .writes = 1,
     .t = 19},
    {.name = "LD (idx+d),C",
     .bytes = {0x71, 0x01},
     .length = 2,
     .memOut = {{{0x3001, 0x22}}},
     .writes = 1,
     .t = 19},
    {.name = "LD (idx+d),D",
     .bytes = {0x72, 0x01},
     .length = 2,
     .memOut = {{{0x3001, 0x33}}},
     .writes = 1,
     .t = 19},
    {.name = "LD (idx+d),E",
     .bytes = {0x73, 0x01},
     .length = 2,
     .memOut = {{{0x3001, 0x44}}},
     .writes = 1,
     .t = 19},
    {.name = "LD (idx+d),H",
     .bytes = {0x74, 0x02},
     .length = 2,
     .memOut = {{{0x3002, 0x55}}},
     .writes = 1,
     .t = 19},
    {.name = "LD (idx+d),L",
     .bytes = {0x75, 0x02},
     .length = 2,
     .memOut = {{{0x3002, 0x66}}},
     .writes = 1,
     .t = 19},
    {.name = "LD (idx+d),A",
     .bytes = {0x77, 0xFF},
     .length = 2,
     .memOut = {{{0x2FFF, 0x5A}}},
     .writes = 1,
     .t = 19},
    // arithmetic and logic on A
    {.name = "ADD A,idxH",
     .bytes = {0x84},
     .length = 1,
     .idx = 0x0100,
     .a = 0x7F,
     .wantA = 0x80,
     .wantF = 0x94,
     .t = 9},
    {.name = "ADD A,idxL",
     .bytes = {0x85},
     .length = 1,
     .idx = 0x3001,
     .a = 0xFF,
     .wantA = 0x00,
     .wantF = 0x51,
     .t = 9},
    {.name = "ADD A,(idx+d)",
     .bytes = {0x86, 0x05},
     .length = 2,
     .a = 0x7F,
     .memIn = {{{0x3005, 0x01}}},
     .wantA = 0x80,
     .wantF = 0x94,
     .t = 19},
    {.name = "ADC A,idxH",
     .bytes = {0x8C},
     .length = 1,
     .idx = 0x2000,
     .a = 0x10,
     .f = 0x01,
     .wantA = 0x31,
     .wantF = 0x20,
     .t = 9},
    {.name = "ADC A,idxL",
     .bytes = {0x8D},
     .length = 1,
     .idx = 0x3000,
     .a = 0x0F,
     .f = 0x01,
     .wantA = 0x10,
     .wantF = 0x10,
     .t = 9},
    {.name = "ADC A,(idx+d)",
     .bytes = {0x8E, 0x05},
     .length = 2,
     .a = 0x00,
     .f = 0x01,
     .memIn = {{{0x3005, 0xFF}}},
     .wantA = 0x00,
     .wantF = 0x51,
     .t = 19},
    {.name = "SUB idxH",
     .bytes = {0x94},
     .length = 1,
     .idx = 0x0100,
     .a = 0x80,
     .wantA = 0x7F,
     .wantF = 0x3E,
     .t = 9},
    {.name = "SUB idxL",
     .bytes = {0x95},
     .length = 1,
     .idx = 0x3001,
     .a = 0x00,
     .wantA = 0xFF,
     .wantF = 0xBB,
     .t = 9},
    {.name = "SUB (idx+d)",
     .bytes = {0x96, 0x05},
     .length = 2,
     .a = 0x05,
     .memIn = {{{0x3005, 0x05}}},
     .wantA = 0x00,
     .wantF = 0x42,
     .t = 19},
    {.name = "SBC A,idxH",
     .bytes = {0x9C},
     .length = 1,
     .idx = 0x0000,
     .a = 0x00,
     .f = 0x01,
     .wantA = 0xFF,
     .wantF = 0xBB,
     .t = 9},
    {.name = "SBC A,idxL",
     .bytes = {0x9D},
     .length = 1,
     .idx = 0x300F,
     .a = 0x10,
     .f = 0x01,
     .wantA = 0x00,
     .wantF = 0x52,
     .t = 9},
    {.name = "SBC A,(idx+d)",
     .bytes = {0x9E, 0x05},
     .length = 2,
     .a = 0x20,
     .memIn = {{{0x3005, 0x10}}},
     .wantA = 0x10,
     .wantF = 0x02,
     .t = 19},
    {.name = "AND idxH",
     .bytes = {0xA4},
     .length = 1,
     .idx = 0x3C00,
     .a = 0xF0,
     .wantA = 0x30,
     .wantF = 0x34,
     .t = 9},
    {.name = "AND idxL",
     .bytes = {0xA5},
     .length = 1,
     .idx = 0x30F0,
     .a = 0x0F,
     .wantA = 0x00,
     .wantF = 0x54,
     .t = 9},
    {.name = "AND (idx+d)",
     .bytes = {0xA6, 0x05},
     .length = 2,
     .a = 0xFF,
     .memIn = {{{0x3005, 0x81}}},
     .wantA = 0x81,
     .wantF = 0x94,
     .t = 19},
    {.name = "XOR idxH",
     .bytes = {0xAC},
     .length = 1,
     .idx = 0xFF00,
     .a = 0xFF,
     .wantA = 0x00,
     .wantF = 0x44,
     .t = 9},
    {.name = "XOR idxL",
     .bytes = {0xAD},
     .length = 1,
     .idx = 0x3001,
     .a = 0x0F,
     .wantA = 0x0E,
     .wantF = 0x08,
     .t = 9},
    {.name = "XOR (idx+d)",
     .bytes = {0xAE, 0x05},
     .length = 2,
     .a = 0x00,
     .memIn = {{{0x3005, 0x80}}},
     .wantA = 0x80,
     .wantF = 0x80,
     .t = 19},
    {.name = "OR idxH",
     .bytes = {0xB4},
     .length = 1,
     .idx = 0x0100,
     .a = 0x00,
     .wantA = 0x01,
     .wantF = 0x00,
     .t = 9},
    {.name = "OR idxL",
     .bytes = {0xB5},
     .length = 1,
     .idx = 0x3001,
     .a = 0x02,
     .wantA = 0x03,
     .wantF = 0x04,
     .t = 9},
    {.name = "OR (idx+d)",
     .bytes = {0xB6, 0x05},
     .length = 2,
     .a = 0x00,
     .f = 0xFF,
     .wantA = 0x00,
     .wantF = 0x44,
     .t = 19},
    {.name = "CP idxH",
     .bytes = {0xBC},
     .length = 1,
     .idx = 0x0100,
     .a = 0x00,
     .wantF = 0x93,
     .t = 9},
    {.name = "CP idxL: 5 and 3 from the operand",
     .bytes = {0xBD},
     .length = 1,
     .idx = 0x3028,
     .a = 0x00,
     .wantF = 0xBB,
     .t = 9},
    {.name = "CP (idx+d)",
     .bytes = {0xBE, 0x05},
     .length = 2,
     .a = 0x42,
     .memIn = {{{0x3005, 0x42}}},
     .wantF = 0x42,
     .t = 19},
    // stack and jumps
    {.name = "POP idx",
     .bytes = {0xE1},
     .length = 1,
     .memIn = {{{0x8000, 0x34}, {0x8001, 0x12}}},
     .wantIdx = 0x1234,
     .wantSP = 0x8002,
     .t = 14},
    {.name = "EX (SP),idx",
     .bytes = {0xE3},
     .length = 1,
     .idx = 0xABCD,
     .memIn = {{{0x8000, 0x34}, {0x8001, 0x12}}},
     .wantIdx = 0x1234,
     .memOut = {{{0x8000, 0xCD}, {0x8001, 0xAB}}},
     .writes = 2,
     .t = 23},
    {.name = "PUSH idx",
     .bytes = {0xE5},
     .length = 1,
     .idx = 0xABCD,
     .wantSP = 0x7FFE,
     .memOut = {{{0x7FFE, 0xCD}, {0x7FFF, 0xAB}}},
     .writes = 2,
     .t = 15},
    {.name = "JP (idx)", .bytes = {0xE9}, .length = 1, .idx = 0x4321, .pc = 0x4321, .t = 8},
    {.name = "LD SP,idx", .bytes = {0xF9}, .length = 1, .idx = 0x4321, .wantSP = 0x4321, .t = 10},
};

// Turns a want field into the value to compare with, so that "unchanged" and "changed to this" go
// through the same EXPECT_EQ.
int OrStart(int want, int start) {
  return want == kSame ? start : want;
}

TEST_F(IndexPages, ExecutedOpcodesUnderBothPrefixes) {
  // The whole table runs twice, with IX and IY changing places, which catches a prefix that copies
  // the wrong register into idx or back out of it.
  for (const int prefix : {0xDD, 0xFD}) {
    for (const IndexCase& c : kIndexCases) {
      SCOPED_TRACE(std::string(prefix == 0xDD ? "DD " : "FD ") + c.name);
      // gtest calls SetUp once per test, not once per row. Calling it again here clears what the
      // last row left in writeMap, r and the messages; without it, the counts below would add up
      // over the rows.
      SetUp();
      PutRegisters({.a = c.a, .f = c.f, .bc = c.bc, .de = c.de, .hl = c.hl, .sp = c.sp});
      Named(prefix) = c.idx;
      Other(prefix) = kBystander;
      for (const Poke& p : c.memIn) {
        // Written straight into memory, not through the CPU, so the operand does not count as a
        // write of the instruction.
        if (p.address != kSame) memory[p.address] = static_cast<std::uint8_t>(p.value);
      }
      Load(kOrigin, {prefix, c.bytes[0], c.bytes[1], c.bytes[2]});
      CpuState.pc = kOrigin;

      // A budget of 1 T-state still runs one whole instruction and returns its real cost, so this
      // steps exactly once, and a wrong timing shows up as a wrong return value.
      EXPECT_EQ(Execute(1), c.t);
      EXPECT_EQ(Named(prefix), OrStart(c.wantIdx, c.idx));
      // Would fail if the page worked on both index registers or copied idx back to the wrong one.
      EXPECT_EQ(Other(prefix), kBystander);
      EXPECT_EQ(CpuState.a, OrStart(c.wantA, c.a));
      EXPECT_EQ(PackFlags(), OrStart(c.wantF, c.f));
      EXPECT_EQ(GetBC(), OrStart(c.wantBC, c.bc));
      EXPECT_EQ(CpuState.de, OrStart(c.wantDE, c.de));
      EXPECT_EQ(CpuState.hl, OrStart(c.wantHL, c.hl));
      EXPECT_EQ(CpuState.sp, OrStart(c.wantSP, c.sp));
      // The first 1 is the prefix byte, which length does not count.
      EXPECT_EQ(CpuState.pc, OrStart(c.pc, kOrigin + 1 + c.length));
      // Prefix and opcode together move r by one here, not by two.
      EXPECT_EQ(CpuState.r, 1);
      for (const Poke& p : c.memOut) {
        if (p.address != kSame) {
          EXPECT_EQ(memory[p.address], p.value) << p.address;
        }
      }
      // The memOut loop proves that the right bytes arrived; this proves that nothing else was
      // stored.
      EXPECT_EQ(WrittenBytes(), c.writes);
      // An opcode that had fallen through to the unknown-instruction report would leave a message.
      EXPECT_TRUE(messages().empty());
    }
  }
}

// LD (idx+d),n is the one form outside the CB page with two operand bytes of different meaning. DD
// 36 05 AA must store 0xAA at 0x3000 + 5.
TEST_F(IndexPages, DisplacementComesBeforeTheImmediate) {
  CpuState.ix = 0x3000;
  EXPECT_EQ(Run({0xDD, 0x36, 0x05, 0xAA}), 19);
  EXPECT_EQ(memory[0x3005], 0xAA);
  // Taking the bytes the other way round, with an unsigned displacement, would store 0x05 here.
  // With a signed one it would go to 0x2FAA, and the check above would fail because 0x3005 stayed
  // 0.
  EXPECT_EQ(memory[0x30AA], 0x00);
  EXPECT_EQ(CpuState.pc, kOrigin + 4);
}

// ---- given-back prefixes ------------------------------------------------------------

std::vector<int> GivenBackOpcodes() {
  // First and last opcode of each run, both included: 163 opcodes. With the 85 in kIndexCases, the
  // seven reported ones and CB they make up all 256, so an opcode that gains or loses an indexed
  // form must move from one list to the other. DD and ED are in here; FD is not, as it is
  // reported.
  constexpr std::array<std::pair<int, int>, 26> kRanges = {{
      {0x00, 0x08}, {0x0A, 0x18}, {0x1A, 0x20}, {0x27, 0x28}, {0x2F, 0x33}, {0x37, 0x38},
      {0x3A, 0x43}, {0x47, 0x4B}, {0x4F, 0x53}, {0x57, 0x5B}, {0x5F, 0x5F}, {0x78, 0x7B},
      {0x7F, 0x83}, {0x87, 0x8B}, {0x8F, 0x93}, {0x97, 0x9B}, {0x9F, 0xA3}, {0xA7, 0xAB},
      {0xAF, 0xB3}, {0xB7, 0xBB}, {0xBF, 0xCA}, {0xCC, 0xE0}, {0xE2, 0xE2}, {0xE4, 0xE4},
      {0xE6, 0xE8}, {0xEA, 0xF8},
  }};
  std::vector<int> ops;
  for (const auto& [first, last] : kRanges) {
    for (int op = first; op <= last; ++op) ops.push_back(op);
  }
  return ops;
}

// A prefix before an opcode with no indexed form is used up alone: 4 T-states, pc one further and
// nothing else changed. The opcode is left for the next step, which runs it as if no prefix had
// come.
TEST_F(IndexPages, PrefixWithoutIndexedFormIsAFourTStateStep) {
  for (const int prefix : {0xDD, 0xFD}) {
    for (const int op : GivenBackOpcodes()) {
      // Puts both bytes into one number, printed in decimal: DD 06 appears as 0xDD06 = 56582.
      SCOPED_TRACE(prefix * 256 + op);
      SetUp();
      Named(prefix) = 0x3000;
      Other(prefix) = kBystander;
      CpuState.a = 0x5A;
      UnpackFlags(0xD5);
      SetBC(0x1122);
      CpuState.de = 0x3344;
      CpuState.hl = 0x5566;
      CpuState.sp = 0x8000;
      // Taken after all the registers are set and before the run, so that any change the prefix
      // step makes shows as a difference.
      const auto before = RegisterSnapshot();
      Load(kOrigin, {prefix, op, 0x01, 0x02});
      CpuState.pc = kOrigin;
      // The budget equals the cost of the prefix, so this also pins the stopping rule: execution
      // ends once the budget is spent. If it went on at exactly 4, the opcode would run too and
      // the result would be larger.
      EXPECT_EQ(Execute(4), 4);  // one Step: the prefix alone
      EXPECT_EQ(RegisterSnapshot(), before);
      EXPECT_EQ(CpuState.pc, kOrigin + 1);
      // A prefix that is given back is not counted in r, unlike one that leads to an indexed
      // instruction.
      EXPECT_EQ(CpuState.r, 0);
      EXPECT_EQ(WrittenBytes(), 0);
      EXPECT_TRUE(messages().empty());
    }
  }
}

TEST_F(IndexPages, GivenBackOpcodeRunsUnprefixed) {
  // DD 00: NOP
  EXPECT_EQ(Run({0xDD, 0x00}), 4);
  // Goes on at the pc that Run left on the second byte, so this is the opcode after its prefix was
  // dropped.
  EXPECT_EQ(Execute(1), 4);
  EXPECT_EQ(CpuState.pc, kOrigin + 2);
  // The plain opcode does not move r either, so the pair leaves it at 0.
  EXPECT_EQ(CpuState.r, 0);
  // DD 06 n: LD B,n
  EXPECT_EQ(Run({0xDD, 0x06, 0x77}), 4);
  // The plain cost of LD B,n. The prefix was already paid for in the step before, which makes 11
  // in total.
  EXPECT_EQ(Execute(1), 7);
  EXPECT_EQ(CpuState.b, 0x77);
  EXPECT_EQ(CpuState.pc, kOrigin + 3);
  // DD EB: EX DE,HL, not an exchange with IX
  CpuState.ix = 0x1111;
  // Three different values, so an exchange that took IX in place of HL would show in every one of
  // the checks below.
  CpuState.de = 0x2222;
  CpuState.hl = 0x3333;
  EXPECT_EQ(Run({0xDD, 0xEB}), 4);
  EXPECT_EQ(Execute(1), 4);
  EXPECT_EQ(CpuState.de, 0x3333);
  EXPECT_EQ(CpuState.hl, 0x2222);
  EXPECT_EQ(CpuState.ix, 0x1111);
  EXPECT_EQ(CpuState.r, 0);
}

// In a row of DD bytes each is given back until the last, which applies. The first costs 4
// T-states and the second forms LD IX,nn with 21 34 12, for 14 more and a pc of 0x0105.
TEST_F(IndexPages, SecondDdPrefixTakesOver) {
  EXPECT_EQ(Run({0xDD, 0xDD, 0x21, 0x34, 0x12}), 4);
  EXPECT_EQ(CpuState.pc, kOrigin + 1);
  EXPECT_EQ(Execute(1), 14);
  EXPECT_EQ(CpuState.ix, 0x1234);
  // Zero shows that the second DD was still honoured; a plain 21 would have loaded HL.
  EXPECT_EQ(CpuState.hl, 0);
  EXPECT_EQ(CpuState.pc, kOrigin + 5);
  EXPECT_EQ(CpuState.r, 1);
}

// A short check of FD by itself, without the table: the value goes to IY, and IX keeps what it
// had.
TEST_F(IndexPages, FdSetsIyAndLeavesIx) {
  CpuState.ix = kBystander;
  EXPECT_EQ(Run({0xFD, 0x21, 0x34, 0x12}), 14);
  EXPECT_EQ(CpuState.iy, 0x1234);
  EXPECT_EQ(CpuState.ix, kBystander);
}

// DD has no meaning before the ED page, so ED B0 (LDIR) must run as usual, with HL and DE as its
// pointers. BC is 1 so that one byte is moved and the instruction does not repeat, which gives the
// 16 T-states of a last pass.
TEST_F(IndexPages, DdBeforeEdGivesBackToTheBlockMove) {
  memory[0x4000] = 0x99;
  SetBC(1);
  CpuState.hl = 0x4000;
  CpuState.de = 0x5000;
  EXPECT_EQ(Run({0xDD, 0xED, 0xB0}), 4);
  EXPECT_EQ(Execute(1), 16);
  EXPECT_EQ(memory[0x5000], 0x99);
  EXPECT_EQ(CpuState.pc, kOrigin + 3);
  EXPECT_EQ(CpuState.r, 1);  // the ED page's count only
}

// ---- reported opcodes ---------------------------------------------------------------

TEST_F(IndexPages, UnknownOpcodesAreReportedAndSkipped) {
  // These seven opcodes are consumed together with the prefix, unlike the given-back ones: 8
  // T-states, pc two further, r up by one and one message. The registers must stay as they were,
  // and as the snapshot holds iff1 and iff2, an FB carried out as EI would be noticed.
  for (const int prefix : {0xDD, 0xFD}) {
    for (const int op : {0x76, 0xFA, 0xFB, 0xFC, 0xFD, 0xFE, 0xFF}) {
      SCOPED_TRACE(prefix * 256 + op);
      SetUp();
      Named(prefix) = 0x3000;
      Other(prefix) = kBystander;
      CpuState.a = 0x5A;
      UnpackFlags(0x81);
      CpuState.sp = 0x8000;
      const auto before = RegisterSnapshot();
      // Loaded at 0x2000 so that the address in the message can be told from the default origin.
      EXPECT_EQ(Run({prefix, op, 0x00, 0x00}, 0x2000), 8);
      EXPECT_EQ(RegisterSnapshot(), before);
      EXPECT_EQ(CpuState.pc, 0x2002);
      EXPECT_EQ(CpuState.r, 1);
      EXPECT_EQ(WrittenBytes(), 0);
      ASSERT_EQ(messages().size(), 1u);
      // The address reported is the pc after both bytes, not that of the opcode: 0x2000 + 2 =
      // 8194.
      EXPECT_EQ(messages()[0], "Unknown ID instruction " + std::to_string(op) + " at 8194");
    }
  }
}

// FD after DD is not taken as a new prefix, although DD after DD is. It is reported and swallowed
// with the DD, so the 21 34 12 behind it is a plain LD HL,nn and neither index register changes.
TEST_F(IndexPages, DdFdReportsThenRunsTheRestUnprefixed) {
  CpuState.ix = 0x1111;
  CpuState.iy = 0x2222;
  EXPECT_EQ(Run({0xDD, 0xFD, 0x21, 0x34, 0x12}), 8);
  ASSERT_EQ(messages().size(), 1u);
  EXPECT_EQ(messages()[0], "Unknown ID instruction 253 at 258");
  EXPECT_EQ(CpuState.pc, kOrigin + 2);
  EXPECT_EQ(Execute(1), 10);  // LD HL,nn
  EXPECT_EQ(CpuState.hl, 0x1234);
  EXPECT_EQ(CpuState.ix, 0x1111);
  EXPECT_EQ(CpuState.iy, 0x2222);
}

// ---- indexed bit page ---------------------------------------------------------------

TEST_F(IndexPages, RotatesAndShiftsOfTheIndexedByte) {
  // op is the fourth byte of the instruction, and result and flags are what 0x81 must turn into.
  // RLC gives 0x03, with C from bit 7 and P/V for its two set bits, so 0x05; RRC gives 0xC0, which
  // adds S, so 0x85; SLA gives 0x02, whose single set bit leaves P/V clear, so 0x01.
  struct ShiftCase {
    int op, result, flags;
  };
  // The byte 0x81 with carry in: every form shifts a 1 out.
  constexpr ShiftCase kCases[] = {
      {0x06, 0x03, 0x05},  // RLC
      {0x0E, 0xC0, 0x85},  // RRC
      {0x16, 0x03, 0x05},  // RL
      {0x1E, 0xC0, 0x85},  // RR
      {0x26, 0x02, 0x01},  // SLA
      {0x2E, 0xC0, 0x85},  // SRA
      {0x36, 0x03, 0x05},  // SLL
      {0x3E, 0x40, 0x01},  // SRL
  };
  for (const int prefix : {0xDD, 0xFD}) {
    for (const ShiftCase& c : kCases) {
      SCOPED_TRACE(prefix * 256 + c.op);
      SetUp();
      Named(prefix) = 0x4000;
      Other(prefix) = kBystander;
      // The carry has to be set for RL and RR to shift a 1 in. H and N are set because all eight
      // forms must clear them, and no expected flag byte contains either.
      UnpackFlags(0x13);  // H, N and C set
      memory[0x4005] = 0x81;
      const int bcBefore = GetBC();
      // On this page the displacement comes before the opcode, so the bytes are prefix, CB, d, op.
      EXPECT_EQ(Run({prefix, 0xCB, 0x05, c.op}), 23);
      EXPECT_EQ(memory[0x4005], c.result);
      EXPECT_EQ(PackFlags(), c.flags);
      EXPECT_EQ(WrittenBytes(), 1);
      // These opcodes have 6 in their low three bits, the form that touches memory only, so B, C
      // and A must not receive a copy.
      EXPECT_EQ(GetBC(), bcBefore);
      EXPECT_EQ(CpuState.a, 0);
      EXPECT_EQ(Named(prefix), 0x4000);
      EXPECT_EQ(Other(prefix), kBystander);
      EXPECT_EQ(CpuState.pc, kOrigin + 4);
      EXPECT_EQ(CpuState.r, 1);
    }
  }
}

// The undocumented forms with z != 6 also copy the result into that register.
TEST_F(IndexPages, BitPageCopiesResultIntoTheRegisterOfTheLowBits) {
  struct CopyCase {
    // Adding z, the register number in the low three bits, gives the opcode that is run: 0x98 + 7
    // is RES 3 with a copy into A.
    int group;  // op with z = 0
    // Expected both in memory and in the register. From 0x89, RLC brings bit 7 round to bit 0 for
    // 0x13, while RL brings in the clear carry for 0x12; RES 3 leaves 0x81 and SET 6 makes 0xC9.
    int result;
  };
  constexpr CopyCase kGroups[] = {
      {0x00, 0x13},  // RLC 0x89
      {0x10, 0x12},  // RL 0x89, carry clear
      {0x98, 0x81},  // RES 3
      {0xF0, 0xC9},  // SET 6
  };
  for (const CopyCase& g : kGroups) {
    for (int z = 0; z < 8; ++z) {
      // Field 6 means the memory operand, not a register, so there is nothing to copy into.
      if (z == 6) continue;
      SCOPED_TRACE(g.group + z);
      SetUp();
      CpuState.ix = 0x4000;
      SetBC(0x1122);
      CpuState.de = 0x3344;
      CpuState.hl = 0x5566;
      CpuState.a = 0x77;
      // Displacement 0xFB is -5, so the operand lies below IX at 0x4000 - 5.
      memory[0x3FFB] = 0x89;
      EXPECT_EQ(Run({0xDD, 0xCB, 0xFB, g.group + z}), 23);
      EXPECT_EQ(memory[0x3FFB], g.result);
      // In the order of the register field: B, C, D, E, H, L, the unused memory slot, A. Fields 4
      // and 5 stand for the real H and L, so a copy that went into the halves of IX would fail
      // here.
      const std::array<int, 8> before = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0, 0x77};
      for (int field = 0; field < 8; ++field) {
        if (field == 6) continue;
        // Checks the other registers as well as the target, so a copy into the wrong one, or into
        // two, is caught.
        EXPECT_EQ(GetRegister(field), field == z ? g.result : before[field]) << field;
      }
    }
  }
}

TEST_F(IndexPages, BitTestsTheMemoryByteAndWritesNothing) {
  // For BIT the low three bits make no difference: all eight opcodes test the byte at IX + d and
  // must give the same flags.
  for (int z = 0; z < 8; ++z) {
    // BIT 0 and BIT 5 of 0x28, one clear and one set. Bits 5 and 3 of the byte (0x28), H (0x10)
    // and the kept carry (0x01) make 0x39; a clear bit adds Z (0x40) and P/V (0x04), giving 0x7D.
    for (const auto& [op, flags] : {std::pair{0x40, 0x7D}, std::pair{0x68, 0x39}}) {
      SCOPED_TRACE(op + z);
      SetUp();
      CpuState.ix = 0x4000;
      SetBC(0x1122);
      CpuState.de = 0x3344;
      CpuState.hl = 0x5566;
      CpuState.a = 0x77;
      // N must be cleared and C kept, so both start set.
      UnpackFlags(0x03);  // N and C set
      memory[0x4005] = 0x28;
      const auto before = std::make_tuple(GetBC(), CpuState.de, CpuState.hl, CpuState.a);
      // Three T-states fewer than the shifts, RES and SET on this page, which also write the byte
      // back.
      EXPECT_EQ(Run({0xDD, 0xCB, 0x05, op + z}), 20);
      // BIT 0 of 0x28: Z and P/V; BIT 5: found set. 5 and 3 come from the byte, C stays.
      EXPECT_EQ(PackFlags(), flags);
      EXPECT_EQ(std::make_tuple(GetBC(), CpuState.de, CpuState.hl, CpuState.a), before);
      EXPECT_EQ(WrittenBytes(), 0);
      EXPECT_EQ(memory[0x4005], 0x28);
      EXPECT_EQ(CpuState.pc, kOrigin + 4);
    }
  }
}

// C7 is SET 0 with a copy into A. The starting flags 0xA5 have bit 5 set while the result 0x81 has
// it clear, so flags worked out from the result could not pass for unchanged ones.
TEST_F(IndexPages, SetIntoAChangesNoFlag) {
  CpuState.ix = 0x4000;
  UnpackFlags(0xA5);
  memory[0x4005] = 0x80;
  EXPECT_EQ(Run({0xDD, 0xCB, 0x05, 0xC7}), 23);
  EXPECT_EQ(memory[0x4005], 0x81);
  EXPECT_EQ(CpuState.a, 0x81);
  EXPECT_EQ(PackFlags(), 0xA5);
}

}  // namespace
