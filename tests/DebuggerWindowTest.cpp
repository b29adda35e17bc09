// The debugger window under Qt's offscreen platform: opening it, the disassembly round PC,
// breakpoints that stop a running machine, Step over and Run to cursor, the registers the
// main window does not show, memory edits and the access-map picture.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <functional>
#include <memory>
#include <vector>

#include "TestMachine.h"
#include "WindowTestSupport.h"
#include "core/modZ80.h"
#include "host/BreakpointRunner.h"
#include "host/Disassembler.h"
#include "host/SymbolFile.h"
#include "host/SymbolTable.h"
#include "machine/Display.h"
#include "machine/MemoryBus.h"
#include "panel/AccessColours.h"
#include "panel/AccessMapView.h"
#include "panel/AddressBox.h"
#include "panel/DebugRegisterView.h"
#include "panel/DebuggerWindow.h"
#include "panel/DisassemblyView.h"
#include "panel/Form1.h"
#include "panel/MemoryView.h"
#include "panel/NoBackgroundPanel.h"
#include "panel/StartNames.h"

namespace {

// 0000 LD A,12H / 0002 LD B,0 / 0004 INC B / 0005 LD C,1 / 0007 JR 0004: B counts the rounds.
const std::vector<std::uint8_t> kLoop = {0x3E, 0x12, 0x06, 0x00, 0x04, 0x0E, 0x01, 0x18, 0xFB};
constexpr int kLoopIncB = 0x0004;
constexpr int kLoopJr = 0x0007;

void WriteFile(const QString& name, const std::vector<std::uint8_t>& bytes) {
  ::WriteFile(name, QByteArray(reinterpret_cast<const char*>(bytes.data()),
                               static_cast<qsizetype>(bytes.size())));
}

class DebuggerWindowTest : public WindowFixture {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(WindowFixture::SetUp());
    ClearBreakpoints();
    SetStopAddress(-1);
    WriteFile("code.bin", {0x00});
  }

  void TearDown() override {
    form_.reset();
    Symbols().Clear();
    SetSymbolSources({});
    ClearBreakpoints();
    SetStopAddress(-1);
    WindowFixture::TearDown();
  }

  // The main window on a firmware image, paused before its first tick, with the debugger open.
  TDebuggerWindow& Debugger(const std::vector<std::uint8_t>& rom, bool paused = true) {
    WriteFile("rom.bin", rom);
    form_ = std::make_unique<TForm1>();
    form_->show();
    if (paused) form_->btnRunClick();
    form_->OpenDebugger();
    EXPECT_NE(form_->debuggerWindow, nullptr);
    EXPECT_TRUE(QTest::qWaitForWindowActive(form_->debuggerWindow, 5000));  // for its keys
    return *form_->debuggerWindow;
  }

  TForm1& Form() { return *form_; }

  static QListWidgetItem* LineOf(TDebuggerWindow& debugger, int address) {
    const int row = debugger.disassembly->RowOf(address);
    return row < 0 ? nullptr : debugger.disassembly->item(row);
  }

  static void DoubleClickLine(TDebuggerWindow& debugger, int address) {
    QListWidgetItem* line = LineOf(debugger, address);
    ASSERT_NE(line, nullptr) << address;
    TDisassemblyView* view = debugger.disassembly;
    const QPoint at = view->visualItemRect(line).center();
    // The press and release before the second press, as the pointer gives them.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
  }

  // Waits for the machine to stop by itself (btnRun back at "RUN").
  bool WaitForPause() {
    return WaitFor([this] { return form_->btnRun->text() == "RUN"; });
  }

  std::unique_ptr<TForm1> form_;
};

TEST_F(DebuggerWindowTest, OpensFromTheDisplayMenuAndCtrlDAsAWindowOfItsOwn) {
  WriteFile("rom.bin", kLoop);
  TForm1 form;
  form.show();
  const QRect panel = form.nbpPanel->geometry();
  const QSize size = form.size();
  ASSERT_NE(form.actDebugger, nullptr);
  EXPECT_TRUE(form.displayMenu->actions().contains(form.actDebugger));
  EXPECT_EQ(form.actDebugger->text(), "Debugger...");
  EXPECT_EQ(form.actDebugger->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_D));
  EXPECT_TRUE(form.actions().contains(form.actDebugger));  // the key works anywhere in it
  EXPECT_EQ(form.debuggerWindow, nullptr);

  form.actDebugger->trigger();
  ASSERT_NE(form.debuggerWindow, nullptr);
  EXPECT_TRUE(form.debuggerWindow->isVisible());
  EXPECT_TRUE(form.debuggerWindow->isWindow());
  EXPECT_EQ(form.nbpPanel->geometry(), panel);
  EXPECT_EQ(form.size(), size);
  EXPECT_EQ(form.btnRun->text(), "Wait");  // opening it leaves the machine running

  // Closed, then Ctrl+D in the main window: the same window comes back.
  TDebuggerWindow* first = form.debuggerWindow;
  first->close();
  EXPECT_FALSE(first->isVisible());
  form.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form, 5000));
  QTest::keyClick(form.btnStep, Qt::Key_D, Qt::ControlModifier);
  EXPECT_EQ(form.debuggerWindow, first);
  EXPECT_TRUE(first->isVisible());
}

TEST_F(DebuggerWindowTest, ABreakpointStopShowsTheDebuggerAgainWhenItWasClosed) {
  TDebuggerWindow& debugger = Debugger(kLoop);
  SetBreakpoint(kLoopJr, true);
  debugger.close();
  Form().btnRunClick();
  ASSERT_TRUE(WaitForPause());
  EXPECT_TRUE(debugger.isVisible());
  EXPECT_EQ(debugger.disassembly->CursorAddress(), kLoopJr);
}

TEST_F(DebuggerWindowTest, DisassemblyShowsTheLinesRoundPcAndFollowsEveryStep) {
  TDebuggerWindow& debugger = Debugger(kLoop);
  Form().btnStepClick();
  Form().btnStepClick();
  ASSERT_EQ(CpuState.pc, kLoopIncB);

  TDisassemblyView* view = debugger.disassembly;
  // From the first instruction through the loop and past it.
  const int pcRow = view->RowOf(kLoopIncB);
  ASSERT_GE(pcRow, 2);
  const int expected[] = {0x0000, 0x0002, 0x0004, 0x0005, 0x0007, 0x0009};
  for (int n = 0; n < 6; ++n) {
    const int row = pcRow - 2 + n;
    ASSERT_GT(view->count(), row);
    const int address = TDisassemblyView::AddressOf(view->item(row));
    EXPECT_EQ(address, expected[n]) << row;
    const QString listing = QString::fromStdString(ListingLine(Disassemble(address)));
    EXPECT_TRUE(view->item(row)->text().endsWith(listing)) << view->item(row)->text().toStdString();
    EXPECT_EQ(view->item(row)->text().contains("=>"), address == kLoopIncB) << row;
  }
  EXPECT_TRUE(LineOf(debugger, kLoopIncB)->text().endsWith("INC B"));
  EXPECT_EQ(view->CursorAddress(), kLoopIncB);
  const int firstShown = TDisassemblyView::AddressOf(view->item(0));

  // Step, from the main window or the debugger, moves the mark with PC.
  Form().btnStepClick();
  EXPECT_EQ(view->CursorAddress(), 0x0005);
  EXPECT_TRUE(LineOf(debugger, 0x0005)->text().contains("=>"));
  EXPECT_FALSE(LineOf(debugger, kLoopIncB)->text().contains("=>"));
  debugger.btnStep->click();
  debugger.btnStep->click();
  EXPECT_EQ(CpuState.pc, kLoopIncB);
  EXPECT_EQ(view->CursorAddress(), kLoopIncB);
  EXPECT_EQ(TDisassemblyView::AddressOf(view->item(0)), firstShown);  // a loop stays put
}

TEST_F(DebuggerWindowTest, DisassemblyFarFromTheStartShowsLinesBeforePc) {
  // A hundred NOPs, past the lines shown from address 0, then PC on an instruction of three
  // bytes: the list starts again eight NOP lines before it.
  std::vector<std::uint8_t> rom(100, 0x00);
  rom.insert(rom.end(), {0x21, 0x34, 0x12, 0x18, 0xFE});  // LD HL,1234H / JR $
  TDebuggerWindow& debugger = Debugger(rom);
  CpuState.pc = 100;
  DebuggerFollowPc();
  const int row = debugger.disassembly->RowOf(100);
  EXPECT_TRUE(debugger.disassembly->viewport()->rect().contains(
      debugger.disassembly->visualItemRect(debugger.disassembly->item(0))));
  EXPECT_EQ(row, TDisassemblyView::kLinesBeforePc);
  EXPECT_EQ(debugger.disassembly->CursorAddress(), 100);
  EXPECT_EQ(TDisassemblyView::AddressOf(debugger.disassembly->item(row + 1)), 103);

  // Wherever the list was scrolled to, following PC brings its line into view.
  TDisassemblyView* view = debugger.disassembly;
  for (int scrolled = 0; scrolled < 2; ++scrolled) {
    if (scrolled == 0) view->scrollToBottom();
    DebuggerFollowPc();
    const QRect line = view->visualItemRect(LineOf(debugger, 100));
    EXPECT_TRUE(view->viewport()->rect().contains(line)) << scrolled;
  }
}

TEST_F(DebuggerWindowTest, DisassemblyGoesOnPastTheEndOfMemoryAtAddressZero) {
  TDebuggerWindow& debugger = Debugger(kLoop);
  memory[0xFFFF] = 0x3E;  // LD A,n whose operand is the byte at 0000
  debugger.disassembly->ShowFrom(0xFFFE);
  TDisassemblyView* view = debugger.disassembly;
  ASSERT_EQ(view->count(), TDisassemblyView::kLineCount);
  EXPECT_EQ(TDisassemblyView::AddressOf(view->item(0)), 0xFFFE);
  EXPECT_EQ(TDisassemblyView::AddressOf(view->item(1)), 0xFFFF);
  EXPECT_TRUE(
      view->item(1)->text().endsWith(QString::fromStdString(ListingLine(Disassemble(0xFFFF)))));
  EXPECT_EQ(TDisassemblyView::AddressOf(view->item(2)), 0x0001);
}

TEST_F(DebuggerWindowTest, ADebuggerOpenedAwayFromAddressZeroShowsTheLinesBeforePc) {
  // Made before it is first shown, the list must not keep a scroll from its size then.
  std::vector<std::uint8_t> rom(100, 0x00);
  rom.insert(rom.end(), {0x18, 0xFE});
  WriteFile("rom.bin", rom);
  form_ = std::make_unique<TForm1>();
  form_->show();
  form_->btnRunClick();
  CpuState.pc = 100;
  form_->OpenDebugger();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form_->debuggerWindow, 5000));
  TDisassemblyView* view = form_->debuggerWindow->disassembly;
  ASSERT_EQ(TDisassemblyView::AddressOf(view->item(0)), 100 - TDisassemblyView::kLinesBeforePc);
  EXPECT_TRUE(view->viewport()->rect().contains(view->visualItemRect(view->item(0))));
  EXPECT_TRUE(
      view->viewport()->rect().contains(view->visualItemRect(LineOf(*form_->debuggerWindow, 100))));
}

TEST_F(DebuggerWindowTest, GoToBoxesShowAnAddressAndRefuseOtherText) {
  TDebuggerWindow& debugger = Debugger(kLoop);
  QLineEdit* memoryBox = debugger.memoryView->findChild<QLineEdit*>();
  ASSERT_NE(memoryBox, nullptr);
  const struct {
    const char* typed;
    int address;  // -1: refused, nothing moves
  } cases[] = {{"0005", 0x0005}, {"0x7", 0x0007}, {"2000h", 0x2000}, {"XYZ", -1}, {"10000", -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    debugger.disassembly->ShowFrom(0x0100);
    debugger.memoryView->ShowAddress(0x0100);
    for (QLineEdit* box : {debugger.eGoTo, memoryBox}) {
      box->setText(QString::fromLatin1(c.typed));
      QTest::keyClick(box, Qt::Key_Return);
      EXPECT_EQ(box->styleSheet().contains("red"), c.address < 0);
    }
    const int shown = c.address < 0 ? 0x0100 : c.address;
    EXPECT_EQ(TDisassemblyView::AddressOf(debugger.disassembly->item(0)), shown);
    EXPECT_EQ(TMemoryModel::AddressOf(debugger.memoryView->table()->currentIndex()), shown);
  }
}

// rom.sym beside rom.bin names the listing's lines and operands, the go-to boxes take the
// names, and Reset reads the file again.
TEST_F(DebuggerWindowTest, TheSymbolFileBesideTheFirmwareNamesTheListing) {
  WriteFile("rom.sym", QByteArray("Start\tEQU 00000H\nRound\tEQU 00004H\nLIMIT EQU 7\n"));
  TDebuggerWindow& debugger = Debugger(kLoop);
  TDisassemblyView* view = debugger.disassembly;
  view->ShowFrom(0x0000);
  QStringList texts;
  for (int row = 0; row < 7; ++row) texts.append(view->item(row)->text().mid(4));
  EXPECT_EQ(texts, (QStringList{"Start:", "0000  3E 12        LD A,12H",
                                "0002  06 00        LD B,0", "Round:", "0004  04           INC B",
                                "0005  0E 01        LD C,1", "0007  18 FB        JR Round"}));
  EXPECT_EQ(view->CursorAddress(), 0x0000);  // the line, not its label
  // A label line is no line for a breakpoint.
  EXPECT_EQ(TDisassemblyView::AddressOf(view->item(3)), -1);
  EXPECT_FALSE(view->item(3)->flags() & Qt::ItemIsSelectable);
  view->itemDoubleClicked(view->item(3));
  EXPECT_TRUE(Breakpoints().empty());

  QLineEdit* memoryBox = debugger.memoryView->findChild<QLineEdit*>();
  ASSERT_NE(memoryBox, nullptr);
  const struct {
    const char* typed;
    int address;  // -1: refused
    const char* tip;
  } cases[] = {{"Round", 0x0004, ""},
               {"Round+3", 0x0007, ""},
               {"Start - 0", 0x0000, ""},
               {"round", -1, "unknown name 'round' (did you mean 'Round'?)"},
               {"Round+FFFF", -1, "'Round+FFFF' is past FFFF"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    view->ShowFrom(0x0100);
    debugger.memoryView->ShowAddress(0x0100);
    for (QLineEdit* box : {debugger.eGoTo, memoryBox}) {
      box->setText(QString::fromLatin1(c.typed));
      QTest::keyClick(box, Qt::Key_Return);
      EXPECT_EQ(box->styleSheet().contains("red"), c.address < 0);
      EXPECT_EQ(box->toolTip().toStdString(),
                c.address < 0 ? std::string(c.tip) : AddressBoxHint().toStdString());
    }
    const int shown = c.address < 0 ? 0x0100 : c.address;
    EXPECT_EQ(view->CursorAddress(), shown);
    EXPECT_EQ(TMemoryModel::AddressOf(debugger.memoryView->table()->currentIndex()), shown);
  }

  // Reset reads the symbol file again.
  WriteFile("rom.sym", QByteArray("Again EQU 4\n"));
  Form().btnResetClick();
  view->ShowFrom(0x0004);
  EXPECT_EQ(view->item(0)->text().mid(4), "Again:");
  EXPECT_EQ(Symbols().Find("Round"), nullptr);
}

// --symbols files come first; --no-symbols leaves the file beside the image unread.
TEST_F(DebuggerWindowTest, NamedSymbolFilesAndNoSymbols) {
  WriteFile("rom.bin", kLoop);
  WriteFile("rom.sym", QByteArray("Start EQU 0\n"));
  WriteFile("mine.sym", QByteArray("Mine EQU 4\n"));
  StartNames names;
  names.symbols = {"mine.sym"};
  form_ = std::make_unique<TForm1>(names);
  EXPECT_EQ(Symbols().Find("Mine")->value, 4);
  EXPECT_EQ(Symbols().Find("Start")->value, 0);
  names.noSymbols = true;
  form_.reset();
  form_ = std::make_unique<TForm1>(names);
  EXPECT_EQ(Symbols().Size(), 1u);
  EXPECT_NE(Symbols().Find("Mine"), nullptr);
}

TEST_F(DebuggerWindowTest, BreakpointSetByDoubleClickStopsARunningMachineAndRunGoesPastIt) {
  TDebuggerWindow& debugger = Debugger(kLoop);
  DoubleClickLine(debugger, kLoopJr);
  ASSERT_TRUE(IsBreakpoint(kLoopJr));
  EXPECT_TRUE(LineOf(debugger, kLoopJr)->text().startsWith("*"));

  Form().btnRunClick();
  EXPECT_EQ(Form().btnRun->text(), "WAIT");
  ASSERT_TRUE(WaitForPause());
  EXPECT_FALSE(Form().RunTimer->isActive());
  EXPECT_EQ(CpuState.pc, kLoopJr);
  EXPECT_EQ(CpuState.b, 1);  // stopped before the JR of the first round
  EXPECT_EQ(Form().eRegPC->text(), "0007");
  EXPECT_EQ(debugger.disassembly->CursorAddress(), kLoopJr);
  EXPECT_TRUE(LineOf(debugger, kLoopJr)->text().contains("=>"));

  // Run goes on past the breakpoint it stands on, and stops there again a round later.
  debugger.btnRunWait->click();
  ASSERT_TRUE(WaitFor([this] { return CpuState.b == 2 && Form().btnRun->text() == "RUN"; }));
  EXPECT_EQ(CpuState.pc, kLoopJr);

  // Double click again: no breakpoint, and the machine runs on round after round.
  DoubleClickLine(debugger, kLoopJr);
  EXPECT_FALSE(IsBreakpoint(kLoopJr));
  Form().btnRunClick();
  EXPECT_TRUE(WaitFor([] { return CpuState.b > 20; }));
  EXPECT_EQ(Form().btnRun->text(), "WAIT");
}

TEST_F(DebuggerWindowTest, F9TogglesTheCursorLinesBreakpoint) {
  TDebuggerWindow& debugger = Debugger(kLoop);
  ASSERT_TRUE(debugger.disassembly->SetCursorAddress(kLoopIncB));
  debugger.activateWindow();
  debugger.disassembly->setFocus();
  QTest::keyClick(debugger.disassembly, Qt::Key_F9);
  EXPECT_TRUE(IsBreakpoint(kLoopIncB));
  debugger.btnBreakpoint->click();
  EXPECT_FALSE(IsBreakpoint(kLoopIncB));
  EXPECT_EQ(debugger.actBreakpoint->shortcut(), QKeySequence(Qt::Key_F9));
  EXPECT_EQ(debugger.actStepOver->shortcut(), QKeySequence(Qt::SHIFT | Qt::Key_F10));
  EXPECT_EQ(debugger.actRunToCursor->shortcut(), QKeySequence(Qt::Key_F4));
  EXPECT_EQ(debugger.actRunWait->shortcut(), QKeySequence(Qt::Key_F5));
}

// 0000 LD SP,8000H / 0003 CALL 0010H / 0006 JR $ ... 0010 LD A,5 / INC C / RET
std::vector<std::uint8_t> CallProgram() {
  std::vector<std::uint8_t> rom(0x14, 0x00);
  const std::uint8_t start[] = {0x31, 0x00, 0x80, 0xCD, 0x10, 0x00, 0x18, 0xFE};
  std::memcpy(rom.data(), start, sizeof start);
  rom[0x10] = 0x3E, rom[0x11] = 0x05, rom[0x12] = 0x0C, rom[0x13] = 0xC9;
  return rom;
}

struct StepOverCase {
  const char* name;
  std::vector<std::uint8_t> rom;
  int stepsBefore;  // plain steps to reach the instruction stepped over
  int pcAfter;
  bool runs;                    // false: a plain Step, the run timer never starts
  std::function<void()> check;  // what the instruction stepped over must have done
};

TEST_F(DebuggerWindowTest, StepOverRunsACallRstOrBlockInstructionToTheInstructionAfterIt) {
  std::vector<std::uint8_t> rst(0x10, 0x00);
  rst[0] = 0x31, rst[1] = 0x00, rst[2] = 0x80;               // 0000 LD SP,8000H
  rst[3] = 0xCF;                                             // 0003 RST 08H
  rst[8] = 0x0C, rst[9] = 0xC9;                              // 0008 INC C / RET
  const std::vector<std::uint8_t> ldir = {0x21, 0x00, 0x20,  // LD HL,2000H
                                          0x11, 0x00, 0x21,  // LD DE,2100H
                                          0x01, 0x03, 0x00,  // LD BC,3
                                          0xED, 0xB0,        // 0009 LDIR
                                          0x00};
  const StepOverCase cases[] = {
      {"CALL", CallProgram(), 1, 0x0006, true,
       [] {
         EXPECT_EQ(CpuState.a, 5);
         EXPECT_EQ(CpuState.c, 1);
         EXPECT_EQ(CpuState.sp, 0x8000);
       }},
      {"RST", rst, 1, 0x0004, true,
       [] {
         EXPECT_EQ(CpuState.c, 1);
         EXPECT_EQ(CpuState.sp, 0x8000);
       }},
      {"LDIR", ldir, 3, 0x000B, true,
       [] {
         EXPECT_EQ(GetBC(), 0);
         EXPECT_EQ(memory[0x2100], 0x11);
         EXPECT_EQ(memory[0x2102], 0x33);
       }},
      {"INC A", {0x3C, 0x3C}, 0, 0x0001, false, [] { EXPECT_EQ(CpuState.a, 1); }},
  };
  for (const StepOverCase& c : cases) {
    SCOPED_TRACE(c.name);
    form_.reset();
    ZeroMachine();
    TDebuggerWindow& debugger = Debugger(c.rom);
    memory[0x2000] = 0x11, memory[0x2001] = 0x22, memory[0x2002] = 0x33;
    for (int n = 0; n < c.stepsBefore; ++n) Form().btnStepClick();
    debugger.btnStepOver->click();
    EXPECT_EQ(Form().btnRun->text(), c.runs ? "WAIT" : "RUN");
    ASSERT_TRUE(WaitForPause());
    EXPECT_EQ(CpuState.pc, c.pcAfter);
    EXPECT_EQ(Form().eRegPC->text(),
              QStringLiteral("%1").arg(c.pcAfter, 4, 16, QChar('0')).toUpper());
    EXPECT_EQ(debugger.disassembly->CursorAddress(), c.pcAfter);
    EXPECT_EQ(StopAddress(), -1);
    c.check();
  }
}

TEST_F(DebuggerWindowTest, StepOverKeyWhileRunningPausesThenStepsOver) {
  TDebuggerWindow& debugger = Debugger(CallProgram(), /*paused=*/false);
  // The program ends in JR $ at 0006: once there, Step over pauses and steps the JR.
  ASSERT_TRUE(WaitFor([] { return CpuState.pc == 0x0006; }));
  debugger.activateWindow();
  QTest::keyClick(debugger.disassembly, Qt::Key_F10, Qt::ShiftModifier);
  EXPECT_EQ(Form().btnRun->text(), "RUN");
  EXPECT_EQ(CpuState.pc, 0x0006);
  EXPECT_EQ(debugger.disassembly->CursorAddress(), 0x0006);
}

TEST_F(DebuggerWindowTest, StepOverStopsAtABreakpointInsideTheSubroutineAndForgetsItsStop) {
  TDebuggerWindow& debugger = Debugger(CallProgram());
  Form().btnStepClick();
  SetBreakpoint(0x0012, true);
  debugger.btnStepOver->click();
  ASSERT_TRUE(WaitForPause());
  EXPECT_EQ(CpuState.pc, 0x0012);
  EXPECT_EQ(StopAddress(), -1);  // the step over ended with the stop at the breakpoint
  EXPECT_EQ(debugger.disassembly->CursorAddress(), 0x0012);
}

TEST_F(DebuggerWindowTest, RunToCursorStopsBeforeTheCursorLine) {
  TDebuggerWindow& debugger = Debugger(kLoop);
  ASSERT_TRUE(debugger.disassembly->SetCursorAddress(kLoopJr));
  QTest::keyClick(debugger.disassembly, Qt::Key_F4);
  ASSERT_TRUE(WaitForPause());
  EXPECT_EQ(CpuState.pc, kLoopJr);
  EXPECT_EQ(CpuState.b, 1);
  EXPECT_FALSE(IsBreakpoint(kLoopJr));  // a one-shot stop, not a breakpoint
  EXPECT_EQ(StopAddress(), -1);
  // Run to the line PC stands on: one whole round first.
  debugger.btnRunToCursor->click();
  ASSERT_TRUE(WaitFor([this] { return CpuState.b == 2 && Form().btnRun->text() == "RUN"; }));
  EXPECT_EQ(CpuState.pc, kLoopJr);
}

TEST_F(DebuggerWindowTest, APauseGivesUpAPendingStop) {
  // 0000 JR $: the stop address is never reached.
  TDebuggerWindow& debugger = Debugger({0x18, 0xFE, 0x00, 0x00});
  debugger.disassembly->ShowFrom(0x0002);
  ASSERT_EQ(debugger.disassembly->CursorAddress(), 0x0002);
  debugger.btnRunToCursor->click();
  EXPECT_EQ(StopAddress(), 0x0002);
  QTest::qWait(50);
  EXPECT_EQ(Form().btnRun->text(), "WAIT");
  Form().btnRunClick();
  EXPECT_EQ(Form().btnRun->text(), "RUN");
  EXPECT_EQ(StopAddress(), -1);
}

TEST_F(DebuggerWindowTest, RegistersIncludeIRTheInterruptFlipFlopsAndTheMode) {
  TDebuggerWindow& debugger = Debugger(kLoop);
  struct Case {
    int i, r, rBit7, iff1, iff2, im;
    const char *showI, *showR;
  };
  // R as the program reads it: bit 7 from LD R,A, the counting bits from r.
  const Case cases[] = {
      {0x3F, 0x05, 0x80, 1, 0, 2, "3F", "85"},
      {0x00, 0xFF, 0x00, 0, 1, 1, "00", "7F"},
      {0xA0, 0x80, 0xFF, 1, 1, 0, "A0", "80"},
  };
  for (const Case& c : cases) {
    CpuState.i = c.i, CpuState.r = c.r, CpuState.rBit7 = c.rBit7;
    CpuState.iff1 = c.iff1, CpuState.iff2 = c.iff2, CpuState.im = c.im;
    CpuState.altAF = 0x3456, CpuState.ix = 0xBEEF;
    debugger.RefreshState();
    TDebugRegisterView* view = debugger.registers;
    EXPECT_EQ(view->ValueLabel("I")->text(), c.showI);
    EXPECT_EQ(view->ValueLabel("R")->text(), c.showR);
    EXPECT_EQ(view->ValueLabel("IFF1")->text(), QString::number(c.iff1));
    EXPECT_EQ(view->ValueLabel("IFF2")->text(), QString::number(c.iff2));
    EXPECT_EQ(view->ValueLabel("IM")->text(), QString::number(c.im));
    EXPECT_EQ(view->ValueLabel("AF'")->text(), "3456");
    EXPECT_EQ(view->ValueLabel("F'")->text(), ".Z.H.VN.");
    EXPECT_EQ(view->ValueLabel("IX")->text(), "BEEF");
  }
}

struct MemoryEditCase {
  int address;
  const char* typed;
  int value;
  int cell;       // the display cell the write reaches, -1 for none
  int cellValue;  // font window: value + 256; mosaic window: value
};

TEST_F(DebuggerWindowTest, AMemoryEditReachesMemoryAndCellsWithoutMarkingTheMaps) {
  TDebuggerWindow& debugger = Debugger(kLoop);
  QTableView* table = debugger.memoryView->table();
  const MemoryEditCase cases[] = {
      {0x0C41, "41", 0x41, 0x041, 0x141},
      {0x1005, "3c", 0x3C, 0x005, 0x03C},
      {0x2000, "9", 0x09, -1, 0},
  };
  for (const MemoryEditCase& c : cases) {
    SCOPED_TRACE(c.address);
    const QModelIndex index = debugger.memoryView->IndexOf(c.address);
    ASSERT_EQ(TMemoryModel::AddressOf(index), c.address);
    table->setCurrentIndex(index);
    table->edit(index);
    QLineEdit* editor = nullptr;  // the open one: closed editors linger until deleted
    for (QLineEdit* open : table->viewport()->findChildren<QLineEdit*>())
      if (open->isVisible()) editor = open;
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, c.typed);
    debugger.RefreshState();  // the refresh timer firing while the operator types
    EXPECT_EQ(editor->text(), c.typed);
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();  // the view commits an edit from its event queue
    EXPECT_EQ(memory[c.address], c.value);
    if (c.cell >= 0) {
      EXPECT_EQ(videoCells[c.cell], c.cellValue);
      EXPECT_EQ(videoShadow[c.cell], c.cellValue);  // the display was refreshed
    }
    EXPECT_EQ(readMap[c.address], 0);
    EXPECT_EQ(writeMap[c.address], 0);
    EXPECT_EQ(index.data().toString(),
              QStringLiteral("%1").arg(c.value, 2, 16, QChar('0')).toUpper());
  }

  // Text that is not one byte in hex changes nothing.
  TMemoryModel* model = debugger.memoryView->model();
  const QModelIndex at = debugger.memoryView->IndexOf(0x2000);
  for (const char* bad : {"XZ", "100", "", "-1", "+5", "0x5"}) {
    EXPECT_FALSE(model->setData(at, QString::fromLatin1(bad), Qt::EditRole)) << bad;
    EXPECT_EQ(memory[0x2000], 0x09) << bad;
  }

  // While the machine runs no byte can be edited.
  Form().btnRunClick();
  EXPECT_FALSE(model->flags(at) & Qt::ItemIsEditable);
  EXPECT_FALSE(model->setData(at, QStringLiteral("55"), Qt::EditRole));
  EXPECT_EQ(memory[0x2000], 0x09);
  Form().btnRunClick();
  EXPECT_TRUE(model->flags(at) & Qt::ItemIsEditable);
}

TEST_F(DebuggerWindowTest, MemoryCellsAreColouredByTheirAccessState) {
  TDebuggerWindow& debugger = Debugger(kLoop);
  readMap[0x0101] = 1;
  writeMap[0x0102] = 1;
  readMap[0x0103] = writeMap[0x0103] = 1;
  debugger.RefreshState();
  const struct {
    int address;
    AccessState state;
  } cases[] = {{0x0100, AccessState::kUntouched},
               {0x0101, AccessState::kRead},
               {0x0102, AccessState::kWritten},
               {0x0103, AccessState::kBoth}};
  for (const auto& c : cases) {
    const QVariant background = debugger.memoryView->IndexOf(c.address).data(Qt::BackgroundRole);
    const QColor expected = AccessCellColour(c.state);
    if (expected.isValid()) {
      EXPECT_EQ(background.value<QColor>(), expected) << c.address;
    } else {
      EXPECT_FALSE(background.isValid()) << c.address;
    }
  }
  // Four different colours, and the characters column shows the bytes in the machine's font.
  EXPECT_NE(AccessCellColour(AccessState::kRead), AccessCellColour(AccessState::kWritten));
  EXPECT_NE(AccessCellColour(AccessState::kRead), AccessCellColour(AccessState::kBoth));
  EXPECT_NE(AccessCellColour(AccessState::kWritten), AccessCellColour(AccessState::kBoth));
  memory[0x2000] = 0x08;  // H in the machine's font
  memory[0x2001] = 0x49;  // i
  debugger.RefreshState();
  const QModelIndex characters = debugger.memoryView->model()->index(
      0x2000 / TMemoryModel::kBytesPerRow, TMemoryModel::kCharactersColumn);
  EXPECT_TRUE(characters.data().toString().startsWith("Hi."))
      << characters.data().toString().toStdString();
}

TEST_F(DebuggerWindowTest, AccessPictureShowsEachAddressAndTheAddressUnderThePointer) {
  TDebuggerWindow& debugger = Debugger(kLoop);
  readMap[0x0C41] = writeMap[0x0C41] = 1;
  readMap[0x0001] = 1;
  writeMap[0xFF00] = 1;
  debugger.RefreshState();
  const QImage& picture = debugger.accessMap->Picture();
  ASSERT_EQ(picture.size(), QSize(256, 256));
  // Column: the address's low byte; row: its high byte.
  EXPECT_EQ(picture.pixel(0x41, 0x0C), AccessPixel(AccessState::kBoth));
  EXPECT_EQ(picture.pixel(0x01, 0x00), AccessPixel(AccessState::kRead));
  EXPECT_EQ(picture.pixel(0x00, 0xFF), AccessPixel(AccessState::kWritten));
  EXPECT_EQ(picture.pixel(0x42, 0x0C), AccessPixel(AccessState::kUntouched));

  QMouseEvent move(QEvent::MouseMove, QPointF(0x41, 0x0C), QPointF(), Qt::NoButton, Qt::NoButton,
                   Qt::NoModifier);
  QApplication::sendEvent(debugger.accessMap, &move);
  EXPECT_EQ(debugger.lAccessAddress->text(), "0C41 read and written");
  QMouseEvent corner(QEvent::MouseMove, QPointF(255, 255), QPointF(), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
  QApplication::sendEvent(debugger.accessMap, &corner);
  EXPECT_EQ(debugger.lAccessAddress->text(), "FFFF untouched");
}

TEST_F(DebuggerWindowTest, AccessPictureFollowsARunningMachine) {
  TDebuggerWindow& debugger = Debugger(kLoop, /*paused=*/false);
  const QImage& picture = debugger.accessMap->Picture();
  // The loop's JR is fetched at 0007 as soon as the machine runs.
  EXPECT_TRUE(
      WaitFor([&] { return picture.pixel(kLoopJr, 0) == AccessPixel(AccessState::kRead); }));
  EXPECT_TRUE(WaitFor([&] { return debugger.registers->ValueLabel("PC")->text() != "0000"; }));
}

}  // namespace
