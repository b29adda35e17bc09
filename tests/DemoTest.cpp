// The bundled demo, end to end: the assembled firmware and game run through quorb-run, and
// the tests read the screen it prints (16 lines of 64 characters; font letters as letters,
// lit mosaic cells as '#').
//
// Layout the game promises: row 0 the status line, row 1 a ceiling line, rows 2..14 the sky,
// row 15 the cannon (three lit cells centred on its column, starting at column 32). The
// firmware needs about a quarter of a second (25 ticks) before the game's title shows.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include "RunProcess.h"

namespace {

struct DemoRun {
  int status = -1;
  std::vector<std::string> screen;  // 16 rows when --screen printed
};

// Runs quorb-run on the demo images with --screen and the given extra arguments, in a folder
// of its own and bounded in time.
DemoRun RunDemo(const std::vector<std::string>& args, const std::string& program = DEMO_CODE) {
  std::vector<std::string> command = {QUORB_RUN,   "--rom", DEMO_ROM,
                                      "--program", program, "--screen"};
  command.insert(command.end(), args.begin(), args.end());
  const std::filesystem::path folder = FreshTestFolder("quorb-demo-run");
  const RunResult run = RunBounded(folder, command, 60);
  std::filesystem::remove_all(folder);
  return {run.status, Lines(run.out)};
}

DemoRun RunTicks(int ticks, std::vector<std::string> args = {}) {
  args.push_back("--ticks");
  args.push_back(std::to_string(ticks));
  return RunDemo(args);
}

bool Shows(const DemoRun& run, const std::string& text) {
  for (const std::string& row : run.screen)
    if (row.find(text) != std::string::npos) return true;
  return false;
}

// The cannon's centre column, or -1 unless row 15 holds exactly three adjacent lit cells.
int CannonCentre(const DemoRun& run) {
  const std::string& ground = run.screen.at(15);
  const std::size_t first = ground.find('#');
  if (first == std::string::npos || ground.compare(first, 3, "###") != 0) return -1;
  if (ground.find('#', first + 3) != std::string::npos) return -1;
  return static_cast<int>(first) + 1;
}

// Lit cells of the sky (rows 2..14) in one column.
int LitSkyCells(const DemoRun& run, int column) {
  int lit = 0;
  for (int row = 2; row <= 14; ++row) lit += run.screen.at(row).at(column) == '#';
  return lit;
}

void ExpectWellFormed(const DemoRun& run) {
  ASSERT_EQ(run.status, 0);
  ASSERT_EQ(run.screen.size(), 16u);
  for (const std::string& row : run.screen) ASSERT_EQ(row.size(), 64u);
}

constexpr const char* kFreshStatus = "SCORE 00000  LIVES 3  BEST 00000";
constexpr int kStepTicks = 2;       // the cannon moves a column every second tick
constexpr int kStartTick = 60;      // the game is surely running by now after "NN"
constexpr int kGameOverTick = 650;  // an unplayed game has surely ended by now

TEST(DemoStartUp, FirmwareGreetsThenTheTitleAsksForNTwice) {
  const DemoRun boot = RunTicks(3);
  ExpectWellFormed(boot);
  EXPECT_EQ(boot.screen[0].rfind("Homebrew 1978 firmware 1.0", 0), 0u) << boot.screen[0];
  EXPECT_EQ(boot.screen[2].rfind("Program found at C000", 0), 0u) << boot.screen[2];

  const DemoRun title = RunTicks(100);
  ExpectWellFormed(title);
  EXPECT_TRUE(Shows(title, "METEOR DEFENCE"));
  EXPECT_TRUE(Shows(title, "TYPE N TWICE TO START"));
  EXPECT_FALSE(Shows(title, "Homebrew 1978 firmware"));  // the title cleared the screen
  EXPECT_EQ(title.screen[3], std::string(64, '#'));
}

// A missing program image leaves C000h zero; a program whose signature is one byte off
// (interface version 2) must not be started either.
class DemoNoProgram : public ::testing::TestWithParam<const char*> {};

TEST_P(DemoNoProgram, TheFirmwareSaysSoAndWaits) {
  std::string program = "no-such-program.bin";
  if (std::string(GetParam()) == "wrong signature") {
    program = (std::filesystem::temp_directory_path() /
               ("quorb-demo-" + std::to_string(::getpid()) + ".bin"))
                  .string();
    const unsigned char bytes[] = {0x18, 0x04, 'Q', 'R', 'B', 0x02, 0x76, 0x18, 0xFD};
    std::ofstream(program, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes), sizeof bytes);
  }
  // A missing program named on the command line would end the run; the window goes on.
  const DemoRun run = RunDemo({"--ticks", "200", "--allow-missing"}, program);
  if (program != "no-such-program.bin") std::filesystem::remove(program);
  ExpectWellFormed(run);
  EXPECT_EQ(run.screen[0].rfind("Homebrew 1978 firmware 1.0", 0), 0u);
  EXPECT_EQ(run.screen[2].rfind("No program at C000.", 0), 0u) << run.screen[2];
  EXPECT_FALSE(Shows(run, "METEOR DEFENCE"));
}

INSTANTIATE_TEST_SUITE_P(Images, DemoNoProgram, ::testing::Values("missing", "wrong signature"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           return std::string(info.index == 0 ? "Missing" : "WrongSignature");
                         });

TEST(DemoTitle, OneNIsNotEnough) {
  const DemoRun run = RunTicks(100, {"--keys", "N"});
  ExpectWellFormed(run);
  EXPECT_TRUE(Shows(run, "TYPE N TWICE TO START"));
  EXPECT_TRUE(Shows(run, "N once more to start"));
  EXPECT_FALSE(Shows(run, kFreshStatus));
}

// Keys other than N are ignored on the title; small n counts like N.
class DemoTitleStarts : public ::testing::TestWithParam<const char*> {};

TEST_P(DemoTitleStarts, TwoNsStartAGame) {
  const DemoRun run = RunTicks(kStartTick, {"--keys", GetParam()});
  ExpectWellFormed(run);
  EXPECT_EQ(run.screen[0].rfind(kFreshStatus, 0), 0u) << run.screen[0];
  EXPECT_EQ(run.screen[1], std::string(64, '#'));
  EXPECT_EQ(CannonCentre(run), 32) << run.screen[15];
  EXPECT_FALSE(Shows(run, "TYPE N TWICE"));
}

INSTANTIATE_TEST_SUITE_P(Keys, DemoTitleStarts, ::testing::Values("NN", "nn", "R N L N"));

// A test name from a --hold argument: "left:50-80" is left_50_80.
std::string HoldName(std::string hold) {
  for (char& c : hold)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return hold;
}

struct HoldCase {
  const char* hold;
  int ticks;
  int lowest;  // the cannon's centre ends in lowest..highest
  int highest;
};

// 31 ticks held at one step per two frames: about fifteen columns; held long enough, the
// cannon stops at the screen's edge with all three cells still on screen.
constexpr HoldCase kHoldCases[] = {
    {"left:50-80", 90, 15, 19},
    {"right:50-80", 90, 45, 49},
    {"left:50-200", 200, 1, 1},
    {"right:50-200", 200, 62, 62},
};

void PrintTo(const HoldCase& c, std::ostream* os) {
  *os << c.hold;
}

class DemoHold : public ::testing::TestWithParam<HoldCase> {};

TEST_P(DemoHold, HoldingASwitchMovesTheCannon) {
  const HoldCase& c = GetParam();
  const DemoRun run = RunTicks(c.ticks, {"--keys", "NN", "--hold", c.hold});
  ExpectWellFormed(run);
  const int centre = CannonCentre(run);
  EXPECT_GE(centre, c.lowest) << run.screen[15];
  EXPECT_LE(centre, c.highest) << run.screen[15];
}

INSTANTIATE_TEST_SUITE_P(Switches, DemoHold, ::testing::ValuesIn(kHoldCases),
                         [](const ::testing::TestParamInfo<HoldCase>& info) {
                           return HoldName(info.param.hold);
                         });

// The cannon steps on the very tick a switch is pressed, then every second tick it stays
// held: the shortest tap, one tick, moves it exactly one column, whatever the phase.
struct TapCase {
  const char* hold;
  int centre;
};
constexpr TapCase kTapCases[] = {
    {"right:60-60", 33}, {"right:61-61", 33}, {"right:60-61", 33}, {"right:60-62", 34},
    {"left:60-60", 31},  {"left:61-62", 31},  {"left:60-64", 29},
};

class DemoTap : public ::testing::TestWithParam<TapCase> {};

TEST_P(DemoTap, ATapMovesTheCannonOneColumnAtOnce) {
  const DemoRun run = RunTicks(80, {"--keys", "NN", "--hold", GetParam().hold});
  ExpectWellFormed(run);
  EXPECT_EQ(CannonCentre(run), GetParam().centre) << run.screen[15];
}

INSTANTIATE_TEST_SUITE_P(Taps, DemoTap, ::testing::ValuesIn(kTapCases),
                         [](const ::testing::TestParamInfo<TapCase>& info) {
                           return HoldName(info.param.hold);
                         });

TEST(DemoPlay, BothDirectionsHeldCancelOut) {
  const DemoRun run =
      RunTicks(90, {"--keys", "NN", "--hold", "left:50-80", "--hold", "right:50-80"});
  ExpectWellFormed(run);
  EXPECT_EQ(CannonCentre(run), 32) << run.screen[15];
}

TEST(DemoPlay, FireSendsOneShotUpTheCannonsColumn) {
  const DemoRun flying = RunTicks(56, {"--keys", "NN", "--hold", "fire:50-50"});
  ExpectWellFormed(flying);
  EXPECT_EQ(LitSkyCells(flying, 32), 1);
  EXPECT_EQ(CannonCentre(flying), 32);

  const DemoRun gone = RunTicks(90, {"--keys", "NN", "--hold", "fire:50-50"});
  ExpectWellFormed(gone);
  EXPECT_EQ(LitSkyCells(gone, 32), 0);  // it reached the ceiling and vanished
}

// Plays for real: finds the first rock on the screen, steers the cannon under it and fires.
// The plan is read off the screen, so it holds whatever column the rock picked.
TEST(DemoPlay, ShootingARockScoresTen) {
  constexpr int kFirstRockTick = 130;
  const DemoRun sky = RunTicks(kFirstRockTick, {"--keys", "NN"});
  ExpectWellFormed(sky);
  int rock = -1;
  for (int column = 0; column < 64; ++column)
    if (LitSkyCells(sky, column) == 1) rock = column;
  ASSERT_GT(rock, 0) << "no rock in the sky at tick " << kFirstRockTick;

  const int distance = rock > 32 ? rock - 32 : 32 - rock;
  const std::string latch = rock > 32 ? "right:" : "left:";
  const int first = kFirstRockTick + 1;
  // One step per two frames; the step timer's phase decides the last tick exactly.
  int last = -1;
  for (int extra = -3; extra <= 3 && last < 0; ++extra) {
    const int end = first + kStepTicks * distance - 1 + extra;
    const DemoRun moved = RunTicks(
        end + 1,
        {"--keys", "NN", "--hold", latch + std::to_string(first) + "-" + std::to_string(end)});
    if (distance == 0 || CannonCentre(moved) == rock) last = end;
  }
  ASSERT_GE(last, 0) << "the cannon never stopped under column " << rock;

  const std::string hold = latch + std::to_string(first) + "-" + std::to_string(last);
  const std::string fire = "fire:" + std::to_string(last + 1) + "-" + std::to_string(last + 3);
  const DemoRun shot = RunTicks(last + 40, {"--keys", "NN", "--hold", hold, "--hold", fire});
  ExpectWellFormed(shot);
  EXPECT_EQ(shot.screen[0].rfind("SCORE 00010  LIVES 3", 0), 0u) << shot.screen[0];
  EXPECT_EQ(LitSkyCells(shot, rock), 0);
}

TEST(DemoGameOver, AnUnplayedGameEndsAndRStartsAgain) {
  const DemoRun over = RunTicks(kGameOverTick, {"--keys", "NN"});
  ExpectWellFormed(over);
  EXPECT_TRUE(Shows(over, "GAME OVER"));
  EXPECT_TRUE(Shows(over, "TYPE R TO PLAY AGAIN"));
  EXPECT_NE(over.screen[0].find("LIVES 0"), std::string::npos) << over.screen[0];

  const std::string r = std::to_string(kGameOverTick) + ":R";
  const DemoRun again = RunTicks(kGameOverTick + 20, {"--keys", "NN", "--keys-at", r});
  ExpectWellFormed(again);
  EXPECT_EQ(again.screen[0].rfind(kFreshStatus, 0), 0u) << again.screen[0];
  EXPECT_FALSE(Shows(again, "GAME OVER"));
  EXPECT_EQ(CannonCentre(again), 32);
}

// The Right button also types "R": those keys pile up during play and must not restart the
// game the moment it ends.
TEST(DemoGameOver, RsTypedDuringPlayDoNotRestart) {
  const DemoRun run = RunTicks(kGameOverTick, {"--keys", "NN", "--keys-at", "100:RRR"});
  ExpectWellFormed(run);
  EXPECT_TRUE(Shows(run, "GAME OVER"));
  EXPECT_TRUE(Shows(run, "TYPE R TO PLAY AGAIN"));
}

// A player who dies while holding Right and lets go later, long after the first second:
// the key up types R, and the score screen stays a moment past the release all the same.
// Keys typed once the switches have been idle for a while restart as usual.
TEST(DemoGameOver, AReleaseThatTypesRDoesNotSkipTheScoreScreen) {
  constexpr int kLetGo = 1000;  // long past the game's end
  const std::vector<std::string> held = {"--keys", "NN", "--hold",
                                         "right:100-" + std::to_string(kLetGo)};
  const auto withR = [&](int tick) {
    std::vector<std::string> args = held;
    args.push_back("--keys-at");
    args.push_back(std::to_string(tick) + ":R");
    return RunTicks(tick + 30, args);
  };
  for (const int tick : {kLetGo - 200, kLetGo + 1, kLetGo + 4}) {
    const DemoRun run = withR(tick);
    ExpectWellFormed(run);
    EXPECT_TRUE(Shows(run, "GAME OVER")) << "R at tick " << tick;
  }
  const DemoRun again = withR(kLetGo + 30);
  ExpectWellFormed(again);
  EXPECT_FALSE(Shows(again, "GAME OVER"));
  EXPECT_EQ(again.screen[0].rfind(kFreshStatus, 0), 0u) << again.screen[0];
}

// The game paces itself by HALT, one frame per tick, and every stretch of its work fits well
// inside a default slice: a faster machine (a bigger budget per tick), or a somewhat slower
// one, plays the very same game tick for tick, rocks and cannon in the same cells mid-game.
class DemoPacing : public ::testing::TestWithParam<int> {};

TEST_P(DemoPacing, TheBudgetDoesNotChangeTheGamesPace) {
  const std::vector<std::string> play = {"--keys", "NN", "--hold", "left:50-80"};
  const DemoRun normal = RunTicks(200, play);
  std::vector<std::string> fastPlay = play;
  fastPlay.push_back("--budget");
  fastPlay.push_back(std::to_string(GetParam()));
  const DemoRun fast = RunTicks(200, fastPlay);
  ExpectWellFormed(normal);
  ExpectWellFormed(fast);
  int rocks = 0;
  for (int column = 0; column < 64; ++column) rocks += LitSkyCells(normal, column);
  ASSERT_GT(rocks, 0) << "nothing in the sky to compare";
  EXPECT_EQ(fast.screen, normal.screen);
}

INSTANTIATE_TEST_SUITE_P(Budgets, DemoPacing, ::testing::Values(20000, 60000, 150000));

// The build writes code.sym and rom.sym beside the images, and quorb-run reads them: the
// listing of the game's loop reads as its source does, and the stop there names it.
TEST(DemoNames, TheGameLoopListsAndStopsByName) {
  const std::filesystem::path folder = FreshTestFolder("quorb-demo-names");
  const std::vector<std::string> images = {QUORB_RUN, "--rom", DEMO_ROM, "--program", DEMO_CODE};
  std::vector<std::string> command = images;
  command.insert(command.end(), {"--disassemble", "GameLoop:8"});
  RunResult run = RunBounded(folder, command, 60);
  ASSERT_EQ(run.status, 0) << run.err;
  std::vector<std::string> texts;
  for (const std::string& line : Lines(run.out))
    texts.push_back(line.size() > 19 ? line.substr(19) : line);
  EXPECT_EQ(texts, (std::vector<std::string>{"GameLoop:", "HALT", "CALL MovePlayer",
                                             "CALL MoveShot", "CALL SpawnRock", "CALL MoveRocks",
                                             "LD A,(lives)", "OR A", "JR NZ,GameLoop"}));

  command = images;
  command.insert(command.end(), {"--keys", "NN", "--ticks", "100", "--break", "GameLoop", "--print",
                                 "(lives)", "--print", "PC == GameLoop"});
  run = RunBounded(folder, command, 60);
  std::filesystem::remove_all(folder);
  ASSERT_EQ(run.status, 0) << run.err;
  const std::vector<std::string> lines = Lines(run.out);
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[1].rfind("stopped at breakpoint GameLoop (", 0), 0u) << lines[1];
  EXPECT_EQ(lines[3], "(lives) = 0x03 = 3");
  EXPECT_EQ(lines[4], "PC == GameLoop = 0x01 = 1");
}

// Debugging the game by its names: quorb-run on the demo images, with the game started.
RunResult DebugDemo(std::vector<std::string> args, int ticks) {
  std::vector<std::string> command = {QUORB_RUN,   "--rom",   DEMO_ROM,
                                      "--program", DEMO_CODE, "--keys",
                                      "NN",        "--ticks", std::to_string(ticks)};
  command.insert(command.end(), args.begin(), args.end());
  const std::filesystem::path folder = FreshTestFolder("quorb-demo-debug");
  RunResult run = RunBounded(folder, command, 60);
  std::filesystem::remove_all(folder);
  return run;
}

// Who takes a life: the write of the lives byte that leaves 2 stops the run after it, naming
// the instruction; the game loop with 2 lives left is where the next frame begins.
TEST(DemoDebugging, TheLostLifeStopsTheRun) {
  RunResult run = DebugDemo({"--watch", "w:lives if (lives) < 3"}, 3000);
  ASSERT_EQ(run.status, 0) << run.err;
  std::vector<std::string> lines = Lines(run.out);
  ASSERT_EQ(lines.size(), 3u) << run.out;
  EXPECT_TRUE(std::regex_match(
      lines[1], std::regex(R"(stopped at watchpoint in tick \d+: write )"
                           R"(of lives \(B006\) by \w+\+\w+ \([0-9A-F]{4}\), 03 -> 02)")))
      << lines[1];
  EXPECT_NE(lines[2].find("DEC (HL)"), std::string::npos) << lines[2];

  run = DebugDemo({"--break", "GameLoop if (lives) == 2", "--print", "(lives)"}, 3000);
  ASSERT_EQ(run.status, 0) << run.err;
  lines = Lines(run.out);
  ASSERT_EQ(lines.size(), 4u) << run.out;
  EXPECT_EQ(lines[1].rfind("stopped at breakpoint GameLoop (", 0), 0u) << lines[1];
  EXPECT_EQ(lines[3], "(lives) = 0x02 = 2");
}

// A logpoint at the game loop prints once a frame and stops nothing; as many frames as it
// printed, a hit count reaches, and one more it does not.
TEST(DemoDebugging, ALogpointCountsTheFrames) {
  const RunResult logged =
      DebugDemo({"--log", "GameLoop: lives {(lives)} score {W(score):d}"}, 100);
  ASSERT_EQ(logged.status, 0) << logged.err;
  const std::vector<std::string> lines = Lines(logged.err);
  ASSERT_GT(lines.size(), 40u);
  for (const std::string& line : lines) EXPECT_EQ(line, "lives 03 score 0");
  const std::string frames = std::to_string(lines.size());

  RunResult run = DebugDemo({"--break", "GameLoop #" + frames}, 100);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(std::regex_search(
      run.out, std::regex(R"(stopped at breakpoint GameLoop \([0-9A-F]{4}\) in tick 100\n)")))
      << run.out;
  run = DebugDemo({"--break", "GameLoop #" + std::to_string(lines.size() + 1)}, 100);
  EXPECT_EQ(run.status, 3) << run.err;
}

// Inside a routine the game loop calls, the call stack names the routine and the call.
TEST(DemoDebugging, TheCallStackInsideARoutineOfTheLoop) {
  const RunResult run = DebugDemo({"--break", "MoveRocks", "--stack"}, 100);
  ASSERT_EQ(run.status, 0) << run.err;
  const std::vector<std::string> lines = Lines(run.out);
  ASSERT_EQ(lines.size(), 5u) << run.out;
  EXPECT_TRUE(std::regex_match(lines[3], std::regex("#0  [0-9A-F]{4}  MoveRocks"))) << lines[3];
  EXPECT_TRUE(std::regex_match(lines[4], std::regex(R"(#1  [0-9A-F]{4}  GameLoop\+0AH)")))
      << lines[4];
}

}  // namespace
