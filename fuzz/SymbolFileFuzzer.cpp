// Fuzz target: a symbol file, read as a file by name (ReadSymbolFile) and through the names'
// loader (LoadSymbols), given twice as --symbols so that every name meets itself again.
//
// Nothing may crash or read out of bounds; every warning names the file and there are never
// more than a file's ten and its count line; every name kept is a name, no register's, at
// most kMaxSymbolName bytes, found again by itself, with a value of 16 bits and a name to
// show for it; the loader keeps exactly the names the reader kept, with the first value, and
// reads a second copy of the file into nothing new.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzCheck.h"
#include "host/examine/AddressText.h"
#include "host/examine/SymbolFile.h"
#include "host/examine/SymbolTable.h"
#include "machine/FileIoError.h"

namespace {

void CheckWarnings(const std::vector<std::string>& warnings, const std::string& fileName,
                   std::size_t files) {
  Check(warnings.size() <= 11 * files);
  for (const std::string& warning : warnings) {
    Check(warning.rfind(fileName + ":", 0) == 0);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static MemoryFile file("fuzz.sym");
  file.Fill(data, size);
  const std::string path = file.Path();

  SymbolTable table;
  try {
    CheckWarnings(ReadSymbolFile(path, table), path, 1);
  } catch (const FileIoError&) {
    Check(size > kMaxSymbolFileBytes);  // the one reason a readable file is refused
    return 0;
  }
  for (const Symbol& symbol : table.All()) {
    Check(IsName(symbol.name) && !IsReservedName(symbol.name));
    Check(symbol.name.size() <= kMaxSymbolName);
    Check(symbol.value >= 0 && symbol.value <= 0xFFFF);
    Check(table.Find(symbol.name) == &symbol);
    Check(table.Preferred(symbol.value) != nullptr);
  }

  SetSymbolSources({{path, path}, false});
  const SymbolLoadReport report = LoadSymbols("", "");
  Check(report.errors.empty());
  CheckWarnings(report.warnings, path, 2);
  const SymbolTable& loaded = Symbols();
  Check(loaded.Size() == table.Size());
  for (const Symbol& symbol : table.All()) {
    const Symbol* again = loaded.Find(symbol.name);
    Check(again != nullptr && again->value == symbol.value && again->label == symbol.label);
  }
  return 0;
}
