// quorb-run's files, end to end: no output ever destroys an input (every output option against
// every input option, through hard and symbolic links too, is refused before anything is
// read or written, and a snapshot may still be saved back over the one loaded); a backslash
// is a folder separator in every name; an output FIFO whose reader never reads ends the run
// as stalled; a file-size limit is an ordinary write failure with its message.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "RunProcess.h"

namespace {

namespace fs = std::filesystem;

// The folder's entries as they stand: a file's bytes, a link's target (the run's own out.txt
// and err.txt left out).
std::map<std::string, std::string> Contents(const fs::path& folder) {
  std::map<std::string, std::string> contents;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    const std::string name = entry.path().lexically_relative(folder).string();
    if (name == "out.txt" || name == "err.txt") continue;
    if (entry.is_symlink()) {
      contents[name] = "-> " + fs::read_symlink(entry.path()).string();
    } else if (entry.is_regular_file()) {
      contents[name] = Slurp(entry.path());
    } else {
      contents[name] = "(folder)";
    }
  }
  return contents;
}

class RunFiles : public ::testing::Test {
 protected:
  // The images and the snapshot carry a picture's extension, so that the picture outputs
  // may name them too (a name with another extension is refused as no picture format).
  void SetUp() override {
    dir_ = FreshTestFolder("quorb-run-files");
    std::ofstream(dir_ / "rom.png", std::ios::binary).write("\x3E\x12\x76\x18\xFD", 5);
    std::ofstream(dir_ / "code.png", std::ios::binary).write("\x01\x02", 2);
    const RunResult saved = Run(
        {"--rom", "rom.png", "--program", "code.png", "--ticks", "1", "--save-state", "game.png"});
    ASSERT_EQ(saved.status, 0) << saved.err;
  }
  void TearDown() override { fs::remove_all(dir_); }

  RunResult Run(const std::vector<std::string>& args, int seconds = 30) const {
    std::vector<std::string> command = {QUORB_RUN_PATH};
    command.insert(command.end(), args.begin(), args.end());
    return RunBounded(dir_, command, seconds);
  }

  fs::path dir_;
};

struct Input {
  const char* option;
  const char* file;
};
struct Output {
  const char* option;
  bool picture;  // only in builds with the window
};

const Input kInputs[] = {
    {"--rom", "rom.png"}, {"--program", "code.png"}, {"--load-state", "game.png"}};
const Output kOutputs[] = {{"--access-map", false},
                           {"--screenshot", true},
                           {"--access-png", true},
                           {"--trace", false},
                           {"--save-state", false}};

// The arguments of a run that reads `input` (the images come from their own options unless
// a snapshot is loaded).
std::vector<std::string> Reading(const Input& input) {
  std::vector<std::string> args = {"--ticks", "1"};
  if (std::string(input.option) != "--load-state") {
    args.insert(args.end(), {"--rom", "rom.png", "--program", "code.png"});
  }
  args.insert(args.end(), {input.option, input.file});
  return args;
}

std::string Refusal(const std::string& output, const std::string& outputName,
                    const std::string& other, const std::string& otherName, bool input = true) {
  return "quorb-run: " + output + " '" + outputName + "' and " + other + " '" + otherName +
         "' name the same file; " +
         (input ? "an output never replaces an input" : "two outputs cannot share one");
}

TEST_F(RunFiles, AnOutputNamingAnInputIsRefusedAndNothingChanges) {
  ASSERT_EQ(::link((dir_ / "rom.png").c_str(), (dir_ / "hard.png").c_str()), 0);
  fs::create_directory(dir_ / "sub");
  fs::create_symlink("../code.png", dir_ / "sub" / "soft.png");
  struct Case {
    std::vector<std::string> args;
    std::string refusal;
  };
  std::vector<Case> cases;
  // Every output over every input, by the input's own name.
  for (const Input& input : kInputs) {
    for (const Output& output : kOutputs) {
#ifndef QUORB_SCREENSHOT
      if (output.picture) continue;
#endif
      // Saving back over the loaded snapshot is allowed (the next test).
      if (std::string(input.option) == "--load-state" &&
          std::string(output.option) == "--save-state") {
        continue;
      }
      std::vector<std::string> args = Reading(input);
      args.insert(args.end(), {output.option, input.file});
      cases.push_back({args, Refusal(output.option, input.file, input.option, input.file)});
    }
  }
  const std::vector<std::string> images = {"--rom",    "rom.png", "--program",
                                           "code.png", "--ticks", "1"};
  auto with = [&images](std::vector<std::string> more) {
    more.insert(more.begin(), images.begin(), images.end());
    return more;
  };
  cases.push_back(
      {with({"--trace", "hard.png"}), Refusal("--trace", "hard.png", "--rom", "rom.png")});
  cases.push_back({with({"--access-map", "sub\\soft.png"}),
                   Refusal("--access-map", "sub\\soft.png", "--program", "code.png")});
  cases.push_back({with({"--save-state", "./sub/../rom.png"}),
                   Refusal("--save-state", "./sub/../rom.png", "--rom", "rom.png")});
  // Symbol files are inputs: those named and those beside the images.
  std::ofstream(dir_ / "names.sym") << "Start EQU 0\n";
  std::ofstream(dir_ / "rom.sym") << "Loop EQU 2\n";
  cases.push_back({with({"--symbols", "names.sym", "--access-map", "names.sym"}),
                   Refusal("--access-map", "names.sym", "--symbols", "names.sym")});
  cases.push_back({with({"--trace", "rom.sym"}),
                   Refusal("--trace", "rom.sym", "the symbol file beside an image", "rom.sym")});
  // The default names are inputs too.
  cases.push_back({{"--ticks", "1", "--access-map", "rom.bin"},
                   Refusal("--access-map", "rom.bin", "--rom", ".\\rom.bin")});
  // Two outputs on one file, existing or not yet, would keep only the last.
  cases.push_back({with({"--trace", "new.txt", "--access-map", "./new.txt"}),
                   Refusal("--trace", "new.txt", "--access-map", "./new.txt", false)});
  cases.push_back({with({"--access-map", "hard.png", "--trace", "t.txt"}),
                   Refusal("--access-map", "hard.png", "--rom", "rom.png")});

  for (const Case& c : cases) {
    std::string line;
    for (const std::string& arg : c.args) line += arg + ' ';
    SCOPED_TRACE(line);
    const auto before = Contents(dir_);
    const RunResult r = Run(c.args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(Lines(r.err), (std::vector<std::string>{c.refusal, "Try 'quorb-run --help'."}));
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(Contents(dir_), before);
  }
}

// Load, run on, save back: the snapshot was read whole before the save replaced it, through
// a symbolic link too, which stays a link to the file it named.
TEST_F(RunFiles, ASnapshotMaySaveBackOverTheOneItLoaded) {
  const std::string first = Slurp(dir_ / "game.png");
  RunResult r = Run({"--load-state", "game.png", "--ticks", "5", "--save-state", "game.png"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string second = Slurp(dir_ / "game.png");
  EXPECT_NE(second, first);

  fs::create_symlink("game.png", dir_ / "link.qsnap");
  r = Run({"--load-state", "game.png", "--ticks", "5", "--save-state", "link.qsnap"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(fs::is_symlink(dir_ / "link.qsnap"));
  EXPECT_NE(Slurp(dir_ / "game.png"), second);
  EXPECT_EQ(Contents(dir_).size(), 4u) << "rom.png code.png game.png link.qsnap, nothing else";
  r = Run({"--load-state", "link.qsnap", "--ticks", "1"});
  EXPECT_EQ(r.status, 0) << r.err;
}

// Every option's name takes a backslash as a folder separator.
TEST_F(RunFiles, ABackslashIsAFolderInEveryName) {
  fs::create_directory(dir_ / "sub");
  fs::copy_file(dir_ / "rom.png", dir_ / "sub" / "rom.bin");
  fs::copy_file(dir_ / "code.png", dir_ / "sub" / "code.bin");
  std::vector<std::string> args = {"--rom",          "sub\\rom.bin", "--program",
                                   "sub\\code.bin",  "--ticks",      "2",
                                   "--access-map",   "sub\\map.txt", "--trace",
                                   "sub\\trace.txt", "--save-state", "sub\\s.qsnap"};
  std::vector<std::string> written = {"map.txt", "trace.txt", "s.qsnap"};
#ifdef QUORB_SCREENSHOT
  args.insert(args.end(), {"--screenshot", "sub\\shot.png", "--access-png", "sub\\access.png"});
  written.insert(written.end(), {"shot.png", "access.png"});
#endif
  RunResult r = Run(args);
  ASSERT_EQ(r.status, 0) << r.err;
  r = Run({"--load-state", "sub\\s.qsnap", "--ticks", "1", "--save-state", "sub\\s.qsnap"});
  ASSERT_EQ(r.status, 0) << r.err;
  for (const std::string& name : written) {
    EXPECT_GT(fs::file_size(dir_ / "sub" / name), 0u) << name;
  }
  for (const auto& entry : Contents(dir_)) {
    EXPECT_EQ(entry.first.find('\\'), std::string::npos) << entry.first;
  }
}

// The reader is there (the open succeeds) but never takes a byte: once the FIFO is full the
// run waits its 10 s without progress, then gives up on that output and ends with status 1.
TEST_F(RunFiles, AnOutputFifoWhoseReaderNeverReadsEndsAsStalled) {
  ASSERT_EQ(::mkfifo((dir_ / "fifo").c_str(), 0600), 0);
  const int reader = ::open((dir_ / "fifo").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  const RunResult r = Run({"--rom", "rom.png", "--program", "code.png", "--ticks", "5000",
                           "--budget", "100", "--trace", "fifo"},
                          40);
  ::close(reader);
  ASSERT_NE(r.status, kTimedOut) << "the run waited for ever";
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "quorb-run: fifo: output stalled\n");
}

// Under ulimit -f a write past the limit fails with EFBIG (the signal that would end the run
// without a word is ignored): one line naming the file, status 1, no temporary left.
TEST_F(RunFiles, AFileSizeLimitIsAWriteFailureWithItsMessage) {
  const struct {
    const char* option;
    const char* file;
  } kOutputsPastTheLimit[] = {
      {"--trace", "trace.txt"}, {"--access-map", "map.txt"}, {"--save-state", "s.qsnap"}};
  for (const auto& output : kOutputsPastTheLimit) {
    SCOPED_TRACE(output.option);
    const RunResult r = RunBounded(
        dir_,
        {"sh", "-c", "ulimit -f 16 && exec \"$0\" \"$@\"", QUORB_RUN_PATH, "--rom", "rom.png",
         "--program", "code.png", "--ticks", "3000", "--budget", "100", output.option, output.file},
        30);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, std::string("quorb-run: ") + output.file + ": File too large\n");
  }
  for (const auto& entry : Contents(dir_)) {
    EXPECT_EQ(entry.first.find(".tmp-"), std::string::npos) << entry.first;
  }
}

}  // namespace
