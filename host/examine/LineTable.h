// The programmer's own lines: which source line made each address, and the C variables.
//
// A line table is filled from the toolchains' own files (host/examine/CdbFile.h for SDCC's
// X.cdb, host/examine/ListingFile.h for z80asm's X.lst). A record says "line L of file F
// starts at address A"; it holds the addresses from A up to the next record of its kind
// (C lines and assembly lines are two kinds, kept apart: an SDCC build has both for the
// same bytes). A C record also ends where another module's assembly begins, so the start-up
// code after the last C function is not that function's last line. Several records may name
// one line (a C `for` head: its start and its step), so a line has several ranges.
//
// Files are named as the table writes them ("mul.c", "src/mul.c"); an SDCC assembly module
// ("crt0") is the file found for it ("crt0.s", "crt0.asm"). A file is found by that name,
// by its last part or by the end of its path.
//
// C functions give their bounds, C variables their type and home: registers (lowest byte
// first), a stack offset from the frame pointer IX, or memory (globals, static locals).
//
// Lines() is the table both programs use; LoadSymbols (host/examine/SymbolFile.h) fills it
// with the names.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

enum class SourceKind : std::uint8_t { kC, kAssembly };

struct SourceFile {
  std::string name;               // as the table writes it, or as found for an asm module
  std::string path;               // where it was read from, "" when not found
  std::vector<std::string> text;  // its lines, when found (line 1 is text[0])
  SourceKind kind = SourceKind::kC;
};

struct LineRecord {
  int address = 0;
  int end = 0;  // one past the record's last address
  int file = 0;
  int line = 0;
  int module = 0;  // records of one module, for where a C line ends
  SourceKind kind = SourceKind::kC;
};

// A C type as SDCC's debug file writes it: a chain from the outside in ("DA4d,SC:U" is an
// array of 4 unsigned chars).
struct CType {
  enum class Kind : std::uint8_t {
    kChar,
    kShort,
    kInt,
    kLong,
    kLongLong,
    kFloat,
    kBit,
    kVoid,
    kStruct,
    kPointer,
    kArray,
    kFunction
  };
  Kind kind = Kind::kInt;
  int size = 0;             // bytes of the whole
  bool isUnsigned = false;  // of the base type
  int count = 0;            // an array's elements
  std::string structName;   // kStruct, or the base of a pointer or array of structs
  std::vector<Kind> chain;  // outermost first: pointer, array, ..., then the base
};

struct CField {
  std::string name;
  int offset = 0;
  CType type;
};

struct CStruct {
  std::string name;
  std::vector<CField> fields;
};

struct CVariable {
  enum class Home : std::uint8_t { kRegisters, kStack, kMemory, kNone };
  std::string name;
  int function = -1;  // index in Functions(), -1 for a global or a file's static
  CType type;
  Home home = Home::kNone;
  int offset = 0;                      // kStack: from IX; kMemory: the address
  std::vector<std::string> registers;  // kRegisters: lowest byte first ("l", "h", "iyl")
};

struct CFunction {
  std::string name;
  std::string module;
  int start = -1;  // the first address, -1 when the table gives none
  int last = -1;   // the address of its last line
  int end = -1;    // one past its last address
};

class LineTable {
 public:
  void Clear();
  // Counts the Clears, so a view knows the table was read again.
  unsigned Generation() const { return generation_; }
  bool Empty() const { return records_.empty() && variables_.empty(); }

  // The file of that name and kind, added when new.
  int AddFile(std::string name, SourceKind kind);
  int AddModule(std::string_view name);
  void AddRecord(LineRecord record);
  int AddFunction(CFunction function);
  void AddVariable(CVariable variable);
  void AddStruct(CStruct type);
  // Sorts the records and works out where each ends; call after adding.
  void Finish();

  std::vector<SourceFile>& Files() { return files_; }
  const std::vector<SourceFile>& Files() const { return files_; }
  const std::vector<LineRecord>& Records() const { return records_; }  // by address
  // Before Finish: the records as added, for a reader that drops some.
  std::vector<LineRecord>& AddedRecords() { return records_; }
  const std::vector<CFunction>& Functions() const { return functions_; }
  std::vector<CFunction>& Functions() { return functions_; }
  const std::vector<CVariable>& Variables() const { return variables_; }
  std::vector<CVariable>& Variables() { return variables_; }
  const CStruct* Struct(std::string_view name) const;
  const std::string& ModuleName(int module) const { return modules_[module]; }

  // The file the text names, or -1.
  int FindFile(std::string_view name) const;
  // The record of that kind whose addresses hold the address, or nullptr.
  const LineRecord* At(int address, SourceKind kind) const;
  // The record of either kind whose addresses hold the address, the C line before the
  // assembly line, or nullptr.
  const LineRecord* LineAt(int address) const;
  // The record of that kind that starts at the address, or nullptr (the last when several).
  const LineRecord* StartingAt(int address, SourceKind kind) const;
  // Every address a line starts at, lowest first; empty when the line made no code.
  std::vector<int> AddressesOf(int file, int line) const;
  // The nearest lines before and after that made code, 0 for none.
  std::pair<int, int> NearestLines(int file, int line) const;
  // The C function whose addresses hold the address, or -1.
  int FunctionAt(int address) const;

 private:
  std::vector<SourceFile> files_;
  std::vector<std::string> modules_;
  std::vector<LineRecord> records_;
  std::vector<std::size_t> byKind_[2];  // record indices of each kind, by address
  std::vector<CFunction> functions_;
  std::vector<CVariable> variables_;
  std::vector<CStruct> structs_;
  unsigned generation_ = 0;
};

LineTable& Lines();

// "mul.c:8" for a record.
std::string LineName(const LineTable& table, const LineRecord& record);
// The text of the record's line, "" when its file was not found.
std::string_view LineText(const LineTable& table, const LineRecord& record);

// Which source lines a listing shows before the instructions they made.
enum class SourceLines : std::uint8_t { kBoth, kC, kAssembly, kNone };
// The lines to show before the instruction at the address: "mul.c:7  r += a;" for each
// record of the kinds asked for that starts there, C first; none without a line table.
std::vector<std::string> SourceLinesAt(int address, SourceLines which = SourceLines::kBoth);
// "mul.c:7  r += a;" for the line whose code holds the address (a C line before an assembly
// line), "" when no line does.
std::string SourceLineOf(int address);
