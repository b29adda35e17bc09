// Source-level debugging over the line tables of programs the Debian toolchains build: every
// line record found by FILE:LINE, the listing with its source lines, stepping by line, the C
// variables against what the C code computes, and damaged tables survived with warnings.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "RunProcess.h"
#include "TestFiles.h"
#include "core/CpuState.h"
#include "core/modZ80.h"
#include "host/debug/Expression.h"
#include "host/debug/LineStep.h"
#include "host/examine/AddressText.h"
#include "host/examine/CVariables.h"
#include "host/examine/CdbFile.h"
#include "host/examine/DebugMemory.h"
#include "host/examine/LineTable.h"
#include "host/examine/LineTableFiles.h"
#include "host/examine/ListingFile.h"
#include "host/examine/SymbolFile.h"
#include "host/examine/SymbolTable.h"
#include "machine/ImageFiles.h"
#include "machine/MemoryBus.h"

namespace {

namespace fs = std::filesystem;

const std::string kSteps = STEPS_IMAGE;
const std::string kLines = LINES_IMAGE;

std::string Beside(const std::string& image, const char* extension) {
  return image.substr(0, image.rfind('.')) + extension;
}

// Loads the images and their tables as the programs do.
void Load(const std::string& program, SymbolSources sources = {}) {
  LoadImages(DEMO_ROM, program);
  ResetCpu();
  SetSymbolSources(std::move(sources));
  LoadSymbols(DEMO_ROM, program);
}

int Address(const std::string& text) {
  const AddressReading reading = ReadAddress(text);
  EXPECT_TRUE(reading.address.has_value()) << text << ": " << reading.error;
  return reading.address.value_or(-1);
}

// Runs instructions until PC is at the address, as far as the firmware's start-up pause.
bool RunTo(int address) {
  for (long long n = 0; n < 3'000'000; ++n) {
    if (CpuState.pc == address) return true;
    Execute(1);
  }
  return false;
}

class SdccProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    if (kSteps.empty()) GTEST_SKIP() << "sdcc is not installed";
    Load(kSteps);
  }
  void TearDown() override {
    SetSymbolSources({});
    Lines().Clear();
    Symbols().Clear();
  }
};

class Z80asmProgram : public SdccProgram {
 protected:
  void SetUp() override {
    if (kLines.empty()) GTEST_SKIP() << "z80asm is not installed";
    Load(kLines);
  }
};

TEST_F(SdccProgram, EveryLineRecordOfTheDebugFileIsItsLineByName) {
  // The records as SDCC wrote them, L:C$FILE$LINE$...:ADDR and L:A$MODULE$LINE:ADDR, read
  // here on their own.
  std::map<std::string, std::vector<int>> byLine;
  for (const std::string& line : ::Lines(Slurp(Beside(kSteps, ".cdb")))) {
    if (line.rfind("L:C$", 0) != 0 && line.rfind("L:A$", 0) != 0) continue;
    const std::size_t fileEnd = line.find('$', 4);
    const std::size_t numberEnd = line.find_first_of("$:", fileEnd + 1);
    std::string file = line.substr(4, fileEnd - 4);
    // An assembly module is its file: SDCC's own steps.asm, the start-up crt0.s.
    if (line[2] == 'A') file += file == "crt0" ? ".s" : ".asm";
    const std::string number = line.substr(fileEnd + 1, numberEnd - fileEnd - 1);
    const int address = std::stoi(line.substr(line.rfind(':') + 1), nullptr, 16);
    byLine[file + ":" + number].push_back(address);
  }
  ASSERT_GT(byLine.size(), 40u);
  for (const auto& [name, addresses] : byLine) {
    const AddressReading reading = ReadAddress(name);
    ASSERT_TRUE(reading.address) << name << ": " << reading.error;
    std::vector<int> found = reading.also;
    found.push_back(*reading.address);
    EXPECT_EQ(*reading.address, *std::min_element(addresses.begin(), addresses.end())) << name;
    for (const int address : addresses) {
      EXPECT_NE(std::find(found.begin(), found.end(), address), found.end())
          << name << " at " << std::hex << address;
    }
  }
  // The for head is two ranges: its start and its step.
  EXPECT_EQ(ReadAddress("steps.c:17").also.size(), 1u);
  // By path too, as a build may name it.
  EXPECT_EQ(Address("./src/steps.c:18"), Address("steps.c:18"));
}

TEST_F(SdccProgram, ALineWithoutCodeIsRefusedWithTheNearestLinesThatHaveSome) {
  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      {"steps.c:15",
       "steps.c:15 made no code (the nearest lines that did: steps.c:14 and "
       "steps.c:16)"},
      {"steps.c:1", "steps.c:1 made no code (the nearest line that did: steps.c:6)"},
      {"nosuch.c:3", "no line table names the file 'nosuch.c' (crt0.s, steps.asm, steps.c)"},
      {"steps.c:x", "not FILE:LINE: 'steps.c:x'"},
  };
  for (const auto& c : cases) {
    const AddressReading reading = ReadAddress(c.text);
    EXPECT_FALSE(reading.address) << c.text;
    EXPECT_EQ(reading.error, c.error);
  }
}

TEST_F(SdccProgram, SteppingByLineFromMainVisitsTheLinesTheCodeRuns) {
  ASSERT_TRUE(RunTo(Address("main")));
  std::vector<int> visited;
  for (int n = 0; n < 40; ++n) {
    const LineStepResult step = StepByLine(LineStepKind::kInto);
    ASSERT_TRUE(step.reached);
    const LineRecord* record = Lines().At(CpuState.pc, SourceKind::kC);
    ASSERT_NE(record, nullptr);
    visited.push_back(record->line);
    if (record->line == 34) break;  // the endless loop at the end
  }
  // main: the array, the for head, then three rounds of the call into add (its body's lines;
  // its head shares its code with its first line) and the for head's step; scale, whose head
  // sets up its frame, with its loop of four rounds; the last lines of main.
  const std::vector<int> add = {8, 9};
  std::vector<int> expected = {25, 27};
  for (int round = 0; round < 3; ++round) {
    expected.push_back(28);
    expected.insert(expected.end(), add.begin(), add.end());
    expected.push_back(27);
  }
  expected.insert(expected.end(), {30, 12, 14, 16, 17});
  for (int round = 0; round < 4; ++round) expected.insert(expected.end(), {18, 17});
  expected.insert(expected.end(), {20, 21, 31, 34});
  EXPECT_EQ(visited, expected);
}

TEST_F(SdccProgram, SteppingOverACallAndOutOfAFunction) {
  ASSERT_TRUE(RunTo(Address("steps.c:28")));
  ASSERT_TRUE(StepByLine(LineStepKind::kOver).reached);
  EXPECT_EQ(Lines().At(CpuState.pc, SourceKind::kC)->line, 27);
  ASSERT_TRUE(RunTo(Address("steps.c:18")));
  ASSERT_TRUE(StepByLine(LineStepKind::kOut).reached);
  EXPECT_EQ(Lines().At(CpuState.pc, SourceKind::kC)->line, 31);
  const int total = Address("total");
  EXPECT_EQ(DebugPeekByte(total) | DebugPeekByte(total + 1) << 8, 0x10000 - 20);
}

// Each variable's value at a line against what the C code has computed by then.
TEST_F(SdccProgram, VariablesReadTheirRegistersAndFramesByType) {
  const struct {
    const char* where;  // the line, and how many times it is reached first
    int passes;
    const char* name;
    long long value;
    const char* type;
  } cases[] = {
      {"steps.c:8", 3, "a", 1, "int"},  // registers: HL
      {"steps.c:8", 3, "b", 2, "int"},  // DE
      {"steps.c:9", 3, "sum", 3, "int"},
      {"steps.c:18", 3, "i", 2, "unsigned int"},     // BC
      {"steps.c:18", 3, "acc", -6, "long"},          // the frame, 4 bytes
      {"steps.c:18", 3, "neg", -2, "signed char"},   // a signed byte in the frame
      {"steps.c:18", 3, "step", -2, "signed char"},  // a parameter on the stack
      {"steps.c:18", 3, "n", 4, "unsigned int"},
      {"steps.c:20", 1, "acc", -20, "long"},
      {"steps.c:34", 1, "counter", 200, "unsigned char"},  // a global
      {"steps.c:34", 1, "total", -20, "int"},
  };
  for (const auto& c : cases) {
    Load(kSteps);
    const int address = Address(c.where);
    for (int pass = 0; pass < c.passes; ++pass) {
      if (pass > 0) Execute(1);
      ASSERT_TRUE(RunTo(address)) << c.where;
    }
    const CVariable* variable = FindCVariable(c.name, CpuState.pc);
    ASSERT_NE(variable, nullptr) << c.name;
    EXPECT_EQ(CVariableNumber(*variable), c.value) << c.where << " " << c.name;
    EXPECT_EQ(CTypeName(*variable), c.type) << c.name;
    // The expression language reads it the same.
    auto compiled = Expression::Compile(c.name);
    ASSERT_TRUE(std::holds_alternative<Expression>(compiled)) << c.name;
    EXPECT_EQ(std::get<Expression>(compiled).Evaluate().value, c.value) << c.name;
  }
}

TEST_F(SdccProgram, APointerIsTheAddressItHoldsAndArraysAreTheirBytes) {
  const int address = Address("steps.c:18");
  ASSERT_TRUE(RunTo(address));
  const CVariable* p = FindCVariable("p", CpuState.pc);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(CTypeName(*p), "unsigned char *");
  const std::int64_t points = CVariableNumber(*p).value();
  // main's data[4] = {1, 2, 3, 4}: the pointer holds its address.
  for (int k = 0; k < 4; ++k) EXPECT_EQ(DebugPeekByte(static_cast<int>(points) + k), k + 1);
  auto third = Expression::Compile("(p + 2)");
  EXPECT_EQ(std::get<Expression>(third).Evaluate().value, 3);
  // Out in main, the array itself.
  ASSERT_TRUE(RunTo(Address("steps.c:31")));
  const CVariable* data = FindCVariable("data", CpuState.pc);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(CVariableText(*data), "data = [0]=01 [1]=02 [2]=03 [3]=04");
  EXPECT_EQ(CTypeName(*data), "unsigned char [4]");
  // A variable of another function is not in scope; the error says so.
  auto other = Expression::Compile("acc");
  EXPECT_STREQ(std::get<Expression>(other).Evaluate().error, "the variable is not in scope here");
}

TEST_F(SdccProgram, SdccsOwnSymbolListingIsOneNote) {
  SetSymbolSources({});
  const SymbolLoadReport report = LoadSymbols(DEMO_ROM, kSteps);
  EXPECT_EQ(report.warnings,
            std::vector<std::string>{Beside(kSteps, ".sym") +
                                     ": SDCC's assembler symbol listing, passed over (its values "
                                     "are not linked addresses; the .cdb gives the names)"});
  EXPECT_TRUE(report.errors.empty());
  // The functions and globals are names from the debug file.
  EXPECT_EQ(Symbols().Find("scale")->value, Address("steps.c:12"));
  EXPECT_EQ(Symbols().Find("total")->value, 0xE000);
}

TEST_F(Z80asmProgram, EveryLineWithCodeIsWhereItsLabelSays) {
  // Each line with code has the label l<N> (lines.asm) or i<N> (lines.inc), N its number.
  int checked = 0;
  for (const Symbol& symbol : Symbols().All()) {
    if (symbol.name.size() < 2 || (symbol.name[0] != 'l' && symbol.name[0] != 'i') ||
        !std::isdigit(static_cast<unsigned char>(symbol.name[1]))) {
      continue;
    }
    const std::string file = symbol.name[0] == 'l' ? "lines.asm" : "lines.inc";
    EXPECT_EQ(Address(file + ":" + symbol.name.substr(1)), symbol.value) << symbol.name;
    ++checked;
  }
  EXPECT_EQ(checked, 10);
  // The listing carries the source: a line is shown with its text.
  EXPECT_EQ(SourceLinesAt(Address("lines.asm:11")),
            std::vector<std::string>{"lines.asm:11  l11:\tcall twice"});
  EXPECT_EQ(SourceLineOf(Address("lines.inc:4")), "lines.inc:4  i4:\tret");
  // Stepping by assembly line goes into the included routine.
  ASSERT_TRUE(RunTo(Address("l11")));
  ASSERT_TRUE(StepByLine(LineStepKind::kInto, SourceKind::kAssembly).reached);
  EXPECT_EQ(CpuState.pc, Address("i3"));
}

TEST(LineTableText, ABrokenDebugFileIsWarnedOfByLineAndTheRestIsRead) {
  const std::string text =
      "M:prog\n"                            // 1
      "L:C$prog.c$3$0_0$1:C010\n"           // 2
      "L:C$prog.c$x$0_0$1:C012\n"           // 3: no line number
      "L:C$prog.c$4$0_0$1:ZZZZ\n"           // 4: no address
      "junk\n"                              // 5
      "S:G$v$0_0$0({2}SI:S),R,0,0,[l,q]\n"  // 6: no such register
      "S:G$w$0_0$0({2}QQ:S),E,0,0\n"        // 7: no such type
      "L:A$prog$9:C014\n"                   // 8
      "L:C$prog.c$5$0_0$1:C0";              // 9: cut short, read as C0
  LineTable table;
  const std::vector<std::string> warnings = ReadCdbText(text, "prog.cdb", table);
  EXPECT_EQ(warnings, (std::vector<std::string>{
                          "prog.cdb:3: not a line record",
                          "prog.cdb:4: 'ZZZZ' is not an address",
                          "prog.cdb:5: not a debug record",
                          "prog.cdb:6: 'q' is not a register",
                          "prog.cdb:7: not a symbol record",
                      }));
  table.Finish();
  EXPECT_EQ(table.AddressesOf(table.FindFile("prog.c"), 3), std::vector<int>{0xC010});
  EXPECT_EQ(table.AddressesOf(table.FindFile("prog"), 9), std::vector<int>{0xC014});
}

TEST(LineTableText, ABrokenListingIsWarnedOfByLineAndTheRestIsRead) {
  const std::string text =
      "c000 00\t\t\tnop \n"        // 1: before any file
      "# File a.asm\n"             // 2
      "c000 3e 01\t\t\tld a,1 \n"  // 3: a.asm:1
      "zz\n"                       // 4
      "# End of file b.inc\n"      // 5
      "c002 c9\t\t\tret \n"        // 6: a.asm:2
      "# End of file a.asm\n";     // 7
  LineTable table;
  EXPECT_EQ(ReadListingText(text, "a.lst", table),
            (std::vector<std::string>{"a.lst:1: a line before any '# File'",
                                      "a.lst:4: not a listing line (an address first)",
                                      "a.lst:5: the end of a file that was not started"}));
  table.Finish();
  EXPECT_EQ(table.AddressesOf(table.FindFile("a.asm"), 2), std::vector<int>{0xC002});
}

class DamagedTables : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = FreshTestFolder("line_tables"); }
  void TearDown() override {
    fs::remove_all(dir_);
    SetSymbolSources({});
    Lines().Clear();
    Symbols().Clear();
  }
  std::string Write(const std::string& name, const std::string& text) {
    std::ofstream((dir_ / name).string(), std::ios::binary) << text;
    return (dir_ / name).string();
  }
  fs::path dir_;
};

TEST_F(DamagedTables, AddressesOutsideTheImagesAreWarnedOfOnceAndNotUsed) {
  const std::string image = Write("p.bin", std::string(0x20, '\0'));
  Write("p.cdb", "M:p\nL:C$p.c$1$0_0$1:C000\nL:C$p.c$2$0_0$1:D000\nL:C$p.c$3$0_0$1:E000\n");
  Write("p.c", "one\ntwo\nthree\n");
  const SymbolLoadReport report = LoadSymbols("", image);
  EXPECT_EQ(report.warnings,
            std::vector<std::string>{(dir_ / "p.cdb").string() +
                                     ": 2 line records name addresses outside the images (the "
                                     "first D000); they are not used"});
  EXPECT_EQ(Address("p.c:1"), 0xC000);
  EXPECT_EQ(SourceLineOf(0xC000), "p.c:1  one");
  EXPECT_FALSE(ReadAddress("p.c:2").address);
}

TEST_F(DamagedTables, AMissingSourceIsWarnedOfAndItsLinesKeepTheirAddresses) {
  const std::string image = Write("q.bin", std::string(0x20, '\0'));
  const std::string table = Write("elsewhere.cdb", "M:q\nL:C$q.c$4$0_0$1:C010\n");
  fs::create_directory(dir_ / "src");
  SetSymbolSources({{}, false, {table}, {}});
  SymbolLoadReport report = LoadSymbols("", image);
  EXPECT_EQ(report.warnings, std::vector<std::string>{"q.c: source not found (looked for " +
                                                      (dir_ / "q.c").string() + ")"});
  EXPECT_EQ(SourceLineOf(0xC010), "q.c:4");
  // Found through --source-dir.
  Write("src/q.c", "1\n2\n3\nfour\n");
  SetSymbolSources({{}, false, {table}, {(dir_ / "src").string()}});
  report = LoadSymbols("", image);
  EXPECT_TRUE(report.warnings.empty());
  EXPECT_EQ(SourceLineOf(0xC010), "q.c:4  four");
  // A --source table that cannot be read is an error.
  SetSymbolSources({{}, false, {(dir_ / "none.cdb").string()}, {}});
  report = LoadSymbols("", image);
  EXPECT_EQ(report.errors,
            std::vector<std::string>{(dir_ / "none.cdb").string() + ": No such file or directory"});
}

// quorb-run lists the program with its source lines, as the switch chooses.
TEST_F(SdccProgram, TheListingShowsTheSourceLinesAsTheSwitchChooses) {
  const fs::path dir = FreshTestFolder("line_listing");
  auto listing = [&](const std::vector<std::string>& more) {
    std::vector<std::string> command = {QUORB_RUN, "--rom",         DEMO_ROM,     "--program",
                                        kSteps,    "--disassemble", "steps.c:8:2"};
    command.insert(command.end(), more.begin(), more.end());
    const RunResult run = RunBounded(dir, command, 30);
    EXPECT_EQ(run.status, 0) << run.err;
    return ::Lines(run.out);
  };
  const std::vector<std::string> both = listing({});
  ASSERT_GE(both.size(), 4u);
  EXPECT_EQ(both[0], "steps.c:6  static int add(int a, int b)");
  EXPECT_EQ(both[1], "steps.c:8  int sum = a + b;");
  EXPECT_EQ(both[2].rfind("steps.asm:", 0), 0u) << both[2];
  for (const std::string& line : listing({"--source-lines", "c"})) {
    EXPECT_EQ(line.find("steps.asm:"), std::string::npos) << line;
  }
  for (const std::string& line : listing({"--source-lines", "asm"})) {
    EXPECT_EQ(line.find("steps.c:"), std::string::npos) << line;
  }
  fs::remove_all(dir);
}

}  // namespace

namespace {

// The profile names the source file and line of every address that has one.
TEST_F(SdccProgram, TheProfileIsBySourceFileAndLine) {
  const fs::path dir = FreshTestFolder("line_profile");
  const RunResult run = RunBounded(dir,
                                   {QUORB_RUN, "--rom", DEMO_ROM, "--program", kSteps, "--ticks",
                                    "30", "--profile", (dir / "p.out").string()},
                                   30);
  EXPECT_EQ(run.status, 0) << run.err;
  const std::vector<std::string> lines = ::Lines(Slurp(dir / "p.out"));
  EXPECT_NE(std::find(lines.begin(), lines.end(), "positions: instr line"), lines.end());
  const auto scale = std::find(lines.begin(), lines.end(), "fn=scale");
  ASSERT_NE(scale, lines.end());
  EXPECT_EQ(*(scale - 1), "fl=" + Beside(kSteps, ".c"));
  // Each cost line of scale: its address, then the line of its code.
  char loop[16];
  std::snprintf(loop, sizeof loop, "0x%04X 18 ", Address("steps.c:18"));
  EXPECT_NE(std::find_if(scale, lines.end(),
                         [&](const std::string& line) { return line.rfind(loop, 0) == 0; }),
            lines.end())
      << loop;
  fs::remove_all(dir);
}

}  // namespace

namespace {

// A logpoint at a line with the variables in its message, as quorb-run prints them.
TEST_F(SdccProgram, ALogpointAtALineShowsTheVariablesOfEachRound) {
  const fs::path dir = FreshTestFolder("line_log");
  const RunResult run = RunBounded(dir,
                                   {QUORB_RUN, "--rom", DEMO_ROM, "--program", kSteps, "--ticks",
                                    "30", "--log", "steps.c:18: i={i:d} acc={acc:d} first={(p):d}"},
                                   30);
  std::vector<std::string> logged;
  for (const std::string& line : ::Lines(run.err)) {
    if (line.rfind("i=", 0) == 0) logged.push_back(line);
  }
  // acc gains data[i] * -2 each round.
  EXPECT_EQ(logged, (std::vector<std::string>{"i=0 acc=0 first=1", "i=1 acc=-2 first=1",
                                              "i=2 acc=-6 first=1", "i=3 acc=-12 first=1"}));
  fs::remove_all(dir);
}

}  // namespace

namespace {

// The trace marks where each source line begins: the line, then its first instruction.
TEST_F(SdccProgram, TheTraceMarksWhereEachLineBegins) {
  const fs::path dir = FreshTestFolder("line_trace");
  const RunResult run = RunBounded(dir,
                                   {QUORB_RUN, "--rom", DEMO_ROM, "--program", kSteps, "--ticks",
                                    "30", "--trace", "-", "--source-lines", "c"},
                                   60);
  EXPECT_EQ(run.status, 0) << run.err;
  const std::vector<std::string> lines = ::Lines(run.out);
  char first[8];
  std::snprintf(first, sizeof first, "%04X  ", Address("steps.c:25"));
  const auto line =
      std::find(lines.begin(), lines.end(), "steps.c:25  unsigned char data[4] = {1, 2, 3, 4};");
  ASSERT_NE(line, lines.end());
  ASSERT_NE(line + 1, lines.end());
  EXPECT_EQ((line + 1)->rfind(first, 0), 0u) << *(line + 1);
  // add's line 8 begins once a call: three times.
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "steps.c:8  int sum = a + b;"), 3);
  fs::remove_all(dir);
}

}  // namespace
