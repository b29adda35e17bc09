/*
 * Turns SDCC debug records into entries of a line table, one line at a time. ReadCdbText trims
 * each line and passes it to a CdbReader, which picks a handler by the record's letter; the
 * handlers cut the text with Split, ReadScoped and ReadType and add what they find to the table. A
 * function's address and its own record may come in either order, so each handler looks for what
 * the other has left. Variables in memory wait in a list until every line is read, because their
 * addresses stand in other records, so the reader's Finish must run after the last line. A record
 * that cannot be used gives a warning and reading goes on.
 */
#include "host/examine/CdbFile.h"

#include <map>
#include <optional>

#include "host/examine/AddressText.h"
#include "host/examine/FileWarnings.h"
#include "host/examine/LineTable.h"
#include "host/examine/TextLines.h"

namespace {

// More than nine digits are refused, so the value cannot overflow an int: 999999999 is the largest
// result. Empty text and a sign are refused too.
std::optional<int> Decimal(std::string_view text) {
  if (text.empty() || text.size() > 9) return std::nullopt;
  int value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

// "-4" gives -4; a lone "-" leaves Decimal an empty text and so gives nullopt.
std::optional<int> SignedDecimal(std::string_view text) {
  if (!text.empty() && text[0] == '-') {
    const std::optional<int> value = Decimal(text.substr(1));
    return value ? std::optional<int>(-*value) : std::nullopt;
  }
  return Decimal(text);
}

// The fields of text between the separators.
std::vector<std::string_view> Split(std::string_view text, char separator) {
  // The fields are views into text, so they must not outlive it. Empty fields are kept, as callers
  // count positions: "a,,b" gives "a", "" and "b", and an empty text gives one empty field.
  std::vector<std::string_view> fields;
  std::size_t start = 0;
  // The loop runs one step past the last character so that the field after the last separator is
  // stored as well.
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == separator) {
      fields.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  return fields;
}

// "({2}DG,SC:U)" at the start of text: the type, and text moved past it.
std::optional<CType> ReadType(std::string_view& text) {
  // For "({2}DG,SC:U)" the size is 2 and the chain is pointer, char, outermost first; the kind is
  // the front of the chain, a pointer, and isUnsigned tells of the char at its end.
  if (text.size() < 4 || text[0] != '(' || text[1] != '{') return std::nullopt;
  const std::size_t close = text.find('}');
  const std::size_t end = text.find(')');
  if (close == std::string_view::npos || end == std::string_view::npos || end < close) {
    return std::nullopt;
  }
  CType type;
  const std::optional<int> size = Decimal(text.substr(2, close - 2));
  if (!size) return std::nullopt;
  type.size = *size;
  std::string_view chain = text.substr(close + 1, end - close - 1);
  // The caller's view moves here, before the chain is checked, so it has moved even when a bad
  // item then gives nullopt. Callers give up on the record in that case.
  text.remove_prefix(end + 1);
  const std::size_t colon = chain.rfind(':');
  // The sign follows the last colon and belongs to the whole chain; it is cut off first, or the
  // last item would be read as "SC:U" and match no base type.
  if (colon != std::string_view::npos) {
    type.isUnsigned = chain.substr(colon + 1) == "U";
    chain = chain.substr(0, colon);
  }
  using Kind = CType::Kind;
  for (const std::string_view item : Split(chain, ',')) {
    if (item.size() < 2) return std::nullopt;
    if (item[0] == 'D') {
      if (item[1] == 'A') {
        // "DA4d" has its count between the two letters and the closing d: substr(2, 1) is "4". A
        // bare "DA" leaves an empty count, which Decimal refuses.
        const std::optional<int> count = Decimal(item.substr(2, item.size() - 3));
        if (!count || item.back() != 'd') return std::nullopt;
        // Only an outermost array sets count. For "DA3d,DA4d,SC" it is 3, and the inner 4 is
        // checked but not kept; for a pointer to an array count is left alone.
        if (type.chain.empty()) type.count = *count;
        type.chain.push_back(Kind::kArray);
      } else if (item[1] == 'F') {
        type.chain.push_back(Kind::kFunction);
      } else {
        type.chain.push_back(Kind::kPointer);  // generic, code, data, ... pointers
      }
      continue;
    }
    if (item[0] != 'S') return std::nullopt;
    const std::string_view base = item.substr(1);
    Kind kind = Kind::kInt;
    if (base == "C") {
      kind = Kind::kChar;
    } else if (base == "S") {
      kind = Kind::kShort;
    } else if (base == "I") {
      kind = Kind::kInt;
    } else if (base == "L") {
      kind = Kind::kLong;
    } else if (base == "LL" || base == "Q") {
      kind = Kind::kLongLong;
    } else if (base == "F") {
      kind = Kind::kFloat;
    } else if (base == "V") {
      kind = Kind::kVoid;
    } else if (base == "X" || base == "B" || base[0] == 'B') {
      // A bit's base may have more text after the B, so its first letter decides. Base is never
      // empty here, since items shorter than two characters were refused above.
      kind = Kind::kBit;
    } else if (base[0] == 'T') {
      kind = Kind::kStruct;
      type.structName = std::string(base.substr(1));
    } else {
      return std::nullopt;
    }
    type.chain.push_back(kind);
  }
  if (type.chain.empty()) return std::nullopt;
  type.kind = type.chain.front();
  return type;
}

// "G$name$0_0$0", "Fmul$name$0_0$0", "Lmul.sum$n$1_0$4": the scope (G, the file, or the
// function a local belongs to), the name, and the key an L: record repeats.
struct Scoped {
  char scope = 'G';
  std::string module;    // F: the file's module; L: the module, where the table gives it
  std::string function;  // L: the function
  std::string name;
  std::string key;  // the whole, for an L: record of the same variable
};

std::optional<Scoped> ReadScoped(std::string_view text) {
  if (text.empty()) return std::nullopt;
  Scoped scoped;
  scoped.scope = text[0];
  // The scope letter is dropped before the split, so "G$total$0_0$0" gives an empty first part and
  // then "total", while "Fmul$pt" gives "mul" and "pt".
  const std::vector<std::string_view> parts = Split(text.substr(1), '$');
  if (parts.size() < 2) return std::nullopt;
  if (scoped.scope == 'L') {
    // The last dot parts module from function: "mul.sum" is function sum in module mul. With no
    // dot the whole is the function and module stays empty.
    const std::size_t dot = parts[0].rfind('.');
    if (dot != std::string_view::npos) scoped.module = std::string(parts[0].substr(0, dot));
    scoped.function =
        std::string(dot == std::string_view::npos ? parts[0] : parts[0].substr(dot + 1));
  } else if (scoped.scope == 'F') {
    // G names and the S names of struct fields have nothing between the letter and the first $;
    // text there means that this is no such name.
    scoped.module = std::string(parts[0]);
  } else if ((scoped.scope != 'G' && scoped.scope != 'S') || !parts[0].empty()) {
    return std::nullopt;
  }
  scoped.name = std::string(parts[1]);
  if (scoped.name.empty()) return std::nullopt;
  scoped.key = std::string(text);
  return scoped;
}

// The key an L: record and an S: record share: the scope and the name, without the level and
// block that SDCC writes differently in the two ("G$total$0_0$0" and "G$total$0$0").
std::string Key(std::string_view text) {
  // Cuts at the second $, so both spellings become "G$total". With fewer than two $ signs second
  // is npos and the whole text is the key.
  const std::size_t first = text.find('$');
  const std::size_t second = first == std::string_view::npos ? first : text.find('$', first + 1);
  return std::string(text.substr(0, second));
}

// Holds what must be remembered from one record to the next: the current module, the addresses
// seen so far and the variables still waiting for one. Line is called for each line in file order,
// then Finish once. It keeps references to the table and the warnings, so both must outlive it.
class CdbReader {
 public:
  CdbReader(const std::string& fileName, LineTable& table, std::vector<std::string>& warnings)
      : table_(table), warn_(fileName, warnings) {}

  void Line(int number, std::string_view line) {
    number_ = number;
    if (line.size() < 2 || line[1] != ':') return Warn("not a debug record");
    const std::string_view body = line.substr(2);
    switch (line[0]) {
      // Stays in force for the C lines that follow, until the next M: record.
      case 'M': module_ = table_.AddModule(body); return;
      case 'L': return Location(body);
      case 'F': return Function(body);
      case 'S': return Symbol(body);
      case 'T': return Struct(body);
      default: return;  // other records say nothing a debugger here shows
    }
  }

  void Finish() {
    // A variable in memory has its address from the L: record of its name.
    for (PendingVariable& pending : pending_) {
      const auto at = addresses_.find(pending.key);
      if (at == addresses_.end()) {
        pending.variable.home = CVariable::Home::kNone;
      } else {
        pending.variable.offset = at->second;
      }
      table_.AddVariable(std::move(pending.variable));
    }
    warn_.Finish();
  }

 private:
  void Warn(const std::string& what) { warn_.At(number_, what); }

  std::optional<int> Address(std::string_view text) {
    const std::optional<int> address = ParseAddress(text);
    if (!address) Warn("'" + std::string(text) + "' is not an address");
    return address;
  }

  void Location(std::string_view body) {
    // The address follows the last colon; everything before it names the line or the symbol.
    const std::size_t colon = body.rfind(':');
    if (colon == std::string_view::npos || body.size() < 3) return Warn("no address");
    const std::optional<int> address = Address(body.substr(colon + 1));
    if (!address) return;
    const std::string_view what = body.substr(0, colon);
    if (what.substr(0, 2) == "C$" || what.substr(0, 2) == "A$") {
      const std::vector<std::string_view> parts = Split(what.substr(2), '$');
      // For "C$mul.c$8$2_0$3" the parts after the prefix are "mul.c", "8", "2_0" and "3"; only the
      // file and the line are used. Line numbers start at 1, so 0 is refused.
      const std::optional<int> line = parts.size() >= 2 ? Decimal(parts[1]) : std::nullopt;
      if (!line || *line < 1 || parts[0].empty()) return Warn("not a line record");
      LineRecord record;
      record.address = *address;
      record.line = *line;
      if (what[0] == 'C') {
        record.kind = SourceKind::kC;
        record.file = table_.AddFile(std::string(parts[0]), SourceKind::kC);
        // With no M: record read yet, the module is named after the file, so "src/mul.c" gives
        // mul. LineTable::Finish compares modules to end a C line's code, so C and assembly lines
        // of one module must get the same index.
        record.module = module_ < 0 ? table_.AddModule(Stem(parts[0])) : module_;
      } else {
        record.kind = SourceKind::kAssembly;
        record.file = table_.AddFile(std::string(parts[0]), SourceKind::kAssembly);
        // An assembly record gives the module's name where a C record gives the file's, so one
        // text serves as both.
        record.module = table_.AddModule(parts[0]);
      }
      table_.AddRecord(record);
      return;
    }
    // A leading X marks a function's last line; the rest is an ordinary scoped name. AddFunction
    // joins it to the function of the same name and module if that is already there.
    const bool last = what[0] == 'X';
    const std::optional<Scoped> scoped = ReadScoped(last ? what.substr(1) : what);
    if (!scoped) return Warn("not a line or a name record");
    if (last) {
      CFunction function;
      function.name = scoped->name;
      function.module = scoped->scope == 'F' ? scoped->module : "";
      function.last = *address;
      table_.AddFunction(std::move(function));
      return;
    }
    // The record does not say whether the name is a variable or a function, so its address is kept
    // for both uses: Finish looks here for variables, Function looks in starts_.
    addresses_[Key(what)] = *address;
    // A function's start: it is one when the table has its F: record, or will have.
    starts_[Key(what)] = *address;
    // Covers a function that is already in the table; one whose F: record comes later takes its
    // start from starts_.
    for (CFunction& function : table_.Functions()) {
      if (KeyOf(function) == Key(what)) function.start = *address;
    }
  }

  static std::string Stem(std::string_view file) {
    // The directory goes first, so that a dot in it, as in "./mul", is not taken for the
    // extension's.
    const std::size_t slash = file.find_last_of("/\\");
    if (slash != std::string_view::npos) file.remove_prefix(slash + 1);
    return std::string(file.substr(0, file.rfind('.')));
  }

  // Must spell the name just as Key does, "G$sum" or "Fmul$sum", or a function would never meet
  // its address.
  static std::string KeyOf(const CFunction& function) {
    return function.module.empty() ? "G$" + function.name
                                   : "F" + function.module + "$" + function.name;
  }

  void Function(std::string_view body) {
    // The name ends at the type's bracket; the type and the fields after it are not read.
    const std::size_t open = body.find('(');
    const std::optional<Scoped> scoped =
        ReadScoped(open == std::string_view::npos ? body : body.substr(0, open));
    if (!scoped || scoped->scope == 'L') return Warn("not a function record");
    CFunction function;
    function.name = scoped->name;
    function.module = scoped->scope == 'F' ? scoped->module : "";
    const auto start = starts_.find(Key(scoped->key));
    if (start != starts_.end()) function.start = start->second;
    table_.AddFunction(std::move(function));
  }

  void Symbol(std::string_view body) {
    const std::size_t open = body.find('(');
    if (open == std::string_view::npos) return Warn("no type");
    const std::optional<Scoped> scoped = ReadScoped(body.substr(0, open));
    std::string_view rest = body.substr(open);
    const std::optional<CType> type = ReadType(rest);
    if (!scoped || !type) return Warn("not a symbol record");
    // Tests the outermost type only, so a pointer to a function is kept as a variable.
    if (type->kind == CType::Kind::kFunction) return;  // the F: record says it
    // The compiler's own spill locations ("sloc0") are no variable of the program.
    if (scoped->name.rfind("sloc", 0) == 0) return;
    if (rest.empty() || rest[0] != ',') return Warn("no home after the type");
    const std::vector<std::string_view> fields = Split(rest.substr(1), ',');
    CVariable variable;
    variable.name = scoped->name;
    variable.type = *type;
    // Done at once, even for variables that wait for an address, as the table's function index
    // stays the same when more functions are added.
    if (scoped->scope == 'L') variable.function = FunctionIndex(scoped->function, scoped->module);
    if (fields.empty()) return Warn("no home after the type");
    if (fields[0] == "R") {
      variable.home = CVariable::Home::kRegisters;
      // The split at commas also cuts "[l,h]" into "[l" and "h]", so the list is taken again from
      // the uncut text between the brackets.
      const std::size_t open = rest.find('[');
      const std::size_t close = rest.find(']');
      if (open == std::string_view::npos || close == std::string_view::npos || close < open) {
        return Warn("a register home without its registers");
      }
      const std::string_view list = rest.substr(open + 1, close - open - 1);
      // Split gives one empty field for an empty list, which IsRegister would refuse, so the
      // variable would be lost with a warning.
      if (!list.empty()) {
        for (const std::string_view reg : Split(list, ',')) {
          if (!IsRegister(reg)) return Warn("'" + std::string(reg) + "' is not a register");
          variable.registers.emplace_back(reg);
        }
      }
      // An empty list: the variable was kept nowhere (optimised away).
      if (variable.registers.empty()) variable.home = CVariable::Home::kNone;
    } else if (fields[0] == "B") {
      // "B,1,-2" gives the offset -2, a local below IX; the field between is not used.
      const std::optional<int> offset =
          fields.size() >= 3 ? SignedDecimal(fields[2]) : std::nullopt;
      if (!offset) return Warn("a stack home without its offset");
      variable.home = CVariable::Home::kStack;
      variable.offset = *offset;
    } else {
      variable.home = CVariable::Home::kMemory;
      pending_.push_back({Key(scoped->key), std::move(variable)});
      return;
    }
    table_.AddVariable(std::move(variable));
  }

  // The first function in table order that has the name and is either global or of this module is
  // taken. When none is there yet, a global entry is made, which a later F: record of the same
  // global fills in through AddFunction without moving it.
  int FunctionIndex(const std::string& name, const std::string& module) {
    // Globals first in the table's own order; a static function of the module otherwise.
    const std::vector<CFunction>& functions = table_.Functions();
    for (std::size_t i = 0; i < functions.size(); ++i) {
      if (functions[i].name == name &&
          (functions[i].module.empty() || functions[i].module == module)) {
        return static_cast<int>(i);
      }
    }
    CFunction function;
    function.name = name;
    return table_.AddFunction(std::move(function));
  }

  static bool IsRegister(std::string_view name) {
    static constexpr std::string_view kNames[] = {"a", "b",   "c",   "d",   "e",  "h",
                                                  "l", "iyl", "iyh", "ixl", "ixh"};
    for (const std::string_view known : kNames) {
      if (name == known) return true;
    }
    return false;
  }

  // Reads the fields one after another, each pass cutting its field off rest. Any field that
  // cannot be read drops the whole struct, as AddStruct is reached only when rest is empty.
  void Struct(std::string_view body) {
    const std::size_t open = body.find('[');
    if (open == std::string_view::npos || body.back() != ']') return Warn("not a struct record");
    const std::optional<Scoped> scoped = ReadScoped(body.substr(0, open));
    if (!scoped) return Warn("not a struct record");
    CStruct type;
    type.name = scoped->name;
    // Takes what lies between the outer brackets; the 2 stands for the opening and the closing
    // one.
    std::string_view rest = body.substr(open + 1, body.size() - open - 2);
    while (!rest.empty()) {
      // ({OFFSET}S:S$name$0_0$0({SIZE}TYPE),Z,0,0)
      if (rest.size() < 4 || rest[0] != '(' || rest[1] != '{') return Warn("not a struct field");
      const std::size_t close = rest.find('}');
      const std::optional<int> offset =
          close == std::string_view::npos ? std::nullopt : Decimal(rest.substr(2, close - 2));
      if (!offset || rest.substr(close + 1, 2) != "S:") return Warn("not a struct field");
      // Skips "}S:", three characters, so that rest starts at the field's name, "S$x$0_0$0(".
      rest.remove_prefix(close + 3);
      const std::size_t typeOpen = rest.find('(');
      const std::optional<Scoped> field =
          typeOpen == std::string_view::npos ? std::nullopt : ReadScoped(rest.substr(0, typeOpen));
      // With no type bracket rest becomes empty, and ReadType then refuses it.
      rest.remove_prefix(typeOpen == std::string_view::npos ? rest.size() : typeOpen);
      const std::optional<CType> fieldType = ReadType(rest);
      if (!field || !fieldType) return Warn("not a struct field");
      type.fields.push_back({field->name, *offset, *fieldType});
      // ReadType has taken the type's own bracket, so the next one closes the field: ",Z,0,0)" is
      // dropped here.
      const std::size_t end = rest.find(')');
      if (end == std::string_view::npos) return Warn("not a struct field");
      rest.remove_prefix(end + 1);
    }
    table_.AddStruct(std::move(type));
  }

  // A variable in memory and the Key under which its address should turn up in addresses_.
  struct PendingVariable {
    std::string key;
    CVariable variable;
  };

  LineTable& table_;
  FileWarnings warn_;
  int number_ = 0;
  // -1 until the first M: record.
  int module_ = -1;
  std::map<std::string, int> addresses_;
  std::map<std::string, int> starts_;
  std::vector<PendingVariable> pending_;
};

}  // namespace

std::vector<std::string> ReadCdbText(std::string_view text, const std::string& fileName,
                                     LineTable& table) {
  std::vector<std::string> warnings;
  CdbReader reader(fileName, table, warnings);
  // Trailing carriage returns and spaces go first, because Struct tests the last character for the
  // closing bracket and Location reads an address up to the line's end.
  ForEachLine(text, [&](int number, std::string_view line) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.remove_suffix(1);
    if (line.empty()) return;
    reader.Line(number, line);
  });
  reader.Finish();
  return warnings;
}
