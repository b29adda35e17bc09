// The main window under Qt's offscreen platform: its controls, run control, register and speed
// display, the operator's buttons, the access-map dump and the boxes it shows.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <cstring>
#include <memory>

#include "TestMachine.h"
#include "WindowTestSupport.h"
#include "core/modZ80.h"
#include "host/examine/RegisterText.h"
#include "machine/Display.h"
#include "machine/HostMessages.h"
#include "machine/MemoryBus.h"
#include "panel/Form1.h"
#include "panel/NoBackgroundPanel.h"

namespace {

// LD A,0x12 / LD B,0x01 / LD C,0xFF / JR $ : one instruction a step, then a tight loop.
const char kStepProgram[] = {0x3E, 0x12, 0x06, 0x01, 0x0E, char(0xFF), 0x18, char(0xFE)};
// An ED opcode the processor does not know, again and again, counting the rounds in HL:
// ED 77 / INC HL / JR back.
const char kUnknownOpcodeLoop[] = {char(0xED), 0x77, 0x23, 0x18, char(0xFB)};

// Every box the window opens is noted and closed with OK, as an operator would.
class WindowTest : public PausedWindowFixture {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(PausedWindowFixture::SetUp());
    WriteFile("rom.bin", QByteArray(kStepProgram, sizeof kStepProgram));
    WriteFile("code.bin", QByteArray("\x01\x02", 2));
  }

  TForm1& Form() { return form_ ? *form_ : Open(); }

  // A window whose run timer is stopped, so nothing runs unless a test asks.
  TForm1& PausedForm() {
    TForm1& form = Form();
    form.btnRunClick();
    return form;
  }
};

TEST_F(WindowTest, OpensWithTheControlsOfTheForm) {
  TForm1& form = Form();
  EXPECT_TRUE(form.windowTitle().startsWith("1978 homebrew PC emulator with early game. v1.1 "));
  EXPECT_EQ(form.PageControl1->currentWidget(), form.tsCPU);
  ASSERT_EQ(form.PageControl1->count(), 3);
  EXPECT_EQ(form.PageControl1->tabText(0), "Config");
  EXPECT_EQ(form.PageControl1->tabText(1), "CPU");
  EXPECT_EQ(form.PageControl1->tabText(2), "Notes");
  EXPECT_EQ(form.btnRun->text(), "Wait");
  EXPECT_EQ(form.lSpeed->text(), "lSpeed");
  EXPECT_EQ(form.eROMFileName->text(), ".\\rom.bin");
  EXPECT_EQ(form.eExecFileName->text(), ".\\code.bin");
  EXPECT_EQ(form.eDbgFileName->text(), ".\\dbg.txt");
  EXPECT_GE(form.Memo1->document()->lineCount(), 20);

  struct Placed {
    QWidget* widget;
    QRect geometry;
    const char* caption;
  };
  const Placed placed[] = {
      {form.Bevel1, {0, 0, 521, 265}, nullptr},
      {form.nbpPanel, {8, 8, 512, 256}, nullptr},
      {form.PageControl1, {8, 272, 513, 289}, nullptr},
      {form.eROMFileName, {40, 16, 553, 21}, nullptr},
      {form.eRegA, {48, 16, 25, 23}, nullptr},
      {form.eRegF, {112, 16, 73, 23}, nullptr},
      {form.eRegF_P, {320, 16, 73, 23}, nullptr},
      {form.eRegBC_P, {256, 48, 41, 23}, nullptr},
      {form.eRegPC, {48, 192, 41, 23}, nullptr},
      {form.sbSpeed, {472, 8, 25, 241}, nullptr},
      {form.btnRun, {112, 192, 75, 25}, "Wait"},
      {form.btnStep, {112, 224, 75, 25}, "Step"},
      {form.btnReset, {24, 224, 75, 25}, "Reset"},
      {form.btnSaveData, {320, 48, 75, 25}, "SaveData"},
      {form.Button3, {256, 144, 161, 33}, "Fire"},
      {form.Button1, {256, 184, 75, 25}, "Left"},
      {form.Button2, {344, 184, 75, 25}, "Right"},
      {form.btnN, {256, 224, 75, 25}, "'N'"},
      {form.btnR, {344, 224, 75, 25}, "'R'"},
  };
  for (const Placed& p : placed) {
    EXPECT_EQ(p.widget->geometry(), p.geometry) << p.widget->metaObject()->className();
    if (p.caption != nullptr) {
      EXPECT_EQ(static_cast<QAbstractButton*>(p.widget)->text(), p.caption);
    }
  }
  EXPECT_EQ(form.lSpeed->pos(), QPoint(416, 16));
  EXPECT_EQ(form.Label9->text(), "Hint: Click N twice to start...");
  EXPECT_EQ(form.Label9->pos(), QPoint(256, 120));
  EXPECT_EQ(form.btnClose->text(), "Close");
  EXPECT_EQ(form.eRegA->font().family(), "Courier New");
  EXPECT_EQ(form.eRegA->font().pixelSize(), 12);
  EXPECT_EQ(form.font().pixelSize(), 11);

  EXPECT_EQ(form.sbSpeed->minimum(), 1000);
  EXPECT_EQ(form.sbSpeed->maximum(), 200000);
  EXPECT_EQ(form.sbSpeed->value(), 170000);
  EXPECT_EQ(form.sbSpeed->pageStep(), 100);
  EXPECT_TRUE(form.RunTimer->isActive());
  EXPECT_EQ(form.RunTimer->interval(), 10);
  EXPECT_EQ(form.RunTimer->timerType(), Qt::PreciseTimer);
  EXPECT_TRUE(form.Sectimer->isActive());
  EXPECT_EQ(form.Sectimer->interval(), 1000);

  EXPECT_EQ(form.nbpPanel->Options(), TPanelOptions());
  EXPECT_EQ(form.nbpPanel->BevelOuter, bvNone);
  EXPECT_TRUE(form.nbpPanel->testAttribute(Qt::WA_OpaquePaintEvent));
}

TEST_F(WindowTest, CreationLoadsTheImagesAndShowsTheResetRegisters) {
  TForm1& form = Form();
  EXPECT_EQ(memory[0], 0x3E);
  EXPECT_EQ(memory[0xC001], 0x02);
  EXPECT_EQ(memory[kFireLatch], kLatchIdle);
  EXPECT_TRUE(seen_.empty());
  EXPECT_EQ(form.eRegPC->text(), "0000");
  EXPECT_EQ(form.eRegA->text(), QString::fromStdString(RegisterBoxTexts()[0].text));
  EXPECT_EQ(form.eRegF->text(), QString::fromStdString(FormatFlags(PackFlags())));
  EXPECT_NE(screenBitmap, nullptr);
  EXPECT_NE(glyphAtlas, nullptr);
}

TEST_F(WindowTest, CreationThatCannotReadAnImageStillOpensTheWindow) {
  QFile::remove("rom.bin");
  ASSERT_TRUE(QFile::link("/proc/self/mem", "rom.bin"));  // exists, but cannot be read
  CpuState.a = 0x12;  // ResetCpu would clear it; run ticks during the box leave A alone
  TForm1& form = Form();
  ASSERT_EQ(seen_.size(), 1u);
  EXPECT_EQ(seen_[0].icon, QMessageBox::Critical);
  EXPECT_TRUE(seen_[0].text.contains(".\\rom.bin")) << seen_[0].text.toStdString();
  EXPECT_EQ(CpuState.a, 0x12);  // ResetCpu was not done
  EXPECT_TRUE(form.isVisible());
  EXPECT_TRUE(form.RunTimer->isActive());
  EXPECT_NE(screenBitmap, nullptr);
}

TEST_F(WindowTest, RunCaptionsFollowRunStepAndRunAgain) {
  TForm1& form = Form();
  form.btnRun->click();
  EXPECT_EQ(form.btnRun->text(), "RUN");
  EXPECT_FALSE(form.RunTimer->isActive());
  form.btnRun->click();
  EXPECT_EQ(form.btnRun->text(), "WAIT");
  EXPECT_TRUE(form.RunTimer->isActive());
  form.btnStep->click();
  EXPECT_EQ(form.btnRun->text(), "RUN");
  EXPECT_FALSE(form.RunTimer->isActive());
  form.btnStep->click();  // a step while paused leaves it paused
  EXPECT_EQ(form.btnRun->text(), "RUN");
  form.btnRun->click();
  EXPECT_EQ(form.btnRun->text(), "WAIT");
}

TEST_F(WindowTest, StepRunsExactlyOneInstructionAndShowsIt) {
  TForm1& form = Form();
  tStateTotal = 0;
  form.btnStep->click();
  EXPECT_EQ(CpuState.pc, 2);
  EXPECT_EQ(CpuState.a, 0x12);
  EXPECT_EQ(form.eRegPC->text(), "0002");
  EXPECT_EQ(form.eRegA->text(), "12");
  form.btnStep->click();
  EXPECT_EQ(CpuState.pc, 4);
  EXPECT_EQ(form.eRegBC->text(), QString("01%1").arg(CpuState.c, 2, 16, QChar('0')).toUpper());
  EXPECT_EQ(tStateTotal, 8);
}

TEST_F(WindowTest, EachRunTickSpendsTheBudgetTheSliderGives) {
  TForm1& form = PausedForm();
  tStateTotal = 0;
  form.RunTimerTimer();
  EXPECT_EQ(tStateTotal, 30000);
  EXPECT_EQ(CpuState.pc, 6);  // run into the loop
  EXPECT_EQ(form.eRegPC->text(), "0006");

  CpuState.pc = 0;
  tStateTotal = 0;
  form.sbSpeed->setValue(200000);  // bottom end: budget 0, still one instruction a tick
  form.RunTimerTimer();
  EXPECT_EQ(CpuState.pc, 2);
  EXPECT_EQ(tStateTotal, 0);
  form.sbSpeed->setValue(1000);
  form.RunTimerTimer();
  EXPECT_EQ(tStateTotal, 199000);
}

TEST_F(WindowTest, ResetReloadsKeepsTheRunStateAndThePicture) {
  TForm1& form = PausedForm();
  form.btnStep->click();
  memory[0] = 0x00;
  keyQueue = "NN";
  PokeByte(0x0C00, 0x01);
  RefreshScreen();
  const std::uint32_t lit = GetPixel(*screenBitmap, 3, 0);
  ASSERT_EQ(lit, glyphColour);

  form.btnReset->click();
  EXPECT_EQ(CpuState.pc, 0);
  EXPECT_EQ(memory[0], 0x3E);
  EXPECT_TRUE(keyQueue.empty());
  EXPECT_FALSE(form.RunTimer->isActive());
  EXPECT_EQ(form.btnRun->text(), "RUN");
  EXPECT_EQ(form.eRegPC->text(), "0000");
  EXPECT_EQ(GetPixel(*screenBitmap, 3, 0), lit);  // cells are not cleared by a reset

  form.btnRun->click();
  form.btnReset->click();
  EXPECT_TRUE(form.RunTimer->isActive());
  EXPECT_TRUE(seen_.empty());
}

TEST_F(WindowTest, ResetThatCannotReadAnImageStopsAtTheErrorBox) {
  TForm1& form = PausedForm();
  form.eROMFileName->setText("/proc/self/mem");  // exists, but its start cannot be read
  CpuState.pc = 0x1234;
  keyQueue = "N";
  form.btnReset->click();
  ASSERT_EQ(seen_.size(), 1u);
  EXPECT_EQ(seen_[0].icon, QMessageBox::Critical);
  EXPECT_TRUE(seen_[0].text.contains("/proc/self/mem"));
  EXPECT_EQ(CpuState.pc, 0x1234);  // ResetCpu and the rest were not done
  EXPECT_EQ(keyQueue, "N");

  form.eROMFileName->setText(".\\rom.bin");
  form.btnReset->click();
  EXPECT_EQ(CpuState.pc, 0);
}

TEST_F(WindowTest, MissingImageIsReportedInAQuorbBoxAndTheResetGoesOn) {
  TForm1& form = PausedForm();
  form.eExecFileName->setText("nosuch.bin");
  keyQueue = "N";
  form.btnReset->click();
  ASSERT_EQ(seen_.size(), 1u);
  EXPECT_EQ(seen_[0].title, "Quorb");
  EXPECT_EQ(seen_[0].text, "Couldn't find/read file nosuch.bin");
  EXPECT_EQ(seen_[0].buttonCount, 1);
  EXPECT_TRUE(keyQueue.empty());
}

TEST_F(WindowTest, ShowRegistersWritesEveryBox) {
  TForm1& form = PausedForm();
  CpuState.a = 0x12;
  CpuState.altAF = 0x3456;
  CpuState.b = 0x01;
  CpuState.c = 0xFF;
  CpuState.pc = 0x00AB;
  CpuState.ix = 0xBEEF;
  CpuState.altHL = 0x0A0B;
  UnpackFlags(0x41);
  form.ShowRegisters();
  EXPECT_EQ(form.eRegA->text(), "12");
  EXPECT_EQ(form.eRegA_P->text(), "34");
  EXPECT_EQ(form.eRegF->text(), ".Z.....C");
  EXPECT_EQ(form.eRegF_P->text(), ".Z.H.VN.");
  EXPECT_EQ(form.eRegBC->text(), "01FF");
  EXPECT_EQ(form.eRegPC->text(), "00AB");
  EXPECT_EQ(form.eRegIX->text(), "BEEF");
  EXPECT_EQ(form.eRegHL_P->text(), "0A0B");
  EXPECT_EQ(TForm1::FormatFlags(0x00), "........");
  EXPECT_EQ(TForm1::FormatFlags(0xFF), "SZ5H3VNC");
  EXPECT_EQ(TForm1::FormatFlags(0x28), "..5.3...");
}

TEST_F(WindowTest, SpeedShowsTheSecondsBudgetsAndClearsThem) {
  TForm1& form = PausedForm();
  const QString point = QLocale::system().decimalPoint();
  struct Case {
    std::int32_t total;
    QString text;
  };
  const Case cases[] = {
      {3000000, " 3" + point + "00 MHz"},
      {19900000, "19" + point + "90 MHz"},
      {0, " 0" + point + "00 MHz"},
      {199000000, "199" + point + "00 MHz"},
  };
  for (const Case& c : cases) {
    tStateTotal = c.total;
    form.SectimerTimer();
    EXPECT_EQ(form.lSpeed->text(), c.text);
    EXPECT_EQ(tStateTotal, 0);
  }
}

TEST_F(WindowTest, KeyButtonsQueueTheirKeys) {
  TForm1& form = PausedForm();
  QTest::mouseClick(form.btnN, Qt::LeftButton);
  QTest::mouseClick(form.btnN, Qt::LeftButton);
  EXPECT_EQ(keyQueue, "NN");
  EXPECT_EQ(PortIn(kKeyboardPort), 0x0E);
  EXPECT_EQ(PortIn(kKeyboardPort), 0x0E);
  EXPECT_EQ(PortIn(kKeyboardPort), 0);
  QTest::mouseClick(form.btnR, Qt::LeftButton);
  QTest::mouseClick(form.Button2, Qt::LeftButton);
  QTest::mouseClick(form.Button1, Qt::LeftButton);
  QTest::mouseClick(form.Button3, Qt::LeftButton);
  EXPECT_EQ(keyQueue, "RRL ");
}

TEST_F(WindowTest, SwitchesFollowPressAndReleaseOfAnyMouseButton) {
  TForm1& form = PausedForm();
  struct Case {
    QPushButton* button;
    int latch;
    std::uint8_t held;
    const char* key;
  };
  const Case cases[] = {
      {form.Button1, kLeftLatch, kLeftHeld, "L"},
      {form.Button2, kRightLatch, kRightHeld, "R"},
      {form.Button3, kFireLatch, kFireHeld, " "},
  };
  for (const Case& c : cases) {
    for (const Qt::MouseButton mouse : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton}) {
      keyQueue.clear();
      std::memset(writeMap, 0, sizeof writeMap);
      QTest::mousePress(c.button, mouse);
      EXPECT_EQ(PeekByte(c.latch), c.held) << c.key << mouse;
      QTest::mouseRelease(c.button, mouse);
      EXPECT_EQ(PeekByte(c.latch), kLatchIdle) << c.key << mouse;
      EXPECT_EQ(keyQueue, mouse == Qt::LeftButton ? c.key : "") << mouse;
      EXPECT_EQ(writeMap[c.latch], 0);  // the latch is moved in memory, not written by the bus
    }
  }
  // Released outside the button: the switch lets go, but it was no click.
  keyQueue.clear();
  QTest::mousePress(form.Button2, Qt::LeftButton);
  EXPECT_EQ(memory[kRightLatch], kRightHeld);
  QTest::mouseRelease(form.Button2, Qt::LeftButton, {}, QPoint(-20, -20));
  EXPECT_EQ(memory[kRightLatch], kLatchIdle);
  EXPECT_TRUE(keyQueue.empty());
}

TEST_F(WindowTest, KeyboardActivationTypesTheKeyButMovesNoSwitch) {
  TForm1& form = PausedForm();
  for (QPushButton* button : {form.Button3, form.Button1}) {
    button->setFocus();
    QTest::keyPress(button, Qt::Key_Space);
    EXPECT_EQ(memory[kFireLatch], kLatchIdle);
    EXPECT_EQ(memory[kLeftLatch], kLatchIdle);
    QTest::keyRelease(button, Qt::Key_Space);
  }
  EXPECT_EQ(keyQueue, " L");
}

TEST_F(WindowTest, SaveDataWritesTheAccessMapFile) {
  TForm1& form = PausedForm();
  form.btnStep->click();  // LD A,0x12 reads 0000 and 0001
  const QString name = folder_.filePath("map.txt");
  form.eDbgFileName->setText(name);
  form.btnSaveData->click();
  EXPECT_TRUE(seen_.empty());
  QFile file(name);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray bytes = file.readAll();
  EXPECT_EQ(bytes.size(), 98304);
  EXPECT_TRUE(bytes.startsWith("0000: RR..............\r\n0010: "));
  EXPECT_TRUE(bytes.endsWith("FFF0: ................\r\n"));

  // After a reset while paused every address reads ".".
  form.btnReset->click();
  form.btnSaveData->click();
  file.seek(0);
  const QByteArray afterReset = file.readAll();
  EXPECT_EQ(afterReset.count('.'), 65536);
  EXPECT_EQ(afterReset.size(), 98304);
}

TEST_F(WindowTest, SaveDataIntoAMissingFolderShowsTheErrorBox) {
  TForm1& form = PausedForm();
  form.eDbgFileName->setText(folder_.filePath("no/such/folder/dbg.txt"));
  form.btnSaveData->click();
  ASSERT_EQ(seen_.size(), 1u);
  EXPECT_EQ(seen_[0].icon, QMessageBox::Critical);
  EXPECT_TRUE(seen_[0].text.contains("No such file or directory")) << seen_[0].text.toStdString();
  form.btnSaveData->click();  // and the window goes on working
  EXPECT_EQ(seen_.size(), 2u);
}

TEST_F(WindowTest, OnlyOneUnknownOpcodeBoxIsOpenAtATimeWhileTicksGoOn) {
  WriteFile("rom.bin", QByteArray(kUnknownOpcodeLoop, sizeof kUnknownOpcodeLoop));
  boxCloser_.leaveOpen = true;
  TForm1& form = Form();
  form.sbSpeed->setValue(199000);  // 1,000 T-states a tick: 38 rounds, 38 unknown opcodes
  int mostOpen = 0;
  int roundsAtOpen = -1;
  bool ranOnWhileOpen = false;
  QString text;
  QElapsedTimer clock;
  clock.start();
  QTimer probe;
  QObject::connect(&probe, &QTimer::timeout, [&] {
    const auto boxes = OpenBoxes();
    mostOpen = std::max(mostOpen, static_cast<int>(boxes.size()));
    if (!boxes.empty() && roundsAtOpen < 0) {
      roundsAtOpen = CpuState.hl;
      text = boxes.front()->text();
    }
    const bool enoughRounds = roundsAtOpen >= 0 && CpuState.hl >= roundsAtOpen + 20 * 38;
    if ((enoughRounds || clock.elapsed() > 3000) && boxCloser_.leaveOpen) {
      ranOnWhileOpen = enoughRounds;
      form.btnRunClick();  // pause, then let the box be closed
      boxCloser_.leaveOpen = false;
    }
  });
  probe.start(2);
  // The box's own loop runs the probe: once twenty ticks' worth of rounds have run while the
  // first box stayed open, it pauses the machine and lets the box be closed.
  ASSERT_TRUE(WaitFor([&] { return !seen_.empty() && OpenBoxes().empty(); }));
  probe.stop();
  EXPECT_EQ(mostOpen, 1);
  EXPECT_TRUE(ranOnWhileOpen);
  EXPECT_EQ(text, "Unknown ED instruction 119 at 2");
  // The tick that met the first one then finished its budget; paused, it opened no more.
  for (const SeenBox& box : seen_) EXPECT_EQ(box.text, text);

  // With no box open, the next unknown opcode is reported again.
  const std::size_t before = seen_.size();
  CpuState.pc = 0;
  form.btnStepClick();
  ASSERT_EQ(seen_.size(), before + 1);
  EXPECT_EQ(seen_.back().title, "Quorb");
  EXPECT_EQ(CpuState.pc, 2);  // skipped past it
}

// A program that meets unknown opcodes faster than boxes can be closed: every OK brings the
// next box at once. F5 in the open box pauses the machine (the box keeps its text, caption
// and one OK button), and after that OK no further box opens until the machine runs again.
TEST_F(WindowTest, F5InAnUnknownOpcodeBoxPausesTheMachineAndEndsTheFlood) {
  WriteFile("rom.bin", QByteArray(kUnknownOpcodeLoop, sizeof kUnknownOpcodeLoop));
  boxCloser_.leaveOpen = true;
  enum Phase { kFlooding, kPausing, kPaused, kRunningAgain, kDone } phase = kFlooding;
  int floodBoxes = 0;
  int boxesWhilePaused = 0;
  bool pausedInTheBox = false;
  QMessageBox* pausedBox = nullptr;
  TForm1& form = Form();
  // The boxes' own loops run the probe, which plays the operator.
  QTimer probe;
  QObject::connect(&probe, &QTimer::timeout, [&] {
    const auto boxes = OpenBoxes();
    if (boxes.empty()) return;
    QMessageBox* box = boxes.front();
    switch (phase) {
      case kFlooding:
        if (++floodBoxes == 3) phase = kPausing;
        break;
      case kPausing:
        // The key goes to the box the operator sees, once it is the active window.
        if (QApplication::activeWindow() != box) {
          box->activateWindow();
          return;
        }
        QTest::keyClick(box, Qt::Key_F5);
        pausedInTheBox = !form.RunTimer->isActive() && form.btnRun->text() == "RUN";
        pausedBox = box;
        phase = kPaused;
        break;
      case kPaused: ++boxesWhilePaused; break;
      case kRunningAgain:
        if (QApplication::activeWindow() != box) {
          box->activateWindow();
          return;
        }
        QTest::keyClick(box, Qt::Key_F5);  // and pause again to end
        phase = kDone;
        break;
      case kDone: break;
    }
    EXPECT_EQ(box->windowTitle(), "Quorb");
    EXPECT_EQ(box->text(), "Unknown ED instruction 119 at 2");
    EXPECT_EQ(box->buttons().size(), 1);
    box->button(QMessageBox::Ok)->click();
  });
  probe.start(2);
  ASSERT_TRUE(WaitFor([&] { return phase == kPaused && OpenBoxes().empty(); }));
  EXPECT_TRUE(pausedInTheBox);
  EXPECT_NE(pausedBox, nullptr);
  // The OK returned into the tick the box was opened from, which ran to its end without
  // another box, and the machine stays paused.
  QTest::qWait(100);
  EXPECT_EQ(boxesWhilePaused, 0);
  EXPECT_FALSE(form.RunTimer->isActive());
  EXPECT_EQ(form.btnRun->text(), "RUN");
  // Running again brings the boxes back: the pause was the operator's, not a lost machine.
  phase = kRunningAgain;
  form.btnRunClick();
  ASSERT_TRUE(WaitFor([&] { return phase == kDone && OpenBoxes().empty(); }));
  probe.stop();
  EXPECT_FALSE(form.RunTimer->isActive());
}

// A long block move, an unknown opcode and a HALT, round and round:
//   LD HL,0x8000 / LD DE,0x9000 / LD BC,0 / LDIR / ED 77 / HALT / JR to the start
const char kHostileProgram[] = {0x21, 0x00, char(0x80), 0x11,       0x00,       char(0x90),
                                0x01, 0x00, 0x00,       char(0xED), char(0xB0), char(0xED),
                                0x77, 0x76, 0x18,       char(0xF0)};

// Step and Reset pressed while running, while paused, in the middle of the block move, and
// from inside the loop of an open unknown-opcode box (with a tick suspended in the page that
// opened it): the machine always stays inside its program, the Run caption always names what
// a click will do, and no second box ever opens.
TEST_F(WindowTest, StepAndResetInEveryStateLeaveAConsistentMachine) {
  WriteFile("rom.bin", QByteArray(kHostileProgram, sizeof kHostileProgram));
  TForm1& form = Form();
  form.sbSpeed->setValue(100000);  // 100,000 T-states a tick: the move takes 14 ticks
  int mostOpen = 0;
  auto check = [&](const char* when) {
    SCOPED_TRACE(when);
    mostOpen = std::max(mostOpen, static_cast<int>(OpenBoxes().size()));
    EXPECT_LE(CpuState.pc, 0x0F);
    EXPECT_EQ(form.btnRun->text() == "RUN", !form.RunTimer->isActive());
    EXPECT_EQ(form.eRegPC->text(), QString::asprintf("%04X", CpuState.pc));
  };
  for (int round = 0; round < 3; ++round) {
    QTest::qWait(40);  // running
    check("running");
    form.btnStep->click();  // pauses
    check("step while running");
    for (int i = 0; i < 5; ++i) form.btnStep->click();
    check("steps while paused");
    form.btnReset->click();
    check("reset while paused");
    for (int i = 0; i < 6; ++i) form.btnStep->click();  // into the block move
    EXPECT_EQ(CpuState.pc, 0x09);
    form.btnReset->click();
    check("reset in the middle of the block move");
    form.btnRun->click();
    form.btnReset->click();
    check("reset while running");
  }

  // Now leave the boxes open and press the buttons from inside the box's own loop.
  boxCloser_.leaveOpen = true;
  bool pressedInside = false;
  QTimer probe;
  QObject::connect(&probe, &QTimer::timeout, [&] {
    mostOpen = std::max(mostOpen, static_cast<int>(OpenBoxes().size()));
    if (!OpenBoxes().empty() && !pressedInside) {
      pressedInside = true;
      form.btnReset->click();
      form.btnStep->click();
      form.btnStep->click();
      form.btnRun->click();
      boxCloser_.leaveOpen = false;
    }
  });
  probe.start(2);
  ASSERT_TRUE(WaitFor([&] { return pressedInside && OpenBoxes().empty(); }));
  QTest::qWait(50);
  probe.stop();
  check("after buttons pressed inside an open box");
  EXPECT_EQ(mostOpen, 1);
  for (const SeenBox& box : seen_) EXPECT_EQ(box.text, "Unknown ED instruction 119 at 13");
}

TEST_F(WindowTest, DisplayPanelShowsTheScreenBitmapExactly) {
  TForm1& form = PausedForm();
  PokeByte(0x0C00, 0x01);  // capital A
  PokeByte(0x13FF, 0xFF);  // solid mosaic, bottom-right cell
  form.btnStep->click();   // ends with a refresh
  const QImage picture = form.nbpPanel->grab().toImage().convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(picture.size(), QSize(512, 256));
  for (int y = 0; y < 256; ++y) {
    for (int x = 0; x < 512; ++x) {
      ASSERT_EQ(picture.pixel(x, y), GetPixel(*screenBitmap, x, y)) << x << "," << y;
    }
  }
  EXPECT_EQ(picture.pixel(3, 0), QColor(192, 255, 192).rgb());
  EXPECT_EQ(picture.pixel(511, 255), QColor(192, 255, 192).rgb());
}

TEST_F(WindowTest, ClosingReleasesTheBitmapsAndTheHooks) {
  TForm1& form = PausedForm();
  form.btnClose->click();
  EXPECT_FALSE(form.isVisible());
  form_.reset();
  EXPECT_EQ(screenBitmap, nullptr);
  EXPECT_EQ(glyphAtlas, nullptr);
  EXPECT_EQ(messageHook, nullptr);
  EXPECT_EQ(registerDisplayHook, nullptr);
  EXPECT_EQ(Form1, nullptr);
  ResetCpu();  // no window left to show the registers: harmless
  RefreshScreen();
}

TEST_F(WindowTest, HeadlessScreenshotIsTheScreenBitmapAsPng) {
  // LD A,0x01 / LD (0x0C41),A / LD A,0x0F / LD (0x1000),A / JR $: a capital A at column 1,
  // row 1, and the top half of the first cell lit.
  const char program[] = {0x3E, 0x01, 0x32, 0x41, 0x0C, 0x3E,
                          0x0F, 0x32, 0x00, 0x10, 0x18, char(0xFE)};
  WriteFile("rom.bin", QByteArray(program, sizeof program));
  QProcess run;
  run.start(QUORB_RUN_PATH, {"--ticks", "2", "--screenshot", "shot.png"});
  ASSERT_TRUE(run.waitForFinished(30000));
  EXPECT_EQ(run.exitCode(), 0) << run.readAllStandardError().toStdString();
  QImage shot("shot.png");
  ASSERT_EQ(shot.size(), QSize(512, 256));
  shot = shot.convertToFormat(QImage::Format_RGB32);
  const QRgb lit = QColor(192, 255, 192).rgb();
  const QRgb black = QColor(0, 0, 0).rgb();
  EXPECT_EQ(shot.pixel(0, 0), lit);
  EXPECT_EQ(shot.pixel(7, 7), lit);
  EXPECT_EQ(shot.pixel(0, 8), black);
  EXPECT_EQ(shot.pixel(8 + 3, 16 + 0), lit);  // top of the A: 0x10 lights pixel column 3
  EXPECT_EQ(shot.pixel(8 + 2, 16 + 0), black);
  EXPECT_EQ(shot.pixel(511, 255), black);

  run.start(QUORB_RUN_PATH, {"--ticks", "1", "--screenshot", "no/such/folder/shot.png"});
  ASSERT_TRUE(run.waitForFinished(30000));
  EXPECT_EQ(run.exitCode(), 1);
}

TEST(NoBackgroundPanelTest, PaintsFramesAndFillInOrderThenHandsOver) {
  TNoBackgroundPanel panel;
  panel.resize(20, 20);
  panel.BevelOuter = bvRaised;
  panel.BevelInner = bvLowered;
  panel.BevelWidth = 2;
  panel.BorderWidth = 3;
  panel.Color = QColor(200, 0, 0);
  panel.SetOptions(Background | Borders);
  TNoBackgroundPanel* sender = nullptr;
  panel.OnPaint = [&](TNoBackgroundPanel* s) {
    sender = s;
    s->Canvas()->fillRect(19, 19, 1, 1, Qt::blue);  // the handler draws last
  };
  const QImage image = panel.grab().toImage().convertToFormat(QImage::Format_RGB32);
  const QRgb light = panel.palette().color(QPalette::Light).rgb();
  const QRgb dark = panel.palette().color(QPalette::Dark).rgb();
  EXPECT_EQ(sender, &panel);
  EXPECT_EQ(image.pixel(0, 0), light);  // raised outer bevel, pixels 0-1
  EXPECT_EQ(image.pixel(1, 10), light);
  EXPECT_EQ(image.pixel(18, 10), dark);
  EXPECT_EQ(image.pixel(2, 10), QColor(200, 0, 0).rgb());  // border, pixels 2-4
  EXPECT_EQ(image.pixel(4, 4), QColor(200, 0, 0).rgb());
  EXPECT_EQ(image.pixel(5, 10), dark);  // lowered inner bevel, pixels 5-6
  EXPECT_EQ(image.pixel(14, 10), light);
  EXPECT_EQ(image.pixel(10, 10), QColor(200, 0, 0).rgb());  // the fill inside
  EXPECT_EQ(image.pixel(19, 19), QColor(Qt::blue).rgb());
}

TEST(NoBackgroundPanelTest, OptionsStartEmptyAndEraseDecidesTheBackground) {
  TNoBackgroundPanel panel;
  EXPECT_EQ(panel.Options(), TPanelOptions());
  EXPECT_TRUE(panel.testAttribute(Qt::WA_OpaquePaintEvent));
  EXPECT_FALSE(panel.autoFillBackground());
  panel.SetOptions(Erase);
  EXPECT_EQ(panel.Options(), TPanelOptions(Erase));
  EXPECT_FALSE(panel.testAttribute(Qt::WA_OpaquePaintEvent));
  EXPECT_TRUE(panel.autoFillBackground());
  panel.SetOptions(Borders);
  EXPECT_TRUE(panel.testAttribute(Qt::WA_OpaquePaintEvent));
}

}  // namespace
