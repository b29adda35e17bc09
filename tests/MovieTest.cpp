// Movies in-process: a recorded run of the demo with every kind of input plays back verified
// to the same end; a movie with one input changed diverges at the tick after the change,
// naming what differs; every kind of bad file is refused with its reason and changes nothing.
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "TestFiles.h"
#include "TestMachine.h"
#include "host/debug/BreakpointRunner.h"
#include "host/examine/DebugMemory.h"
#include "host/examine/SymbolFile.h"
#include "host/examine/SymbolTable.h"
#include "host/files/CpuFields.h"
#include "host/files/MachineParts.h"
#include "host/files/Snapshot.h"
#include "host/travel/History.h"
#include "host/travel/Journal.h"
#include "host/travel/MachineCompare.h"
#include "host/travel/Movie.h"
#include "machine/ImageFiles.h"

namespace {

namespace fs = std::filesystem;

// The machine as it stands at the call. Tests take one when recording ends and another after
// playback, and compare the two.
std::unique_ptr<MachineSnapshot> Live() {
  auto s = std::make_unique<MachineSnapshot>();
  CaptureMachine(*s);
  return s;
}

class MovieTest : public TestMachine {
 protected:
  void SetUp() override {
    TestMachine::SetUp();
    LoadImages(DEMO_ROM, DEMO_CODE);
    ResetCpu();
    ASSERT_TRUE(messages().empty()) << messages().front();
    dir_ = FreshTestFolder("quorb-movie");
  }
  // A failed ASSERT leaves a test early, with the recording, history or breakpoints still active,
  // so they are ended here before they can reach the next test. Removing the folder reports
  // through an error code and so does not throw if that fails.
  void TearDown() override {
    if (MovieRecording()) StopMovieRecording();
    StopHistory();
    ClearBreakpoints();
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
    TestMachine::TearDown();
  }

  // The demo played for 300 ticks with every kind of input the journal knows, recorded.
  static Movie RecordDemo(std::unique_ptr<MachineSnapshot>& end) {
    StartMovieRecording(SnapshotHostState{});
    keyQueue += "NN";
    for (int tick = 1; tick <= 300; ++tick) {
      memory[kLeftLatch] = tick % 40 < 15 ? kLeftHeld : kLatchIdle;
      memory[kFireLatch] = tick % 7 == 0 ? kFireHeld : kLatchIdle;
      if (tick % 100 == 0) tStateTotal = 0;
      if (tick == 150) EditMemoryByte(0xB100, 0x42);
      if (tick == 200) CpuState.iy = 0x1234;
      if (tick == 220) keyQueue = "XY";
      if (tick == 250) {
        const JournalExternalChange reset;
        LoadImages(DEMO_ROM, DEMO_CODE);
        ResetCpu();
        keyQueue = "NN";
      }
      if (tick % 9 == 0) {
        JournalExecute(4);  // a step
      } else {
        JournalRunTick(tick % 3 == 0 ? 199000 : 30000, false);
      }
    }
    end = Live();
    return StopMovieRecording();
  }

  // Plays the movie to its end; returns the tick that diverged (0: none) and what differed.
  static std::int64_t Play(Movie movie, std::string& difference) {
    // The player owns its movie, which is why Play takes one by value: callers can pass a movie
    // they still need.
    MoviePlayer player(std::move(movie));
    player.Start();
    for (;;) {
      switch (player.PlayTick()) {
        // Inside the switch, continue goes on with the for loop; the other results return. A stop
        // yields -1, which no caller expects, so it fails there too.
        case MoviePlayer::Tick::kPlayed: continue;
        case MoviePlayer::Tick::kDiverged:
          difference = player.Divergence();
          return player.TicksPlayed();
        case MoviePlayer::Tick::kStopped: ADD_FAILURE() << "stopped"; return -1;
        // Reaching the end is not enough: a tick that was played but not verified would make the
        // comparison weaker without any divergence.
        case MoviePlayer::Tick::kEnded: EXPECT_EQ(player.TicksVerified(), player.Ticks()); return 0;
      }
    }
  }

  fs::path dir_;
};

TEST_F(MovieTest, ARecordedRunPlaysBackVerifiedToTheSameEnd) {
  std::unique_ptr<MachineSnapshot> end;
  const Movie movie = RecordDemo(end);
  EXPECT_EQ(movie.Ticks(), 300);
  const std::string file = (dir_ / "demo.qmov").string();
  SaveMovie(file, movie);
  const Movie loaded = LoadMovie(file);
  // Comparing encodings covers whatever the format stores, so a field lost or altered by saving
  // and loading shows up here without a comparison field by field.
  EXPECT_EQ(EncodeMovie(loaded), EncodeMovie(movie));  // the encoding is canonical

  // From another machine altogether: the movie brings its start.
  ZeroMachine();
  std::string difference;
  EXPECT_EQ(Play(loaded, difference), 0) << difference;
  EXPECT_EQ(FirstDifference(*Live(), *end), "");
}

// A recording goes on while the history moves the machine back and breakpoints cut ticks
// short: each move is kept as the machine it left, each cut tick as the part of it that ran,
// and the movie plays back verified to the same end.
TEST_F(MovieTest, ARecordingAcrossStepsBackAndBreakpointStopsPlaysBackVerified) {
  SymbolTable names;
  ASSERT_TRUE(ReadSymbolFile(SymbolFileBeside(DEMO_CODE), names).empty());
  const int drawRock = names.Find("DrawRock")->value;
  StartHistory();
  StartMovieRecording(SnapshotHostState{});
  keyQueue += "NN";
  for (int tick = 1; tick <= 300; ++tick) {
    memory[kLeftLatch] = tick % 30 < 10 ? kLeftHeld : kLatchIdle;
    // Once the rocks fall: a rock drawn part of the way through a tick.
    if (tick > 150 && tick % 3 == 0) SetBreakpoint(drawRock, true);
    JournalRunTick(30000, true);
    if (tick % 50 == 0) StepBack(tick);
    if (tick % 70 == 0) RewindTick();
    if (tick == 280) {
      SetBreakpoint(drawRock, true);
      ASSERT_TRUE(RunBackwards());
    }
    ClearBreakpoints();
  }
  StopHistory();
  const std::unique_ptr<MachineSnapshot> end = Live();
  const Movie movie = StopMovieRecording();
  std::int64_t cut = 0;
  for (const MovieOp& m : movie.ops) {
    cut += m.kind == JournalKind::kRun && m.stopped && m.ran > 0;
  }
  ASSERT_GT(cut, 3);
  const std::string file = (dir_ / "moved.qmov").string();
  SaveMovie(file, movie);
  ZeroMachine();
  std::string difference;
  EXPECT_EQ(Play(LoadMovie(file), difference), 0) << difference;
  EXPECT_EQ(FirstDifference(*Live(), *end), "");
}

// Which input to change, and what the check after it finds.
struct Change {
  const char* name;
  JournalKind kind;
  // Counts from 1, over the whole movie.
  int nth;  // the nth operation of that kind
  std::function<void(JournalOp&)> change;
  // Part of the divergence text, not all of it.
  const char* says;
};

// GoogleTest finds this overload by argument lookup and prints the name for a failed case instead
// of the raw bytes of the struct.
void PrintTo(const Change& c, std::ostream* os) {
  *os << c.name;
}

class MovieChange : public MovieTest, public ::testing::WithParamInterface<Change> {};

TEST_P(MovieChange, DivergesAtTheTickAfterTheChangedInput) {
  const Change& c = GetParam();
  std::unique_ptr<MachineSnapshot> end;
  Movie movie = RecordDemo(end);
  std::int64_t expected = 0;
  int seen = 0;
  std::int64_t runs = 0;
  for (std::size_t n = 0; n < movie.ops.size(); ++n) {
    MovieOp& m = movie.ops[n];
    if (m.kind == JournalKind::kRun) {
      ++runs;
    } else if (m.kind == c.kind && ++seen == c.nth) {
      JournalOp op = movie.Journalled(n);
      c.change(op);
      m.value = op.value;
      if (HasText(m.kind)) movie.texts[m.text] = op.text;
      expected = runs + 1;
    }
  }
  ASSERT_GT(expected, 0);
  std::string difference;
  EXPECT_EQ(Play(movie, difference), expected);
  EXPECT_NE(difference.find(c.says), std::string::npos) << difference;
}

const Change kChanges[] = {
    {"KeyTyped", JournalKind::kKeys, 1, [](JournalOp& op) { op.text = "NX"; },
     "the key queue differs"},
    {"LatchHeld", JournalKind::kLatch, 5, [](JournalOp& op) { op.value ^= 0x80; },
     "memory differs"},
    {"ByteEdited", JournalKind::kMemory, 1, [](JournalOp& op) { op.value = 0x43; },
     "memory differs"},
    {"RegisterEdited", JournalKind::kCpu, 1,
     [](JournalOp& op) {
       // The registers travel as text, so they are decoded, changed in one field and written back.
       // The text stays well formed and iy is the sole difference.
       CpuRecord cpu{};
       CpuRecordFromText(op.text, cpu);
       cpu.iy = 0x4321;
       op.text = CpuRecordText(cpu);
     },
     "iy is 4321, the movie has 1234"},
    {"TotalCleared", JournalKind::kTotal, 2, [](JournalOp& op) { op.value = 7; }, "tStateTotal is"},
};

INSTANTIATE_TEST_SUITE_P(Inputs, MovieChange, ::testing::ValuesIn(kChanges), NameOfCase());

// ---- refusals ---------------------------------------------------------------------------

std::uint32_t Crc(const std::string& bytes, std::size_t length) {
  return static_cast<std::uint32_t>(
      ::crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(length)));
}

// The checksum made right again, so that the fault behind it is the one found.
std::string Mended(std::string bytes) {
  // The checksum is the last four bytes, low byte first, over all bytes before it: 0x11223344 is
  // stored as 44 33 22 11. The input must have at least four bytes, or the subtraction wraps.
  const std::uint32_t crc = Crc(bytes, bytes.size() - 4);
  for (int k = 0; k < 4; ++k) bytes[bytes.size() - 4 + k] = static_cast<char>(crc >> (8 * k));
  return bytes;
}

// A small movie, and its bytes with one change.
const Movie& SmallMovie() {
  // Built once, on the first call, and that call zeroes and resets the live machine. A test that
  // compares machine state must therefore trigger it before taking its reference. Others depend on
  // its shape: the key text is the first operation, a run of budget 100 the last, with a latch and
  // a register change between them.
  static const Movie movie = [] {
    ZeroMachine();
    ResetCpu();
    memory[0] = 0x3C;  // INC A
    memory[1] = 0x18;  // JR $-1
    memory[2] = 0xFD;
    StartMovieRecording(SnapshotHostState{});
    keyQueue = "N";
    memory[kFireLatch] = kFireHeld;
    JournalRunTick(100, false);
    CpuState.b = 7;
    JournalRunTick(100, false);
    return StopMovieRecording();
  }();
  return movie;
}

std::string WithChange(const std::function<void(Movie&)>& change) {
  // Works on a copy, so the shared movie stays intact for later cases. Encoding comes after the
  // change and the checksum fits the new bytes, so these cases need no Mended.
  Movie movie = SmallMovie();
  change(movie);
  return EncodeMovie(movie);
}

struct Refusal {
  const char* name;
  // A function, so the bytes are built when the test runs; as a plain string they would be built
  // during static initialization, running the machine before any fixture has set it up.
  std::function<std::string()> bytes;
  MovieRefusal reason;
  const char* says;
};

void PrintTo(const Refusal& r, std::ostream* os) {
  *os << r.name;
}

// The first byte of the operations: magic, version, interval, the start's length and bytes,
// the count.
std::size_t OpsAt() {
  // With a start of 1000 bytes, the first operation begins at byte 1024.
  return 8 + 4 + 4 + 4 + SmallMovie().start.size() + 4;
}

const Refusal kRefusals[] = {
    {"Empty", [] { return std::string(); }, MovieRefusal::NotMovie, "not a Quorb movie"},
    {"ASnapshot", [] { return EncodeSnapshot(MachineSnapshot{}); }, MovieRefusal::NotMovie,
     "not a Quorb movie"},
    {"FutureVersion",
     [] {
       std::string b = EncodeMovie(SmallMovie());
       b[8] = 2;
       return b;
     },
     MovieRefusal::OtherVersion, "format version 2; this program reads version 1"},
    {"CutInTheStart", [] { return EncodeMovie(SmallMovie()).substr(0, 40); },
     MovieRefusal::Truncated, "ends inside the start"},
    {"CutInARun",
     [] {
       const std::string b = EncodeMovie(SmallMovie());
       return b.substr(0, b.size() - 30);
     },
     MovieRefusal::Truncated, "truncated movie"},
    {"NoChecksum",
     [] {
       const std::string b = EncodeMovie(SmallMovie());
       return b.substr(0, b.size() - 4);
     },
     MovieRefusal::Truncated, "ends inside the checksum"},
    {"Damaged",
     [] {
       std::string b = EncodeMovie(SmallMovie());
       b[OpsAt() + 20] ^= 0x10;
       return b;
     },
     MovieRefusal::BadChecksum, "wrong checksum"},
    {"BytesAfter", [] { return EncodeMovie(SmallMovie()) + "x"; }, MovieRefusal::TooLong,
     "1 bytes after its checksum"},
    {"UnknownKind",
     [] {
       std::string b = EncodeMovie(SmallMovie());
       b[OpsAt()] = 9;
       return Mended(b);
     },
     MovieRefusal::OutOfRange, "operation 1 is of kind 9"},
    {"NoLatch",
     [] {
       return WithChange([](Movie& m) {
         for (MovieOp& op : m.ops) {
           if (op.kind == JournalKind::kLatch) op.address = 0x1C02;
         }
       });
     },
     MovieRefusal::OutOfRange, "1C02 is not a switch latch"},
    {"MomentOutOfOrder", [] { return WithChange([](Movie& m) { m.ops.back().at += 4; }); },
     MovieRefusal::OutOfRange, "but the runs before it counted"},
    {"RunShorterThanItsBudget", [] { return WithChange([](Movie& m) { m.ops.back().ran = 50; }); },
     MovieRefusal::OutOfRange, "a run of budget 100 cannot count 50 T-states"},
    {"RegisterOutOfRange",
     [] {
       return WithChange([](Movie& m) {
         for (MovieOp& op : m.ops) {
           if (op.kind != JournalKind::kCpu) continue;
           CpuRecord cpu{};
           CpuRecordFromText(m.texts[op.text], cpu);
           cpu.sp = 0x10000;
           m.texts[op.text] = CpuRecordText(cpu);
         }
       });
     },
     MovieRefusal::OutOfRange, "sp = 65536"},
    // A check whose file checksum was made right again still holds no machine: refused as
    // the field it is, never played into a divergence.
    {"ACheckedRegisterOutOfRange",
     [] {
       return WithChange([](Movie& m) {
         for (MovieCheck& check : m.checks) check.cpu.a = 0x120;
       });
     },
     MovieRefusal::OutOfRange, "the check's a = 288 (allowed 0..255)"},
    {"ACheckedFlagOutOfRange",
     [] {
       return WithChange([](Movie& m) {
         for (MovieCheck& check : m.checks) check.cpu.iff2 = 2;
       });
     },
     MovieRefusal::OutOfRange, "the check's iff2 = 2 (allowed 0..1)"},
    {"ACheckedKeyCountOutOfRange",
     [] {
       return WithChange([](Movie& m) {
         for (MovieCheck& check : m.checks) {
           for (std::size_t p = 0; p < kMachinePartCount; ++p) {
             if (kMachineParts[p].shape == PartShape::kText) {
               check.length[p] = kMaxSnapshotKeyQueue + 1;
             }
           }
         }
       });
     },
     MovieRefusal::OutOfRange, "the check's length of the key queue = 65537 (allowed 0..65536)"},
    {"NoCheckInterval", [] { return WithChange([](Movie& m) { m.checkInterval = 0; }); },
     MovieRefusal::OutOfRange, "check interval 0"},
    {"StartNotCompressed", [] { return WithChange([](Movie& m) { m.start = "QUORBSNP"; }); },
     MovieRefusal::OutOfRange, "the start: damaged compressed snapshot"},
    {"StartOfAFutureSnapshot",
     [] {
       return WithChange([](Movie& m) {
         std::string raw = EncodeSnapshot(MachineSnapshot{});
         raw[8] = 2;
         uLongf size = compressBound(static_cast<uLong>(raw.size()));
         std::string packed(size, '\0');
         compress(reinterpret_cast<Bytef*>(packed.data()), &size,
                  reinterpret_cast<const Bytef*>(raw.data()), static_cast<uLong>(raw.size()));
         packed.resize(size);
         m.start = packed;
       });
     },
     MovieRefusal::OutOfRange, "the start: a snapshot of format version 2"},
};

class MovieRefusals : public MovieTest, public ::testing::WithParamInterface<Refusal> {};

TEST_P(MovieRefusals, AreRefusedWithTheirReasonAndChangeNothing) {
  const Refusal& r = GetParam();
  const std::string file = (dir_ / "bad.qmov").string();
  {
    // The bytes come first because building them may zero the machine through SmallMovie. Only
    // then are the images loaded and the reference state taken, so a difference at the end can
    // come from LoadMovie alone.
    const std::string bytes = r.bytes();
    std::ofstream(file, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  LoadImages(DEMO_ROM, DEMO_CODE);
  ResetCpu();
  const MachineState before = MachineState::Take();
  try {
    LoadMovie(file);
    // ADD_FAILURE does not throw, so the state comparison below still runs when a bad file was
    // accepted.
    ADD_FAILURE() << "accepted";
  } catch (const MovieRefused& refused) {
    EXPECT_EQ(refused.reason(), r.reason) << refused.description();
    EXPECT_NE(refused.description().find(r.says), std::string::npos) << refused.description();
    EXPECT_EQ(refused.fileName(), file);
  }
  EXPECT_TRUE(MachineState::Take() == before);
}

INSTANTIATE_TEST_SUITE_P(Files, MovieRefusals, ::testing::ValuesIn(kRefusals), NameOfCase());

// What this program writes can always be verified: a recording checks every run, and a movie
// whose runs carry no check is not saved.
TEST_F(MovieTest, AMovieThatChecksNoneOfItsRunsIsNotSaved) {
  std::unique_ptr<MachineSnapshot> end;
  const Movie recorded = RecordDemo(end);
  EXPECT_EQ(recorded.checkInterval, 1u);
  for (const MovieOp& m : recorded.ops) EXPECT_EQ(m.checked, m.kind == JournalKind::kRun);
  EXPECT_EQ(recorded.checks.size(), 300u);

  Movie movie = recorded;
  movie.checkInterval = 301;
  for (MovieOp& m : movie.ops) m.checked = false;
  movie.checks.clear();
  const std::string file = (dir_ / "unchecked.qmov").string();
  try {
    SaveMovie(file, movie);
    ADD_FAILURE() << "saved";
  } catch (const MovieRefused& refused) {
    EXPECT_EQ(refused.reason(), MovieRefusal::Unchecked);
    EXPECT_NE(refused.description().find("checks none of its 300 runs"), std::string::npos)
        << refused.description();
  }
  EXPECT_FALSE(fs::exists(file));
}

// What a movie read takes in memory, its containers' bookkeeping aside: 24 bytes an
// operation, a string for each text (its bytes apart once past the string's own room), a
// record for each check.
std::size_t BytesHeld(const Movie& movie) {
  std::size_t bytes = movie.ops.size() * sizeof(MovieOp) + movie.checks.size() * sizeof(MovieCheck);
  for (const std::string& text : movie.texts) {
    bytes += sizeof(std::string) + (text.capacity() > 15 ? text.capacity() + 1 : 0);
  }
  return bytes;
}

// An operation costs 24 bytes in memory, beside its text and check; a movie read holds no more
// than a few times its file, whatever its operations: runs with checks, switch latches (the
// smallest operation a file holds, 12 bytes), empty key texts.
TEST_F(MovieTest, AMovieReadTakesAFewTimesItsFileAtMost) {
  EXPECT_EQ(sizeof(MovieOp), 24u);
  std::unique_ptr<MachineSnapshot> end;
  const Movie demo = RecordDemo(end);
  struct Case {
    const char* name;
    JournalKind kind;  // appended a million times after the demo's last run
    double atMost;     // memory over the file's bytes
  };
  const Case cases[] = {
      {"TheDemo", JournalKind::kState, 2.0},
      {"Latches", JournalKind::kLatch, 2.5},
      {"EmptyKeyTexts", JournalKind::kKeys, 4.5},
  };
  const std::uint64_t last = demo.ops.back().at + static_cast<std::uint64_t>(demo.ops.back().ran);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Movie movie = demo;
    if (c.kind != JournalKind::kState) {
      for (int n = 0; n < 1000000; ++n) {
        JournalOp op{c.kind};
        op.address = kFireLatch;
        movie.Add(op, last);
      }
    }
    const std::string bytes = EncodeMovie(movie);
    Movie read;
    DecodeMovie(bytes, read);
    EXPECT_LE(static_cast<double>(BytesHeld(read)), c.atMost * static_cast<double>(bytes.size()))
        << BytesHeld(read) << " bytes held for a file of " << bytes.size();
  }
}

TEST_F(MovieTest, AKeyTextPastItsBoundIsNotSaved) {
  Movie movie = SmallMovie();
  ASSERT_EQ(movie.ops.front().kind, JournalKind::kKeys);
  movie.texts[movie.ops.front().text] = std::string(kMaxMovieText + 1, 'N');
  const std::string file = (dir_ / "big.qmov").string();
  try {
    SaveMovie(file, movie);
    ADD_FAILURE() << "saved";
  } catch (const MovieRefused& refused) {
    EXPECT_EQ(refused.reason(), MovieRefusal::TooLarge);
  }
  EXPECT_FALSE(fs::exists(file));
}

}  // namespace
