// Watchpoints on every kind of access the processor makes: each stops after the instruction
// that made it, naming that instruction, the address, and for a write the byte before and
// after; instruction fetches and the other kind of access do not stop it.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "TestMachine.h"
#include "host/debug/BreakpointRunner.h"
#include "host/debug/PointText.h"

namespace {

// Runs a table of one-instruction programs through a single parameterised test body and checks
// what the watchpoint machinery reports for them. A row gives the code, the registers, the bytes
// in memory, the watch as text and the access expected. The body copies the row into the
// emulator's shared state, adds the parsed watch last, runs one tick and compares the recorded
// stop with the row. Because points and processor state are shared and not held by the fixture,
// teardown has to remove the point before another test runs.
struct Registers {
  // Rows name these fields with designated initializers, which must follow the order of
  // declaration, so moving a field breaks rows such as {.bc = 3, .de = 0x6200, .hl = 0x6100}. A
  // field that a row leaves out keeps its default here.
  int a = 0;
  int bc = 0;
  int de = 0;
  int hl = 0;
  // The stack grows down from here, high byte first: PUSH BC with BEEF puts BE at 7FFF and EF at
  // 7FFE. The CALL and RST rows count on this default for the addresses they watch.
  int sp = 0x8000;
  int ix = 0;
  int iy = 0;
};

// Rows fill this by position, and four of the fields are plain ints, so swapping two of them would
// still compile and quietly compare the wrong values.
struct Seen {
  AccessKind kind;
  // The one watched byte, even when the instruction moves a word: LD (6040),HL with 1234 under a
  // watch on 6041 expects 6041 and the high byte 12. For a key port access it is the port number.
  int address;
  // A read changes nothing, so read and key port rows give the same value for before and after.
  // Write rows that place no byte expect 00 here and so need memory that starts out cleared.
  int before;
  int after;
  // LDIR with BC = 3 writes 6201 on its second pass, which leaves BC at 1, so PC is back at 4000.
  // CPIR reads 6102 on its third pass with BC down to 0, so PC has moved on to 4002.
  int pc;  // where the run stands after the instruction
};

struct WatchCase {
  const char* name;
  std::vector<int> code;  // at 4000h
  Registers registers;
  // Written after the code, so an address inside the instruction would overwrite it.
  std::vector<std::pair<int, int>> bytes;  // placed as a debugger edit would place them
  // Numbers are hexadecimal without a prefix, and a dash makes a range with both ends in it. The
  // key watch takes no address.
  const char* watch;
  std::optional<Seen> seen;  // none: the run is not stopped
};

// The table spells out values that follow from this address: next addresses such as 4003, operand
// watches such as r:4001, and the return bytes 03 and 40 that CALL and RST push. Moving the code
// means changing those rows too.
constexpr int kCode = 0x4000;

// The fixture base is already TestMachine, so the parameter comes in through WithParamInterface
// instead of TestWithParam, which would bring a second Test base.
class Watchpoints : public TestMachine, public ::testing::WithParamInterface<WatchCase> {
 protected:
  void TearDown() override {
    // A point left behind would still be set for the next test in the same process and could stop
    // its run.
    ClearPoints();
    TestMachine::TearDown();
  }
};

// The setup order matters: the point goes in only after code, registers and bytes are in place, so
// that only the run itself can meet it.
TEST_P(Watchpoints, StopAfterTheAccessingInstruction) {
  const WatchCase& c = GetParam();
  for (std::size_t i = 0; i < c.code.size(); ++i) memory[kCode + i] = c.code[i];
  const Registers& r = c.registers;
  PutRegisters({.a = r.a, .bc = r.bc, .de = r.de, .hl = r.hl, .sp = r.sp, .ix = r.ix, .iy = r.iy});
  CpuState.pc = kCode;
  for (const auto& [address, value] : c.bytes) WriteByteUnmarked(address, value);
  // The key port answers 0E for this key, which is the value the key rows expect and the byte INI
  // stores at 6300.
  keyQueue = "N";
  auto given = ParsePointText(c.watch, PointTextKind::kWatchpoint);
  // Text that does not parse yields another alternative of the variant, and std::get would then
  // throw. The assertion ends the test first and prints the text.
  ASSERT_TRUE(std::holds_alternative<PointSpec>(given)) << c.watch;
  AddPoint(std::get<PointSpec>(given));

  // The tick must be long enough for the third pass of CPIR. A row that expects no stop runs on
  // past its one instruction, so what follows must not touch the watched addresses either.
  const TickOutcome outcome = RunTick(1000, false);
  // Returning here also keeps the checks below from reading an empty optional. The stop text is
  // printed only if the run did stop.
  if (!c.seen) {
    EXPECT_FALSE(outcome.stopped) << StopText(LastStop());
    return;
  }
  ASSERT_TRUE(outcome.stopped);
  const RunStop& stop = LastStop();
  EXPECT_EQ(stop.kind, StopKind::kWatchpoint);
  // One access gives one hit even where two would match: INC (HL) under rw:6060 reads 7F and
  // writes 80, and only the write may be listed.
  ASSERT_EQ(stop.hits.size(), 1u);
  ASSERT_TRUE(stop.hits[0].access.has_value());
  const AccessNote& access = *stop.hits[0].access;
  EXPECT_EQ(access.kind, c.seen->kind);
  EXPECT_EQ(access.address, c.seen->address);
  EXPECT_EQ(access.before, c.seen->before);
  EXPECT_EQ(access.after, c.seen->after);
  // Holds for jumps and repeats as well: CALL leaves PC at 5000 and yet the access belongs to
  // 4000, and a repeated block instruction starts from 4000 on each pass.
  EXPECT_EQ(access.instruction, kCode);
  EXPECT_EQ(CpuState.pc, c.seen->pc);
  // The recorded stop must agree with the live processor, so nothing may run between noting the
  // stop and the end of the tick.
  EXPECT_EQ(stop.pc, c.seen->pc);
}

constexpr AccessKind R = AccessKind::kRead;
constexpr AccessKind W = AccessKind::kWrite;
// The port is matched on all 16 bits, and IN A,(n) puts A in the upper half. With A = 0 and n = FF
// the port is 00FF and the watch stops; with A = 1 it is 01FF and the run goes on.
constexpr AccessKind K = AccessKind::kKeyPort;

// The source of the block instructions: A1 A2 A3 at 6100h.
const std::vector<std::pair<int, int>> kBlock = {{0x6100, 0xA1}, {0x6101, 0xA2}, {0x6102, 0xA3}};

// Expected bytes are worked out by hand from the instruction. RLD with A = 34 over 12 moves the 2
// up and brings in the 4, giving 24; RLC turns 81 into 03; SET 3 turns 01 into 09. In the
// displacement row IX is 0, so the data read falls at 0005 and only fetches touch 4000-4003. The
// last argument must give the rows unique names of letters, digits and underscores, as GoogleTest
// requires.
INSTANTIATE_TEST_SUITE_P(
    Accesses, Watchpoints,
    ::testing::Values(
        // Plain loads and stores.
        WatchCase{"LD (HL),A",
                  {0x77},
                  {.a = 0x42, .hl = 0x6000},
                  {{0x6000, 0x11}},
                  "w:6000",
                  Seen{W, 0x6000, 0x11, 0x42, 0x4001}},
        WatchCase{"LD A,(nn)",
                  {0x3A, 0x10, 0x60},
                  {},
                  {{0x6010, 0x99}},
                  "r:6010",
                  Seen{R, 0x6010, 0x99, 0x99, 0x4003}},
        WatchCase{"LD (BC),A",
                  {0x02},
                  {.a = 7, .bc = 0x6020},
                  {},
                  "rw:6020",
                  Seen{W, 0x6020, 0x00, 0x07, 0x4001}},
        WatchCase{"LD A,(DE)",
                  {0x1A},
                  {.de = 0x6030},
                  {{0x6030, 0x5A}},
                  "rw:6030",
                  Seen{R, 0x6030, 0x5A, 0x5A, 0x4001}},
        WatchCase{"LD (nn),HL high byte",
                  {0x22, 0x40, 0x60},
                  {.hl = 0x1234},
                  {},
                  "w:6041",
                  Seen{W, 0x6041, 0x00, 0x12, 0x4003}},
        WatchCase{"LD HL,(nn) high byte",
                  {0x2A, 0x50, 0x60},
                  {},
                  {{0x6051, 0xAB}},
                  "r:6051",
                  Seen{R, 0x6051, 0xAB, 0xAB, 0x4003}},
        WatchCase{"INC (HL) writes",
                  {0x34},
                  {.hl = 0x6060},
                  {{0x6060, 0x7F}},
                  "w:6060",
                  Seen{W, 0x6060, 0x7F, 0x80, 0x4001}},
        // A read and a write of the same byte: the stop names the write, which changed it.
        WatchCase{"INC (HL) reads and writes",
                  {0x34},
                  {.hl = 0x6060},
                  {{0x6060, 0x7F}},
                  "rw:6060",
                  Seen{W, 0x6060, 0x7F, 0x80, 0x4001}},
        WatchCase{"INC (HL) read watch",
                  {0x34},
                  {.hl = 0x6060},
                  {{0x6060, 0x7F}},
                  "r:6060",
                  Seen{R, 0x6060, 0x7F, 0x7F, 0x4001}},
        WatchCase{"RLC (IX+d) reads and writes",
                  {0xDD, 0xCB, 0x05, 0x06},
                  {.ix = 0x6070},
                  {{0x6075, 0x81}},
                  "rw:6075",
                  Seen{W, 0x6075, 0x81, 0x03, 0x4004}},
        WatchCase{"LD (nn),BC",
                  {0xED, 0x43, 0x00, 0x66},
                  {.bc = 0xABCD},
                  {},
                  "w:6601",
                  Seen{W, 0x6601, 0x00, 0xAB, 0x4004}},
        WatchCase{"RLD",
                  {0xED, 0x6F},
                  {.a = 0x34, .hl = 0x6500},
                  {{0x6500, 0x12}},
                  "w:6500",
                  Seen{W, 0x6500, 0x12, 0x24, 0x4002}},
        // A display cell: the byte before is the cell's, as a read there gives it.
        WatchCase{"LD (nn),A into the font window",
                  {0x32, 0x41, 0x0C},
                  {.a = 0x41},
                  {{0x0C41, 0x55}},
                  "w:0C41",
                  Seen{W, 0x0C41, 0x55, 0x41, 0x4003}},
        WatchCase{"a word at FFFF wraps to 0000",
                  {0x22, 0xFF, 0xFF},
                  {.hl = 0x1234},
                  {},
                  "w:0",
                  Seen{W, 0x0000, 0x00, 0x12, 0x4003}},
        // The stack: pushes, calls, pops, returns.
        WatchCase{
            "PUSH BC", {0xC5}, {.bc = 0xBEEF}, {}, "w:7FFF", Seen{W, 0x7FFF, 0x00, 0xBE, 0x4001}},
        WatchCase{"POP DE",
                  {0xD1},
                  {.sp = 0x7FF0},
                  {{0x7FF0, 0x34}, {0x7FF1, 0x12}},
                  "r:7FF1",
                  Seen{R, 0x7FF1, 0x12, 0x12, 0x4001}},
        WatchCase{"CALL pushes its return",
                  {0xCD, 0x00, 0x50},
                  {},
                  {},
                  "w:7FFE",
                  Seen{W, 0x7FFE, 0x00, 0x03, 0x5000}},
        WatchCase{"RST 38H", {0xFF}, {}, {}, "w:7FFF", Seen{W, 0x7FFF, 0x00, 0x40, 0x0038}},
        WatchCase{"RET reads",
                  {0xC9},
                  {.sp = 0x7FF0},
                  {{0x7FF0, 0x00}, {0x7FF1, 0x50}},
                  "r:7FF1",
                  Seen{R, 0x7FF1, 0x50, 0x50, 0x5000}},
        WatchCase{"EX (SP),HL writes",
                  {0xE3},
                  {.hl = 0x3344, .sp = 0x7FF0},
                  {{0x7FF0, 0x11}, {0x7FF1, 0x22}},
                  "w:7FF1",
                  Seen{W, 0x7FF1, 0x22, 0x33, 0x4001}},
        // Block instructions: the repetition that made the access, as an instruction of its
        // own; PC is back on a repeat that goes on.
        WatchCase{"LDIR",
                  {0xED, 0xB0},
                  {.bc = 3, .de = 0x6200, .hl = 0x6100},
                  kBlock,
                  "w:6201",
                  Seen{W, 0x6201, 0x00, 0xA2, 0x4000}},
        WatchCase{"LDDR",
                  {0xED, 0xB8},
                  {.bc = 3, .de = 0x6202, .hl = 0x6102},
                  kBlock,
                  "w:6201",
                  Seen{W, 0x6201, 0x00, 0xA2, 0x4000}},
        WatchCase{"LDI",
                  {0xED, 0xA0},
                  {.bc = 3, .de = 0x6200, .hl = 0x6100},
                  kBlock,
                  "r:6100",
                  Seen{R, 0x6100, 0xA1, 0xA1, 0x4002}},
        WatchCase{"CPIR to its end",
                  {0xED, 0xB1},
                  {.a = 0xFF, .bc = 3, .hl = 0x6100},
                  kBlock,
                  "r:6102",
                  Seen{R, 0x6102, 0xA3, 0xA3, 0x4002}},
        WatchCase{"CPDR",
                  {0xED, 0xB9},
                  {.bc = 3, .hl = 0x6102},
                  kBlock,
                  "r:6101",
                  Seen{R, 0x6101, 0xA2, 0xA2, 0x4000}},
        WatchCase{"INI stores the key",
                  {0xED, 0xA2},
                  {.bc = 0x00FF, .hl = 0x6300},
                  {},
                  "w:6300",
                  Seen{W, 0x6300, 0x00, 0x0E, 0x4002}},
        WatchCase{"INIR",
                  {0xED, 0xB2},
                  {.bc = 0x02FE, .hl = 0x6300},
                  {{0x6301, 0x55}},
                  "w:6301",
                  Seen{W, 0x6301, 0x55, 0x00, 0x4002}},
        WatchCase{"OUTI",
                  {0xED, 0xA3},
                  {.bc = 0x0100, .hl = 0x6100},
                  kBlock,
                  "r:6100",
                  Seen{R, 0x6100, 0xA1, 0xA1, 0x4002}},
        WatchCase{"OTDR",
                  {0xED, 0xBB},
                  {.bc = 0x0300, .hl = 0x6102},
                  kBlock,
                  "r:6101",
                  Seen{R, 0x6101, 0xA2, 0xA2, 0x4000}},
        // The index pages and the indexed bit page.
        WatchCase{"LD (IX+d),n",
                  {0xDD, 0x36, 0x05, 0x77},
                  {.ix = 0x6400},
                  {},
                  "w:6405",
                  Seen{W, 0x6405, 0x00, 0x77, 0x4004}},
        WatchCase{"LD A,(IY-2)",
                  {0xFD, 0x7E, 0xFE},
                  {.iy = 0x6402},
                  {{0x6400, 0x3C}},
                  "r:6400",
                  Seen{R, 0x6400, 0x3C, 0x3C, 0x4003}},
        WatchCase{"PUSH IX",
                  {0xDD, 0xE5},
                  {.ix = 0x1357},
                  {},
                  "w:7FFE",
                  Seen{W, 0x7FFE, 0x00, 0x57, 0x4002}},
        WatchCase{"SET 3,(IX+5)",
                  {0xDD, 0xCB, 0x05, 0xDE},
                  {.ix = 0x6400},
                  {{0x6405, 0x01}},
                  "w:6405",
                  Seen{W, 0x6405, 0x01, 0x09, 0x4004}},
        WatchCase{"BIT 2,(IY+1)",
                  {0xFD, 0xCB, 0x01, 0x56},
                  {.iy = 0x6400},
                  {{0x6401, 0x04}},
                  "r:6401",
                  Seen{R, 0x6401, 0x04, 0x04, 0x4004}},
        // The keyboard port, whole 16-bit port number.
        WatchCase{"IN A,(n) from the key port",
                  {0xDB, 0xFF},
                  {},
                  {},
                  "key",
                  Seen{K, 0x00FF, 0x0E, 0x0E, 0x4002}},
        WatchCase{"IN A,(C)",
                  {0xED, 0x78},
                  {.bc = 0x00FF},
                  {},
                  "key",
                  Seen{K, 0x00FF, 0x0E, 0x0E, 0x4002}},
        WatchCase{"a huge range",
                  {0x77},
                  {.a = 1, .hl = 0x6000},
                  {},
                  "w:0-FFFF",
                  Seen{W, 0x6000, 0x00, 0x01, 0x4001}},
        // What does not stop it.
        WatchCase{"IN from another port", {0xDB, 0xFF}, {.a = 1}, {}, "key", std::nullopt},
        WatchCase{"an operand fetch", {0x3E, 0x55}, {}, {}, "r:4001", std::nullopt},
        WatchCase{"JP's operand", {0xC3, 0x00, 0x50}, {}, {}, "r:4001-4002", std::nullopt},
        WatchCase{"a displacement fetch", {0xDD, 0x7E, 0x05}, {}, {}, "rw:4000-4003", std::nullopt},
        WatchCase{"a write watch and a read", {0x3A, 0x10, 0x60}, {}, {}, "w:6010", std::nullopt},
        WatchCase{"a read watch and a write", {0x77}, {.hl = 0x6000}, {}, "r:6000", std::nullopt},
        WatchCase{
            "a key read watch and a memory read", {0x3A, 0xFF, 0x00}, {}, {}, "key", std::nullopt}),
    NameOfCase{});

}  // namespace
