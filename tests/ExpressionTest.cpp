// The expression language against a machine in a known state: every kind of value, C's
// precedence, the errors with their columns, evaluation failures, the digits a value is
// shown with, and the logpoint messages built on it.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "TestMachine.h"
#include "host/debug/Expression.h"
#include "host/debug/MessageTemplate.h"
#include "host/examine/SymbolTable.h"

namespace {

// Runs the expression compiler and evaluator against a machine whose registers, flags, memory and
// symbol names hold known values before a test starts. A text goes through Compile, which yields
// either an Expression or an ExpressionError, and an Expression is then evaluated against the
// current CpuState and memory. The tables rest on the numbers that SetUp puts in place, so
// changing one of them there changes expected results further down. The last two tests check the
// text built on top of this, by PrintLine and by MessageTemplate.
class ExpressionTest : public TestMachine {
 protected:
  // The base set-up runs first, so the values stored here are the ones a test finds.
  void SetUp() override {
    TestMachine::SetUp();
    names_.Add("GameLoop", 0xC0B5, true);
    names_.Add("lives", 0xB006, true);
    names_.Add("score", 0xB002, true);
    names_.Add("BEST_COLUMN", 0x1B, false);
    CpuRecord& s = CpuState;
    s.a = 0x2A;
    // F.S has to stay clear and F.Z set: the short-circuit cases use them as left sides whose
    // value is known only at evaluation.
    UnpackFlags(0x41);  // Z and C
    s.b = 0x03;
    // Zero makes C the divisor that passes compilation and fails on evaluation, as in "100 / C".
    s.c = 0x00;
    s.de = 0x0C20;
    s.hl = 0x23E1;
    s.altAF = 0x1234;
    s.altBC = 0x5678;
    s.altDE = 0x9ABC;
    s.altHL = 0xDEF0;
    // With IX at zero, (IX-1) has to wrap to 0xFFFF, where 0x77 is stored below.
    s.ix = 0x0000;
    s.iy = 0xB020;
    s.sp = 0xBFF0;
    s.pc = 0xC0B5;
    s.i = 0x3F;
    s.rBit7 = 0x80;
    // Bit 8 of 0x105 lies outside the register and must be dropped: 0x105 & 0x7F is 5, and bit 7
    // comes from rBit7.
    s.r = 0x105;  // R reads (rBit7 & 80H) | (r & 7FH) = 85H
    // HL points here, and the byte 0x20 found here is itself the address of the 0x99 below, so
    // ((HL)) reads twice and gives 0x99.
    memory[0x23E1] = 0x20;
    memory[0x0020] = 0x99;
    memory[0xB006] = 0x03;
    // Words are stored low byte first: 0x78 then 0x01 makes W(score) 0x0178, which is 376.
    memory[0xB002] = 0x78;
    memory[0xB003] = 0x01;
    memory[0xBFF0] = 0xB9;
    memory[0xBFF1] = 0xC0;
    // This byte and the one at 0x0000 form the word that straddles the end of memory: W(0xFFFF)
    // takes 0x77 as its low byte and 0x11 as its high byte.
    memory[0xFFFF] = 0x77;
    memory[0x0000] = 0x11;
    memory[0xB021] = 0x0F;
  }

  // Compiles against the fixture's names. The caller must check which alternative came back, or
  // accept that std::get throws on the wrong one and so fails the test.
  std::variant<Expression, ExpressionError> Compile(const std::string& text) {
    return Expression::Compile(text, names_);
  }

  SymbolTable names_;
};

TEST_F(ExpressionTest, ValuesOperatorsAndPrecedence) {
  constexpr std::int64_t kLowest = std::numeric_limits<std::int64_t>::min();
  // Some expected values differ from what a left-to-right reading suggests. In "A & 0x0F == 3" the
  // comparison binds tighter, so it is A & 0, which is 0. In "1 | 2 ^ 3 & 5" the steps are 3 & 5 =
  // 1, 2 ^ 1 = 3, 1 | 3 = 3.
  const struct {
    const char* text;
    std::int64_t value;
  } cases[] = {
      // numbers
      {"181", 181},
      {"0xB5", 0xB5},
      {"0XB5", 0xB5},
      {"$b5", 0xB5},
      {"0B5H", 0xB5},
      {"1fh", 0x1F},
      {"0", 0},
      {"9223372036854775807", std::numeric_limits<std::int64_t>::max()},
      // registers, in either case, and the alternates
      {"A", 0x2A},
      {"a", 0x2A},
      {"F", 0x41},
      {"B", 3},
      {"C", 0},
      {"D", 0x0C},
      {"E", 0x20},
      {"H", 0x23},
      {"L", 0xE1},
      {"I", 0x3F},
      {"R", 0x85},
      {"AF", 0x2A41},
      {"BC", 0x0300},
      {"DE", 0x0C20},
      {"HL", 0x23E1},
      {"hl", 0x23E1},
      {"IX", 0},
      {"IY", 0xB020},
      {"IYH", 0xB0},
      {"IYL", 0x20},
      {"IXH", 0},
      {"IXL", 0},
      {"SP", 0xBFF0},
      {"PC", 0xC0B5},
      {"AF'", 0x1234},
      {"bc'", 0x5678},
      {"DE'", 0x9ABC},
      {"HL'", 0xDEF0},
      // flags: F.C is the carry, C the register
      {"F.Z", 1},
      {"f.c", 1},
      {"F.S", 0},
      {"F.H", 0},
      {"F.V", 0},
      {"F.N", 0},
      {"C + F.C", 1},
      // memory, wrapping at 0xFFFF as the processor's addresses do
      {"(HL)", 0x20},
      {"((HL))", 0x99},
      {"(lives)", 3},
      {"(IX-1)", 0x77},
      {"(IY+1)", 0x0F},
      {"W(SP)", 0xC0B9},
      {"w(score)", 0x0178},
      {"W (0xFFFF)", 0x1177},
      {"(lives) & 1", 1},
      {"(HL) + 1", 0x21},
      // names are constants: name+offset is arithmetic
      {"GameLoop", 0xC0B5},
      {"GameLoop+5", 0xC0BA},
      {"GameLoop-1", 0xC0B4},
      {"BEST_COLUMN", 27},
      {"PC == GameLoop", 1},
      // C's precedence and associativity
      {"1+2*3", 7},
      {"[1+2]*3", 9},
      {"5-3-1", 1},
      {"2*3%4", 2},
      {"1+2<<3", 24},
      {"A & 0x0F == 3", 0},
      {"[A & 0x0F] == 10", 1},
      {"1 | 2 ^ 3 & 5", 3},
      {"1 < 2 == 1", 1},
      {"0 || 1 && 0", 0},
      {"-A", -0x2A},
      {"--A", 0x2A},
      {"+A", 0x2A},
      {"~0", -1},
      {"!0", 1},
      {"!5", 0},
      {"!!7", 1},
      {"-2*-3", 6},
      {" A  +  1 ", 0x2B},
      // division truncates as in C; shifts; wrapping at 64 bits
      {"7/2", 3},
      {"-7/2", -3},
      {"-7%3", -1},
      {"7%-3", 1},
      {"1<<4", 16},
      {"256>>4", 16},
      {"-16>>2", -4},
      {"9223372036854775807 + 1", kLowest},
      {"[-9223372036854775807-1] / -1", kLowest},
      {"[-9223372036854775807-1] % -1", 0},
      {"0x1234 & 0xFF", 0x34},
      {"0x0F | 0xF0", 0xFF},
      {"0xFF ^ 0x0F", 0xF0},
      // comparisons and truth values
      {"3<4", 1},
      {"4<=4", 1},
      {"5>6", 0},
      {"5>=5", 1},
      {"A==0x2A", 1},
      {"A!=42", 0},
      {"1&&2", 1},
      {"0||3", 1},
      {"2&&0", 0},
      // the right side of && and || only when needed: C is 0
      {"C != 0 && 100 / C > 2", 0},
      {"C == 0 || 100 / C", 1},
      {"[C && 100 / C] + 2*3", 6},
      {"[B || 100 / C] * 2", 2},
      {"B > 2 && (lives) == 3 && F.Z", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto compiled = Compile(c.text);
    // The streamed ErrorText is evaluated only when the assertion fails, so std::get does not meet
    // the wrong alternative on the passing path.
    ASSERT_TRUE(std::holds_alternative<Expression>(compiled))
        << ErrorText(std::get<ExpressionError>(compiled));
    const ExpressionValue value = std::get<Expression>(compiled).Evaluate();
    ASSERT_TRUE(value.ok()) << value.error;
    EXPECT_EQ(value.value, c.value);
  }
  // A debugger look: no access map saw any of it.
  for (int address = 0; address < 0x10000; ++address) {
    // One OR covers both maps. SetUp fills memory directly, and those stores must leave no mark
    // either for this to hold.
    ASSERT_EQ(readMap[address] | writeMap[address], 0) << address;
  }
}

// Columns count from 1, and running out of text is reported one past its last character: "1 +" has
// three, so column 4. Errors of an operator carry the operator's column, as with the '/' at 10 in
// "GameLoop / 0".
TEST_F(ExpressionTest, ErrorsNameTheColumnWhereReadingFailed) {
  const struct {
    // A std::string rather than a pointer, because the two nesting cases build their text at run
    // time. Both are refused at column 33, so unary signs count towards the depth just as brackets
    // do.
    std::string text;
    int column;
    const char* message;
  } cases[] = {
      {"", 1, "a value is expected, found the end"},
      {"1 +", 4, "a value is expected, found the end"},
      {"A +* 2", 4, "a value is expected, found '*'"},
      {"(HL", 4, "')' is expected, found the end"},
      {"W(SP]", 5, "')' is expected, found ']'"},
      {"[1+2", 5, "']' is expected, found the end"},
      {"A B", 3, "an operator is expected, found 'B'"},
      {"A = 5", 3, "'=' is not an operator; comparing is '=='"},
      {"IX'", 3, "an operator is expected, found '''"},
      {"#5", 1, "a value is expected, found '#'"},
      {"Lives", 1, "unknown name 'Lives' (did you mean 'lives'?)"},
      {"1 + nosuch", 5, "unknown name 'nosuch'"},
      {"Z", 1, "'Z' is not a value; the flags are F.S F.Z F.H F.V F.N F.C, so 'Z' is F.Z"},
      {"A && NZ", 6, "'NZ' is not a value; the flags are F.S F.Z F.H F.V F.N F.C, so 'NZ' is !F.Z"},
      {"F.Q", 1, "unknown name 'F.Q'"},
      {"FFH", 1, "unknown name 'FFH' (a hexadecimal number starts with a digit: 0FFH)"},
      {"C0B5", 1, "unknown name 'C0B5' (numbers are decimal unless written 0xC0B5 or $C0B5)"},
      {"12AB", 1, "'12AB' is not a number"},
      {"0x", 1, "'0x' is not a number"},
      {"$", 1, "'$' is not a number"},
      {"99999999999999999999", 1, "'99999999999999999999' is too large"},
      {"GameLoop / 0", 10, "division by zero"},
      {"1 << 64", 3, "shift count outside 0 to 63"},
      {"-1 >> -1", 4, "shift count outside 0 to 63"},
      {"(A == 2) && B", 1, "(...) reads memory, here at a truth value; brackets group: [...]"},
      {"W(!A)", 2, "(...) reads memory, here at a truth value; brackets group: [...]"},
      {std::string(40, '['), 33, "the expression nests too deeply"},
      {std::string(40, '-') + "1", 33, "the expression nests too deeply"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto compiled = Compile(c.text);
    ASSERT_TRUE(std::holds_alternative<ExpressionError>(compiled));
    const ExpressionError& error = std::get<ExpressionError>(compiled);
    EXPECT_EQ(error.column, c.column);
    EXPECT_EQ(error.message, c.message);
  }
  // Without any names, an unknown name says so.
  const auto alone = Expression::Compile("Start", SymbolTable());
  EXPECT_EQ(std::get<ExpressionError>(alone).message,
            "unknown name 'Start' (no symbol file is loaded)");
  EXPECT_EQ(ErrorText(std::get<ExpressionError>(Compile("A +"))),
            "column 4: a value is expected, found the end");
}

TEST_F(ExpressionTest, EvaluationFailuresAreReportedNotRaised) {
  const struct {
    const char* text;
    int column;
    const char* error;
  } cases[] = {
      {"100 / C", 5, "division by zero"},
      {"A + 100 % C", 9, "division by zero"},
      {"1 << [A + 100]", 3, "shift count outside 0 to 63"},
      {"B > 2 && 1 / C", 12, "division by zero"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // The temporary Expression is gone once this line ends, yet the error is read afterwards, so
    // its text must not belong to the Expression.
    const ExpressionValue value = std::get<Expression>(Compile(c.text)).Evaluate();
    EXPECT_FALSE(value.ok());
    // Compares the characters; EXPECT_EQ on two C strings would compare their addresses.
    EXPECT_STREQ(value.error, c.error);
    EXPECT_EQ(value.column, c.column);
  }
  // ErrorText also accepts a failed value and gives it the same "column N: " prefix as a compile
  // error.
  EXPECT_EQ(ErrorText(std::get<Expression>(Compile("100 / C")).Evaluate()),
            "column 5: division by zero");
}

// A constant that cannot be worked out is an error only where it is certain to be
// evaluated: the right side of && and || is not, unless a constant left side leaves it to
// decide. Elsewhere the error is the evaluation's, if it ever comes to it.
TEST_F(ExpressionTest, ShortCircuitDecidesWhichConstantErrorsCount) {
  enum Outcome { kValue, kEvaluationError, kCompileError };
  // In "A || 0 && 1/0" the && binds tighter and its constant left side is 0, so the division is
  // dropped whatever A holds. In "A == 42 && 1/0" the left side turns out true, so the same
  // division fails at evaluation, at column 13.
  const struct {
    const char* text;
    Outcome outcome;
    std::int64_t value;  // the value, or the column of the error
    const char* error;
  } cases[] = {
      {"0 && 1/0", kValue, 0, nullptr},
      {"1 || 1/0", kValue, 1, nullptr},
      {"0 && 1 << 64", kValue, 0, nullptr},
      {"1 || [1 % 0] == 3", kValue, 1, nullptr},
      {"0 && [1 && 1/0]", kValue, 0, nullptr},
      {"A || 0 && 1/0", kValue, 1, nullptr},
      // a left side known only when evaluated: A is 2AH, S clear, Z set
      {"A == 99 && 1/0", kValue, 0, nullptr},
      {"F.S && 1/0", kValue, 0, nullptr},
      {"F.Z || 1/0", kValue, 1, nullptr},
      {"A == 99 && 1/0 || 1", kValue, 1, nullptr},
      {"A == 42 && 1/0", kEvaluationError, 13, "division by zero"},
      {"F.Z && -1 >> -1", kEvaluationError, 11, "shift count outside 0 to 63"},
      // certain to be evaluated: still errors, with their column
      {"1 && 1/0", kCompileError, 7, "division by zero"},
      {"0 || 1/0", kCompileError, 7, "division by zero"},
      {"1/0 && 0", kCompileError, 2, "division by zero"},
      {"1/0 || A", kCompileError, 2, "division by zero"},
      {"1 && [0 || 1 << 64]", kCompileError, 14, "shift count outside 0 to 63"},
      // what is not an expression is refused wherever it stands
      {"0 && 1 +", kCompileError, 9, "a value is expected, found the end"},
      {"0 && nosuch", kCompileError, 6, "unknown name 'nosuch'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto compiled = Compile(c.text);
    if (c.outcome == kCompileError) {
      ASSERT_TRUE(std::holds_alternative<ExpressionError>(compiled));
      EXPECT_EQ(std::get<ExpressionError>(compiled).column, c.value);
      EXPECT_EQ(std::get<ExpressionError>(compiled).message, c.error);
      // A refused text has no Expression to evaluate.
      continue;
    }
    ASSERT_TRUE(std::holds_alternative<Expression>(compiled))
        << ErrorText(std::get<ExpressionError>(compiled));
    const ExpressionValue value = std::get<Expression>(compiled).Evaluate();
    if (c.outcome == kValue) {
      EXPECT_TRUE(value.ok()) << ErrorText(value);
      EXPECT_EQ(value.value, c.value);
    } else {
      EXPECT_STREQ(value.error, c.error);
      // For the two error outcomes the value field of the case holds the expected column.
      EXPECT_EQ(value.column, c.value);
    }
  }
}

TEST_F(ExpressionTest, ACompiledExpressionFollowsTheMachine) {
  // Compiled once and evaluated three times: registers and memory are read afresh at evaluation,
  // while GameLoop stays the constant 0xC0B5.
  const Expression condition = std::get<Expression>(Compile("PC == GameLoop && (lives) == 2"));
  EXPECT_EQ(condition.Evaluate().value, 0);
  // PC already matches, so the lives count going from 3 to 2 is what turns the condition true.
  memory[0xB006] = 2;
  EXPECT_EQ(condition.Evaluate().value, 1);
  CpuState.pc = 0xC0B6;
  EXPECT_EQ(condition.Evaluate().value, 0);
}

// The width follows the kind of expression, not the size of the result: A prints 0x2A, but A + 1
// prints 0x002B although 43 fits in a byte. Flags and comparisons count as bytes, larger values
// take the digits they need, and a negative value shows a minus sign before its magnitude.
TEST_F(ExpressionTest, PrintLinesShowBytesWithTwoDigitsAndWordsWithFour) {
  const struct {
    const char* text;
    const char* line;
  } cases[] = {
      {"A", "A = 0x2A = 42"},
      {"HL", "HL = 0x23E1 = 9185"},
      {"(lives)", "(lives) = 0x03 = 3"},
      {"F.Z", "F.Z = 0x01 = 1"},
      {"A == 42", "A == 42 = 0x01 = 1"},
      {"A + 1", "A + 1 = 0x002B = 43"},
      {"5", "5 = 0x0005 = 5"},
      {"W(SP)", "W(SP) = 0xC0B9 = 49337"},
      {"-5", "-5 = -0x0005 = -5"},
      {"0x12345", "0x12345 = 0x12345 = 74565"},
      {"-A", "-A = -0x002A = -42"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const Expression expression = std::get<Expression>(Compile(c.text));
    // PrintLine is given the expression besides its value, since the number alone does not tell a
    // byte from a word.
    EXPECT_EQ(PrintLine(c.text, expression, expression.Evaluate()), c.line);
  }
}

TEST_F(ExpressionTest, MessagesSubstituteValuesAndReportErrorsAtTheirColumn) {
  // Without a format a value appears in hexadecimal with no 0x. "{{{B}}}" reads as an escaped
  // brace, the value {B}, and another escaped brace. A value that fails puts its error text in its
  // place, and the rest of the message is still produced.
  const struct {
    const char* text;
    const char* message;
  } made[] = {
      {"lives {(lives)} at {PC}, score {W(score):d}", "lives 03 at C0B5, score 376"},
      {"{A:x} {A:d} {HL}", "2A 42 23E1"},
      {"{{literal}} {{{B}}}", "{literal} {03}"},
      {"no values", "no values"},
      {"", ""},
      {"x={100 / C} y={B}", "x={division by zero} y=03"},
  };
  for (const auto& c : made) {
    SCOPED_TRACE(c.text);
    const auto compiled = MessageTemplate::Compile(c.text, names_);
    ASSERT_TRUE(std::holds_alternative<MessageTemplate>(compiled))
        << ErrorText(std::get<ExpressionError>(compiled));
    EXPECT_EQ(std::get<MessageTemplate>(compiled).Format(), c.message);
  }
  // Format can also hand back the failure through an optional pointer. Its column counts within
  // the whole template: the '/' is at 5 in "100 / C" but at 8 in "x={100 / C}".
  ExpressionValue failure;
  std::get<MessageTemplate>(MessageTemplate::Compile("x={100 / C}", names_)).Format(&failure);
  EXPECT_STREQ(failure.error, "division by zero");
  EXPECT_EQ(failure.column, 8);

  // These columns count within the template too. In "a {A +} b" the expression ends at its closing
  // brace, so the missing value is reported at 7; an unclosed '{' is reported where it opens.
  const struct {
    const char* text;
    int column;
    const char* message;
  } refused[] = {
      {"a {A +} b", 7, "a value is expected, found the end"},
      {"at {nosuch}", 5, "unknown name 'nosuch'"},
      {"open { A", 6, "this '{' has no '}'"},
      {"close } here", 7, "a '}' of the text is written '}}'"},
      {"{A:q}", 4, "the formats are :d (decimal) and :x (hexadecimal)"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.text);
    const auto compiled = MessageTemplate::Compile(c.text, names_);
    ASSERT_TRUE(std::holds_alternative<ExpressionError>(compiled));
    EXPECT_EQ(std::get<ExpressionError>(compiled).column, c.column);
    EXPECT_EQ(std::get<ExpressionError>(compiled).message, c.message);
  }
}

}  // namespace
