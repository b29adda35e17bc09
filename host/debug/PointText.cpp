/*
 * Reads a typed point from both ends towards the middle. ParsePointText takes the watch kind off
 * the front, cuts a logpoint's message off the back, and splits what is left at the hit count or
 * the condition into an address part and a tail. The text is handed on as Piece values, which
 * remember their offset in the whole, so an error found deep inside still gets the right column.
 * Conditions and messages are compiled here only to check them; the PointSpec keeps their text,
 * and AddPoint passes that on when it creates the point.
 */
#include "host/debug/PointText.h"

#include <cctype>
#include <charconv>

#include "host/examine/AddressText.h"
#include "host/examine/LineTable.h"
#include "machine/MemoryBus.h"

namespace {

bool IsSpace(char c) {
  return std::isspace(static_cast<unsigned char>(c)) != 0;
}

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// `start` has to be in lower case, since only the characters of `text` are lowered.
bool StartsWithIgnoringCase(std::string_view text, std::string_view start) {
  if (text.size() < start.size()) return false;
  for (std::size_t i = 0; i < start.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[i])) != start[i]) return false;
  }
  return true;
}

// A text and where it starts in the whole, for columns.
struct Piece {
  std::string_view text;
  // Offset from 0 in the whole text; From, To and Trimmed keep it in step with `text`, and Column
  // turns it into a column from 1.
  std::size_t at = 0;

  int Column(std::size_t offset = 0) const { return static_cast<int>(at + offset) + 1; }
  Piece From(std::size_t offset) const { return {text.substr(offset), at + offset}; }
  Piece To(std::size_t length) const { return {text.substr(0, length), at}; }
  // A piece of nothing but spaces becomes empty with `at` at its end, so an error about something
  // absent points behind the spaces.
  Piece Trimmed() const {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && IsSpace(text[begin])) ++begin;
    while (end > begin && IsSpace(text[end - 1])) --end;
    return {text.substr(begin, end - begin), at + begin};
  }
};

ExpressionError ErrorAt(const Piece& piece, std::string message) {
  return ExpressionError{piece.Column(), std::move(message)};
}

// Out of line, so that the compiler copies the message from the program's text instead of
// building it from pieces in the code, where a spelling checker of the binary reads the
// pieces run together as words.
[[gnu::noinline]] ExpressionError ErrorAt(const Piece& piece, const char* message) {
  return ErrorAt(piece, std::string(message));
}

// The keyword "if" where the where-part ends: after a space, before a space or the opening of
// an operand.
std::size_t FindIf(std::string_view text) {
  // Starts at 1 because a space must come before the keyword: a text that begins with "if" is left
  // to the address reader. "GameLoop if(lives)" matches at 9, while a name such as "iffy" does
  // not.
  for (std::size_t i = 1; i + 2 <= text.size(); ++i) {
    if (text[i] != 'i' || text[i + 1] != 'f' || !IsSpace(text[i - 1])) continue;
    if (i + 2 == text.size() || IsSpace(text[i + 2]) || text[i + 2] == '(' || text[i + 2] == '[') {
      return i;
    }
  }
  return std::string_view::npos;
}

// WHERE or, for a watchpoint, WHERE-END: the one address where the whole reads as one.
std::optional<ExpressionError> ReadWhere(const Piece& where, bool range, PointSpec& given) {
  if (!range) {
    const AddressReading whole = ReadAddress(where.text);
    if (!whole.address) return ErrorAt(where, whole.error);
    given.first = given.last = *whole.address;
    if (!range) given.alsoAt = whole.also;
    return std::nullopt;
  }
  const RangeReading read = ReadAddressRange(where.text);
  // errorAt is an offset within the where-part; From adds it to the part's own place in the text.
  if (!read.first) return ErrorAt(where.From(read.errorAt), read.error);
  given.first = *read.first;
  given.last = read.last;
  return std::nullopt;
}

// The ':' a logpoint's message follows: the first, unless it is the one of FILE:LINE.
std::size_t MessageColon(std::string_view text) {
  // Only a colon with a digit right behind it can belong to FILE:LINE. In "mul.c:8: hit" the first
  // colon is at 5 and, if the line table knows mul.c, the one at 7 is returned. If "GameLoop" is
  // no such file, "GameLoop:5 left" splits at its first colon and the message is "5 left".
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos || colon + 1 >= text.size() || !IsDigit(text[colon + 1])) {
    return colon;
  }
  std::size_t start = colon;
  while (start > 0 && !IsSpace(text[start - 1])) --start;
  if (Lines().FindFile(text.substr(start, colon - start)) < 0) return colon;
  return text.find(':', colon + 1);
}

// r:, w:, rw: or key at the start; nullopt when none is there.
std::optional<PointKind> ReadWatchKind(Piece& rest) {
  // `rest` moves past the kind only on a match; otherwise it keeps its leading spaces and offset,
  // and the text is read as an address.
  const Piece text = rest.Trimmed();
  static constexpr std::pair<std::string_view, PointKind> kKinds[] = {
      {"rw:", PointKind::kReadWrite}, {"r:", PointKind::kRead}, {"w:", PointKind::kWrite}};
  for (const auto& [prefix, kind] : kKinds) {
    if (StartsWithIgnoringCase(text.text, prefix)) {
      rest = text.From(prefix.size());
      return kind;
    }
  }
  if (StartsWithIgnoringCase(text.text, "key")) {
    const std::string_view after = text.text.substr(3);
    // The character after "key" decides, so that a name like "keys" stays an address. The ':' is
    // accepted for a logpoint, whose message may follow at once.
    if (after.empty() || IsSpace(after[0]) || after[0] == '#' || after[0] == ':') {
      rest = text.From(3);
      return PointKind::kKeyPort;
    }
  }
  return std::nullopt;
}

// [#N] [if EXPR] after the where-part.
std::optional<ExpressionError> ReadHitCountAndCondition(Piece rest, PointSpec& given) {
  rest = rest.Trimmed();
  if (!rest.text.empty() && rest.text[0] == '#') {
    std::size_t end = 1;
    while (end < rest.text.size() && IsDigit(rest.text[end])) ++end;
    long long count = 0;
    const auto [ptr, ec] = std::from_chars(rest.text.data() + 1, rest.text.data() + end, count);
    // Refuses '#' without digits (end is still 1), a number too large for long long (from_chars
    // reports it in ec) and #0, because 0 in PointSpec means no hit count.
    if (end == 1 || ec != std::errc() || count < 1) {
      return ErrorAt(rest.From(1), "a hit count of 1 or more is expected after '#'");
    }
    (void)ptr;
    given.hitCount = count;
    rest = rest.From(end).Trimmed();
  }
  if (rest.text.empty()) return std::nullopt;
  // The keyword must end here too: "if(lives)" passes, "iffy" is refused as unexpected text.
  if (rest.text.substr(0, 2) != "if" || (rest.text.size() > 2 && !IsSpace(rest.text[2]) &&
                                         rest.text[2] != '(' && rest.text[2] != '[')) {
    return ErrorAt(rest,
                   "'#N' or 'if CONDITION' is expected, found '" + std::string(rest.text) + "'");
  }
  const Piece condition = rest.From(2).Trimmed();
  if (condition.text.empty()) return ErrorAt(condition, "a condition is expected after 'if'");
  auto compiled = Expression::Compile(condition.text);
  if (auto* error = std::get_if<ExpressionError>(&compiled)) {
    // The compiler counts from the start of the condition. With the condition at column 13, its
    // column 4 becomes 16.
    error->column += condition.Column() - 1;
    return *error;
  }
  given.condition = std::string(condition.text);
  return std::nullopt;
}

}  // namespace

std::variant<PointSpec, ExpressionError> ParsePointText(std::string_view text, PointTextKind what) {
  PointSpec given;
  Piece rest{text, 0};
  // Has to come before the search for the message, or the ':' of "w:" would be taken for the one
  // that starts it. A breakpoint skips this step.
  const std::optional<PointKind> watch =
      what == PointTextKind::kBreakpoint ? std::nullopt : ReadWatchKind(rest);
  if (what == PointTextKind::kWatchpoint && !watch) {
    return ErrorAt(rest.Trimmed(), "a watchpoint starts with r:, w:, rw: or key");
  }
  given.kind = watch.value_or(PointKind::kBreakpoint);

  if (what == PointTextKind::kLogpoint) {
    const std::size_t colon = MessageColon(rest.text);
    if (colon == std::string_view::npos) {
      return ExpressionError{static_cast<int>(text.size()) + 1,
                             "a logpoint ends with ':' and its message"};
    }
    const Piece message = rest.From(colon + 1).Trimmed();
    if (message.text.empty()) return ErrorAt(message, "the message is empty");
    auto compiled = MessageTemplate::Compile(message.text);
    if (auto* error = std::get_if<ExpressionError>(&compiled)) {
      error->column += message.Column() - 1;
      return *error;
    }
    given.message = std::string(message.text);
    // Drops the colon and the message, so that a '#' or an "if" in the message is not taken for a
    // hit count or a condition.
    rest = rest.To(colon);
  }

  // The where-part runs to the hit count or the condition.
  std::size_t end = std::min(rest.text.find('#'), FindIf(rest.text));
  if (end == std::string_view::npos) end = rest.text.size();
  const Piece where = rest.To(end).Trimmed();
  if (given.kind == PointKind::kKeyPort) {
    if (!where.text.empty()) return ErrorAt(where, "the key port has no address");
    given.first = given.last = kKeyboardPort;
  } else if (auto error = ReadWhere(where, watch.has_value(), given)) {
    // An address alone keeps the address reader's words.
    const bool alone = end == rest.text.size() && what != PointTextKind::kLogpoint &&
                       !watch.has_value() && where.at == 0 && where.text.size() == text.size();
    if (alone) error->column = 0;
    return *error;
  }
  if (auto error = ReadHitCountAndCondition(rest.From(end), given)) return *error;
  return given;
}

int AddPoint(const PointSpec& given) {
  const int id = given.kind == PointKind::kBreakpoint
                     ? AddBreakpoint(given.first)
                     : AddWatchpoint(given.kind, given.first, given.last);
  if (!given.condition.empty()) SetPointCondition(id, given.condition);
  if (given.hitCount > 0) SetPointHitCount(id, given.hitCount);
  if (!given.message.empty()) SetPointMessage(id, given.message);
  // Each further address of a source line becomes a point of its own with the same condition, hit
  // count and message. Clearing alsoAt in the copy ends the recursion after one level. The caller
  // gets the id of the point at `first`.
  for (const int address : given.alsoAt) {
    PointSpec again = given;
    again.first = again.last = address;
    again.alsoAt.clear();
    AddPoint(again);
  }
  return id;
}

std::string PointTextError(std::string_view option, std::string_view text,
                           const ExpressionError& error) {
  if (error.column == 0) return std::string(option) + ": " + error.message;
  return std::string(option) + " '" + std::string(text) + "': " + ErrorText(error);
}
