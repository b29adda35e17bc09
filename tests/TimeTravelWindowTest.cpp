// Time travel in the window, under Qt's offscreen platform: the history kept from the start
// and its menu entry, the debugger's Step back and Run backwards, the rewind key on the
// display, the debugger's run counts going back with them, and movies recorded and played in
// the window, taken over, and refused.
#include <gtest/gtest.h>

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <memory>
#include <string>
#include <vector>

#include "TestMachine.h"
#include "WindowTestSupport.h"
#include "core/modZ80.h"
#include "host/debug/BreakpointRunner.h"
#include "host/debug/DebugPoints.h"
#include "host/examine/RegisterText.h"
#include "host/examine/RunCounts.h"
#include "host/travel/History.h"
#include "host/travel/Movie.h"
#include "machine/MemoryBus.h"
#include "panel/DebuggerHistory.h"
#include "panel/DebuggerWindow.h"
#include "panel/DisassemblyView.h"
#include "panel/DisplayNote.h"
#include "panel/FileDialogs.h"
#include "panel/Form1.h"
#include "panel/NoBackgroundPanel.h"
#include "panel/TimeTravel.h"

namespace {

// INC HL / JR back: HL counts the loop's rounds, so every tick and step changes the registers.
const char kCounter[] = {0x23, 0x18, char(0xFD)};

// Echoes the machine's inputs: the three latches into mosaic cells 0..2, every key read from
// port 0xFF onto row 1. Its state follows every input, so a movie of it checks them all.
const char kEcho[] = {0x21,       0x40,       0x0C, 0x3A,       0x00, 0x1C, 0x32, 0x00,
                      0x10,       0x3A,       0x01, 0x1C,       0x32, 0x01, 0x10, 0x3A,
                      0x1D,       0x1C,       0x32, 0x02,       0x10, 0x3E, 0x00, char(0xDB),
                      char(0xFF), char(0xB7), 0x28, char(0xE7), 0x77, 0x23, 0x18, char(0xE3)};

QString dialogAnswer;

QString FakeDialog(QWidget*, const FileKind&, const QString&) {
  return dialogAnswer;
}

class TimeTravelWindowTest : public PausedWindowFixture {
 protected:
  void Open(const char* rom, std::size_t size) {
    ASSERT_NO_FATAL_FAILURE(WriteFile("rom.bin", QByteArray(rom, static_cast<int>(size))));
    ASSERT_NO_FATAL_FAILURE(WriteFile("code.bin", QByteArray()));
    fileDialogRunner = FakeDialog;
    OpenPaused();
  }

  void TearDown() override {
    PausedWindowFixture::TearDown();
    ClearBreakpoints();
  }

  TForm1& Form() { return *form_; }

  QAction* Entry(const char* text) {
    for (QAction* action : Form().displayMenu->actions()) {
      if (action->text() == QLatin1String(text)) return action;
    }
    ADD_FAILURE() << "no entry " << text;
    return nullptr;
  }

  QString Note() {
    auto* note = qobject_cast<QLabel*>(DisplayNoteOf(form_.get()));
    return note != nullptr && note->isVisible() ? note->text() : QString();
  }
};

TEST_F(TimeTravelWindowTest, TheHistoryIsKeptFromTheStartAndItsEntryTurnsItOff) {
  ASSERT_NO_FATAL_FAILURE(Open(kCounter, sizeof kCounter));
  QAction* entry = Entry("Time travel");
  ASSERT_NE(entry, nullptr);
  EXPECT_TRUE(HistoryOn());
  EXPECT_TRUE(entry->isChecked());
  EXPECT_TRUE(entry->toolTip().contains(QStringLiteral("hold Backspace on the display")))
      << entry->toolTip().toStdString();
  entry->trigger();
  EXPECT_FALSE(HistoryOn());
  EXPECT_EQ(Note(), QStringLiteral("Time travel off"));
  // Remembered: a window opened now keeps none.
  form_.reset();
  ASSERT_NO_FATAL_FAILURE(Open(kCounter, sizeof kCounter));
  EXPECT_FALSE(HistoryOn());
  EXPECT_FALSE(Entry("Time travel")->isChecked());
  Entry("Time travel")->trigger();
  EXPECT_TRUE(HistoryOn());
}

// Each Step back is the machine before the step it undoes, the keys typed after it undone
// too; a Step forward from there goes on from there.
TEST_F(TimeTravelWindowTest, StepBackUndoesEachStepInTurn) {
  ASSERT_NO_FATAL_FAILURE(Open(kCounter, sizeof kCounter));
  for (int tick = 0; tick < 20; ++tick) Form().RunTimerTimer();
  std::vector<MachineState> before;
  for (int step = 0; step < 30; ++step) {
    before.push_back(MachineState::Take());
    Form().btnStepClick();
    if (step % 7 == 3) QTest::keyClick(Form().nbpPanel, Qt::Key_N);
  }
  Form().OpenDebugger();
  TDebuggerWindow& debugger = *Form().debuggerWindow;
  ASSERT_TRUE(QTest::qWaitForWindowActive(&debugger, 5000));  // for its keys
  QToolButton* back = StepBackButton(debugger);
  EXPECT_TRUE(back->toolTip().contains(QStringLiteral("Ctrl+Shift+F11")));
  for (int step = 29; step >= 20; --step) {
    // The button and its key work the same.
    if (step % 2 == 0) {
      back->click();
    } else {
      debugger.activateWindow();
      ASSERT_TRUE(QTest::qWaitForWindowActive(&debugger, 5000));
      debugger.disassembly->setFocus();  // the keys go to the window the focus is in
      QTest::keyClick(debugger.disassembly, Qt::Key_F11, Qt::ControlModifier | Qt::ShiftModifier);
    }
    const MachineState now = MachineState::Take();
    ASSERT_TRUE(now == before[step])
        << "back to before step " << step << ": registers "
        << (now.registers == before[step].registers) << " total " << now.total << " vs "
        << before[step].total << " keys " << now.keys << " vs " << before[step].keys << " memory "
        << (now.memoryImage == before[step].memoryImage);
    EXPECT_EQ(Form().eRegHL->text().toStdString(), RegisterBoxTexts()[8].text);
  }
  const int hl = CpuState.hl;
  Form().btnStepClick();  // INC HL or JR, from where it stands
  EXPECT_TRUE(CpuState.hl == hl || CpuState.hl == hl + 1);
  EXPECT_EQ(HistoryStanding(), HistoryPresent());  // the future it had is gone
}

TEST_F(TimeTravelWindowTest, RunBackwardsStopsBeforeTheLastInstructionAtABreakpoint) {
  ASSERT_NO_FATAL_FAILURE(Open(kCounter, sizeof kCounter));
  for (int tick = 0; tick < 30; ++tick) Form().RunTimerTimer();
  const int hl = CpuState.hl;
  const int pc = CpuState.pc;
  SetBreakpoint(0x0001, true);  // the JR
  Form().OpenDebugger();
  ASSERT_TRUE(QTest::qWaitForWindowActive(Form().debuggerWindow, 5000));  // for its keys
  RunBackwardsButton(*Form().debuggerWindow)->click();
  EXPECT_EQ(CpuState.pc, 1);
  // Standing before the JR itself now, the last one is the one before.
  EXPECT_EQ(CpuState.hl, pc == 1 ? hl - 1 : hl);
  EXPECT_TRUE(Note().startsWith(QStringLiteral("Stopped at breakpoint ")) &&
              Note().endsWith(QStringLiteral(" (run backwards)")))
      << Note().toStdString();
  EXPECT_TRUE(Form().debuggerWindow->lStop->isVisible());
  EXPECT_EQ(Form().debuggerWindow->lStop->text(), Note());
  EXPECT_FALSE(Form().RunTimer->isActive());
  ClearBreakpoints();
  Form().debuggerWindow->activateWindow();
  Form().debuggerWindow->disassembly->setFocus();
  QTest::keyClick(Form().debuggerWindow->disassembly, Qt::Key_F5,
                  Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(HistoryStanding(), HistoryOldest());
  EXPECT_TRUE(Note().startsWith(QStringLiteral("Run backwards: no stop before")));
}

// Held, the key goes back a tick every 10 ms, the picture and registers with it; let go, the
// machine stands at a tick it went through and, had it been running, runs again.
TEST_F(TimeTravelWindowTest, TheRewindKeyGoesBackTickByTickAndPlayGoesOn) {
  ASSERT_NO_FATAL_FAILURE(Open(kCounter, sizeof kCounter));
  std::vector<int> hlAfter = {CpuState.hl};
  for (int tick = 0; tick < 100; ++tick) {
    Form().RunTimerTimer();
    hlAfter.push_back(CpuState.hl);
  }
  for (const bool running : {false, true}) {
    if (running) Form().btnRunClick();
    ASSERT_EQ(Form().RunTimer->isActive(), running);
    QTest::keyPress(Form().nbpPanel, Qt::Key_Backspace);
    EXPECT_FALSE(Form().RunTimer->isActive());
    QTest::qWait(100);
    const int hl = CpuState.hl;
    QTest::keyRelease(Form().nbpPanel, Qt::Key_Backspace);
    QTest::qWait(80);  // a release counts once no press has followed it for 40 ms
    EXPECT_EQ(Form().RunTimer->isActive(), running);
    if (!running) {
      const auto at = std::find(hlAfter.begin(), hlAfter.end(), hl);
      ASSERT_NE(at, hlAfter.end()) << "HL " << hl << " after no tick";
      EXPECT_LT(at - hlAfter.begin(), 95) << "hardly went back";
      EXPECT_EQ(Form().eRegHL->text().toStdString(), RegisterBoxTexts()[8].text);
    } else {
      EXPECT_TRUE(WaitFor([&] { return CpuState.hl != hl; }, 1000)) << "play did not go on";
    }
  }
  EXPECT_TRUE(keyQueue.empty());  // Backspace is typed to nobody
}

// The debugger's T-states and Ticks counts at a moment reached by going back are those a run
// forward to it showed: the counts of the window's own ticks (a tick stopped at a breakpoint
// counts as one) and steps (T-states, no tick) from a start. Each case runs a script of ticks
// (T) and steps (S) from the start of the history with the counts cleared, then goes back
// with Step back (b), Run backwards (r) or a tick of the rewind key (w); the moment it lands
// on is then reached again by running the same script forward from the start with a
// breakpoint there, and the counts must agree. Going forward to the present again gives the
// counts the script ended with.
struct CountsCase {
  const char* name;
  const char* script;
  const char* back;
  int breakInTick;  // Run backwards stops at the JR halfway through this tick (1-based); 0: none
};

const CountsCase kCountsCases[] = {
    {"a step undone", "TTTSSS", "b", 0},
    {"into the last tick", "TTT", "b", 0},
    {"steps and a tick undone, into the tick before", "TTSSTT", "bbbww", 0},
    {"back to a breakpoint two ticks before", "TTTTS", "r", 2},
    {"back to the start of the history", "TTSTS", "r", 0},
};

struct Moment {
  int pc = 0;
  int hl = 0;
  bool operator==(const Moment&) const = default;
};

Moment Now() {
  return {CpuState.pc, CpuState.hl};
}

TEST_F(TimeTravelWindowTest, TheRunCountsGoBackWithTheMachine) {
  ASSERT_NO_FATAL_FAILURE(Open(kCounter, sizeof kCounter));
  Form().OpenDebugger();
  TDebuggerWindow& debugger = *Form().debuggerWindow;
  const auto shown = [&debugger] {
    debugger.RefreshState();
    return debugger.lTStates->text().toStdString() + " T-states, " +
           debugger.lTicks->text().toStdString() + " ticks";
  };
  const auto act = [this](char action) {
    if (action == 'T') Form().RunTimerTimer();
    if (action == 'S') Form().btnStepClick();
  };
  for (const CountsCase& c : kCountsCases) {
    SCOPED_TRACE(c.name);
    // The start: the history begins here with the counts cleared, so that a run forward
    // from the oldest moment kept counts from zero as the script did.
    StartHistory();
    ClearRunCounts();
    ClearPoints();
    const Moment start = Now();
    std::vector<int> hlAfter;
    for (const char* a = c.script; *a != 0; ++a) {
      act(*a);
      hlAfter.push_back(CpuState.hl);
    }
    const RunCounts atEnd = runCounts;
    const std::string endShown = shown();
    if (c.breakInTick > 0) {
      const int tick = c.breakInTick - 1;
      const int hl = ((tick > 0 ? hlAfter[tick - 1] : start.hl) + hlAfter[tick]) / 2;
      const int id = AddBreakpoint(0x0001);
      ASSERT_FALSE(SetPointCondition(id, "HL == " + std::to_string(hl)).has_value());
    }
    for (const char* m = c.back; *m != 0; ++m) {
      if (*m == 'b') StepBackButton(debugger)->click();
      if (*m == 'r') RunBackwardsButton(debugger)->click();
      if (*m == 'w') {
        ASSERT_TRUE(RewindTick());
      }
    }
    const Moment back = Now();
    const RunCounts atBack = runCounts;
    const std::string backShown = shown();
    ASSERT_NE(HistoryStanding(), HistoryPresent());
    if (c.back[0] == 'r' && c.breakInTick == 0) {
      EXPECT_EQ(HistoryStanding(), HistoryOldest());
    }

    // Forward in the history again: the counts the script ended with.
    ASSERT_TRUE(GoToPosition(HistoryPresent()));
    EXPECT_EQ(runCounts.tStates, atEnd.tStates);
    EXPECT_EQ(runCounts.ticks, atEnd.ticks);
    EXPECT_EQ(shown(), endShown);

    // The same moment by a run forward from the start, stopping there.
    ASSERT_TRUE(GoToPosition(HistoryOldest()));
    ASSERT_TRUE(Now() == start);
    ClearPoints();
    ClearRunCounts();
    const int id = AddBreakpoint(back.pc);
    ASSERT_FALSE(SetPointCondition(id, "HL == " + std::to_string(back.hl)).has_value());
    for (const char* a = c.script; *a != 0 && !(Now() == back); ++a) act(*a);
    ClearPoints();
    ASSERT_TRUE(Now() == back) << "PC " << CpuState.pc << " HL " << CpuState.hl << ", not "
                               << back.pc << ", " << back.hl;
    EXPECT_EQ(atBack.tStates, runCounts.tStates);
    EXPECT_EQ(atBack.ticks, runCounts.ticks);
    EXPECT_EQ(backShown, shown());
  }
}

// Cleared after the machine ran, the counts go back to zero and no further; a step forward
// from there counts from zero.
TEST_F(TimeTravelWindowTest, ClearedRunCountsGoBackNoFurtherThanZero) {
  ASSERT_NO_FATAL_FAILURE(Open(kCounter, sizeof kCounter));
  Form().OpenDebugger();
  TDebuggerWindow& debugger = *Form().debuggerWindow;
  for (const char action : std::string("TTS")) {
    if (action == 'T') Form().RunTimerTimer();
    if (action == 'S') Form().btnStepClick();
  }
  debugger.btnClearCounts->click();
  ASSERT_TRUE(RewindTick());
  EXPECT_EQ(runCounts.tStates, 0u);
  EXPECT_EQ(runCounts.ticks, 0u);
  const int pc = CpuState.pc;
  Form().btnStepClick();
  EXPECT_EQ(runCounts.tStates, pc == 0 ? 6u : 12u);  // INC HL or JR
  EXPECT_EQ(runCounts.ticks, 0u);
  debugger.RefreshState();
  EXPECT_EQ(debugger.lTicks->text(), QStringLiteral("0"));
}

TEST_F(TimeTravelWindowTest, AMovieRecordedInTheWindowPlaysBackTheSame) {
  ASSERT_NO_FATAL_FAILURE(Open(kEcho, sizeof kEcho));
  QTemporaryDir folder;
  dialogAnswer = folder.filePath(QStringLiteral("echo.qmov"));
  for (int tick = 0; tick < 5; ++tick) Form().RunTimerTimer();
  Entry("Record movie...")->trigger();
  EXPECT_FALSE(Entry("Record movie...")->isEnabled());
  const MachineState start = MachineState::Take();
  for (int tick = 1; tick <= 60; ++tick) {
    if (tick == 10) QTest::keyClick(Form().nbpPanel, Qt::Key_N);
    if (tick == 20) QTest::keyPress(Form().nbpPanel, Qt::Key_Space);
    if (tick == 24) QTest::keyRelease(Form().nbpPanel, Qt::Key_Space);
    if (tick == 30) Form().SectimerTimer();
    if (tick == 40) {
      Form().btnStepClick();
      continue;
    }
    Form().RunTimerTimer();
  }
  QTest::qWait(100);  // the typing after the key up settles
  Form().RunTimerTimer();
  const MachineState end = MachineState::Take();
  Entry("Stop recording")->trigger();
  EXPECT_TRUE(Note().startsWith(QStringLiteral("Movie recorded: "))) << Note().toStdString();
  const Movie movie = LoadMovie(dialogAnswer.toStdString());
  ASSERT_GT(movie.Ticks(), 50);

  Form().btnResetClick();
  Entry("Play movie...")->trigger();
  EXPECT_TRUE(MoviePlaying());
  EXPECT_TRUE(MachineState::Take() == start);
  for (std::int64_t tick = 0; tick < movie.Ticks(); ++tick) {
    Form().RunTimerTimer();
    if (tick == 7) Form().SectimerTimer();  // the movie's clears stand, not the speed display's
    ASSERT_TRUE(MoviePlaying()) << "stopped at tick " << tick << ": " << Note().toStdString();
  }
  EXPECT_TRUE(MachineState::Take() == end);
  Form().RunTimerTimer();
  EXPECT_FALSE(MoviePlaying());
  EXPECT_EQ(Note(), QStringLiteral("Movie ended after %1 ticks").arg(movie.Ticks()));
  EXPECT_TRUE(boxes_.isEmpty()) << boxes_.join('\n').toStdString();
}

TEST_F(TimeTravelWindowTest, ARecordingUnderWayIsWrittenAsTheWindowCloses) {
  ASSERT_NO_FATAL_FAILURE(Open(kEcho, sizeof kEcho));
  QTemporaryDir folder;
  dialogAnswer = folder.filePath(QStringLiteral("closed.qmov"));
  Entry("Record movie...")->trigger();
  for (int tick = 0; tick < 12; ++tick) Form().RunTimerTimer();
  form_.reset();
  EXPECT_EQ(LoadMovie(dialogAnswer.toStdString()).Ticks(), 12);
}

TEST_F(TimeTravelWindowTest, AKeyTypedTakesOverFromAMovie) {
  ASSERT_NO_FATAL_FAILURE(Open(kEcho, sizeof kEcho));
  QTemporaryDir folder;
  dialogAnswer = folder.filePath(QStringLiteral("echo.qmov"));
  Entry("Record movie...")->trigger();
  for (int tick = 0; tick < 30; ++tick) Form().RunTimerTimer();
  Entry("Stop recording")->trigger();
  Entry("Play movie...")->trigger();
  for (int tick = 0; tick < 5; ++tick) Form().RunTimerTimer();
  ASSERT_TRUE(MoviePlaying());
  QTest::keyClick(Form().nbpPanel, Qt::Key_R);
  Form().RunTimerTimer();
  EXPECT_FALSE(MoviePlaying());
  EXPECT_EQ(Note(), QStringLiteral("Movie stopped: the machine is yours"));
  EXPECT_TRUE(keyQueue.empty() || keyQueue == "R");  // the R went to the machine
}

TEST_F(TimeTravelWindowTest, ARefusedMovieIsToldAndChangesNothing) {
  ASSERT_NO_FATAL_FAILURE(Open(kCounter, sizeof kCounter));
  QTemporaryDir folder;
  dialogAnswer = folder.filePath(QStringLiteral("bad.qmov"));
  ASSERT_NO_FATAL_FAILURE(WriteFile(dialogAnswer, QByteArray("QUORBMOV\x02\0\0\0", 12)));
  const MachineState before = MachineState::Take();
  Entry("Play movie...")->trigger();
  ASSERT_TRUE(WaitFor([this] { return !boxes_.isEmpty(); }));
  EXPECT_EQ(boxes_.front(),
            QStringLiteral("Couldn't play movie %1: a movie of format version 2; this program "
                           "reads version 1.")
                .arg(dialogAnswer));
  EXPECT_FALSE(MoviePlaying());
  EXPECT_TRUE(MachineState::Take() == before);
}

}  // namespace

int main(int argc, char** argv) {
  // The settings (whether time travel is on) go to a home of the test's own.
  return RunWindowTestsAtHome(argc, argv);
}
