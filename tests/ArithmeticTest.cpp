// The arithmetic unit. Sweeps compare every 8-bit operation with a reference worked out a
// different way (signed overflow from the signed sum, borrows from comparisons, decimal
// results from decimal sums); the table holds the corner cases where flags 5 and 3, H and
// P/V are easy to get wrong.
#include <bit>

#include "TestMachine.h"

namespace {

using Arithmetic = TestMachine;

// One mask for each bit of F, so an expected F is the masks of the set flags joined with |. A flag
// left out of such a sum is expected to be clear.
constexpr int S = 0x80, Z = 0x40, F5 = 0x20, H = 0x10, F3 = 0x08, PV = 0x04, N = 0x02, C = 0x01;

// Bits 7, 5 and 3 of the result go straight to the same bits of F. The caller must cut r to 8 bits
// first: 0x100 would not count as zero.
int Sz53(int r) {
  return (r & (S | F5 | F3)) | (r == 0 ? Z : 0);
}
int Signed(int v) {
  return v >= 0x80 ? v - 256 : v;
}
// Zero has no bits set, which is an even count, so it gives PV.
int EvenParity(int v) {
  return std::popcount(static_cast<unsigned>(v)) % 2 == 0 ? PV : 0;
}

TEST_F(Arithmetic, ParityTableMarksEvenBitCounts) {
  for (int v = 0; v < 256; ++v) EXPECT_EQ(parityTable[v] ? PV : 0, EvenParity(v)) << v;
}

// All 131072 combinations of A, operand and carry are tried. The checks are ASSERTs so that a
// broken operation stops at its first bad pair instead of printing thousands.
TEST_F(Arithmetic, AddAndSubtractMatchAReferenceForEveryOperandPair) {
  for (int carry = 0; carry <= 1; ++carry) {
    for (int a = 0; a < 256; ++a) {
      for (int n = 0; n < 256; ++n) {
        const int sum = a + n + carry;
        // The sum of the signed readings leaves -128 to 127 exactly when the operation overflows.
        // 0x7F + 0x01 is 128, so PV is set, though the unsigned sum 0x80 gives no carry.
        const int sumSigned = Signed(a) + Signed(n) + carry;
        const int addFlags = Sz53(sum & 0xFF) | ((a & 15) + (n & 15) + carry > 15 ? H : 0) |
                             (sumSigned < -128 || sumSigned > 127 ? PV : 0) | (sum > 255 ? C : 0);
        const int diff = (a - n - carry) & 0xFF;
        const int diffSigned = Signed(a) - Signed(n) - carry;
        // The carry is added to the operand's side before comparing, which keeps the case n = 0xFF
        // with carry right: 256 is above every A, so there is always a borrow. The half borrow
        // does the same on the low digits.
        const int subFlags = Sz53(diff) | ((a & 15) < (n & 15) + carry ? H : 0) |
                             (diffSigned < -128 || diffSigned > 127 ? PV : 0) | N |
                             (a < n + carry ? C : 0);

        // C is bit 0 of F, so the carry count is itself the F byte to load, with the other flags
        // clear.
        UnpackFlags(carry);
        CpuState.a = a;
        carry ? Adc8(n) : Add8(n);
        ASSERT_EQ(CpuState.a, sum & 0xFF) << a << "+" << n << "+" << carry;
        ASSERT_EQ(PackFlags(), addFlags) << a << "+" << n << "+" << carry;

        // The addition has changed both A and the flags, so both are loaded again.
        UnpackFlags(carry);
        CpuState.a = a;
        carry ? Sbc8(n) : Sub8(n);
        ASSERT_EQ(CpuState.a, diff) << a << "-" << n << "-" << carry;
        ASSERT_EQ(PackFlags(), subFlags) << a << "-" << n << "-" << carry;

        if (carry == 0) {
          // CP: the flags of SUB, except 5 and 3 from the operand; A stays.
          CpuState.a = a;
          Cp8(n);
          ASSERT_EQ(CpuState.a, a);
          ASSERT_EQ(PackFlags(), (subFlags & ~(F5 | F3)) | (n & (F5 | F3))) << a << " cp " << n;
        }
      }
    }
  }
}

// Steps of 7 take 37 values of A, each against all 256 operands.
TEST_F(Arithmetic, LogicOperationsSetParityAndClearCarry) {
  for (int a = 0; a < 256; a += 7) {
    for (int n = 0; n < 256; ++n) {
      // F is filled once for each operand, so AND has to clear N and C itself. XOR then starts
      // from the H that AND set and has to clear it; A is reloaded each time because each
      // operation overwrites it.
      UnpackFlags(0xFF);
      CpuState.a = a;
      And8(n);
      ASSERT_EQ(PackFlags(), Sz53(a & n) | H | EvenParity(a & n));
      CpuState.a = a;
      Xor8(n);
      ASSERT_EQ(CpuState.a, a ^ n);
      ASSERT_EQ(PackFlags(), Sz53(a ^ n) | EvenParity(a ^ n));
      CpuState.a = a;
      Or8(n);
      ASSERT_EQ(CpuState.a, a | n);
      ASSERT_EQ(PackFlags(), Sz53(a | n) | EvenParity(a | n));
    }
  }
}

// DAA after ADD/SUB of two packed-decimal numbers gives their decimal sum or difference.
TEST_F(Arithmetic, DaaCorrectsEveryDecimalSumAndDifference) {
  // Packs 0 to 99 as two decimal digits, 42 as 0x42. Larger values do not fit, hence the % 100
  // below.
  auto bcd = [](int v) { return ((v / 10) << 4) | (v % 10); };
  for (int x = 0; x < 100; ++x) {
    for (int y = 0; y < 100; ++y) {
      UnpackFlags(0);
      CpuState.a = bcd(x);
      Add8(bcd(y));
      Daa();
      // Daa works from A and the flags the addition left, so nothing may run between the two. 85 +
      // 27 is 112: A becomes 0x12 and the carry stands for the hundred.
      ASSERT_EQ(CpuState.a, bcd((x + y) % 100)) << x << "+" << y;
      ASSERT_EQ(CpuState.flagC, x + y > 99 ? 1 : 0) << x << "+" << y;
      ASSERT_EQ(CpuState.flagPV, parityTable[CpuState.a]);

      UnpackFlags(0);
      CpuState.a = bcd(x);
      Sub8(bcd(y));
      Daa();
      // Adding 100 keeps the left side of % from going negative: 3 - 5 gives 98, so A is 0x98 with
      // the carry as borrow.
      ASSERT_EQ(CpuState.a, bcd((x - y + 100) % 100)) << x << "-" << y;
      ASSERT_EQ(CpuState.flagC, x < y ? 1 : 0) << x << "-" << y;
      ASSERT_EQ(CpuState.flagN, 1);
    }
  }
}

// One operation on A with the given F in; A and F out.
enum class Op { Add, Sub, Cp, And, Or, Daa, Cpl, Scf, Ccf, Rlca, Rrca, Rla, Rra };

// Operations without an operand have n = 0. fOut is the whole F byte, so a row also checks the
// flags that must be kept or cleared.
struct AccumulatorCase {
  const char* what;
  Op op;
  int a, n, fIn, aOut, fOut;
};

// Two rows traced: 15 + 27 leaves 0x3C, whose low digit is above 9, so 6 is added for 0x42 with H
// set. 00 - 01 leaves 0xFF with H and C, so 0x66 is taken off for 0x99 and C stays.
constexpr AccumulatorCase kAccumulatorCases[] = {
    {"ADD 7F+1 overflows to negative", Op::Add, 0x7F, 0x01, 0, 0x80, S | H | PV},
    {"ADD FF+1 wraps to zero", Op::Add, 0xFF, 0x01, 0, 0x00, Z | H | C},
    {"SUB 80-1 overflows to positive", Op::Sub, 0x80, 0x01, 0, 0x7F, F5 | H | F3 | PV | N},
    {"CP takes 5 and 3 from the operand", Op::Cp, 0x00, 0x01, 0, 0x00, S | H | N | C},
    {"CP 5 and 3 set by the operand", Op::Cp, 0x00, 0x28, 0, 0x00, S | F5 | H | F3 | N | C},
    {"AND giving zero has even parity", Op::And, 0xF0, 0x0F, 0, 0x00, Z | H | PV},
    {"OR giving 01 has odd parity", Op::Or, 0x00, 0x01, 0, 0x01, 0},
    {"OR giving 03 has even parity", Op::Or, 0x01, 0x02, 0, 0x03, PV},
    {"DAA after 15+27", Op::Daa, 0x3C, 0, 0, 0x42, H | PV},
    {"DAA of 9A sets carry", Op::Daa, 0x9A, 0, 0, 0x00, Z | H | PV | C},
    {"DAA after 00-01", Op::Daa, 0xFF, 0, H | N | C, 0x99, S | F3 | PV | N | C},
    {"CPL of 5A", Op::Cpl, 0x5A, 0, 0, 0xA5, F5 | H | N},
    {"CPL keeps S Z PV C", Op::Cpl, 0x00, 0, S | Z | PV | C, 0xFF,
     S | Z | F5 | H | F3 | PV | N | C},
    {"SCF clears H and N, 5 3 from A", Op::Scf, 0x28, 0, H | N, 0x28, F5 | F3 | C},
    {"CCF moves old carry to H", Op::Ccf, 0x00, 0, C, 0x00, H},
    {"CCF sets a clear carry", Op::Ccf, 0xFF, 0, H, 0xFF, F5 | F3 | C},
    {"RLCA keeps S Z PV", Op::Rlca, 0x80, 0, S | Z | PV | H | N, 0x01, S | Z | PV | C},
    {"RRCA", Op::Rrca, 0x01, 0, 0, 0x80, C},
    {"RLA shifts the carry in", Op::Rla, 0x80, 0, C, 0x01, C},
    {"RRA shifts the carry in", Op::Rra, 0x01, 0, C, 0x80, C},
    {"RLA 5 3 from the new A", Op::Rla, 0x14, 0, 0, 0x28, F5 | F3},
};

TEST_F(Arithmetic, AccumulatorCornerCases) {
  for (const AccumulatorCase& c : kAccumulatorCases) {
    CpuState.a = c.a;
    UnpackFlags(c.fIn);
    // There is no default, so a compiler that checks switches over enums can report an Op without
    // a case.
    switch (c.op) {
      case Op::Add: Add8(c.n); break;
      case Op::Sub: Sub8(c.n); break;
      case Op::Cp: Cp8(c.n); break;
      case Op::And: And8(c.n); break;
      case Op::Or: Or8(c.n); break;
      case Op::Daa: Daa(); break;
      case Op::Cpl: Cpl(); break;
      case Op::Scf: Scf(); break;
      case Op::Ccf: Ccf(); break;
      case Op::Rlca: Rlca(); break;
      case Op::Rrca: Rrca(); break;
      case Op::Rla: Rla(); break;
      case Op::Rra: Rra(); break;
    }
    EXPECT_EQ(CpuState.a, c.aOut) << c.what;
    EXPECT_EQ(PackFlags(), c.fOut) << c.what;
  }
}

// Operations on a byte that return their result.
struct ByteCase {
  const char* what;
  // The function under test, called through the pointer with the byte; its result is returned, not
  // left in A.
  int (*op)(int);
  int v, fIn, result, fOut;
};

// INC and DEC leave C as it was, so rows with C in fIn have it in fOut too. The rotates here set
// S, Z and PV from the result, unlike the accumulator forms above, which keep them.
constexpr ByteCase kByteCases[] = {
    {"INC FF keeps carry", Inc8, 0xFF, C, 0x00, Z | H | C},
    {"INC 7F overflows", Inc8, 0x7F, 0, 0x80, S | H | PV},
    {"INC 0F half-carries", Inc8, 0x0F, 0, 0x10, H},
    {"DEC 80 overflows", Dec8, 0x80, 0, 0x7F, F5 | H | F3 | PV | N},
    {"DEC 00 borrows", Dec8, 0x00, C, 0xFF, S | F5 | H | F3 | N | C},
    {"DEC 01 to zero", Dec8, 0x01, 0, 0x00, Z | N},
    {"RLC 80", Rlc, 0x80, 0, 0x01, C},
    {"RRC 01", Rrc, 0x01, 0, 0x80, S | C},
    {"RL with carry in", Rl, 0x80, C, 0x01, C},
    {"RR with carry in", Rr, 0x01, C, 0x80, S | C},
    {"SLA 80 to zero", Sla, 0x80, 0, 0x00, Z | PV | C},
    {"SRA keeps the sign", Sra, 0x81, 0, 0xC0, S | PV | C},
    {"SLL fills bit 0, never zero", Sll, 0x80, 0, 0x01, C},
    {"SRL 01 to zero", Srl, 0x01, 0, 0x00, Z | PV | C},
    {"SRL never negative", Srl, 0xFE, 0, 0x7F, F5 | F3 | 0},
};

TEST_F(Arithmetic, ByteOperationCornerCases) {
  for (const ByteCase& c : kByteCases) {
    // F must be loaded before the call, since RL and RR shift the carry in and INC and DEC keep
    // it.
    UnpackFlags(c.fIn);
    EXPECT_EQ(c.op(c.v), c.result) << c.what;
    EXPECT_EQ(PackFlags(), c.fOut) << c.what;
  }
}

TEST_F(Arithmetic, IncAndDecMatchAReferenceForEveryByte) {
  for (int v = 0; v < 256; ++v) {
    // C is set before INC and clear before DEC, so both a lost carry and an invented one show.
    // Only 0x7F overflows upwards and only 0x80 downwards.
    UnpackFlags(C);
    const int up = Inc8(v);
    ASSERT_EQ(up, (v + 1) & 0xFF);
    ASSERT_EQ(PackFlags(),
              Sz53(up) | ((v & 15) == 15 ? H : 0) | (Signed(v) + 1 > 127 ? PV : 0) | C);
    UnpackFlags(0);
    const int down = Dec8(v);
    ASSERT_EQ(down, (v - 1) & 0xFF);
    ASSERT_EQ(PackFlags(),
              Sz53(down) | ((v & 15) == 0 ? H : 0) | (Signed(v) - 1 < -128 ? PV : 0) | N);
  }
}

TEST_F(Arithmetic, BitTestFlagsComeFromTheTestedByte) {
  struct Case {
    int mask, v, fIn, fOut;
  };
  // PV goes with Z, and S is set only when bit 7 is tested and found set. In the third row bit 0
  // of 0x28 is clear, yet 5 and 3 are set: they come from the whole byte, not from the masked bit.
  constexpr Case kCases[] = {
      {0x80, 0x80, 0, S | H},
      {0x80, 0x00, C, Z | H | PV | C},
      {0x01, 0x28, 0, Z | F5 | H | F3 | PV},
      {0x08, 0x08, 0, H | F3},
  };
  for (const Case& c : kCases) {
    UnpackFlags(c.fIn);
    Bit(c.mask, c.v);
    EXPECT_EQ(PackFlags(), c.fOut) << std::hex << c.mask << " " << c.v;
  }
  // 0xD7 is every flag except 5 and 3. Both results below have those bits set, so a Res or Set
  // that touched the flags would show.
  UnpackFlags(0xD7);
  EXPECT_EQ(Res(0x80, 0xFF), 0x7F);
  EXPECT_EQ(Set(0x01, 0xFE), 0xFF);
  EXPECT_EQ(PackFlags(), 0xD7);
}

struct WordCase {
  const char* what;
  int (*op)(int, int);
  int x, y, fIn, result, fOut;
};

// ADD keeps S, Z and PV, which is why the first row carries them to a result that is neither zero
// nor negative. ADC and SBC set them from the 16-bit result. H is the carry or borrow at bit 11,
// and 5 and 3 come from the high byte.
constexpr WordCase kWordCases[] = {
    {"ADD16 half-carry from bit 11", Add16, 0x0FFF, 0x0001, S | Z | PV, 0x1000, S | Z | PV | H},
    {"ADD16 carry, Z unchanged", Add16, 0xFFFF, 0x0001, 0, 0x0000, H | C},
    {"ADD16 5 and 3 from the high byte", Add16, 0x2800, 0x0000, N, 0x2800, F5 | F3},
    {"ADC16 overflow", Adc16, 0x7FFF, 0x0000, C, 0x8000, S | H | PV},
    {"ADC16 to zero", Adc16, 0xFFFF, 0x0000, C, 0x0000, Z | H | C},
    {"SBC16 0-0-1", Sbc16, 0x0000, 0x0000, C, 0xFFFF, S | F5 | H | F3 | N | C},
    {"SBC16 overflow", Sbc16, 0x8000, 0x0001, 0, 0x7FFF, F5 | H | F3 | PV | N},
    {"SBC16 to zero", Sbc16, 0x1234, 0x1234, 0, 0x0000, Z | N},
};

TEST_F(Arithmetic, SixteenBitCornerCases) {
  for (const WordCase& c : kWordCases) {
    UnpackFlags(c.fIn);
    EXPECT_EQ(c.op(c.x, c.y), c.result) << c.what;
    EXPECT_EQ(PackFlags(), c.fOut) << c.what;
  }
  EXPECT_EQ(Inc16(0xFFFF), 0);
  EXPECT_EQ(Dec16(0), 0xFFFF);
}

TEST_F(Arithmetic, SixteenBitCarryAndOverflowMatchAReference) {
  // Most samples lie next to a boundary: the carry out of bit 11, the change of sign at 0x8000,
  // and the wrap at 0xFFFF. Every pair is tried with both carries, 288 combinations.
  constexpr int kSamples[] = {0x0000, 0x0001, 0x0FFF, 0x1000, 0x7FFE, 0x7FFF,
                              0x8000, 0x8001, 0xABCD, 0xF000, 0xFFFE, 0xFFFF};
  auto signed16 = [](int v) { return v >= 0x8000 ? v - 0x10000 : v; };
  for (int carry = 0; carry <= 1; ++carry) {
    for (int x : kSamples) {
      for (int y : kSamples) {
        UnpackFlags(carry);
        const int sum = Adc16(x, y);
        const int s = signed16(x) + signed16(y) + carry;
        ASSERT_EQ(sum, (x + y + carry) & 0xFFFF);
        // The flag fields are compared with a bool, so they must hold exactly 0 or 1.
        ASSERT_EQ(CpuState.flagC, x + y + carry > 0xFFFF);
        ASSERT_EQ(CpuState.flagPV, s < -32768 || s > 32767);
        ASSERT_EQ(CpuState.flagH, (x & 0xFFF) + (y & 0xFFF) + carry > 0xFFF);
        UnpackFlags(carry);
        const int diff = Sbc16(x, y);
        const int d = signed16(x) - signed16(y) - carry;
        ASSERT_EQ(diff, (x - y - carry) & 0xFFFF);
        ASSERT_EQ(CpuState.flagC, x < y + carry);
        ASSERT_EQ(CpuState.flagPV, d < -32768 || d > 32767);
        ASSERT_EQ(CpuState.flagH, (x & 0xFFF) < (y & 0xFFF) + carry);
        ASSERT_EQ(CpuState.flagZ, diff == 0);
      }
    }
  }
}

}  // namespace
