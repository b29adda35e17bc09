// The ED page, run through Execute so that the prefix hand-off and the T-state count of the
// whole instruction are part of every case.
#include <array>
#include <string>
#include <tuple>
#include <utility>

#include "TestMachine.h"
#include "machine/HostMessages.h"

namespace {

constexpr int kOrigin = 0x0100;

// Every register that an ED instruction might touch by mistake, except pc and r.
auto RegisterSnapshot() {
  const CpuRecord& s = CpuState;
  return std::make_tuple(s.a, s.hl, s.b, s.c, s.de, PackFlags(), s.altAF, s.altHL, s.altBC, s.altDE,
                         s.ix, s.iy, s.sp, s.i, s.rBit7, s.iff1, s.iff2, s.im);
}

// Types the characters, oldest first, for the keyboard port to deliver.
void QueueKeys(std::string text) {
  keyQueue = std::move(text);
}

void SetMainRegisters(int a, int f, int bc, int de, int hl) {
  CpuState.a = a;
  UnpackFlags(f);
  SetBC(bc);
  CpuState.de = de;
  CpuState.hl = hl;
}

class ExtendedPage : public TestMachine {
 protected:
  // Places the instruction at `at` and runs exactly one instruction from there.
  static int Run(std::initializer_list<int> bytes, int at = kOrigin) { return RunOneAt(bytes, at); }
  // Runs one more instruction from wherever pc is.
  static int Again() { return Execute(1); }
};

// ---- register and flag cases --------------------------------------------------------

struct RegisterCase {
  const char* name;
  int op;
  int a, f, bc, de, hl, sp;
  int wantA, wantF, wantBC, wantDE, wantHL;
  int tStates;
};

constexpr RegisterCase kRegisterCases[] = {
    // Opcodes without an instruction cost two fetches and change nothing.
    {"ED 00", 0x00, 0x12, 0xFF, 0x3456, 0x789A, 0xBCDE, 0x1111, 0x12, 0xFF, 0x3456, 0x789A, 0xBCDE,
     8},
    {"ED 3F", 0x3F, 0x12, 0x00, 0x3456, 0x789A, 0xBCDE, 0x1111, 0x12, 0x00, 0x3456, 0x789A, 0xBCDE,
     8},
    {"ED 7F", 0x7F, 0x12, 0xD7, 0x3456, 0x789A, 0xBCDE, 0x1111, 0x12, 0xD7, 0x3456, 0x789A, 0xBCDE,
     8},
    {"ED 9F", 0x9F, 0x12, 0x28, 0x3456, 0x789A, 0xBCDE, 0x1111, 0x12, 0x28, 0x3456, 0x789A, 0xBCDE,
     8},
    {"ED A7", 0xA7, 0x12, 0xFF, 0x3456, 0x789A, 0xBCDE, 0x1111, 0x12, 0xFF, 0x3456, 0x789A, 0xBCDE,
     8},
    {"ED B4", 0xB4, 0x12, 0xFF, 0x3456, 0x789A, 0xBCDE, 0x1111, 0x12, 0xFF, 0x3456, 0x789A, 0xBCDE,
     8},
    // SBC HL,rr: the carry goes in, and S, Z, P/V come from the 16-bit result.
    {"SBC HL,BC with borrow", 0x42, 0, 0x01, 0x0001, 0, 0x1000, 0, 0, 0x1A, 0x0001, 0, 0x0FFE, 15},
    {"SBC HL,DE overflow", 0x52, 0, 0x00, 0, 0x0001, 0x8000, 0, 0, 0x3E, 0, 0x0001, 0x7FFF, 15},
    {"SBC HL,HL with carry", 0x62, 0, 0x01, 0, 0, 0x1234, 0, 0, 0xBB, 0, 0, 0xFFFF, 15},
    {"SBC HL,SP to zero", 0x72, 0, 0x00, 0, 0, 0x0005, 0x0005, 0, 0x42, 0, 0, 0x0000, 15},
    // ADC HL,rr
    {"ADC HL,BC to zero", 0x4A, 0, 0x00, 0x0001, 0, 0xFFFF, 0, 0, 0x51, 0x0001, 0, 0x0000, 15},
    {"ADC HL,DE half carry", 0x5A, 0, 0x00, 0, 0x0800, 0x0800, 0, 0, 0x10, 0, 0x0800, 0x1000, 15},
    {"ADC HL,HL overflow", 0x6A, 0, 0x01, 0, 0, 0x4000, 0, 0, 0x84, 0, 0, 0x8001, 15},
    {"ADC HL,SP carry in", 0x7A, 0, 0x01, 0, 0, 0x7FFF, 0x0000, 0, 0x94, 0, 0, 0x8000, 15},
    // NEG is 0 - A.
    {"NEG 0x80", 0x44, 0x80, 0x00, 0, 0, 0, 0, 0x80, 0x87, 0, 0, 0, 8},
    {"NEG 0x00", 0x44, 0x00, 0x01, 0, 0, 0, 0, 0x00, 0x42, 0, 0, 0, 8},
    {"NEG 0x01", 0x44, 0x01, 0x00, 0, 0, 0, 0, 0xFF, 0xBB, 0, 0, 0, 8},
    {"NEG 0x10 (ED 7C)", 0x7C, 0x10, 0x00, 0, 0, 0, 0, 0xF0, 0xA3, 0, 0, 0, 8},
};

TEST_F(ExtendedPage, RegisterAndFlagCases) {
  for (const RegisterCase& c : kRegisterCases) {
    SCOPED_TRACE(c.name);
    SetUp();
    SetMainRegisters(c.a, c.f, c.bc, c.de, c.hl);
    CpuState.sp = c.sp;
    EXPECT_EQ(Run({0xED, c.op}), c.tStates);
    EXPECT_EQ(CpuState.a, c.wantA);
    EXPECT_EQ(PackFlags(), c.wantF);
    EXPECT_EQ(GetBC(), c.wantBC);
    EXPECT_EQ(CpuState.de, c.wantDE);
    EXPECT_EQ(CpuState.hl, c.wantHL);
    EXPECT_EQ(CpuState.sp, c.sp);
    EXPECT_EQ(CpuState.pc, kOrigin + 2);
    EXPECT_EQ(CpuState.r, 1);
  }
}

TEST_F(ExtendedPage, AllEightNegOpcodesNegate) {
  for (const int op : {0x44, 0x4C, 0x54, 0x5C, 0x64, 0x6C, 0x74, 0x7C}) {
    SCOPED_TRACE(op);
    SetUp();
    CpuState.a = 0x01;
    EXPECT_EQ(Run({0xED, op}), 8);
    EXPECT_EQ(CpuState.a, 0xFF);
    EXPECT_EQ(PackFlags(), 0xBB);
  }
}

// Every second byte that is no instruction: silent ones cost 8 and change nothing but pc
// and r; 0x77 and 0xBC-0xFF reach the operator, and then the same holds.
TEST_F(ExtendedPage, EveryOpcodeWithoutInstruction) {
  for (int op = 0; op < 256; ++op) {
    const bool silent = op <= 0x3F || op == 0x7F || (op >= 0x80 && op <= 0x9F) ||
                        (op >= 0xA4 && op <= 0xA7) || (op >= 0xAC && op <= 0xAF) ||
                        (op >= 0xB4 && op <= 0xB7);
    const bool reported = op == 0x77 || op >= 0xBC;
    if (!silent && !reported) continue;
    SCOPED_TRACE(op);
    SetUp();
    SetMainRegisters(0x5A, 0xD5, 0x1234, 0x5678, 0x9ABC);
    CpuState.sp = 0x4321;
    CpuState.i = 0x33;
    CpuState.iff2 = 1;
    QueueKeys("N");
    const auto before = RegisterSnapshot();
    EXPECT_EQ(Run({0xED, op}, 0x2000), 8);
    EXPECT_EQ(RegisterSnapshot(), before);
    EXPECT_EQ(CpuState.pc, 0x2002);
    EXPECT_EQ(CpuState.r, 1);
    EXPECT_EQ(keyQueue, "N");
    if (reported) {
      ASSERT_EQ(messages().size(), 1u);
      EXPECT_EQ(messages()[0],
                "Unknown ED instruction " + std::to_string(op) + " at " + std::to_string(0x2002));
    } else {
      EXPECT_TRUE(messages().empty());
    }
  }
}

TEST_F(ExtendedPage, UnknownOpcodeMessageNamesThePcPastBothBytes) {
  EXPECT_EQ(Run({0xED, 0x77}, 0x2000), 8);
  // The prefix at 0xFFFF puts the opcode at 0x0000, so pc ends at 1.
  Load(0x0000, {0xFF});
  memory[0xFFFF] = 0xED;
  CpuState.pc = 0xFFFF;
  EXPECT_EQ(Again(), 8);
  EXPECT_EQ(CpuState.pc, 0x0001);
  ASSERT_EQ(messages().size(), 2u);
  EXPECT_EQ(messages()[0], "Unknown ED instruction 119 at 8194");
  EXPECT_EQ(messages()[1], "Unknown ED instruction 255 at 1");
  // Execution goes on with the next byte: here a NOP.
  EXPECT_EQ(Again(), 4);
  EXPECT_EQ(CpuState.pc, 0x0002);
}

// ---- ports --------------------------------------------------------------------------

struct InputCase {
  int op;
  int b, c, d, e, h, l, a;  // expected registers after reading the key 'N' (code 0x0E)
};

constexpr int kKeyN = 0x0E;
constexpr InputCase kInputCases[] = {
    {0x40, kKeyN, 0xFF, 0x11, 0x22, 0x33, 0x44, 0x55},  // IN B,(C): port from the old B
    {0x48, 0x00, kKeyN, 0x11, 0x22, 0x33, 0x44, 0x55},  // IN C,(C): port from the old C
    {0x50, 0x00, 0xFF, kKeyN, 0x22, 0x33, 0x44, 0x55},  // IN D,(C)
    {0x58, 0x00, 0xFF, 0x11, kKeyN, 0x33, 0x44, 0x55},  // IN E,(C)
    {0x60, 0x00, 0xFF, 0x11, 0x22, kKeyN, 0x44, 0x55},  // IN H,(C)
    {0x68, 0x00, 0xFF, 0x11, 0x22, 0x33, kKeyN, 0x55},  // IN L,(C)
    {0x78, 0x00, 0xFF, 0x11, 0x22, 0x33, 0x44, kKeyN},  // IN A,(C)
    {0x70, 0x00, 0xFF, 0x11, 0x22, 0x33, 0x44, 0x55},   // IN (C): flags only
};

TEST_F(ExtendedPage, InputFromTheKeyboardPort) {
  for (const InputCase& c : kInputCases) {
    SCOPED_TRACE(c.op);
    SetUp();
    SetMainRegisters(0x55, 0xFF, 0x00FF, 0x1122, 0x3344);
    memory[0x3344] = 0x99;
    QueueKeys("Nx");
    EXPECT_EQ(Run({0xED, c.op}), 12);
    EXPECT_EQ(CpuState.b, c.b);
    EXPECT_EQ(CpuState.c, c.c);
    EXPECT_EQ(GetD(), c.d);
    EXPECT_EQ(GetE(), c.e);
    EXPECT_EQ(GetH(), c.h);
    EXPECT_EQ(GetL(), c.l);
    EXPECT_EQ(CpuState.a, c.a);
    // 0x0E: S, Z, 5 clear, 3 set, odd parity; H and N cleared; C kept.
    EXPECT_EQ(PackFlags(), 0x09);
    EXPECT_EQ(keyQueue, "x");
    EXPECT_EQ(memory[0x3344], 0x99);
    EXPECT_EQ(writeMap[0x3344], 0);
  }
}

TEST_F(ExtendedPage, InputWithBNotZeroReadsZero) {
  SetMainRegisters(0x55, 0x00, 0x01FF, 0, 0);
  QueueKeys("N");
  EXPECT_EQ(Run({0xED, 0x78}), 12);
  EXPECT_EQ(CpuState.a, 0x00);
  EXPECT_EQ(PackFlags(), 0x44);  // Z, and P/V: zero has an even number of 1 bits
  EXPECT_EQ(keyQueue, "N");
}

TEST_F(ExtendedPage, OutputChangesNothingAndReadsNoMemory) {
  for (const int op : {0x41, 0x49, 0x51, 0x59, 0x61, 0x69, 0x71, 0x79}) {
    SCOPED_TRACE(op);
    SetUp();
    SetMainRegisters(0x55, 0xA5, 0x00FF, 0x1122, 0x3344);
    const auto before = RegisterSnapshot();
    EXPECT_EQ(Run({0xED, op}), 12);
    EXPECT_EQ(RegisterSnapshot(), before);
    EXPECT_EQ(CpuState.pc, kOrigin + 2);
    // OUT (C),0 sits where a memory operand would be in the register field.
    EXPECT_EQ(readMap[0x3344], 0);
  }
}

// ---- loads through an absolute address ----------------------------------------------

TEST_F(ExtendedPage, WordLoadsThroughAbsoluteAddress) {
  struct Pair {
    int store, load;
    int (*get)();
    void (*set)(int);
  };
  const Pair pairs[] = {
      {0x43, 0x4B, [] { return GetBC(); }, [](int v) { SetBC(v); }},
      {0x53, 0x5B, [] { return CpuState.de; }, [](int v) { CpuState.de = v; }},
      {0x63, 0x6B, [] { return CpuState.hl; }, [](int v) { CpuState.hl = v; }},
      {0x73, 0x7B, [] { return CpuState.sp; }, [](int v) { CpuState.sp = v; }},
  };
  for (const Pair& p : pairs) {
    SCOPED_TRACE(p.store);
    SetUp();
    p.set(0x1234);
    EXPECT_EQ(Run({0xED, p.store, 0x00, 0x20}), 20);
    EXPECT_EQ(memory[0x2000], 0x34);
    EXPECT_EQ(memory[0x2001], 0x12);
    EXPECT_EQ(CpuState.pc, kOrigin + 4);

    Load(0x3000, {0xCD, 0xAB});
    EXPECT_EQ(Run({0xED, p.load, 0x00, 0x30}), 20);
    EXPECT_EQ(p.get(), 0xABCD);
    EXPECT_EQ(CpuState.pc, kOrigin + 4);
  }
}

TEST_F(ExtendedPage, WordAtTheTopOfMemoryWrapsToZero) {
  SetBC(0x1234);
  EXPECT_EQ(Run({0xED, 0x43, 0xFF, 0xFF}), 20);
  EXPECT_EQ(memory[0xFFFF], 0x34);
  EXPECT_EQ(memory[0x0000], 0x12);
  memory[0x0000] = 0x77;
  EXPECT_EQ(Run({0xED, 0x5B, 0xFF, 0xFF}), 20);
  EXPECT_EQ(CpuState.de, 0x7734);
}

// ---- returns, interrupt modes, I and R ----------------------------------------------

TEST_F(ExtendedPage, RetnAndRetiCopyIff2AndReturn) {
  for (const int op : {0x45, 0x55, 0x65, 0x75, 0x4D, 0x5D, 0x6D, 0x7D}) {
    for (const int iff2 : {0, 1}) {
      SCOPED_TRACE(op * 2 + iff2);
      SetUp();
      CpuState.sp = 0x8000;
      Load(0x8000, {0x34, 0x12});
      CpuState.iff1 = 1 - iff2;
      CpuState.iff2 = iff2;
      EXPECT_EQ(Run({0xED, op}), 14);
      EXPECT_EQ(CpuState.pc, 0x1234);
      EXPECT_EQ(CpuState.sp, 0x8002);
      EXPECT_EQ(CpuState.iff1, iff2);
      EXPECT_EQ(CpuState.iff2, iff2);
    }
  }
}

TEST_F(ExtendedPage, InterruptModes) {
  constexpr std::array<std::array<int, 2>, 8> kModes = {{
      {0x46, 0},
      {0x4E, 0},
      {0x66, 0},
      {0x6E, 0},
      {0x56, 1},
      {0x76, 1},
      {0x5E, 2},
      {0x7E, 2},
  }};
  for (const auto& [op, mode] : kModes) {
    SCOPED_TRACE(op);
    SetUp();
    CpuState.im = (mode + 1) % 3;
    EXPECT_EQ(Run({0xED, op}), 8);
    EXPECT_EQ(CpuState.im, mode);
  }
}

TEST_F(ExtendedPage, LoadIAndLoadAFromI) {
  CpuState.a = 0x80;
  EXPECT_EQ(Run({0xED, 0x47}), 9);
  EXPECT_EQ(CpuState.i, 0x80);

  CpuState.a = 0;
  UnpackFlags(0x13);  // H, N and C set
  CpuState.iff2 = 1;
  EXPECT_EQ(Run({0xED, 0x57}), 9);
  EXPECT_EQ(CpuState.a, 0x80);
  EXPECT_EQ(PackFlags(), 0x85);  // S, P/V from IFF2, C kept; H and N cleared

  CpuState.i = 0x28;
  CpuState.iff2 = 0;
  EXPECT_EQ(Run({0xED, 0x57}), 9);
  EXPECT_EQ(PackFlags(), 0x29);  // 5 and 3 from the value, P/V clear
}

TEST_F(ExtendedPage, LoadAFromRAfterResetReads0x81) {
  EXPECT_EQ(Run({0xED, 0x5F}), 9);
  EXPECT_EQ(CpuState.a, 0x81);
  EXPECT_EQ(CpuState.flagS, 1);
}

TEST_F(ExtendedPage, LoadRThenLoadAFromR) {
  CpuState.a = 0x80;
  Load(kOrigin, {0xED, 0x4F, 0xED, 0x5F});
  CpuState.pc = kOrigin;
  EXPECT_EQ(Execute(1), 9);
  EXPECT_EQ(Execute(1), 9);
  EXPECT_EQ(CpuState.a, 0x81);
  EXPECT_EQ(CpuState.r, 1);
}

TEST_F(ExtendedPage, RCountsEveryEdInstructionInItsLowSevenBits) {
  // Bit 7 of A goes to rBit7 only; the counter's carry out of bit 6 never reaches it.
  CpuState.a = 0x7F;
  CpuState.iff2 = 1;
  Load(kOrigin, {0xED, 0x4F, 0xED, 0x00, 0xED, 0x5F});
  CpuState.pc = kOrigin;
  Execute(1);
  Execute(1);
  Execute(1);
  EXPECT_EQ(CpuState.a, 0x01);
  EXPECT_EQ(CpuState.flagPV, 1);  // from IFF2
}

// ---- digit rotates ------------------------------------------------------------------

TEST_F(ExtendedPage, DigitRotates) {
  struct DigitCase {
    int op, a, m, wantA, wantM, wantF;
  };
  constexpr DigitCase kCases[] = {
      {0x67, 0x12, 0x34, 0x14, 0x23, 0x05},  // RRD: even parity, C kept
      {0x6F, 0x12, 0x34, 0x13, 0x42, 0x01},  // RLD: odd parity
      {0x67, 0x00, 0x00, 0x00, 0x00, 0x45},  // Z and P/V
      {0x6F, 0xA8, 0x0B, 0xA0, 0xB8, 0xA5},  // S, 5 from the new A
  };
  for (const DigitCase& c : kCases) {
    SCOPED_TRACE(c.op * 256 + c.a);
    SetUp();
    SetMainRegisters(c.a, 0x13, 0, 0, 0x4000);  // H and N set, C set
    memory[0x4000] = c.m;
    EXPECT_EQ(Run({0xED, c.op}), 18);
    EXPECT_EQ(CpuState.a, c.wantA);
    EXPECT_EQ(memory[0x4000], c.wantM);
    EXPECT_EQ(PackFlags(), c.wantF);
  }
}

// ---- block loads --------------------------------------------------------------------

TEST_F(ExtendedPage, LdirRepeatsOneByteAtATimeFromThePrefix) {
  Load(0x4000, {1, 2, 3});
  SetMainRegisters(0, 0xFF, 3, 0x5000, 0x4000);
  EXPECT_EQ(Run({0xED, 0xB0}), 21);
  EXPECT_EQ(CpuState.pc, kOrigin);
  EXPECT_EQ(PackFlags(), 0xED);  // H and N cleared, P/V set: bytes left
  EXPECT_EQ(Again(), 21);
  EXPECT_EQ(CpuState.pc, kOrigin);
  EXPECT_EQ(Again(), 16);
  EXPECT_EQ(CpuState.pc, kOrigin + 2);
  EXPECT_EQ(PackFlags(), 0xE9);  // S, Z, 5, 3 and C exactly as they were
  EXPECT_EQ(memory[0x5000], 1);
  EXPECT_EQ(memory[0x5001], 2);
  EXPECT_EQ(memory[0x5002], 3);
  EXPECT_EQ(memory[0x5003], 0);
  EXPECT_EQ(GetBC(), 0);
  EXPECT_EQ(CpuState.hl, 0x4003);
  EXPECT_EQ(CpuState.de, 0x5003);
  EXPECT_EQ(CpuState.r, 3);  // one refresh count per repetition
}

TEST_F(ExtendedPage, BudgetIsTestedBetweenRepetitions) {
  Load(0x4000, {1, 2, 3});
  SetMainRegisters(0, 0, 3, 0x5000, 0x4000);
  Load(kOrigin, {0xED, 0xB0});
  CpuState.pc = kOrigin;
  EXPECT_EQ(Execute(42), 42);
  EXPECT_EQ(CpuState.pc, kOrigin);
  EXPECT_EQ(GetBC(), 1);
  EXPECT_EQ(Execute(1), 16);
  EXPECT_EQ(memory[0x5002], 3);
}

TEST_F(ExtendedPage, LdiAndLdirWithOneByteLeft) {
  for (const int op : {0xA0, 0xB0}) {
    SCOPED_TRACE(op);
    SetUp();
    memory[0x4000] = 0x5A;
    SetMainRegisters(0, 0x16, 1, 0x5000, 0x4000);  // H, P/V and N set
    EXPECT_EQ(Run({0xED, op}), 16);
    EXPECT_EQ(memory[0x5000], 0x5A);
    EXPECT_EQ(GetBC(), 0);
    EXPECT_EQ(PackFlags(), 0x00);
    EXPECT_EQ(CpuState.pc, kOrigin + 2);
  }
}

TEST_F(ExtendedPage, LdiWithBcZeroWrapsTheCounter) {
  SetMainRegisters(0, 0, 0, 0x5000, 0x4000);
  EXPECT_EQ(Run({0xED, 0xA0}), 16);
  EXPECT_EQ(GetBC(), 0xFFFF);
  EXPECT_EQ(CpuState.flagPV, 1);
  EXPECT_EQ(CpuState.pc, kOrigin + 2);
}

TEST_F(ExtendedPage, LdirFromBcZeroMovesAllOfMemory) {
  // Source and destination coincide, so the program survives being copied onto itself.
  SetMainRegisters(0, 0, 0, 0x8000, 0x8000);
  EXPECT_EQ(Run({0xED, 0xB0}), 21);
  EXPECT_EQ(GetBC(), 0xFFFF);
  EXPECT_EQ(CpuState.flagPV, 1);
  int executions = 1;
  while (Again() == 21) ++executions;
  ++executions;
  EXPECT_EQ(executions, 65536);
  EXPECT_EQ(GetBC(), 0);
  EXPECT_EQ(CpuState.hl, 0x8000);
  EXPECT_EQ(CpuState.de, 0x8000);
  EXPECT_EQ(CpuState.pc, kOrigin + 2);
  int written = 0;
  for (const auto w : writeMap) written += w;
  EXPECT_EQ(written, 65536);
}

TEST_F(ExtendedPage, BlockLoadPointersWrap) {
  memory[0xFFFF] = 0x11;
  memory[0x0000] = 0x22;
  SetMainRegisters(0, 0, 2, 0x5000, 0xFFFF);
  Run({0xED, 0xB0});  // LDIR: after 0xFFFF the source is 0x0000
  EXPECT_EQ(CpuState.hl, 0x0000);
  Again();
  EXPECT_EQ(memory[0x5000], 0x11);
  EXPECT_EQ(memory[0x5001], 0x22);

  memory[0x4000] = 0x33;
  memory[0x3FFF] = 0x44;
  SetMainRegisters(0, 0, 2, 0x0000, 0x4000);
  Run({0xED, 0xB8});  // LDDR: after 0x0000 the destination is 0xFFFF
  EXPECT_EQ(CpuState.de, 0xFFFF);
  EXPECT_EQ(CpuState.hl, 0x3FFF);
  EXPECT_EQ(Again(), 16);
  EXPECT_EQ(memory[0x0000], 0x33);
  EXPECT_EQ(memory[0xFFFF], 0x44);
  EXPECT_EQ(CpuState.de, 0xFFFE);
}

TEST_F(ExtendedPage, LddMovesDownward) {
  memory[0x4000] = 0x77;
  SetMainRegisters(0, 0, 5, 0x5000, 0x4000);
  EXPECT_EQ(Run({0xED, 0xA8}), 16);
  EXPECT_EQ(memory[0x5000], 0x77);
  EXPECT_EQ(CpuState.hl, 0x3FFF);
  EXPECT_EQ(CpuState.de, 0x4FFF);
  EXPECT_EQ(GetBC(), 4);
  EXPECT_EQ(CpuState.pc, kOrigin + 2);
}

TEST_F(ExtendedPage, BlockMoveIntoTheDisplayUpdatesTheCells) {
  Load(0x4000, {0x41, 0x42});
  SetMainRegisters(0, 0, 2, kFontWindowStart, 0x4000);
  Run({0xED, 0xB0});
  EXPECT_EQ(videoCells[0], 0x141);
  EXPECT_EQ(videoCells[1], 0);
  Again();
  EXPECT_EQ(videoCells[1], 0x142);
}

// ---- block compares -----------------------------------------------------------------

TEST_F(ExtendedPage, CpirStopsAtAMatchOnTheFirstByte) {
  memory[0x4000] = 0x42;
  SetMainRegisters(0x42, 0x01, 5, 0, 0x4000);
  EXPECT_EQ(Run({0xED, 0xB1}), 16);
  EXPECT_EQ(CpuState.flagZ, 1);
  EXPECT_EQ(CpuState.flagPV, 1);
  EXPECT_EQ(CpuState.flagN, 1);
  EXPECT_EQ(CpuState.flagC, 1);  // as before the instruction
  EXPECT_EQ(GetBC(), 4);
  EXPECT_EQ(CpuState.hl, 0x4001);
  EXPECT_EQ(CpuState.pc, kOrigin + 2);
}

TEST_F(ExtendedPage, CpirWithoutMatchRunsOutTheCounter) {
  Load(0x4000, {1, 2, 3});
  SetMainRegisters(0x00, 0x00, 3, 0, 0x4000);
  EXPECT_EQ(Run({0xED, 0xB1}), 21);
  EXPECT_EQ(CpuState.pc, kOrigin);
  EXPECT_EQ(Again(), 21);
  EXPECT_EQ(Again(), 16);
  EXPECT_EQ(GetBC(), 0);
  EXPECT_EQ(CpuState.flagPV, 0);
  EXPECT_EQ(CpuState.flagZ, 0);
  EXPECT_EQ(CpuState.flagC, 0);  // kept, although 0 - 3 borrows
  EXPECT_EQ(CpuState.hl, 0x4003);
  EXPECT_EQ(CpuState.pc, kOrigin + 2);
}

TEST_F(ExtendedPage, CpdrFindsAMatchGoingDown) {
  Load(0x3FFE, {0x42, 0x55, 0x01});
  SetMainRegisters(0x55, 0x00, 10, 0, 0x4000);
  EXPECT_EQ(Run({0xED, 0xB9}), 21);
  EXPECT_EQ(Again(), 16);
  EXPECT_EQ(CpuState.flagZ, 1);
  EXPECT_EQ(CpuState.hl, 0x3FFE);
  EXPECT_EQ(GetBC(), 8);
}

TEST_F(ExtendedPage, CpiTakesFlagsFromTheCompareAndKeepsCarry) {
  // 0 - 0x28: S and H from the difference, 5 and 3 from the memory byte.
  memory[0x4000] = 0x28;
  SetMainRegisters(0x00, 0x01, 1, 0, 0x4000);
  EXPECT_EQ(Run({0xED, 0xA1}), 16);
  EXPECT_EQ(PackFlags(), 0xBB);  // S 5 H 3 N, C kept; P/V clear: BC reached 0
  EXPECT_EQ(CpuState.hl, 0x4001);

  memory[0x3000] = 0x00;
  SetMainRegisters(0x00, 0x00, 2, 0, 0x3000);
  EXPECT_EQ(Run({0xED, 0xA9}), 16);  // CPD, a match
  EXPECT_EQ(PackFlags(), 0x46);      // Z, P/V (one left), N
  EXPECT_EQ(CpuState.hl, 0x2FFF);
}

TEST_F(ExtendedPage, CpirFromBcZeroWithoutMatchComparesAllOfMemory) {
  SetMainRegisters(0x01, 0x00, 0, 0, 0x8000);
  int executions = 1;
  Run({0xED, 0xB1});
  while (Again() == 21) ++executions;
  ++executions;
  EXPECT_EQ(executions, 65536);
  EXPECT_EQ(GetBC(), 0);
  EXPECT_EQ(CpuState.flagPV, 0);
  EXPECT_EQ(CpuState.hl, 0x8000);
}

// ---- block input and output ---------------------------------------------------------

TEST_F(ExtendedPage, IniReadsWithBBeforeItsDecrement) {
  QueueKeys("R");
  SetMainRegisters(0, 0xBD, 0x00FF, 0, 0x4000);  // every flag but N and Z set
  EXPECT_EQ(Run({0xED, 0xA2}), 16);
  EXPECT_EQ(memory[0x4000], 0x12);  // 'R' read from port 0x00FF
  EXPECT_EQ(CpuState.b, 0xFF);
  EXPECT_EQ(CpuState.hl, 0x4001);
  EXPECT_EQ(PackFlags(), 0xBF);  // N set, Z clear, the rest kept
  EXPECT_TRUE(keyQueue.empty());
}

TEST_F(ExtendedPage, IniWithBOneEndsAtZero) {
  memory[0x4000] = 0x99;
  SetMainRegisters(0, 0x00, 0x01FF, 0, 0x4000);
  EXPECT_EQ(Run({0xED, 0xA2}), 16);
  EXPECT_EQ(memory[0x4000], 0x00);
  EXPECT_EQ(CpuState.b, 0);
  EXPECT_EQ(PackFlags(), 0x42);
}

TEST_F(ExtendedPage, IndStepsDownward) {
  SetMainRegisters(0, 0x00, 0x02FF, 0, 0x4000);
  EXPECT_EQ(Run({0xED, 0xAA}), 16);
  EXPECT_EQ(CpuState.hl, 0x3FFF);
  EXPECT_EQ(CpuState.b, 1);
  EXPECT_EQ(CpuState.flagZ, 0);
  EXPECT_EQ(writeMap[0x4000], 1);
}

TEST_F(ExtendedPage, InirFromBZeroRuns256Times) {
  QueueKeys("N");
  memory[0x4000] = 0x99;
  memory[0x4001] = 0x99;
  SetMainRegisters(0, 0x00, 0x00FF, 0, 0x4000);
  EXPECT_EQ(Run({0xED, 0xB2}), 21);
  EXPECT_EQ(CpuState.flagZ, 1);
  EXPECT_EQ(CpuState.pc, kOrigin);
  int executions = 1;
  while (Again() == 21) ++executions;
  ++executions;
  EXPECT_EQ(executions, 256);
  EXPECT_EQ(CpuState.b, 0);
  EXPECT_EQ(CpuState.hl, 0x4100);
  EXPECT_EQ(CpuState.flagZ, 1);
  EXPECT_EQ(CpuState.pc, kOrigin + 2);
  EXPECT_EQ(memory[0x4000], kKeyN);  // only the first read has B = 0
  EXPECT_EQ(memory[0x4001], 0x00);
}

TEST_F(ExtendedPage, IndrCountsDown) {
  SetMainRegisters(0, 0x00, 0x02FF, 0, 0x4000);
  EXPECT_EQ(Run({0xED, 0xBA}), 21);
  EXPECT_EQ(Again(), 16);
  EXPECT_EQ(CpuState.hl, 0x3FFE);
  EXPECT_EQ(CpuState.b, 0);
}

TEST_F(ExtendedPage, OutiWithBOneEndsAtZero) {
  SetMainRegisters(0, 0xBD, 0x01FF, 0, 0x4000);
  EXPECT_EQ(Run({0xED, 0xA3}), 16);
  EXPECT_EQ(CpuState.b, 0);
  EXPECT_EQ(CpuState.hl, 0x4001);
  EXPECT_EQ(PackFlags(), 0xFF);  // Z and N set, the rest kept
  EXPECT_EQ(readMap[0x4000], 1);
}

TEST_F(ExtendedPage, OutdStepsDownward) {
  SetMainRegisters(0, 0x40, 0x02FF, 0, 0x4000);
  EXPECT_EQ(Run({0xED, 0xAB}), 16);
  EXPECT_EQ(CpuState.b, 1);
  EXPECT_EQ(CpuState.hl, 0x3FFF);
  EXPECT_EQ(PackFlags(), 0x02);
}

TEST_F(ExtendedPage, OtirAndOtdrRepeatUntilBIsZero) {
  for (const auto& [op, step] : {std::pair{0xB3, 1}, std::pair{0xBB, -1}}) {
    SCOPED_TRACE(op);
    SetUp();
    SetMainRegisters(0, 0x00, 0x0300, 0, 0x4000);
    EXPECT_EQ(Run({0xED, op}), 21);
    EXPECT_EQ(CpuState.flagZ, 1);
    EXPECT_EQ(CpuState.pc, kOrigin);
    EXPECT_EQ(Again(), 21);
    EXPECT_EQ(Again(), 16);
    EXPECT_EQ(CpuState.b, 0);
    EXPECT_EQ(CpuState.hl, 0x4000 + 3 * step);
    EXPECT_EQ(CpuState.pc, kOrigin + 2);
  }
}

TEST_F(ExtendedPage, OtirFromBZeroRuns256Times) {
  SetMainRegisters(0, 0x00, 0x0000, 0, 0x4000);
  int executions = 1;
  Run({0xED, 0xB3});
  while (Again() == 21) ++executions;
  ++executions;
  EXPECT_EQ(executions, 256);
  EXPECT_EQ(CpuState.hl, 0x4100);
}

}  // namespace
