/*
 * Chooses which symbol files to read and loads their NAME EQU VALUE lines into the symbol table.
 * LoadSymbols remembers the two image names, empties the table, gets the list from
 * SymbolFilesToRead and passes each file through ReadSymbolFile and ReadSymbolText. ReloadSymbols
 * repeats this with the remembered names. The sources given to SetSymbolSources stay in force
 * between loads, so they must be set before the load that is to use them. An unusable line becomes
 * a warning, while an unreadable file throws FileIoError, which LoadSymbols records before going
 * on to the next file.
 */
#include "host/inspect/SymbolFile.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "host/inspect/AddressText.h"
#include "host/inspect/SymbolTable.h"
#include "host/inspect/UserSymbols.h"
#include "machine/FileIoError.h"
#include "machine/HostFiles.h"
#include "machine/HostPath.h"

namespace {

constexpr int kMaxWarningsPerFile = 10;

SymbolSources sources;
SymbolImages loaded;

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r';
}

// The next field of a line: its text, and the line moved past it and the blanks after it.
std::string_view NextField(std::string_view& line) {
  // The line must not start with a blank, or the field comes back empty; the caller strips leading
  // blanks first. "A  EQU 5" yields "A" and leaves "EQU 5".
  std::size_t end = 0;
  while (end < line.size() && !IsBlank(line[end])) ++end;
  const std::string_view field = line.substr(0, end);
  while (end < line.size() && IsBlank(line[end])) ++end;
  line.remove_prefix(end);
  return field;
}

// Exactly eight hex digits, such as 0012ABCD; ReadSymbolText drops these lines without a warning.
bool IsLocalLabel(std::string_view name) {
  if (name.size() != 8) return false;
  for (const char c : name) {
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

bool HasSmallLetter(std::string_view name) {
  for (const char c : name) {
    if (c >= 'a' && c <= 'z') return true;
  }
  return false;
}

struct Line {
  int number;
  std::string name;
  int value;
};

}  // namespace

std::vector<std::string> ReadSymbolText(std::string_view text, const std::string& fileName,
                                        SymbolTable& table) {
  std::vector<std::string> warnings;
  int refused = 0;
  auto warn = [&](int number, const std::string& what) {
    // Refusals are counted past the limit too, for the closing summary: 13 refused lines give ten
    // warnings and then "3 more lines".
    if (++refused <= kMaxWarningsPerFile) {
      warnings.push_back(fileName + ":" + std::to_string(number) + ": " + what);
    }
  };
  // Lines are held back until the whole file is read, because whether a name is a label depends on
  // the other names.
  std::vector<Line> lines;
  int number = 0;
  while (!text.empty()) {
    ++number;
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // The newline goes with its line; a last line without one takes all the remaining text, which
    // ends the loop.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    while (!line.empty() && IsBlank(line.front())) line.remove_prefix(1);
    if (line.empty() || line.front() == ';') continue;
    const std::string_view name = NextField(line);
    const std::string_view equ = NextField(line);
    const std::string_view value = NextField(line);
    // Setting bit 0x20 folds capitals to small letters, so EQU, Equ and equ all match.
    const bool isEqu = equ.size() == 3 && (equ[0] | 0x20) == 'e' && (equ[1] | 0x20) == 'q' &&
                       (equ[2] | 0x20) == 'u';
    // After the value only a comment may follow.
    if (!isEqu || value.empty() || (!line.empty() && line.front() != ';')) {
      warn(number, "not NAME EQU VALUE");
      continue;
    }
    if (IsLocalLabel(name)) continue;
    if (!IsName(name)) {
      warn(number, "'" + std::string(name) + "' is not a name");
      continue;
    }
    if (IsReservedName(name)) {
      warn(number, "'" + std::string(name) + "' is a register's or a condition's name");
      continue;
    }
    const std::optional<std::int64_t> parsed = ParseNumberText(value);
    if (!parsed || *parsed > 0xFFFF) {
      warn(number, "'" + std::string(value) + "' is not a number from 0 to 0FFFFH");
      continue;
    }
    lines.push_back({number, std::string(name), static_cast<int>(*parsed)});
  }
  // A file that writes every name in capitals gives no sign of which are constants.
  bool anySmall = false;
  for (const Line& line : lines) anySmall = anySmall || HasSmallLetter(line.name);
  for (Line& line : lines) {
    // With GameLoop and LIVES in one file, GameLoop is a label and LIVES is not; with only START
    // and LIVES, both are labels.
    const bool label = !anySmall || HasSmallLetter(line.name);
    // Copied because line.name is moved from in the next statement and the warning still needs the
    // name.
    const std::string name = line.name;
    if (table.Add(std::move(line.name), line.value, label) == SymbolTable::Added::kConflict) {
      warn(line.number, name + " has the value " + AssemblerNumber(table.Find(name)->value) +
                            " already; " + AssemblerNumber(line.value) + " is not used");
    }
  }
  if (refused > kMaxWarningsPerFile) {
    warnings.push_back(fileName + ": " + std::to_string(refused - kMaxWarningsPerFile) +
                       " more lines could not be used");
  }
  return warnings;
}

std::vector<std::string> ReadSymbolFile(const std::string& fileName, SymbolTable& table) {
  // One byte more than the limit, so that a file of exactly the limit can be told from a larger
  // one.
  const std::unique_ptr<unsigned char[]> buffer(new unsigned char[kMaxSymbolFileBytes + 1]);
  const std::size_t size =
      ReadFileStart(HostPath(fileName), fileName, buffer.get(), kMaxSymbolFileBytes + 1);
  if (size > kMaxSymbolFileBytes) {
    throw FileIoError(fileName, "larger than 4 MiB, not a symbol file");
  }
  return ReadSymbolText(std::string_view(reinterpret_cast<const char*>(buffer.get()), size),
                        fileName, table);
}

std::string SymbolFileBeside(const std::string& imageFileName) {
  if (imageFileName.empty()) return "";
  const std::size_t folder = imageFileName.find_last_of("/\\");
  const std::size_t start = folder == std::string::npos ? 0 : folder + 1;
  const std::size_t dot = imageFileName.rfind('.');
  // The dot must come after the first character of the file's own name. "games/quest.bin" gives
  // "games/quest.sym", but "games.v2/quest" and "games/.quest" have no extension and just gain
  // ".sym".
  const bool extension = dot != std::string::npos && dot > start;
  return (extension ? imageFileName.substr(0, dot) : imageFileName) + ".sym";
}

void SetSymbolSources(SymbolSources given) {
  sources = std::move(given);
}

const SymbolSources& CurrentSymbolSources() {
  return sources;
}

std::vector<SymbolFileToRead> SymbolFilesToRead(const SymbolSources& from,
                                                const std::string& firmwareFileName,
                                                const std::string& programFileName) {
  std::vector<SymbolFileToRead> files;
  // Files named in the sources come first and are marked as given, which makes a failure to read
  // them an error.
  for (const std::string& fileName : from.files) files.push_back({fileName, true});
  if (!from.besideImages) return files;
  const std::string beside[] = {UserSymbolFileFor(firmwareFileName, programFileName),
                                SymbolFileBeside(programFileName),
                                SymbolFileBeside(firmwareFileName)};
  for (const std::string& fileName : beside) {
    struct stat info {};
    if (fileName.empty()) continue;
    // Only a file that isn't there is passed over. After another failure, such as denied
    // permission, it stays in the list so that reading it can report the reason.
    if (::stat(HostPath(fileName).c_str(), &info) != 0 && (errno == ENOENT || errno == ENOTDIR)) {
      continue;  // no symbol file: the usual case
    }
    // Comparing addresses marks just the first entry, the user symbol file, as own.
    files.push_back({fileName, false, &fileName == &beside[0]});
  }
  return files;
}

SymbolLoadReport LoadSymbols(const std::string& firmwareFileName,
                             const std::string& programFileName) {
  loaded = {firmwareFileName, programFileName};
  SymbolTable& table = Symbols();
  table.Clear();
  SymbolLoadReport report;
  auto read = [&](const SymbolFileToRead& file, std::vector<std::string>& failures) {
    try {
      // An own file is read into a separate table first, then its symbols are added as labels
      // whatever their letters, which bypasses the small-letter rule.
      SymbolTable own;
      for (std::string& warning : ReadSymbolFile(file.fileName, file.own ? own : table)) {
        report.warnings.push_back(std::move(warning));
      }
      for (const Symbol& symbol : own.All()) table.Add(symbol.name, symbol.value, true);
    } catch (const FileIoError& error) {
      failures.push_back(error.what());
    }
  };
  // A --symbols file must be read; one beside an image is only a help.
  for (const SymbolFileToRead& file :
       SymbolFilesToRead(sources, firmwareFileName, programFileName)) {
    read(file, file.given ? report.errors : report.warnings);
  }
  return report;
}

const SymbolImages& SymbolImagesLoaded() {
  return loaded;
}

SymbolLoadReport ReloadSymbols() {
  // A copy, so that the names passed on don't refer to the variable that LoadSymbols assigns.
  const SymbolImages images = loaded;
  return LoadSymbols(images.firmwareFileName, images.programFileName);
}
