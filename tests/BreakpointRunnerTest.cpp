// The breakpoint tick: the checked run inside the ordinary tick's budget, so it must leave
// exactly what Execute(budget) leaves however often its points are reached, and it must stop
// where it is told: at breakpoints, watchpoints, conditions and hit counts, after a step out,
// at a part's limits; logpoints print and go on.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "TestMachine.h"
#include "host/debug/BreakpointRunner.h"
#include "host/debug/CallStack.h"
#include "host/debug/PointText.h"
#include "host/examine/SymbolFile.h"
#include "host/examine/SymbolTable.h"
#include "machine/HexText.h"
#include "machine/ImageFiles.h"

namespace {

int instructionsWatched = 0;
void CountInstruction() {
  ++instructionsWatched;
}

std::vector<std::string> logged;
void Logged(const std::string& line) {
  logged.push_back(line);
}

// Adds the point the text describes, as quorb-run's options do.
int Add(const std::string& text, PointTextKind what = PointTextKind::kBreakpoint) {
  auto given = ParsePointText(text, what);
  EXPECT_TRUE(std::holds_alternative<PointSpec>(given)) << text;
  return std::holds_alternative<PointSpec>(given) ? AddPoint(std::get<PointSpec>(given)) : 0;
}

class BreakpointRunner : public TestMachine {
 protected:
  void SetUp() override {
    TestMachine::SetUp();
    logged.clear();
    SetLogSink(Logged);
  }
  void TearDown() override {
    ClearPoints();
    SetStopAddress(-1);
    SetInstructionWatch(nullptr, nullptr);
    CancelStepOut();
    SetCallStackTracking(false);
    SetLogSink(nullptr);
    Symbols().Clear();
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

  // Points reached all the time that never stop: each reach ends a piece of the checked run
  // and the tick goes on from there.
  ReadSymbolFile(SymbolFileBeside(DEMO_CODE), Symbols());
  Add("GameLoop if (lives) == 9");
  Add("rw:lives if A == 0x77", PointTextKind::kWatchpoint);
  Add("w:VARIABLES-VARIABLES+0FFH #1000000", PointTextKind::kWatchpoint);
  Add("rw:0-FFFF if A > 0xFF", PointTextKind::kWatchpoint);  // every access, to no end
  Add("key if 0", PointTextKind::kWatchpoint);
  const int log = Add("GameLoop: {(lives)}", PointTextKind::kLogpoint);
  SetCallStackTracking(true);
  EXPECT_TRUE(RunDemo(true) == ordinary) << "with points reached that never stop";
  EXPECT_GT(logged.size(), 100u);
  EXPECT_EQ(FindPoint(log)->hits, static_cast<long long>(logged.size()));
  EXPECT_EQ(logged.front(), "03");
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

// LD B,5 / DEC B / JR NZ,-3 / JR $: the DEC at 4002 is reached with B = 5, 4, 3, 2, 1.
constexpr int kCountdown = 0x4000;
constexpr int kDecrement = 0x4002;

struct PointCase {
  const char* name;
  std::vector<const char*> points;  // --break texts, or --log texts with a ':'
  int stopB;                        // B where it stops before the DEC; -1: no stop
  std::vector<std::string> logged;  // "ID" stands for the first point's id
};

class PointsAtTheCountdown : public BreakpointRunner,
                             public ::testing::WithParamInterface<PointCase> {};

TEST_P(PointsAtTheCountdown, StopWhereTheyShould) {
  const PointCase& c = GetParam();
  Load(kCountdown, {0x06, 0x05, 0x05, 0x20, 0xFD, 0x18, 0xFE});
  CpuState.pc = kCountdown;
  int first = 0;
  for (const char* text : c.points) {
    const std::string point = text;
    const int id = Add(point, point.find(':') != std::string::npos ? PointTextKind::kLogpoint
                                                                   : PointTextKind::kBreakpoint);
    if (first == 0) first = id;
  }
  std::vector<std::string> expected = c.logged;
  for (std::string& line : expected) {
    if (const auto at = line.find("ID"); at != std::string::npos) {
      line.replace(at, 2, std::to_string(first));
    }
  }
  const TickOutcome outcome = RunTick(1000, false);
  EXPECT_EQ(outcome.stopped, c.stopB >= 0);
  if (c.stopB >= 0) {
    EXPECT_EQ(CpuState.pc, kDecrement);
    EXPECT_EQ(CpuState.b, c.stopB);
    EXPECT_EQ(LastStop().kind, StopKind::kBreakpoint);
  }
  EXPECT_EQ(logged, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, PointsAtTheCountdown,
    ::testing::Values(
        PointCase{"plain", {"4002"}, 5, {}}, PointCase{"condition", {"4002 if B == 3"}, 3, {}},
        PointCase{"condition never met", {"4002 if B == 9"}, -1, {}},
        PointCase{"hit count", {"4002 #4"}, 2, {}},
        PointCase{"hit count past the hits", {"4002 #6"}, -1, {}},
        // Hits are counted where the condition holds: B = 3 is the first, B = 2 the second.
        PointCase{"hit count with a condition", {"4002 #2 if B < 4"}, 2, {}},
        PointCase{"logpoint",
                  {"4002: B={B} {B:d}"},
                  -1,
                  {"B=05 5", "B=04 4", "B=03 3", "B=02 2", "B=01 1"}},
        PointCase{"logpoint with a condition",
                  {"4002 if B & 1: odd {B}"},
                  -1,
                  {"odd 05", "odd 03", "odd 01"}},
        PointCase{"logpoint beside a breakpoint", {"4002: {B}", "4002 if B == 4"}, 4, {"05", "04"}},
        // Brackets group; parentheses would read memory.
        PointCase{"condition with arithmetic", {"4002 if 12 / [B - 3] == 6"}, 5, {}},
        PointCase{"condition reading memory", {"4002 if (0x4000 + B) == 05H"}, 2, {}},
        PointCase{"condition that cannot be evaluated there",
                  {"4002 if B / [B - 3] == 9"},
                  -1,
                  {"breakpoint ID at 4002 if B / [B - 3] == 9: the condition fails at column 3: "
                   "division by zero"}},
        // Failing at all five hits: three lines, then one with the count, then silence.
        PointCase{"condition that cannot be evaluated at any hit",
                  {"4002 if 1 / [B - B]"},
                  -1,
                  {"breakpoint ID at 4002 if 1 / [B - B]: the condition fails at column 3: "
                   "division by zero",
                   "breakpoint ID at 4002 if 1 / [B - B]: the condition fails at column 3: "
                   "division by zero",
                   "breakpoint ID at 4002 if 1 / [B - B]: the condition fails at column 3: "
                   "division by zero",
                   "breakpoint ID at 4002 if 1 / [B - B]: the condition fails at column 3: "
                   "division by zero (4 times now; its later failures are not logged)"}}),
    NameOfCase{});

// Going on from a watchpoint's stop with `resume` passes the breakpoint on the next
// instruction, as from any stop; without `resume` the breakpoint stops the run at once.
TEST_F(BreakpointRunner, ResumeFromAWatchpointPassesTheNextInstruction) {
  Load(0x4000, {0x32, 0x00, 0x60,  // LD (6000h),A
                0x00,              // NOP
                0x18, 0xFE});      // JR $
  for (const bool resume : {false, true}) {
    ClearPoints();
    CpuState.pc = 0x4000;
    Add("w:6000", PointTextKind::kWatchpoint);
    Add("4003");
    ASSERT_TRUE(RunTick(1000, false).stopped);
    EXPECT_EQ(LastStop().kind, StopKind::kWatchpoint);
    EXPECT_EQ(CpuState.pc, 0x4003);
    const TickOutcome outcome = RunTick(1000, resume);
    EXPECT_EQ(outcome.stopped, !resume);
    EXPECT_EQ(outcome.tStates, resume ? 1000 : 0);  // NOP, then JR $ to the end of the tick
  }
}

// Step out: after the return of the routine the run is in, whatever it calls on the way; a
// stop on the way cancels it. The call stack names each open call's site.
TEST_F(BreakpointRunner, StepOutRunsToTheReturnOfTheRoutine) {
  Load(0x4000, {0xCD, 0x00, 0x50,  // 4000 CALL 5000h
                0x18, 0xFE});      // 4003 JR $
  Load(0x5000, {0xCD, 0x00, 0x60,  // 5000 CALL 6000h
                0xCD, 0x00, 0x60,  // 5003 CALL 6000h
                0xC9});            // 5006 RET
  Load(0x6000, {0x00, 0xC9});      // 6000 NOP / RET
  CpuState.pc = 0x4000;
  CpuState.sp = 0x8000;
  SetCallStackTracking(true);
  const int inner = Add("6001");
  ASSERT_TRUE(RunTick(30000, false).stopped);
  EXPECT_EQ(CallStackLines(), (std::vector<std::string>{"#0  6001", "#1  5000", "#2  4000"}));
  RemovePoint(inner);

  StepOut();
  EXPECT_TRUE(SteppingOut());
  ASSERT_TRUE(RunTick(30000, true).stopped);
  EXPECT_EQ(LastStop().kind, StopKind::kStepOut);
  EXPECT_EQ(CpuState.pc, 0x5003);
  EXPECT_FALSE(SteppingOut());

  // From 5003 the routine at 5000 calls 6000 once more before it returns.
  StepOut();
  const TickOutcome outcome = RunTick(30000, true);
  ASSERT_TRUE(outcome.stopped);
  EXPECT_EQ(outcome.tStates, 17 + 4 + 10 + 10);
  EXPECT_EQ(CpuState.pc, 0x4003);
  EXPECT_EQ(CallStackLines(), std::vector<std::string>{"#0  4003"});

  // A breakpoint on the way stops the run and ends the step out.
  CpuState.pc = 0x4000;
  ASSERT_TRUE(RunTick(17, false).stopped == false);
  Add("6000");
  StepOut();
  ASSERT_TRUE(RunTick(30000, true).stopped);
  EXPECT_EQ(LastStop().kind, StopKind::kBreakpoint);
  EXPECT_FALSE(SteppingOut());
}

// A tick run in parts, split at an instruction count or a T-state position and taken up
// again with `done`, leaves what the whole tick leaves, tStateTotal included.
TEST_F(BreakpointRunner, ATickInPartsIsTheWholeTick) {
  const auto start = [] {
    ZeroMachine();
    LoadImages(DEMO_ROM, DEMO_CODE);
    ResetCpu();
    keyQueue = "NN";
  };
  static constexpr std::int32_t kBudget = 30000;
  static constexpr int kTicks = 120;  // the game plays from tick 40 or so
  start();
  for (int tick = 0; tick < kTicks; ++tick) Execute(kBudget);
  const MachineState whole = MachineState::Take();

  for (const bool byCount : {false, true}) {
    start();
    int split = 0;
    for (int tick = 0; tick < kTicks; ++tick) {
      TickPart part;
      part.budget = kBudget;
      if (byCount) {
        part.instructions = 1 + tick * 37 % 200;
      } else {
        // Mostly early in the tick: the game idles on a HALT once its frame is drawn.
        part.untilTStates = 1 + tick * 97 % 2000;
      }
      const TickOutcome first = RunTickPart(part);
      ASSERT_TRUE(first.stopped || first.tStates >= kBudget) << tick;
      if (byCount && first.stopped) {
        EXPECT_EQ(first.instructions, part.instructions);
        EXPECT_EQ(LastStop().kind, StopKind::kInstructions);
      }
      if (!byCount && first.stopped) {
        EXPECT_GE(first.tStates, part.untilTStates);
        EXPECT_EQ(LastStop().kind, StopKind::kTStates);
      }
      if (!first.stopped) continue;  // a HALT took the tick past the limit
      ++split;
      TickPart rest;
      rest.budget = kBudget;
      rest.done = first.tStates;
      rest.resume = true;
      EXPECT_FALSE(RunTickPart(rest).stopped) << tick;
    }
    EXPECT_TRUE(MachineState::Take() == whole) << (byCount ? "by count" : "by T-states");
    EXPECT_GT(split, 40);
  }
}

// A probe stops where a breakpoint or watchpoint would, counting no hits and printing
// nothing; logpoints, the stop address and step out do not stop it.
TEST_F(BreakpointRunner, AProbeStopsWhereARunWouldAndCountsNothing) {
  Load(kCountdown, {0x06, 0x05, 0x05, 0x20, 0xFD, 0x18, 0xFE});
  CpuState.pc = kCountdown;
  const int counted = Add("4002 #3 if B < 5");
  Add("4002: {B}", PointTextKind::kLogpoint);
  SetStopAddress(0x4003);
  TickPart probe;
  probe.budget = 1000;
  probe.points = PointMode::kProbe;
  const TickOutcome outcome = RunTickPart(probe);
  ASSERT_TRUE(outcome.stopped);
  EXPECT_EQ(CpuState.b, 4);  // the first hit where the condition holds, the count aside
  EXPECT_EQ(FindPoint(counted)->hits, 0);
  EXPECT_TRUE(logged.empty());
  EXPECT_EQ(StopAddress(), 0x4003);
  EXPECT_TRUE(WouldStopBefore(0x4002));
  CpuState.b = 5;
  EXPECT_FALSE(WouldStopBefore(0x4002));

  probe.points = PointMode::kOff;
  EXPECT_FALSE(RunTickPart(probe).stopped);
  EXPECT_TRUE(logged.empty());
}

// The demo: stopped in a routine the game loop calls, step out comes back to the loop just
// after the call, with the call stack one frame shorter.
TEST_F(BreakpointRunner, StepOutOfARoutineOfTheGameLoop) {
  ZeroMachine();
  LoadImages(DEMO_ROM, DEMO_CODE);
  ResetCpu();
  ReadSymbolFile(SymbolFileBeside(DEMO_CODE), Symbols());
  keyQueue = "NN";
  SetCallStackTracking(true);
  const int inside = Add("MoveRocksNext");  // deep in MoveRocks, past a rock's move
  bool stopped = false;
  for (int tick = 0; tick < 400 && !stopped; ++tick) stopped = RunTick(30000, false).stopped;
  ASSERT_TRUE(stopped);
  // The loop's fourth call, CALL MoveRocks, is at GameLoop+0AH.
  const int call = Symbols().Find("GameLoop")->value + 0x0A;
  const std::vector<std::string> stack = CallStackLines();
  ASSERT_EQ(stack.size(), 2u);
  EXPECT_EQ(stack[1], "#1  " + HexText(call, 4) + "  GameLoop+0AH");
  RemovePoint(inside);

  StepOut();
  ASSERT_TRUE(RunTick(30000, true).stopped);
  EXPECT_EQ(LastStop().kind, StopKind::kStepOut);
  EXPECT_EQ(CpuState.pc, call + 3);
  EXPECT_EQ(CallStackLines(),
            std::vector<std::string>{"#0  " + HexText(call + 3, 4) + "  GameLoop+0DH"});
}

}  // namespace
