// Time travel in-process: the history must rebuild every earlier moment exactly. Random
// programs and the demo are driven with every kind of outside change (keys, switches, the
// speed display's clear, register and memory edits, resets, snapshot loads) and with ticks of
// many budgets, breakpoints that cut ticks short, and steps; the machine before every
// instruction is kept on the way (through the trace's watch, which runs each tick one
// instruction at a time); then the history steps back through the last instructions one by
// one and each state must be the one kept. A long run is rebuilt from its first keyframe.
#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "TestMachine.h"
#include "host/debug/BreakpointRunner.h"
#include "host/debug/CheckedRun.h"
#include "host/debug/DebugPoints.h"
#include "host/examine/DebugMemory.h"
#include "host/examine/SymbolFile.h"
#include "host/examine/SymbolTable.h"
#include "host/files/CpuFields.h"
#include "host/files/Snapshot.h"
#include "host/travel/History.h"
#include "host/travel/Journal.h"
#include "host/travel/MachineCompare.h"
#include "machine/HostMessages.h"
#include "machine/ImageFiles.h"

namespace {

// A quick hash of a part (the parts are multiples of 32 bytes): four words at a time in four
// lanes, so that keeping the machine before every instruction stays cheap.
std::uint64_t Hash(const void* data, std::size_t size) {
  std::uint64_t lane[4] = {1, 2, 3, 4};
  const auto* bytes = static_cast<const unsigned char*>(data);
  for (std::size_t at = 0; at < size; at += 32) {
    for (int k = 0; k < 4; ++k) {
      std::uint64_t word;
      std::memcpy(&word, bytes + at + 8 * k, 8);
      lane[k] = (lane[k] ^ word) * 0x9E3779B97F4A7C15u;
    }
  }
  return lane[0] ^ (lane[1] << 1) ^ (lane[2] << 2) ^ (lane[3] << 3);
}

// The whole machine, small enough to keep before every instruction of a long run, and the
// call frames the checked run kept there, as the call stack would show them (the frames left
// below SP are never shown).
struct Fingerprint {
  std::vector<std::int32_t> cpu;
  std::int32_t total = 0;
  std::uint64_t memoryHash = 0, cellsHash = 0, readHash = 0, writeHash = 0;
  std::string keys;
  std::vector<std::int32_t> frames;  // site, target, return address, slot, caller of each
  std::int64_t framesLost = 0;

  static Fingerprint Take() {
    Fingerprint f;
    for (const CpuField& field : kCpuFields) f.cpu.push_back(FieldValue(CpuState, field));
    f.total = tStateTotal;
    f.memoryHash = Hash(memory, sizeof memory);
    f.cellsHash = Hash(videoCells, sizeof videoCells);
    f.readHash = Hash(readMap, sizeof readMap);
    f.writeHash = Hash(writeMap, sizeof writeMap);
    f.keys = keyQueue;
    for (const CallFrame& frame : CallFrames()) {
      if (frame.slot < CpuState.sp) continue;
      f.frames.insert(f.frames.end(),
                      {frame.site, frame.target, frame.returnAddress, frame.slot, frame.caller});
    }
    f.framesLost = FramesLost();
    return f;
  }

  // "" when the same, else what differs.
  std::string Against(const Fingerprint& o) const {
    for (std::size_t n = 0; n < cpu.size(); ++n) {
      if (cpu[n] != o.cpu[n]) {
        return std::string(kCpuFields[n].name) + " " + std::to_string(cpu[n]) + " vs " +
               std::to_string(o.cpu[n]);
      }
    }
    if (total != o.total)
      return "tStateTotal " + std::to_string(total) + " vs " + std::to_string(o.total);
    if (memoryHash != o.memoryHash) return "memory";
    if (cellsHash != o.cellsHash) return "videoCells";
    if (readHash != o.readHash) return "readMap";
    if (writeHash != o.writeHash) return "writeMap";
    if (keys != o.keys) return "keyQueue";
    if (frames != o.frames || framesLost != o.framesLost) {
      return "call frames " + std::to_string(frames.size() / 5) + " vs " +
             std::to_string(o.frames.size() / 5);
    }
    return "";
  }
};

// The machine before each instruction, in the order they ran: taken before an instruction
// and kept once it has run (the runner may look before an instruction that a breakpoint then
// stops, or look twice).
std::vector<Fingerprint>* kept = nullptr;
Fingerprint pending;

void TakeBefore() {
  if (kept != nullptr) pending = Fingerprint::Take();
}

void KeepAfter() {
  if (kept != nullptr) kept->push_back(pending);
}

// Drives the machine with random operations of every kind through the journal, keeping the
// machine before each instruction.
class Driver {
 public:
  explicit Driver(unsigned seed) : random_(seed) {}

  // One operation, chosen at random; with `keep`, the machine before each instruction it runs
  // is added to `before`.
  void Operate(std::vector<Fingerprint>& before, bool keep = true) {
    kept = keep ? &before : nullptr;
    const int pick = Pick(0, 99);
    if (pick < 55) {
      Tick();
    } else if (pick < 65) {
      if (keep) before.push_back(Fingerprint::Take());  // a step: one instruction, Execute's path
      JournalExecute(4);
    } else if (pick < 72) {
      keyQueue += static_cast<char>(Pick(' ', 'z'));
    } else if (pick < 80) {
      const int latch = kJournalLatches[Pick(0, 2)];
      memory[latch] = static_cast<std::uint8_t>(Pick(0, 1) ? 0xFF : Pick(0, 255));
    } else if (pick < 83) {
      tStateTotal = 0;
    } else if (pick < 87) {
      EditMemoryByte(Pick(0, 0xFFFF), Pick(0, 255));
    } else if (pick < 90) {
      CpuState.a = Pick(0, 255);
      CpuState.pc = Pick(0, 0xFFFF);
    } else if (pick < 93) {
      keyQueue.erase(0, keyQueue.size() / 2);  // not an append
    } else if (pick < 96) {
      if (keep) before.push_back(Fingerprint::Take());  // going back over it is one step
      Reset();
    } else {
      if (keep && saved_) before.push_back(Fingerprint::Take());
      LoadSaved();
    }
    kept = nullptr;
  }

  int Pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }

  // What the program is: random bytes, or whatever images were loaded.
  std::function<void()> reload = [] {};

 private:
  void Tick() {
    constexpr std::int32_t kBudgets[] = {-7, 0, 1, 4, 9, 40, 333, 1000, 4000, 30000};
    const std::int32_t budget = kBudgets[Pick(0, 9)];
    ClearBreakpoints();
    if (Pick(0, 3) == 0) {
      // Somewhere the program goes soon, so that some ticks stop early.
      for (int n = 0; n < 8; ++n) SetBreakpoint((CpuState.pc + Pick(0, 60)) & 0xFFFF, true);
    }
    SetInstructionWatch(TakeBefore, KeepAfter);
    JournalRunTick(budget, Pick(0, 1) == 1);
    SetInstructionWatch(nullptr, nullptr);
    ClearBreakpoints();
  }

  void Reset() {
    const JournalExternalChange change;
    reload();
    ResetCpu();
    keyQueue.clear();
  }

  void LoadSaved() {
    if (!saved_) {
      saved_ = std::make_unique<MachineSnapshot>();
      CaptureMachine(*saved_);
      return;
    }
    const JournalExternalChange load;
    RestoreMachine(*saved_);
  }

  std::mt19937 random_;
  std::unique_ptr<MachineSnapshot> saved_;
};

class HistoryTest : public TestMachine {
 protected:
  void TearDown() override {
    StopHistory();
    ClearBreakpoints();
    SetInstructionWatch(nullptr, nullptr);
    TestMachine::TearDown();
  }

  static void RandomProgram(unsigned seed) {
    std::mt19937 random(seed);
    for (std::uint8_t& byte : memory) byte = static_cast<std::uint8_t>(random());
    // Mostly ordinary code, so that the program runs a while before it wanders off.
    for (int n = 0; n < 0x10000; n += 1 + static_cast<int>(random() % 3)) {
      if (memory[n] == 0x76 && random() % 4 != 0) memory[n] = 0x00;
    }
  }

  // Steps back one instruction at a time through the last `count` instructions and checks
  // each state against the one kept; returns how many were checked.
  static int StepBackAndCompare(std::vector<Fingerprint>& before, int count) {
    int checked = 0;
    while (checked < count && !before.empty()) {
      const StepBackResult back = StepBack(1);
      if (back.steps == 0) break;
      const std::string difference = Fingerprint::Take().Against(before.back());
      EXPECT_EQ(difference, "") << "stepping back over instruction " << before.size()
                                << " (checked " << checked << ")";
      if (!difference.empty()) return checked;
      before.pop_back();
      ++checked;
    }
    return checked;
  }
};

struct HistoryCase {
  const char* name;
  unsigned seed;
  int keyframeTicks;
  int groupKeyframes;
};

void PrintTo(const HistoryCase& c, std::ostream* os) {
  *os << c.name;
}

class RandomHistory : public HistoryTest, public ::testing::WithParamInterface<HistoryCase> {
 protected:
  // The case's random program, reloaded by the driver's resets, and a history of its settings.
  void Start(Driver& driver) {
    const HistoryCase& c = GetParam();
    RandomProgram(c.seed);
    const unsigned programSeed = c.seed;
    driver.reload = [programSeed] {
      ClearMemory();
      RandomProgram(programSeed + 1);
    };
    HistorySettings settings;  // 0: the defaults
    if (c.keyframeTicks > 0) settings.keyframeTicks = c.keyframeTicks;
    if (c.groupKeyframes > 0) settings.groupKeyframes = c.groupKeyframes;
    StartHistory(settings);
  }
};

TEST_P(RandomHistory, EveryStepBackIsTheStateThatWasThere) {
  Driver driver(GetParam().seed);
  Start(driver);

  // The machine is kept before each instruction of the last operations only: that is all
  // the steps back below go through.
  std::vector<Fingerprint> before;
  for (int n = 0; n < 400; ++n) driver.Operate(before, n >= 300);
  ASSERT_EQ(VerifyHistory(), "");
  ASSERT_GT(before.size(), 1000u);
  EXPECT_EQ(StepBackAndCompare(before, 1000), 1000);

  // Forward from there makes a new future, which steps back as exactly.
  for (int n = 0; n < 100; ++n) driver.Operate(before);
  ASSERT_EQ(VerifyHistory(), "");
  const int again = std::min<int>(800, static_cast<int>(before.size()) - 1);
  EXPECT_EQ(StepBackAndCompare(before, again), again);
}

// Going back many instructions at once lands where as many steps of one would: across runs,
// keyframes, replaced machines and stopped ticks, and at the oldest moment when more are asked.
TEST_P(RandomHistory, AStepBackOfManyLandsWhereAsManyStepsOfOneWould) {
  Driver driver(GetParam().seed);
  Start(driver);
  std::vector<Fingerprint> before;
  for (int n = 0; n < 300; ++n) driver.Operate(before);
  const auto size = static_cast<std::int64_t>(before.size());
  ASSERT_GT(size, 1000);
  const HistoryPosition present = HistoryPresent();
  for (const std::int64_t n : {std::int64_t{1}, std::int64_t{2}, std::int64_t{3}, std::int64_t{50},
                               std::int64_t{777}, size / 3, size / 2, size - 1, size}) {
    ASSERT_TRUE(GoToPosition(present));
    const StepBackResult back = StepBack(n);
    EXPECT_EQ(back.steps, n);
    EXPECT_FALSE(back.atStart);
    EXPECT_EQ(Fingerprint::Take().Against(before[static_cast<std::size_t>(size - n)]), "")
        << "back " << n << " of " << size;
    // And on from there, back as far again.
    if (n <= size / 2) {
      const StepBackResult again = StepBack(n);
      EXPECT_EQ(again.steps, n);
      EXPECT_EQ(Fingerprint::Take().Against(before[static_cast<std::size_t>(size - 2 * n)]), "")
          << "back " << n << " twice";
    }
  }
  ASSERT_TRUE(GoToPosition(present));
  const StepBackResult past = StepBack(size + 5);
  EXPECT_TRUE(past.atStart);
  EXPECT_EQ(past.steps, size);
  EXPECT_EQ(HistoryStanding(), HistoryOldest());  // before the inputs that came first, too
}

// A long move tells how far it has got, and one cancelled leaves the machine where it stood.
std::vector<double> told;
bool cancelAt = false;
bool Told(double done) {
  told.push_back(done);
  return !cancelAt || told.size() < 3;
}

TEST_F(HistoryTest, GoingBackFarTellsItsProgressAndCanBeCancelled) {
  RandomProgram(21);
  Driver driver(21);
  HistorySettings settings;
  settings.keyframeTicks = 2;
  StartHistory(settings);
  std::vector<Fingerprint> before;
  for (int n = 0; n < 200; ++n) driver.Operate(before, false);
  const HistoryPosition present = HistoryPresent();
  const Fingerprint there = Fingerprint::Take();
  SetHistoryProgress(Told);

  cancelAt = true;
  told.clear();
  const StepBackResult cancelled = StepBack(std::int64_t{1} << 40);
  EXPECT_EQ(told.size(), 3u);
  EXPECT_EQ(cancelled.steps, 0);
  EXPECT_EQ(HistoryStanding(), present);
  EXPECT_EQ(Fingerprint::Take().Against(there), "");

  cancelAt = false;
  told.clear();
  EXPECT_TRUE(StepBack(std::int64_t{1} << 40).atStart);
  ASSERT_GT(told.size(), 10u);
  EXPECT_TRUE(std::is_sorted(told.begin(), told.end()));
  EXPECT_GE(told.front(), 0.0);
  EXPECT_LE(told.back(), 1.0);
  SetHistoryProgress(nullptr);
}

// Run backwards searches interval after interval, telling its progress; cancelled, it leaves
// the machine where it stood, and with no point that could stop a run it goes straight to the
// oldest moment.
TEST_F(HistoryTest, RunBackwardsTellsItsProgressAndCanBeCancelled) {
  RandomProgram(22);
  Driver driver(22);
  HistorySettings settings;
  settings.keyframeTicks = 2;
  StartHistory(settings);
  std::vector<Fingerprint> before;
  for (int n = 0; n < 200; ++n) driver.Operate(before, false);
  ClearBreakpoints();
  const HistoryPosition present = HistoryPresent();
  const Fingerprint there = Fingerprint::Take();
  SetHistoryProgress(Told);

  SetBreakpoint(0xFFFF, true);  // never reached here: every interval is searched
  cancelAt = true;
  told.clear();
  EXPECT_FALSE(RunBackwards());
  EXPECT_EQ(told.size(), 3u);
  EXPECT_EQ(HistoryStanding(), present);
  EXPECT_EQ(Fingerprint::Take().Against(there), "");
  ClearBreakpoints();
  told.clear();
  EXPECT_FALSE(RunBackwards());
  EXPECT_TRUE(told.empty());
  EXPECT_EQ(HistoryStanding(), HistoryOldest());
  cancelAt = false;
  SetHistoryProgress(nullptr);
}

constexpr HistoryCase kHistoryCases[] = {
    {"OneRunAKeyframe", 11, 1, 1},
    {"SmallGroups", 12, 3, 4},
    {"Defaults", 13, 0, 0},
    {"LongGroups", 14, 7, 50},
};

INSTANTIATE_TEST_SUITE_P(Programs, RandomHistory, ::testing::ValuesIn(kHistoryCases), NameOfCase());

// A message box opened from inside a run lets ticks run while it is open (the window's relay):
// that run cannot be replayed on its own, so it is kept as the state it left, one step of
// the history; what came before and after it steps back exactly.
bool insideTheBox = false;

void RunTicksInsideTheBox(const std::string&) {
  if (insideTheBox) return;
  insideTheBox = true;
  std::vector<Fingerprint>* const outer = kept;
  kept = nullptr;  // not instructions of the history's own
  for (int n = 0; n < 2; ++n) JournalRunTick(40, false);
  kept = outer;
  insideTheBox = false;
}

TEST_F(HistoryTest, ARunThatRanTicksInsideItsBoxIsOneStep) {
  // INC B / ED 77 (an unknown opcode: the box) / INC C / JR back to the start.
  Load(0x0000, {0x04, 0xED, 0x77, 0x0C, 0x18, 0xFA});
  StartHistory();
  std::vector<Fingerprint> before;
  kept = &before;
  SetInstructionWatch(TakeBefore, KeepAfter);
  JournalRunTick(8, false);  // INC B, then ED 77 with no ticks inside its box
  ASSERT_EQ(before.size(), 2u);
  const Fingerprint beforeTheBox = Fingerprint::Take();
  messageHook = RunTicksInsideTheBox;
  JournalRunTick(30, false);
  messageHook = nullptr;
  before.resize(2);  // the boxed run's instructions are no positions of the history
  JournalRunTick(20, false);
  SetInstructionWatch(nullptr, nullptr);
  kept = nullptr;
  ASSERT_GT(before.size(), 3u);
  EXPECT_EQ(VerifyHistory(), "");

  while (before.size() > 2) {
    ASSERT_EQ(StepBack(1).steps, 1);
    EXPECT_EQ(Fingerprint::Take().Against(before.back()), "");
    before.pop_back();
  }
  ASSERT_EQ(StepBack(1).steps, 1);
  EXPECT_EQ(Fingerprint::Take().Against(beforeTheBox), "") << "over the boxed run at once";
  ASSERT_EQ(StepBack(1).steps, 1);
  EXPECT_EQ(Fingerprint::Take().Against(before[1]), "");
}

// The demo: the firmware's start, the title, the game with its rocks; Reset loads the images
// again.
class DemoHistory : public HistoryTest {
 protected:
  void SetUp() override {
    HistoryTest::SetUp();
    LoadImages(DEMO_ROM, DEMO_CODE);
    ResetCpu();
    ASSERT_TRUE(messages().empty()) << messages().front();
  }

  static void Reload() { LoadImages(DEMO_ROM, DEMO_CODE); }

  // One default tick of play, the switches moving as a player would move them.
  static void Play(int tick, std::int32_t budget = kStartBudgetForTests) {
    memory[kLeftLatch] = tick % 40 < 15 ? kLeftHeld : kLatchIdle;
    memory[kRightLatch] = tick % 40 >= 25 ? kRightHeld : kLatchIdle;
    memory[kFireLatch] = tick % 7 == 0 ? kFireHeld : kLatchIdle;
    if (tick % 100 == 0) tStateTotal = 0;
    JournalRunTick(budget, false);
  }

  static constexpr std::int32_t kStartBudgetForTests = 30000;
};

TEST_F(DemoHistory, EveryStepBackIsTheStateThatWasThere) {
  Driver driver(21);
  driver.reload = Reload;
  StartHistory();
  keyQueue = "NN";
  std::vector<Fingerprint> before;
  for (int tick = 1; tick <= 150; ++tick) Play(tick);
  for (int n = 0; n < 300; ++n) driver.Operate(before, n >= 200);
  ASSERT_EQ(VerifyHistory(), "");
  ASSERT_GT(before.size(), 1000u);
  EXPECT_EQ(StepBackAndCompare(before, 1000), 1000);
}

// Run backwards lands where a breakpoint would have stopped a run: before each earlier
// instruction at its address in turn, then, with none left, at the oldest moment.
TEST_F(DemoHistory, RunBackwardsStopsWhereABreakpointWould) {
  StartHistory();
  keyQueue = "NN";
  std::vector<Fingerprint> before;
  for (int tick = 1; tick <= 120; ++tick) {
    if (tick > 100) {
      kept = &before;
      SetInstructionWatch(TakeBefore, KeepAfter);
    }
    Play(tick);
    SetInstructionWatch(nullptr, nullptr);
    kept = nullptr;
  }
  // The address of an instruction that ran a few times in those ticks.
  const std::int32_t pcField = [] {
    for (std::size_t n = 0; n < std::size(kCpuFields); ++n) {
      if (std::string(kCpuFields[n].name) == "pc") return static_cast<std::int32_t>(n);
    }
    return -1;
  }();
  const std::int32_t address = before[before.size() * 2 / 3].cpu[pcField];
  SetBreakpoint(address, true);
  int hits = 0;
  for (std::size_t n = before.size(); n-- > 0;) {
    if (before[n].cpu[pcField] != address) continue;
    ASSERT_TRUE(RunBackwards());
    ASSERT_EQ(Fingerprint::Take().Against(before[n]), "") << "hit " << hits;
    if (++hits == 4) break;
  }
  EXPECT_EQ(hits, 4);
  ClearBreakpoints();
  EXPECT_FALSE(RunBackwards());
  EXPECT_EQ(HistoryStanding(), HistoryOldest());
}

// With the game's own names: back to the write that took a life (a watchpoint, stopping after
// it), and to the last round of the game loop while three lives were left (a breakpoint with
// a condition). No point was set while the game ran.
TEST_F(DemoHistory, RunBackwardsStopsWhereAWatchpointOrAConditionWould) {
  SymbolTable names;
  ASSERT_TRUE(ReadSymbolFile(SymbolFileBeside(DEMO_CODE), names).empty());
  const int lives = names.Find("lives")->value;
  const int gameLoop = names.Find("GameLoop")->value;
  StartHistory();
  keyQueue = "NN";
  for (int tick = 1; tick <= 360; ++tick) JournalRunTick(kStartBudgetForTests, false);
  ASSERT_EQ(memory[lives], 2) << "no life lost yet";

  const int watch = AddWatchpoint(PointKind::kWrite, lives, lives);
  RunStop stop;
  ASSERT_TRUE(RunBackwards(&stop));
  EXPECT_EQ(stop.kind, StopKind::kWatchpoint);
  ASSERT_EQ(stop.hits.size(), 1u);
  ASSERT_TRUE(stop.hits[0].access.has_value());
  EXPECT_EQ(stop.hits[0].access->before, 3);
  EXPECT_EQ(stop.hits[0].access->after, 2);
  EXPECT_EQ(memory[lives], 2);  // just after the write
  ASSERT_EQ(StepBack(1).steps, 1);
  EXPECT_EQ(memory[lives], 3);  // and just before it
  RemovePoint(watch);

  const int loop = AddBreakpoint(gameLoop);
  const std::string livesByte = "(" + std::to_string(lives) + ")";
  ASSERT_FALSE(SetPointCondition(loop, livesByte + " == 3").has_value());
  ASSERT_TRUE(GoToPosition(HistoryPresent()));
  ASSERT_TRUE(RunBackwards(&stop));
  EXPECT_EQ(stop.kind, StopKind::kBreakpoint);
  EXPECT_EQ(CpuState.pc, gameLoop);
  EXPECT_EQ(memory[lives], 3);
  ASSERT_FALSE(SetPointCondition(loop, livesByte + " == 7").has_value());
  EXPECT_FALSE(RunBackwards(&stop));
  EXPECT_EQ(HistoryStanding(), HistoryOldest());
  ClearPoints();
}

// Ten minutes of play at the default speed and at the top of the slider, on Execute's own
// path, rebuilt from the first keyframe: every keyframe on the way and the end must match.
class DemoLongRun : public DemoHistory, public ::testing::WithParamInterface<std::int32_t> {};

TEST_P(DemoLongRun, RebuildsFromItsFirstKeyframe) {
  StartHistory();
  keyQueue = "NN";
  for (int tick = 1; tick <= 60000; ++tick) {
    Play(tick, GetParam());
    if (tick % 3000 == 0) keyQueue += "R";  // a new game once the last has ended
  }
  EXPECT_EQ(HistoryOldest(), (HistoryPosition{0, 0}));  // all of it kept
  EXPECT_EQ(VerifyHistory(), "");
}

INSTANTIATE_TEST_SUITE_P(Speeds, DemoLongRun, ::testing::Values(30000, 199000));

// A history kept within a small budget drops its oldest part, still rebuilds what it keeps,
// and stepping back past its start stops there.
TEST_F(DemoHistory, ASmallBudgetKeepsTheNewestPart) {
  HistorySettings settings;
  settings.memoryBytes = 1 << 20;
  settings.keyframeTicks = 16;
  settings.groupKeyframes = 4;
  StartHistory(settings);
  keyQueue = "NN";
  for (int tick = 1; tick <= 20000; ++tick) Play(tick);
  const HistoryStatistics stats = HistoryStats();
  EXPECT_LE(stats.bytes, settings.memoryBytes);
  EXPECT_GT(HistoryOldest().op, 0);
  EXPECT_LT(stats.ticks, 20000);
  EXPECT_EQ(VerifyHistory(), "");

  auto present = std::make_unique<MachineSnapshot>();
  CaptureMachine(*present);
  const StepBackResult back = StepBack(std::int64_t{1} << 40);
  EXPECT_TRUE(back.atStart);
  EXPECT_GT(back.steps, 0);
  EXPECT_EQ(HistoryStanding(), HistoryOldest());
  EXPECT_EQ(StepBack(1).steps, 0);
  ASSERT_TRUE(GoToPosition(HistoryPresent()));
  auto again = std::make_unique<MachineSnapshot>();
  CaptureMachine(*again);
  EXPECT_EQ(FirstDifference(*present, *again), "");
}

}  // namespace
