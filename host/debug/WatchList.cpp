/*
 * Keeps a list of expressions, evaluates them on demand and marks the values that changed between
 * stops of the machine. Texts come in through Add, Set or SetTexts, are trimmed and compiled up
 * front, and Update then evaluates the compiled form whenever it is called. Each watch carries its
 * values at two stops, which Update shifts and compares. Write goes the other way: it reads a
 * watch's text as a memory operand and stores bytes through the caller's function.
 */
#include "host/debug/WatchList.h"

#include <cctype>

#include "host/examine/SymbolTable.h"

namespace {

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) {
    text.remove_prefix(1);
  }
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) {
    text.remove_suffix(1);
  }
  return text;
}

// Whether the '(' at text[0] is closed by the text's last character.
bool ParenthesesEnclose(std::string_view text) {
  if (text.size() < 2 || text.front() != '(' || text.back() != ')') return false;
  int depth = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '(') ++depth;
    // The first return to depth 0 is the partner of the opening parenthesis: in "(1)+(2)" it falls
    // at index 2 of 7 characters, so the text is not enclosed.
    if (text[i] == ')' && --depth == 0) return i + 1 == text.size();
  }
  return false;
}

}  // namespace

void WatchList::Compile(Watch& watch) {
  auto compiled = Expression::Compile(watch.text);
  if (const auto* error = std::get_if<ExpressionError>(&compiled)) {
    // Update and ValueText test `compiled` first, so a failed compile must empty it, or the old
    // expression would go on being shown.
    watch.compiled.reset();
    watch.error = ErrorText(*error);
  } else {
    watch.compiled = std::get<Expression>(std::move(compiled));
    watch.error.clear();
  }
}

void WatchList::Add(std::string_view text) {
  Watch watch;
  watch.text = std::string(Trimmed(text));
  Compile(watch);
  watches_.push_back(std::move(watch));
  Watch& added = watches_.back();
  Update(WatchUpdate::kPaused);
}

void WatchList::Set(std::size_t index, std::string_view text) {
  if (index >= watches_.size()) return;
  text = Trimmed(text);
  if (text.empty()) {
    Remove(index);
    return;
  }
  Watch& watch = watches_[index];
  watch.text = std::string(text);
  Compile(watch);
  // A new expression has no history: with `seen` cleared, the Update below takes its first value
  // for both stops and it starts unmarked.
  watch.seen = false;
  watch.changed = false;
  Update(WatchUpdate::kPaused);
}

void WatchList::Remove(std::size_t index) {
  if (index < watches_.size()) watches_.erase(watches_.begin() + static_cast<long>(index));
}

void WatchList::Update(WatchUpdate how) {
  for (Watch& watch : watches_) {
    if (!watch.compiled) continue;
    watch.value = watch.compiled->Evaluate();
    // A failed reading leaves both stop values alone, so the next good one is still compared with
    // them.
    if (!watch.value.ok()) {
      watch.changed = false;
      continue;
    }
    const std::int64_t value = watch.value.value;
    if (!watch.seen) {
      watch.atStop = watch.beforeStop = value;
      watch.seen = true;
    }
    // With readings of 5 and then 7 at two stops, beforeStop is 5 and atStop is 7, so the watch is
    // marked. A later kPaused reading of 7 still compares with 5 and keeps the mark; a kRunning
    // one compares with 7 and drops it.
    if (how == WatchUpdate::kStop) {
      watch.beforeStop = watch.atStop;
      watch.atStop = value;
    }
    watch.changed = value != (how == WatchUpdate::kRunning ? watch.atStop : watch.beforeStop);
  }
}

void WatchList::Recompile() {
  for (Watch& watch : watches_) Compile(watch);
  Update(WatchUpdate::kPaused);
}

std::string WatchList::ValueText(const Watch& watch) {
  if (!watch.compiled) return watch.error;
  if (!watch.value.ok()) return ErrorText(watch.value);
  const std::int64_t value = watch.value.value;
  std::string text =
      HexValue(value, watch.compiled->IsByte(), "0x") + " = " + std::to_string(value);
  if (value >= 0x20 && value < 0x7F) text += std::string(" = '") + static_cast<char>(value) + "'";
  if (value >= 0 && value <= 0xFFFF && !watch.compiled->IsByte()) {
    if (const Symbol* name = Symbols().Preferred(static_cast<int>(value))) {
      text += " = " + name->name;
    }
  }
  return text;
}

std::optional<WatchTarget> WatchList::TargetOf(std::string_view text) {
  text = Trimmed(text);
  int bytes = 1;
  if (text.size() > 1 && (text[0] == 'W' || text[0] == 'w') && ParenthesesEnclose(text.substr(1))) {
    text.remove_prefix(1);
    bytes = 2;
  } else if (!ParenthesesEnclose(text)) {
    return std::nullopt;
  }
  auto address = Expression::Compile(text.substr(1, text.size() - 2));
  if (!std::holds_alternative<Expression>(address)) return std::nullopt;
  return WatchTarget{std::get<Expression>(std::move(address)), bytes};
}

std::string WatchList::Write(std::size_t index, std::string_view text, void (*write)(int, int)) {
  if (index >= watches_.size()) return "no such watch";
  const std::optional<WatchTarget> target = TargetOf(watches_[index].text);
  if (!target) return "'" + watches_[index].text + "' is no byte or word of memory";
  auto compiled = Expression::Compile(Trimmed(text));
  if (const auto* error = std::get_if<ExpressionError>(&compiled)) return ErrorText(*error);
  const ExpressionValue value = std::get<Expression>(compiled).Evaluate();
  if (!value.ok()) return ErrorText(value);
  const std::int64_t limit = target->bytes == 1 ? 0xFF : 0xFFFF;
  // Signed and unsigned spellings both fit: -128 to 255 for a byte, -32768 to 65535 for a word.
  if (value.value < -(limit + 1) / 2 || value.value > limit) {
    return "'" + std::string(Trimmed(text)) + "' does not fit in a " +
           (target->bytes == 1 ? "byte" : "word");
  }
  // The address is settled before the first write, since an expression that reads memory could
  // change under it.
  const ExpressionValue address = target->address.Evaluate();
  if (!address.ok()) return ErrorText(address);
  // Low byte first, wrapping at the top: 0x1234 written at 0xFFFF puts 0x34 there and 0x12 at
  // 0x0000.
  for (int n = 0; n < target->bytes; ++n) {
    write(static_cast<int>((address.value + n) & 0xFFFF),
          static_cast<int>((value.value >> (8 * n)) & 0xFF));
  }
  Update(WatchUpdate::kPaused);
  return "";
}

std::vector<std::string> WatchList::Texts() const {
  std::vector<std::string> texts;
  for (const Watch& watch : watches_) texts.push_back(watch.text);
  return texts;
}

void WatchList::SetTexts(const std::vector<std::string>& texts) {
  watches_.clear();
  for (const std::string& text : texts) Add(text);
}
