// The debugger's watch list: expressions (host/debug/Expression.h) with their values, read
// again as often as the window likes, each value marked as changed: while the machine runs,
// where it differs from what it was at the last stop; at a stop and while it stays there,
// where the last run changed it (it differs from what it was at the stop before).
//
// A value is shown as "0x2A = 42", then as a character where it is a printable one ('*')
// and as a name where a name has it (GameLoop). A watch that is one byte or word of memory,
// (EXPR) or W(EXPR) as a whole, can be given a new value: the writes go through the caller's
// `write`, the window's journalled edit.
//
// The list is kept as its texts (Texts, SetTexts), for the settings of a program.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/debug/Expression.h"

struct Watch {
  std::string text;
  std::optional<Expression> compiled;  // none: `error` says why
  std::string error;
  ExpressionValue value;        // as read last
  std::int64_t atStop = 0;      // at the last stop
  std::int64_t beforeStop = 0;  // at the stop before it
  bool seen = false;            // the two hold values
  bool changed = false;
};

enum class WatchUpdate {
  kStop,     // the machine has come to rest
  kRunning,  // it runs on
  kPaused,   // it stands where it stopped (memory or registers may have been edited)
};

// The memory a watch names: `bytes` (1 or 2) from the address `address` evaluates to.
struct WatchTarget {
  Expression address;
  int bytes = 1;
};

class WatchList {
 public:
  const std::vector<Watch>& All() const { return watches_; }

  // Appends one; a text with an error is kept with its error shown as its value.
  void Add(std::string_view text);
  // A new text for watch `index`; "" removes it.
  void Set(std::size_t index, std::string_view text);
  void Remove(std::size_t index);
  void Clear() { watches_.clear(); }

  // Every value read again, and marked as above.
  void Update(WatchUpdate how);
  // Compiled again, for names read again.
  void Recompile();

  // "0x2A = 42 = '*'", or the error.
  static std::string ValueText(const Watch& watch);
  // The memory the text names as a whole, or nullopt.
  static std::optional<WatchTarget> TargetOf(std::string_view text);
  // Writes the value of `text` (an expression) into the memory watch `index` names; "" when
  // done, else why not.
  std::string Write(std::size_t index, std::string_view text, void (*write)(int, int));

  std::vector<std::string> Texts() const;
  void SetTexts(const std::vector<std::string>& texts);

 private:
  static void Compile(Watch& watch);
  std::vector<Watch> watches_;
};
