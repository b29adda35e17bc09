// The checked run (host/debug/CheckedRun.h): the same machine as Execute whatever it checks, one
// instruction in Execute(1)'s sense at a time, the accesses it notes, the call frames it keeps
// and the counts of a profiled run.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <span>
#include <string>
#include <tuple>
#include <vector>

#include "TestMachine.h"
#include "host/debug/CheckedRun.h"
#include "machine/ImageFiles.h"

namespace {

class CheckedRun : public TestMachine {
 protected:
  void SetUp() override {
    TestMachine::SetUp();
    ResetCheckedRun();
  }
  void TearDown() override {
    ResetCheckedRun();
    TestMachine::TearDown();
  }

  // Runs slices with `run` from the state `start` gives, and returns the machine and the
  // messages shown.
  static std::int32_t Checked(std::int32_t budget) { return RunChecked(budget); }
  static std::int32_t Counted(std::int32_t budget) {
    return RunChecked(budget, {.countInstructions = true});
  }
  template <typename Start>
  static std::pair<MachineState, std::vector<std::string>> RunSlices(
      Start start, std::int32_t (*run)(std::int32_t), const std::vector<std::int32_t>& budgets) {
    start();
    messages().clear();
    for (const std::int32_t budget : budgets) run(budget);
    return {MachineState::Take(), messages()};
  }
};

// The demo in play and random bytes (every page, unknown opcodes, ports, the display windows,
// self-modifying code): the checked run, plain and profiled, leaves exactly what Execute
// leaves, and so it does in the demo with a stop and a watch set where nothing reaches them.
TEST_F(CheckedRun, LeavesWhatExecuteLeaves) {
  const std::function<void()> demo = [] {
    ZeroMachine();
    LoadImages(DEMO_ROM, DEMO_CODE);
    ResetCpu();
    keyQueue = "NN";
    memory[kFireLatch] = kFireHeld;
  };
  const std::function<void()> randomBytes = [] {
    ZeroMachine();
    std::mt19937 bytes(18);
    for (std::uint8_t& b : memory) b = static_cast<std::uint8_t>(bytes());
    ResetCpu();
    CpuState.sp = 0x8000;
    keyQueue = "NRNRNRNR";
  };
  static constexpr std::int32_t kOdd[] = {30000, 7, 0, 199000, -5, 1, 4, 30001};
  std::vector<std::int32_t> budgets;
  budgets.reserve(160);
  for (int tick = 0; tick < 160; ++tick) budgets.push_back(kOdd[tick % std::size(kOdd)]);

  for (const auto& start : {demo, randomBytes}) {
    const auto ordinary = RunSlices(start, Execute, budgets);
    ASSERT_NE(ordinary.first.registers[21], 0);  // it ran (PC moved)
    EXPECT_TRUE(RunSlices(start, Checked, budgets) == ordinary) << "nothing checked";

    EXPECT_TRUE(RunSlices(start, Counted, budgets) == ordinary) << "counting instructions";

    SetProfiling({.countByAddress = true});
    const std::int64_t clockBefore = CheckedClock().tStates;
    EXPECT_TRUE(RunSlices(start, Checked, budgets) == ordinary) << "profiled";
    // Every T-state that ran is counted at the address of its instruction.
    std::uint64_t counted = 0;
    for (int address = 0; address < 0x10000; ++address) counted += TStateCountAt(address);
    EXPECT_EQ(counted, static_cast<std::uint64_t>(CheckedClock().tStates - clockBefore));
    ResetCheckedRun();
  }
  SetStopBits(0x0C00, 1, true);                              // a display cell, never executed
  SetWatch(0xF000, 0xFFFF, kWatchRead | kWatchWrite, true);  // past the game's code
  EXPECT_TRUE(RunSlices(demo, Checked, budgets) == RunSlices(demo, Execute, budgets));
  EXPECT_EQ(AccessCount(), 0);
}

// A T-state limit of 1 ends the call after exactly one instruction, as Execute(1) counts them:
// one repetition of a block repeat, a HALT idling to the end of the budget, a DD prefix given
// back as a step of its own.
TEST_F(CheckedRun, ALimitOfOneRunsOneInstruction) {
  Load(0x4000, {0x01, 0x03, 0x00,  // LD BC,3
                0xED, 0xB0,        // LDIR
                0xDD, 0x00,        // DD given back, then NOP
                0x76,              // HALT
                0x00});
  CpuState.hl = 0x6000;
  CpuState.de = 0x7000;
  CpuState.pc = 0x4000;
  CheckedLimits limits{.tStateLimit = 1};
  struct Step {
    int pc;
    std::int32_t tStates;
  };
  const Step steps[] = {{0x4003, 10}, {0x4003, 21}, {0x4003, 21}, {0x4005, 16},
                        {0x4006, 4},  {0x4007, 4},  {0x4008, 100}};
  for (const Step& step : steps) {
    // The HALT idles out what is left of a budget of 100 after the 0 T-states before it.
    EXPECT_EQ(RunChecked(100, limits), step.tStates) << std::hex << step.pc;
    EXPECT_EQ(CpuState.pc, step.pc);
    EXPECT_EQ(LastStops(), step.tStates < 100 ? kStoppedAtTime : 0);
  }
  // 0 runs nothing, the stop map stops before the instruction, resume passes it once.
  limits.tStateLimit = 0;
  EXPECT_EQ(RunChecked(100, limits), 0);
  EXPECT_EQ(LastStops(), kStoppedAtTime);
  limits.tStateLimit = kNoTStateLimit;
  SetStopBits(0x4008, 1, true);
  EXPECT_EQ(RunChecked(100, limits), 0);
  EXPECT_EQ(LastStops(), kStoppedAtMap);
  limits.resume = true;
  EXPECT_EQ(RunChecked(8, limits), 8);
  EXPECT_EQ(LastStops(), 0);
}

// The profiled counts: each instruction start and its T-states at its address, each
// repetition of a block instruction one of them.
TEST_F(CheckedRun, ProfiledRunsCountByAddress) {
  Load(0x4000, {0x06, 0x03,        // LD B,3
                0x10, 0xFE,        // DJNZ $: 13, 13, 8
                0x01, 0x02, 0x00,  // LD BC,2
                0xED, 0xB0,        // LDIR: 21, 16
                0x18, 0xFE});      // JR $
  CpuState.pc = 0x4000;
  SetProfiling({.countByAddress = true});
  SetStopBits(0x4009, 1, true);
  EXPECT_EQ(RunChecked(1000), 7 + 34 + 10 + 37);
  const std::pair<int, std::pair<int, int>> expected[] = {
      {0x4000, {1, 7}}, {0x4002, {3, 34}}, {0x4004, {1, 10}}, {0x4007, {2, 37}}};
  for (const auto& [address, counts] : expected) {
    EXPECT_EQ(InstructionCountAt(address), static_cast<std::uint64_t>(counts.first))
        << std::hex << address;
    EXPECT_EQ(TStateCountAt(address), static_cast<std::uint64_t>(counts.second))
        << std::hex << address;
  }
  EXPECT_EQ(InstructionCountAt(0x4009), 0u);
}

// The frames follow CALL and RST, RET, RET cc, RETI and RETN, and let go of the calls the
// program leaves another way.
TEST_F(CheckedRun, CallFramesFollowTheProgram) {
  Load(0x4000, {0xCD, 0x00, 0x50,  // 4000 CALL 5000h
                0x76});            // 4003 HALT
  Load(0x5000, {0xFF,              // 5000 RST 38h
                0xC0,              // 5001 RET NZ
                0x76});
  Load(0x0038, {0xCD, 0x00, 0x60,  // 0038 CALL 6000h
                0xED, 0x4D});      // 003B RETI
  Load(0x6000, {0x3E, 0x01,        // 6000 LD A,1
                0xED, 0x45});      // 6002 RETN
  CpuState.pc = 0x4000;
  CpuState.sp = 0x8000;
  SetStopBits(0x6002, 1, true);
  RunChecked(1000);
  const std::span<const CallFrame> frames = CallFrames();
  ASSERT_EQ(frames.size(), 3u);
  const CallFrame& inner = frames[2];
  EXPECT_EQ(inner.site, 0x0038);
  EXPECT_EQ(inner.target, 0x6000);
  EXPECT_EQ(inner.returnAddress, 0x003B);
  EXPECT_EQ(inner.slot, 0x7FFA);
  EXPECT_EQ(frames[1].site, 0x5000);
  EXPECT_EQ(frames[1].returnAddress, 0x5001);
  EXPECT_EQ(frames[0].site, 0x4000);
  CpuState.flagZ = 0;  // RET NZ returns
  RunChecked(1000, {.resume = true});
  EXPECT_EQ(CpuState.pc, 0x4004);  // past the HALT at 4003
  EXPECT_EQ(CallFrames().size(), 0u);
}

struct LeavingCase {
  const char* name;
  std::vector<int> code;  // at 5000h, called from 4000h with SP = 8000h
  int frames;             // left once the code reaches the HALT
};

class FramesLeft : public CheckedRun, public ::testing::WithParamInterface<LeavingCase> {};

TEST_P(FramesLeft, WhenTheProgramMovesSP) {
  const LeavingCase& c = GetParam();
  Load(0x4000, {0xCD, 0x00, 0x50, 0x76});  // CALL 5000h / HALT
  for (std::size_t i = 0; i < c.code.size(); ++i) memory[0x5000 + i] = c.code[i];
  CpuState.pc = 0x4000;
  CpuState.sp = 0x8000;
  RunChecked(2000);
  ASSERT_EQ(memory[(CpuState.pc - 1) & 0xFFFF], 0x76) << "the code reached a HALT";
  DropLeftCallFrames(CpuState.sp);
  EXPECT_EQ(CallFrames().size(), static_cast<std::size_t>(c.frames));
}

INSTANTIATE_TEST_SUITE_P(
    Programs, FramesLeft,
    ::testing::Values(LeavingCase{"returns", {0xC9}, 0}, LeavingCase{"still inside", {0x76}, 1},
                      // POP HL drops the return address; JP (HL) goes back without a return.
                      LeavingCase{"pops its return address", {0xE1, 0xE9}, 0},
                      // LD SP,8000h throws the whole stack away, then jumps back.
                      LeavingCase{"reloads SP", {0x31, 0x00, 0x80, 0xC3, 0x03, 0x40}, 0},
                      // PUSH of an address and RET to it: a return through an address the program
                      // pushed pops no frame; the routine is still open.
                      LeavingCase{"returns through a pushed address",
                                  {0x21, 0x08, 0x50, 0xE5, 0xC9, 0x00, 0x00, 0x00, 0x76},
                                  1},
                      // A nested call whose routine drops its own return address and returns to the
                      // outer caller: both frames go.
                      LeavingCase{
                          "returns two levels up", {0xCD, 0x04, 0x50, 0x76, 0xE1, 0xC9}, 0}),
    NameOfCase{});

// The run has a loop for each thing it may be asked (nothing but stops and frames; watches;
// counting the instructions; profiling), and a call or return its loop leaves to be noted out of
// line goes on in a loop entered again. On the same programs (the demo; calls that leave their
// frames every way, and recursion past the frames kept) they keep the same frames, at every
// slice, and count the same instructions.
TEST_F(CheckedRun, EveryLoopKeepsTheSameFrames) {
  struct Program {
    const char* name;
    std::function<void()> start;
  };
  const std::vector<Program> programs = {
      {"demo",
       [] {
         ZeroMachine();
         LoadImages(DEMO_ROM, DEMO_CODE);
         ResetCpu();
         keyQueue = "NNNN";
       }},
      {"leaving",
       [] {
         ZeroMachine();
         // 4000: CALL 5000h, RST 8, CALL 5010h, CALL 5020h, JR 4000h
         Load(0x4000, {0xCD, 0x00, 0x50, 0xCF, 0xCD, 0x10, 0x50, 0xCD, 0x20, 0x50, 0x18, 0xF4});
         Load(0x0008, {0xC9});                  // RET
         Load(0x5000, {0xCD, 0x04, 0x50, 0xC9,  // a nested call that returns two levels up
                       0xE1, 0xC9});
         Load(0x5010, {0xE1, 0xE9});              // POP HL, JP (HL): no return
         Load(0x5020, {0x21, 0x27, 0x50, 0xE5,    // a return through a pushed address, then
                       0xC9, 0x00, 0x00, 0xC9});  // its own return
         ResetCpu();
         CpuState.pc = 0x4000;
         CpuState.sp = 0x8000;
       }},
      {"recursion",
       [] {
         ZeroMachine();
         Load(0x4000, {0xCD, 0x00, 0x40});  // CALL 4000h, for ever
         ResetCpu();
         CpuState.pc = 0x4000;
       }},
  };
  struct Slice {
    std::vector<CallFrame> frames;
    std::int64_t lost;
    int pc;
  };
  const auto frameFields = [](const CallFrame& f) {
    return std::tuple(f.site, f.returnAddress, f.target, f.slot, f.caller);
  };
  // Slices short enough that the recursion passes the frames kept several times.
  const auto runSlices = [&](const Program& program, const CheckedLimits& limits) {
    program.start();
    ClearCallFrames();
    std::vector<Slice> slices;
    for (int slice = 0; slice < 60; ++slice) {
      RunChecked(slice % 3 == 0 ? 5000 : 17 * 101, limits);
      const std::span<const CallFrame> frames = CallFrames();
      slices.push_back({{frames.begin(), frames.end()}, FramesLost(), CpuState.pc});
    }
    return slices;
  };
  const auto sameSlices = [&](const std::vector<Slice>& a, const std::vector<Slice>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
      if (a[i].lost != b[i].lost || a[i].pc != b[i].pc ||
          a[i].frames.size() != b[i].frames.size()) {
        return false;
      }
      for (std::size_t f = 0; f < a[i].frames.size(); ++f) {
        if (frameFields(a[i].frames[f]) != frameFields(b[i].frames[f])) return false;
      }
    }
    return true;
  };
  for (const Program& program : programs) {
    SCOPED_TRACE(program.name);
    const std::vector<Slice> plain = runSlices(program, {});
    ASSERT_TRUE(std::any_of(plain.begin(), plain.end(),
                            [](const Slice& slice) { return !slice.frames.empty(); }));
    // A watch where the program never reads or writes: the watching loop, and no stop.
    int untouched = 0x10000;
    while (--untouched > 0 && (readMap[untouched] || writeMap[untouched])) {
    }
    const std::int64_t counted = InstructionsRun();
    EXPECT_TRUE(sameSlices(runSlices(program, {.countInstructions = true}), plain)) << "counted";
    const std::int64_t instructions = InstructionsRun() - counted;
    EXPECT_GT(instructions, 0);
    SetWatch(untouched, untouched, kWatchRead | kWatchWrite, true);
    EXPECT_TRUE(sameSlices(runSlices(program, {}), plain)) << "watched";
    EXPECT_EQ(AccessCount(), 0);
    SetProfiling({.countByAddress = true});
    const std::int64_t before = InstructionsRun();
    EXPECT_TRUE(sameSlices(runSlices(program, {}), plain)) << "profiled";
    EXPECT_EQ(InstructionsRun() - before, instructions);
    ResetCheckedRun();
  }
}

// The watching loops note accesses on two paths: the profiled one in the loop, the others out
// of it. Both note the same accesses, in the same order, and leave the same machine: bytes and
// words, watched and not, in the display windows, across the windows' edge and round 0xFFFF.
TEST_F(CheckedRun, EveryWatchingLoopNotesTheSameAccesses) {
  const auto start = [] {
    ZeroMachine();
    Load(0x4000, {0x2A, 0xFF, 0xFF,  // LD HL,(FFFFh)   a word round the top, both bytes watched
                  0x22, 0xFF, 0x0B,  // LD (0BFFh),HL   across the windows' edge
                  0x22, 0x00, 0x50,  // LD (5000h),HL   a watched word
                  0x3A, 0x01, 0x50,  // LD A,(5001h)    a watched byte
                  0x32, 0x00, 0x0C,  // LD (0C00h),A    a watched display cell
                  0x3A, 0x00, 0x0C,  // LD A,(0C00h)    read back, not watched for reading
                  0xE5, 0xD1,        // PUSH HL, POP DE on the watched stack
                  0x23,              // INC HL
                  0x18, 0xEB});      // JR 4000h
    memory[0xFFFF] = 0x12;
    memory[0x0000] = 0x34;
    ResetCpu();
    CpuState.pc = 0x4000;
    CpuState.sp = 0x5002;
    SetWatch(0xFFFF, 0xFFFF, kWatchRead | kWatchWrite, true);
    SetWatch(0x0000, 0x0000, kWatchRead, true);
    SetWatch(0x0C00, 0x0C00, kWatchWrite, true);
    SetWatch(0x0BFF, 0x0BFF, kWatchWrite, true);
    SetWatch(0x5000, 0x5001, kWatchRead | kWatchWrite, true);
  };
  using Noted = std::tuple<AccessKind, int, int, int, int>;
  const auto run = [&] {
    start();
    std::vector<std::vector<Noted>> calls;
    for (int call = 0; call < 40; ++call) {
      RunChecked(20000);
      std::vector<Noted> notes;
      for (const AccessNote& n : NotedAccesses()) {
        notes.emplace_back(n.kind, n.address, n.before, n.after, n.instruction);
      }
      calls.push_back(notes);
    }
    return std::pair(calls, MachineState::Take());
  };
  const auto watched = run();
  ASSERT_EQ(watched.first[0],
            (std::vector<Noted>{{AccessKind::kRead, 0xFFFF, 0x12, 0x12, 0x4000},
                                {AccessKind::kRead, 0x0000, 0x34, 0x34, 0x4000}}));
  SetProfiling({.countByAddress = true});
  EXPECT_TRUE(run() == watched);
}

// Deep recursion keeps the innermost frames and counts the outer ones it gave up.
TEST_F(CheckedRun, DeepRecursionKeepsTheInnerFrames) {
  Load(0x4000, {0xCD, 0x00, 0x40});  // CALL 4000h, for ever
  CpuState.pc = 0x4000;
  CpuState.sp = 0x0000;
  RunChecked(1000000, {.tStateLimit = 17 * (kMaxCallFrames + 10)});
  EXPECT_EQ(static_cast<std::int64_t>(CallFrames().size()) + FramesLost(), kMaxCallFrames + 10);
  EXPECT_GT(FramesLost(), 0);
  EXPECT_EQ(CallFrames().back().slot, CpuState.sp);
}

// A profiled run counts a call at its site as it returns, with both clocks: the frame's
// stamps are its call's, so its inclusive T-states and instructions are the return's stamps
// less those. A return to a site that counts another caller is logged instead, and a full
// log ends the call for the host to empty.
TEST_F(CheckedRun, CallsCarryTheClocks) {
  Load(0x4000, {0xCD, 0x00, 0x50,  // 4000 CALL 5000h (17)
                0x18, 0xFE});      // 4003 JR $
  Load(0x5000, {0x3E, 0x01,        // LD A,1 (7)
                0xC9});            // RET (10)
  Load(0x5100, {0x3E, 0x01,        // the same routine once more
                0xC9});
  CpuState.pc = 0x4000;
  CpuState.sp = 0x8000;
  SetCheckedClock({1000, 50});
  CallEvent log[1];
  SetProfiling({.events = log, .eventCapacity = 1});
  EXPECT_EQ(RunChecked(34), 34);
  EXPECT_EQ(LastStops(), 0);
  EXPECT_EQ(TakeLogs().eventCount, 0);
  const CallCounts& site = CallCountsAt(0x4000);
  EXPECT_EQ(site.caller, kTopLevel);
  EXPECT_EQ(site.target, 0x5000);
  EXPECT_EQ(site.calls, 1u);
  EXPECT_EQ(site.tStates, 7u + 10);
  EXPECT_EQ(site.instructions, 2u);
  EXPECT_EQ(CheckedClock().tStates, 1000 + 34);
  EXPECT_EQ(CheckedClock().instructions, 50 + 3);

  memory[0x4002] = 0x51;  // the same site calls another target than the one it counts
  CpuState.pc = 0x4000;
  EXPECT_EQ(RunChecked(100), 34);
  EXPECT_EQ(LastStops(), kStoppedByEvents);
  ASSERT_EQ(TakeLogs().eventCount, 1);
  EXPECT_EQ(log[0].kind, CallEvent::kReturn);
  EXPECT_EQ(log[0].frame.site, 0x4000);
  EXPECT_EQ(log[0].frame.target, 0x5100);
  EXPECT_EQ(log[0].frame.caller, kTopLevel);
  EXPECT_EQ(log[0].frame.calledAt, 1034 + 17);
  EXPECT_EQ(log[0].frame.calledAtInstruction, 53 + 1);
  EXPECT_EQ(log[0].at - log[0].frame.calledAt, 7 + 10);
  EXPECT_EQ(log[0].atInstruction - log[0].frame.calledAtInstruction, 2);
  EXPECT_EQ(site.calls, 1u);

  // Calls made at or before the clock SetCallsCountedAfter gives are counted nowhere.
  SetCallsCountedAfter(CheckedClock().tStates + 17);
  CpuState.pc = 0x4000;
  EXPECT_EQ(RunChecked(100), 34 + 6 * 12);  // JR $ goes round to the budget
  EXPECT_EQ(TakeLogs().eventCount, 0);
  EXPECT_EQ(site.calls, 1u);
}

// The return slot ends the call after the return that pops it, not after a deeper one.
TEST_F(CheckedRun, ReturnSlotEndsTheCallAfterThatReturn) {
  Load(0x5000, {0xCD, 0x00, 0x60,  // 5000 CALL 6000h
                0xC9});            // 5003 RET: the routine returns
  Load(0x6000, {0xC9});            // a deeper routine
  Load(0x4000, {0x18, 0xFE});      // JR $, where 5000h returns to
  CpuState.pc = 0x5000;
  CpuState.sp = 0x7FFE;
  memory[0x7FFE] = 0x00;
  memory[0x7FFF] = 0x40;
  SetReturnSlot(0x7FFE);
  EXPECT_EQ(RunChecked(1000), 17 + 10 + 10);
  EXPECT_EQ(LastStops(), kStoppedByReturn);
  EXPECT_EQ(CpuState.pc, 0x4000);
}

}  // namespace
