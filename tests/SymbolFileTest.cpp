// The names from the assembler: pasmo's symbol files read line by line with their faults
// warned of, the table's choice among several names of one value, the files found beside
// the images, and the address texts that accept names.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "TestFiles.h"
#include "host/examine/AddressText.h"
#include "host/examine/SymbolFile.h"
#include "host/examine/SymbolTable.h"
#include "machine/FileIoError.h"

namespace {

namespace fs = std::filesystem;

// Copies the names in the order given, so a failed comparison prints readable strings instead of
// pointers. Every pointer must be non-null.
std::vector<std::string> Names(const std::vector<const Symbol*>& symbols) {
  std::vector<std::string> names;
  names.reserve(symbols.size());
  for (const Symbol* symbol : symbols) names.push_back(symbol->name);
  return names;
}

TEST(SymbolFile, ReadsPasmoLinesAndWarnsOfTheOthersWithTheirLineNumbers) {
  const std::string text =
      "AgainText\tEQU 0C4E0H\n"      // 1: as pasmo writes it
      "BEST_COLUMN\tEQU 0001BH\n"    // 2
      "Boot\t\tEQU 00040H\r\n"       // 3: a CR LF line end
      "  spaced   equ   0x1234  \n"  // 4: spaces, small letters, 0x
      "\n"                           // 5
      "; a comment\n"                // 6
      "0000001A\tEQU 0C123H\n"       // 7: a local label, passed over
      "NoValue\tEQU\n"               // 8
      "Twice EQU 1 2\n"              // 9
      "Big\tEQU 10000H\n"            // 10
      "Word\tEQU 0C0B5\n"            // 11: hex without H is no number
      "HL\tEQU 5\n"                  // 12
      "1abc\tEQU 5\n"                // 13
      "Boot\tEQU 00040H\n"           // 14: again, the same: fine
      "Boot\tEQU 00041H\n"           // 15: another value
      "trailing EQU 7 ; comment\n"   // 16
      "last EQU 0FFFFH";             // 17: no line end
  // The table starts empty, so the clash over Boot comes from this text alone.
  SymbolTable table;
  const std::vector<std::string> warnings = ReadSymbolText(text, "code.sym", table);
  EXPECT_EQ(warnings, (std::vector<std::string>{
                          "code.sym:8: not NAME EQU VALUE",
                          "code.sym:9: not NAME EQU VALUE",
                          "code.sym:10: '10000H' is not a number from 0 to 0FFFFH",
                          "code.sym:11: '0C0B5' is not a number from 0 to 0FFFFH",
                          "code.sym:12: 'HL' is a register's or a condition's name",
                          "code.sym:13: '1abc' is not a name",
                          "code.sym:15: Boot has the value 40H already; 41H is not used",
                      }));
  // Flattens each symbol to one string, so name, value, kind and order are all checked by a single
  // comparison. The order expected is that of the lines in the text, neither by value nor by
  // alphabet.
  std::vector<std::string> read;
  for (const Symbol& symbol : table.All()) {
    read.push_back(symbol.name + "=" + AssemblerNumber(symbol.value) +
                   (symbol.label ? "" : " constant"));
  }
  EXPECT_EQ(read,
            (std::vector<std::string>{"AgainText=0C4E0H", "BEST_COLUMN=1BH constant", "Boot=40H",
                                      "spaced=1234H", "trailing=7", "last=0FFFFH"}));
}

TEST(SymbolFile, AFileAllInCapitalsIsAllLabelsAndManyFaultsAreCounted) {
  SymbolTable table;
  // No name here has a small letter, so capitals cannot tell constants from labels and both names
  // become labels.
  EXPECT_TRUE(ReadSymbolText("START EQU 100H\nLOOP EQU 103H\n", "old.sym", table).empty());
  EXPECT_TRUE(table.Find("START")->label);
  EXPECT_TRUE(table.Find("LOOP")->label);

  std::string junk;
  // Of 25 bad lines the first ten are reported one by one and the eleventh warning counts the
  // rest: 25 - 10 = 15.
  for (int line = 0; line < 25; ++line) junk += "junk\n";
  const std::vector<std::string> warnings = ReadSymbolText(junk, "junk.sym", table);
  // An assertion rather than an expectation, because the next checks index up to 10 and would read
  // past a shorter list.
  ASSERT_EQ(warnings.size(), 11u);
  EXPECT_EQ(warnings[9], "junk.sym:10: not NAME EQU VALUE");
  EXPECT_EQ(warnings[10], "junk.sym: 15 more lines could not be used");
}

// A name longer than a listing or a stop can show is warned of, without it, and not used;
// the longest that may be kept still is.
TEST(SymbolFile, NamesPastTheirLengthAreWarnedOfAndPassedOver) {
  SymbolTable table;
  // One letter plus kMaxSymbolName - 1 more gives exactly the limit, 255 bytes; the next name has
  // 256, one too many, and the huge one 1 + 1048576.
  const std::string longest = "l" + std::string(kMaxSymbolName - 1, 'x');
  const std::string tooLong = "t" + std::string(kMaxSymbolName, 'x');
  const std::string huge = "h" + std::string(1 << 20, 'x');
  const std::vector<std::string> warnings =
      ReadSymbolText(longest + " EQU 1\n" + tooLong + " EQU 2\n" + huge + " EQU 3\nafter EQU 4\n",
                     "long.sym", table);
  EXPECT_EQ(warnings, (std::vector<std::string>{
                          "long.sym:2: a name of 256 bytes is longer than 255, not used",
                          "long.sym:3: a name of 1048577 bytes is longer than 255, not used"}));
  ASSERT_NE(table.Find(longest), nullptr);
  EXPECT_EQ(table.Find(longest)->value, 1);
  EXPECT_EQ(table.Find(tooLong), nullptr);
  EXPECT_EQ(table.Find(huge), nullptr);
  // A refused name costs only its own line; reading goes on with the next.
  EXPECT_NE(table.Find("after"), nullptr);
}

TEST(SymbolTable, SeveralNamesOfOneValuePreferTheFirstLabel) {
  SymbolTable table;
  // A value without any name gives null, so callers must test the result before using it.
  EXPECT_EQ(table.Preferred(0xC000), nullptr);
  EXPECT_EQ(table.Add("PROGRAM_START", 0xC000, false), SymbolTable::Added::kNew);
  EXPECT_EQ(table.Preferred(0xC000)->name, "PROGRAM_START");  // a constant when nothing else
  // The first label takes over from the constant added before it; labels added later do not
  // displace it.
  table.Add("ProgramEntry", 0xC000, true);
  table.Add("STACK_TOP", 0xC000, false);
  table.Add("Start", 0xC000, true);
  EXPECT_EQ(table.Add("Start", 0xC000, true), SymbolTable::Added::kSame);
  // A clash is reported and leaves the first value in place, as the lookup of Start below
  // confirms.
  EXPECT_EQ(table.Add("Start", 0xC001, true), SymbolTable::Added::kConflict);
  EXPECT_EQ(table.Preferred(0xC000)->name, "ProgramEntry");
  // Constants are left out, and the labels come in the order they were added.
  EXPECT_EQ(Names(table.Labels(0xC000)), (std::vector<std::string>{"ProgramEntry", "Start"}));
  EXPECT_EQ(table.Find("Start")->value, 0xC000);
  EXPECT_EQ(table.Find("start"), nullptr);  // names are case-sensitive
  EXPECT_EQ(table.FindIgnoringCase("start")->name, "Start");
  EXPECT_EQ(table.Find("STACK_TOP")->value, 0xC000);  // every name is found

  table.Add("rocks", 0xB020, true);
  // B025 is 5 past rocks at B020, so a reach of 8 finds it and a reach of 4 does not.
  EXPECT_EQ(table.PreferredAtOrBelow(0xB025, 8)->name, "rocks");
  EXPECT_EQ(table.PreferredAtOrBelow(0xB025, 4), nullptr);
  // The reach extends below address 0 here, and the search must still end with no name.
  EXPECT_EQ(table.PreferredAtOrBelow(0x0005, 100), nullptr);
}

class SymbolFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = FreshTestFolder("quorb-symbols");
    // The symbol table is shared by the whole process, so names left by an earlier test would
    // change the results here.
    Symbols().Clear();
  }
  void TearDown() override {
    Symbols().Clear();
    // The list of sources is shared as well and would otherwise steer the next test that loads
    // symbols.
    SetSymbolSources({});
    fs::remove_all(dir_);
  }
  std::string Write(const std::string& name, const std::string& text) {
    // The stream is a temporary that closes at the end of this statement, so the text is on disk
    // before the path is returned.
    std::ofstream(dir_ / name) << text;
    return (dir_ / name).string();
  }
  fs::path dir_;
};

// Only an extension in the last part of the path is replaced: the dot in dir.d is left alone,
// a.b.bin loses just .bin, and a leading dot starts no extension.
TEST_F(SymbolFiles, TheFileBesideAnImageIsItsNameWithSym) {
  const struct {
    const char* image;
    const char* symbols;
  } cases[] = {{".\\code.bin", ".\\code.sym"},
               {"build/demo/rom.bin", "build/demo/rom.sym"},
               {"game", "game.sym"},
               {"dir.d/game", "dir.d/game.sym"},
               {"a.b.bin", "a.b.sym"},
               {".hidden", ".hidden.sym"},
               {"", ""}};
  for (const auto& c : cases) EXPECT_EQ(SymbolFileBeside(c.image), c.symbols) << c.image;
}

TEST_F(SymbolFiles, LoadingTakesTheNamedFilesThenTheProgramsThenTheFirmwares) {
  const std::string rom = Write("rom.bin", "");
  const std::string code = Write("code.bin", "");
  // The three files overlap on purpose: Shared is in all of them, Main and Mine have the same
  // value, and Print and print differ only in case.
  Write("rom.sym", "Reset EQU 0\nPrint EQU 8\nShared EQU 1\n");
  Write("code.sym", "Main EQU 0C000H\nShared EQU 1\nprint EQU 8\n");
  const std::string mine = Write("mine.sym", "Mine EQU 0C000H\nShared EQU 2\n");

  SetSymbolSources({{mine}, true});
  SymbolLoadReport report = LoadSymbols(rom, code);
  EXPECT_TRUE(report.errors.empty());
  // The named file is read first, so its 2 stands and both later files are warned of, the
  // program's before the firmware's.
  EXPECT_EQ(
      report.warnings,
      (std::vector<std::string>{
          (dir_ / "code.sym").string() + ":2: Shared has the value 2 already; 1 is not used",
          (dir_ / "rom.sym").string() + ":3: Shared has the value 2 already; 1 is not used"}));
  // Mine and Main are both labels at C000, and the one loaded first is preferred.
  EXPECT_EQ(Symbols().Preferred(0xC000)->name, "Mine");
  // Names differing in case are separate symbols, so there is no clash; the program's print wins
  // because it is loaded before the firmware's.
  EXPECT_EQ(Symbols().Preferred(8)->name, "print");
  EXPECT_EQ(Symbols().Find("Reset")->value, 0);

  // Loading again starts afresh; --no-symbols leaves only the named files.
  SetSymbolSources({{mine}, false});
  report = LoadSymbols(rom, code);
  // The two left are Mine and Shared, both from the named file.
  EXPECT_EQ(Symbols().Size(), 2u);
  EXPECT_EQ(Symbols().Find("Main"), nullptr);

  // A missing file beside an image is no fault; one that cannot be read is warned of, and a
  // named one that cannot be read is an error.
  SetSymbolSources({{(dir_ / "absent.sym").string()}, true});
  fs::remove(dir_ / "code.sym");
  // A folder under the symbol file's name exists but cannot be read as a file. The real file has
  // to go first, since a folder cannot be created over it.
  fs::create_directory(dir_ / "code.sym");
  report = LoadSymbols((dir_ / "none.bin").string(), code);
  EXPECT_EQ(report.errors, std::vector<std::string>{(dir_ / "absent.sym").string() +
                                                    ": No such file or directory"});
  EXPECT_EQ(report.warnings,
            std::vector<std::string>{(dir_ / "code.sym").string() + ": Is a directory"});
  // Nothing could be read this time, and the names of the previous load are gone too.
  EXPECT_TRUE(Symbols().Empty());
}

TEST_F(SymbolFiles, AFileTooLargeIsRefused) {
  const std::string big = Write("big.sym", "");
  // Sets the size one byte past the limit without having to write that much text.
  fs::resize_file(big, kMaxSymbolFileBytes + 1);
  SymbolTable table;
  // Reading a single file throws, unlike LoadSymbols, which gathers failures as text in its
  // report.
  EXPECT_THROW(ReadSymbolFile(big, table), FileIoError);
  EXPECT_THROW(ReadSymbolFile((dir_ / "missing.sym").string(), table), FileIoError);
}

TEST(AddressText, ReadsHexadecimalNamesAndNamesWithOffsets) {
  SymbolTable names;
  names.Add("GameLoop", 0xC0B5, true);
  names.Add("rocks", 0xB020, true);
  // This name is also a valid hexadecimal number, which tests which reading comes first.
  names.Add("BEEF", 0x1234, true);
  names.Add("Reset", 0x0000, true);
  names.Add("lives", 0xB006, true);
  // Offsets are hexadecimal: C0B5 + 11 = C0C6, and C0B5 - B5 = C000. Results must stay within 16
  // bits: C0B5 + 4000 = 100B5 is refused instead of wrapping round, and so is one below 0.
  const struct {
    const char* text;
    int address;  // -1: refused with the message
    const char* error;
  } cases[] = {
      {"C0B5", 0xC0B5, ""},
      {"0xc0b5", 0xC0B5, ""},
      {"0C0B5H", 0xC0B5, ""},
      {"  7 ", 7, ""},
      {"GameLoop", 0xC0B5, ""},
      {"GameLoop+11", 0xC0C6, ""},  // hexadecimal, as every address here
      {"GameLoop + 0x11", 0xC0C6, ""},
      {"rocks+0AH", 0xB02A, ""},
      {"GameLoop-0B5H", 0xC000, ""},
      {"BEEF", 0x1234, ""},  // the name before the digits
      {"BEEE", 0xBEEE, ""},
      {"", -1, "empty address"},
      {"10000", -1, "not a 16-bit hexadecimal address: '10000'"},
      {"0C0G0", -1, "not a 16-bit hexadecimal address: '0C0G0'"},
      {"-1", -1, "not an address or a name: '-1'"},
      {"Lives", -1, "unknown name 'Lives' (did you mean 'lives'?)"},
      {"Nowhere+5", -1, "unknown name 'Nowhere'"},
      {"GameLoop*2", -1, "not an address or a name: 'GameLoop*2'"},
      {"GameLoop+", -1, "not a hexadecimal offset: 'GameLoop+'"},
      {"GameLoop+xyz", -1, "not a hexadecimal offset: 'GameLoop+xyz'"},
      {"GameLoop+4000", -1, "'GameLoop+4000' is past FFFF"},
      {"Reset-1", -1, "'Reset-1' is below 0000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const AddressReading reading = ReadAddress(c.text, names);
    // No 16-bit address equals -1, so a refusal cannot be mistaken for a result.
    EXPECT_EQ(reading.address.value_or(-1), c.address);
    EXPECT_EQ(reading.error, c.error);
  }
  // With no symbols at all the message gives that as the reason, rather than only calling the name
  // unknown.
  EXPECT_EQ(ReadAddress("Start", SymbolTable()).error,
            "unknown name 'Start' (no symbol file is loaded)");
}

TEST(AddressText, NamesAnAddressForAMessage) {
  // These functions take no table and look in the shared one, so it is emptied before and after
  // use.
  Symbols().Clear();
  Symbols().Add("GameLoop", 0xC0B5, true);
  Symbols().Add("rocks", 0xB020, true);
  EXPECT_EQ(AddressWithName(0xC0B5), "GameLoop (C0B5)");
  // Without a reach only an exact match gets a name, even one byte past GameLoop.
  EXPECT_EQ(AddressWithName(0xC0B6), "C0B6");
  EXPECT_EQ(AddressWithName(0xB025, 0x20), "rocks+5 (B025)");
  EXPECT_EQ(NameOfAddress(0xB02A, 0x20), "rocks+0AH");
  // B041 is 21H past rocks, one more than the reach of 20H, so there is no name.
  EXPECT_EQ(NameOfAddress(0xB041, 0x20), "");
  Symbols().Clear();
  EXPECT_EQ(AddressWithName(0xC0B5), "C0B5");
}

}  // namespace
