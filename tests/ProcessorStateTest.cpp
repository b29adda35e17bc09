// The register record's primitives: packing, accessors, stack and fetch wrap-round, the
// index displacement, the exchanges and the power-on reset.
#include "TestMachine.h"

namespace {

using ProcessorState = TestMachine;

// Covers the whole value space, so bits 5 and 3 of F must survive unpacking as well. ASSERT stops
// at the first mismatch instead of reporting thousands.
TEST_F(ProcessorState, FlagsAndAFRoundTripEveryValue) {
  for (int f = 0; f < 256; ++f) {
    UnpackFlags(f);
    ASSERT_EQ(PackFlags(), f);
  }
  for (int v = 0; v < 0x10000; ++v) {
    SetAF(v);
    ASSERT_EQ(GetAF(), v);
  }
}

// DE, HL and idx are stored as words, so a byte setter has to mask: 0x1234 becomes 0xAA34 after
// SetD(0xAA), then 0xAA01 after SetE(0x01). B and C are separate bytes, so there it is SetBC and
// GetBC that split and join.
TEST_F(ProcessorState, ByteSettersKeepTheOtherHalf) {
  CpuState.de = 0x1234;
  CpuState.hl = 0x5678;
  CpuState.idx = 0x9ABC;
  SetD(0xAA);
  SetL(0xBB);
  SetIdxH(0xCC);
  EXPECT_EQ(CpuState.de, 0xAA34);
  EXPECT_EQ(CpuState.hl, 0x56BB);
  EXPECT_EQ(CpuState.idx, 0xCCBC);
  SetE(0x01);
  SetH(0x02);
  SetIdxL(0x03);
  EXPECT_EQ(CpuState.de, 0xAA01);
  EXPECT_EQ(CpuState.hl, 0x02BB);
  EXPECT_EQ(CpuState.idx, 0xCC03);
  EXPECT_EQ(GetD(), 0xAA);
  EXPECT_EQ(GetE(), 0x01);
  EXPECT_EQ(GetH(), 0x02);
  EXPECT_EQ(GetL(), 0xBB);
  EXPECT_EQ(GetIdxH(), 0xCC);
  EXPECT_EQ(GetIdxL(), 0x03);
  SetBC(0xFEDC);
  EXPECT_EQ(CpuState.b, 0xFE);
  EXPECT_EQ(CpuState.c, 0xDC);
  EXPECT_EQ(GetBC(), 0xFEDC);
}

// The live F is 0xD7, with bits 5 and 3 clear, and the alternate F is 0xFF, so an exchange that
// dropped those two bits would show. Every pair holds a different value, which exposes a swap with
// the wrong partner.
TEST_F(ProcessorState, ExchangesSwapOnlyTheirRegistersAndUndoThemselves) {
  SetAF(0x12D7);
  SetBC(0x3456);
  CpuState.de = 0x789A;
  CpuState.hl = 0xBCDE;
  CpuState.altAF = 0x2BFF;  // every F' bit set, 5 and 3 included
  CpuState.altBC = 0x1111;
  CpuState.altDE = 0x2222;
  CpuState.altHL = 0x3333;

  ExAF();
  EXPECT_EQ(GetAF(), 0x2BFF);
  EXPECT_EQ(CpuState.altAF, 0x12D7);
  EXPECT_EQ(GetBC(), 0x3456);
  EXPECT_EQ(CpuState.de, 0x789A);
  EXPECT_EQ(CpuState.hl, 0xBCDE);
  ExAF();
  EXPECT_EQ(GetAF(), 0x12D7);

  // AF stays out of this exchange; it still holds 0x12D7 from the second ExAF.
  Exx();
  EXPECT_EQ(GetBC(), 0x1111);
  EXPECT_EQ(CpuState.de, 0x2222);
  EXPECT_EQ(CpuState.hl, 0x3333);
  EXPECT_EQ(CpuState.altBC, 0x3456);
  EXPECT_EQ(CpuState.altDE, 0x789A);
  EXPECT_EQ(CpuState.altHL, 0xBCDE);
  EXPECT_EQ(GetAF(), 0x12D7);
  Exx();
  EXPECT_EQ(GetBC(), 0x3456);
  EXPECT_EQ(CpuState.de, 0x789A);
  EXPECT_EQ(CpuState.hl, 0xBCDE);
}

// Pushing at SP 0x0001 gives 0x0001 - 2 = 0xFFFF, so the high byte's address, SP + 1, must wrap to
// 0x0000 rather than index past memory. Push marks both bytes in writeMap, pop in readMap.
TEST_F(ProcessorState, StackWrapsRoundTheAddressSpace) {
  CpuState.sp = 0x0001;
  PushWord(0xABCD);
  EXPECT_EQ(CpuState.sp, 0xFFFF);
  EXPECT_EQ(memory[0xFFFF], 0xCD);  // low byte first, at the new SP
  EXPECT_EQ(memory[0x0000], 0xAB);
  EXPECT_EQ(writeMap[0xFFFF], 1);
  EXPECT_EQ(writeMap[0x0000], 1);

  EXPECT_EQ(PopWord(), 0xABCD);
  EXPECT_EQ(CpuState.sp, 0x0001);
  EXPECT_EQ(readMap[0xFFFF], 1);
  EXPECT_EQ(readMap[0x0000], 1);

  CpuState.pc = 0x1234;
  CpuState.sp = 0x8000;
  PushPC();
  // Cleared so that the value checked below can only have come from the stack.
  CpuState.pc = 0;
  PopPC();
  EXPECT_EQ(CpuState.pc, 0x1234);
  EXPECT_EQ(CpuState.sp, 0x8000);
}

// The word straddles the end of memory: low byte 0x34 at 0xFFFF, high byte 0x12 at 0x0000.
// Fetching it moves pc by two, from 0xFFFF to 0x0001.
TEST_F(ProcessorState, FetchesAndWordsWrapAtTheTopOfMemory) {
  Load(0xFFFF, {0x34});
  Load(0x0000, {0x12});
  CpuState.pc = 0xFFFF;
  EXPECT_EQ(FetchByte(), 0x34);
  EXPECT_EQ(CpuState.pc, 0x0000);
  CpuState.pc = 0xFFFF;
  EXPECT_EQ(FetchWord(), 0x1234);
  EXPECT_EQ(CpuState.pc, 0x0001);
  EXPECT_EQ(PeekWord(0xFFFF), 0x1234);

  PokeWord(0xFFFF, 0xBEEF);
  EXPECT_EQ(memory[0xFFFF], 0xEF);
  EXPECT_EQ(memory[0x0000], 0xBE);
  EXPECT_EQ(writeMap[0xFFFF], 1);
  EXPECT_EQ(writeMap[0x0000], 1);
  // The byte after the word must stay unmarked: a poke records just the two addresses it writes.
  EXPECT_EQ(writeMap[0x0001], 0);
}

// The byte at pc counts as -128 to 127, and the sum is cut to 16 bits. 0xFB is -5, so 0x2000 gives
// 0x1FFB; 0x0005 with 0x80 is 5 - 128 = -123, which wraps to 0xFF85; 0xFFFF + 0x7F = 0x1007E wraps
// to 0x007E. Reading the displacement also moves pc past it.
TEST_F(ProcessorState, IndexAddressTakesASignedDisplacement) {
  struct Case {
    int idx, displacement, address;
  };
  constexpr Case kCases[] = {
      {0x0000, 0x80, 0xFF80}, {0xFFFF, 0x7F, 0x007E}, {0x2000, 0x05, 0x2005},
      {0x2000, 0xFB, 0x1FFB}, {0xFFF0, 0x20, 0x0010}, {0x0005, 0x80, 0xFF85},
  };
  for (const Case& c : kCases) {
    Load(0x4000, {c.displacement});
    CpuState.pc = 0x4000;
    CpuState.idx = c.idx;
    EXPECT_EQ(IndexAddress(), c.address) << std::hex << c.idx << " + " << c.displacement;
    EXPECT_EQ(CpuState.pc, 0x4001);
  }
}

// 0 and 1 are the inputs where a flag-setting decrement would change the sign or zero flag, so
// 0xA5 must come back intact.
TEST_F(ProcessorState, Dec8NoFlagsWrapsAndLeavesFlags) {
  UnpackFlags(0xA5);
  EXPECT_EQ(Dec8NoFlags(0), 0xFF);
  EXPECT_EQ(Dec8NoFlags(1), 0);
  EXPECT_EQ(PackFlags(), 0xA5);
}

// The hook takes no arguments, so what it sees is handed to the test through these two globals.
CpuRecord stateSeenByHook;
bool mapsClearWhenHookRan;

// Copies the record at the moment of the call. Had the hook run before the registers or maps were
// cleared, the copy would still hold the old values.
void RecordStateAtHook() {
  stateSeenByHook = CpuState;
  mapsClearWhenHookRan = readMap[0x1234] == 0 && writeMap[0x4321] == 0;
}

// Each register starts away from its power-on value, so a reset that forgets one is caught. rBit7
// starts at 0 for the same reason, as its reset value is not zero.
TEST_F(ProcessorState, ResetGivesPowerOnStateAndCallsTheDisplayHookLast) {
  CpuState.a = 0x11;
  UnpackFlags(0xFF);
  SetBC(0x2233);
  CpuState.de = 0x4455;
  CpuState.hl = 0x6677;
  CpuState.altAF = CpuState.altBC = CpuState.altDE = CpuState.altHL = 0x9999;
  CpuState.ix = CpuState.iy = 0x8888;
  CpuState.sp = CpuState.pc = 0x7777;
  CpuState.i = 0x12;
  CpuState.r = 0x55;
  CpuState.rBit7 = 0;
  CpuState.iff1 = CpuState.iff2 = 1;
  CpuState.im = 2;
  CpuState.idx = 0x4242;
  tStateTotal = 1234;
  memory[0x5000] = 0x5A;
  videoCells[7] = 300;
  keyQueue = "NN";
  readMap[0x1234] = 1;
  writeMap[0x4321] = 1;

  registerDisplayHook = RecordStateAtHook;
  // Set to false first, so the test also fails if the hook is never called.
  mapsClearWhenHookRan = false;
  ResetCpu();
  // Unhooked so that resets in later tests do not call it.
  registerDisplayHook = nullptr;

  const CpuRecord& s = stateSeenByHook;
  EXPECT_TRUE(mapsClearWhenHookRan);
  EXPECT_EQ(s.a, 0);
  // PackFlags reads the live CpuState, so this checks the flags after the reset, not in the copy.
  EXPECT_EQ(PackFlags(), 0);
  EXPECT_EQ(s.b, 0);
  EXPECT_EQ(s.c, 0);
  EXPECT_EQ(s.de, 0);
  EXPECT_EQ(s.hl, 0);
  EXPECT_EQ(s.altAF, 0);
  EXPECT_EQ(s.altBC, 0);
  EXPECT_EQ(s.altDE, 0);
  EXPECT_EQ(s.altHL, 0);
  EXPECT_EQ(s.ix, 0);
  EXPECT_EQ(s.iy, 0);
  EXPECT_EQ(s.sp, 0);
  EXPECT_EQ(s.pc, 0);
  EXPECT_EQ(s.i, 0);
  // R is kept in two parts: the low seven bits in r, the top bit in rBit7. From 0x55 and 0, both
  // must change to give 0x80.
  EXPECT_EQ((s.rBit7 & 0x80) | (s.r & 0x7F), 0x80);  // R reads 0x80
  EXPECT_EQ(s.iff1, 0);
  EXPECT_EQ(s.iff2, 0);
  EXPECT_EQ(s.im, 0);
  // Left alone by a reset:
  EXPECT_EQ(s.idx, 0x4242);
  EXPECT_EQ(tStateTotal, 1234);
  EXPECT_EQ(memory[0x5000], 0x5A);
  EXPECT_EQ(videoCells[7], 300);
  EXPECT_EQ(keyQueue, "NN");
}

}  // namespace
