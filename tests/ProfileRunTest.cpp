// quorb-run --profile and --profile-text end to end: the table of a small program of known
// costs, the demo's profile as callgrind_annotate reads it, every other output the same with
// and without a profile, and bad input.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "RunProcess.h"
#include "TestMachine.h"
#include "machine/ImageFiles.h"

namespace {

namespace fs = std::filesystem;

// At 0000 Main: CALL Outer / CALL Leaf / JR $; Outer (0100) calls Leaf and copies 3 bytes with
// LDIR; Leaf (0110) is LD A,1 / RET.
const std::vector<int> kNested = [] {
  std::vector<int> rom(0x113, 0);
  const std::vector<std::pair<int, std::vector<int>>> code = {
      {0x0000, {0xCD, 0x00, 0x01, 0xCD, 0x10, 0x01, 0x18, 0xFE}},
      {0x0100,
       {0x21, 0x00, 0x60, 0x11, 0x00, 0x70,  // LD HL,6000H / LD DE,7000H
        0xCD, 0x10, 0x01, 0x01, 0x03, 0x00, 0xED, 0xB0, 0xC9}},
      {0x0110, {0x3E, 0x01, 0xC9}}};
  for (const auto& [address, bytes] : code) {
    for (std::size_t i = 0; i < bytes.size(); ++i) rom[address + i] = bytes[i];
  }
  return rom;
}();

bool HaveCallgrindAnnotate() {
  return ::access("/usr/bin/callgrind_annotate", X_OK) == 0 ||
         std::system("command -v callgrind_annotate > /dev/null 2>&1") == 0;
}

class ProfileRun : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = FreshTestFolder("quorb-profile-run");
    std::ofstream rom(dir_ / "rom.bin", std::ios::binary);
    for (const int b : kNested) rom.put(static_cast<char>(b));
    std::ofstream(dir_ / "rom.sym") << "Main EQU 0000H\nOuter EQU 0100H\nLeaf EQU 0110H\n";
  }
  void TearDown() override { fs::remove_all(dir_); }

  RunResult Run(const std::vector<std::string>& args, int seconds = 30) {
    std::vector<std::string> command = {QUORB_RUN, "--rom", "rom.bin", "--program", "/dev/null"};
    command.insert(command.end(), args.begin(), args.end());
    return RunBounded(dir_, command, seconds);
  }

  RunResult Demo(const std::vector<std::string>& args) {
    std::vector<std::string> command = {QUORB_RUN, "--rom", DEMO_ROM, "--program", DEMO_CODE};
    command.insert(command.end(), args.begin(), args.end());
    return RunBounded(dir_, command, 60);
  }

  fs::path dir_;
};

// One tick of 300 T-states: the calls take 183 (Outer 115 of its own, 132 with its call of
// Leaf; Leaf 17 a call), then JR $ goes round 10 times to 303.
TEST_F(ProfileRun, TheTableOfAProgramOfKnownCosts) {
  const RunResult r = Run({"--ticks", "1", "--budget", "300", "--profile-text", "-"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out,
            "routine  T-states    share  inclusive  calls  instructions  hottest\n"
            "Main          154   50.83%        303      0            12  0006 Main+6\n"
            "Outer         115   37.95%        132      1             8  010C Outer+0CH\n"
            "Leaf           34   11.22%         34      2             4  0112 Leaf+2\n"
            "total         303  100.00%                              24\n");
}

// The callgrind file of the same tick, read back by callgrind_annotate: the routines by
// T-states, their inclusive costs, the calls each made, and the totals of what ran.
TEST_F(ProfileRun, CallgrindAnnotateReadsTheProfile) {
  if (!HaveCallgrindAnnotate()) GTEST_SKIP() << "callgrind_annotate (valgrind) is not installed";
  ASSERT_EQ(Run({"--ticks", "1", "--budget", "300", "--profile", "p.cg"}).status, 0);
  const struct {
    const char* option;
    std::vector<std::string> lines;
  } kViews[] = {
      {"--inclusive=no",
       {"303 (100.0%)  24 (100.0%)  PROGRAM TOTALS",
        "154 (50.83%)  12 (50.00%)  ???:Main [rom.bin]\n"
        "115 (37.95%)   8 (33.33%)  ???:Outer [rom.bin]\n"
        " 34 (11.22%)   4 (16.67%)  ???:Leaf [rom.bin]\n"}},
      {"--inclusive=yes",
       {"303 (100.0%)  24 (100.0%)  ???:Main [rom.bin]\n"
        "132 (43.56%)  10 (41.67%)  ???:Outer [rom.bin]\n"
        " 34 (11.22%)   4 (16.67%)  ???:Leaf [rom.bin]\n"}},
      {"--tree=calling",
       {"154 (50.83%)  12 (50.00%)  *  ???:Main [rom.bin]\n"
        "132 (43.56%)  10 (41.67%)  >   ???:Outer (1x) [rom.bin]\n"
        " 17 ( 5.61%)   2 ( 8.33%)  >   ???:Leaf (1x) [rom.bin]\n"}},
  };
  for (const auto& view : kViews) {
    const RunResult annotated = RunBounded(dir_, {"callgrind_annotate", view.option, "p.cg"}, 30);
    ASSERT_EQ(annotated.status, 0) << annotated.err;
    EXPECT_EQ(annotated.err, "");
    for (const std::string& lines : view.lines) {
      EXPECT_NE(annotated.out.find(lines), std::string::npos) << view.option << ":\n"
                                                              << lines << "\nin\n"
                                                              << annotated.out;
    }
  }
}

// The demo in play: callgrind_annotate takes the file without a warning, and its total of
// T-states is what the ticks ran, as Execute counts them; the table's total says the same.
TEST_F(ProfileRun, TheDemosTotalIsWhatTheRunRan) {
  if (!HaveCallgrindAnnotate()) GTEST_SKIP() << "callgrind_annotate (valgrind) is not installed";
  ZeroMachine();
  LoadImages(DEMO_ROM, DEMO_CODE);
  ResetCpu();
  keyQueue = "NN";
  std::uint64_t ran = 0;
  for (int tick = 1; tick <= 500; ++tick) {
    if (tick == 40) memory[kFireLatch] = kFireHeld;
    ran += static_cast<std::uint64_t>(Execute(30000));
    if (tick == 300) memory[kFireLatch] = kLatchIdle;
  }
  const RunResult r = Demo({"--keys", "NN", "--ticks", "500", "--hold", "fire:40-300", "--profile",
                            "demo.cg", "--profile-text", "demo.txt"});
  ASSERT_EQ(r.status, 0) << r.err;
  const RunResult annotated = RunBounded(dir_, {"callgrind_annotate", "demo.cg"}, 30);
  ASSERT_EQ(annotated.status, 0) << annotated.err;
  EXPECT_EQ(annotated.err, "");
  std::smatch match;
  ASSERT_TRUE(std::regex_search(annotated.out, match,
                                std::regex(R"(([0-9,]+) \(100.0%\).*PROGRAM TOTALS)")))
      << annotated.out;
  std::string total = match[1];
  total.erase(std::remove(total.begin(), total.end(), ','), total.end());
  EXPECT_EQ(total, std::to_string(ran));
  const std::vector<std::string> table = Lines(Slurp(dir_ / "demo.txt"));
  ASSERT_FALSE(table.empty());
  EXPECT_EQ(table.back().substr(0, 5), "total");
  EXPECT_NE(table.back().find(" " + std::to_string(ran) + " "), std::string::npos) << table.back();
}

// A profile is an output of its own: every other output of a run is the same with it.
TEST_F(ProfileRun, EveryOtherOutputIsTheSameWithAProfile) {
  const std::vector<std::string> outputs = {
      "--keys",      "NN",           "--ticks", "45",           "--hold",  "fire:38-45",
      "--registers", "--screen",     "--stack", "--print",      "(lives)", "--trace",
      "trace.txt",   "--access-map", "map.txt", "--save-state", "s.qsnap"};
  const RunResult plain = Demo(outputs);
  ASSERT_EQ(plain.status, 0) << plain.err;
  const std::vector<std::string> files = {"trace.txt", "map.txt", "s.qsnap"};
  std::vector<std::string> plainFiles;
  for (const std::string& file : files) plainFiles.push_back(Slurp(dir_ / file));
  ASSERT_GT(plainFiles[0].size(), 10000u);

  std::vector<std::string> profiled = outputs;
  profiled.insert(profiled.end(), {"--profile", "p.cg", "--profile-text", "p.txt"});
  const RunResult withProfile = Demo(profiled);
  EXPECT_EQ(withProfile.status, plain.status);
  EXPECT_EQ(withProfile.out, plain.out);
  EXPECT_EQ(withProfile.err, plain.err);
  for (std::size_t i = 0; i < files.size(); ++i) {
    EXPECT_TRUE(Slurp(dir_ / files[i]) == plainFiles[i]) << files[i];
  }
  EXPECT_NE(Slurp(dir_ / "p.cg").find("events: Tstates Instructions\n"), std::string::npos);
}

// Bad values are refused in one line before anything runs (status 2); a profile file that
// cannot be written is found before the run starts (a long one here: it must not run), and
// one whose write fails at the end is reported (status 1), with its reason, never lost.
TEST_F(ProfileRun, BadInput) {
  fs::create_directory(dir_ / "folder");
  const struct {
    std::vector<std::string> args;
    int status;
    std::string err;
  } kCases[] = {
      {{"--profile", ""}, 2, "quorb-run: --profile needs a file name\n"},
      {{"--profile-text"}, 2, "quorb-run: --profile-text needs a value\n"},
      {{"--profile", "rom.bin"},
       2,
       "quorb-run: --profile 'rom.bin' and --rom 'rom.bin' name the same file; an output never "
       "replaces an input\n"},
      {{"--profile", "p.cg", "--profile-text", "p.cg"},
       2,
       "quorb-run: --profile-text 'p.cg' and --profile 'p.cg' name the same file; two outputs "
       "cannot share one\n"},
      {{"--disassemble", "0", "--profile", "p.cg"},
       2,
       "quorb-run: --disassemble runs nothing, so it cannot write --profile; give them in two "
       "runs\n"},
      {{"--ticks", "1000000000", "--profile", "missing/p.cg"},
       1,
       "quorb-run: missing/p.cg: No such file or directory\n"},
      {{"--ticks", "1000000000", "--profile-text", "folder"},
       1,
       "quorb-run: folder: not a regular file\n"},
  };
  for (const auto& c : kCases) {
    const RunResult r = Run(c.args, 20);
    EXPECT_EQ(r.status, c.status) << c.args.back();
    EXPECT_EQ(r.err, c.status == 2 ? c.err + "Try 'quorb-run --help'.\n" : c.err);
    EXPECT_EQ(r.out, "");
  }
  EXPECT_FALSE(fs::exists(dir_ / "p.cg"));

  const RunResult full =
      RunBounded(dir_,
                 {"sh", "-c", "ulimit -f 1 && exec \"$0\" \"$@\"", QUORB_RUN, "--rom", DEMO_ROM,
                  "--program", DEMO_CODE, "--keys", "NN", "--ticks", "100", "--profile", "big.cg"},
                 30);
  EXPECT_EQ(full.status, 1);
  EXPECT_EQ(full.err, "quorb-run: big.cg: File too large\n");
  for (const auto& entry : fs::directory_iterator(dir_)) {
    EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos);
  }
}

}  // namespace
