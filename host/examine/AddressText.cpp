/*
 * Converts typed text to addresses and numbers, and addresses and numbers back to text.
 * ReadAddress is the hub for typed addresses: it tries FILE:LINE, a whole name, plain hexadecimal
 * and then a name with an offset, in that order, and ReadAddressRange calls it for the whole text
 * and then for the two sides of a dash. Failures come back as an error text in the result. In the
 * other direction an address is masked to 16 bits and looked up among the loaded symbols, with any
 * offset spelled by AssemblerNumber.
 */
#include "host/examine/AddressText.h"

#include <cstdio>
#include <limits>

#include "host/examine/LineTable.h"
#include "host/examine/SymbolTable.h"
#include "machine/HexText.h"

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::optional<std::int64_t> Digits(std::string_view text, int base) {
  if (text.empty()) return std::nullopt;
  std::int64_t value = 0;
  for (const char c : text) {
    const int digit = HexDigit(c);
    if (digit < 0 || digit >= base) return std::nullopt;
    // Tested before multiplying, as signed overflow is undefined: in base 16, 7FFFFFFFFFFFFFFF
    // passes and 8000000000000000 is refused at its last digit.
    if (value > (std::numeric_limits<std::int64_t>::max() - digit) / base) return std::nullopt;
    value = value * base + digit;
  }
  return value;
}

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

std::string UnknownName(std::string_view name, const SymbolTable& names) {
  std::string error = "unknown name '" + std::string(name) + "'";
  if (names.Empty()) return error + " (no symbol file is loaded)";
  if (const Symbol* near = names.FindIgnoringCase(name)) {
    error += " (did you mean '" + near->name + "'?)";
  }
  return error;
}

// FILE:LINE of the line table.
AddressReading ReadSourceLine(std::string_view file, std::string_view lineText) {
  const LineTable& lines = Lines();
  const std::string name = std::string(file) + ":" + std::string(lineText);
  const std::optional<std::int64_t> line = Digits(lineText, 10);
  if (file.empty() || !line || *line < 1) {
    return {std::nullopt, "not FILE:LINE: '" + name + "'"};
  }
  if (lines.Files().empty()) return {std::nullopt, name + ": no line table is loaded"};
  const int found = lines.FindFile(file);
  if (found < 0) {
    std::string error = "no line table names the file '" + std::string(file) + "' (";
    for (std::size_t i = 0; i < lines.Files().size(); ++i) {
      error += (i == 0 ? "" : ", ") + lines.Files()[i].name;
    }
    return {std::nullopt, error + ")"};
  }
  // The cap keeps the narrowing to int in range, since the digits may spell a number of up to 63
  // bits.
  const int number = *line > 1000000 ? 1000000 : static_cast<int>(*line);
  std::vector<int> addresses = lines.AddressesOf(found, number);
  if (addresses.empty()) {
    const auto [before, after] = lines.NearestLines(found, number);
    const std::string& shown = lines.Files()[found].name;
    std::string error = name + " made no code";
    if (before != 0 && after != 0) {
      error += " (the nearest lines that did: " + shown + ":" + std::to_string(before) + " and " +
               shown + ":" + std::to_string(after) + ")";
    } else if (before != 0 || after != 0) {
      // One of the two is 0 here, so the sum is the other.
      error += " (the nearest line that did: " + shown + ":" + std::to_string(before + after) + ")";
    }
    return {std::nullopt, error};
  }
  AddressReading reading{addresses.front(), "", {}};
  reading.also.assign(addresses.begin() + 1, addresses.end());
  return reading;
}

}  // namespace

std::optional<int> ParseAddress(std::string_view text) {
  // Just one decoration is taken off: 0xC000H keeps its H and fails on it. A bare "0x" is too
  // short to be stripped and fails on the x.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    text.remove_prefix(2);
  } else if (text.size() > 1 && (text.back() == 'h' || text.back() == 'H')) {
    text.remove_suffix(1);
  }
  // Leading zeros count towards the length: 0000C000 passes, nine characters do not.
  if (text.size() > 8) return std::nullopt;
  const std::optional<std::int64_t> value = Digits(text, 16);
  if (!value || *value > 0xFFFF) return std::nullopt;
  return static_cast<int>(*value);
}

AddressReading ReadAddress(std::string_view text, const SymbolTable& names) {
  text = Trimmed(text);
  const std::string quoted = "'" + std::string(text) + "'";
  if (text.empty()) return {std::nullopt, "empty address"};
  if (const std::size_t colon = text.rfind(':'); colon != std::string_view::npos) {
    return ReadSourceLine(Trimmed(text.substr(0, colon)), Trimmed(text.substr(colon + 1)));
  }
  if (const Symbol* symbol = names.Find(text)) return {symbol->value, ""};
  if (const std::optional<int> address = ParseAddress(text)) return {*address, ""};
  if (text[0] >= '0' && text[0] <= '9') {
    return {std::nullopt, "not a 16-bit hexadecimal address: " + quoted};
  }
  if (!IsNameStart(text[0])) return {std::nullopt, "not an address or a name: " + quoted};
  std::size_t end = 0;
  while (end < text.size() && IsNamePart(text[end])) ++end;
  const std::string_view name = text.substr(0, end);
  const std::string_view rest = Trimmed(text.substr(end));
  if (!rest.empty() && rest[0] != '+' && rest[0] != '-') {
    return {std::nullopt, "not an address or a name: " + quoted};
  }
  // What stands before the sign has to be a name: C000+1 fails unless a symbol is called C000.
  // When nothing follows the name, this repeats the lookup of the whole text that failed above, so
  // the function returns here and rest.substr(1) is not reached with `rest` empty.
  const Symbol* symbol = names.Find(name);
  if (symbol == nullptr) return {std::nullopt, UnknownName(name, names)};
  const std::optional<int> offset = ParseAddress(Trimmed(rest.substr(1)));
  if (!offset) return {std::nullopt, "not a hexadecimal offset: " + quoted};
  // With rocks at 0xB020, "rocks + 0x0A" gives 0xB02A. Results outside 16 bits are refused, not
  // wrapped.
  const int address = rest[0] == '+' ? symbol->value + *offset : symbol->value - *offset;
  if (address > 0xFFFF) return {std::nullopt, quoted + " is past FFFF"};
  if (address < 0) return {std::nullopt, quoted + " is below 0000"};
  return {address, ""};
}

AddressReading ReadAddress(std::string_view text) {
  return ReadAddress(text, Symbols());
}

RangeReading ReadAddressRange(std::string_view text) {
  const AddressReading whole = ReadAddress(text);
  if (whole.address) return {whole.address, *whole.address, "", 0};
  // A dash may also be a minus sign, so each is tried from the left until both sides read. In
  // Start-1-Start+5 the first split leaves "1-Start+5", which is no address; the second gives
  // Start-1 and Start+5.
  for (std::size_t dash = text.find('-'); dash != std::string_view::npos;
       dash = text.find('-', dash + 1)) {
    const std::string_view from = Trimmed(text.substr(0, dash));
    std::size_t toAt = dash + 1;
    while (toAt < text.size() && (text[toAt] == ' ' || text[toAt] == '\t')) ++toAt;
    const std::string_view to = Trimmed(text.substr(toAt));
    const AddressReading first = ReadAddress(from);
    const AddressReading last = ReadAddress(to);
    if (!first.address || !last.address) continue;
    // A split that reads but runs backwards ends the search. For C010-C000 errorAt is 5, where the
    // second address begins in the text as it was passed in.
    if (*last.address < *first.address) {
      return {std::nullopt, 0, "the range ends before it starts (" + std::string(from) + ")", toAt};
    }
    return {first.address, *last.address, "", 0};
  }
  return {std::nullopt, 0, whole.error, 0};
}

// Unlike in ParseAddress, bare digits are decimal: "12" is 12 here and 0x12 there. The H suffix
// needs a decimal digit in front, so 0FFH is 255 and FFH gives nullopt.
std::optional<std::int64_t> ParseNumberText(std::string_view text) {
  if (text.size() > 1 && text[0] == '$') return Digits(text.substr(1), 16);
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    return Digits(text.substr(2), 16);
  }
  if (text.empty() || text[0] < '0' || text[0] > '9') return std::nullopt;
  if (text.back() == 'h' || text.back() == 'H') return Digits(text.substr(0, text.size() - 1), 16);
  return Digits(text, 10);
}

std::string AssemblerNumber(std::int64_t value) {
  if (value >= 0 && value < 10) return std::to_string(value);
  char text[24];
  std::snprintf(text, sizeof text, "%llX", static_cast<unsigned long long>(value));
  // The first digit decides on the zero: 10 becomes 0AH, 56 becomes 38H.
  return (text[0] > '9' ? "0" : "") + std::string(text) + "H";
}

namespace {

std::string NameAndOffset(const Symbol* symbol, int address) {
  if (symbol == nullptr) return "";
  // AssemblerNumber is for values from 0 up, so `symbol` must not lie above `address`. Address
  // 0xB02A with rocks at 0xB020 gives rocks+0AH.
  const int offset = address - symbol->value;
  return offset == 0 ? symbol->name : symbol->name + "+" + AssemblerNumber(offset);
}

}  // namespace

std::string NameOfAddress(int address, int maxOffset) {
  address &= 0xFFFF;
  return NameAndOffset(Symbols().PreferredAtOrBelow(address, maxOffset), address);
}

std::string LabelOfAddress(int address, int maxOffset) {
  address &= 0xFFFF;
  return NameAndOffset(Symbols().LabelAtOrBelow(address, maxOffset), address);
}

std::string AddressWithName(int address, int maxOffset) {
  const std::string name = NameOfAddress(address, maxOffset);
  return name.empty() ? HexText(address & 0xFFFF, 4)
                      : name + " (" + HexText(address & 0xFFFF, 4) + ")";
}
