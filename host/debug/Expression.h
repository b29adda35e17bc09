// Expressions over the machine's state, for conditions, logpoints and quorb-run --print.
//
// The language, with C's operators and precedence:
//   values     numbers: decimal 181, hexadecimal 0xB5, $B5 or 0B5H (H behind needs a digit
//              first); names from the symbol table (GameLoop, lives), so name+offset is
//              plain arithmetic; registers A F B C D E H L IXH IXL IYH IYL I R and the pairs
//              AF BC DE HL IX IY SP PC AF' BC' DE' HL' (R as LD A,R would read it);
//              flags F.S F.Z F.H F.V F.N F.C, 0 or 1;
//              (EXPR) the byte at EXPR and W(EXPR) the word there, low byte first, both as a
//              debugger looks (no access map is marked); addresses wrap at 0xFFFF as the
//              processor's do: (IX-1) with IX = 0 is the byte at 0xFFFF
//   grouping   [EXPR]: parentheses read memory, as in the processor's own operands (HL),
//              (IX+5), (lives), so brackets group: [A & 0x0F] == 3
//   unary      - + ! ~
//   binary     * / %, + -, << >>, < <= > >=, == !=, &, ^, |, &&, || (tightest first)
//              C variables of the line table (host/examine/CVariables.h) by value, as
//              a C debugger shows them: the local or parameter of the C function PC is
//              in, else the global (a pointer's value is the address it holds, so
//              (count) reads what it points to); spelt exactly as the program spells
//              it, a variable comes before a register of that name (a loop's i, a
//              parameter a), whose capitals (I, A) still read the register. One not in
//              scope when evaluated is an evaluation error.
// Register, flag and W names are read in either case; a name of the symbol table only as
// it is written. A flag is always F. and its letter, so C is the register and F.C the
// carry, H the register and F.H the half carry; the conditions NZ, Z, NC, PO, PE, P, M are
// not part of the language (!F.Z is NZ).
//
// Values are 64-bit signed integers: arithmetic wraps at 64 bits, / and % truncate as in C,
// comparisons and ! && || give 0 or 1, && and || evaluate their right side only when
// needed. Division by zero and a shift by less than 0 or more than 63 are evaluation
// errors, reported with the operator's column; they never stop the program.
//
// An expression is compiled once, to a short program for a small stack machine with the
// constant parts folded, and can then be evaluated as often as needed (a breakpoint's
// condition at every hit); evaluation allocates nothing. Names are looked up at compile
// time: an expression compiled before the names changed keeps the values they had.
// A text that is not an expression is refused with the column (from 1) where reading
// failed and what was wrong there.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

class SymbolTable;

struct ExpressionError {
  int column = 0;  // 1 is the first character; one past the end for a text that stops short
  std::string message;
};

struct ExpressionValue {
  std::int64_t value = 0;
  const char* error = nullptr;  // null: the value is good; else "division by zero", ...
  int column = 0;               // where the failing operator is
  bool ok() const { return error == nullptr; }
};

class Expression {
 public:
  static std::variant<Expression, ExpressionError> Compile(std::string_view text,
                                                           const SymbolTable& names);
  // With Symbols().
  static std::variant<Expression, ExpressionError> Compile(std::string_view text);

  // The value against the machine as it is now: CpuState and memory.
  ExpressionValue Evaluate() const;

  // Whether the value is a byte by its nature: an 8-bit register, a flag, a byte of
  // memory, a comparison or a truth value. It decides how many digits HexValue shows.
  bool IsByte() const { return byte_; }

  struct Step {
    std::uint8_t kind;
    std::int32_t column;
    std::int64_t value;  // the constant, register, flag or jump target
  };

 private:
  friend class ExpressionCompiler;
  std::vector<Step> code_;
  bool byte_ = false;
};

// The value in upper-case hexadecimal after `prefix`, as the program shows numbers: two
// digits for a byte, four for anything else up to 0xFFFF, as many as needed beyond; a
// negative value as '-' and its magnitude. HexValue(42, true, "0x") is "0x2A",
// HexValue(-5, false, "") is "-0005".
std::string HexValue(std::int64_t value, bool byte, const char* prefix = "");

// "TEXT = 0x2A = 42": quorb-run --print's line for an expression's value.
std::string PrintLine(std::string_view text, const Expression& expression,
                      const ExpressionValue& value);

// "column 4: a value is expected, found '*'"
std::string ErrorText(const ExpressionError& error);
std::string ErrorText(const ExpressionValue& failed);
