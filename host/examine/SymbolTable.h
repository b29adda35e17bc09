// Names from the assembler: each name stands for a 16-bit value, an address or a constant.
//
// A name is a label or a constant. The assembler's symbol file does not say which, so the
// reader (host/examine/SymbolFile.h) follows the usual convention: a name in capitals
// (BEST_COLUMN, STACK_TOP) is a constant, a name with a small letter (GameLoop, lives) a
// label; a file whose names are all in capitals is read as all labels. A listing gives a
// label line only to labels, and an operand prefers a label to a constant.
//
// Several names may share one value (ProgramEntry, PROGRAM_START and STACK_TOP are all
// C000). Every one of them is found by name; for the value, Preferred() gives the first
// label added with it, or the first constant when no label has it, and Labels() all its
// labels in the order they were added. Names are case-sensitive, as the assembler's are.
//
// Symbols() is the table both programs use: the disassembler, the trace, the address boxes
// and expressions read names from it. It starts empty; LoadSymbols (host/examine/SymbolFile.h)
// fills it.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

struct Symbol {
  std::string name;
  int value = 0;  // 0..0xFFFF
  bool label = true;
};

class SymbolTable {
 public:
  enum class Added {
    kNew,       // a name not seen before
    kSame,      // the name again with the same value: nothing changes
    kConflict,  // the name again with another value: the first value stays
  };
  Added Add(std::string name, int value, bool label);
  void Clear();

  bool Empty() const { return symbols_.empty(); }
  std::size_t Size() const { return symbols_.size(); }
  // In the order they were added.
  const std::vector<Symbol>& All() const { return symbols_; }

  // The symbol of that exact name, or nullptr.
  const Symbol* Find(std::string_view name) const;
  // A name that differs from `name` only in the case of its letters, for a "did you mean";
  // nullptr when there is none.
  const Symbol* FindIgnoringCase(std::string_view name) const;

  // The name to show for the value (see above), or nullptr when nothing has it.
  const Symbol* Preferred(int value) const;
  // Every label with the value, in the order they were added.
  std::vector<const Symbol*> Labels(int value) const;
  // The preferred name of the highest value from value - maxBelow up to value (a name and an
  // offset into what it names: rocks+5), or nullptr.
  const Symbol* PreferredAtOrBelow(int value, int maxBelow) const;
  // The first label of the highest labelled value from value - maxBelow up to value, or
  // nullptr: the routine or loop an instruction address lies in.
  const Symbol* LabelAtOrBelow(int value, int maxBelow) const;

 private:
  std::vector<Symbol> symbols_;
  std::map<std::string, std::size_t, std::less<>> byName_;
  std::multimap<int, std::size_t> byValue_;  // equal values keep the order they were added in
};

SymbolTable& Symbols();

// The spelling of a name, as the assembler has it: a letter, '_', '?', '@' or '.', then any
// of those or digits.
bool IsNameStart(char c);
bool IsNamePart(char c);
bool IsName(std::string_view text);

// The words that operands and expressions read as registers or conditions, in any case
// (A, HL, IXH, NZ, PO, F.Z, ...): no symbol may be called so.
bool IsReservedName(std::string_view text);
