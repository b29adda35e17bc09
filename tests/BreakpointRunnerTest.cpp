// The breakpoint tick: instruction by instruction inside the ordinary tick's budget, so it
// must leave exactly what Execute(budget) leaves, and it must stop where it is told.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "TestMachine.h"
#include "host/BreakpointRunner.h"
#include "machine/ImageFiles.h"

namespace {

int instructionsWatched = 0;
void CountInstruction() {
  ++instructionsWatched;
}

class BreakpointRunner : public TestMachine {
 protected:
  void TearDown() override {
    ClearBreakpoints();
    SetStopAddress(-1);
    SetInstructionWatch(nullptr, nullptr);
    TestMachine::TearDown();
  }

  // The demo from power-on: "NN" starts a game, then fire and left are pressed now and then.
  // Odd budgets (none, tiny, negative, the largest the slider gives) are mixed in.
  static MachineState RunDemo(bool stepped) {
    ZeroMachine();
    LoadImages(DEMO_ROM, DEMO_CODE);
    ResetCpu();
    static constexpr std::int32_t kBudgets[] = {30000, 30000, 7, 30000, 0, 199000, -5, 30000, 1};
    for (int tick = 1; tick <= 400; ++tick) {
      if (tick == 30 || tick == 36) keyQueue += "N";
      memory[kFireLatch] = tick % 50 < 10 ? kFireHeld : kLatchIdle;
      memory[kLeftLatch] = tick % 70 < 20 ? kLeftHeld : kLatchIdle;
      const std::int32_t budget = kBudgets[tick % std::size(kBudgets)];
      if (stepped) {
        const TickOutcome outcome = RunTick(budget, false);
        EXPECT_FALSE(outcome.stopped) << "tick " << tick;
      } else {
        Execute(budget);
      }
    }
    return MachineState::Take();
  }

  // LD A,1 / LD B,2 / LD C,3 / LD D,4 / JR $
  static constexpr int kLoads = 0x4000;
  static void LoadLoads() {
    Load(kLoads, {0x3E, 0x01, 0x06, 0x02, 0x0E, 0x03, 0x16, 0x04, 0x18, 0xFE});
    CpuState.pc = kLoads;
  }
};

TEST_F(BreakpointRunner, SteppedDemoTicksEqualOrdinaryTicks) {
  const MachineState ordinary = RunDemo(false);
  ASSERT_GT(ordinary.total, 0);
  ASSERT_NE(ordinary.registers[21], 0);  // the demo ran (PC moved)

  SetBreakpoint(0x0C00, true);  // a display cell, never executed
  EXPECT_TRUE(RunDemo(true) == ordinary) << "with an unreached breakpoint";
  ClearBreakpoints();

  SetInstructionWatch(CountInstruction, nullptr);
  instructionsWatched = 0;
  EXPECT_TRUE(RunDemo(true) == ordinary) << "with the instruction watch of the trace";
  EXPECT_GT(instructionsWatched, 10000);
  SetInstructionWatch(nullptr, nullptr);

  EXPECT_TRUE(RunDemo(true) == ordinary) << "with nothing set";
}

TEST_F(BreakpointRunner, StopsBeforeTheBreakpointAndResumesPastIt) {
  LoadLoads();
  SetBreakpoint(kLoads + 4, true);  // LD C,3
  TickOutcome outcome = RunTick(1000, false);
  EXPECT_TRUE(outcome.stopped);
  EXPECT_EQ(outcome.tStates, 14);
  EXPECT_EQ(tStateTotal, 14);  // a stopped tick counts only what ran
  EXPECT_EQ(CpuState.pc, kLoads + 4);
  EXPECT_EQ(CpuState.b, 2);
  EXPECT_EQ(CpuState.c, 0);
  EXPECT_EQ(readMap[kLoads + 4], 0);  // the instruction it stopped at was not fetched

  // Run again without resume: it stays put. With resume: past it, to the end of the budget.
  outcome = RunTick(1000, false);
  EXPECT_TRUE(outcome.stopped);
  EXPECT_EQ(outcome.tStates, 0);
  outcome = RunTick(1000, true);
  EXPECT_FALSE(outcome.stopped);
  EXPECT_GE(outcome.tStates, 1000);
  EXPECT_EQ(CpuState.c, 3);
  EXPECT_EQ(CpuState.de >> 8, 4);
  EXPECT_EQ(tStateTotal, 14 + 1000);
}

TEST_F(BreakpointRunner, StopAddressStopsOnceAndIsCleared) {
  LoadLoads();
  SetStopAddress(kLoads + 6);
  EXPECT_TRUE(RunTick(1000, false).stopped);
  EXPECT_EQ(CpuState.pc, kLoads + 6);
  EXPECT_EQ(StopAddress(), -1);
  EXPECT_FALSE(RunTick(1000, false).stopped);
}

// A repeating block instruction is one byte per execution: a breakpoint on LDIR itself stops
// between the repetitions, each Run moving exactly one more byte.
TEST_F(BreakpointRunner, BreakpointOnLdirStopsBetweenRepetitions) {
  Load(0x5000, {0x21, 0x00, 0x60,  // LD HL,6000h
                0x11, 0x00, 0x70,  // LD DE,7000h
                0x01, 0x03, 0x00,  // LD BC,3
                0xED, 0xB0,        // LDIR
                0x18, 0xFE});      // JR $
  Load(0x6000, {0xA1, 0xA2, 0xA3});
  CpuState.pc = 0x5000;
  SetBreakpoint(0x5009, true);
  ASSERT_TRUE(RunTick(30000, false).stopped);
  for (int moved = 1; moved <= 2; ++moved) {
    const TickOutcome outcome = RunTick(30000, true);
    ASSERT_TRUE(outcome.stopped) << moved;
    EXPECT_EQ(outcome.tStates, 21);
    EXPECT_EQ(CpuState.pc, 0x5009);
    EXPECT_EQ(GetBC(), 3 - moved);
    EXPECT_EQ(memory[0x7000 + moved - 1], 0xA0 + moved);
    EXPECT_EQ(memory[0x7000 + moved], 0);
  }
  const TickOutcome last = RunTick(30000, true);
  EXPECT_FALSE(last.stopped);
  EXPECT_EQ(GetBC(), 0);
  EXPECT_EQ(memory[0x7002], 0xA3);
}

// HALT idles out the budget exactly as in an ordinary tick (R advanced once per idle cycle
// after the first); a breakpoint on the HALT stops before it, one after it stops the next tick.
TEST_F(BreakpointRunner, HaltIdlesTheRestOfTheBudget) {
  const std::vector<int> program = {0x00, 0x00, 0x76, 0x00};  // NOP NOP HALT NOP
  for (const std::int32_t budget : {100, 4, 9, 0, 30001}) {
    ZeroMachine();
    ResetCpu();
    for (std::size_t k = 0; k < program.size(); ++k) memory[0x100 + k] = program[k];
    CpuState.pc = 0x100;
    const std::int32_t ordinaryCount = Execute(budget);
    const MachineState ordinary = MachineState::Take();
    ZeroMachine();
    ResetCpu();
    for (std::size_t k = 0; k < program.size(); ++k) memory[0x100 + k] = program[k];
    CpuState.pc = 0x100;
    SetBreakpoint(0x103, true);
    const TickOutcome outcome = RunTick(budget, false);
    EXPECT_FALSE(outcome.stopped) << budget;
    EXPECT_EQ(outcome.tStates, ordinaryCount) << budget;
    EXPECT_TRUE(MachineState::Take() == ordinary) << budget;
    ClearBreakpoints();
  }
  // Budget 100: NOP NOP take 8, the HALT idles 23 cycles; then the breakpoint after it.
  ZeroMachine();
  ResetCpu();
  Load(0x100, {0x00, 0x00, 0x76, 0x00});
  CpuState.pc = 0x100;
  SetBreakpoint(0x103, true);
  EXPECT_EQ(RunTick(100, false).tStates, 100);
  EXPECT_EQ(CpuState.r, 22);
  EXPECT_TRUE(RunTick(100, false).stopped);
  EXPECT_EQ(CpuState.pc, 0x103);

  SetBreakpoint(0x102, true);
  CpuState.pc = 0x100;
  const TickOutcome beforeHalt = RunTick(100, false);
  EXPECT_TRUE(beforeHalt.stopped);
  EXPECT_EQ(beforeHalt.tStates, 8);
  EXPECT_EQ(CpuState.pc, 0x102);
}

TEST_F(BreakpointRunner, BreakpointSet) {
  EXPECT_FALSE(AnyBreakpoint());
  SetBreakpoint(0x1234, true);
  ToggleBreakpoint(0x0010);
  ToggleBreakpoint(0xFFFF);
  ToggleBreakpoint(0xFFFF);
  EXPECT_TRUE(IsBreakpoint(0x1234));
  EXPECT_FALSE(IsBreakpoint(0xFFFF));
  EXPECT_EQ(Breakpoints(), (std::vector<int>{0x0010, 0x1234}));
  SetBreakpoint(0x1234, false);
  EXPECT_EQ(Breakpoints(), (std::vector<int>{0x0010}));
  ClearBreakpoints();
  EXPECT_FALSE(AnyBreakpoint());
}

struct StepOverCase {
  const char* name;
  int address;
  std::vector<int> bytes;
  int expected;
};

class StepOver : public BreakpointRunner, public ::testing::WithParamInterface<StepOverCase> {};

TEST_P(StepOver, AddressAfterTheInstruction) {
  const StepOverCase& c = GetParam();
  for (std::size_t k = 0; k < c.bytes.size(); ++k)
    memory[(c.address + k) & 0xFFFF] = static_cast<std::uint8_t>(c.bytes[k]);
  EXPECT_EQ(StepOverAddress(c.address), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Instructions, StepOver,
    ::testing::Values(StepOverCase{"CALL", 0x4000, {0xCD, 0x00, 0x50}, 0x4003},
                      StepOverCase{"CALL NZ", 0x4000, {0xC4, 0x00, 0x50}, 0x4003},
                      StepOverCase{"CALL M", 0x4000, {0xFC, 0x00, 0x50}, 0x4003},
                      StepOverCase{"RST 38H", 0x4000, {0xFF}, 0x4001},
                      StepOverCase{"RST 0", 0x4000, {0xC7}, 0x4001},
                      StepOverCase{"LDIR", 0x4000, {0xED, 0xB0}, 0x4002},
                      StepOverCase{"CPDR", 0x4000, {0xED, 0xB9}, 0x4002},
                      StepOverCase{"OTDR", 0x4000, {0xED, 0xBB}, 0x4002},
                      StepOverCase{"INIR", 0x4000, {0xED, 0xB2}, 0x4002},
                      StepOverCase{"CALL wraps", 0xFFFE, {0xCD, 0x00, 0x50}, 0x0001},
                      StepOverCase{"LDI runs once", 0x4000, {0xED, 0xA0}, -1},
                      StepOverCase{"ED BC unknown", 0x4000, {0xED, 0xBC}, -1},
                      StepOverCase{"JP", 0x4000, {0xC3, 0x00, 0x50}, -1},
                      StepOverCase{"RET", 0x4000, {0xC9}, -1},
                      StepOverCase{"NOP", 0x4000, {0x00}, -1},
                      StepOverCase{"prefix before CALL", 0x4000, {0xDD, 0xCD, 0x00, 0x50}, -1}),
    NameOfCase{});

// Step over a CALL: the subroutine runs whole and the run stops after the CALL.
TEST_F(BreakpointRunner, StepOverRunsTheSubroutine) {
  Load(0x4000, {0xCD, 0x00, 0x50, 0x00, 0x18, 0xFE});  // CALL 5000h / NOP / JR $
  Load(0x5000, {0x3E, 0x42, 0xC9});                    // LD A,42h / RET
  CpuState.pc = 0x4000;
  CpuState.sp = 0x8000;
  SetStopAddress(StepOverAddress(CpuState.pc));
  const TickOutcome outcome = RunTick(30000, true);
  EXPECT_TRUE(outcome.stopped);
  EXPECT_EQ(outcome.tStates, 17 + 7 + 10);
  EXPECT_EQ(CpuState.pc, 0x4003);
  EXPECT_EQ(CpuState.a, 0x42);
  EXPECT_EQ(CpuState.sp, 0x8000);
}

}  // namespace
