// The text of a point, as --break, --watch and --log and the debugger window take it: what it
// means, and what is wrong with it and where.
#include <gtest/gtest.h>

#include <string>
#include <variant>

#include "TestMachine.h"
#include "host/debug/PointText.h"
#include "host/examine/SymbolTable.h"

namespace {

// One row of the table at the end: a text, how it is to be read, and either the point or the error
// it must give. Point() and Error() build the rows, and ReadAsWritten parses each one against the
// three symbols the suite sets up. errorColumn tells the two sorts apart: -1 marks a text that
// must parse, 0 or more one that must be refused.
struct TextCase {
  const char* name;
  PointTextKind what;
  const char* text;
  // The point it gives, or the error: errorColumn > 0 (0 with a message: an address alone).
  PointKind kind;
  int first;
  int last;
  // 0 when the text has no '#N'; '#0' itself is refused, so the two cannot be confused.
  long long hitCount;
  const char* condition;
  const char* message;
  int errorColumn;
  const char* error;
};

// The same address is written differently for each: B takes it bare, W wants r:, w: or rw: before
// it (or key alone), and L takes either form but must end with ':' and a message.
constexpr PointTextKind B = PointTextKind::kBreakpoint;
constexpr PointTextKind W = PointTextKind::kWatchpoint;
constexpr PointTextKind L = PointTextKind::kLogpoint;

TextCase Point(const char* name, PointTextKind what, const char* text, PointKind kind, int first,
               int last, long long hitCount = 0, const char* condition = "",
               const char* message = "") {
  return {name, what, text, kind, first, last, hitCount, condition, message, -1, ""};
}

// The point's fields are only filler here: the test returns before it compares them.
TextCase Error(const char* name, PointTextKind what, const char* text, int column,
               const char* error) {
  return {name, what, text, PointKind::kBreakpoint, 0, 0, 0, "", "", column, error};
}

class PointTexts : public ::testing::TestWithParam<TextCase> {
 protected:
  // Runs once, before the first row. The rows are built earlier still, so they hold plain numbers
  // such as 0xC0B5 and look nothing up in the table.
  static void SetUpTestSuite() {
    Symbols().Clear();
    Symbols().Add("GameLoop", 0xC0B5, true);
    Symbols().Add("lives", 0xB006, true);
    Symbols().Add("Start", 0x0100, true);
  }
  // The symbol table is shared by the whole program, so these names must not stay for other
  // suites.
  static void TearDownTestSuite() { Symbols().Clear(); }
};

TEST_P(PointTexts, ReadAsWritten) {
  const TextCase& c = GetParam();
  const auto parsed = ParsePointText(c.text, c.what);
  // 0 counts as an error too: an unknown name alone reports column 0.
  if (c.errorColumn >= 0) {
    ASSERT_TRUE(std::holds_alternative<ExpressionError>(parsed)) << c.text;
    const ExpressionError& error = std::get<ExpressionError>(parsed);
    EXPECT_EQ(error.column, c.errorColumn);
    EXPECT_EQ(error.message, c.error);
    // Without this return, std::get<PointSpec> below would throw on a parsed error.
    return;
  }
  // The text streamed after this is evaluated only when the check fails, so its std::get meets an
  // error and not a PointSpec.
  ASSERT_TRUE(std::holds_alternative<PointSpec>(parsed))
      << c.text << ": " << ErrorText(std::get<ExpressionError>(parsed));
  const PointSpec& given = std::get<PointSpec>(parsed);
  EXPECT_EQ(given.kind, c.kind);
  EXPECT_EQ(given.first, c.first);
  EXPECT_EQ(given.last, c.last);
  EXPECT_EQ(given.hitCount, c.hitCount);
  EXPECT_EQ(given.condition, c.condition);
  EXPECT_EQ(given.message, c.message);
}

// Also the kind of a logpoint on a plain address; one on w: or key keeps the watch kind.
constexpr PointKind kBreak = PointKind::kBreakpoint;

// Offsets are hexadecimal: Start+10 is 0x0100 + 0x10 = 0x0110. A number after "name-" is an
// offset, so r:Start-1 is the single address 0x00FF, while B000-B0FF is a range. Error columns
// count from 1 over the whole text, not from the start of the condition: in "GameLoop #0" the '#'
// is at 10 and the bad 0 at 11. Where something is lacking at the end, the column is one past the
// last character, as 12 for the 11 characters of "GameLoop if".
INSTANTIATE_TEST_SUITE_P(
    Texts, PointTexts,
    ::testing::Values(
        Point("address", B, "C0B5", kBreak, 0xC0B5, 0xC0B5),
        Point("name and offset", B, "  GameLoop+2  ", kBreak, 0xC0B7, 0xC0B7),
        Point("all of it", B, "GameLoop #3 if (lives) == 2", kBreak, 0xC0B5, 0xC0B5, 3,
              "(lives) == 2"),
        Point("condition without spaces", B, "GameLoop if(lives)==2", kBreak, 0xC0B5, 0xC0B5, 0,
              "(lives)==2"),
        Point("name minus an offset", B, "Start-1", kBreak, 0x00FF, 0x00FF),
        Point("write", W, "w:lives", PointKind::kWrite, 0xB006, 0xB006),
        Point("range and condition", W, "RW:B000-B0FF if A != 0", PointKind::kReadWrite, 0xB000,
              0xB0FF, 0, "A != 0"),
        Point("one address, not a range", W, "r:Start-1", PointKind::kRead, 0x00FF, 0x00FF),
        Point("range by names", W, "r:Start - Start+10", PointKind::kRead, 0x0100, 0x0110),
        Point("all of memory", W, "w:0-FFFF", PointKind::kWrite, 0x0000, 0xFFFF),
        Point("key port", W, "key", PointKind::kKeyPort, 0x00FF, 0x00FF),
        Point("key port on a hit", W, "key #2", PointKind::kKeyPort, 0x00FF, 0x00FF, 2),
        Point("logpoint", L, "GameLoop: lives {(lives)}", kBreak, 0xC0B5, 0xC0B5, 0, "",
              "lives {(lives)}"),
        Point("watch logpoint", L, "w:lives if (lives) < 3: lost one at {PC}", PointKind::kWrite,
              0xB006, 0xB006, 0, "(lives) < 3", "lost one at {PC}"),
        Point("key logpoint", L, "key: {A}", PointKind::kKeyPort, 0x00FF, 0x00FF, 0, "", "{A}"),
        Error("empty", B, "", 0, "empty address"),
        Error("unknown name alone", B, "Lives", 0, "unknown name 'Lives' (did you mean 'lives'?)"),
        Error("unknown name with more", B, "Lives #2", 1,
              "unknown name 'Lives' (did you mean 'lives'?)"),
        Error("hit count 0", B, "GameLoop #0", 11,
              "a hit count of 1 or more is expected after '#'"),
        Error("hit count not a number", B, "GameLoop #x", 11,
              "a hit count of 1 or more is expected after '#'"),
        Error("if and nothing", B, "GameLoop if", 12, "a condition is expected after 'if'"),
        Error("condition cut short", B, "GameLoop if (lives ==", 22,
              "a value is expected, found the end"),
        Error("something else after", B, "GameLoop #2 when A", 13,
              "'#N' or 'if CONDITION' is expected, found 'when A'"),
        Error("watch without a kind", W, "lives", 1, "a watchpoint starts with r:, w:, rw: or key"),
        Error("range backwards", W, "w:B010-B000", 8, "the range ends before it starts (B010)"),
        Error("key port with an address", W, "key C000", 5, "the key port has no address"),
        Error("logpoint without a message", L, "GameLoop", 9,
              "a logpoint ends with ':' and its message"),
        Error("empty message", L, "GameLoop:  ", 12, "the message is empty"),
        Error("message with an open brace", L, "GameLoop: {A", 11, "this '{' has no '}'")),
    NameOfCase{});

}  // namespace
