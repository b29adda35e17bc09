/*
 * Turns typed search text into bytes and searches, fills, writes and copies memory by inclusive
 * ranges first..last. Reads go through DebugPeekByte and writes through the caller's function, so
 * nothing here touches memory directly. CopyMemory is built from ReadMemoryRange and WriteBytes,
 * and takes its overlap handling from the first and its limit check from the second.
 */
#include "host/examine/MemoryTools.h"

#include <cctype>
#include <charconv>

#include "host/examine/DebugMemory.h"
#include "machine/HexText.h"

namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

// Does no range check of its own; both searches pass only starts from which the whole pattern ends
// by `last`.
bool MatchesAt(const std::vector<std::uint8_t>& bytes, int at) {
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (DebugPeekByte(at + static_cast<int>(i)) != bytes[i]) return false;
  }
  return true;
}

std::string PastEnd(std::size_t count, int to) {
  return std::to_string(count) + " bytes from " + HexText(to, 4) + " would run past FFFF";
}

}  // namespace

std::optional<int> ParseHexByte(std::string_view text) {
  unsigned value = 0;
  const char* end = text.data() + text.size();
  if (text.empty() || text.size() > 2 || !std::isxdigit(static_cast<unsigned char>(text[0]))) {
    return std::nullopt;
  }
  const auto [ptr, ec] = std::from_chars(text.data(), end, value, 16);
  // The whole word must be used up: "3g" stops at 'g' and is refused. Two digits at most keep the
  // value within 255.
  if (ec != std::errc() || ptr != end) return std::nullopt;
  return static_cast<int>(value);
}

std::variant<std::vector<std::uint8_t>, std::string> ParseFindPattern(std::string_view text) {
  std::vector<std::uint8_t> bytes;
  std::size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  if (i < text.size() && text[i] == '"') {
    for (++i; i < text.size() && text[i] != '"'; ++i) {
      // A backslash takes the next character as it is, so \" does not end the text. A backslash at
      // the very end stands for itself, and the missing quote is then reported.
      if (text[i] == '\\' && i + 1 < text.size()) ++i;
      bytes.push_back(static_cast<std::uint8_t>(text[i]));
    }
    if (i >= text.size()) return std::string("the text has no closing '\"'");
    for (++i; i < text.size(); ++i) {
      if (!IsBlank(text[i])) {
        return "'" + std::string(text.substr(i)) + "' after the text's closing '\"'";
      }
    }
    if (bytes.empty()) return std::string("the text is empty");
    return bytes;
  }
  while (i < text.size()) {
    std::size_t end = i;
    while (end < text.size() && !IsBlank(text[end])) ++end;
    const std::string_view word = text.substr(i, end - i);
    const std::optional<int> value = ParseHexByte(word);
    if (!value) return "not a byte: '" + std::string(word) + "' (00 to FF)";
    bytes.push_back(static_cast<std::uint8_t>(*value));
    i = end;
    while (i < text.size() && IsBlank(text[i])) ++i;
  }
  if (bytes.empty()) return std::string("bytes or a \"text\" to find are expected");
  return bytes;
}

std::optional<int> FindInMemory(const std::vector<std::uint8_t>& bytes, int first, int last,
                                int from, bool forward) {
  // The last place the pattern can start and still end by `last`. For 0..9 and three bytes it is
  // 7, which leaves 8 starts to try.
  const int lastStart = last - static_cast<int>(bytes.size()) + 1;
  if (bytes.empty() || lastStart < first) return std::nullopt;
  const int count = lastStart - first + 1;
  // A start outside the range, such as one past the last hit, goes round to the end where that
  // direction begins.
  if (from < first || from > lastStart) from = forward ? first : lastStart;
  for (int n = 0; n < count; ++n) {
    // `from` itself is tried first, so a caller who wants the next hit must pass a start beyond
    // the present one. Adding `count` keeps the backward sum from going negative: with first 0,
    // count 8 and from 2, step 3 gives (2 - 3 + 8) % 8 = 7, the last start.
    const int offset = forward ? (from - first + n) % count : (from - first - n + count) % count;
    if (MatchesAt(bytes, first + offset)) return first + offset;
  }
  return std::nullopt;
}

std::vector<int> FindAllInMemory(const std::vector<std::uint8_t>& bytes, int first, int last) {
  std::vector<int> found;
  // Moves on by one after a hit, so overlapping places are all found: AA AA in AA AA AA gives two.
  // Without the test for an empty pattern every address would match.
  for (int at = first; !bytes.empty() && at + static_cast<int>(bytes.size()) - 1 <= last; ++at) {
    if (MatchesAt(bytes, at)) found.push_back(at);
  }
  return found;
}

void FillMemory(int first, int last, int value, MemoryWrite write) {
  for (int at = first; at <= last; ++at) write(at, value);
}

std::string WriteBytes(int at, const std::vector<std::uint8_t>& bytes, MemoryWrite write) {
  // Checked before the first write, so a refusal leaves memory unchanged. Two bytes at FFFE end at
  // FFFF and pass; three are refused.
  if (at + static_cast<long long>(bytes.size()) - 1 > 0xFFFF) return PastEnd(bytes.size(), at);
  for (std::size_t i = 0; i < bytes.size(); ++i) write(at + static_cast<int>(i), bytes[i]);
  return "";
}

std::string ReadMemoryRange(int first, int last) {
  std::string bytes;
  for (int at = first; at <= last; ++at) bytes.push_back(static_cast<char>(DebugPeekByte(at)));
  return bytes;
}

std::string CopyMemory(int first, int last, int to, MemoryWrite write) {
  // Read whole before anything is written. Copying C000..C003 to C001 byte by byte would instead
  // spread the first byte over the range.
  const std::string bytes = ReadMemoryRange(first, last);
  return WriteBytes(to, std::vector<std::uint8_t>(bytes.begin(), bytes.end()), write);
}
