// Coverage (host/profile/Coverage.h) on small programs whose ways are known, one program for
// each kind of conditional instruction, and its lcov files (host/profile/LcovFile.h): the
// records lcov reads, and a listing that keeps the lines of earlier runs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestMachine.h"
#include "host/debug/BreakpointRunner.h"
#include "host/profile/Coverage.h"
#include "host/profile/LcovFile.h"
#include "host/profile/Profile.h"

namespace {

struct WaysCase {
  const char* name;
  std::vector<int> code;  // at 0000, SP = F000; ends in HALT
  int address;            // the conditional instruction
  std::uint64_t taken;
  std::uint64_t notTaken;
};

// Each loop runs three times: B = 3 counted down, or C counted up to 3.
const WaysCase kWays[] = {
    // LD B,3 / loop: DJNZ loop / HALT
    {"DJNZ", {0x06, 0x03, 0x10, 0xFE, 0x76}, 0x0002, 2, 1},
    // LD B,3 / loop: DEC B / JR NZ,loop / HALT
    {"JR NZ", {0x06, 0x03, 0x05, 0x20, 0xFD, 0x76}, 0x0003, 2, 1},
    // LD B,3 / loop: DEC B / JP NZ,loop / HALT
    {"JP NZ", {0x06, 0x03, 0x05, 0xC2, 0x02, 0x00, 0x76}, 0x0003, 2, 1},
    // LD SP,F000 / LD B,3 / loop: DEC B / CALL NZ,ret / JR NZ,loop / HALT / ret: RET
    {"CALL NZ",
     {0x31, 0x00, 0xF0, 0x06, 0x03, 0x05, 0xC4, 0x0D, 0x00, 0x20, 0xFA, 0x76, 0x00, 0xC9},
     0x0006,
     2,
     1},
    // LD SP,F000 / LD B,3 / loop: CALL sub / DJNZ loop / HALT / sub: LD A,B / CP 2 / RET Z / RET
    {"RET Z",
     {0x31, 0x00, 0xF0, 0x06, 0x03, 0xCD, 0x0B, 0x00, 0x10, 0xFB, 0x76, 0x78, 0xFE, 0x02, 0xC8,
      0xC9},
     0x000E,
     1,
     2},
};

class ConditionalWays : public TestMachine, public ::testing::WithParamInterface<WaysCase> {};

TEST_P(ConditionalWays, CountsEachWay) {
  const WaysCase& c = GetParam();
  for (std::size_t k = 0; k < c.code.size(); ++k) memory[k] = static_cast<std::uint8_t>(c.code[k]);
  ClearProfile();
  StartProfile();
  RunTick(1000, false);
  StopProfile();
  const CoverageReport report = MakeCoverageReport();
  ASSERT_TRUE(report.branches.contains(c.address));
  EXPECT_EQ(report.branches.at(c.address), (CoverageWays{c.taken, c.notTaken}));
  EXPECT_EQ(report.lines.at(c.address).count, c.taken + c.notTaken);
  // Only the conditional instructions have ways.
  for (const auto& [address, ways] : report.branches) {
    EXPECT_TRUE(IsConditionalOpcode(memory[address])) << address;
  }
  ClearProfile();
}

INSTANTIATE_TEST_SUITE_P(Programs, ConditionalWays, ::testing::ValuesIn(kWays), NameOfCase{});

CoverageReport Report(std::initializer_list<std::pair<const int, CoverageLine>> lines) {
  CoverageReport report;
  report.lines = lines;
  return report;
}

TEST(CoverageReports, SubtractAndAdd) {
  CoverageReport before = Report({{0x10, {2, "a"}}, {0x20, {1, "b"}}});
  before.branches[0x20] = {1, 0};
  CoverageReport now = Report({{0x10, {5, "a"}}, {0x20, {1, "b"}}, {0x30, {4, "c"}}});
  now.branches[0x20] = {1, 0};
  now.routines["R"] = {0x30, 4};
  const CoverageReport since = CoverageSince(before, now);
  EXPECT_EQ(since.lines, (Report({{0x10, {3, "a"}}, {0x30, {4, "c"}}}).lines));
  EXPECT_TRUE(since.branches.empty()) << "0x20 did not run in between";
  EXPECT_EQ(since.routines.at("R"), (CoverageRoutine{0x30, 4}));
  CoverageReport sum = since;
  AddCoverage(sum, before);
  EXPECT_EQ(sum.lines.at(0x10).count, 5u);
  EXPECT_EQ(sum.branches.at(0x20), (CoverageWays{1, 0}));
}

TEST(LcovFiles, RecordsAreKeyedByAddress) {
  CoverageReport report =
      Report({{0x0000, {1, "0000  AF  XOR A"}}, {0x0004, {3, "0004  20 FD  JR NZ,3"}}});
  report.branches[0x0004] = {2, 1};
  report.routines["Start"] = {0x0000, 0};
  report.routines["Loop"] = {0x0004, 2};
  const std::string text = LcovText(report, "/t/quorb-coverage.asm");
  EXPECT_EQ(text,
            "TN:\nSF:/t/quorb-coverage.asm\n"
            "FN:1,Start\nFN:5,Loop\nFNDA:1,Start\nFNDA:2,Loop\nFNF:2\nFNH:2\n"
            "BRDA:5,0,0,2\nBRDA:5,0,1,1\nBRF:2\nBRH:2\n"
            "DA:1,1\nDA:5,3\nLF:2\nLH:2\nend_of_record\n");
  EXPECT_EQ(CoveragePlace(0xC0B5, "x").line, 0xC0B5 + 1);
}

TEST(LcovFiles, TheListingKeepsEarlierRunsLines) {
  const std::string kept = "0000  old\n\n0002  old two\n";
  const std::string listing =
      CoverageListingText(Report({{0x0002, {1, "0002  new"}}, {0x0004, {1, "0004  four"}}}), kept);
  EXPECT_EQ(listing, "0000  old\n\n0002  new\n\n0004  four\n");
}

TEST(LcovFiles, TheListingLiesBesideTheTracefile) {
  EXPECT_EQ(CoverageListingName("/a/b/run.info"), "/a/b/quorb-coverage.asm");
}

}  // namespace
