// quorb-run given what a careful user might try to break it with: FIFOs in place of images
// and output files, outputs on a full disk, numbers out of range, empty and missing names.
// Each case gives the exit status and the first words of standard error; each run is killed
// after a few seconds, so a hang fails its case instead of blocking the suite.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "RunProcess.h"

namespace {

namespace fs = std::filesystem;

// A folder with a small program (ok.bin: HALT; JR back), a FIFO nobody has open (fifo) and a
// FIFO whose writer is this test, which never writes to it (silent).
class Folder {
 public:
  Folder() {
    path_ = FreshTestFolder("quorb-hostile");
    std::ofstream(path_ / "ok.bin", std::ios::binary).write("\x76\x18\xFD", 3);
    EXPECT_EQ(::mkfifo((path_ / "fifo").c_str(), 0600), 0);
    EXPECT_EQ(::mkfifo((path_ / "silent").c_str(), 0600), 0);
    silentWriter_ = ::open((path_ / "silent").c_str(), O_RDWR | O_CLOEXEC);
    EXPECT_GE(silentWriter_, 0);
  }
  ~Folder() {
    ::close(silentWriter_);
    fs::remove_all(path_);
  }
  const fs::path& path() const { return path_; }

  // Runs quorb-run in the folder with standard output to stdoutTo (a file when empty).
  RunResult Run(const std::vector<std::string>& args, const std::string& stdoutTo = "") const {
    std::vector<std::string> command = {QUORB_RUN_PATH};
    command.insert(command.end(), args.begin(), args.end());
    return RunBounded(path_, command, 10, stdoutTo);
  }

 private:
  fs::path path_;
  int silentWriter_ = -1;
};

struct HostileCase {
  const char* name;
  std::vector<std::string> args;
  const char* stdoutTo;  // "" for a file
  int status;
  const char* message;  // the start of standard error; "" for none at all
};

void PrintTo(const HostileCase& c, std::ostream* out) {
  *out << c.name;
}

const char kFull[] = "/dev/full";
const std::vector<std::string> kOk = {"--rom", "ok.bin", "--program", "ok.bin", "--ticks", "2"};

std::vector<std::string> Ok(std::vector<std::string> more) {
  more.insert(more.begin(), kOk.begin(), kOk.end());
  return more;
}

const HostileCase kCases[] = {
    // FIFOs as inputs: no writer is an empty image, a silent writer a read failure.
    {"RomFifoWithNoWriter", {"--rom", "fifo", "--program", "ok.bin"}, "", 0, ""},
    {"ProgramFifoWithNoWriter", {"--rom", "ok.bin", "--program", "fifo"}, "", 0, ""},
    {"RomFifoWithSilentWriter",
     {"--rom", "silent", "--program", "ok.bin"},
     "",
     1,
     "quorb-run: silent: Resource temporarily unavailable"},
    {"ProgramFifoWithSilentWriter",
     {"--rom", "ok.bin", "--program", "silent"},
     "",
     1,
     "quorb-run: silent: Resource temporarily unavailable"},
    // Loaded only: random bytes run as a program would now and then meet an unknown opcode.
    {"DevZeroAndUrandomStillLoad",
     {"--rom", "/dev/zero", "--program", "/dev/urandom", "--ticks", "0"},
     "",
     0,
     ""},
    // FIFOs and a full disk as outputs.
    {"AccessMapFifoWithNoReader", Ok({"--access-map", "fifo"}), "", 1,
     "quorb-run: fifo: No such device or address"},
    {"AccessMapOnFullDisk", Ok({"--access-map", kFull}), "", 1,
     "quorb-run: /dev/full: No space left on device"},
#ifdef QUORB_SCREENSHOT
    {"ScreenshotFifoWithNoReader", Ok({"--screenshot", "fifo"}), "", 1,
     "quorb-run: fifo: No such device or address"},
    {"ScreenshotOnFullDisk", Ok({"--screenshot", kFull}), "", 1,
     "quorb-run: /dev/full: No space left on device"},
    {"ScreenshotOfUnknownFormat", Ok({"--screenshot", "shot.xyz"}), "", 2,
     "quorb-run: --screenshot: no picture format for 'shot.xyz'"},
#endif
    {"ScreenOnFullStandardOutput", Ok({"--screen"}), kFull, 1,
     "quorb-run: standard output: No space left on device"},
    {"RegistersOnFullStandardOutput", Ok({"--registers"}), kFull, 1,
     "quorb-run: standard output: No space left on device"},
    {"HelpOnFullStandardOutput",
     {"--help"},
     kFull,
     1,
     "quorb-run: standard output: No space left on device"},
    {"VersionOnFullStandardOutput",
     {"--version"},
     kFull,
     1,
     "quorb-run: standard output: No space left on device"},
    {"TraceOnFullStandardOutputNamesIt", Ok({"--trace", "-"}), kFull, 1,
     "quorb-run: standard output: No space left on device"},
    // A name is shown on one line, whatever bytes it holds.
    {"NewlineInAName", Ok({"--access-map", "no\nsuch/map.txt"}), "", 1,
     "quorb-run: no\\x0Asuch/map.txt: No such file or directory"},
    {"NameThatIsNotUtf8", Ok({"--trace", "\xFF\xFE/t.txt"}), "", 1,
     "quorb-run: \\xFF\\xFE/t.txt: No such file or directory"},
    {"NewlineInAnUnknownArgument",
     {"--bo\ngus"},
     "",
     2,
     "quorb-run: unknown argument '--bo\\x0Agus'"},
    // --disassemble runs nothing: a run's outputs with it are refused, not dropped.
    {"DisassembleWithRegisters", Ok({"--disassemble", "0", "--registers"}), "", 2,
     "quorb-run: --disassemble runs nothing, so it cannot write --registers"},
    {"DisassembleWithSaveState", Ok({"--save-state", "s.qsnap", "--disassemble", "0"}), "", 2,
     "quorb-run: --disassemble runs nothing, so it cannot write --save-state"},
    {"DisassembleWithBreak", Ok({"--disassemble", "0", "--break", "0"}), "", 2,
     "quorb-run: --disassemble runs nothing, so it cannot write --break"},
    // A save's limits are known before the run.
    {"NameLongerThanASnapshotKeeps",
     Ok({"--access-map", std::string(4097, 'm'), "--save-state", "s.qsnap"}), "", 2,
     "quorb-run: --access-map: a name of 4097 bytes is longer than --save-state can keep (4096)"},
    // Numbers out of range name the range.
    {"TicksTooLarge", Ok({"--ticks", "99999999999999999999"}), "", 2,
     "quorb-run: --ticks: out of range: '99999999999999999999' (0 to 9223372036854775807)"},
    {"TicksNegative", Ok({"--ticks", "-5"}), "", 2, "quorb-run: --ticks: out of range: '-5' (0 to"},
    {"BudgetTooLarge", Ok({"--budget", "2147483648"}), "", 2,
     "quorb-run: --budget: out of range: '2147483648' (-2147483648 to 2147483647)"},
    {"BudgetNegativeRunsOneInstructionATick", Ok({"--budget", "-1"}), "", 0, ""},
    {"KeysAtTickTooLarge", Ok({"--keys-at", "99999999999999999999:N"}), "", 2,
     "quorb-run: --keys-at: out of range"},
    {"HoldLastTooLarge", Ok({"--hold", "left:1-99999999999999999999"}), "", 2,
     "quorb-run: --hold: out of range"},
    {"DisassembleCountPastAnyNumber",
     {"--disassemble", "FFF0:99999999999999999999"},
     "",
     2,
     "quorb-run: --disassemble: out of range: '99999999999999999999' (1 to 16)"},
    {"TicksNotANumber", Ok({"--ticks", "ten"}), "", 2, "quorb-run: --ticks: not a number: 'ten'"},
    // Empty names name their option.
    {"EmptyRomName", {"--rom", ""}, "", 2, "quorb-run: --rom needs a file name"},
    {"EmptyProgramName", {"--program", ""}, "", 2, "quorb-run: --program needs a file name"},
    {"EmptyAccessMapName",
     {"--access-map", ""},
     "",
     2,
     "quorb-run: --access-map needs a file name"},
    {"EmptyScreenshotName",
     {"--screenshot", ""},
     "",
     2,
     "quorb-run: --screenshot needs a file name"},
    // A named image that is missing ends the run, unless allowed; a missing default does not.
    {"NamedRomMissing",
     {"--rom", "nosuch.bin", "--program", "ok.bin"},
     "",
     1,
     "quorb-run: Couldn't find/read file nosuch.bin"},
    {"NamedProgramMissing",
     {"--rom", "ok.bin", "--program", "nosuch.bin"},
     "",
     1,
     "quorb-run: Couldn't find/read file nosuch.bin"},
    {"NamedRomIsAFolder",
     {"--rom", ".", "--program", "ok.bin"},
     "",
     1,
     "quorb-run: Couldn't find/read file ."},
    {"NamedRomMissingAllowed",
     {"--rom", "nosuch.bin", "--program", "ok.bin", "--allow-missing"},
     "",
     0,
     "quorb-run: Couldn't find/read file nosuch.bin"},
    {"DefaultRomMissing",
     {"--program", "ok.bin"},
     "",
     0,
     "quorb-run: Couldn't find/read file .\\rom.bin"},
    // Entries the run never reaches are warned of.
    {"KeysAtPastTheLastTick", Ok({"--keys-at", "3:N"}), "", 0,
     "quorb-run: warning: --keys-at 3:N is past the last tick (2)"},
    {"HoldPastTheLastTick", Ok({"--hold", "fire:3-4"}), "", 0,
     "quorb-run: warning: --hold fire:3-4 is past the last tick (2)"},
};

class HostileRunner : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileRunner, ExitsWithItsStatusAndSaysWhy) {
  const HostileCase& c = GetParam();
  const Folder folder;
  const RunResult r = folder.Run(c.args, c.stdoutTo);
  ASSERT_NE(r.status, kTimedOut) << "quorb-run hung";
  EXPECT_EQ(r.status, c.status) << r.err;
  const std::string message = c.message;
  if (message.empty()) {
    EXPECT_EQ(r.err, "");
    return;
  }
  EXPECT_EQ(r.err.substr(0, message.size()), message) << r.err;
  // One line of its own; an argument error adds the pointer to --help and nothing else.
  const std::vector<std::string> lines = Lines(r.err);
  if (c.status == 2) {
    ASSERT_EQ(lines.size(), 2u) << r.err;
    EXPECT_EQ(lines[1], "Try 'quorb-run --help'.");
  } else {
    EXPECT_EQ(lines.size(), 1u) << r.err;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, HostileRunner, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<HostileCase>& info) {
                           return std::string(info.param.name);
                         });

#ifdef QUORB_SCREENSHOT
// The name's extension picks the picture's format, in any case; no extension is a PNG.
TEST(HostileRunnerScreenshot, FormatFollowsTheName) {
  const struct {
    const char* name;
    std::string magic;
  } kFormats[] = {
      {"shot.png", "\x89PNG"},       {"shot", "\x89PNG"}, {"shot.JPG", "\xFF\xD8\xFF"},
      {"shot.jpeg", "\xFF\xD8\xFF"}, {"shot.bmp", "BM"},  {".hidden", "\x89PNG"},
  };
  const Folder folder;
  for (const auto& format : kFormats) {
    const RunResult r = folder.Run(Ok({"--screenshot", format.name}));
    ASSERT_EQ(r.status, 0) << format.name << ": " << r.err;
    EXPECT_EQ(Slurp(folder.path() / format.name).substr(0, format.magic.size()), format.magic)
        << format.name;
  }
}
#endif

// Under a memory limit too small for what a file asks (a movie of 20 MB whose operations
// would take several times that), the run ends with one line and status 1, never an abort.
// The sanitizers reserve more address space than any such limit allows, so not under them.
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
TEST(HostileRunnerMemory, TooLittleMemoryIsOneLineAndStatusOne) {
  const Folder folder;
  std::string movie = "QUORBMOV";
  const auto u32 = [&movie](std::uint32_t value) {
    for (int k = 0; k < 4; ++k) movie += static_cast<char>((value >> (8 * k)) & 0xFF);
  };
  const std::size_t size = 20u << 20;
  u32(1);                                                          // version
  u32(1);                                                          // a check after every run
  u32(0);                                                          // an empty start
  u32(static_cast<std::uint32_t>((size - movie.size() - 4) / 9));  // as many as could fit
  movie.resize(size, '\0');
  std::ofstream(folder.path() / "big.qmov", std::ios::binary) << movie;
  const RunResult r =
      RunBounded(folder.path(),
                 {"/bin/sh", "-c",
                  "ulimit -v 400000 && exec " + ShellQuote(QUORB_RUN_PATH) + " --replay big.qmov"},
                 30);
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(r.err.rfind("quorb-run: ", 0), 0u) << r.err;
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
}
#endif

}  // namespace
