/*
 * Fills the shared symbol table from text files and reports what could not be used. LoadSymbols
 * remembers the image names, empties the table, reads the files SymbolFilesToRead lists and
 * finishes with the line tables. For each file, ReadSymbolFile fetches the bytes and
 * ReadSymbolText parses them. The reading order decides conflicts, because SymbolTable::Add keeps
 * the first value a name gets. The sources and image names stay in file-level state between calls,
 * which lets ReloadSymbols repeat a load.
 */
#include "host/examine/SymbolFile.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "host/examine/AddressText.h"
#include "host/examine/FileWarnings.h"
#include "host/examine/LineTableFiles.h"
#include "host/examine/SymbolTable.h"
#include "host/examine/TextLines.h"
#include "host/examine/UserSymbols.h"
#include "machine/FileIoError.h"
#include "machine/HostFiles.h"
#include "machine/HostPath.h"

namespace {

SymbolSources sources;
SymbolImages loaded;

// A carriage return counts as blank, so one at the end of a line does not become part of the
// value.
bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r';
}

// The next field of a line: its text, and the line moved past it and the blanks after it.
std::string_view NextField(std::string_view& line) {
  // Both views point into the caller's text. On a line already used up the field is empty, which
  // is how the caller notices a missing value.
  std::size_t end = 0;
  while (end < line.size() && !IsBlank(line[end])) ++end;
  const std::string_view field = line.substr(0, end);
  while (end < line.size() && IsBlank(line[end])) ++end;
  line.remove_prefix(end);
  return field;
}

// The length must be exactly 8: 0000001F matches, while 000001F goes on to the name check and is
// warned of.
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

// A usable line, held until the whole file is parsed, because whether its name is a label depends
// on the other names.
struct Line {
  int number;
  std::string name;
  int value;
};

}  // namespace

// Works in two passes: the first checks the lines and collects them, the second classifies the
// names and adds them to the table.
std::vector<std::string> ReadSymbolText(std::string_view text, const std::string& fileName,
                                        SymbolTable& table) {
  std::vector<std::string> warnings;
  // SDCC's assembler leaves its own listing of a module's names beside the image, with
  // values from the start of each area rather than addresses: the linked names are in the
  // X.cdb line table.
  if (text.find("ASxxxx Assembler") < 200) {
    // find returns npos, the largest size, when the phrase is absent, so this branch is taken only
    // if it starts within the first 200 bytes.
    warnings.push_back(fileName +
                       ": SDCC's assembler symbol listing, passed over (its values "
                       "are not linked addresses; the .cdb gives the names)");
    return warnings;
  }
  FileWarnings warned(fileName, warnings);
  auto warn = [&](int number, const std::string& what) { warned.At(number, what); };
  std::vector<Line> lines;
  ForEachLine(text, [&](int number, std::string_view line) {
    while (!line.empty() && IsBlank(line.front())) line.remove_prefix(1);
    if (line.empty() || line.front() == ';') return;
    std::string_view name = NextField(line);
    // z80asm's label file writes "name:\tequ $c00d".
    if (name.size() > 1 && name.back() == ':') name.remove_suffix(1);
    const std::string_view equ = NextField(line);
    const std::string_view value = NextField(line);
    // Setting bit 0x20 turns an ASCII capital into its small letter ('E' 0x45 becomes 0x65), so
    // EQU matches in either case.
    const bool isEqu = equ.size() == 3 && (equ[0] | 0x20) == 'e' && (equ[1] | 0x20) == 'q' &&
                       (equ[2] | 0x20) == 'u';
    // Only a comment may follow the value, and it needs a blank before its ';', or it would be
    // read as part of the value field.
    if (!isEqu || value.empty() || (!line.empty() && line.front() != ';')) {
      warn(number, "not NAME EQU VALUE");
      return;
    }
    // Tested before IsName, which would refuse the leading digit of 0000001F and cause a warning
    // for a normal line.
    if (IsLocalLabel(name)) return;
    if (name.size() > kMaxSymbolName) {  // said without the name, which would not fit either
      warn(number, "a name of " + std::to_string(name.size()) + " bytes is longer than " +
                       std::to_string(kMaxSymbolName) + ", not used");
      return;
    }
    if (!IsName(name)) {
      warn(number, "'" + std::string(name) + "' is not a name");
      return;
    }
    if (IsReservedName(name)) {
      warn(number, "'" + std::string(name) + "' is a register's or a condition's name");
      return;
    }
    // The range is checked here because SymbolTable::Add keeps only the low 16 bits: 10000H would
    // be stored as 0.
    const std::optional<std::int64_t> parsed = ParseNumberText(value);
    if (!parsed || *parsed > 0xFFFF) {
      warn(number, "'" + std::string(value) + "' is not a number from 0 to 0FFFFH");
      return;
    }
    lines.push_back({number, std::string(name), static_cast<int>(*parsed)});
  });
  // A file that writes every name in capitals gives no sign of which are constants.
  bool anySmall = false;
  for (const Line& line : lines) anySmall = anySmall || HasSmallLetter(line.name);
  for (Line& line : lines) {
    // With GameLoop and WIDTH in one file, GameLoop is a label and WIDTH a constant; with only
    // START and WIDTH, both are labels.
    const bool label = !anySmall || HasSmallLetter(line.name);
    // Copied first because Add takes line.name by move, and the warning below still needs the
    // text.
    const std::string name = line.name;
    if (table.Add(std::move(line.name), line.value, label) == SymbolTable::Added::kConflict) {
      // Find cannot return null here: kConflict means that the name is in the table already.
      warn(line.number, name + " has the value " + AssemblerNumber(table.Find(name)->value) +
                            " already; " + AssemblerNumber(line.value) + " is not used");
    }
  }
  // Comes after the second pass, since conflicts are warned of there too.
  warned.Finish();
  return warnings;
}

std::vector<std::string> ReadSymbolFile(const std::string& fileName, SymbolTable& table) {
  // One byte more than the limit tells a file of exactly 4 MiB, which is accepted, from a larger
  // one, which fills the extra byte.
  const std::unique_ptr<unsigned char[]> buffer(new unsigned char[kMaxSymbolFileBytes + 1]);
  const std::size_t size =
      ReadFileStart(HostPath(fileName), fileName, buffer.get(), kMaxSymbolFileBytes + 1);
  if (size > kMaxSymbolFileBytes) {
    throw FileIoError(fileName, "larger than 4 MiB, not a symbol file");
  }
  // The buffer has no terminating zero, so the size bounds the view. The table gets its own copies
  // of the names, and the buffer can be freed on return.
  return ReadSymbolText(std::string_view(reinterpret_cast<const char*>(buffer.get()), size),
                        fileName, table);
}

std::string SymbolFileBeside(const std::string& imageFileName) {
  return FileBeside(imageFileName, ".sym");
}

std::string FileBeside(const std::string& imageFileName, std::string_view extension) {
  if (imageFileName.empty()) return "";
  const std::size_t folder = imageFileName.find_last_of("/\\");
  const std::size_t start = folder == std::string::npos ? 0 : folder + 1;
  const std::size_t dot = imageFileName.rfind('.');
  // The dot must come after the first character of the last path part: "roms.v2/code" becomes
  // "roms.v2/code.sym" and ".code" becomes ".code.sym".
  const bool hasExtension = dot != std::string::npos && dot > start;
  return (hasExtension ? imageFileName.substr(0, dot) : imageFileName) + std::string(extension);
}

// Also true when the file's state cannot be determined, for instance for lack of permission, so
// that the attempt to read it yields a message.
bool FileMayExist(const std::string& fileName) {
  struct stat info {};
  if (fileName.empty()) return false;
  // Any other failure is for the reader to report.
  return ::stat(HostPath(fileName).c_str(), &info) == 0 || (errno != ENOENT && errno != ENOTDIR);
}

// Takes effect at the next LoadSymbols; the table is not touched here.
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
  // Listed without a look at the disk, so that a missing one fails in LoadSymbols and is reported
  // as an error.
  for (const std::string& fileName : from.files) files.push_back({fileName, true});
  if (!from.besideImages) return files;
  // The names given in the debugger first: they are the ones shown.
  const std::string own = UserSymbolFileFor(firmwareFileName, programFileName);
  if (!own.empty() && FileMayExist(own)) files.push_back({own, false, true});
  // The program comes first, so its value wins over the firmware's for a shared name. An empty
  // image name gives an empty file name, which FileMayExist refuses.
  for (const std::string* image : {&programFileName, &firmwareFileName}) {
    for (const char* extension : {".sym", ".lbl"}) {
      const std::string fileName = FileBeside(*image, extension);
      if (FileMayExist(fileName)) files.push_back({fileName, false});
    }
  }
  return files;
}

SymbolLoadReport LoadSymbols(const std::string& firmwareFileName,
                             const std::string& programFileName) {
  // Recorded before anything is read, so ReloadSymbols can repeat a load in which files failed.
  loaded = {firmwareFileName, programFileName};
  SymbolTable& table = Symbols();
  table.Clear();
  SymbolLoadReport report;
  auto read = [&](const SymbolFileToRead& file, std::vector<std::string>& failures) {
    try {
      // The operator's own file is read into a separate table, because ReadSymbolText may class
      // its capital names as constants; the loop below adds each one as a label. For other files
      // this table stays empty and the loop does nothing.
      SymbolTable own;
      for (std::string& warning : ReadSymbolFile(file.fileName, file.own ? own : table)) {
        report.warnings.push_back(std::move(warning));
      }
      for (const Symbol& symbol : own.All()) table.Add(symbol.name, symbol.value, true);
    } catch (const FileIoError& error) {
      // Caught for each file, so one that cannot be read does not stop the rest.
      failures.push_back(error.what());
    }
  };
  // A --symbols file must be read; one beside an image is only a help.
  for (const SymbolFileToRead& file :
       SymbolFilesToRead(sources, firmwareFileName, programFileName)) {
    read(file, file.given ? report.errors : report.warnings);
  }
  // Runs last, so names from the symbol files are already in the table and keep their values.
  LoadLineTables(sources, firmwareFileName, programFileName, table, report);
  return report;
}

const SymbolImages& SymbolImagesLoaded() {
  return loaded;
}

SymbolLoadReport ReloadSymbols() {
  // A copy, so that the arguments do not refer to the record LoadSymbols assigns to.
  const SymbolImages images = loaded;
  return LoadSymbols(images.firmwareFileName, images.programFileName);
}

std::string SymbolLoadErrorText(const std::string& error) {
  const std::vector<std::string>& tables = CurrentSymbolSources().lineTables;
  // The error must begin with the file's name: with "game.cdb" among the line tables, "game.cdb:
  // reason" gets "--source: ". The sources must still be those of the load that gave the error.
  const bool table = std::any_of(tables.begin(), tables.end(), [&](const std::string& file) {
    return error.rfind(file, 0) == 0;
  });
  return (table ? "--source: " : "--symbols: ") + error;
}
