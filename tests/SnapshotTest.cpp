// Snapshots in-process: every field survives a file, a restored demo in play goes on exactly
// as the saved one did, every kind of bad file is refused with the machine untouched, a
// failing disk leaves the old snapshot as it was, and a restored display is redrawn whole.
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "TestFiles.h"
#include "TestMachine.h"
#include "host/examine/ScreenText.h"
#include "host/files/Snapshot.h"
#include "machine/Display.h"
#include "machine/ImageFiles.h"

namespace {

namespace fs = std::filesystem;

// Every processor field, by name, so a comparison says which one differs.
struct WideField {
  const char* name;
  std::int32_t CpuRecord::*field;
};
struct FlagField {
  const char* name;
  std::uint8_t CpuRecord::*field;
};
constexpr WideField kWideFields[] = {
    {"a", &CpuRecord::a},         {"hl", &CpuRecord::hl},       {"b", &CpuRecord::b},
    {"c", &CpuRecord::c},         {"de", &CpuRecord::de},       {"altAF", &CpuRecord::altAF},
    {"altHL", &CpuRecord::altHL}, {"altBC", &CpuRecord::altBC}, {"altDE", &CpuRecord::altDE},
    {"ix", &CpuRecord::ix},       {"iy", &CpuRecord::iy},       {"idx", &CpuRecord::idx},
    {"sp", &CpuRecord::sp},       {"pc", &CpuRecord::pc},       {"i", &CpuRecord::i},
    {"rBit7", &CpuRecord::rBit7}, {"r", &CpuRecord::r},         {"im", &CpuRecord::im},
};
constexpr FlagField kFlagFields[] = {
    {"flagS", &CpuRecord::flagS}, {"flagZ", &CpuRecord::flagZ}, {"flag5", &CpuRecord::flag5},
    {"flagH", &CpuRecord::flagH}, {"flag3", &CpuRecord::flag3}, {"flagPV", &CpuRecord::flagPV},
    {"flagN", &CpuRecord::flagN}, {"flagC", &CpuRecord::flagC}, {"iff1", &CpuRecord::iff1},
    {"iff2", &CpuRecord::iff2},
};

// The first difference between two machines, or "" when they are the same.
std::string Difference(const MachineSnapshot& x, const MachineSnapshot& y) {
  for (const WideField& f : kWideFields) {
    if (x.cpu.*f.field != y.cpu.*f.field) return f.name;
  }
  for (const FlagField& f : kFlagFields) {
    if (x.cpu.*f.field != y.cpu.*f.field) return f.name;
  }
  if (x.tStateTotal != y.tStateTotal) return "tStateTotal";
  if (std::memcmp(x.memory, y.memory, sizeof x.memory) != 0) return "memory";
  if (std::memcmp(x.videoCells, y.videoCells, sizeof x.videoCells) != 0) return "videoCells";
  if (std::memcmp(x.readMap, y.readMap, sizeof x.readMap) != 0) return "readMap";
  if (std::memcmp(x.writeMap, y.writeMap, sizeof x.writeMap) != 0) return "writeMap";
  if (x.keyQueue != y.keyQueue) return "keyQueue";
  return "";
}

std::unique_ptr<MachineSnapshot> Live() {
  auto s = std::make_unique<MachineSnapshot>();
  CaptureMachine(*s);
  return s;
}

void Spit(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::string> FolderEntries(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
  return names;
}

class SnapshotTest : public TestMachine {
 protected:
  void SetUp() override {
    TestMachine::SetUp();
    alarm(60);  // a read that blocked (a FIFO) would otherwise hang the suite
    dir_ = FreshTestFolder("quorb-snapshot");
  }
  void TearDown() override {
    alarm(0);
    if (cleanup_) cleanup_();
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
    TestMachine::TearDown();
  }

  // A machine with something different in every part.
  static void FillMachine(int seed) {
    int v = seed;
    for (const WideField& f : kWideFields) CpuState.*f.field = (v += 0x1111) & 0xFF;
    CpuState.hl = 0x1234 + seed;
    CpuState.idx = 0xFEDC - seed;
    CpuState.pc = 0xC000 + seed;
    CpuState.im = seed % 3;
    for (const FlagField& f : kFlagFields) CpuState.*f.field = (v++ >> 1) & 1;
    tStateTotal = -12345 * seed;
    for (int n = 0; n < 0x10000; ++n) {
      memory[n] = static_cast<std::uint8_t>(n * 7 + seed);
      readMap[n] = (n + seed) % 3 == 0;
      writeMap[n] = (n + seed) % 5 == 0;
    }
    for (int n = 0; n < kVideoCellCount; ++n) videoCells[n] = (n * 3 + seed) % 512;
    keyQueue = "NNR L" + std::to_string(seed);
  }

  fs::path dir_;
  std::function<void()> cleanup_;  // undoes what a test did to the folder's file system
};

TEST_F(SnapshotTest, EveryPartComesBackFromTheFile) {
  FillMachine(5);
  const auto saved = Live();
  SnapshotHostState host;
  host.sliderPosition = 1000;
  host.running = false;
  host.romFileName = "roms\\fïrmware.bin";
  host.programFileName = "";
  host.dbgFileName = std::string(kMaxSnapshotFileName, 'd');
  SaveSnapshot((dir_ / "a.qsnap").string(), host);

  FillMachine(9);
  ASSERT_NE(Difference(*saved, *Live()), "");
  const SnapshotHostState back = LoadSnapshot((dir_ / "a.qsnap").string());
  EXPECT_EQ(Difference(*saved, *Live()), "");
  EXPECT_EQ(back.sliderPosition, 1000);
  EXPECT_FALSE(back.running);
  EXPECT_EQ(back.romFileName, host.romFileName);
  EXPECT_EQ(back.programFileName, "");
  EXPECT_EQ(back.dbgFileName, host.dbgFileName);
  // The encoding is canonical: the same machine gives the same bytes.
  EXPECT_EQ(Slurp(dir_ / "a.qsnap"), [&] {
    auto s = Live();
    s->host = host;
    return EncodeSnapshot(*s);
  }());
}

TEST_F(SnapshotTest, OverLongPartsAreNotWrittenAndTheOldFileStays) {
  const fs::path target = dir_ / "keep.qsnap";
  SaveSnapshot(target.string(), SnapshotHostState{});
  const std::string old = Slurp(target);
  SnapshotHostState longName;
  longName.programFileName = std::string(kMaxSnapshotFileName + 1, 'p');
  struct Case {
    std::size_t keys;
    SnapshotHostState host;
    const char* says;
  };
  // A key queue at its bound just fits, so the name is the fault in the second case.
  const Case cases[] = {{kMaxSnapshotKeyQueue + 1, SnapshotHostState{}, "the key queue has 65537"},
                        {kMaxSnapshotKeyQueue, longName, "the program file name has 4097"}};
  for (const Case& c : cases) {
    keyQueue = std::string(c.keys, 'N');
    try {
      SaveSnapshot(target.string(), c.host);
      ADD_FAILURE() << "saved";
    } catch (const SnapshotRefused& error) {
      EXPECT_EQ(error.reason(), SnapshotRefusal::TooLarge);
      EXPECT_NE(error.description().find(c.says), std::string::npos) << error.what();
    }
  }
  EXPECT_EQ(Slurp(target), old);
  EXPECT_EQ(FolderEntries(dir_), std::vector<std::string>{"keep.qsnap"});
  SaveSnapshot(target.string(), SnapshotHostState{});
  EXPECT_EQ(LoadSnapshot(target.string()).romFileName, ".\\rom.bin");
  EXPECT_EQ(keyQueue.size(), kMaxSnapshotKeyQueue);
}

// The demo in play: the game reads the switches and the keyboard, draws every tick and
// keeps its rocks' positions in memory, so any part restored wrongly shows within ticks.
class DemoSnapshot : public SnapshotTest {
 protected:
  // One run-timer tick at the start position of the slider, with the switches as given.
  static void Tick(int tick) {
    memory[kLeftLatch] = tick % 40 < 15 ? kLeftHeld : kLatchIdle;
    memory[kRightLatch] = tick % 40 >= 25 ? kRightHeld : kLatchIdle;
    memory[kFireLatch] = tick % 7 == 0 ? kFireHeld : kLatchIdle;
    if (tick % 50 == 0) keyQueue += "R";
    Execute(30000);
  }
};

TEST_F(DemoSnapshot, ARestoredGameGoesOnExactlyAsTheSavedOne) {
  constexpr int kSaveTick = 200;  // rocks are falling by now
  constexpr int kMoreTicks = 200;
  LoadImages(DEMO_ROM, DEMO_CODE);
  ResetCpu();
  ASSERT_TRUE(messages().empty()) << messages().front();
  keyQueue = "NN";
  for (int tick = 1; tick <= kSaveTick; ++tick) Tick(tick);
  ASSERT_NE(ScreenText().find("SCORE"), std::string::npos) << ScreenText();
  const std::string file = (dir_ / "play.qsnap").string();
  SaveSnapshot(file, SnapshotHostState{});
  const auto atSave = Live();

  for (int tick = kSaveTick + 1; tick <= kSaveTick + kMoreTicks; ++tick) Tick(tick);
  const auto expected = Live();
  const std::string expectedScreen = ScreenText();
  ASSERT_NE(Difference(*atSave, *expected), "");  // the game moved on

  LoadSnapshot(file);
  EXPECT_EQ(Difference(*atSave, *Live()), "");
  for (int tick = kSaveTick + 1; tick <= kSaveTick + kMoreTicks; ++tick) Tick(tick);
  EXPECT_EQ(Difference(*expected, *Live()), "");
  EXPECT_EQ(ScreenText(), expectedScreen);
}

// ---- refusals ---------------------------------------------------------------------------

// A valid snapshot of a small machine, as a record and as bytes.
const MachineSnapshot& Base() {
  static const auto base = [] {
    auto s = std::make_unique<MachineSnapshot>();
    s->cpu.pc = 0x1234;
    s->cpu.rBit7 = 0x80;
    s->memory[0x1C00] = 0xFF;
    s->videoCells[5] = 0x141;
    s->readMap[0] = 1;
    s->keyQueue = "NN";
    return s;
  }();
  return *base;
}

std::string Bytes(const std::function<void(MachineSnapshot&)>& change) {
  auto s = std::make_unique<MachineSnapshot>(Base());
  change(*s);
  return EncodeSnapshot(*s);
}

// Bytes patched after encoding (width bytes, little-endian), with the checksum made right.
std::string Patched(std::size_t at, std::uint32_t value, int width = 4) {
  std::string bytes = EncodeSnapshot(Base());
  for (int k = 0; k < width; ++k) bytes[at + k] = static_cast<char>(value >> (8 * k));
  const std::size_t covered = bytes.size() - 4;
  const auto crc = static_cast<std::uint32_t>(
      ::crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(covered)));
  for (int k = 0; k < 4; ++k) bytes[covered + k] = static_cast<char>(crc >> (8 * k));
  return bytes;
}

struct RefusalCase {
  const char* name;
  std::function<std::string()> bytes;
  SnapshotRefusal reason;
  const char* says;  // a part of the message
};

void PrintTo(const RefusalCase& c, std::ostream* os) {
  *os << c.name;
}

// The run state's byte follows the key queue ("NN") and the slider position.
constexpr std::size_t kRunStateOffset = kSnapshotKeyQueueOffset + 4 + 2 + 4;

const RefusalCase kRefusals[] = {
    {"empty", [] { return std::string(); }, SnapshotRefusal::NotSnapshot, "not a Quorb snapshot"},
    {"picture", [] { return std::string("\x89PNG\r\n\x1a\n", 8) + std::string(300, 'x'); },
     SnapshotRefusal::NotSnapshot, "not a Quorb snapshot"},
    {"other version", [] { return Patched(8, 2); }, SnapshotRefusal::OtherVersion,
     "format version 2; this program reads version 1"},
    {"cut in the magic", [] { return std::string("QUORB"); }, SnapshotRefusal::Truncated, "magic"},
    {"cut in memory", [] { return EncodeSnapshot(Base()).substr(0, 5000); },
     SnapshotRefusal::Truncated, "memory image"},
    {"cut in the checksum",
     [] {
       const std::string b = EncodeSnapshot(Base());
       return b.substr(0, b.size() - 1);
     },
     SnapshotRefusal::Truncated, "checksum"},
    {"a byte too many", [] { return EncodeSnapshot(Base()) + '\0'; }, SnapshotRefusal::TooLong,
     "1 bytes after its checksum"},
    {"far too long", [] { return EncodeSnapshot(Base()) + std::string(100000, 'x'); },
     SnapshotRefusal::TooLong, "longer than a snapshot can be"},
    {"one memory bit flipped",
     [] {
       std::string b = EncodeSnapshot(Base());
       b[200] ^= 0x10;
       return b;
     },
     SnapshotRefusal::BadChecksum, "wrong checksum"},
    {"pc past FFFF", [] { return Bytes([](MachineSnapshot& s) { s.cpu.pc = 0x10000; }); },
     SnapshotRefusal::OutOfRange, "pc = 65536"},
    {"negative hl", [] { return Bytes([](MachineSnapshot& s) { s.cpu.hl = -1; }); },
     SnapshotRefusal::OutOfRange, "hl = -1"},
    {"idx past FFFF", [] { return Bytes([](MachineSnapshot& s) { s.cpu.idx = 0x10000; }); },
     SnapshotRefusal::OutOfRange, "idx"},
    {"a past FF", [] { return Bytes([](MachineSnapshot& s) { s.cpu.a = 0x100; }); },
     SnapshotRefusal::OutOfRange, "a = 256"},
    {"r past FF", [] { return Bytes([](MachineSnapshot& s) { s.cpu.r = 0x100; }); },
     SnapshotRefusal::OutOfRange, "r = 256"},
    {"flag not 0 or 1", [] { return Bytes([](MachineSnapshot& s) { s.cpu.flagZ = 2; }); },
     SnapshotRefusal::OutOfRange, "flagZ = 2"},
    {"iff2 not 0 or 1", [] { return Bytes([](MachineSnapshot& s) { s.cpu.iff2 = 0xFF; }); },
     SnapshotRefusal::OutOfRange, "iff2"},
    {"IM past 2", [] { return Bytes([](MachineSnapshot& s) { s.cpu.im = 3; }); },
     SnapshotRefusal::OutOfRange, "im = 3"},
    {"cell past 511", [] { return Bytes([](MachineSnapshot& s) { s.videoCells[1023] = 512; }); },
     SnapshotRefusal::OutOfRange, "videoCells[1023] = 512"},
    {"read map byte 2", [] { return Bytes([](MachineSnapshot& s) { s.readMap[0xFFFF] = 2; }); },
     SnapshotRefusal::OutOfRange, "readMap[65535] = 2"},
    {"write map byte 2", [] { return Bytes([](MachineSnapshot& s) { s.writeMap[0] = 0x80; }); },
     SnapshotRefusal::OutOfRange, "writeMap[0]"},
    {"slider below its range",
     [] { return Bytes([](MachineSnapshot& s) { s.host.sliderPosition = 999; }); },
     SnapshotRefusal::OutOfRange, "slider position = 999"},
    {"slider above its range",
     [] { return Bytes([](MachineSnapshot& s) { s.host.sliderPosition = 200001; }); },
     SnapshotRefusal::OutOfRange, "slider position = 200001"},
    {"run state 2", [] { return Patched(kRunStateOffset, 2, 1); }, SnapshotRefusal::OutOfRange,
     "run state = 2"},
    {"key queue past its bound", [] { return Patched(kSnapshotKeyQueueOffset, 65537); },
     SnapshotRefusal::OutOfRange, "key queue is 65537"},
    {"name with a NUL",
     [] { return Bytes([](MachineSnapshot& s) { s.host.romFileName = std::string("a\0b", 3); }); },
     SnapshotRefusal::OutOfRange, "firmware file name holds a NUL"},
};

class SnapshotRefusalTest : public SnapshotTest,
                            public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(SnapshotRefusalTest, IsRefusedSayingWhyAndTheMachineStaysAsItWas) {
  const std::string file = (dir_ / "bad.qsnap").string();
  Spit(file, GetParam().bytes());
  FillMachine(3);
  const auto before = Live();
  try {
    LoadSnapshot(file);
    ADD_FAILURE() << "loaded";
  } catch (const SnapshotRefused& error) {
    EXPECT_EQ(error.reason(), GetParam().reason);
    EXPECT_NE(error.description().find(GetParam().says), std::string::npos) << error.description();
    EXPECT_EQ(error.fileName(), file);
  }
  EXPECT_EQ(Difference(*before, *Live()), "");
}

INSTANTIATE_TEST_SUITE_P(Files, SnapshotRefusalTest, ::testing::ValuesIn(kRefusals), NameOfCase());

TEST_F(SnapshotTest, AFolderOrAFifoIsRefusedWithoutWaiting) {
  ASSERT_EQ(::mkfifo((dir_ / "fifo").c_str(), 0600), 0);
  for (const char* name : {"fifo", "."}) {
    try {
      LoadSnapshot((dir_ / name).string());
      ADD_FAILURE() << name << " loaded";
    } catch (const SnapshotRefused& error) {
      EXPECT_EQ(error.reason(), SnapshotRefusal::NotRegularFile) << name;
      EXPECT_EQ(error.description(), "not a regular file");
    }
    // Nor is either written over.
    EXPECT_THROW(SaveSnapshot((dir_ / name).string(), SnapshotHostState{}), FileIoError) << name;
  }
  EXPECT_THROW(LoadSnapshot((dir_ / "missing.qsnap").string()), FileIoError);
}

// ---- a failing disk -----------------------------------------------------------------------

// Makes writes into dir fail part-way; false (with a reason) where this host cannot.
struct FailingDisk {
  const char* name;
  std::function<bool(const fs::path& dir, std::string& why)> begin;
  std::function<void(const fs::path& dir)> end;  // also when the test fails
  const char* error;                             // the system's description of the failure
};

const FailingDisk kFailingDisks[] = {
    // A real full file system: a tmpfs a little larger than one snapshot, in a mount
    // namespace of this test's own so nothing is left mounted if it dies.
    {"full tmpfs",
     [](const fs::path& dir, std::string& why) {
       if (::unshare(CLONE_NEWNS) != 0 ||
           ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
           ::mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=300k") != 0) {
         why = std::string("cannot mount a tmpfs here: ") + std::strerror(errno);
         return false;
       }
       return true;
     },
     [](const fs::path& dir) { ::umount(dir.c_str()); }, "No space left on device"},
    // Any file system: the process may write no file longer than 100,000 bytes.
    {"file size limit",
     [](const fs::path&, std::string&) {
       std::signal(SIGXFSZ, SIG_IGN);
       return true;
     },
     [](const fs::path&) {}, "File too large"},
};

void PrintTo(const FailingDisk& disk, std::ostream* os) {
  *os << disk.name;
}

class FailingDiskTest : public SnapshotTest, public ::testing::WithParamInterface<FailingDisk> {};

TEST_P(FailingDiskTest, LeavesTheOldSnapshotIntactAndNoTemporary) {
  const FailingDisk& disk = GetParam();
  std::string why;
  if (!disk.begin(dir_, why)) GTEST_SKIP() << why;
  cleanup_ = [this, &disk] { disk.end(dir_); };
  const fs::path target = dir_ / "game.qsnap";
  FillMachine(1);
  const auto first = Live();
  SaveSnapshot(target.string(), SnapshotHostState{});
  const std::string old = Slurp(target);

  FillMachine(2);
  rlimit before{};
  ::getrlimit(RLIMIT_FSIZE, &before);
  if (std::string(disk.name) == "file size limit") {
    rlimit limit = before;
    limit.rlim_cur = 100000;
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  try {
    SaveSnapshot(target.string(), SnapshotHostState{});
    ADD_FAILURE() << "saved on a failing disk";
  } catch (const FileIoError& error) {
    EXPECT_EQ(error.description(), disk.error);
    EXPECT_EQ(error.fileName(), target.string());
  }
  ::setrlimit(RLIMIT_FSIZE, &before);

  EXPECT_EQ(Slurp(target), old);
  EXPECT_EQ(FolderEntries(dir_), std::vector<std::string>{"game.qsnap"});
  LoadSnapshot(target.string());
  EXPECT_EQ(Difference(*first, *Live()), "");
}

INSTANTIATE_TEST_SUITE_P(Disks, FailingDiskTest, ::testing::ValuesIn(kFailingDisks), NameOfCase());

TEST_F(SnapshotTest, AWriteReplacesTheTargetAndLeavesNothingElse) {
  const fs::path target = dir_ / "game.qsnap";
  FillMachine(1);
  SaveSnapshot(target.string(), SnapshotHostState{});
  FillMachine(2);
  const auto second = Live();
  SaveSnapshot(target.string(), SnapshotHostState{});
  EXPECT_EQ(FolderEntries(dir_), std::vector<std::string>{"game.qsnap"});
  FillMachine(1);
  LoadSnapshot(target.string());
  EXPECT_EQ(Difference(*second, *Live()), "");
  // Into a folder that does not exist: the system's reason, and nothing made.
  try {
    SaveSnapshot((dir_ / "no" / "game.qsnap").string(), SnapshotHostState{});
    ADD_FAILURE() << "saved";
  } catch (const FileIoError& error) {
    EXPECT_EQ(error.description(), "No such file or directory");
  }
}

// ---- the restored display ------------------------------------------------------------------

TEST_F(SnapshotTest, RedrawScreenDrawsEveryCellWhateverTheShadowHeld) {
  CreateScreenBitmap();
  BuildGlyphAtlas();
  // Cells and shadow agree, the picture is black: RefreshScreen sees nothing to draw.
  for (int n = 0; n < kVideoCellCount; ++n) videoCells[n] = videoShadow[n] = 256 + 0xA0;
  RefreshScreen();
  EXPECT_EQ(screenBitmap->pixels[0], kUnlitColour);
  RedrawScreen();
  for (int n : {0, 63, 64 * 15, 1023}) {
    const int x = (n % 64) * 8, y = (n / 64) * 16;
    EXPECT_EQ(screenBitmap->pixels[y * kScreenWidth + x], glyphColour) << n;
  }
  EXPECT_EQ(std::memcmp(videoShadow, videoCells, sizeof videoShadow), 0);
  ReleaseDisplayBitmaps();
  std::memset(videoShadow, 0, sizeof videoShadow);
}

}  // namespace
