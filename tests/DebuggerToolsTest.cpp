// The debugger's tools without the window: the console's words and their mistakes, finding,
// filling and copying memory, a range to a file and back, the watch list's values, marks and
// edits, and the labels of one's own in X.user.sym, read back with the assembler's names and
// read again when a symbol file changes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "TestFiles.h"
#include "TestMachine.h"
#include "core/CpuState.h"
#include "host/debug/ConsoleCommand.h"
#include "host/debug/DebugPoints.h"
#include "host/debug/Trace.h"
#include "host/debug/WatchList.h"
#include "host/examine/DebugMemory.h"
#include "host/examine/MemoryTools.h"
#include "host/examine/SymbolFile.h"
#include "host/examine/SymbolTable.h"
#include "host/examine/UserSymbols.h"
#include "host/files/RangeFile.h"
#include "machine/FileIoError.h"
#include "machine/MemoryBus.h"

namespace {

namespace fs = std::filesystem;

// Holds what NoteWrite was given, in call order. It stands outside the fixture because NoteWrite
// is a free function with no fixture to reach. It outlives a single test, so SetUp empties it, and
// a test clears it again before checking that a refused command wrote nothing.
std::vector<std::pair<int, int>> writes;

// Stands in for the host's write: it records the pair and then really pokes the byte, so a test
// can check both the order of the writes and what memory holds afterwards.
void NoteWrite(int address, int value) {
  writes.emplace_back(address, value);
  DebugPokeByte(address, value);
}

// Points, symbols and symbol sources live outside the fixture, so they are reset on both sides of
// a test; what one test leaves would otherwise change the point numbers or names the next one
// expects.
class DebuggerTools : public TestMachine {
 protected:
  void SetUp() override {
    TestMachine::SetUp();
    ClearPoints();
    writes.clear();
    Symbols().Clear();
    // The addresses in the expected texts below come from these three names: GameLoop is C0B5,
    // lives is B006 and seed is B010.
    Symbols().Add("GameLoop", 0xC0B5, true);
    Symbols().Add("lives", 0xB006, true);
    Symbols().Add("seed", 0xB010, true);
    folder_ = FreshTestFolder("debugger_tools");
  }
  void TearDown() override {
    ClearPoints();
    Symbols().Clear();
    // One test turns the reading of symbol files off through this setting; without the reset it
    // would stay off for the tests that follow.
    SetSymbolSources({});
    fs::remove_all(folder_);
    TestMachine::TearDown();
  }

  // Running and labelling are only recorded, while writing, saving and loading really happen. An
  // empty string from run or label means the request was accepted; other text is the reason it was
  // refused. The lambdas hold this fixture's pointer, so a host must not outlive the test.
  ConsoleHost Host() {
    ConsoleHost host;
    host.run = [this](ConsoleRun run, long long value) {
      runs_.emplace_back(run, value);
      return std::string();
    };
    host.write = NoteWrite;
    host.save = SaveMemoryRange;
    host.load = ReadMemoryFile;
    host.label = [this](const std::string& name, int address) {
      labels_.emplace_back(name, address);
      // One fixed name is refused, so that a test can see the console put its own "label: " before
      // the host's reason.
      return name == "taken" ? std::string("'taken' already names 1234") : std::string();
    };
    return host;
  }

  // Each call builds a new host, but the records are kept in the fixture, so they add up over the
  // commands of one test.
  std::vector<std::string> Run(const std::string& line) { return RunConsoleCommand(line, Host()); }

  fs::path folder_;
  // The number beside each run word is the target address for go, or -1 when none was given, and
  // the count of steps for back; the other words pass 0.
  std::vector<std::pair<ConsoleRun, long long>> runs_;
  // An address of -1 records a request to remove the label.
  std::vector<std::pair<std::string, int>> labels_;
};

// Each mistake is one line naming the command and what was wrong, and changes nothing.
TEST_F(DebuggerTools, ConsoleMistakesAreOneLineInQuorbRunsWording) {
  // Columns count from 1 within the text after the command word. "GameLoop if (lives ==" is 21
  // characters long, so the value missing at its end is at column 22; in "w:B0FF-B000" the second
  // address starts at column 8. The copy case fails on length: FF00-FFFF is 256 bytes, and only 16
  // fit from FFF0.
  const struct {
    const char* line;
    const char* said;
  } cases[] = {
      {"break Lives", "break: unknown name 'Lives' (did you mean 'lives'?)"},
      {"break GameLoop if (lives ==",
       "break 'GameLoop if (lives ==': column 22: a value is "
       "expected, found the end"},
      {"break", "break needs a value"},
      {"watch lives", "watch 'lives': column 1: a watchpoint starts with r:, w:, rw: or key"},
      {"watch w:B0FF-B000",
       "watch 'w:B0FF-B000': column 8: the range ends before it starts "
       "(B0FF)"},
      {"log GameLoop", "log 'GameLoop': column 9: a logpoint ends with ':' and its message"},
      {"delete x", "delete: not a number: 'x'"},
      {"delete 7", "delete: no point 7"},
      {"delete", "delete needs a point's number or all"},
      {"print 1/0", "print '1/0': column 2: division by zero"},
      {"print (", "print '(': column 2: a value is expected, found the end"},
      {"go Nowhere", "go: unknown name 'Nowhere'"},
      {"step 2", "step: takes no value, found '2'"},
      {"back 0", "back: out of range: '0' (1 to 1000)"},
      {"back two", "back: not a number: 'two'"},
      {"trace off", "trace: no trace is being written"},
      {"find", "find needs bytes or a \"text\""},
      {"find 1G", "find: not a byte: '1G' (00 to FF)"},
      {"find 3E 1G", "find: not a 16-bit hexadecimal address: '1G'"},
      {"find \"AB", "find: the text has no closing '\"'"},
      {"find 3E C100-C000", "find: the range ends before it starts (C100)"},
      {"fill C000-C0FF 100", "fill: not a byte: '100' (00 to FF)"},
      {"fill 00", "fill: a range is expected"},
      {"copy FF00-FFFF FFF0", "copy: 256 bytes from FFF0 would run past FFFF"},
      {"copy C000-C0FF nowhere", "copy: unknown name 'nowhere'"},
      {"load missing.bin C000", "load: missing.bin: No such file or directory"},
      {"load missing.bin", "load: an address is expected after the file name"},
      {"label taken 1234", "label: 'taken' already names 1234"},
      {"label x 10000", "label: not a 16-bit hexadecimal address: '10000'"},
      {"jump 0", "unknown command 'jump' ('help' lists the commands)"},
  };
  Load(0xC000, {0x3E});
  for (const auto& c : cases) {
    // Cleared for every case, so that a stray write is reported against the line that made it.
    writes.clear();
    EXPECT_EQ(Run(c.line), std::vector<std::string>{c.said}) << c.line;
    EXPECT_TRUE(writes.empty()) << c.line;
  }
  // Checked once after all the cases, since a point or a run left by one of them would still be
  // here.
  EXPECT_TRUE(Points().empty());
  EXPECT_TRUE(runs_.empty());
}

TEST_F(DebuggerTools, ConsolePointsPrintAndRunWordsDoWhatTheirOptionsDo) {
  CpuState.a = 0x2A;
  // The hit count is given before the condition but reported after it, so the answer is built from
  // the parsed point and is not an echo of the line.
  EXPECT_EQ(
      Run("break GameLoop #2 if A == 0x2A"),
      std::vector<std::string>{"added breakpoint 1 at GameLoop (C0B5) if A == 0x2A on hit 2"});
  EXPECT_EQ(Run("watch w:lives"),
            std::vector<std::string>{"added write watchpoint 2 on lives (B006)"});
  // The command word is accepted in capitals. The braces stay unevaluated in the answer, as the
  // message is only filled in when the point is hit.
  EXPECT_EQ(Run("LOG GameLoop: lives {(lives)}"),
            std::vector<std::string>{"added logpoint 3 at GameLoop (C0B5): lives {(lives)}"});
  ASSERT_EQ(Points().size(), 3u);
  EXPECT_EQ(Run("delete 2"), std::vector<std::string>{"deleted point 2"});
  EXPECT_EQ(Points().size(), 2u);
  EXPECT_EQ(Run("delete all"), std::vector<std::string>{"deleted every point"});
  EXPECT_TRUE(Points().empty());
  EXPECT_EQ(Run("print A + 1"), std::vector<std::string>{"A + 1 = 0x002B = 43"});

  // A run word that succeeds answers with no line at all; what it asked for is seen only in runs_.
  for (const char* line : {"go", "go GameLoop+1", "step", "over", "out", "back", "back 12"}) {
    EXPECT_EQ(Run(line), std::vector<std::string>{}) << line;
  }
  // A bare go carries -1, GameLoop+1 is worked out to C0B5 + 1 = C0B6 before the host sees it, and
  // back without a count means 1.
  const std::vector<std::pair<ConsoleRun, long long>> expected = {
      {ConsoleRun::kGo, -1},  {ConsoleRun::kGo, 0xC0B6}, {ConsoleRun::kStep, 0},
      {ConsoleRun::kOver, 0}, {ConsoleRun::kOut, 0},     {ConsoleRun::kBack, 1},
      {ConsoleRun::kBack, 12}};
  EXPECT_EQ(runs_, expected);
  // What the window refuses is said as the console's own mistakes are.
  ConsoleHost host = Host();
  host.run = [](ConsoleRun, long long) { return std::string("time travel is off"); };
  EXPECT_EQ(RunConsoleCommand("back", host), std::vector<std::string>{"back: time travel is off"});
}

TEST_F(DebuggerTools, ConsoleMemoryWordsFindFillCopySaveAndLoad) {
  // Places 3E 01 at C000 and C004 with "AB" between them at C002; the next line adds a third 3E 01
  // at GameLoop, so that one hit is reported by name.
  Load(0xC000, {0x3E, 0x01, 0x41, 0x42, 0x3E, 0x01});
  Load(0xC0B5, {0x3E, 0x01});
  // Bytes may be in small letters and a single digit is enough: "3e 1" searches for 3E 01.
  EXPECT_EQ(Run("find 3e 1"), (std::vector<std::string>{"found at C000", "found at C004",
                                                        "found at GameLoop (C0B5)"}));
  // Starting at C001 leaves out the match at C000 but keeps the two later ones.
  EXPECT_EQ(Run("find 3E 01 C001-C0FF"),
            (std::vector<std::string>{"found at C004", "found at GameLoop (C0B5)"}));
  EXPECT_EQ(Run("find \"AB\""), std::vector<std::string>{"found at C002"});
  EXPECT_EQ(Run("find \"AB\" D000-D0FF"),
            std::vector<std::string>{"not found in D000-D0FF (256 bytes)"});

  // Both ends of a range belong to it, so D000-D003 is four bytes, written in rising order.
  EXPECT_EQ(Run("fill D000-D003 AA"),
            std::vector<std::string>{"filled D000-D003 (4 bytes) with AA"});
  EXPECT_EQ(writes, (std::vector<std::pair<int, int>>{
                        {0xD000, 0xAA}, {0xD001, 0xAA}, {0xD002, 0xAA}, {0xD003, 0xAA}}));
  // Overlapping ranges copy what stood there before.
  EXPECT_EQ(Run("copy C000-C003 C002"),
            std::vector<std::string>{"copied C000-C003 (4 bytes) to C002"});
  // The six bytes were 3E 01 41 42 3E 01. Copying one byte at a time upwards would read C002 and
  // C003 after they were overwritten and end in 3E 01 instead of 41 42.
  EXPECT_EQ(ReadMemoryRange(0xC000, 0xC005), std::string("\x3E\x01\x3E\x01\x41\x42"));

  // The space in the name is deliberate: the commands below must quote the path, while the answers
  // show it without quotes.
  const std::string file = (folder_ / "part one.bin").string();
  EXPECT_EQ(Run("save C000-C003 \"" + file + "\""),
            std::vector<std::string>{"saved C000-C003 (4 bytes) to " + file});
  EXPECT_EQ(Slurp(file), std::string("\x3E\x01\x3E\x01"));
  writes.clear();
  // The address may be a name. Four bytes from lives, B006, end at B009.
  EXPECT_EQ(Run("load \"" + file + "\" lives"),
            std::vector<std::string>{"loaded " + file + " at B006-B009 (4 bytes)"});
  EXPECT_EQ(writes.size(), 4u);
  EXPECT_EQ(ReadMemoryRange(0xB006, 0xB009), std::string("\x3E\x01\x3E\x01"));
  writes.clear();
  // Only two bytes fit from FFFE, and the load is refused as a whole: not even those two are
  // written.
  EXPECT_EQ(Run("load \"" + file + "\" FFFE"),
            std::vector<std::string>{"load: " + file + ": 4 bytes from FFFE would run past FFFF"});
  EXPECT_TRUE(writes.empty());
  EXPECT_EQ(Run("label mine GameLoop+3"), std::vector<std::string>{"label mine = C0B8"});
  // A label command without an address removes the label, which reaches the host as -1.
  EXPECT_EQ(Run("label mine"), std::vector<std::string>{"removed the label mine"});
  EXPECT_EQ(labels_, (std::vector<std::pair<std::string, int>>{{"mine", 0xC0B8}, {"mine", -1}}));
}

TEST_F(DebuggerTools, ConsoleTraceStartsAndEnds) {
  const std::string file = (folder_ / "run.trace").string();
  EXPECT_EQ(Run("trace " + file), std::vector<std::string>{"tracing every instruction to " + file});
  EXPECT_TRUE(TraceRunning());
  // The refused second trace leaves the first one running, which is why the "trace off" below
  // still has one to end.
  EXPECT_EQ(
      Run("trace other.trace"),
      std::vector<std::string>{"trace: a trace is being written already; 'trace off' ends it"});
  EXPECT_EQ(Run("trace off"), std::vector<std::string>{"trace ended"});
  EXPECT_FALSE(TraceRunning());
  // No instruction ran in this test, so the file exists from the start of the trace and not from
  // its first entry.
  EXPECT_TRUE(fs::exists(file));
}

TEST_F(DebuggerTools, CompletionOffersWordsAndNamesOnce) {
  // Command words come before symbol names, and neither group is sorted into the other.
  EXPECT_EQ(Completions("s"), (std::vector<std::string>{"step", "save", "seed"}));
  EXPECT_EQ(Completions("Game"), std::vector<std::string>{"GameLoop"});
  EXPECT_TRUE(Completions("zz").empty());
}

TEST_F(DebuggerTools, FindGoesRoundTheRangeEitherWay) {
  Load(0x4000, {0xED, 0xB0});
  Load(0x8000, {0xED, 0xB0});
  const std::vector<std::uint8_t> ldir = {0xED, 0xB0};
  // A match must lie wholly inside first to last, both included. The search starts at from and
  // wraps once it reaches an end: forward from 8001 it comes round to 4000, and backward from 3FFF
  // it comes round to 8000. In 4001-8000 the ED at 8000 does not count, because its B0 is at 8001.
  const struct {
    int first, last, from;
    bool forward;
    std::optional<int> found;
  } cases[] = {
      {0, 0xFFFF, 0, true, 0x4000},
      {0, 0xFFFF, 0x4001, true, 0x8000},
      {0, 0xFFFF, 0x8001, true, 0x4000},  // round the end
      {0, 0xFFFF, 0x7FFF, false, 0x4000},
      {0, 0xFFFF, 0x3FFF, false, 0x8000},
      {0x4001, 0x8000, 0x4001, true, std::nullopt},  // the second byte is outside
      {0xFFFF, 0xFFFF, 0xFFFF, true, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FindInMemory(ldir, c.first, c.last, c.from, c.forward), c.found)
        << std::hex << c.first << "-" << c.last << " from " << c.from;
  }
  // Inside the quotes a backslash keeps the next quote as part of the text, so the pattern is the
  // three bytes a, " and b.
  const auto text = ParseFindPattern("\"a\\\"b\"");
  ASSERT_TRUE(std::holds_alternative<std::vector<std::uint8_t>>(text));
  EXPECT_EQ(std::get<0>(text), (std::vector<std::uint8_t>{'a', '"', 'b'}));
}

TEST_F(DebuggerTools, WatchValuesShowHexDecimalCharacterAndName) {
  Load(0xB006, {0x2A});
  // Words are stored low byte first, so B5 C0 reads as C0B5, the address of GameLoop.
  Load(0xB010, {0xB5, 0xC0});
  CpuState.a = 0x07;
  WatchList list;
  // Parentheses read memory, so the last text divides by the byte at B006 - 2A = AFDC, which is 0
  // here. Texts that fail keep their place in the list and show their error as the value.
  for (const char* text : {"(lives)", "W(seed)", "A", "[A", "1/(lives-0x2A)"}) list.Add(text);
  const std::vector<std::string> shown = {"0x2A = 42 = '*'", "0xC0B5 = 49333 = GameLoop",
                                          "0x07 = 7", "column 3: ']' is expected, found the end",
                                          "column 2: division by zero"};
  for (std::size_t n = 0; n < shown.size(); ++n) {
    EXPECT_EQ(WatchList::ValueText(list.All()[n]), shown[n]) << n;
  }
}

// Running, a value is marked where it differs from the last stop's; at a stop, and for as long
// as the machine stays there, where the run that led there changed it.
TEST_F(DebuggerTools, WatchesAreMarkedWhereTheLastRunChangedThem) {
  Load(0xB006, {3});
  WatchList list;
  list.Add("(lives)");
  list.Add("A");
  // The first stop sets 3 as the value to compare with. The stop at 1 is marked against that 3,
  // and 1 then becomes the new base, so running on with 1 is unmarked and the later 5 is marked.
  const struct {
    int lives;
    WatchUpdate how;
    bool changed;
  } steps[] = {
      {3, WatchUpdate::kStop, false},     // the first stop
      {2, WatchUpdate::kRunning, true},   // running: against the stop
      {3, WatchUpdate::kRunning, false},  // back as it was at the stop
      {1, WatchUpdate::kRunning, true},
      {1, WatchUpdate::kStop, true},    // stopped: the run changed it
      {1, WatchUpdate::kPaused, true},  // and stays marked while the machine stands there
      {1, WatchUpdate::kPaused, true},
      {1, WatchUpdate::kRunning, false},  // running on: not since the stop
      {1, WatchUpdate::kStop, false},     // the next stop with nothing changed
      {5, WatchUpdate::kPaused, true},    // an edit while paused
  };
  for (const auto& step : steps) {
    Load(0xB006, {step.lives});
    list.Update(step.how);
    EXPECT_EQ(list.All()[0].changed, step.changed) << &step - steps;
    // A is never touched, so a mark here would mean one watch's change had spilled over to
    // another.
    EXPECT_FALSE(list.All()[1].changed) << &step - steps;
  }
}

TEST_F(DebuggerTools, OnlyAWatchOfOneByteOrWordOfMemoryIsWritten) {
  CpuState.hl = 0xB006;
  WatchList list;
  // The last text begins and ends with a parenthesis yet is a sum of two reads, so looking at its
  // outer characters is not enough to tell that it can be written.
  for (const char* text : {"(lives)", "W(seed)", "w((HL) + 0xB000)", "(lives)+1", "A", "(a)+(b)"})
    list.Add(text);
  // This write also decides where the third watch points: (HL) is the byte at B006, now 21, and 21
  // + B000 = B021.
  EXPECT_EQ(list.Write(0, "0x21", NoteWrite), "");
  EXPECT_EQ(list.Write(1, "GameLoop", NoteWrite), "");
  EXPECT_EQ(DebugPeekByte(0xB006), 0x21);
  EXPECT_EQ(DebugPeekByte(0xB010), 0xB5);
  EXPECT_EQ(DebugPeekByte(0xB011), 0xC0);
  EXPECT_EQ(list.Write(2, "-1", NoteWrite), "");  // at B021, what (HL) named when written
  EXPECT_EQ(DebugPeekByte(0xB021), 0xFF);
  EXPECT_EQ(DebugPeekByte(0xB022), 0xFF);
  writes.clear();
  EXPECT_EQ(list.Write(3, "1", NoteWrite), "'(lives)+1' is no byte or word of memory");
  EXPECT_EQ(list.Write(4, "1", NoteWrite), "'A' is no byte or word of memory");
  EXPECT_EQ(list.Write(5, "1", NoteWrite), "'(a)+(b)' is no byte or word of memory");
  // A byte takes at most 255. The new value is an expression of its own, so the next line's column
  // 3 counts within "1+" and not within the watch.
  EXPECT_EQ(list.Write(0, "256", NoteWrite), "'256' does not fit in a byte");
  EXPECT_EQ(list.Write(0, "1+", NoteWrite), "column 3: a value is expected, found the end");
  EXPECT_TRUE(writes.empty());
  EXPECT_EQ(WatchList::ValueText(list.All()[0]), "0x21 = 33 = '!'");  // read again
}

TEST_F(DebuggerTools, TheWatchListKeepsItsTextsAndItsNamesAreReadAgain) {
  WatchList list;
  list.SetTexts({"(lives)", "W(seed)", "GameLoop"});
  EXPECT_EQ(list.Texts(), (std::vector<std::string>{"(lives)", "W(seed)", "GameLoop"}));
  // Later rows move up by one, so GameLoop is at index 1 in the checks below.
  list.Set(1, "  ");  // emptied: removed
  EXPECT_EQ(list.Texts(), (std::vector<std::string>{"(lives)", "GameLoop"}));
  Symbols().Clear();
  Symbols().Add("GameLoop", 0xC100, true);
  // The names were looked up when the texts were compiled, so a changed symbol table needs this
  // call before the list follows it.
  list.Recompile();
  EXPECT_EQ(list.All()[1].value.value, 0xC100);
  EXPECT_EQ(WatchList::ValueText(list.All()[0]), "column 2: unknown name 'lives'");
  // The text stays in the list without a compiled form, so a later Recompile can bring it back
  // once the name is known again.
  EXPECT_FALSE(list.All()[0].compiled.has_value());
}

TEST_F(DebuggerTools, OwnLabelsAreCheckedAndKeptInPasmosFormat) {
  std::vector<Symbol> own;
  // An empty string means success; other text says why the list was left as it was. Giving a name
  // already in the list moves that label instead of adding a second one.
  EXPECT_EQ(SetUserLabel(own, "mine", 0xC0B8), "");
  EXPECT_EQ(SetUserLabel(own, "Start_2", 0x0008), "");
  EXPECT_EQ(SetUserLabel(own, "mine", 0xC0B9), "");  // moved
  EXPECT_EQ(SetUserLabel(own, "1st", 0), "not a name as the assembler spells one: '1st'");
  EXPECT_EQ(SetUserLabel(own, "HL", 0), "'HL' is a register's name");
  // The clash is with the symbol table filled in SetUp, not with the list of own labels, which has
  // no lives in it.
  EXPECT_EQ(SetUserLabel(own, "lives", 0xB007), "'lives' already names lives (B006)");
  EXPECT_EQ(RenameUserLabel(own, "mine", "Start_2"), "'Start_2' is a label already");
  EXPECT_EQ(RenameUserLabel(own, "nobody", "x"), "'nobody' is no label of one's own");
  EXPECT_EQ(RenameUserLabel(own, "mine", "ours"), "");
  // A hexadecimal number must start with a digit for the assembler, hence the 0 before C0B9H.
  EXPECT_EQ(UserSymbolText(own),
            "; Labels given in the Quorb debugger\nours\tEQU\t0C0B9H\n"
            "Start_2\tEQU\t8\n");
  EXPECT_TRUE(RemoveUserLabel(own, "ours"));
  EXPECT_FALSE(RemoveUserLabel(own, "ours"));
  EXPECT_EQ(UserSymbolFileBeside("dir/code.bin"), "dir/code.user.sym");
  EXPECT_EQ(UserSymbolFileBeside(""), "");
  // With both images given, the labels go beside the program; the firmware's name is used only
  // when there is no program.
  EXPECT_EQ(UserSymbolFileFor("rom.bin", "code.bin"), "code.user.sym");
  EXPECT_EQ(UserSymbolFileFor("rom.bin", ""), "rom.user.sym");  // a firmware alone
  EXPECT_EQ(UserSymbolFileFor("", ""), "");
}

TEST_F(DebuggerTools, OwnLabelsAreReadBackFirstAndEveryFileIsReadAgainWhenOneChanges) {
  const fs::path image = folder_ / "code.bin";
  std::ofstream(image) << "x";
  // The unnamed stream is closed at the end of the statement, so the file is complete before the
  // symbols are read.
  std::ofstream(folder_ / "code.sym") << "GameLoop EQU 0C0B5H\nSCORE_ROW EQU 5\nlives EQU 0B006H\n";
  // A name in capitals is a label of one's own all the same.
  std::vector<Symbol> own = {{"MY_LOOP", 0xC0B5, true}, {"SCORE_ROW2", 6, true}};
  std::ofstream(UserSymbolFileBeside(image.string())) << UserSymbolText(own);
  SetSymbolSources({});
  EXPECT_TRUE(LoadSymbols("", image.string()).warnings.empty());
  ASSERT_NE(Symbols().Preferred(0xC0B5), nullptr);
  // GameLoop from code.sym has the same address, so this checks which of two names wins.
  EXPECT_EQ(Symbols().Preferred(0xC0B5)->name, "MY_LOOP");  // one's own is shown
  ASSERT_NE(Symbols().Find("SCORE_ROW2"), nullptr);
  EXPECT_TRUE(Symbols().Find("SCORE_ROW2")->label);
  EXPECT_EQ(ReadUserSymbols(UserSymbolFileBeside(image.string()), nullptr).size(), 2u);

  // Assembled again: the names follow without the image being loaded again.
  std::ofstream(folder_ / "code.sym") << "GameLoop EQU 0C100H\n";
  // The loaded image names are remembered, which is what lets ReloadSymbols work without
  // arguments.
  EXPECT_EQ(SymbolImagesLoaded().programFileName, image.string());
  ReloadSymbols();
  ASSERT_NE(Symbols().Find("GameLoop"), nullptr);
  EXPECT_EQ(Symbols().Find("GameLoop")->value, 0xC100);
  // The table is rebuilt and not merged: lives is gone from the new code.sym, while MY_LOOP
  // returns from the unchanged file of own labels.
  EXPECT_EQ(Symbols().Find("lives"), nullptr);
  EXPECT_NE(Symbols().Find("MY_LOOP"), nullptr);
  // A firmware image alone keeps them beside itself.
  const fs::path firmware = folder_ / "rom.bin";
  std::ofstream(UserSymbolFileFor(firmware.string(), "")) << UserSymbolText({{"InRom", 8, true}});
  LoadSymbols(firmware.string(), "");
  ASSERT_NE(Symbols().Find("InRom"), nullptr);
  EXPECT_EQ(Symbols().Find("InRom")->value, 8);
  // --no-symbols reads none of them.
  SetSymbolSources({{}, false});
  ReloadSymbols();
  EXPECT_TRUE(Symbols().Empty());
}

TEST_F(DebuggerTools, AFileLargerThanMemoryIsNotLoaded) {
  const fs::path big = folder_ / "big.bin";
  // 0x10001 is 65537 bytes, one more than the 64K address space; the file of exactly 0x10000 below
  // is still accepted.
  std::ofstream(big) << std::string(0x10001, 'x');
  EXPECT_THROW(ReadMemoryFile(big.string()), FileIoError);
  std::ofstream(folder_ / "all.bin") << std::string(0x10000, 'y');
  EXPECT_EQ(ReadMemoryFile((folder_ / "all.bin").string()).size(), 0x10000u);
}

}  // namespace
