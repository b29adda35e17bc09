/*
 * Carries out one typed console line and gives back the lines to show for it. RunConsoleCommand
 * splits off the first word, lower-cases it and picks a handler, which reads its arguments with
 * the shared readers, acts on the points, the trace, memory or the ConsoleHost, and adds its
 * answer to a Reply. Arguments are read and checked before anything is changed. A handler that
 * cannot go on throws a Mistake; RunConsoleCommand catches it and returns its one line in place of
 * the Reply. Completions draws on the same command words, and on the symbols.
 */
#include "host/debug/ConsoleCommand.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "host/debug/DebugPoints.h"
#include "host/debug/Expression.h"
#include "host/debug/PointText.h"
#include "host/debug/Trace.h"
#include "host/examine/AddressText.h"
#include "host/examine/MemoryTools.h"
#include "host/examine/SymbolTable.h"
#include "machine/FileIoError.h"
#include "machine/HexText.h"
#include "machine/HostPath.h"

namespace {

constexpr long long kMaxBack = 1000;
// Matches past these are only counted: 20 matches give 16 lines and "and 4 more".
constexpr std::size_t kFoundLines = 16;

bool IsSpace(char c) {
  // The cast matters: std::isspace is undefined for a negative char, which a byte above 7F is
  // where char is signed.
  return std::isspace(static_cast<unsigned char>(c)) != 0;
}

// The result is a view into the caller's characters, not a copy, so it must not outlive them. Find
// also relies on this to measure offsets.
std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
  return text;
}

// A word and the text after it; a word between double quotes may hold spaces.
std::pair<std::string, std::string_view> FirstWord(std::string_view text) {
  text = Trimmed(text);
  // For "my file" 4000 the word is my file, without its quotes, and the rest is 4000. A backslash
  // has no meaning here. With no closing quote the text is read as a plain word that keeps its
  // opening quote.
  if (!text.empty() && text[0] == '"') {
    const std::size_t close = text.find('"', 1);
    if (close != std::string_view::npos) {
      return {std::string(text.substr(1, close - 1)), Trimmed(text.substr(close + 1))};
    }
  }
  std::size_t end = 0;
  while (end < text.size() && !IsSpace(text[end])) ++end;
  return {std::string(text.substr(0, end)), Trimmed(text.substr(end))};
}

// The text before the last word, and the last word.
std::pair<std::string_view, std::string> LastWord(std::string_view text) {
  text = Trimmed(text);
  // The size test keeps a lone quote from serving as both ends, and keeps size() - 2 from wrapping
  // below zero. The search for the opening quote then starts just before the closing one.
  if (text.size() > 1 && text.back() == '"') {
    const std::size_t open = text.rfind('"', text.size() - 2);
    if (open != std::string_view::npos) {
      return {Trimmed(text.substr(0, open)),
              std::string(text.substr(open + 1, text.size() - open - 2))};
    }
  }
  // A text of one word leaves the first part empty, which ReadRange then reports as a missing
  // range.
  std::size_t start = text.size();
  while (start > 0 && !IsSpace(text[start - 1])) --start;
  return {Trimmed(text.substr(0, start)), std::string(text.substr(start))};
}

// Both ends are inside the range, hence the + 1: 4000 to 40FF is 256 bytes, and equal ends are 1
// byte.
std::string Range(int first, int last) {
  std::string text = HexText(first, 4) + "-" + HexText(last, 4) + " (";
  return text + std::to_string(last - first + 1) + (last == first ? " byte)" : " bytes)");
}

struct Reply {
  std::vector<std::string> lines;
  void Add(std::string line) { lines.push_back(std::move(line)); }
};

// Mistakes end a command: thrown as the one line that says so.
struct Mistake {
  std::string line;
};

// Since this does not return, the readers below can use a value straight after the check that it
// is there.
[[noreturn]] void Fail(std::string_view word, std::string what) {
  throw Mistake{std::string(word) + ": " + what};
}

// The rest comes trimmed from FirstWord, so a command followed by nothing but spaces counts as
// having no value.
void Needs(std::string_view word, std::string_view rest, const char* what) {
  if (rest.empty()) throw Mistake{std::string(word) + " needs " + what};
}

void NoValue(std::string_view word, std::string_view rest) {
  if (!rest.empty()) Fail(word, "takes no value, found '" + std::string(rest) + "'");
}

// Both ends returned belong to the range. The reading's last is used only once first is known to
// be set.
std::pair<int, int> ReadRange(std::string_view word, std::string_view text) {
  if (text.empty()) Fail(word, "a range is expected");
  const RangeReading range = ReadAddressRange(text);
  if (!range.first) Fail(word, range.error);
  return {*range.first, range.last};
}

int ReadAddressValue(std::string_view word, std::string_view text) {
  const AddressReading reading = ReadAddress(text);
  if (!reading.address) Fail(word, reading.error);
  return *reading.address;
}

long long ReadCount(std::string_view word, std::string_view text, long long max) {
  long long value = 0;
  // std::from_chars skips no spaces and takes no plus sign, and it stops at the first character
  // that does not fit, so 12x fails the test of ptr below. A number too large for long long still
  // moves ptr past its digits, which lets it be told as out of range and not as no number.
  const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ptr != text.data() + text.size() ||
      (ec != std::errc() && ec != std::errc::result_out_of_range)) {
    Fail(word, "not a number: '" + std::string(text) + "'");
  }
  // On overflow value is still 0, but the error code is asked first. 0 and negative numbers are
  // well-formed and are refused here.
  if (ec == std::errc::result_out_of_range || value < 1 || value > max) {
    Fail(word, "out of range: '" + std::string(text) + "' (1 to " + std::to_string(max) + ")");
  }
  return value;
}

void Point(std::string_view word, std::string_view rest, PointTextKind kind, Reply& reply) {
  Needs(word, rest, "a value");
  auto parsed = ParsePointText(rest, kind);
  if (const auto* error = std::get_if<ExpressionError>(&parsed)) {
    // An error at column 0 is given as its message alone; one with a column is shown after the
    // text it refers to.
    if (error->column == 0) Fail(word, error->message);
    throw Mistake{std::string(word) + " '" + std::string(rest) + "': " + ErrorText(*error)};
  }
  const int id = AddPoint(std::get<PointSpec>(parsed));
  // The reply describes the point as looked up by its new number, not the text that was typed.
  reply.Add("added " + PointText(*FindPoint(id)));
}

void Delete(std::string_view rest, Reply& reply) {
  Needs("delete", rest, "a point's number or all");
  // Only the command word was lower-cased, so all must be typed in small letters.
  if (rest == "all") {
    ClearPoints();
    reply.Add("deleted every point");
    return;
  }
  // The upper limit of 2^30 keeps the number within an int for the cast below.
  const long long id = ReadCount("delete", rest, 1LL << 30);
  if (!RemovePoint(static_cast<int>(id))) Fail("delete", "no point " + std::string(rest));
  reply.Add("deleted point " + std::string(rest));
}

void Print(std::string_view rest, Reply& reply) {
  Needs("print", rest, "a value");
  const std::string quoted = "print '" + std::string(rest) + "': ";
  auto compiled = Expression::Compile(rest);
  if (const auto* error = std::get_if<ExpressionError>(&compiled)) {
    throw Mistake{quoted + ErrorText(*error)};
  }
  const Expression& expression = std::get<Expression>(compiled);
  // Compiling and evaluating can each fail, and both failures quote the expression as typed.
  const ExpressionValue value = expression.Evaluate();
  if (!value.ok()) throw Mistake{quoted + ErrorText(value)};
  reply.Add(PrintLine(rest, expression, value));
}

// The meaning of value depends on run: an address or -1 for go, a number of instructions for back,
// 0 for the steps. The host answers with an error text, empty on success, and then the command
// adds no line of its own.
void Run(std::string_view word, ConsoleRun run, long long value, const ConsoleHost& host) {
  if (!host.run) Fail(word, "the machine cannot be run from here");
  if (const std::string error = host.run(run, value); !error.empty()) Fail(word, error);
}

void TraceCommand(std::string_view rest, Reply& reply) {
  Needs("trace", rest, "a file name or off");
  // FirstWord takes the quotes off, so a file name may hold spaces; any text after the name is
  // refused.
  const auto [fileName, after] = FirstWord(rest);
  NoValue("trace", after);
  // The Mistakes thrown inside pass this catch by, as it takes FileIoError only. File errors from
  // ending a trace and from starting one are told alike.
  try {
    if (fileName == "off") {
      if (!TraceRunning()) Fail("trace", "no trace is being written");
      StopTrace();
      reply.Add("trace ended");
      return;
    }
    if (TraceRunning()) Fail("trace", "a trace is being written already; 'trace off' ends it");
    StartTrace(fileName);
  } catch (const FileIoError& error) {
    Fail("trace", ShownName(error.fileName()) + ": " + error.description());
  }
  reply.Add("tracing every instruction to " + ShownName(fileName));
}

void Find(std::string_view rest, Reply& reply) {
  Needs("find", rest, "bytes or a \"text\"");
  std::string_view pattern = rest;
  std::string_view rangeText;
  // Needs has refused an empty rest, so there is a first character to look at.
  if (rest[0] == '"') {
    // A backslash skips the character after it, so \" does not close the text. A backslash at the
    // very end carries close past the size, which the test below also treats as unclosed; the
    // whole rest is then the pattern.
    std::size_t close = 1;
    while (close < rest.size() && rest[close] != '"') close += rest[close] == '\\' ? 2 : 1;
    if (close < rest.size()) {
      pattern = rest.substr(0, close + 1);
      rangeText = Trimmed(rest.substr(close + 1));
    }
  } else {
    std::string_view after = rest;
    std::size_t end = 0;
    // Words are taken as long as they read as bytes, and the first that does not begins the range.
    // In 3E 01 4000-40FF, end becomes 3, then 6, the loop breaks at 4000-40FF, and the pattern is
    // 3E 01.
    while (!after.empty()) {
      const auto [word, next] = FirstWord(after);
      if (!ParseHexByte(word)) break;
      // Both views look into the same characters, so the difference of their pointers is the
      // offset where the next word begins. This holds for an empty next too, which stands at the
      // end of rest.
      end = static_cast<std::size_t>(next.data() - rest.data());
      after = next;
    }
    if (end > 0) {
      pattern = Trimmed(rest.substr(0, end));
      rangeText = after;
    } else {
      pattern = rest.substr(0, rest.find_first_of(" \t"));  // not bytes: its mistake is said
    }
  }
  auto bytes = ParseFindPattern(pattern);
  if (const auto* error = std::get_if<std::string>(&bytes)) Fail("find", *error);
  // With no range given, the whole 64 KiB is searched.
  const auto [first, last] =
      rangeText.empty() ? std::pair{0, 0xFFFF} : ReadRange("find", rangeText);
  const std::vector<int> found = FindAllInMemory(std::get<0>(bytes), first, last);
  if (found.empty()) reply.Add("not found in " + Range(first, last));
  for (std::size_t n = 0; n < found.size() && n < kFoundLines; ++n) {
    reply.Add("found at " + AddressWithName(found[n], 0xFF));
  }
  if (found.size() > kFoundLines) {
    reply.Add("and " + std::to_string(found.size() - kFoundLines) + " more");
  }
}

void Fill(std::string_view rest, const ConsoleHost& host, Reply& reply) {
  Needs("fill", rest, "a range and a byte");
  // The byte is the last word and what stands before it is the range. For fill 4000-40FF the range
  // itself lands in byteText and is reported as not a byte.
  const auto [rangeText, byteText] = LastWord(rest);
  const std::optional<int> value = ParseHexByte(byteText);
  if (!value) Fail("fill", "not a byte: '" + byteText + "' (00 to FF)");
  const auto [first, last] = ReadRange("fill", rangeText);
  FillMemory(first, last, *value, host.write);
  reply.Add("filled " + Range(first, last) + " with " + HexText(*value, 2));
}

void Copy(std::string_view rest, const ConsoleHost& host, Reply& reply) {
  Needs("copy", rest, "a range and an address");
  const auto [rangeText, toText] = LastWord(rest);
  // The target is read before the range, so when both are wrong the target's mistake is the one
  // shown.
  const int to = ReadAddressValue("copy", toText);
  const auto [first, last] = ReadRange("copy", rangeText);
  if (const std::string error = CopyMemory(first, last, to, host.write); !error.empty()) {
    Fail("copy", error);
  }
  reply.Add("copied " + Range(first, last) + " to " + AddressWithName(to));
}

void Save(std::string_view rest, const ConsoleHost& host, Reply& reply) {
  Needs("save", rest, "a range and a file name");
  const auto [rangeText, fileName] = LastWord(rest);
  const auto [first, last] = ReadRange("save", rangeText);
  // A pair of quotes with nothing between them gives an empty name, which is stopped before the
  // host is asked to save.
  if (fileName.empty()) Fail("save", "empty file name");
  try {
    host.save(fileName, first, last);
  } catch (const FileIoError& error) {
    Fail("save", ShownName(error.fileName()) + ": " + error.description());
  }
  reply.Add("saved " + Range(first, last) + " to " + ShownName(fileName));
}

void Load(std::string_view rest, const ConsoleHost& host, Reply& reply) {
  Needs("load", rest, "a file name and an address");
  // The file name comes first here, unlike in save, so the line is split at its first word and the
  // remainder is the address.
  const auto [fileName, addressText] = FirstWord(rest);
  if (addressText.empty()) Fail("load", "an address is expected after the file name");
  // The address is checked before the file is read, so a mistyped one costs no file access.
  const int at = ReadAddressValue("load", addressText);
  std::vector<std::uint8_t> bytes;
  try {
    bytes = host.load(fileName);
  } catch (const FileIoError& error) {
    Fail("load", ShownName(error.fileName()) + ": " + error.description());
  }
  // Without this check the reply would name a range whose last address lies before its first.
  if (bytes.empty()) Fail("load", ShownName(fileName) + " is empty");
  if (const std::string error = WriteBytes(at, bytes, host.write); !error.empty()) {
    Fail("load", ShownName(fileName) + ": " + error);
  }
  // The last address is inclusive: 3 bytes loaded at 4000 are shown as 4000-4002.
  reply.Add("loaded " + ShownName(fileName) + " at " +
            Range(at, at + static_cast<int>(bytes.size()) - 1));
}

void Label(std::string_view rest, const ConsoleHost& host, Reply& reply) {
  Needs("label", rest, "a name");
  const auto [name, addressText] = FirstWord(rest);
  // -1 stands for no address and asks the host to remove the name; the reply below tells the two
  // cases apart by its sign.
  const int address = addressText.empty() ? -1 : ReadAddressValue("label", addressText);
  if (!host.label) Fail("label", "no program image to keep names beside");
  if (const std::string error = host.label(name, address); !error.empty()) Fail("label", error);
  reply.Add(address < 0 ? "removed the label " + name
                        : "label " + name + " = " + HexText(address, 4));
}

// Shown as they stand, in this order. A new command needs a line here, its word in ConsoleWords
// and a branch in RunConsoleCommand; nothing checks that the three agree.
constexpr const char* kHelp[] = {
    "break ADDR [#N] [if EXPR]        a breakpoint, as quorb-run --break",
    "watch KIND:WHERE [#N] [if EXPR]  a watchpoint (r:, w:, rw: or key), as --watch",
    "log POINT: TEXT                  a logpoint, as --log",
    "delete N | all                   remove point N, or every point",
    "print EXPR                       EXPR's value, as --print",
    "go [ADDR]                        run (until ADDR)",
    "step | over | out                step into, step over, step out",
    "back [N]                         step back N instructions (1)",
    "trace FILE | off                 write every instruction to FILE, or stop",
    "find BYTES|\"TEXT\" [RANGE]        where the bytes or the text are",
    "fill RANGE BYTE                  every byte of RANGE set to BYTE",
    "copy RANGE TO                    RANGE's bytes to TO onwards",
    "save RANGE FILE                  RANGE's bytes to FILE",
    "load FILE ADDR                   FILE's bytes to ADDR onwards",
    "label NAME [ADDR]                a name of one's own for ADDR, or none",
    "RANGE: FIRST-LAST or one address; BYTES, BYTE: hexadecimal bytes (3E 01)",
};

}  // namespace

// Built on the first call and kept until the program ends, so the returned reference stays valid.
const std::vector<std::string>& ConsoleWords() {
  static const std::vector<std::string> words = {
      "break", "watch", "log",  "delete", "print", "go",   "step", "over",  "out",
      "back",  "trace", "find", "fill",   "copy",  "save", "load", "label", "help"};
  return words;
}

std::vector<std::string> RunConsoleCommand(std::string_view line, const ConsoleHost& host) {
  Reply reply;
  const auto [given, rest] = FirstWord(line);
  // A copy is lower-cased, so STEP works as step while an unknown command is quoted as it was
  // typed.
  std::string word = given;
  std::transform(word.begin(), word.end(), word.begin(), [](char c) {
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  });
  try {
    if (word.empty()) {
      // A blank line is no mistake and gives no lines.
      return {};
    } else if (word == "break") {
      Point(word, rest, PointTextKind::kBreakpoint, reply);
    } else if (word == "watch") {
      Point(word, rest, PointTextKind::kWatchpoint, reply);
    } else if (word == "log") {
      Point(word, rest, PointTextKind::kLogpoint, reply);
    } else if (word == "delete") {
      Delete(rest, reply);
    } else if (word == "print") {
      Print(rest, reply);
    } else if (word == "go") {
      // -1 tells the host that no address was given to stop at.
      Run(word, ConsoleRun::kGo, rest.empty() ? -1 : ReadAddressValue(word, rest), host);
    } else if (word == "step" || word == "over" || word == "out") {
      NoValue(word, rest);
      Run(word,
          word == "step"   ? ConsoleRun::kStep
          : word == "over" ? ConsoleRun::kOver
                           : ConsoleRun::kOut,
          0, host);
    } else if (word == "back") {
      Run(word, ConsoleRun::kBack, rest.empty() ? 1 : ReadCount(word, rest, kMaxBack), host);
    } else if (word == "trace") {
      TraceCommand(rest, reply);
    } else if (word == "find") {
      Find(rest, reply);
    } else if (word == "fill") {
      Fill(rest, host, reply);
    } else if (word == "copy") {
      Copy(rest, host, reply);
    } else if (word == "save") {
      Save(rest, host, reply);
    } else if (word == "load") {
      Load(rest, host, reply);
    } else if (word == "label") {
      Label(rest, host, reply);
    } else if (word == "help") {
      for (const char* text : kHelp) reply.Add(text);
    } else {
      return {"unknown command '" + given + "' ('help' lists the commands)"};
    }
  } catch (const Mistake& mistake) {
    // Lines already added to the reply are dropped. Exceptions other than Mistake go on to the
    // caller.
    return {mistake.line};
  }
  return reply.lines;
}

std::vector<std::string> Completions(std::string_view prefix) {
  std::vector<std::string> found;
  auto offer = [&](const std::string& word) {
    // Letter case counts. A word shorter than the prefix compares unequal, and an empty prefix
    // matches each word.
    if (word.compare(0, prefix.size(), prefix) == 0 &&
        std::find(found.begin(), found.end(), word) == found.end()) {
      found.push_back(word);
    }
  };
  // Command words are offered before symbols, and a symbol with the name of a command, such as
  // step, appears once.
  for (const std::string& word : ConsoleWords()) offer(word);
  for (const Symbol& symbol : Symbols().All()) offer(symbol.name);
  return found;
}
