// The machine's parts against everything that walks them: one byte of each part changed in
// turn (and each processor field) must be noticed by a snapshot's round trip, a keyframe's
// difference, the movie's check, the comparison of two machines and, for the parts a host
// changes unannounced, the journal, whose operation rebuilds the change.
#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "TestMachine.h"
#include "host/files/CpuFields.h"
#include "host/files/MachineParts.h"
#include "host/files/Snapshot.h"
#include "host/travel/Journal.h"
#include "host/travel/MachineCompare.h"
#include "host/travel/MachineImage.h"
#include "host/travel/Movie.h"
#include "machine/ImageFiles.h"

namespace {

std::unique_ptr<MachineSnapshot> Live() {
  auto s = std::make_unique<MachineSnapshot>();
  CaptureMachine(*s);
  return s;
}

std::vector<JournalOp> heard;
void Hear(const JournalOp& op) {
  heard.push_back(op);
}

// Which part, the change of one of its bytes, how a comparison names it, what the movie's
// check says.
struct PartChange {
  const char* name;
  std::function<void()> change;
  const char* difference;
  const char* checkSays;
};

void PrintTo(const PartChange& c, std::ostream* os) {
  *os << c.name;
}

const PartChange kPartChanges[] = {
    {"cpu", [] { CpuState.pc ^= 0x01; }, "pc", "pc is "},
    {"tStateTotal", [] { tStateTotal ^= 0x100; }, "tStateTotal", "tStateTotal is "},
    {"memory", [] { memory[0xC0B5] ^= 0x01; }, "memory[C0B5]", "memory differs"},
    {"videoCells", [] { videoCells[0x041] ^= 0x01; }, "videoCells[041]",
     "the display cells differs"},
    {"readMap", [] { readMap[0x0C00] ^= 0x01; }, "readMap[0C00]", "the read map differs"},
    {"writeMap", [] { writeMap[0xB006] ^= 0x01; }, "writeMap[B006]", "the write map differs"},
    {"keyQueue", [] { keyQueue[1] = 'O'; }, "keyQueue", "the key queue differs"},
};

class MachinePartsTest : public TestMachine {
 protected:
  void SetUp() override {
    TestMachine::SetUp();
    LoadImages(DEMO_ROM, DEMO_CODE);
    ResetCpu();
    keyQueue = "NN";
    for (int tick = 0; tick < 20; ++tick) Execute(30000);  // maps and cells filled in
    keyQueue = "NN";
  }
  void TearDown() override {
    JournalConnect(JournalListener::kPlayer, nullptr);
    TestMachine::TearDown();
  }

  // Every consumer, given the machine before (base) and the live machine changed from it.
  static void ExpectNoticed(const MachineSnapshot& base, const char* difference,
                            const char* checkSays) {
    const std::unique_ptr<MachineSnapshot> changed = Live();
    EXPECT_EQ(FirstDifference(base, *changed), difference);
    EXPECT_EQ(FirstDifference(*changed, base), difference);

    // A snapshot's round trip keeps the change.
    auto decoded = std::make_unique<MachineSnapshot>();
    DecodeSnapshot(EncodeSnapshot(*changed), *decoded);
    EXPECT_EQ(FirstDifference(*decoded, *changed), "");
    EXPECT_EQ(FirstDifference(*decoded, base), difference);

    // The movie's check of the changed machine is not the base's.
    const MovieCheck after = MovieCheck::OfMachine();
    RestoreMachine(base);
    const MovieCheck before = MovieCheck::OfMachine();
    EXPECT_NE(CheckDifference(after, before).find(checkSays), std::string::npos)
        << CheckDifference(after, before);

    // A keyframe's difference from the base, applied to an image of the base, is the change.
    MachineImage image;
    image.Capture();
    MachineImage rebuilt;
    rebuilt.Capture();
    RestoreMachine(*changed);
    const std::string keyframe = image.TakeDifference(false);
    rebuilt.Apply(keyframe);
    RestoreMachine(base);
    rebuilt.Restore();
    EXPECT_EQ(FirstDifference(*Live(), *changed), "");
    RestoreMachine(*changed);
  }
};

class EachPart : public MachinePartsTest, public ::testing::WithParamInterface<PartChange> {};

TEST_P(EachPart, AChangedByteIsNoticedByEveryConsumer) {
  const PartChange& c = GetParam();
  const std::unique_ptr<MachineSnapshot> base = Live();
  c.change();
  ExpectNoticed(*base, c.difference, c.checkSays);
}

// A part a host changes between runs without saying so is journalled as one operation that,
// carried out on the base, makes the change; any other part the journal leaves alone (what
// changes it is told, or runs instructions).
TEST_P(EachPart, TheJournalHearsOfAWatchedPartAndRebuildsIt) {
  const PartChange& c = GetParam();
  const MachinePart* part = nullptr;
  for (const MachinePart& p : kMachineParts) {
    if (std::string(p.name) == c.name) part = &p;
  }
  ASSERT_NE(part, nullptr);
  const std::unique_ptr<MachineSnapshot> base = Live();
  heard.clear();
  JournalConnect(JournalListener::kPlayer, Hear);
  c.change();
  EXPECT_EQ(JournalOutsideChangePending(), part->watched);
  const std::unique_ptr<MachineSnapshot> changed = Live();
  JournalSync();
  ASSERT_EQ(heard.size(), part->watched ? 1u : 0u);
  if (!part->watched) return;
  RestoreMachine(*base);
  ApplyJournalInput(heard[0]);
  EXPECT_EQ(FirstDifference(*Live(), *changed), "");
}

INSTANTIATE_TEST_SUITE_P(Parts, EachPart, ::testing::ValuesIn(kPartChanges), NameOfCase());

TEST_F(MachinePartsTest, EveryPartHasACaseAbove) {
  std::set<std::string> covered;
  for (const PartChange& c : kPartChanges) covered.insert(c.name);
  for (const MachinePart& part : kMachineParts)
    EXPECT_EQ(covered.count(part.name), 1u) << part.name;
  EXPECT_EQ(covered.size(), kMachinePartCount);
}

// Each processor field on its own: the record is walked field by field, so a field that one
// consumer skipped would go unnoticed there.
TEST_F(MachinePartsTest, EachProcessorFieldIsNoticedByEveryConsumer) {
  for (const CpuField& field : kCpuFields) {
    SCOPED_TRACE(field.name);
    const std::unique_ptr<MachineSnapshot> base = Live();
    if (field.wide) {
      CpuState.*field.wide ^= 1;
    } else {
      CpuState.*field.flag ^= 1;
    }
    if (FieldValue(CpuState, field) > field.maximum) {  // IM 2 becomes 3: go to 1 instead
      CpuState.*field.wide = 1;
    }
    ExpectNoticed(*base, field.name, (std::string(field.name) + " is ").c_str());
    RestoreMachine(*base);
  }
}

}  // namespace
