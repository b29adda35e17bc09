/*
 * Keeps names with 16-bit values and looks them up by name or by value. symbols_ holds the entries
 * in the order added, while byName_ and byValue_ hold indexes into it, so the three must change
 * together. Entries with equal values are visited in the order added, which makes the earliest
 * suitable one win. The pointers the lookups return point into symbols_ and do not outlive a
 * Clear.
 */
#include "host/examine/SymbolTable.h"

#include <cctype>
#include <iterator>

namespace {

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t k = 0; k < a.size(); ++k) {
    // The casts matter: tolower is undefined for a negative char, which a byte above 0x7F can be.
    if (std::tolower(static_cast<unsigned char>(a[k])) !=
        std::tolower(static_cast<unsigned char>(b[k]))) {
      return false;
    }
  }
  return true;
}

}  // namespace

SymbolTable::Added SymbolTable::Add(std::string name, int value, bool label) {
  // Masked before the comparison, so values that differ only above bit 15 count as the same. A
  // known name keeps its first value and its first label flag.
  value &= 0xFFFF;
  if (const Symbol* known = Find(name))
    return known->value == value ? Added::kSame : Added::kConflict;
  const std::size_t index = symbols_.size();
  symbols_.push_back(Symbol{std::move(name), value, label});
  // The key is read from the stored symbol, because name has been moved from.
  byName_.emplace(symbols_.back().name, index);
  byValue_.emplace(value, index);
  return Added::kNew;
}

void SymbolTable::Clear() {
  symbols_.clear();
  byName_.clear();
  byValue_.clear();
}

const Symbol* SymbolTable::Find(std::string_view name) const {
  const auto found = byName_.find(name);
  return found == byName_.end() ? nullptr : &symbols_[found->second];
}

// A scan in the order added, since byName_ finds only the exact spelling; of Loop and LOOP the one
// added first is returned.
const Symbol* SymbolTable::FindIgnoringCase(std::string_view name) const {
  for (const Symbol& symbol : symbols_) {
    if (SameIgnoringCase(symbol.name, name)) return &symbol;
  }
  return nullptr;
}

const Symbol* SymbolTable::Preferred(int value) const {
  const auto [first, last] = byValue_.equal_range(value & 0xFFFF);
  const Symbol* constant = nullptr;
  for (auto it = first; it != last; ++it) {
    const Symbol& symbol = symbols_[it->second];
    // A label wins even over a constant added earlier; without a label the first constant is
    // returned, or null if the value has no name.
    if (symbol.label) return &symbol;
    if (constant == nullptr) constant = &symbol;
  }
  return constant;
}

std::vector<const Symbol*> SymbolTable::Labels(int value) const {
  std::vector<const Symbol*> labels;
  const auto [first, last] = byValue_.equal_range(value & 0xFFFF);
  for (auto it = first; it != last; ++it) {
    if (symbols_[it->second].label) labels.push_back(&symbols_[it->second]);
  }
  return labels;
}

const Symbol* SymbolTable::PreferredAtOrBelow(int value, int maxBelow) const {
  value &= 0xFFFF;
  // The entry before the first one above value is the nearest at or below it. With names at 100H
  // and 120H, 118H finds 100H, 18H below, so a maxBelow of 10H gives null.
  auto above = byValue_.upper_bound(value);
  if (above == byValue_.begin()) return nullptr;
  const int nearest = std::prev(above)->first;
  return value - nearest <= maxBelow ? Preferred(nearest) : nullptr;
}

// Unlike PreferredAtOrBelow, this goes on down past values that have only constants, until a label
// is found or the distance exceeds maxBelow.
const Symbol* SymbolTable::LabelAtOrBelow(int value, int maxBelow) const {
  value &= 0xFFFF;
  for (auto above = byValue_.upper_bound(value); above != byValue_.begin();) {
    const int nearest = std::prev(above)->first;
    if (value - nearest > maxBelow) return nullptr;
    const auto [first, last] = byValue_.equal_range(nearest);
    for (auto it = first; it != last; ++it) {
      if (symbols_[it->second].label) return &symbols_[it->second];
    }
    // Steps below the whole group of equal values, so each round looks at a smaller value and the
    // loop ends.
    above = first;
  }
  return nullptr;
}

SymbolTable& Symbols() {
  // Built on the first call, so it is ready even for code that runs during static initialization.
  static SymbolTable table;
  return table;
}

bool IsNameStart(char c) {
  return std::isalpha(static_cast<unsigned char>(c)) || c == '_' || c == '?' || c == '@' ||
         c == '.';
}

bool IsNamePart(char c) {
  return IsNameStart(c) || (c >= '0' && c <= '9');
}

// A digit cannot come first, which keeps numbers such as 0C0B5H from passing as names.
bool IsName(std::string_view text) {
  if (text.empty() || !IsNameStart(text[0])) return false;
  for (const char c : text) {
    if (!IsNamePart(c)) return false;
  }
  return true;
}

bool IsReservedName(std::string_view text) {
  static constexpr std::string_view kReserved[] = {
      "A",   "F",   "B",  "C",  "D",  "E",   "H",   "L",   "I",   "R",   "IXH", "IXL",
      "IYH", "IYL", "AF", "BC", "DE", "HL",  "IX",  "IY",  "SP",  "PC",  "NZ",  "Z",
      "NC",  "PO",  "PE", "P",  "M",  "F.S", "F.Z", "F.H", "F.V", "F.N", "F.C"};
  for (const std::string_view word : kReserved) {
    if (SameIgnoringCase(word, text)) return true;
  }
  return false;
}
