#include "host/debug/Expression.h"

#include <cctype>
#include <cstdio>
#include <limits>

#include "core/CpuState.h"
#include "host/examine/AddressText.h"
#include "host/examine/CVariables.h"
#include "host/examine/DebugMemory.h"
#include "host/examine/LineTable.h"
#include "host/examine/RegisterEdit.h"
#include "host/examine/SymbolTable.h"

namespace {

enum Kind : std::uint8_t {
  kConstant,
  kRegister,
  kFlag,
  kReadByte,
  kReadWord,
  kReadByteAt,  // the byte at a constant address: pushes it
  kVariable,    // a C variable's value: the index of a variable of that name in Lines()
  kNegate,
  kNot,
  kComplement,
  kTruth,    // x != 0
  kAndThen,  // pops x; when x == 0 pushes 0 and jumps to value
  kOrElse,   // pops x; when x != 0 pushes 1 and jumps to value
  // Binary: pop b, pop a, push a op b.
  kMultiply,
  kDivide,
  kRemainder,
  kAdd,
  kSubtract,
  kShiftLeft,
  kShiftRight,
  kLess,
  kLessOrEqual,
  kGreater,
  kGreaterOrEqual,
  kEqual,
  kNotEqual,
  kBitAnd,
  kBitXor,
  kBitOr,
};

// A register step's value: a CpuRegister (read as the debugger's register panel reads it), or
// one of the index registers' halves, which the panel does not show.
enum IndexHalf : std::uint8_t { kIXH = kCpuRegisterCount, kIXL, kIYH, kIYL };

struct NamedRegister {
  const char* name;
  int id;
  bool byte;  // an 8-bit register: compared and shown as a byte
};
constexpr NamedRegister Named(const char* name, CpuRegister id, bool byte) {
  return {name, static_cast<int>(id), byte};
}
constexpr NamedRegister kRegisters[] = {
    Named("A", CpuRegister::kA, true),
    Named("F", CpuRegister::kF, true),
    Named("B", CpuRegister::kB, true),
    Named("C", CpuRegister::kC, true),
    Named("D", CpuRegister::kD, true),
    Named("E", CpuRegister::kE, true),
    Named("H", CpuRegister::kH, true),
    Named("L", CpuRegister::kL, true),
    {"IXH", kIXH, true},
    {"IXL", kIXL, true},
    {"IYH", kIYH, true},
    {"IYL", kIYL, true},
    Named("I", CpuRegister::kI, true),
    Named("R", CpuRegister::kR, true),
    Named("AF", CpuRegister::kAF, false),
    Named("BC", CpuRegister::kBC, false),
    Named("DE", CpuRegister::kDE, false),
    Named("HL", CpuRegister::kHL, false),
    Named("IX", CpuRegister::kIX, false),
    Named("IY", CpuRegister::kIY, false),
    Named("SP", CpuRegister::kSP, false),
    Named("PC", CpuRegister::kPC, false),
};
constexpr const char kFlagLetters[] = "SZHVNC";

// The stack an evaluation needs; a deeper expression is refused when compiled.
constexpr int kMaxStack = 64;
// Brackets, parentheses and unary operators inside one another.
constexpr int kMaxNesting = 32;

constexpr std::int64_t Wrap(std::uint64_t value) {
  return static_cast<std::int64_t>(value);
}

int ReadRegister(int id) {
  switch (id) {
    case kIXH: return CpuState.ix >> 8;
    case kIXL: return CpuState.ix & 0xFF;
    case kIYH: return CpuState.iy >> 8;
    case kIYL: return CpuState.iy & 0xFF;
    default: return RegisterValue(static_cast<CpuRegister>(id));
  }
}

// A C variable of the line table by its name: the one in scope at PC when evaluated
// (host/examine/CVariables.h). Reads without allocating.
const CVariable* AnyCVariable(std::string_view name) {
  for (const CVariable& variable : Lines().Variables()) {
    if (variable.name == name) return &variable;
  }
  return nullptr;
}

const char* ReadVariable(std::int64_t index, std::int64_t& value) {
  const std::vector<CVariable>& variables = Lines().Variables();
  if (index < 0 || index >= static_cast<std::int64_t>(variables.size())) {
    return "the line table has changed";
  }
  const CVariable* variable = FindCVariable(variables[index].name, CpuState.pc);
  if (variable == nullptr) return "the variable is not in scope here";
  if (!ReadCVariableNumber(*variable, value)) return "the variable has no single value";
  return nullptr;
}

int ReadFlag(int letter) {
  const CpuRecord& s = CpuState;
  switch (letter) {
    case 0: return s.flagS;
    case 1: return s.flagZ;
    case 2: return s.flagH;
    case 3: return s.flagPV;
    case 4: return s.flagN;
    default: return s.flagC;
  }
}

// a op b for the binary kinds; false with `error` set when it cannot be done.
bool Apply(int kind, std::int64_t a, std::int64_t b, std::int64_t& result, const char*& error) {
  const auto ua = static_cast<std::uint64_t>(a);
  const auto ub = static_cast<std::uint64_t>(b);
  switch (kind) {
    case kMultiply: result = Wrap(ua * ub); return true;
    case kDivide:
    case kRemainder:
      if (b == 0) {
        error = "division by zero";
        return false;
      }
      if (b == -1) {  // the one quotient that does not fit: the lowest number over -1
        result = kind == kDivide ? Wrap(0 - ua) : 0;
      } else {
        result = kind == kDivide ? a / b : a % b;
      }
      return true;
    case kAdd: result = Wrap(ua + ub); return true;
    case kSubtract: result = Wrap(ua - ub); return true;
    case kShiftLeft:
    case kShiftRight:
      if (b < 0 || b > 63) {
        error = "shift count outside 0 to 63";
        return false;
      }
      result = kind == kShiftLeft ? Wrap(ua << b) : a >> b;
      return true;
    case kLess: result = a < b; return true;
    case kLessOrEqual: result = a <= b; return true;
    case kGreater: result = a > b; return true;
    case kGreaterOrEqual: result = a >= b; return true;
    case kEqual: result = a == b; return true;
    case kNotEqual: result = a != b; return true;
    case kBitAnd: result = a & b; return true;
    case kBitXor: result = a ^ b; return true;
    default: result = a | b; return true;
  }
}

std::int64_t ApplyUnary(int kind, std::int64_t a) {
  switch (kind) {
    case kNegate: return Wrap(0 - static_cast<std::uint64_t>(a));
    case kNot: return a == 0;
    case kComplement: return ~a;
    default: return a != 0;
  }
}

bool SameIgnoringCase(std::string_view a, const char* b) {
  std::size_t k = 0;
  for (; k < a.size() && b[k] != '\0'; ++k) {
    if (std::toupper(static_cast<unsigned char>(a[k])) != b[k]) return false;
  }
  return k == a.size() && b[k] == '\0';
}

bool IsHexDigits(std::string_view text) {
  if (text.empty()) return false;
  for (const char c : text) {
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

}  // namespace

// Recursive descent, one function for each level of C's precedence, each leaving its
// value's code at the end of code_ and telling what kind of value it made.
class ExpressionCompiler {
 public:
  ExpressionCompiler(std::string_view text, const SymbolTable& names)
      : text_(text), names_(names) {}

  std::variant<Expression, ExpressionError> Run() {
    Skip();
    const Shape shape = Or();
    if (failed_) return error_;
    if (at_ < text_.size()) {
      Fail(at_, text_[at_] == '=' && !Peek("==") ? "'=' is not an operator; comparing is '=='"
                                                 : "an operator is expected, found " + Found());
      return error_;
    }
    if (maxDepth_ > kMaxStack) return ExpressionError{1, "the expression is too complex"};
    expression_.byte_ = shape != Shape::kValue;
    return std::move(expression_);
  }

 private:
  // What a value is, for the digits it is shown with and for the check on (...).
  enum class Shape { kValue, kByte, kTruth };

  // ---- the text ------------------------------------------------------------------------

  void Skip() {
    while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t')) ++at_;
  }
  bool Peek(std::string_view token) const { return text_.substr(at_, token.size()) == token; }
  bool Take(std::string_view token) {
    if (!Peek(token)) return false;
    at_ += token.size();
    Skip();
    return true;
  }
  std::string Found() const {
    if (at_ >= text_.size()) return "the end";
    std::size_t end = at_ + 1;
    if (IsNamePart(text_[at_])) {
      while (end < text_.size() && IsNamePart(text_[end])) ++end;
    }
    return "'" + std::string(text_.substr(at_, end - at_)) + "'";
  }
  void Fail(std::size_t where, std::string message) {
    if (failed_) return;
    failed_ = true;
    error_ = {static_cast<int>(where) + 1, std::move(message)};
  }

  // ---- the code ------------------------------------------------------------------------

  void Emit(int kind, std::size_t column, std::int64_t value = 0) {
    expression_.code_.push_back(
        {static_cast<std::uint8_t>(kind), static_cast<std::int32_t>(column + 1), value});
    // A value pushed; a value taken by a binary operator, or by a jump when it falls through.
    if (kind == kConstant || kind == kRegister || kind == kFlag || kind == kReadByteAt ||
        kind == kVariable) {
      ++depth_;
    }
    if (kind >= kAndThen) --depth_;
    if (depth_ > maxDepth_) maxDepth_ = depth_;
  }
  bool LastIsConstant(std::size_t back) const {
    const std::vector<Expression::Step>& code = expression_.code_;
    return code.size() >= back + fence_ + 1 && code[code.size() - 1 - back].kind == kConstant;
  }
  void Binary(int kind, std::size_t column) {
    std::vector<Expression::Step>& code = expression_.code_;
    if (LastIsConstant(0) && LastIsConstant(1)) {
      std::int64_t result = 0;
      const char* error = nullptr;
      if (!Apply(kind, code[code.size() - 2].value, code.back().value, result, error)) {
        // Where it may never be evaluated the error is the evaluation's, if it comes to it.
        if (unsure_ > 0) {
          Emit(kind, column);
        } else {
          Fail(column, error);
        }
        return;
      }
      code.pop_back();
      --depth_;
      code.back().value = result;
      return;
    }
    Emit(kind, column);
  }
  void Unary(int kind, std::size_t column) {
    if (LastIsConstant(0)) {
      expression_.code_.back().value = ApplyUnary(kind, expression_.code_.back().value);
      return;
    }
    Emit(kind, column);
  }
  // && and ||: a jump over the right side when the left side decides, to where the value
  // is 0 or 1 either way. The right side is evaluated for certain only after a constant left
  // side that does not decide (1 && ..., 0 || ...); anywhere else a constant in it that
  // cannot be worked out (0 && 1/0) is no error until it is evaluated.
  Shape ShortCircuit(std::string_view token, int kind, Shape (ExpressionCompiler::*next)()) {
    Shape shape = (this->*next)();
    while (!failed_ && Peek(token)) {
      const std::size_t column = at_;
      Take(token);
      const bool certain =
          LastIsConstant(0) && (expression_.code_.back().value != 0) == (kind == kAndThen);
      const std::size_t jump = expression_.code_.size();
      Emit(kind, column);
      if (!certain) ++unsure_;
      const Shape right = (this->*next)();
      if (!certain) --unsure_;
      if (right != Shape::kTruth) Emit(kTruth, column);  // a comparison is 0 or 1
      expression_.code_[jump].value = static_cast<std::int64_t>(expression_.code_.size());
      fence_ = expression_.code_.size();  // the jump lands here: nothing before it may fold
      shape = Shape::kTruth;
    }
    return shape;
  }

  // ---- the levels ----------------------------------------------------------------------

  struct Operator {
    const char* token;
    int kind;
  };

  // One left-associative level: its operators, and the next tighter level.
  template <std::size_t N>
  Shape Level(const Operator (&operators)[N], Shape (ExpressionCompiler::*next)(), bool truth) {
    Shape shape = (this->*next)();
    for (;;) {
      if (failed_) return shape;
      const Operator* match = nullptr;
      for (const Operator& op : operators) {
        // "<" is not "<<" or "<=", "&" is not "&&", "|" is not "||"
        const std::string_view token = op.token;
        if (!Peek(token)) continue;
        if (match == nullptr || token.size() > std::string_view(match->token).size()) match = &op;
      }
      if (match == nullptr || Longer(match->token)) return shape;
      const std::size_t column = at_;
      Take(match->token);
      (this->*next)();
      Binary(match->kind, column);
      shape = truth ? Shape::kTruth : Shape::kValue;
    }
  }
  // Whether the operator found is the start of a longer one of another level.
  bool Longer(std::string_view token) const {
    const std::string_view rest = text_.substr(at_ + token.size());
    const bool doubles = token == "&" || token == "|" || token == "<" || token == ">";
    return doubles && !rest.empty() && rest[0] == token[0];
  }

  Shape Or() { return ShortCircuit("||", kOrElse, &ExpressionCompiler::And); }
  Shape And() { return ShortCircuit("&&", kAndThen, &ExpressionCompiler::BitOr); }
  Shape BitOr() {
    static constexpr Operator kOps[] = {{"|", kBitOr}};
    return Level(kOps, &ExpressionCompiler::BitXor, false);
  }
  Shape BitXor() {
    static constexpr Operator kOps[] = {{"^", kBitXor}};
    return Level(kOps, &ExpressionCompiler::BitAnd, false);
  }
  Shape BitAnd() {
    static constexpr Operator kOps[] = {{"&", kBitAnd}};
    return Level(kOps, &ExpressionCompiler::Equality, false);
  }
  Shape Equality() {
    static constexpr Operator kOps[] = {{"==", kEqual}, {"!=", kNotEqual}};
    return Level(kOps, &ExpressionCompiler::Relation, true);
  }
  Shape Relation() {
    static constexpr Operator kOps[] = {
        {"<=", kLessOrEqual}, {">=", kGreaterOrEqual}, {"<", kLess}, {">", kGreater}};
    return Level(kOps, &ExpressionCompiler::Shift, true);
  }
  Shape Shift() {
    static constexpr Operator kOps[] = {{"<<", kShiftLeft}, {">>", kShiftRight}};
    return Level(kOps, &ExpressionCompiler::Sum, false);
  }
  Shape Sum() {
    static constexpr Operator kOps[] = {{"+", kAdd}, {"-", kSubtract}};
    return Level(kOps, &ExpressionCompiler::Product, false);
  }
  Shape Product() {
    static constexpr Operator kOps[] = {{"*", kMultiply}, {"/", kDivide}, {"%", kRemainder}};
    return Level(kOps, &ExpressionCompiler::Prefix, false);
  }

  Shape Prefix() {
    const std::size_t column = at_;
    if (at_ >= text_.size()) return Primary();
    int kind;
    switch (text_[at_]) {
      case '!': kind = kNot; break;
      case '~': kind = kComplement; break;
      case '-': kind = kNegate; break;
      case '+': kind = kTruth; break;  // unary plus, which changes nothing
      default: return Primary();
    }
    ++at_;
    Skip();
    if (!Enter(column)) return Shape::kValue;
    const Shape shape = Prefix();
    --nesting_;
    if (kind == kTruth) return shape;
    Unary(kind, column);
    return kind == kNot ? Shape::kTruth : Shape::kValue;
  }

  bool Enter(std::size_t column) {
    if (++nesting_ > kMaxNesting) {
      Fail(column, "the expression nests too deeply");
      return false;
    }
    return true;
  }

  // [EXPR], (EXPR) or W(EXPR): the inner expression and its closing mark.
  Shape Inner(std::size_t open, char close) {
    if (!Enter(open)) return Shape::kValue;
    const Shape shape = Or();
    --nesting_;
    if (failed_) return shape;
    if (!Take(std::string_view(&close, 1))) {
      Fail(at_, std::string("'") + close + "' is expected, found " + Found());
    }
    return shape;
  }

  Shape Memory(std::size_t open, int kind) {
    Take("(");
    if (Inner(open, ')') == Shape::kTruth && !failed_) {
      Fail(open, "(...) reads memory, here at a truth value; brackets group: [...]");
    }
    if (kind == kReadByte && LastIsConstant(0)) {
      expression_.code_.back().kind = kReadByteAt;  // (lives): one step
    } else {
      Emit(kind, open);
    }
    return kind == kReadByte ? Shape::kByte : Shape::kValue;
  }

  Shape Primary() {
    const std::size_t column = at_;
    if (at_ >= text_.size()) {
      Fail(at_, "a value is expected, found the end");
      return Shape::kValue;
    }
    const char c = text_[at_];
    if (c == '[') {
      Take("[");
      return Inner(column, ']');
    }
    if (c == '(') return Memory(column, kReadByte);
    if (std::isdigit(static_cast<unsigned char>(c)) || c == '$') return Number();
    if (IsNameStart(c)) return Name();
    if (c == '=') {
      Fail(at_, "'=' is not an operator; comparing is '=='");
    } else {
      Fail(at_, "a value is expected, found " + Found());
    }
    return Shape::kValue;
  }

  Shape Number() {
    const std::size_t column = at_;
    std::size_t end = at_ + (text_[at_] == '$' ? 1 : 0);
    while (end < text_.size() && std::isalnum(static_cast<unsigned char>(text_[end]))) ++end;
    const std::string_view number = text_.substr(at_, end - at_);
    const std::optional<std::int64_t> value = ParseNumberText(number);
    if (!value) {
      const bool digits = number.find_first_not_of("0123456789") == std::string_view::npos;
      Fail(column, "'" + std::string(number) + (digits ? "' is too large" : "' is not a number"));
      return Shape::kValue;
    }
    at_ = end;
    Skip();
    Emit(kConstant, column, *value);
    return Shape::kValue;
  }

  Shape Name() {
    const std::size_t column = at_;
    std::size_t end = at_;
    while (end < text_.size() && IsNamePart(text_[end])) ++end;
    const std::string_view name = text_.substr(at_, end - at_);
    // A register pair with a prime is the alternate one.
    if (end < text_.size() && text_[end] == '\'') {
      static constexpr NamedRegister kAlternates[] = {
          Named("AF", CpuRegister::kAltAF, false), Named("BC", CpuRegister::kAltBC, false),
          Named("DE", CpuRegister::kAltDE, false), Named("HL", CpuRegister::kAltHL, false)};
      for (const NamedRegister& r : kAlternates) {
        if (SameIgnoringCase(name, r.name)) {
          at_ = end + 1;
          Skip();
          Emit(kRegister, column, r.id);
          return Shape::kValue;
        }
      }
    }
    at_ = end;
    Skip();
    // A C program's variable, spelt exactly as the program does, before a register of that
    // name (a loop's i, a parameter a): the registers are read in capitals then.
    if (const CVariable* variable = AnyCVariable(name)) {
      Emit(kVariable, column, variable - Lines().Variables().data());
      return variable->type.size == 1 ? Shape::kByte : Shape::kValue;
    }
    for (const NamedRegister& r : kRegisters) {
      if (SameIgnoringCase(name, r.name)) {
        Emit(kRegister, column, r.id);
        return r.byte ? Shape::kByte : Shape::kValue;
      }
    }
    if (name.size() == 3 && (name[0] == 'F' || name[0] == 'f') && name[1] == '.') {
      for (int letter = 0; kFlagLetters[letter] != '\0'; ++letter) {
        if (std::toupper(static_cast<unsigned char>(name[2])) == kFlagLetters[letter]) {
          Emit(kFlag, column, letter);
          return Shape::kByte;
        }
      }
    }
    if (SameIgnoringCase(name, "W") && Peek("(")) return Memory(at_, kReadWord);
    if (const Symbol* symbol = names_.Find(name)) {
      Emit(kConstant, column, symbol->value);
      return Shape::kValue;
    }
    Fail(column, Unknown(name));
    return Shape::kValue;
  }

  // What to say about a name that is not one: what it may have been meant as.
  std::string Unknown(std::string_view name) const {
    const std::string quoted = "'" + std::string(name) + "'";
    static constexpr struct {
      const char* word;
      const char* instead;
    } kConditions[] = {{"S", "F.S"},   {"Z", "F.Z"},   {"V", "F.V"},  {"N", "F.N"},  {"NZ", "!F.Z"},
                       {"NC", "!F.C"}, {"PO", "!F.V"}, {"PE", "F.V"}, {"P", "!F.S"}, {"M", "F.S"}};
    for (const auto& condition : kConditions) {
      if (SameIgnoringCase(name, condition.word)) {
        std::string text = quoted;
        text += " is not a value; the flags are F.S F.Z F.H F.V F.N F.C, so ";
        return text.append(quoted).append(" is ").append(condition.instead);
      }
    }
    if (const Symbol* near = names_.FindIgnoringCase(name)) {
      return "unknown name " + quoted + " (did you mean '" + near->name + "'?)";
    }
    const char last = name.back();
    if ((last == 'H' || last == 'h') && IsHexDigits(name.substr(0, name.size() - 1))) {
      return "unknown name " + quoted + " (a hexadecimal number starts with a digit: 0" +
             std::string(name) + ")";
    }
    if (IsHexDigits(name)) {
      return "unknown name " + quoted + " (numbers are decimal unless written 0x" +
             std::string(name) + " or $" + std::string(name) + ")";
    }
    if (names_.Empty()) return "unknown name " + quoted + " (no symbol file is loaded)";
    return "unknown name " + quoted;
  }

  std::string_view text_;
  const SymbolTable& names_;
  std::size_t at_ = 0;
  bool failed_ = false;
  ExpressionError error_;
  Expression expression_;
  int depth_ = 0;
  int maxDepth_ = 0;
  int nesting_ = 0;
  std::size_t fence_ = 0;
  int unsure_ = 0;  // right sides of && and || around here that may never be evaluated
};

std::variant<Expression, ExpressionError> Expression::Compile(std::string_view text,
                                                              const SymbolTable& names) {
  return ExpressionCompiler(text, names).Run();
}

std::variant<Expression, ExpressionError> Expression::Compile(std::string_view text) {
  return Compile(text, Symbols());
}

ExpressionValue Expression::Evaluate() const {
  std::int64_t stack[kMaxStack];
  int top = 0;  // the number of values on the stack
  const std::size_t size = code_.size();
  for (std::size_t at = 0; at < size; ++at) {
    const Step& step = code_[at];
    switch (step.kind) {
      case kConstant: stack[top++] = step.value; break;
      case kRegister: stack[top++] = ReadRegister(static_cast<int>(step.value)); break;
      case kFlag: stack[top++] = ReadFlag(static_cast<int>(step.value)); break;
      case kReadByteAt: stack[top++] = DebugPeekByte(static_cast<int>(step.value & 0xFFFF)); break;
      case kVariable: {
        const char* error = ReadVariable(step.value, stack[top]);
        if (error != nullptr) return {0, error, step.column};
        ++top;
        break;
      }
      case kReadByte:
        stack[top - 1] = DebugPeekByte(static_cast<int>(stack[top - 1] & 0xFFFF));
        break;
      case kReadWord: {
        const int address = static_cast<int>(stack[top - 1] & 0xFFFF);
        stack[top - 1] = DebugPeekByte(address) | (DebugPeekByte((address + 1) & 0xFFFF) << 8);
        break;
      }
      case kNegate:
      case kNot:
      case kComplement:
      case kTruth: stack[top - 1] = ApplyUnary(step.kind, stack[top - 1]); break;
      case kAndThen:
      case kOrElse: {
        const bool value = stack[--top] != 0;
        if (value == (step.kind == kOrElse)) {
          stack[top++] = value;
          at = static_cast<std::size_t>(step.value) - 1;
        }
        break;
      }
      default: {
        const std::int64_t b = stack[--top];
        const char* error = nullptr;
        if (!Apply(step.kind, stack[top - 1], b, stack[top - 1], error)) {
          return {0, error, step.column};
        }
        break;
      }
    }
  }
  return {stack[0], nullptr, 0};
}

std::string HexValue(std::int64_t value, bool byte, const char* prefix) {
  const std::uint64_t magnitude =
      value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
  const int digits = byte && magnitude <= 0xFF ? 2 : 4;
  char text[40];
  std::snprintf(text, sizeof text, "%s%s%0*llX", value < 0 ? "-" : "", prefix, digits,
                static_cast<unsigned long long>(magnitude));
  return text;
}

std::string PrintLine(std::string_view text, const Expression& expression,
                      const ExpressionValue& value) {
  return std::string(text) + " = " + HexValue(value.value, expression.IsByte(), "0x") + " = " +
         std::to_string(value.value);
}

std::string ErrorText(const ExpressionError& error) {
  return "column " + std::to_string(error.column) + ": " + error.message;
}

std::string ErrorText(const ExpressionValue& failed) {
  return "column " + std::to_string(failed.column) + ": " +
         (failed.error != nullptr ? failed.error : "no error");
}
