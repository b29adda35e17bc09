// quorb-run end to end: small images written by the test, the program run as a child
// process, its output and exit status checked.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "RunProcess.h"

namespace {

namespace fs = std::filesystem;

class HeadlessRunner : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = FreshTestFolder("quorb-run"); }
  void TearDown() override { fs::remove_all(dir_); }

  std::string WriteImage(const std::string& name, const std::vector<int>& bytes) {
    const fs::path path = dir_ / name;
    std::ofstream out(path, std::ios::binary);
    for (const int b : bytes) out.put(static_cast<char>(b));
    return path.string();
  }

  // quorb-run in the test's folder; the bound stops a run that hangs.
  RunResult Run(const std::vector<std::string>& args) {
    std::vector<std::string> command = {QUORB_RUN_PATH};
    command.insert(command.end(), args.begin(), args.end());
    return RunBounded(dir_, command, 60);
  }

  fs::path dir_;
};

// Computes 7 * 5 by repeated addition, stores it at 0x9000, writes "OK" into the font window
// and a block into the mosaic window, then halts for good.
const std::vector<int> kMultiply = {
    0x31, 0x00, 0x80,  // LD SP,0x8000
    0xAF,              // XOR A
    0x06, 0x07,        // LD B,7
    0xC6, 0x05,        // loop: ADD A,5
    0x10, 0xFC,        // DJNZ loop
    0x32, 0x00, 0x90,  // LD (0x9000),A
    0x3E, 0x0F,        // LD A,'O'
    0x32, 0x00, 0x0C,  // LD (0x0C00),A
    0x3E, 0x0B,        // LD A,'K'
    0x32, 0x01, 0x0C,  // LD (0x0C01),A
    0x3E, 0xFF,        // LD A,0xFF
    0x32, 0x7F, 0x10,  // LD (0x107F),A   last cell of the second row, as a mosaic
    0x3E, 0x23,        // LD A,35
    0x76,              // halt: HALT
    0x18, 0xFD,        // JR halt
};

TEST_F(HeadlessRunner, RunsAProgramAndPrintsRegistersScreenAndAccessMap) {
  const std::string rom = WriteImage("prog.bin", kMultiply);
  const RunResult r = Run({"--rom", rom, "--program", "none.bin", "--allow-missing", "--ticks", "3",
                           "--registers", "--screen", "--access-map", "map.txt"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "quorb-run: Couldn't find/read file none.bin\n");
  const std::vector<std::string> lines = Lines(r.out);
  ASSERT_EQ(lines.size(), 17u) << r.out;
  // Flags of the last ADD (30 + 5: half carry, bit 5 of 0x23); PC just past the HALT.
  EXPECT_EQ(lines[0],
            "A=23 F=..5H.... A'=00 F'=........ BC=0000 BC'=0000 DE=0000 DE'=0000 HL=0000 "
            "HL'=0000 IX=0000 IY=0000 SP=8000 PC=001F");
  EXPECT_EQ(lines[1], "OK" + std::string(62, ' '));
  EXPECT_EQ(lines[2], std::string(63, ' ') + "#");
  for (int row = 3; row <= 16; ++row) EXPECT_EQ(lines[row], std::string(64, ' '));

  const std::string map = Slurp(dir_ / "map.txt");
  ASSERT_EQ(map.size(), 98304u);
  EXPECT_EQ(map.substr(0, 24), "0000: RRRRRRRRRRRRRRRR\r\n");
  EXPECT_EQ(map.substr(0x900 * 24, 24), "9000: W...............\r\n");
  EXPECT_EQ(map.substr(0xC0 * 24, 24), "0C00: WW..............\r\n");
}

TEST_F(HeadlessRunner, FontCellsShowTheirCharacters) {
  // Writes the font codes 0x00..0xFF into the 256 cells of the first four rows.
  const std::string rom = WriteImage("chars.bin", {
                                                      0x21, 0x00, 0x0C,  // LD HL,0x0C00
                                                      0xAF,              // XOR A
                                                      0x77,              // loop: LD (HL),A
                                                      0x23,              // INC HL
                                                      0x3C,              // INC A
                                                      0x20, 0xFB,        // JR NZ,loop
                                                      0x76, 0x18, 0xFD,  // HALT; JR $-1
                                                  });
  const RunResult r = Run({"--rom", rom, "--program", rom, "--ticks", "2", "--screen"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> lines = Lines(r.out);
  ASSERT_EQ(lines.size(), 16u);
  EXPECT_EQ(lines[0], " ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_ !\"#$%&'()*+,-./0123456789:;<=>?");
  EXPECT_EQ(lines[1], "@abcdefghijklmnopqrstuvwxyz{|}?~" + std::string(32, ' '));
  EXPECT_EQ(lines[2], std::string(32, ' ') + std::string(32, '#'));
  EXPECT_EQ(lines[3], std::string(64, '#'));
}

TEST_F(HeadlessRunner, KeysAndHeldSwitchesReachTheProgram) {
  // Each tick: copies the Left latch into mosaic cell 0 and the next key into font cell 1.
  const std::string rom = WriteImage("io.bin", {
                                                   0x3A, 0x01, 0x1C,  // loop: LD A,(0x1C01)
                                                   0x32, 0x00, 0x10,  // LD (0x1000),A
                                                   0xAF,              // XOR A
                                                   0xDB, 0xFF,        // IN A,(0xFF)
                                                   0xB7,              // OR A
                                                   0x28, 0x03,        // JR Z,skip
                                                   0x32, 0x01, 0x0C,  // LD (0x0C01),A
                                                   0x76,              // skip: HALT
                                                   0x18, 0xEE,        // JR loop
                                               });
  auto screenRow = [&](const std::vector<std::string>& args) {
    std::vector<std::string> all = {"--rom", rom, "--program", rom, "--screen"};
    all.insert(all.end(), args.begin(), args.end());
    const RunResult r = Run(all);
    EXPECT_EQ(r.status, 0) << r.err;
    return Lines(r.out).at(0).substr(0, 2);
  };
  EXPECT_EQ(screenRow({"--ticks", "2"}), "# ");  // idle latch 0xFF, no key
  EXPECT_EQ(screenRow({"--ticks", "2", "--hold", "left:1-2"}), "  ");
  EXPECT_EQ(screenRow({"--ticks", "3", "--hold", "left:1-2"}), "# ");
  EXPECT_EQ(screenRow({"--ticks", "2", "--keys", "N"}), "#N");
  EXPECT_EQ(screenRow({"--ticks", "4", "--keys", "NR"}), "#R");
  EXPECT_EQ(screenRow({"--ticks", "3", "--keys-at", "4:L"}), "# ");
  EXPECT_EQ(screenRow({"--ticks", "4", "--keys-at", "4:L"}), "#L");
}

TEST_F(HeadlessRunner, UnknownOpcodesAreReportedAndTheRunGoesOn) {
  const std::string rom = WriteImage("bad.bin", {0xED, 0x77, 0x3E, 0x42, 0x76, 0x18, 0xFD});
  const RunResult r = Run({"--rom", rom, "--program", rom, "--ticks", "2", "--registers"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "Unknown ED instruction 119 at 2\n");
  EXPECT_NE(r.out.find("A=42 "), std::string::npos) << r.out;
}

TEST_F(HeadlessRunner, FileFailuresExitWithStatusOne) {
  const std::string rom = WriteImage("ok.bin", {0x76, 0x18, 0xFD});
  RunResult r = Run({"--rom", "/proc/self/mem", "--program", rom, "--ticks", "1"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("/proc/self/mem"), std::string::npos) << r.err;

  r = Run(
      {"--rom", rom, "--program", rom, "--ticks", "1", "--access-map", "/nonexistent-dir/m.txt"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("/nonexistent-dir/m.txt"), std::string::npos) << r.err;
}

TEST_F(HeadlessRunner, DefaultNamesFindImagesInTheCurrentFolder) {
  WriteImage("rom.bin", kMultiply);
  WriteImage("code.bin", {});
  const RunResult r = Run({"--ticks", "1", "--registers"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out.substr(0, 5), "A=23 ");
}

TEST_F(HeadlessRunner, BadArgumentsPointToHelpAndExitWithStatusTwo) {
  const std::vector<std::vector<std::string>> kBad = {
      {"--bogus"},          {"--ticks"},
      {"--ticks", "-1"},    {"--ticks", "ten"},
      {"--budget", "1e3"},  {"--budget", "99999999999"},
      {"--hold", "up:1-2"}, {"--hold", "left:3-1"},
      {"--hold", "left"},   {"--keys-at", "0:N"},
      {"--keys-at", "N"},
  };
  for (const auto& args : kBad) {
    const RunResult r = Run(args);
    EXPECT_EQ(r.status, 2) << args[0];
    EXPECT_EQ(r.err.rfind("quorb-run: ", 0), 0u) << args[0];
    EXPECT_EQ(Lines(r.err),
              (std::vector<std::string>{Lines(r.err).at(0), "Try 'quorb-run --help'."}))
        << args[0];
    EXPECT_EQ(r.out, "");
  }
  const RunResult help = Run({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("Usage: quorb-run"), std::string::npos);
}

}  // namespace
