/*
 * Reads a z80asm listing line by line and turns it into address records and source text in the
 * line table. The listing does not number its lines, so the reader counts them itself on a stack
 * of open files, whose top is the file the current line belongs to. Markers starting with '#' open
 * and close files and end macros; the other lines carry an address, perhaps bytes, and the source.
 * What a source line says (macro, include or a macro's name) decides how the lines after it are
 * taken, so they must be read in order.
 */
#include "host/examine/ListingFile.h"

#include <cctype>

#include "host/examine/FileWarnings.h"
#include "host/examine/LineTable.h"
#include "host/examine/TextLines.h"

namespace {

constexpr std::size_t kSourceColumn = 24;

// The cast matters: isxdigit is undefined for a negative char, which a byte above 7F can be.
bool IsHex(char c) {
  return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}

std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

// The first word of a source line after its label, if any ("loop:\tcall twice" -> "call").
std::string_view Operation(std::string_view source, std::string_view* rest = nullptr) {
  // Takes the next blank-separated word off the front of `source`. What is left after the last
  // call becomes `rest`, so for "loop:\tcall twice" that is " twice". The results are views into
  // the caller's line and last no longer than it does.
  auto word = [&]() {
    while (!source.empty() && (source[0] == ' ' || source[0] == '\t')) source.remove_prefix(1);
    std::size_t end = 0;
    while (end < source.size() && source[end] != ' ' && source[end] != '\t') ++end;
    const std::string_view found = source.substr(0, end);
    source.remove_prefix(end);
    return found;
  };
  std::string_view first = word();
  if (!first.empty() && first.back() == ':') first = word();
  if (rest != nullptr) *rest = source;
  return first;
}

// A file's index in the table and the number of its line listed last, 0 before the first.
struct Open {
  int file;
  int line;
};

}  // namespace

std::vector<std::string> ReadListingText(std::string_view text, const std::string& fileName,
                                         LineTable& table) {
  std::vector<std::string> warnings;
  FileWarnings warn(fileName, warnings);
  std::vector<Open> files;  // the file being listed, the includes inside one another
  std::vector<std::string> macros;
  int expanding = 0;  // macro uses inside one another
  bool expansionHasCode = false;
  // The name from an include line, held until the next marker or line shows whether the included
  // file has any lines.
  std::string pendingInclude;
  const int module = table.AddModule(fileName);
  ForEachLine(text, [&](int number, std::string_view line) {
    if (line.empty()) return;
    if (line.rfind("# File ", 0) == 0) {
      std::string_view name = line.substr(7);
      while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
      files.push_back({table.AddFile(std::string(name), SourceKind::kAssembly), 0});
      return;
    }
    if (line.rfind("# End of file ", 0) == 0) {
      // An include whose end follows at once was never pushed, so there is nothing to pop.
      // Otherwise the name must match the innermost open file; a mismatch is warned of and leaves
      // the stack as it is.
      if (!pendingInclude.empty() && pendingInclude == line.substr(14)) {
        pendingInclude.clear();  // an empty file
      } else if (files.empty() || table.Files()[files.back().file].name != line.substr(14)) {
        warn.At(number, "the end of a file that was not started");
      } else {
        files.pop_back();
      }
      return;
    }
    if (line.rfind("# End of macro ", 0) == 0) {
      if (expanding > 0) --expanding;
      return;
    }
    if (line[0] == '#') return;
    if (line.size() < 4 || !IsHex(line[0]) || !IsHex(line[1]) || !IsHex(line[2]) ||
        !IsHex(line[3]) || (line.size() > 4 && line[4] != ' ' && line[4] != '\t')) {
      warn.At(number, "not a listing line (an address first)");
      return;
    }
    if (line.size() == 4) return;  // the address where assembly ended
    // The first line after an include belongs to the included file, whose count starts at 0. The
    // including file stays below it on the stack and goes on from its own count after the end
    // marker.
    if (!pendingInclude.empty()) {
      files.push_back({table.AddFile(pendingInclude, SourceKind::kAssembly), 0});
      pendingInclude.clear();
    }
    if (files.empty()) {
      warn.At(number, "a line before any '# File'");
      return;
    }
    // The four characters were checked to be hex digits above, so stoi cannot throw here.
    const int address = std::stoi(std::string(line.substr(0, 4)), nullptr, 16);
    const std::size_t tab = line.find('\t');
    const std::string_view bytes =
        line.substr(4, tab == std::string_view::npos ? std::string_view::npos : tab - 4);
    bool code = false;
    for (const char c : bytes) code = code || (c != ' ');
    std::string_view source;
    if (tab != std::string_view::npos) {
      std::size_t column = tab;
      std::size_t at = tab;
      // Steps over the padding tabs only, as further tabs are the source's own indentation. In
      // "c00d cd 06 c0\t\tloop:" the first tab is at column 13; the two tabs lead to 16 and then
      // 24, where the loop stops with `at` on "loop:". Bytes that reach past column 24 still have
      // one tab taken after them.
      do {
        if (at >= line.size() || line[at] != '\t') break;
        column = (column / 8 + 1) * 8;
        ++at;
      } while (column < kSourceColumn);
      source = line.substr(at);
    }
    // Takes off the one space the listing adds; other trailing blanks are the source's.
    if (!source.empty() && source.back() == ' ') source.remove_suffix(1);
    if (expanding > 0) {
      // A macro's line: the code of the line that used the macro.
      if (code && !expansionHasCode) {
        expansionHasCode = true;
        const Open& open = files.back();
        table.AddRecord({address, address, open.file, open.line, module, SourceKind::kAssembly});
      }
      return;
    }
    Open& open = files.back();
    ++open.line;
    std::vector<std::string>& lines = table.Files()[open.file].text;
    if (static_cast<int>(lines.size()) < open.line) lines.resize(open.line);
    lines[open.line - 1] = std::string(source);
    if (code) {
      table.AddRecord({address, address, open.file, open.line, module, SourceKind::kAssembly});
    }
    std::string_view operands;
    const std::string operation = Lower(Operation(source, &operands));
    if (operation == "macro") {
      std::string_view name = source;
      while (!name.empty() && (name[0] == ' ' || name[0] == '\t')) name.remove_prefix(1);
      // The name is what stands before the directive: "twice: macro" gives "twice".
      const std::size_t stop = name.find_first_of(": \t");
      macros.emplace_back(name.substr(0, stop));
    } else if (operation == "include") {
      const std::size_t first = operands.find('"');
      const std::size_t last = operands.rfind('"');
      if (first != std::string_view::npos && last > first) {
        pendingInclude = std::string(operands.substr(first + 1, last - first - 1));
      }
    } else {
      for (const std::string& macro : macros) {
        // Compared as spelled, unlike the directives above, which are lowered first. Only macros
        // defined earlier in the listing are known here.
        if (Operation(source) == macro) {
          ++expanding;
          expansionHasCode = false;
          break;
        }
      }
    }
  });
  warn.Finish();
  return warnings;
}
