// Finding and reading the line tables and the sources they name into Lines()
// (host/examine/LineTable.h), for LoadSymbols (host/examine/SymbolFile.h).
//
// Tables: the --source files in the order given, then beside the program and the firmware
// image (X.bin -> X.cdb, X.lst) those that exist, unless --no-symbols. A table is read by its
// kind: SDCC's debug file (.cdb, or any file whose first record is "M:" or "L:") or z80asm's
// listing. Sources are looked for by the name the table gives them, from the table's folder,
// then in each --source-dir folder (also by the name's last part); an SDCC assembly module
// is its name with .asm, .s, .z80 or .a80. A source not found is warned of once; its lines
// still have their addresses. A table's records at addresses outside both images are warned
// of once and not used. Functions and globals of the tables become names of the symbol
// table, where no name has that spelling yet.
#pragma once

#include <string>
#include <string_view>
#include <vector>

class LineTable;
class SymbolTable;
struct SymbolSources;
struct SymbolLoadReport;

constexpr std::size_t kMaxLineTableBytes = 16u << 20;

// Reads the text as the table of that file name (by its kind, see above); returns warnings.
std::vector<std::string> ReadLineTableText(std::string_view text, const std::string& fileName,
                                           LineTable& table);

// Empties Lines() and fills it (see above); warnings and errors go to the report as the
// symbol files' do (a --source file that cannot be read is an error).
void LoadLineTables(const SymbolSources& sources, const std::string& firmwareFileName,
                    const std::string& programFileName, SymbolTable& names,
                    SymbolLoadReport& report);
