// quorb-run's debugging options end to end: --trace, --break, --disassemble, --access-png,
// the names of --symbols and of the symbol file beside an image, --print, and their bad
// input; plus the access picture they and the debugger window draw from.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "RunProcess.h"
#include "TestMachine.h"
#include "host/examine/AccessPicture.h"

namespace {

namespace fs = std::filesystem;

// LD A,12H / LD B,A / INC B / HALT / JR $ at 0000; nothing at C000.
const std::vector<int> kProgram = {0x3E, 0x12, 0x47, 0x04, 0x76, 0x18, 0xFE};

class DebugRunner : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = FreshTestFolder("quorb-debug");
    rom_ = WriteImage("rom.bin", kProgram);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string WriteImage(const std::string& name, const std::vector<int>& bytes) {
    std::ofstream out(dir_ / name, std::ios::binary);
    for (const int b : bytes) out.put(static_cast<char>(b));
    return (dir_ / name).string();
  }

  // Runs quorb-run on the small program (an empty program image), bounded in time.
  RunResult Run(const std::vector<std::string>& args) {
    std::vector<std::string> command = {QUORB_RUN_PATH, "--rom", rom_, "--program", "/dev/null"};
    command.insert(command.end(), args.begin(), args.end());
    return RunBounded(dir_, command, 30);
  }

  fs::path dir_;
  std::string rom_;
};

std::string Registers(const char* a, const char* f, const char* bc, const char* pc) {
  // The register line's order: A F A' F' BC BC' DE DE' HL HL' IX IY SP PC.
  return std::string("A=") + a + " F=" + f + " A'=00 F'=........ BC=" + bc +
         " BC'=0000 DE=0000 DE'=0000 HL=0000 HL'=0000 IX=0000 IY=0000 SP=0000 PC=" + pc;
}

// Two ticks of 20 T-states: LD A (7), LD B,A (11), INC B (15), HALT idles to 23; the second
// tick is JR $ twice (12, 24).
const std::vector<std::string> kTrace = {
    "0000  3E 12        LD A,12H           " + Registers("12", "........", "0000", "0002"),
    "0002  47           LD B,A             " + Registers("12", "........", "1200", "0003"),
    "0003  04           INC B              " + Registers("12", "........", "1300", "0004"),
    "0004  76           HALT               " + Registers("12", "........", "1300", "0005"),
    "0005  18 FE        JR 5               " + Registers("12", "........", "1300", "0005"),
    "0005  18 FE        JR 5               " + Registers("12", "........", "1300", "0005"),
};

TEST_F(DebugRunner, TraceToFileAndToStandardOutput) {
  RunResult r = Run({"--ticks", "2", "--budget", "20", "--trace", "trace.txt", "--registers"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(Lines(Slurp(dir_ / "trace.txt")), kTrace);
  EXPECT_EQ(Lines(r.out), std::vector<std::string>{Registers("12", "........", "1300", "0005")});

  // On standard output the trace comes first, then the register line of --registers.
  r = Run({"--ticks", "2", "--budget", "20", "--trace", "-", "--registers"});
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<std::string> expected = kTrace;
  expected.push_back(Registers("12", "........", "1300", "0005"));
  EXPECT_EQ(Lines(r.out), expected);
}

TEST_F(DebugRunner, BreakStopsBeforeTheFirstBreakpointReached) {
  const RunResult r = Run({"--ticks", "5", "--budget", "20", "--break", "0005", "--break", "3"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(Lines(r.out), (std::vector<std::string>{Registers("12", "........", "1200", "0003"),
                                                    "stopped at breakpoint 0003 in tick 1",
                                                    "0003  04           INC B"}));

  // Past the HALT: the second tick stops at once.
  const RunResult second = Run({"--ticks", "5", "--budget", "20", "--break", "0x0005"});
  EXPECT_EQ(second.status, 0) << second.err;
  EXPECT_EQ(Lines(second.out)[1], "stopped at breakpoint 0005 in tick 2");
}

TEST_F(DebugRunner, BreakNeverReachedExitsThreeAfterTheOutputs) {
  const RunResult r = Run({"--ticks", "4", "--break", "C000", "--registers"});
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(r.err, "quorb-run: no breakpoint reached in 4 ticks\n");
  EXPECT_EQ(Lines(r.out), std::vector<std::string>{Registers("12", "........", "1300", "0005")});
}

TEST_F(DebugRunner, DisassembleListsWithoutRunning) {
  RunResult r = Run({"--disassemble", "0:4"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Lines(r.out),
            (std::vector<std::string>{"0000  3E 12        LD A,12H", "0002  47           LD B,A",
                                      "0003  04           INC B", "0004  76           HALT"}));
  r = Run({"--disassemble", "5"});
  const std::vector<std::string> lines = Lines(r.out);
  ASSERT_EQ(lines.size(), 16u);  // the default count
  EXPECT_EQ(lines[0], "0005  18 FE        JR 5");
  EXPECT_EQ(lines[15], "0015  00           NOP");

  // The last instruction of memory wraps its operand to 0000; the listing ends there.
  std::vector<int> program(0x3FFE, 0x00);
  program.push_back(0x21);  // LD HL,nn at FFFE, its high byte at 0000
  program.push_back(0x34);
  WriteImage("top.bin", program);
  r = Run({"--program", "top.bin", "--disassemble", "FFFE:2"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Lines(r.out), std::vector<std::string>{"FFFE  21 34 3E     LD HL,3E34H"});
}

#ifdef QUORB_SCREENSHOT
TEST_F(DebugRunner, AccessPngIsTheMapPicture) {
  const RunResult r = Run({"--ticks", "1", "--access-png", "map.png"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string png = Slurp(dir_ / "map.png");
  ASSERT_GT(png.size(), 24u);
  EXPECT_EQ(png.substr(1, 3), "PNG");
  EXPECT_EQ(png.substr(16, 8), std::string("\0\0\1\0\0\0\1\0", 8));  // 256 x 256

  const RunResult bad = Run({"--ticks", "1", "--access-png", "no-such-dir/m.png"});
  EXPECT_EQ(bad.status, 1);
  EXPECT_EQ(bad.err, "quorb-run: no-such-dir/m.png: No such file or directory\n");
}
#endif

struct BadInput {
  const char* name;
  std::vector<std::string> args;
  int status;
  const char* message;  // the first line of standard error
};

class DebugRunnerBadInput : public DebugRunner, public ::testing::WithParamInterface<BadInput> {};

TEST_P(DebugRunnerBadInput, OneClearLine) {
  const BadInput& c = GetParam();
  const RunResult r = Run(c.args);
  EXPECT_EQ(r.status, c.status) << r.err;
  EXPECT_EQ(Lines(r.err).at(0), c.message);
  EXPECT_EQ(r.out, "");
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, DebugRunnerBadInput,
    ::testing::Values(
        BadInput{"break too big",
                 {"--break", "10000"},
                 2,
                 "quorb-run: --break: not a 16-bit hexadecimal address: '10000'"},
        BadInput{"break not hex",
                 {"--break", "0C0G0"},
                 2,
                 "quorb-run: --break: not a 16-bit hexadecimal address: '0C0G0'"},
        BadInput{"break no such name",
                 {"--break", "C0G0"},
                 2,
                 "quorb-run: --break: unknown name 'C0G0' (no symbol file is loaded)"},
        BadInput{"break empty", {"--break", ""}, 2, "quorb-run: --break: empty address"},
        BadInput{"break negative",
                 {"--break", "-1"},
                 2,
                 "quorb-run: --break: not an address or a name: '-1'"},
        BadInput{"break missing", {"--break"}, 2, "quorb-run: --break needs a value"},
        BadInput{"break condition cut short",
                 {"--break", "0 if A =="},
                 2,
                 "quorb-run: --break '0 if A ==': column 10: a value is expected, found the end"},
        BadInput{"break hit count 0",
                 {"--break", "0 #0"},
                 2,
                 "quorb-run: --break '0 #0': column 4: a hit count of 1 or more is expected "
                 "after '#'"},
        BadInput{"watch without a kind",
                 {"--watch", "6000"},
                 2,
                 "quorb-run: --watch '6000': column 1: a watchpoint starts with r:, w:, rw: or "
                 "key"},
        BadInput{"watch range backwards",
                 {"--watch", "w:6010-6000"},
                 2,
                 "quorb-run: --watch 'w:6010-6000': column 8: the range ends before it starts "
                 "(6010)"},
        BadInput{"watch no such name",
                 {"--watch", "rw:lives"},
                 2,
                 "quorb-run: --watch 'rw:lives': column 4: unknown name 'lives' (no symbol file "
                 "is loaded)"},
        BadInput{"watch missing", {"--watch"}, 2, "quorb-run: --watch needs a value"},
        BadInput{"log without a message",
                 {"--log", "0"},
                 2,
                 "quorb-run: --log '0': column 2: a logpoint ends with ':' and its message"},
        BadInput{"log with an open brace",
                 {"--log", "0: {A"},
                 2,
                 "quorb-run: --log '0: {A': column 4: this '{' has no '}'"},
        BadInput{"stack with disassemble",
                 {"--disassemble", "0", "--stack"},
                 2,
                 "quorb-run: --disassemble runs nothing, so it cannot write --stack; give them "
                 "in two runs"},
        BadInput{"count zero",
                 {"--disassemble", "C000:0"},
                 2,
                 "quorb-run: --disassemble: COUNT must be 1 or more"},
        BadInput{"count past the end",
                 {"--disassemble", "FFF0:17"},
                 2,
                 "quorb-run: --disassemble: 17 instructions from FFF0 run past the end of "
                 "memory"},
        BadInput{"count not a number",
                 {"--disassemble", "C000:x"},
                 2,
                 "quorb-run: --disassemble: not a number: 'x'"},
        BadInput{"start not an address",
                 {"--disassemble", "START"},
                 2,
                 "quorb-run: --disassemble: unknown name 'START' (no symbol file is loaded)"},
        BadInput{"symbols missing",
                 {"--symbols", "missing.sym"},
                 2,
                 "quorb-run: --symbols: missing.sym: No such file or directory"},
        BadInput{
            "symbols a folder", {"--symbols", "."}, 2, "quorb-run: --symbols: .: Is a directory"},
        BadInput{"symbols empty", {"--symbols", ""}, 2, "quorb-run: --symbols needs a file name"},
        BadInput{"print malformed",
                 {"--print", "1 +"},
                 2,
                 "quorb-run: --print '1 +': column 4: a value is expected, found the end"},
        BadInput{"print unknown name",
                 {"--print", "(lives)"},
                 2,
                 "quorb-run: --print '(lives)': column 2: unknown name 'lives' (no symbol file "
                 "is loaded)"},
        BadInput{"print missing", {"--print"}, 2, "quorb-run: --print needs a value"},
        BadInput{"print fails after the run",
                 {"--ticks", "1", "--print", "A / C"},
                 2,
                 "quorb-run: --print 'A / C': column 3: division by zero"},
        BadInput{"trace in a missing folder",
                 {"--trace", "no-such-dir/t.txt"},
                 1,
                 "quorb-run: no-such-dir/t.txt: No such file or directory"},
        BadInput{"trace on a full device",
                 {"--ticks", "3", "--trace", "/dev/full"},
                 1,
                 "quorb-run: /dev/full: No space left on device"},
        BadInput{"trace into a folder", {"--trace", "."}, 1, "quorb-run: .: Is a directory"}),
    NameOfCase{});

// The names of the symbol file beside the image, and of --symbols, in the listing, the trace
// and the stop; --break and --disassemble take them; --no-symbols drops the file's.
TEST_F(DebugRunner, NamesFromTheSymbolFileBesideTheImageAndFromSymbols) {
  std::ofstream(dir_ / "rom.sym") << "Start\tEQU 00000H\nBump\tEQU 00003H\nLoop\tEQU 00005H\n"
                                  << "COUNT\tEQU 00012H\n";
  RunResult r = Run({"--disassemble", "0:5"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Lines(r.out), (std::vector<std::string>{
                              "Start:", "0000  3E 12        LD A,12H", "0002  47           LD B,A",
                              "Bump:", "0003  04           INC B", "0004  76           HALT",
                              "Loop:", "0005  18 FE        JR Loop"}));

  r = Run({"--ticks", "5", "--budget", "20", "--break", "Loop", "--trace", "-"});
  EXPECT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> lines = Lines(r.out);
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[5], "stopped at breakpoint Loop (0005) in tick 2");
  EXPECT_EQ(lines[6], "0005  18 FE        JR Loop");

  r = Run({"--disassemble", "Loop-1:2", "--no-symbols"});
  EXPECT_EQ(Lines(r.err).at(0),
            "quorb-run: --disassemble: unknown name 'Loop' (no symbol file is "
            "loaded)");
  r = Run({"--disassemble", "4:2", "--no-symbols"});
  EXPECT_EQ(Lines(r.out),
            (std::vector<std::string>{"0004  76           HALT", "0005  18 FE        JR 5"}));

  // --symbols adds names, first; a line it cannot use is warned of and the rest is used.
  std::ofstream(dir_ / "more.sym") << "Halt EQU 4\nnot a line\nLoop EQU 6\n";
  r = Run({"--symbols", "more.sym", "--disassemble", "Halt:2"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err,
            "quorb-run: warning: more.sym:2: not NAME EQU VALUE\n"
            "quorb-run: warning: " +
                (dir_ / "rom.sym").string() + ":3: Loop has the value 6 already; 5 is not used\n");
  EXPECT_EQ(Lines(r.out), (std::vector<std::string>{"Halt:", "0004  76           HALT",
                                                    "0005  18 FE        JR 5"}));
}

// --print: after the run, after --registers, one line each in order, bytes in two digits.
TEST_F(DebugRunner, PrintShowsValuesAfterTheRunInHexAndDecimal) {
  const RunResult r =
      Run({"--ticks", "1", "--budget", "20", "--registers", "--print", "B", "--print", "A + B*2",
           "--print", "(3)", "--print", "W(0) == 0x123E", "--print", "F.Z || PC - 5"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Lines(r.out),
            (std::vector<std::string>{Registers("12", "........", "1300", "0005"), "B = 0x13 = 19",
                                      "A + B*2 = 0x0038 = 56", "(3) = 0x04 = 4",
                                      "W(0) == 0x123E = 0x01 = 1", "F.Z || PC - 5 = 0x00 = 0"}));

  // With --disassemble nothing runs: the values are those of the loaded images, after the
  // listing.
  const RunResult listed = Run({"--disassemble", "0:1", "--print", "PC", "--print", "W(1)"});
  EXPECT_EQ(listed.status, 0) << listed.err;
  EXPECT_EQ(Lines(listed.out),
            (std::vector<std::string>{"0000  3E 12        LD A,12H", "PC = 0x0000 = 0",
                                      "W(1) = 0x4712 = 18194"}));
}

// A FIFO nobody reads must not hold the run up: it is refused at once.
TEST_F(DebugRunner, TraceIntoFifoWithoutReaderFails) {
  const fs::path fifo = dir_ / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const RunResult r = Run({"--trace", "fifo"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "quorb-run: fifo: No such device or address\n");
}

// One pixel per address, row by row, one colour per state, the four colours all different.
TEST(AccessPicture, OnePixelPerAddressOneColourPerState) {
  ZeroMachine();
  readMap[0x0001] = 1;
  writeMap[0x0100] = 1;
  readMap[0xFFFF] = 1;
  writeMap[0xFFFF] = 1;
  std::vector<std::uint32_t> pixels(kAccessPicturePixels);
  DrawAccessPicture(pixels.data());
  EXPECT_EQ(pixels[0], AccessColour(AccessState::kUntouched));
  EXPECT_EQ(pixels[1], AccessColour(AccessState::kRead));
  EXPECT_EQ(pixels[1 * 256 + 0], AccessColour(AccessState::kWritten));
  EXPECT_EQ(pixels[255 * 256 + 255], AccessColour(AccessState::kBoth));
  const std::uint32_t colours[] = {
      AccessColour(AccessState::kUntouched), AccessColour(AccessState::kRead),
      AccessColour(AccessState::kWritten), AccessColour(AccessState::kBoth)};
  for (int i = 0; i < 4; ++i)
    for (int j = i + 1; j < 4; ++j) EXPECT_NE(colours[i], colours[j]);
  ZeroMachine();
}

// LD SP,8000H / LD A,5 / CALL 0010H / INC A / CALL 0010H / JR $; at 0010 LD (6000H),A / RET.
const std::vector<int> kCalls = {0x31, 0x00, 0x80, 0x3E, 0x05, 0xCD, 0x10, 0x00, 0x3C, 0xCD,
                                 0x10, 0x00, 0x18, 0xFE, 0x00, 0x00, 0x32, 0x00, 0x60, 0xC9};

class PointRunner : public DebugRunner {
 protected:
  void SetUp() override {
    DebugRunner::SetUp();
    WriteImage("rom.bin", kCalls);
  }
  RunResult RunPoints(std::vector<std::string> args) {
    args.insert(args.begin(), {"--ticks", "1"});
    return Run(args);
  }
};

// --watch stops after the writing instruction and names it, with the bytes before and after;
// #N waits for the Nth write; --stack shows the call it is in.
TEST_F(PointRunner, WatchStopsAfterTheWriteAndStackShowsTheCall) {
  RunResult r = RunPoints({"--watch", "w:6000"});
  EXPECT_EQ(r.status, 0) << r.err;
  std::vector<std::string> lines = Lines(r.out);
  ASSERT_EQ(lines.size(), 3u) << r.out;
  EXPECT_NE(lines[0].find("SP=7FFE PC=0013"), std::string::npos) << lines[0];
  EXPECT_EQ(lines[1], "stopped at watchpoint in tick 1: write of 6000 by 0010, 00 -> 05");
  EXPECT_EQ(lines[2], "0010  32 00 60     LD (6000H),A");

  r = RunPoints({"--watch", "w:6000 #2", "--stack"});
  EXPECT_EQ(r.status, 0) << r.err;
  lines = Lines(r.out);
  EXPECT_EQ(std::vector<std::string>(lines.begin() + 1, lines.end()),
            (std::vector<std::string>{"stopped at watchpoint in tick 1: write of 6000 by 0010, "
                                      "05 -> 06",
                                      "0010  32 00 60     LD (6000H),A", "#0  0013", "#1  0009"}));

  r = RunPoints({"--break", "0010 if A == 6", "--stack"});
  EXPECT_EQ(r.status, 0) << r.err;
  lines = Lines(r.out);
  EXPECT_EQ(std::vector<std::string>(lines.begin() + 1, lines.end()),
            (std::vector<std::string>{"stopped at breakpoint 0010 in tick 1",
                                      "0010  32 00 60     LD (6000H),A", "#0  0010", "#1  0009"}));
}

// An rw watchpoint on an instruction that reads the byte and writes it back (INC (HL)) names
// the write, with the byte before and after it.
TEST_F(DebugRunner, ReadWriteWatchNamesTheWriteOfAReadModifyWrite) {
  WriteImage("rom.bin", {0x21, 0x00, 0x60,  // LD HL,6000H
                         0x34,              // INC (HL)
                         0x18, 0xFE});      // JR $
  const RunResult r = Run({"--ticks", "1", "--watch", "rw:6000"});
  EXPECT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> lines = Lines(r.out);
  ASSERT_EQ(lines.size(), 3u) << r.out;
  EXPECT_EQ(lines[1], "stopped at watchpoint in tick 1: write of 6000 by 0003, 00 -> 01");
  EXPECT_NE(lines[2].find("INC (HL)"), std::string::npos) << lines[2];
}

// --back shows the call stack of the moment gone back to, after its registers, as a run
// forward to that moment shows them: back from the second CALL over INC A and the first
// call's RET stands at that RET, inside the first call.
TEST_F(PointRunner, BackShowsTheStackOfTheEarlierMoment) {
  const RunResult forward = RunPoints({"--break", "0013", "--stack", "--registers"});
  ASSERT_EQ(forward.status, 0) << forward.err;
  const std::vector<std::string> there = Lines(forward.out);
  ASSERT_EQ(there.size(), 6u) << forward.out;
  ASSERT_EQ(std::vector<std::string>(there.begin() + 3, there.end() - 1),
            (std::vector<std::string>{"#0  0013", "#1  0005"}));

  const RunResult back = RunPoints({"--break", "0009", "--back", "2", "--stack", "--registers"});
  ASSERT_EQ(back.status, 0) << back.err;
  const std::vector<std::string> lines = Lines(back.out);
  ASSERT_EQ(lines.size(), 6u) << back.out;
  EXPECT_EQ(lines[1], "stopped at breakpoint 0009 in tick 1");
  EXPECT_EQ(std::vector<std::string>(lines.begin() + 3, lines.end()),
            (std::vector<std::string>{there.back(), "#0  0013", "#1  0005"}));
}

// A logpoint prints and goes on: to standard error, or between the trace's lines.
TEST_F(PointRunner, LogPrintsAndGoesOn) {
  RunResult r = RunPoints({"--log", "0010: A={A} back to {W(SP)}, {A:d} now"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "A=05 back to 0008, 5 now\nA=06 back to 000C, 6 now\n");

  r = RunPoints({"--log", "w:6000: wrote {(6000H)}", "--trace", "-", "--budget", "70"});
  EXPECT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> lines = Lines(r.out);
  ASSERT_GE(lines.size(), 5u);
  EXPECT_EQ(lines[3].substr(0, 23), "0010  32 00 60     LD (");
  EXPECT_EQ(lines[4], "wrote 05");
  EXPECT_EQ(r.err, "");
}

// Exit status 3 counts the points that stop a run: breakpoints and watchpoints, not
// logpoints.
TEST_F(PointRunner, NoneReachedIsStatusThree) {
  RunResult r = RunPoints({"--watch", "r:7000"});
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(r.err, "quorb-run: no watchpoint reached in 1 ticks\n");
  r = RunPoints({"--watch", "r:7000", "--break", "7000"});
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(r.err, "quorb-run: no breakpoint or watchpoint reached in 1 ticks\n");
  r = RunPoints({"--log", "7000: never"});
  EXPECT_EQ(r.status, 0) << r.err;
}

}  // namespace
