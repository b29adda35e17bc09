// Reading the assembler's symbol files into the symbol table (host/examine/SymbolTable.h).
//
// The file is pasmo's symbol table: one name a line, "NAME EQU VALUE" (GameLoop EQU 0C0B5H),
// the gaps tabs or spaces, EQU in either case. Blank lines and lines starting with ';' are
// passed over; so are pasmo's local labels, which it writes as 8 hexadecimal digits and no
// program can name. Any other line that cannot be used is warned of, "FILE:LINE: what is
// wrong", and the rest of the file is read: a line that is not NAME EQU VALUE, a name longer
// than kMaxSymbolName bytes (no listing or stop could show it), a value that is not a number
// of 16 bits, a register's name, a name given another value before (the first value stays). After
// ten warnings a file's further ones are counted in one more line.
// z80asm's label file (X.lbl, "name:\tequ $c00d") is read the same way. SDCC's assembler
// also writes an X.sym, a listing of one module's names whose values are not addresses: it
// is passed over with one note.
//
// Files are read as images are (machine/HostFiles.h): a FIFO or a device never makes the
// program wait. A file larger than 4 MiB is refused.
//
// Where names come from: SetSymbolSources says which files, LoadSymbols reads them whenever
// the images are loaded. The table is emptied, then filled from the --symbols files in the
// order given, then the names of one's own (X.user.sym, host/examine/UserSymbols.h: every one
// a label) beside the program image, or beside the firmware image when there is no program,
// the X.sym beside the program image and the one beside the firmware image (X.bin -> X.sym),
// unless they are turned off (--no-symbols). A name and a value keep the first file's; for a
// value named in several files the first file's label is the one shown. A missing X.sym is
// no error: most images have none.
//
// Callers: quorb-run (--symbols, --no-symbols), the window (the same options, at start and
// at each Reset).
#pragma once

#include <string>
#include <string_view>
#include <vector>

class SymbolTable;

constexpr std::size_t kMaxSymbolFileBytes = 4u << 20;
constexpr std::size_t kMaxSymbolName = 255;

// Adds the names of the text to the table; returns the warnings, each naming fileName.
std::vector<std::string> ReadSymbolText(std::string_view text, const std::string& fileName,
                                        SymbolTable& table);

// Reads the file (backslashes as folder separators, as for images) and adds its names.
// Throws FileIoError when it cannot be read.
std::vector<std::string> ReadSymbolFile(const std::string& fileName, SymbolTable& table);

// The symbol file the assembler writes beside an image: the image's name with its
// extension, if any, replaced by ".sym" (".\code.bin" -> ".\code.sym"); "" for "".
std::string SymbolFileBeside(const std::string& imageFileName);
// The same with another extension (".cdb", ".lst", ".lbl").
std::string FileBeside(const std::string& imageFileName, std::string_view extension);

// Whether a file of that name is there to read (a missing one is no error: most images have
// no symbol file or line table).
bool FileMayExist(const std::string& fileName);

struct SymbolSources {
  std::vector<std::string> files;  // --symbols FILE, in the order given
  bool besideImages = true;        // false: --no-symbols
  // Line tables (host/examine/LineTableFiles.h): --source FILE, in the order given, and the
  // folders --source-dir names to find sources in.
  std::vector<std::string> lineTables = {};
  std::vector<std::string> sourceFolders = {};
};
void SetSymbolSources(SymbolSources sources);
// The sources set last.
const SymbolSources& CurrentSymbolSources();

// The files LoadSymbols reads from these sources for these image names, in its order: the
// --symbols files (given), then those beside the program and the firmware image that exist
// (X.sym, and z80asm's X.lbl).
struct SymbolFileToRead {
  std::string fileName;
  bool given;
  bool own = false;  // X.user.sym: its names are labels, whatever their case
};
std::vector<SymbolFileToRead> SymbolFilesToRead(const SymbolSources& sources,
                                                const std::string& firmwareFileName,
                                                const std::string& programFileName);

struct SymbolLoadReport {
  // Lines that could not be used, and X.sym files beside the images that exist but could
  // not be read ("FILE: reason").
  std::vector<std::string> warnings;
  // --symbols files that could not be read, "FILE: reason".
  std::vector<std::string> errors;
};

// Empties Symbols() and fills it from the sources for these two image names; empties Lines()
// and fills it from the line tables (host/examine/LineTableFiles.h), whose functions and
// globals are names too.
SymbolLoadReport LoadSymbols(const std::string& firmwareFileName,
                             const std::string& programFileName);
// One of the report's errors with the option that named its file: "--source: FILE: reason"
// for a line table of the current sources, else "--symbols: FILE: reason".
std::string SymbolLoadErrorText(const std::string& error);

// The image names LoadSymbols was given last, and the same load again from them: for a
// symbol file that changed on disk.
struct SymbolImages {
  std::string firmwareFileName;
  std::string programFileName;
};
const SymbolImages& SymbolImagesLoaded();
SymbolLoadReport ReloadSymbols();
