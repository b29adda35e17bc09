// quorb-run's --record, --replay and --back on the bundled demo, as child processes: a movie
// replays verified to the very outputs of the run it recorded, a movie with one input changed
// diverges at that tick with exit status 4, bad movies and bad combinations are refused, and
// --back N shows exactly the registers that the trace printed N instructions before its end.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "RunProcess.h"
#include "host/debug/Trace.h"
#include "host/files/ByteCodec.h"
#include "host/travel/Movie.h"

namespace {

namespace fs = std::filesystem;

class TimeTravelRun : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = FreshTestFolder("quorb-time-travel-run"); }
  void TearDown() override { fs::remove_all(dir_); }

  RunResult Run(const std::vector<std::string>& args) {
    std::vector<std::string> command = {QUORB_RUN};
    command.insert(command.end(), args.begin(), args.end());
    return RunBounded(dir_, command, 60);
  }

  // On the demo's images.
  RunResult Demo(std::vector<std::string> args) {
    args.insert(args.begin(), {"--rom", DEMO_ROM, "--program", DEMO_CODE});
    return Run(args);
  }

  std::string File(const char* name) const { return (dir_ / name).string(); }

  fs::path dir_;
};

const std::vector<std::string> kPlay = {"--keys",    "NN",           "--hold",  "left:50-90",
                                        "--hold",    "fire:150-152", "--hold",  "right:230-260",
                                        "--keys-at", "240:N",        "--ticks", "300"};

std::vector<std::string> With(std::vector<std::string> args, const std::vector<std::string>& more) {
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

TEST_F(TimeTravelRun, AMovieReplaysVerifiedToTheSameOutputs) {
  const std::vector<std::string> outputs = {"--registers", "--screen", "--access-map"};
  const RunResult recorded = Demo(With(
      kPlay, {"--record", "game.qmov", "--registers", "--screen", "--access-map", "recorded.txt"}));
  ASSERT_EQ(recorded.status, 0) << recorded.err;

  // Alone in a folder of its own: the movie needs no image.
  const RunResult replayed =
      Run({"--replay", "game.qmov", "--registers", "--screen", "--access-map", "replayed.txt"});
  ASSERT_EQ(replayed.status, 0) << replayed.err;
  EXPECT_EQ(replayed.out, "verified 300 ticks\n" + recorded.out);
  EXPECT_EQ(Slurp(dir_ / "replayed.txt"), Slurp(dir_ / "recorded.txt"));

  // --ticks cuts it short.
  const RunResult part = Run({"--replay", "game.qmov", "--ticks", "120", "--registers"});
  const RunResult direct = Demo(With(kPlay, {"--ticks", "120", "--registers"}));
  ASSERT_EQ(part.status, 0) << part.err;
  EXPECT_EQ(part.out, "verified 120 ticks\n" + direct.out);
}

TEST_F(TimeTravelRun, AMovieWithAChangedInputDivergesAtItsTick) {
  ASSERT_EQ(Demo(With(kPlay, {"--record", "game.qmov"})).status, 0);
  Movie movie = LoadMovie(File("game.qmov"));
  // The Fire latch held for tick 150 is let be instead.
  std::int64_t ticks = 0;
  for (MovieOp& m : movie.ops) {
    ticks += m.kind == JournalKind::kRun;
    if (ticks == 149 && m.kind == JournalKind::kLatch && m.address == kFireLatch) {
      m.value = kLatchIdle;
    }
  }
  SaveMovie(File("changed.qmov"), movie);
  const RunResult run = Run({"--replay", "changed.qmov", "--registers"});
  EXPECT_EQ(run.status, 4);
  // The first field that differs, in the order a snapshot keeps them: the game took another
  // path through that tick, so a register already differs.
  EXPECT_EQ(run.err.rfind("quorb-run: diverged at tick 150: ", 0), 0u) << run.err;
  EXPECT_NE(run.err.find(", the movie has "), std::string::npos) << run.err;
  EXPECT_EQ(run.out.find("verified"), std::string::npos) << run.out;
  EXPECT_EQ(Lines(run.out).size(), 1u);  // the registers where it stopped
}

// A movie whose check interval lies past its runs checks nothing: no run of it can be
// verified, which is said, with a status of its own; --ticks that stop before the first check
// verify nothing either.
TEST_F(TimeTravelRun, AMovieThatChecksNoneOfItsTicksIsNotVerified) {
  ASSERT_EQ(Demo({"--keys", "NN", "--ticks", "60", "--record", "m.qmov"}).status, 0);
  const Movie recorded = LoadMovie(File("m.qmov"));
  struct Case {
    const char* name;
    std::uint32_t interval;
    std::vector<std::string> more;
    const char* ran;  // ticks that ran and went unchecked
  };
  const Case cases[] = {
      {"OneMoreThanItsTicks", 61, {}, "60 ticks ran"},
      {"TheLargestInterval", 0xFFFFFFFF, {}, "60 ticks ran"},
      {"CutBeforeItsFirstCheck", 10, {"--ticks", "9"}, "9 ticks ran"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Movie movie = recorded;
    movie.checkInterval = c.interval;
    movie.checks.clear();
    std::int64_t runs = 0;
    for (MovieOp& m : movie.ops) {
      runs += m.kind == JournalKind::kRun;
      m.checked = m.kind == JournalKind::kRun && runs % c.interval == 0;
      if (m.checked) movie.checks.push_back(recorded.checks[runs - 1]);
    }
    const std::string bytes = EncodeMovie(movie);
    std::ofstream(dir_ / "unchecked.qmov", std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    std::vector<std::string> args = {"--replay", "unchecked.qmov"};
    args.insert(args.end(), c.more.begin(), c.more.end());
    const RunResult run = Run(args);
    EXPECT_EQ(run.status, 5) << run.err;
    EXPECT_NE(run.err.find("unchecked.qmov: nothing could be verified: "), std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find(c.ran), std::string::npos) << run.err;
    EXPECT_EQ(run.out.find("verified"), std::string::npos) << run.out;
  }
  // Checked from its tenth tick on, the same movie verifies what it checked.
  const RunResult part = Run({"--replay", "unchecked.qmov", "--ticks", "25"});
  EXPECT_EQ(part.status, 0) << part.err;
  EXPECT_EQ(part.out, "verified 20 ticks\n");
}

TEST_F(TimeTravelRun, BadMoviesAndBadCombinationsAreRefused) {
  ASSERT_EQ(Demo({"--ticks", "5", "--record", "m.qmov"}).status, 0);
  std::string bytes = Slurp(dir_ / "m.qmov");
  bytes[bytes.size() / 2] ^= 1;
  {
    std::ofstream out(dir_ / "damaged.qmov", std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  // A check holding a value no machine holds, behind a right checksum: damaged, not diverged.
  Movie badCheck = LoadMovie(File("m.qmov"));
  for (MovieCheck& check : badCheck.checks) check.cpu.a = 0x120;
  SaveMovie(File("bad-check.qmov"), badCheck);
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* says;
  };
  const Case cases[] = {
      {{"--replay", "damaged.qmov"}, 1, "damaged.qmov: damaged movie: wrong checksum"},
      {{"--replay", "bad-check.qmov"},
       1,
       "bad-check.qmov: field out of range: operation 1 (at 0 T-states): the check's a = 288"},
      {{"--replay", DEMO_CODE}, 1, "not a Quorb movie"},
      {{"--replay", "none.qmov"}, 1, "none.qmov: No such file or directory"},
      {{"--replay", "m.qmov", "--keys", "N"},
       2,
       "--replay takes the machine and its inputs from the movie: --keys cannot be given"},
      {{"--replay", "m.qmov", "--budget", "5"}, 2, "--budget cannot be given with it"},
      {{"--replay", "m.qmov", "--record", "again.qmov"}, 2, "--record cannot be given with it"},
      {{"--replay", "m.qmov", "--save-state", "m.qmov"}, 2, "name the same file"},
      {{"--rom", DEMO_ROM, "--record", DEMO_ROM}, 2, "an output never replaces an input"},
      {{"--back", "-1"}, 2, "--back: out of range"},
      {{"--gdb", "0", "--back", "3"}, 2, "--back cannot follow a gdb client's run"},
      {{"--disassemble", "0", "--record", "x.qmov"}, 2, "cannot write --record"},
  };
  for (const Case& c : cases) {
    const RunResult run = Run(c.args);
    EXPECT_EQ(run.status, c.status) << c.args.back() << ": " << run.err;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
  }
}

// Under a memory limit (ulimit -v, in KiB) given to the shell that starts quorb-run.
RunResult RunLimited(const fs::path& dir, std::size_t kib, const std::vector<std::string>& args) {
  std::vector<std::string> command = {
      "sh", "-c", "ulimit -v " + std::to_string(kib) + " && exec \"$0\" \"$@\"", QUORB_RUN};
  command.insert(command.end(), args.begin(), args.end());
  return RunBounded(dir, command, 60);
}

void WriteFile(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A movie is read in memory in proportion to what it holds, and a movie that cannot be held
// under a memory limit is one line and exit status 1: a count in the header that promises
// millions of operations takes nothing before they are read, and a real movie too large for
// the limit is said to be so.
TEST_F(TimeTravelRun, AMovieTooLargeForTheMemoryLimitIsOneLineAndStatusOne) {
#ifdef QUORB_SANITIZED
  GTEST_SKIP() << "the sanitizers' shadow memory does not fit under ulimit -v";
#else
  ASSERT_EQ(Demo({"--keys", "NN", "--ticks", "300", "--record", "real.qmov"}).status, 0);
  // The smallest limit of these under which the real movie plays: the program and its
  // libraries, with a little room.
  std::size_t base = 0;
  for (const std::size_t mib : {64, 96, 128, 192, 256, 384, 512}) {
    if (RunLimited(dir_, mib << 10, {"--replay", "real.qmov"}).status == 0) {
      base = mib;
      break;
    }
  }
  ASSERT_GT(base, 0u) << "the real movie plays under no limit tried";

  // 20 MB whose count promises 2,300,000 operations: one operation of state, then the end.
  const Movie real = LoadMovie(File("real.qmov"));
  {
    ByteWriter w;
    w.Raw(kMovieMagic, sizeof kMovieMagic);
    w.U32(kMovieVersion);
    w.U32(1);
    w.Text(real.start);
    w.U32(2300000);
    w.U8(static_cast<std::uint8_t>(JournalKind::kState));
    w.U64(0);
    w.Text(std::string(20u << 20, 'x'));
    WriteFile(dir_ / "promise.qmov", w.Bytes());
  }
  const RunResult promise = RunLimited(dir_, (base + 64) << 10, {"--replay", "promise.qmov"});
  EXPECT_EQ(promise.status, 1) << promise.err;
  EXPECT_NE(promise.err.find("promise.qmov: truncated movie"), std::string::npos) << promise.err;
  EXPECT_EQ(Lines(promise.err).size(), 1u) << promise.err;

  // The real movie with 4,000,000 latch operations after its last run: 48 MB of file that
  // needs about three times that to be read.
  Movie big = real;
  const std::uint64_t end = real.ops.back().at + static_cast<std::uint64_t>(real.ops.back().ran);
  for (int n = 0; n < 4000000; ++n) {
    JournalOp latch{JournalKind::kLatch};
    latch.address = kFireLatch;
    latch.value = n % 2 ? kFireHeld : kLatchIdle;
    big.Add(latch, end);
  }
  const std::string bytes = EncodeMovie(big);
  big = Movie{};
  WriteFile(dir_ / "big.qmov", bytes);
  const std::size_t limit = (base << 10) + bytes.size() / 1024 * 5 / 4;
  const RunResult limited = RunLimited(dir_, limit, {"--replay", "big.qmov"});
  EXPECT_EQ(limited.status, 1) << limited.err;
  EXPECT_NE(limited.err.find("big.qmov: not enough memory to read this movie"), std::string::npos)
      << limited.err;
  EXPECT_EQ(Lines(limited.err).size(), 1u) << limited.err;
#endif
}

// The trace's line N before its last holds the registers after the instruction N before
// the last one: the state before the last N instructions ran.
std::string RegistersOf(const std::string& traceLine) {
  return traceLine.substr(traceLine.find(" A=", kTraceRegisterColumn - 1) + 1);
}

TEST_F(TimeTravelRun, BackNShowsTheRegistersOfTheTraceLineNBeforeTheLast) {
  const std::vector<std::string> play = {"--keys", "NN", "--hold", "left:50-60", "--ticks", "100"};
  ASSERT_EQ(Demo(With(play, {"--trace", "trace.txt"})).status, 0);
  const std::vector<std::string> trace = Lines(Slurp(dir_ / "trace.txt"));
  for (const int n : {1, 2, 17, 600, 5000}) {
    ASSERT_LT(n, static_cast<int>(trace.size()));
    const RunResult back = Demo(With(play, {"--back", std::to_string(n), "--registers"}));
    ASSERT_EQ(back.status, 0) << back.err;
    EXPECT_EQ(back.out, RegistersOf(trace[trace.size() - 1 - n]) + "\n") << "--back " << n;
  }

  // From a stop at a breakpoint, the trace having stopped before the breakpoint's line.
  const std::vector<std::string> stop = {"--keys", "NN", "--break", "GameLoop", "--ticks", "100"};
  ASSERT_EQ(Demo(With(stop, {"--trace", "stop.txt"})).status, 0);
  const std::vector<std::string> toStop = Lines(Slurp(dir_ / "stop.txt"));
  const RunResult back = Demo(With(stop, {"--back", "3", "--registers"}));
  ASSERT_EQ(back.status, 0) << back.err;
  EXPECT_EQ(Lines(back.out).back(), RegistersOf(toStop[toStop.size() - 1 - 3]));
}

TEST_F(TimeTravelRun, BackPastTheStartStopsThereWithAWarning) {
  const RunResult fresh = Demo({"--ticks", "0", "--registers"});
  const RunResult back = Demo({"--ticks", "3", "--back", "1000000000", "--registers"});
  ASSERT_EQ(back.status, 0) << back.err;
  EXPECT_EQ(back.out, fresh.out);
  EXPECT_NE(back.err.find("quorb-run: warning: --back 1000000000: only "), std::string::npos)
      << back.err;
  EXPECT_NE(back.err.find("the machine stands at the oldest moment kept"), std::string::npos);
}

}  // namespace
