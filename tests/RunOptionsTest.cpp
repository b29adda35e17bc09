// quorb-run's command line read in process (app/RunOptions.h): what each option puts in the
// record, and the exact message of each refusal. The tests that run the program
// (HeadlessRunnerTest, HostileRunnerTest, RunFilesTest) cover what the run then does.
#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "TestFiles.h"
#include "app/RunArguments.h"
#include "app/RunOptions.h"
#include "machine/MemoryBus.h"

namespace {

namespace fs = std::filesystem;

// Reads the command line `quorb-run ARGS...`, run in a folder of the test's own.
class RunOptionsTest : public ::testing::Test {
 protected:
  // The folder becomes the current one because the cases use relative names, the defaults
  // .\rom.bin and .\code.bin among them. A symbol file beside an image is an input too, so the
  // refusals that end in "no symbol file is loaded" need a folder with none in it.
  void SetUp() override {
    folder_ = FreshTestFolder("quorb-run-options");
    // Read before the folder changes, since TearDown has to return here.
    previous_ = fs::current_path();
    fs::current_path(folder_);
  }
  void TearDown() override {
    // The way back comes before the removal: a process left in a removed folder has no current
    // path, and the next SetUp's fs::current_path() would throw.
    fs::current_path(previous_);
    fs::remove_all(folder_);
  }

  // Takes the arguments by value: argv wants writable char pointers, and they point into this
  // copy, which lives until ParseRunOptions returns. A refusal leaves as a UsageError, and a
  // request for help returns nullopt.
  static std::optional<RunOptions> Parse(std::vector<std::string> args) {
    // The program's name goes in as argv[0] before a pointer is taken, because the insertion moves
    // the strings and would leave earlier pointers dangling.
    args.insert(args.begin(), "quorb-run");
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    // The closing null is part of argv but not of the count: for {"--help"} argc is 2 and argv has
    // 3 entries.
    argv.push_back(nullptr);
    return ParseRunOptions(static_cast<int>(args.size()), argv.data());
  }

  // The refusal's message, "" when the command line is accepted.
  static std::string Refusal(const std::vector<std::string>& args) {
    // The record is dropped, so a request for help also gives "". Another type of exception is not
    // caught here and fails the test instead of passing for a refusal.
    try {
      Parse(args);
    } catch (const UsageError& error) {
      return error.what;
    }
    return "";
  }

  fs::path folder_;
  fs::path previous_;
};

TEST_F(RunOptionsTest, NoOptionsAreTheDefaults) {
  // No image exists in the folder, and the parse still succeeds: a missing image is not refused at
  // this stage, even without --allow-missing.
  const auto o = Parse({"--no-symbols"});
  ASSERT_TRUE(o);
  EXPECT_EQ(o->rom, ".\\rom.bin");
  EXPECT_EQ(o->program, ".\\code.bin");
  // Joined with ||, so one flag set by default is enough to fail the line, though the failure does
  // not tell which.
  EXPECT_FALSE(o->romNamed || o->programNamed || o->allowMissing || o->ticksGiven);
  EXPECT_EQ(o->ticks, 100);
  EXPECT_EQ(o->budget, 30000);
  EXPECT_FALSE(o->accessMap || o->saveState || o->trace || o->record || o->gdb || o->back);
  EXPECT_FALSE(o->version);
}

TEST_F(RunOptionsTest, HelpIsNoRecordAndVersionEndsTheReading) {
  EXPECT_FALSE(Parse({"--help"}));
  EXPECT_FALSE(Parse({"-h"}));
  // Reading stops at --help: the pair before it is taken, and --bogus after it is never refused.
  EXPECT_FALSE(Parse({"--ticks", "5", "--help", "--bogus"}));
  // --version stops the reading in the same way but does return a record, with its flag set, so a
  // caller can tell it from help.
  const auto version = Parse({"--version", "--bogus"});
  ASSERT_TRUE(version);
  EXPECT_TRUE(version->version);
  // A value is a value, even one that reads like an option.
  const auto keys = Parse({"--no-symbols", "--keys", "--help"});
  ASSERT_TRUE(keys);
  EXPECT_EQ(keys->keys, "--help");
}

// One command line that must parse. The check is a plain function pointer, so the lambdas in the
// table cannot capture; they may use constants at namespace scope. The name becomes part of the
// test's name, so it must be unique and hold only letters, digits and underscores.
struct Accepted {
  const char* name;
  std::vector<std::string> args;
  void (*check)(const RunOptions&);
};

// GoogleTest finds this by argument-dependent lookup when it prints the parameter; without it the
// output would be a dump of the struct's bytes, pointers included.
void PrintTo(const Accepted& c, std::ostream* out) {
  *out << c.name;
}

// The tick count expected when nothing bounds the run, 9223372036854775807, which is also the
// highest value --ticks takes.
constexpr long long kNoBound = std::numeric_limits<long long>::max();

// Defined above both tables because they copy it while they are initialized, and objects in one
// source file are initialized in order. Adding one "N" gives 65537, the first length past the
// bound.
const std::string kKeys(65536, 'N');  // what a movie keeps at once

const Accepted kAccepted[] = {
    {"NamedImages",
     {"--rom", "r.bin", "--program", "p.bin", "--allow-missing"},
     [](const RunOptions& o) {
       EXPECT_EQ(o.rom, "r.bin");
       EXPECT_EQ(o.program, "p.bin");
       EXPECT_TRUE(o.romNamed && o.programNamed && o.allowMissing);
     }},
    {"TicksAndBudgetAtTheirBounds",
     {"--ticks", "0", "--budget", "-2147483648"},
     [](const RunOptions& o) {
       // Zero ticks is a valid request, while -1 is refused. ticksGiven tells a given number from
       // the default.
       EXPECT_EQ(o.ticks, 0);
       EXPECT_TRUE(o.ticksGiven);
       // The lowest budget, that of a signed 32-bit number; the table of refusals tries
       // 2147483648, one past the highest.
       EXPECT_EQ(o.budget, -2147483648LL);
       EXPECT_TRUE(o.budgetGiven);
     }},
    {"GdbRunsUnboundedUnlessTicksAreGiven",
     {"--gdb", "0"},
     [](const RunOptions& o) {
       // Port 0 counts as given: the option is present even though its number is zero. The
       // assertion guards the dereference below.
       ASSERT_TRUE(o.gdb);
       EXPECT_EQ(o.gdb->port, 0);
       // Without --ticks a gdb run gets no bound instead of the default 100; the next case shows
       // that a given number still wins.
       EXPECT_EQ(o.ticks, kNoBound);
     }},
    {"GdbWithTicks",
     {"--gdb", "0", "--ticks", "7"},
     [](const RunOptions& o) { EXPECT_EQ(o.ticks, 7); }},
    {"ReplayRunsTheWholeMovie",
     {"--replay", "m.qmov"},
     [](const RunOptions& o) {
       EXPECT_EQ(o.replay, "m.qmov");
       EXPECT_EQ(o.ticks, kNoBound);
     }},
    {"KeysInOrder",
     {"--keys", "AB", "--keys-at", "3:C:D", "--keys-at", "1:", "--ticks", "2"},
     [](const RunOptions& o) {
       EXPECT_EQ(o.keys, "AB");
       EXPECT_TRUE(o.keysGiven);
       // The entries stay in command-line order and are not sorted by tick: 3 comes before 1.
       ASSERT_EQ(o.keysAt.size(), 2u);
       EXPECT_EQ(o.keysAt[0].tick, 3);
       // The first colon ends the tick and later ones belong to the text, so "3:C:D" is tick 3
       // with "C:D".
       EXPECT_EQ(o.keysAt[0].text, "C:D");
       EXPECT_EQ(o.keysAt[0].given, "3:C:D");
       EXPECT_EQ(o.keysAt[1].tick, 1);
       // Empty text after the colon is accepted; it is the missing colon, as in "3", that is
       // refused.
       EXPECT_EQ(o.keysAt[1].text, "");
     }},
    {"HoldsNameTheirLatches",
     {"--hold", "fire:1-1", "--hold", "left:2-5", "--hold", "right:9-9"},
     [](const RunOptions& o) {
       ASSERT_EQ(o.holds.size(), 3u);
       // The latch's name is resolved to its address and held value during the parse, so the
       // record carries no name to look up. FIRST and LAST are both kept as given and may be
       // equal, as in 1-1.
       EXPECT_EQ(o.holds[0].address, kFireLatch);
       EXPECT_EQ(o.holds[0].heldValue, kFireHeld);
       EXPECT_EQ(o.holds[1].address, kLeftLatch);
       EXPECT_EQ(o.holds[1].first, 2);
       EXPECT_EQ(o.holds[1].last, 5);
       EXPECT_EQ(o.holds[2].address, kRightLatch);
       EXPECT_EQ(o.holds[2].heldValue, kRightHeld);
     }},
    {"PointsInKindOrder",
     {"--log", "C000: hi", "--watch", "w:4000-4001 #2", "--break", "C0B8 if A == 3"},
     [](const RunOptions& o) {
       ASSERT_EQ(o.points.size(), 3u);
       // Given as log, watch, break, the points come out as break, watch, log: the kind decides
       // the order, not the command line.
       EXPECT_EQ(o.points[0].kind, PointKind::kBreakpoint);
       EXPECT_EQ(o.points[0].first, 0xC0B8);
       EXPECT_EQ(o.points[0].condition, "A == 3");
       EXPECT_EQ(o.points[1].first, 0x4000);
       EXPECT_EQ(o.points[1].last, 0x4001);
       // "#2" after the range is the hit count; the range 4000-4001 is hexadecimal and keeps both
       // of its ends.
       EXPECT_EQ(o.points[1].hitCount, 2);
       EXPECT_EQ(o.points[2].message, "hi");
     }},
    {"DisassembleCountsUpToTheEndOfMemory",
     {"--disassemble", "FFF0:16"},
     [](const RunOptions& o) {
       ASSERT_TRUE(o.disassemble);
       // From FFF0 there are 10000H - FFF0H = 16 addresses left, so a count of 16 just fits.
       // FFFF:2 is refused because only one address is left.
       EXPECT_EQ(o.disassemble->first, 0xFFF0);
       EXPECT_EQ(o.disassemble->second, 16);
     }},
    {"DisassembleDefaultCount",
     {"--disassemble", "0xC000", "--print", "A"},
     [](const RunOptions& o) {
       // With no ":COUNT" the count is 16. The address may carry a 0x prefix, and --print may go
       // with a listing.
       EXPECT_EQ(o.disassemble->second, 16);
       ASSERT_EQ(o.prints.size(), 1u);
       EXPECT_EQ(o.prints[0].first, "A");
     }},
    {"ConstantErrorsASideNeverEvaluated",
     {"--print", "0 && 1/0", "--break", "C0B8 if A == 99 && 1/0"},
     [](const RunOptions& o) {
       ASSERT_EQ(o.prints.size(), 1u);
       // The 0 on the left decides the && and 1/0 is never reached. In the --break condition A is
       // unknown until the run, so the parse cannot say that 1/0 will be evaluated. "1 && 1/0" and
       // "1/0 || A" are refused, since there the division is certain to be reached.
       EXPECT_EQ(o.prints[0].second.Evaluate().value, 0);
       ASSERT_EQ(o.points.size(), 1u);
       EXPECT_EQ(o.points[0].condition, "A == 99 && 1/0");
     }},
    {"RecordAsManyKeysAsAMovieKeeps",
     {"--record", "m.qmov", "--keys", kKeys, "--keys-at", "2:" + kKeys},
     [](const RunOptions& o) { EXPECT_EQ(o.keys.size(), 65536u); }},
    // Keys never typed, or kept within a snapshot's bound (dropped with a warning), pass.
    {"RecordKeysPastTheLastTick",
     {"--record", "m.qmov", "--ticks", "3", "--keys-at", "4:" + kKeys + "N"},
     [](const RunOptions& o) { EXPECT_EQ(o.keysAt.size(), 1u); }},
    {"RecordWithSaveStateKeepsTheSnapshotsBound",
     {"--record", "m.qmov", "--save-state", "s.qsnap", "--keys", kKeys + "N"},
     [](const RunOptions& o) { EXPECT_EQ(o.keys.size(), 65537u); }},
    {"OutputsToStandardOutputShareIt",
     {"--trace", "-", "--profile", "-", "--profile-text", "-"},
     [](const RunOptions& o) {
       // Several outputs may all be "-", while two outputs given the same file name are refused.
       EXPECT_EQ(o.trace, "-");
       EXPECT_EQ(o.profile, "-");
       EXPECT_EQ(o.profileText, "-");
     }},
    {"ASnapshotSavedBackOverTheOneLoaded",
     {"--load-state", "s.qsnap", "--save-state", "s.qsnap", "--back", "0"},
     [](const RunOptions& o) {
       // The same name for an input and an output passes for this pair, unlike --rom with --trace.
       EXPECT_EQ(o.loadState, "s.qsnap");
       EXPECT_EQ(o.saveState, "s.qsnap");
       EXPECT_EQ(o.back, 0);
     }},
    {"FlagsAndFiles",
     {"--registers", "--screen", "--stack", "--access-map", "a.txt", "--record", "m.qmov"},
     [](const RunOptions& o) {
       EXPECT_TRUE(o.registers && o.screen && o.stack);
       EXPECT_EQ(o.accessMap, "a.txt");
       EXPECT_EQ(o.record, "m.qmov");
     }},
};

// Joins the fixture to the parameter, so a case gets Parse and a new folder of its own.
class AcceptedCommandLine : public RunOptionsTest,
                            public ::testing::WithParamInterface<Accepted> {};

TEST_P(AcceptedCommandLine, FillsTheRecord) {
  // A copy, because the parameter is const and an argument is added to it.
  std::vector<std::string> args = GetParam().args;
  args.push_back("--no-symbols");
  const auto options = Parse(args);
  ASSERT_TRUE(options);
  // An ASSERT that fails inside the check returns from the check alone, so nothing that relies on
  // it may follow here.
  GetParam().check(*options);
}

// Names each test after its case instead of its index, so that inserting a row does not rename the
// others.
INSTANTIATE_TEST_SUITE_P(Cases, AcceptedCommandLine, ::testing::ValuesIn(kAccepted),
                         [](const auto& info) { return std::string(info.param.name); });

// One command line that must be refused. The message is the bare text: the "quorb-run: " prefix
// and the hint about --help are added when the program prints it.
struct Refused {
  const char* name;
  std::vector<std::string> args;
  const char* message;
};

void PrintTo(const Refused& c, std::ostream* out) {
  *out << c.name;
}

// One byte more than the 4096 that a snapshot can keep of a name.
const std::string kLongName(4097, 'r');

// Where a row breaks a rule twice, the message shows which option is named: --break before
// --trace, and --keys before --budget, whatever the order given. Columns count from 1: in "C0B8 if
// 1/0 || A" the slash is at 10, and a missing part is reported just past the end, column 5 for
// "C000". Keys are added up by tick: 65535 from --keys and 2 at tick 1 make 65537, while the one
// at tick 2 is not counted. Tick 7 lies within --ticks 9, so its keys count; the accepted table
// has keys past the last tick, which do not.
const Refused kRefused[] = {
    {"Unknown", {"-x"}, "unknown argument '-x'"},
    {"NoValue", {"--ticks"}, "--ticks needs a value"},
    {"EmptyFileName", {"--trace", ""}, "--trace needs a file name"},
    {"NotANumber", {"--ticks", "1e3"}, "--ticks: not a number: '1e3'"},
    {"NegativeTicks", {"--ticks", "-1"}, "--ticks: out of range: '-1' (0 to 9223372036854775807)"},
    {"BudgetPast32Bits",
     {"--budget", "2147483648"},
     "--budget: out of range: '2147483648' (-2147483648 to 2147483647)"},
    {"KeysAtTickZero",
     {"--keys-at", "0:a"},
     "--keys-at: out of range: '0' (1 to 9223372036854775807)"},
    {"KeysAtWithoutColon", {"--keys-at", "3"}, "--keys-at: expected TICK:TEXT, got '3'"},
    {"HoldWithoutRange", {"--hold", "fire:3"}, "--hold: expected LATCH:FIRST-LAST, got 'fire:3'"},
    {"HoldUnknownLatch", {"--hold", "up:1-2"}, "--hold: unknown latch 'up' (fire, left, right)"},
    {"HoldBackwards", {"--hold", "fire:3-2"}, "--hold: ticks must satisfy 1 <= FIRST <= LAST"},
    {"GdbPort", {"--gdb", "nope"}, "--gdb: not a port number: 'nope'"},
    {"DisassembleZero", {"--disassemble", "0:0"}, "--disassemble: COUNT must be 1 or more"},
    {"DisassemblePastTheEnd",
     {"--disassemble", "FFFF:2"},
     "--disassemble: 2 instructions from FFFF run past the end of memory"},
    {"DisassembleUnknownName",
     {"--disassemble", "Start"},
     "--disassemble: unknown name 'Start' (no symbol file is loaded)"},
    {"BreakUnknownName",
     {"--break", "Loop"},
     "--break: unknown name 'Loop' (no symbol file is loaded)"},
    {"WatchKind",
     {"--watch", "q:1"},
     "--watch 'q:1': column 1: a watchpoint starts with r:, w:, rw: or key"},
    {"LogWithoutMessage",
     {"--log", "C000"},
     "--log 'C000': column 5: a logpoint ends with ':' and its message"},
    {"PrintConstantError", {"--print", "1/0"}, "--print '1/0': column 2: division by zero"},
    {"PrintConstantErrorEvaluated",
     {"--print", "1 && 1/0"},
     "--print '1 && 1/0': column 7: division by zero"},
    {"BreakConstantErrorEvaluated",
     {"--break", "C0B8 if 1/0 || A"},
     "--break 'C0B8 if 1/0 || A': column 10: division by zero"},
    // What one option cannot be given with.
    {"DisassembleWithARunOutput",
     {"--disassemble", "0", "--trace", "t"},
     "--disassemble runs nothing, so it cannot write --trace; give them in two runs"},
    {"DisassembleNamesTheFirstOfItsList",
     {"--disassemble", "0", "--trace", "t", "--break", "C000"},
     "--disassemble runs nothing, so it cannot write --break; give them in two runs"},
    {"ReplayWithInputs",
     {"--replay", "m", "--budget", "5", "--keys", "a"},
     "--replay takes the machine and its inputs from the movie: --keys cannot be given with it"},
    {"ReplayWithGdb",
     {"--replay", "m", "--gdb", "0"},
     "--replay takes the machine and its inputs from the movie: --gdb cannot be given with it"},
    {"GdbWithBack",
     {"--gdb", "0", "--back", "1"},
     "--back cannot follow a gdb client's run: give it without --gdb"},
    {"GdbWithRecordAndBack",
     {"--back", "1", "--gdb", "0", "--record", "r"},
     "--record cannot follow a gdb client's run: give it without --gdb"},
    {"NameASnapshotCannotKeep",
     {"--save-state", "s", "--program", kLongName},
     "--program: a name of 4097 bytes is longer than --save-state can keep (4096)"},
    // The rough edges of the first command lines: an output named twice, --gdb of a listing,
    // an empty --symbols worded as the window words it, keys a movie cannot keep.
    {"RecordTwice",
     {"--record", "x", "--record", "y"},
     "--record is given more than once: 'x' and 'y'"},
    {"SaveStateTwice",
     {"--save-state", "a.qsnap", "--save-state", "a.qsnap"},
     "--save-state is given more than once: 'a.qsnap' and 'a.qsnap'"},
    {"ProfileTwice",
     {"--profile", "-", "--profile", "p.out"},
     "--profile is given more than once: '-' and 'p.out'"},
    {"ProfileTextTwice",
     {"--profile-text", "a", "--profile-text", "b"},
     "--profile-text is given more than once: 'a' and 'b'"},
    {"CoverageTwice",
     {"--coverage", "a.info", "--coverage", "b.info"},
     "--coverage is given more than once: 'a.info' and 'b.info'"},
    {"CoverageToStandardOutput",
     {"--coverage", "-"},
     "--coverage: the tracefile's listing is written beside it, so it cannot be standard output "
     "('-')"},
    {"DisassembleWithCoverage",
     {"--disassemble", "0", "--coverage", "c.info"},
     "--disassemble runs nothing, so it cannot write --coverage; give them in two runs"},
    {"TraceTwice",
     {"--trace", "-", "--trace", "-"},
     "--trace is given more than once: '-' and '-'"},
    {"AccessMapTwice",
     {"--access-map", "a", "--access-map", "b"},
     "--access-map is given more than once: 'a' and 'b'"},
#ifdef QUORB_SCREENSHOT
    {"ScreenshotTwice",
     {"--screenshot", "a.png", "--screenshot", "b.png"},
     "--screenshot is given more than once: 'a.png' and 'b.png'"},
    {"AccessPngTwice",
     {"--access-png", "a.png", "--access-png", "b.png"},
     "--access-png is given more than once: 'a.png' and 'b.png'"},
#endif
    {"DisassembleWithGdb",
     {"--disassemble", "0", "--gdb", "0"},
     "--disassemble runs nothing, so a --gdb client would have no run to drive; give them in two "
     "runs"},
    {"EmptySymbols", {"--symbols", ""}, "--symbols needs a file name"},
    {"RecordMoreKeysThanAMovieKeeps",
     {"--record", "m.qmov", "--keys", kKeys + "N"},
     "--record: 65537 keys queued before tick 1 are more than a movie keeps at once (65536)"},
    {"RecordKeysOfOneTickTogether",
     {"--record", "m.qmov", "--keys", kKeys.substr(1), "--keys-at", "1:NN", "--keys-at", "2:N"},
     "--record: 65537 keys queued before tick 1 are more than a movie keeps at once (65536)"},
    {"RecordKeysAtALaterTick",
     {"--record", "m.qmov", "--keys-at", "7:" + kKeys + "N", "--ticks", "9"},
     "--record: 65537 keys queued before tick 7 are more than a movie keeps at once (65536)"},
    {"OutputOverAnInput",
     {"--rom", "r.bin", "--trace", "r.bin"},
     "--trace 'r.bin' and --rom 'r.bin' name the same file; an output never replaces an input"},
    {"TwoOutputsInTheirListOrder",
     {"--trace", "t", "--access-map", "t"},
     "--trace 't' and --access-map 't' name the same file; two outputs cannot share one"},
    {"ASymbolFileIsAnInput",
     {"--symbols", "s.sym", "--profile", "s.sym"},
     "--profile 's.sym' and --symbols 's.sym' name the same file; an output never replaces an "
     "input"},
    {"MissingSymbolFile",
     {"--symbols", "missing.sym"},
     "--symbols: missing.sym: No such file or directory"},
#ifndef QUORB_SCREENSHOT
    {"ScreenshotWithoutTheWindow",
     {"--screenshot", "a.png"},
     "--screenshot needs a build with the window (QUORB_WINDOW)"},
#endif
};

class RefusedCommandLine : public RunOptionsTest, public ::testing::WithParamInterface<Refused> {};

TEST_P(RefusedCommandLine, SaysWhy) {
  // Compares the whole text, so a changed word fails; a command line that is accepted gives "" and
  // fails as well.
  EXPECT_EQ(Refusal(GetParam().args), GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(Cases, RefusedCommandLine, ::testing::ValuesIn(kRefused),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
