/*
 * Keeps the source lines, functions, variables and structs of a program and answers which line or
 * function an address belongs to. Readers fill it with the Add methods, then Finish sorts the
 * records and works out where each line and function ends; searches by address rely on that order
 * and those ends, so Finish must come first. Files, modules and functions are known by their
 * index, which stays the same as more are added. The functions at the end turn addresses into text
 * for display, from the one shared table that Lines returns.
 */
#include "host/examine/LineTable.h"

#include <algorithm>
#include <climits>

namespace {

// The place of a kind's list in byKind_; Finish relies on C being 0.
int Index(SourceKind kind) {
  return kind == SourceKind::kC ? 0 : 1;
}

std::string_view LastPart(std::string_view name) {
  const std::size_t slash = name.find_last_of("/\\");
  return slash == std::string_view::npos ? name : name.substr(slash + 1);
}

}  // namespace

// The generation is carried over the reset and raised by one, so a number noted before differs
// from the one after. Indices and pointers taken earlier no longer hold.
void LineTable::Clear() {
  const unsigned generation = generation_ + 1;
  *this = LineTable();
  generation_ = generation;
}

int LineTable::AddFile(std::string name, SourceKind kind) {
  // A name already there with the same kind gives its old index; the same name as C and as
  // assembly makes two files.
  for (std::size_t i = 0; i < files_.size(); ++i) {
    if (files_[i].name == name && files_[i].kind == kind) return static_cast<int>(i);
  }
  SourceFile file;
  file.name = std::move(name);
  file.kind = kind;
  files_.push_back(std::move(file));
  return static_cast<int>(files_.size() - 1);
}

int LineTable::AddModule(std::string_view name) {
  for (std::size_t i = 0; i < modules_.size(); ++i) {
    if (modules_[i] == name) return static_cast<int>(i);
  }
  modules_.emplace_back(name);
  return static_cast<int>(modules_.size() - 1);
}

void LineTable::AddRecord(LineRecord record) {
  records_.push_back(record);
}

int LineTable::AddFunction(CFunction function) {
  for (std::size_t i = 0; i < functions_.size(); ++i) {
    if (functions_[i].name == function.name && functions_[i].module == function.module) {
      CFunction& known = functions_[i];
      // A negative address means not known and never overwrites a known one, so a record with only
      // the last line and one with only the start add up to a whole function, in either order.
      if (function.start >= 0) known.start = function.start;
      if (function.last >= 0) known.last = function.last;
      return static_cast<int>(i);
    }
  }
  functions_.push_back(std::move(function));
  return static_cast<int>(functions_.size() - 1);
}

void LineTable::AddVariable(CVariable variable) {
  variables_.push_back(std::move(variable));
}

void LineTable::AddStruct(CStruct type) {
  structs_.push_back(std::move(type));
}

const CStruct* LineTable::Struct(std::string_view name) const {
  // When two structs share a name, the first one added is found. The pointer holds only until
  // another struct is added.
  for (const CStruct& type : structs_) {
    if (type.name == name) return &type;
  }
  return nullptr;
}

// The steps build on each other: sorted records, then the lists by kind, then line ends, then
// function ends, which look lines up through At. All of it is worked out afresh, so records may be
// added later if Finish is called again.
void LineTable::Finish() {
  // One record for each address, line and kind; in address order, a file's records keeping
  // the order the table gave them.
  std::stable_sort(records_.begin(), records_.end(),
                   [](const LineRecord& a, const LineRecord& b) { return a.address < b.address; });
  records_.erase(std::unique(records_.begin(), records_.end(),
                             [](const LineRecord& a, const LineRecord& b) {
                               return a.address == b.address && a.file == b.file &&
                                      a.line == b.line && a.kind == b.kind;
                             }),
                 records_.end());
  for (auto& list : byKind_) list.clear();
  // The lists hold positions in records_, so they are built only after sorting and erasing, and
  // are themselves in address order.
  for (std::size_t i = 0; i < records_.size(); ++i) {
    byKind_[Index(records_[i].kind)].push_back(i);
  }
  for (int kind = 0; kind < 2; ++kind) {
    const std::vector<std::size_t>& list = byKind_[kind];
    for (std::size_t k = 0; k < list.size(); ++k) {
      LineRecord& record = records_[list[k]];
      int end = INT_MAX;
      // Skips records at the same address, so they share an end: for C lines at C010, C010 and
      // C01E the first two both end at C01E.
      for (std::size_t next = k + 1; next < list.size(); ++next) {
        if (records_[list[next]].address > record.address) {
          end = records_[list[next]].address;
          break;
        }
      }
      if (kind == 0) {
        // The next assembly line of another module: the C line's code has ended.
        for (std::size_t i = list[k] + 1; i < records_.size() && records_[i].address < end; ++i) {
          if (records_[i].kind == SourceKind::kAssembly && records_[i].module != record.module &&
              records_[i].address > record.address) {
            end = records_[i].address;
            break;
          }
        }
      }
      // Nothing follows to mark an end, so the line is given one byte.
      record.end = end == INT_MAX ? record.address + 1 : end;
    }
  }
  // A function ends after the code of its last line; where the table does not say which
  // line that is (SDCC leaves it out of some functions), where the next function starts or,
  // for the last, where the last C line ends.
  for (CFunction& function : functions_) {
    // A function whose start is not known gets no end; FunctionAt passes over it too.
    if (function.start < 0) continue;
    if (function.last >= 0) {
      // If the last line starts at C0B0 and its code runs up to C0B4, the function ends at C0B4;
      // with no C line there it ends at C0B1. It always holds at least its first byte.
      const LineRecord* last = At(function.last, SourceKind::kC);
      function.end = last != nullptr ? std::max(last->end, function.last + 1) : function.last + 1;
      function.end = std::max(function.end, function.start + 1);
      continue;
    }
    int next = INT_MAX;
    for (const CFunction& other : functions_) {
      // The nearest start above this one; INT_MAX remains when this is the highest function.
      if (other.start > function.start) next = std::min(next, other.start);
    }
    function.end = function.start + 1;
    for (const std::size_t i : byKind_[0]) {
      const LineRecord& record = records_[i];
      if (record.address >= function.start && record.address < next) {
        // A line that runs past the next function's start is cut there, so that the two do not
        // overlap.
        function.end = std::max(function.end, std::min(record.end, next));
      }
    }
  }
}

int LineTable::FindFile(std::string_view name) const {
  if (name.empty()) return -1;
  // Each pass goes over all files before a looser one is tried, so an exact name wins over an
  // earlier file that only ends the same way. The passes take the whole name, then the name
  // without its directory, then a trailing part of the path. That part must follow a slash, so
  // "ul.c" does not find "mul.c".
  for (int pass = 0; pass < 3; ++pass) {
    for (std::size_t i = 0; i < files_.size(); ++i) {
      const std::string_view known = files_[i].name;
      const bool match = pass == 0   ? known == name
                         : pass == 1 ? LastPart(known) == name
                                     : known.size() > name.size() &&
                                           known.substr(known.size() - name.size()) == name &&
                                           (known[known.size() - name.size() - 1] == '/' ||
                                            known[known.size() - name.size() - 1] == '\\');
      if (match) return static_cast<int>(i);
    }
    // The path given may be longer than the table's name for it (./src/mul.c for mul.c).
    if (pass == 2) {
      for (std::size_t i = 0; i < files_.size(); ++i) {
        const std::string_view known = files_[i].name;
        if (name.size() > known.size() && name.substr(name.size() - known.size()) == known &&
            (name[name.size() - known.size() - 1] == '/' ||
             name[name.size() - known.size() - 1] == '\\')) {
          return static_cast<int>(i);
        }
      }
    }
  }
  return -1;
}

const LineRecord* LineTable::LineAt(int address) const {
  // C comes first; assembly answers only where no C line covers the address.
  const LineRecord* record = At(address, SourceKind::kC);
  return record != nullptr ? record : At(address, SourceKind::kAssembly);
}

const LineRecord* LineTable::At(int address, SourceKind kind) const {
  const std::vector<std::size_t>& list = byKind_[Index(kind)];
  // Finds the first record that starts above the address; the one before it is the last to start
  // at or below. With starts C010 and C01E, address C020 steps back to C01E.
  auto after = std::upper_bound(list.begin(), list.end(), address,
                                [&](int a, std::size_t i) { return a < records_[i].address; });
  // Of several records at one start the last holds the code; the others are empty.
  while (after != list.begin()) {
    const LineRecord& record = records_[*--after];
    if (record.end <= record.address) continue;
    // An address past the record's end lies in a gap and has no line, as happens after a C line
    // that another module's code cut short.
    return address < record.end ? &record : nullptr;
  }
  return nullptr;
}

const LineRecord* LineTable::StartingAt(int address, SourceKind kind) const {
  const LineRecord* record = At(address, kind);
  return record != nullptr && record->address == address ? record : nullptr;
}

// One line may have code in several places, so all its addresses are given, in rising order and
// each once.
std::vector<int> LineTable::AddressesOf(int file, int line) const {
  std::vector<int> addresses;
  for (const LineRecord& record : records_) {
    if (record.file == file && record.line == line) addresses.push_back(record.address);
  }
  std::sort(addresses.begin(), addresses.end());
  addresses.erase(std::unique(addresses.begin(), addresses.end()), addresses.end());
  return addresses;
}

std::pair<int, int> LineTable::NearestLines(int file, int line) const {
  int before = 0;
  int after = 0;
  for (const LineRecord& record : records_) {
    if (record.file != file) continue;
    if (record.line < line && record.line > before) before = record.line;
    if (record.line > line && (after == 0 || record.line < after)) after = record.line;
  }
  return {before, after};
}

int LineTable::FunctionAt(int address) const {
  for (std::size_t i = 0; i < functions_.size(); ++i) {
    const CFunction& function = functions_[i];
    // The end is exclusive, so an address where one function stops and the next starts belongs to
    // the next.
    if (function.start >= 0 && address >= function.start && address < function.end) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

LineTable& Lines() {
  // Made at the first call and shared by all callers.
  static LineTable table;
  return table;
}

std::string LineName(const LineTable& table, const LineRecord& record) {
  return table.Files()[record.file].name + ":" + std::to_string(record.line);
}

std::string_view LineText(const LineTable& table, const LineRecord& record) {
  const std::vector<std::string>& text = table.Files()[record.file].text;
  // Lines count from 1 and the vector from 0. A file whose text is not loaded, or is shorter than
  // the record claims, gives an empty view. Otherwise the view points into the table and lasts
  // only as long as that text.
  if (record.line < 1 || record.line > static_cast<int>(text.size())) return {};
  return text[record.line - 1];
}

namespace {

std::string ShownLine(const LineTable& table, const LineRecord& record) {
  std::string_view text = LineText(table, record);
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  // Gives "mul.c:8  r += n;" with the indentation removed, or just "mul.c:8" when there is no
  // text.
  std::string line = LineName(table, record);
  if (!text.empty()) line.append("  ").append(text);
  return line;
}

}  // namespace

std::string SourceLineOf(int address) {
  const LineTable& table = Lines();
  // Any address within a line's code finds it, whereas SourceLinesAt answers only at a line's
  // first address.
  const LineRecord* record = table.LineAt(address);
  return record != nullptr ? ShownLine(table, *record) : "";
}

std::vector<std::string> SourceLinesAt(int address, SourceLines which) {
  std::vector<std::string> shown;
  const LineTable& table = Lines();
  if (which == SourceLines::kNone || table.Records().empty()) return shown;
  // C lines are listed before the assembly lines of the same address.
  for (const SourceKind kind : {SourceKind::kC, SourceKind::kAssembly}) {
    if ((kind == SourceKind::kC && which == SourceLines::kAssembly) ||
        (kind == SourceKind::kAssembly && which == SourceLines::kC)) {
      continue;
    }
    // Every line that starts here: a C line that made no code of its own ("{") shares its
    // address with the next.
    const LineRecord* record = table.StartingAt(address, kind);
    // The search by address is quick, so an address in the middle of a line skips the pass over
    // all records below.
    if (record == nullptr) continue;
    std::vector<const LineRecord*> starting;
    for (const LineRecord& other : table.Records()) {
      if (other.address == address && other.kind == kind) starting.push_back(&other);
    }
    // Records at one address keep the order in which they were added, so they are put in line
    // order for display.
    std::sort(starting.begin(), starting.end(),
              [](const LineRecord* a, const LineRecord* b) { return a->line < b->line; });
    for (const LineRecord* each : starting) shown.push_back(ShownLine(table, *each));
  }
  return shown;
}
