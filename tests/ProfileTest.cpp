// The profiler (host/profile/Profile.h) on small programs whose costs are known: what it counts at
// each address, in each routine and on each call edge, inclusive and exclusive; that the
// demo's profile adds up; and that off, or in a part that is not live, it counts nothing and
// the ticks are what they were.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "TestMachine.h"
#include "host/debug/BreakpointRunner.h"
#include "host/examine/SymbolTable.h"
#include "host/profile/Profile.h"
#include "machine/ImageFiles.h"

namespace {

struct Bytes {
  int address;
  std::vector<int> bytes;
};

struct Label {
  const char* name;
  int address;
  bool label = true;  // false: a constant, as a name in capitals is read
};

struct RoutineCost {
  const char* name;
  std::uint64_t selfTStates;
  std::uint64_t selfInstructions;
  std::uint64_t inclusiveTStates;
  std::uint64_t calls;
};

struct EdgeCost {
  const char* caller;
  int site;
  const char* callee;
  std::uint64_t calls;
  std::uint64_t tStates;  // inclusive
  std::uint64_t instructions;
};

struct ProgramCase {
  const char* name;
  std::vector<Bytes> code;  // started at 4000 with SP = 8000, HL = 6000, DE = 7000
  std::vector<Label> labels;
  int end;                            // the run stops before the instruction there
  std::vector<RoutineCost> routines;  // in the report's order: most T-states first
  std::vector<EdgeCost> edges;        // in the report's order
};

class Profiler : public TestMachine {
 protected:
  void TearDown() override {
    StopProfile();
    ClearProfile();
    ClearPoints();
    Symbols().Clear();
    TestMachine::TearDown();
  }

  // Runs the program profiled until it reaches `end`, in ticks of `budget`.
  static ProfileReport Profile(const ProgramCase& c, std::int32_t budget = 199000) {
    for (const Bytes& bytes : c.code) {
      for (std::size_t i = 0; i < bytes.bytes.size(); ++i) {
        memory[bytes.address + i] = static_cast<std::uint8_t>(bytes.bytes[i]);
      }
    }
    for (const Label& label : c.labels) Symbols().Add(label.name, label.address, label.label);
    CpuState.pc = 0x4000;
    CpuState.sp = 0x8000;
    CpuState.hl = 0x6000;
    CpuState.de = 0x7000;
    SetBreakpoint(c.end, true);
    ClearProfile();
    StartProfile();
    for (int tick = 0; tick < 100 && !RunTick(budget, false).stopped; ++tick) {
    }
    EXPECT_EQ(CpuState.pc, c.end) << "the run reached its end";
    return MakeProfileReport();
  }

  static const ProfileRoutine* Find(const ProfileReport& report, const std::string& name) {
    for (const ProfileRoutine& routine : report.routines) {
      if (routine.name == name) return &routine;
    }
    return nullptr;
  }
};

// CALL Outer and CALL Leaf from the top level; Outer calls Leaf too, then copies 3 bytes with
// LDIR (21 + 21 + 16). Leaf is LD A,1 (7) and RET (10).
const std::vector<Bytes> kNested = {{0x4000,
                                     {0xCD, 0x00, 0x50,  // 4000 CALL Outer   17
                                      0xCD, 0x10, 0x50,  // 4003 CALL Leaf    17
                                      0x18, 0xFE}},      // 4006 JR $         (the end)
                                    {0x5000,
                                     {0xCD, 0x10, 0x50,  // 5000 CALL Leaf    17
                                      0x01, 0x03, 0x00,  // 5003 LD BC,3      10
                                      0xED, 0xB0,        // 5006 LDIR         58 in 3 repetitions
                                      0xC9}},            // 5008 RET          10
                                    {0x5010, {0x3E, 0x01, 0xC9}}};  // 5010 LD A,1 / RET 17

// Leaf called straight and through Tail, which jumps into it, 3 x 256 times in turn: the
// addresses of Leaf run in two routines, which take them over from each other 4 times a
// round, filling the count log three times over.
const std::vector<Bytes> kShared = {
    {0x4000,
     {0x0E, 0x03,                   // 4000 LD C,3       7
      0x06, 0x00,                   // 4002 LD B,0       7 x 3
      0xCD, 0x10, 0x50,             // 4004 CALL Leaf    17 x 768
      0xCD, 0x20, 0x50,             // 4007 CALL Tail    17 x 768
      0x10, 0xF8,                   // 400A DJNZ 4004    (255 x 13 + 8) x 3
      0x0D,                         // 400C DEC C        4 x 3
      0x20, 0xF3,                   // 400D JR NZ,4002   12 + 12 + 7
      0x18, 0xFE}},                 // 400F JR $         (the end)
    {0x5010, {0x3E, 0x01, 0xC9}},   // Leaf: 17
    {0x5020, {0xC3, 0x10, 0x50}}};  // Tail: JP Leaf 10, then Leaf's 17

// Helper calls Leaf; Main calls Helper, then Tail, which jumps to Helper: Helper's CALL Leaf
// runs in two routines, so its site makes calls from each.
const std::vector<Bytes> kSharedSite = {{0x4000,
                                         {0xCD, 0x30, 0x50,  // 4000 CALL Helper  17
                                          0xCD, 0x20, 0x50,  // 4003 CALL Tail    17
                                          0x18, 0xFE}},      // 4006 JR $         (the end)
                                        {0x5010, {0x3E, 0x01, 0xC9}},  // Leaf: 17
                                        {0x5020, {0xC3, 0x30, 0x50}},  // Tail: JP Helper 10
                                        {0x5030,
                                         {0xCD, 0x10, 0x50,  // 5030 CALL Leaf    17
                                          0xC9}}};           // 5033 RET          10

const std::vector<Label> kNestedLabels = {{"Main", 0x4000}, {"Outer", 0x5000}, {"Leaf", 0x5010}};

const ProgramCase kPrograms[] = {
    {"nested calls, a routine called from two sites, an LDIR",
     kNested,
     kNestedLabels,
     0x4006,
     {{"Outer", 95, 6, 112, 1}, {"Leaf", 34, 4, 34, 2}, {"Main", 34, 2, 163, 0}},
     {{"Outer", 0x5000, "Leaf", 1, 17, 2},
      {"Main", 0x4000, "Outer", 1, 112, 8},
      {"Main", 0x4003, "Leaf", 1, 17, 2}}},
    // Call targets without a label are sub_XXXX; code in no call without one below it is
    // top_level.
    {"no names",
     kNested,
     {},
     0x4006,
     {{"sub_5000", 95, 6, 112, 1}, {"sub_5010", 34, 4, 34, 2}, {"top_level", 34, 2, 163, 0}},
     {{"sub_5000", 0x5000, "sub_5010", 1, 17, 2},
      {"top_level", 0x4000, "sub_5000", 1, 112, 8},
      {"top_level", 0x4003, "sub_5010", 1, 17, 2}}},
    // A label inside a routine is no routine of its own; one in code that runs in no call
    // is, from there on.
    {"labels inside",
     kNested,
     {{"Main", 0x4000}, {"Outer", 0x5000}, {"Leaf", 0x5010}, {"Copy", 0x5006}, {"Then", 0x4003}},
     0x4006,
     {{"Outer", 95, 6, 112, 1},
      {"Leaf", 34, 4, 34, 2},
      {"Main", 17, 1, 129, 0},
      {"Then", 17, 1, 34, 0}},
     {{"Outer", 0x5000, "Leaf", 1, 17, 2},
      {"Main", 0x4000, "Outer", 1, 112, 8},
      {"Then", 0x4003, "Leaf", 1, 17, 2}}},
    {"a routine's code run by another that jumps into it",
     kShared,
     {{"Main", 0x4000}, {"Leaf", 0x5010}, {"Tail", 0x5020}},
     0x400F,
     {{"Main", 7 + 3 * 7 + 768 * 34 + 3 * (255 * 13 + 8) + 3 * 4 + 31, 1 + 3 + 1536 + 768 + 3 + 3,
       36152 + 768 * 17 + 768 * 27, 0},
      {"Tail", 768 * 27, 768 * 3, 768 * 27, 768},
      {"Leaf", 768 * 17, 768 * 2, 768 * 17, 768}},
     {{"Main", 0x4004, "Leaf", 768, 768 * 17, 768 * 2},
      {"Main", 0x4007, "Tail", 768, 768 * 27, 768 * 3}}},
    {"a call site in code that two routines run",
     kSharedSite,
     {{"Main", 0x4000}, {"Leaf", 0x5010}, {"Tail", 0x5020}, {"Helper", 0x5030}},
     0x4006,
     {{"Tail", 10 + 17 + 10, 3, 54, 1},
      {"Leaf", 34, 4, 34, 2},
      {"Main", 34, 2, 34 + 44 + 54, 0},
      {"Helper", 17 + 10, 2, 44, 1}},
     {{"Tail", 0x5030, "Leaf", 1, 17, 2},
      {"Main", 0x4000, "Helper", 1, 44, 4},
      {"Main", 0x4003, "Tail", 1, 54, 5},
      {"Helper", 0x5030, "Leaf", 1, 17, 2}}},
    // A routine's entry named in capitals, as the firmware's entry points are (FW_PRINT_STRING):
    // what is called is code, so the name is the routine's.
    {"routines named in capitals",
     kNested,
     {{"Main", 0x4000}, {"OUTER", 0x5000, false}, {"LEAF", 0x5010, false}},
     0x4006,
     {{"OUTER", 95, 6, 112, 1}, {"LEAF", 34, 4, 34, 2}, {"Main", 34, 2, 163, 0}},
     {{"OUTER", 0x5000, "LEAF", 1, 17, 2},
      {"Main", 0x4000, "OUTER", 1, 112, 8},
      {"Main", 0x4003, "LEAF", 1, 17, 2}}},
};

void PrintTo(const ProgramCase& c, std::ostream* out) {
  *out << c.name;
}

class ProfiledPrograms : public Profiler, public ::testing::WithParamInterface<ProgramCase> {};

TEST_P(ProfiledPrograms, CountRoutinesAndCalls) {
  const ProgramCase& c = GetParam();
  const ProfileReport report = Profile(c);
  ASSERT_EQ(report.routines.size(), c.routines.size());
  ProfileCost total;
  for (std::size_t i = 0; i < c.routines.size(); ++i) {
    const RoutineCost& expected = c.routines[i];
    const ProfileRoutine& routine = report.routines[i];
    EXPECT_EQ(routine.name, expected.name);
    EXPECT_EQ(routine.self, (ProfileCost{expected.selfTStates, expected.selfInstructions}))
        << routine.name;
    EXPECT_EQ(routine.inclusive.tStates, expected.inclusiveTStates) << routine.name;
    EXPECT_EQ(routine.calls, expected.calls) << routine.name;
    total += routine.self;
  }
  EXPECT_EQ(report.total, total);
  ASSERT_EQ(report.calls.size(), c.edges.size());
  for (std::size_t i = 0; i < c.edges.size(); ++i) {
    const EdgeCost& expected = c.edges[i];
    const ProfileCall& call = report.calls[i];
    EXPECT_EQ(report.routines[call.caller].name, expected.caller);
    EXPECT_EQ(call.site, expected.site);
    EXPECT_EQ(report.routines[call.callee].name, expected.callee);
    EXPECT_EQ(call.calls, expected.calls);
    EXPECT_EQ(call.inclusive, (ProfileCost{expected.tStates, expected.instructions}));
  }
}

INSTANTIATE_TEST_SUITE_P(Programs, ProfiledPrograms, ::testing::ValuesIn(kPrograms), NameOfCase{});

// By address: each instruction begun there (each repetition of the LDIR) and its T-states,
// over all routines; in a routine, what ran there in it.
TEST_F(Profiler, CountsByAddress) {
  // LD B,10 / NOP / DJNZ back to the NOP / JR $: 10 rounds of 4 + 13, the last DJNZ 8.
  ProgramCase loop{"loop", {{0x4000, {0x06, 0x0A, 0x00, 0x10, 0xFD, 0x18, 0xFE}}}, {}, 0x4005, {},
                   {}};
  ProfileReport report = Profile(loop);
  const std::pair<int, ProfileCost> loopLines[] = {
      {0x4000, {7, 1}}, {0x4002, {40, 10}}, {0x4003, {9 * 13 + 8, 10}}};
  ASSERT_EQ(report.routines.size(), 1u);
  EXPECT_EQ(report.routines[0].lines.size(), std::size(loopLines));
  for (const auto& [address, cost] : loopLines) {
    EXPECT_EQ(report.routines[0].lines[address], cost) << std::hex << address;
    EXPECT_EQ(ProfileTStatesAt(address), cost.tStates);
    EXPECT_EQ(ProfileInstructionsAt(address), cost.instructions);
  }
  EXPECT_EQ(report.routines[0].hottest, 0x4003);
  EXPECT_EQ(report.total, (ProfileCost{172, 21}));
  EXPECT_EQ(ProfileInstructionsAt(0x4005), 0u);  // stopped before it

  report = Profile(kPrograms[0]);
  EXPECT_EQ(Find(report, "Outer")->lines.at(0x5006), (ProfileCost{58, 3}));
  EXPECT_EQ(Find(report, "Outer")->hottest, 0x5006);
  EXPECT_EQ(Find(report, "Leaf")->lines.at(0x5012), (ProfileCost{20, 2}));
  EXPECT_EQ(ProfileHottestTStates(), 58u);

  // The same address in two routines: each has what ran there in it, the address all of it.
  ClearPoints();
  report = Profile(kPrograms[3]);
  EXPECT_EQ(Find(report, "Leaf")->lines.at(0x5010), (ProfileCost{768 * 7, 768}));
  EXPECT_EQ(Find(report, "Tail")->lines.at(0x5010), (ProfileCost{768 * 7, 768}));
  EXPECT_EQ(Find(report, "Tail")->lines.at(0x5020), (ProfileCost{768 * 10, 768}));
  EXPECT_EQ(ProfileTStatesAt(0x5010), 1536u * 7);
}

// A call still open when the report is made counts up to then; one made before the profile
// began is no edge, though the code it runs is counted.
TEST_F(Profiler, OpenCallsAndCallsFromBefore) {
  ProgramCase insideLeaf = kPrograms[0];
  insideLeaf.end = 0x5012;  // at Leaf's RET, called from Outer
  ProfileReport report = Profile(insideLeaf);
  ASSERT_EQ(report.calls.size(), 2u);  // Main's (17, first by name) before Outer's (17)
  EXPECT_EQ(report.routines[report.calls[0].callee].name, "Outer");
  EXPECT_EQ(report.calls[0].inclusive, (ProfileCost{17 + 7, 2}));
  EXPECT_EQ(report.routines[report.calls[1].callee].name, "Leaf");
  EXPECT_EQ(report.calls[1].inclusive, (ProfileCost{7, 1}));

  ClearProfile();  // the two calls are open from before now
  ClearPoints();
  SetBreakpoint(0x4006, true);
  RunTick(1000, true);
  report = MakeProfileReport();
  ASSERT_EQ(report.calls.size(), 1u);  // only Main's second CALL Leaf
  EXPECT_EQ(report.calls[0].site, 0x4003);
  EXPECT_EQ(report.total, (ProfileCost{10 + 10 + 58 + 10 + 17 + 17, 1 + 1 + 3 + 1 + 1 + 2}));
  ASSERT_NE(Find(report, "Outer"), nullptr);
  EXPECT_EQ(Find(report, "Outer")->calls, 0u);
}

// Off, the tick is Execute itself again and nothing is counted; a part that is not live (a
// replay of history) counts nothing either; either way the machine is left as by Execute.
TEST_F(Profiler, CountsOnlyLiveTicksWhileOn) {
  const auto demo = [] {
    ZeroMachine();
    LoadImages(DEMO_ROM, DEMO_CODE);
    ResetCpu();
    keyQueue = "NN";
  };
  demo();
  for (int tick = 0; tick < 60; ++tick) Execute(30000);
  const MachineState plain = MachineState::Take();

  demo();
  ClearProfile();
  StartProfile();
  for (int tick = 0; tick < 30; ++tick) RunTick(30000, false);
  StopProfile();
  const ProfileReport counted = MakeProfileReport();
  EXPECT_EQ(counted.ticks, 30);
  const std::int64_t clock = CheckedClock().tStates;
  for (int tick = 0; tick < 30; ++tick) RunTick(30000, false);
  EXPECT_TRUE(MachineState::Take() == plain);
  EXPECT_EQ(CheckedClock().tStates, clock) << "Execute ran the ticks";
  EXPECT_EQ(MakeProfileReport().total, counted.total);

  StartProfile();
  TickPart replay;
  replay.budget = 30000;
  replay.points = PointMode::kOff;
  RunTickPart(replay);
  const ProfileReport afterReplay = MakeProfileReport();
  EXPECT_EQ(afterReplay.total, counted.total);
  EXPECT_EQ(afterReplay.ticks, counted.ticks);
}

// The demo played: every T-state the ticks ran is counted once, in some routine; and a
// routine's calls in cost what ran in it and in the calls it made, call by call.
TEST_F(Profiler, TheDemoAddsUp) {
  ZeroMachine();
  LoadImages(DEMO_ROM, DEMO_CODE);
  ResetCpu();
  Symbols().Add("GameLoop", 0xC0B8, true);  // a label or two; the rest are sub_XXXX
  keyQueue = "NN";
  ClearProfile();
  StartProfile();
  std::uint64_t ran = 0;
  for (int tick = 1; tick <= 600; ++tick) {
    memory[kFireLatch] = tick % 40 < 5 ? kFireHeld : kLatchIdle;
    memory[kLeftLatch] = tick % 90 < 30 ? kLeftHeld : kLatchIdle;
    ran += static_cast<std::uint64_t>(RunTick(tick % 3 == 0 ? 199000 : 30000, false).tStates);
  }
  const ProfileReport report = MakeProfileReport();
  EXPECT_EQ(report.total.tStates, ran);
  std::vector<ProfileCost> callsIn(report.routines.size());
  for (const ProfileCall& call : report.calls) callsIn[call.callee] += call.inclusive;
  for (std::size_t i = 0; i < report.routines.size(); ++i) {
    const ProfileRoutine& routine = report.routines[i];
    if (routine.calls == 0) continue;  // code of the top level
    EXPECT_EQ(callsIn[i], routine.inclusive) << routine.name;
  }
}

}  // namespace
