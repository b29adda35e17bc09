/*
 * Gathers the line tables, the given ones and those found beside the images, into the one table
 * that Lines() returns, then attaches source text and passes functions and memory globals on as
 * symbol names. LoadLineTables runs this in a fixed order: choose the tables, read each and drop
 * its records outside the images, call Finish, look for the sources, add the names. The dropping
 * has to come before Finish, because it relies on each table's records standing at the end of the
 * list as they were added. A file that cannot be read is put in the report and the work goes on
 * with the next.
 */
#include "host/examine/LineTableFiles.h"

#include <sys/stat.h>

#include <memory>

#include "host/examine/CdbFile.h"
#include "host/examine/LineTable.h"
#include "host/examine/ListingFile.h"
#include "host/examine/SymbolFile.h"
#include "host/examine/SymbolTable.h"
#include "host/examine/TextLines.h"
#include "machine/FileIoError.h"
#include "machine/HexText.h"
#include "machine/HostFiles.h"
#include "machine/HostPath.h"
#include "machine/ImageFiles.h"

namespace {

// Asks for one byte more than the limit: a file of exactly `limit` bytes passes, while a longer
// one gives itself away by that extra byte and is refused without being read to its end.
std::string ReadWhole(const std::string& fileName, std::size_t limit, const char* what) {
  const std::unique_ptr<unsigned char[]> buffer(new unsigned char[limit + 1]);
  const std::size_t size = ReadFileStart(HostPath(fileName), fileName, buffer.get(), limit + 1);
  if (size > limit) throw FileIoError(fileName, std::string("too large for ") + what);
  return std::string(reinterpret_cast<const char*>(buffer.get()), size);
}

// The separator stays on, so a name can be appended as it is: "out/mul.cdb" gives "out/", and
// "mul.cdb" gives "".
std::string FolderOf(const std::string& fileName) {
  const std::size_t slash = fileName.find_last_of("/\\");
  return slash == std::string::npos ? "" : fileName.substr(0, slash + 1);
}

std::string LastPart(const std::string& name) {
  const std::size_t slash = name.find_last_of("/\\");
  return slash == std::string::npos ? name : name.substr(slash + 1);
}

bool IsAbsolute(const std::string& name) {
  return !name.empty() && (name[0] == '/' || name[0] == '\\');
}

// The addresses an image of that file fills from its base: [base, base + size).
std::pair<int, int> ImageExtent(const std::string& fileName, int base) {
  struct stat info {};
  // No name, no file or something other than a regular file gives an empty range, so no record is
  // kept on that image's account.
  if (fileName.empty() || ::stat(HostPath(fileName).c_str(), &info) != 0 ||
      !S_ISREG(info.st_mode)) {
    return {base, base};
  }
  // Added up as long long and capped before the cast, so the size of a huge file cannot overflow
  // int. Below the cap, 0x200 bytes at base 0xC000 give [0xC000, 0xC200).
  const long long size = static_cast<long long>(info.st_size);
  return {base, static_cast<int>(std::min<long long>(base + size, kMaxImageBytes))};
}

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  ForEachLine(text, [&](int, std::string_view line) { lines.emplace_back(line); });
  return lines;
}

}  // namespace

std::vector<std::string> ReadLineTableText(std::string_view text, const std::string& fileName,
                                           LineTable& table) {
  // rfind with position 0 tests only the start of the text. The name has to be longer than the
  // extension itself, so a file called just ".cdb" is judged by its first record.
  const bool cdb = (fileName.size() > 4 && fileName.substr(fileName.size() - 4) == ".cdb") ||
                   text.rfind("M:", 0) == 0 || text.rfind("L:", 0) == 0;
  return cdb ? ReadCdbText(text, fileName, table) : ReadListingText(text, fileName, table);
}

void LoadLineTables(const SymbolSources& sources, const std::string& firmwareFileName,
                    const std::string& programFileName, SymbolTable& names,
                    SymbolLoadReport& report) {
  LineTable& table = Lines();
  table.Clear();
  struct TableFile {
    std::string fileName;
    bool given;
  };
  // `given` decides how trouble is treated: a table the user named is read whatever it looks like
  // and its failure is an error, while one merely found beside an image may be passed over or only
  // warned of.
  std::vector<TableFile> tables;
  for (const std::string& fileName : sources.lineTables) tables.push_back({fileName, true});
  if (sources.besideImages) {
    for (const std::string* image : {&programFileName, &firmwareFileName}) {
      for (const char* extension : {".cdb", ".lst"}) {
        const std::string fileName = FileBeside(*image, extension);
        if (FileMayExist(fileName)) tables.push_back({fileName, false});
      }
    }
  }
  const std::pair<int, int> images[] = {ImageExtent(firmwareFileName, kFirmwareBase),
                                        ImageExtent(programFileName, kProgramBase)};
  std::vector<std::string> folderOfFile;  // the folder of the table that named each file
  for (const TableFile& file : tables) {
    std::vector<LineRecord>& records = table.AddedRecords();
    // Records from this index on belong to the table about to be read; earlier tables' records
    // have already been sifted and stay untouched.
    const std::size_t first = records.size();
    try {
      const std::string text = ReadWhole(file.fileName, kMaxLineTableBytes, "a line table");
      // SDCC's assembler writes an X.lst of its own beside its X.cdb: not z80asm's listing.
      if (!file.given && file.fileName.size() > 4 &&
          file.fileName.substr(file.fileName.size() - 4) == ".lst" &&
          text.rfind("# File ", 0) != 0) {
        // With an X.cdb beside it the foreign listing is expected, so it is skipped without a
        // word; alone, it earns a warning.
        if (!FileMayExist(file.fileName.substr(0, file.fileName.size() - 4) + ".cdb")) {
          report.warnings.push_back(file.fileName + ": not a z80asm listing, passed over");
        }
        continue;
      }
      for (std::string& warning : ReadLineTableText(text, file.fileName, table)) {
        report.warnings.push_back(std::move(warning));
      }
    } catch (const FileIoError& error) {
      (file.given ? report.errors : report.warnings).push_back(error.what());
      continue;
    }
    // Only the files this table was first to name get its folder. A file that an earlier table
    // already named keeps that table's folder, and the indices stay in step with Files().
    folderOfFile.resize(table.Files().size(), FolderOf(file.fileName));
    // A table made for other images: its addresses hold nothing of this program.
    std::size_t outside = 0;
    int firstOutside = 0;
    // Closes the gaps in place: `kept` never runs ahead of `i`, so nothing unread is overwritten.
    // With first = 10, five new records and the third outside, indices 10, 11, 13 and 14 move to
    // 10 to 13 and the list is cut to 14.
    std::size_t kept = first;
    for (std::size_t i = first; i < records.size(); ++i) {
      const LineRecord& record = records[i];
      bool inside = false;
      for (const auto& [from, to] : images) {
        inside = inside || (record.address >= from && record.address < to);
      }
      if (!inside) {
        if (outside++ == 0) firstOutside = record.address;
        continue;
      }
      records[kept++] = record;
    }
    records.resize(kept);
    if (outside > 0) {
      report.warnings.push_back(file.fileName + ": " + std::to_string(outside) +
                                " line records name addresses outside the images (the first " +
                                HexText(firstOutside, 4) + "); they are not used");
    }
  }
  table.Finish();
  // The sources.
  std::vector<SourceFile>& files = table.Files();
  for (std::size_t i = 0; i < files.size(); ++i) {
    SourceFile& file = files[i];
    if (!file.text.empty()) continue;  // a listing carries its source
    std::vector<std::string> names = {file.name};
    // A module name without a dot stands for four possible files, tried in this order; a name with
    // a dot is looked for as it is.
    if (file.kind == SourceKind::kAssembly && file.name.find('.') == std::string::npos) {
      names = {file.name + ".asm", file.name + ".s", file.name + ".z80", file.name + ".a80"};
    }
    std::vector<std::string> candidates;
    for (const std::string& name : names) {
      // The table's own folder comes first, and this first candidate is also the one the warning
      // below quotes. For "src/mul.c" each source folder is then tried with "src/mul.c" and with
      // "mul.c".
      candidates.push_back(IsAbsolute(name) ? name : folderOfFile[i] + name);
      for (const std::string& folder : sources.sourceFolders) {
        const std::string start = folder.empty() || folder.back() == '/' ? folder : folder + "/";
        candidates.push_back(start + name);
        candidates.push_back(start + LastPart(name));
      }
    }
    // The first candidate that exists ends the search, even when reading it fails.
    for (const std::string& candidate : candidates) {
      if (!FileMayExist(candidate)) continue;
      try {
        file.text = SplitLines(ReadWhole(candidate, kMaxLineTableBytes, "a source file"));
        file.path = candidate;
        // More than one name means an assembly module, which now takes the name of the file found:
        // "crt0" becomes "crt0.s".
        if (names.size() > 1) file.name = LastPart(candidate.substr(0, candidate.size()));
      } catch (const FileIoError& error) {
        report.warnings.push_back(error.what());
      }
      break;
    }
    if (file.path.empty() && file.text.empty()) {
      report.warnings.push_back(file.name + ": source not found (looked for " + candidates[0] +
                                (sources.sourceFolders.empty() ? "" : " and in --source-dir") +
                                ")");
    }
  }
  // The functions and the globals in memory are names.
  for (const CFunction& function : table.Functions()) {
    if (function.start >= 0) names.Add(function.name, function.start, true);
  }
  // Only a variable with its home in memory has an address in `offset`; for one on the stack that
  // number is a distance from IX and would make a false symbol.
  for (const CVariable& variable : table.Variables()) {
    if (variable.function < 0 && variable.home == CVariable::Home::kMemory &&
        IsName(variable.name) && !IsReservedName(variable.name)) {
      names.Add(variable.name, variable.offset, true);
    }
  }
}
