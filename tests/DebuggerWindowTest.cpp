// The debugger window under Qt's offscreen platform: opening it, the disassembly round PC,
// breakpoints that stop a running machine, Step over and Run to cursor, the registers the
// main window does not show, memory edits and the access-map picture.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDockWidget>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QSettings>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QTextBlock>
#include <QToolButton>
#include <functional>
#include <memory>
#include <vector>

#include "TestMachine.h"
#include "WindowTestSupport.h"
#include "core/modZ80.h"
#include "host/debug/BreakpointRunner.h"
#include "host/debug/DebugPoints.h"
#include "host/debug/Disassembler.h"
#include "host/debug/PointText.h"
#include "host/examine/PanelSettings.h"
#include "host/examine/RegisterEdit.h"
#include "host/examine/RunCounts.h"
#include "host/examine/SymbolFile.h"
#include "host/examine/SymbolTable.h"
#include "machine/Display.h"
#include "machine/HexText.h"
#include "machine/MemoryBus.h"
#include "panel/AccessColours.h"
#include "panel/AccessMapView.h"
#include "panel/AddressBox.h"
#include "panel/CallStackView.h"
#include "panel/DebugLog.h"
#include "panel/DebugRegisterView.h"
#include "panel/DebuggerWindow.h"
#include "panel/DisassemblyView.h"
#include "panel/FileNameBoxes.h"
#include "panel/Form1.h"
#include "panel/MemoryView.h"
#include "panel/NoBackgroundPanel.h"
#include "panel/PointListView.h"
#include "panel/StartNames.h"
#include "panel/WindowPlacement.h"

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
    ClearPoints();
    SetStopAddress(-1);
    CancelStepOut();
    ClearRunCounts();
    ClearDebugLog();
    QSettings(QStringLiteral("Quorb"), QStringLiteral("quorb")).remove(QStringLiteral("debugger"));
    WriteFile("code.bin", {0x00});
  }

  void TearDown() override {
    form_.reset();
    Symbols().Clear();
    SetSymbolSources({});
    ClearPoints();
    SetStopAddress(-1);
    CancelStepOut();
    WindowFixture::TearDown();
  }

  // The main window on a firmware image, paused before its first tick, with the debugger open.
  // Each is a new program: nothing kept for these images from a window before.
  TDebuggerWindow& Debugger(const std::vector<std::uint8_t>& rom, bool paused = true) {
    WriteFile("rom.bin", rom);
    QSettings(QStringLiteral("Quorb"), QStringLiteral("quorb")).remove(QStringLiteral("programs"));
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

// Each line's T-states beside it; a conditional instruction's both, the time taken first.
TEST_F(DebuggerWindowTest, TheListingShowsEachInstructionsTStates) {
  const std::vector<std::uint8_t> rom = {
      0x3E, 0x12,        // 0000 LD A,12H      7
      0x20, 0xFC,        // 0002 JR NZ,0000    12/7
      0xCC, 0x00, 0x00,  // 0004 CALL Z,0000   17/10
      0x10, 0xF7,        // 0007 DJNZ 0000     13/8
      0xED, 0xB0,        // 0009 LDIR          21/16
      0xDD, 0x34, 0x05,  // 000B INC (IX+5)    23
      0xC8,              // 000E RET Z         11/5
      0xC3, 0x00, 0x00,  // 000F JP 0000       10
  };
  TDebuggerWindow& debugger = Debugger(rom);
  debugger.disassembly->ShowFrom(0);
  const struct {
    int address;
    const char* times;
  } cases[] = {{0x0000, "7"},     {0x0002, "12/7"}, {0x0004, "17/10"}, {0x0007, "13/8"},
               {0x0009, "21/16"}, {0x000B, "23"},   {0x000E, "11/5"},  {0x000F, "10"}};
  for (const auto& c : cases) {
    QListWidgetItem* line = LineOf(debugger, c.address);
    ASSERT_NE(line, nullptr) << c.address;
    EXPECT_EQ(TDisassemblyView::TimesOf(line), c.times) << c.address;
    EXPECT_FALSE(line->text().contains(c.times)) << "a column of its own";
  }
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
}

// Each key typed into the listing, on a paused machine at the start of the loop.
TEST_F(DebuggerWindowTest, EachKeyOfTheDebuggerDoesWhatItsButtonDoes) {
  const struct {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    int cursor;  // the cursor line before the key, -1: PC's
    std::function<bool(TForm1&, TDebuggerWindow&)> done;
  } cases[] = {
      {"F11 steps into",
       Qt::Key_F11,
       {},
       -1,
       [](TForm1& f, TDebuggerWindow&) {
         return CpuState.pc == 0x0002 && f.btnRun->text() == "RUN";
       }},
      {"F10 steps over, a plain step here",
       Qt::Key_F10,
       {},
       -1,
       [](TForm1& f, TDebuggerWindow&) {
         return CpuState.pc == 0x0002 && f.btnRun->text() == "RUN";
       }},
      {"Ctrl+F10 runs to the cursor", Qt::Key_F10, Qt::ControlModifier, kLoopJr,
       [](TForm1& f, TDebuggerWindow&) {
         return CpuState.pc == kLoopJr && CpuState.b == 1 && f.btnRun->text() == "RUN";
       }},
      {"F4 runs to the cursor too",
       Qt::Key_F4,
       {},
       kLoopJr,
       [](TForm1& f, TDebuggerWindow&) {
         return CpuState.pc == kLoopJr && CpuState.b == 1 && f.btnRun->text() == "RUN";
       }},
      {"F5 runs",
       Qt::Key_F5,
       {},
       -1,
       [](TForm1& f, TDebuggerWindow&) { return f.RunTimer->isActive(); }},
      {"F9 toggles the breakpoint",
       Qt::Key_F9,
       {},
       kLoopIncB,
       [](TForm1&, TDebuggerWindow&) {
         return IsBreakpoint(kLoopIncB) && Breakpoints().size() == 1;
       }},
      {"Ctrl+Shift+F10 sets PC to the cursor line", Qt::Key_F10,
       Qt::ControlModifier | Qt::ShiftModifier, 0x0005,
       [](TForm1& f, TDebuggerWindow& d) {
         return CpuState.pc == 0x0005 && f.eRegPC->text() == "0005" &&
                LineOf(d, 0x0005)->text().contains("=>") && d.disassembly->CursorAddress() == 5 &&
                d.registers->ValueBox("PC")->text() == "0005" && CpuState.b == 0;
       }},
      {"Ctrl+W closes the window", Qt::Key_W, Qt::ControlModifier, -1,
       [](TForm1&, TDebuggerWindow& d) { return !d.isVisible(); }},
      {"Esc closes the window",
       Qt::Key_Escape,
       {},
       -1,
       [](TForm1&, TDebuggerWindow& d) { return !d.isVisible(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    form_.reset();
    ZeroMachine();
    ClearBreakpoints();
    TDebuggerWindow& debugger = Debugger(kLoop);
    if (c.cursor >= 0) ASSERT_TRUE(debugger.disassembly->SetCursorAddress(c.cursor));
    debugger.disassembly->setFocus();
    QTest::keyClick(debugger.disassembly, c.key, c.modifiers);
    EXPECT_TRUE(WaitFor([&] { return c.done(Form(), debugger); }));
  }

  // Set PC here is for a paused machine only.
  form_.reset();
  ZeroMachine();
  TDebuggerWindow& running = Debugger(kLoop, /*paused=*/false);
  ASSERT_TRUE(running.disassembly->SetCursorAddress(0x0009));
  QTest::keyClick(running.disassembly, Qt::Key_F10, Qt::ControlModifier | Qt::ShiftModifier);
  QTest::qWait(50);
  EXPECT_NE(CpuState.pc, 0x0009);
  EXPECT_TRUE(Form().RunTimer->isActive());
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
  QTest::keyClick(debugger.disassembly, Qt::Key_F10);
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

// In the main window F11 is Step and F10 steps over, as in the debugger.
TEST_F(DebuggerWindowTest, TheMainWindowsF10StepsOverACall) {
  WriteFile("rom.bin", CallProgram());
  form_ = std::make_unique<TForm1>();
  form_->show();
  form_->btnRunClick();
  ASSERT_TRUE(QTest::qWaitForWindowActive(form_.get(), 5000));
  QTest::keyClick(form_->nbpPanel, Qt::Key_F11);
  EXPECT_EQ(CpuState.pc, 0x0003);
  EXPECT_EQ(CpuState.sp, 0x8000);
  QTest::keyClick(form_->nbpPanel, Qt::Key_F10);
  ASSERT_TRUE(WaitForPause());
  EXPECT_EQ(CpuState.pc, 0x0006);
  EXPECT_EQ(CpuState.a, 5);
  EXPECT_EQ(CpuState.sp, 0x8000);
  EXPECT_EQ(form_->eRegPC->text(), "0006");
  EXPECT_EQ(form_->debuggerWindow, nullptr) << "the keys need no debugger";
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
    EXPECT_EQ(view->ValueBox("I")->text(), c.showI);
    EXPECT_EQ(view->ValueBox("R")->text(), c.showR);
    EXPECT_EQ(view->ValueBox("IFF1")->text(), QString::number(c.iff1));
    EXPECT_EQ(view->ValueBox("IFF2")->text(), QString::number(c.iff2));
    EXPECT_EQ(view->ValueBox("IM")->text(), QString::number(c.im));
    EXPECT_EQ(view->ValueBox("AF'")->text(), "3456");
    QString flags;  // F' as its buttons show it: pressed for a set flag
    for (int bit = 7; bit >= 0; --bit) {
      const QToolButton* button = view->FlagButton(true, bit);
      flags += button->isChecked() ? button->text() : QStringLiteral(".");
    }
    EXPECT_EQ(flags, ".Z.H.VN.");
    EXPECT_EQ(view->ValueBox("IX")->text(), "BEEF");
  }
}

// Typed into a box and Return, as the operator does: a value goes to the register, to the
// main window's boxes and to the listing; a text the register cannot take is refused.
TEST_F(DebuggerWindowTest, RegisterBoxesTakeNewValuesWhilePaused) {
  TDebuggerWindow& debugger = Debugger(kLoop);
  TDebugRegisterView* view = debugger.registers;
  const struct {
    const char* box;
    const char* typed;
    const char* error;  // "" when taken
    std::function<bool(TForm1&)> holds;
  } cases[] = {
      {"HL", "c0b5", "",
       [](TForm1& f) { return CpuState.hl == 0xC0B5 && f.eRegHL->text() == "C0B5"; }},
      {"AF'", "3456", "",
       [](TForm1& f) { return f.eRegA_P->text() == "34" && f.eRegF_P->text() == ".Z.H.VN."; }},
      {"PC", "0005", "", [](TForm1& f) { return CpuState.pc == 5 && f.eRegPC->text() == "0005"; }},
      {"R", "C5", "", [](TForm1&) { return CpuState.rBit7 == 0xC5 && CpuState.r == 0x45; }},
      {"IM", "3", "IM is 0 to 2, not '3'", [](TForm1&) { return CpuState.im == 0; }},
      {"SP", "XYZ", "unknown name 'XYZ' (no symbol file is loaded)",
       [](TForm1&) { return CpuState.sp == 0; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.box);
    QLineEdit* box = view->ValueBox(c.box);
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(box->isReadOnly());
    box->setFocus();
    box->selectAll();
    QTest::keyClicks(box, c.typed);
    debugger.RefreshState();  // the refresh timer firing while the operator types
    EXPECT_EQ(box->text(), c.typed);
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_TRUE(c.holds(Form()));
    const bool refused = *c.error != '\0';
    EXPECT_EQ(box->styleSheet().contains("red"), refused);
    EXPECT_EQ(box->toolTip().toStdString(), c.error);
    if (refused) {
      EXPECT_EQ(box->text(), c.typed) << "left to be put right";
      QTest::keyClick(box, Qt::Key_Escape);  // puts the value back, the window stays open
      EXPECT_EQ(box->text(), QString::fromStdString(RegisterValueText(*FindRegister(c.box))));
      EXPECT_FALSE(box->styleSheet().contains("red"));
      EXPECT_TRUE(debugger.isVisible());
    }
  }
  // The PC edit moved the listing's mark.
  EXPECT_TRUE(LineOf(debugger, 0x0005)->text().contains("=>"));

  // A text left in a box when the focus goes is applied if it can be, else dropped.
  QLineEdit* de = view->ValueBox("DE");
  for (const char* typed : {"1234", "nonsense"}) {
    de->setFocus();
    de->selectAll();
    QTest::keyClicks(de, typed);
    debugger.disassembly->setFocus();
    EXPECT_EQ(CpuState.de, 0x1234) << typed;
    EXPECT_EQ(de->text(), "1234") << typed;
  }

  // A click on a flag turns it over, in F and in F'.
  for (const bool alternate : {false, true}) {
    const int before = alternate ? CpuState.altAF & 0xFF : PackFlags();
    QTest::mouseClick(view->FlagButton(alternate, 6), Qt::LeftButton);
    const int after = alternate ? CpuState.altAF & 0xFF : PackFlags();
    EXPECT_EQ(after, before ^ 0x40) << alternate;
    EXPECT_EQ(view->FlagButton(alternate, 6)->isChecked(), (after & 0x40) != 0);
  }
  EXPECT_EQ(Form().eRegF->text(), ".Z......");

  // Running, nothing can be changed.
  Form().btnRunClick();
  debugger.RefreshState();
  EXPECT_TRUE(view->ValueBox("HL")->isReadOnly());
  const int flags = PackFlags();
  QTest::mouseClick(view->FlagButton(false, 0), Qt::LeftButton);
  EXPECT_EQ(PackFlags() & 1, flags & 1);
}

// The registers a step or a run changed are marked until the next stop; one set by the
// operator is not.
TEST_F(DebuggerWindowTest, RegistersChangedSinceTheLastStopAreMarked) {
  // LD A,12H / LD B,0 / XOR A / NOP / JR $
  TDebuggerWindow& debugger = Debugger({0x3E, 0x12, 0x06, 0x00, 0xAF, 0x00, 0x18, 0xFE});
  TDebugRegisterView* view = debugger.registers;
  auto marked = [view] {
    QStringList names;
    for (const char* name : {"AF", "AF'", "BC", "BC'", "DE", "DE'", "HL", "HL'", "IX", "IY", "SP",
                             "PC", "I", "R", "IFF1", "IFF2", "IM"}) {
      if (view->Marked(QString::fromLatin1(name))) names.append(QString::fromLatin1(name));
    }
    for (int bit = 7; bit >= 0; --bit) {
      if (view->FlagMarked(false, bit)) names.append(QStringLiteral("F.%1").arg(bit));
    }
    return names;
  };
  EXPECT_EQ(marked(), QStringList{}) << "nothing is marked before a stop";
  Form().btnStepClick();  // LD A,12H
  EXPECT_EQ(marked(), (QStringList{"AF", "PC"}));
  EXPECT_TRUE(view->ValueBox("AF")->styleSheet().contains("C00000"));
  EXPECT_TRUE(view->ValueBox("BC")->styleSheet().isEmpty());
  Form().btnStepClick();  // LD B,0 leaves B as it was
  EXPECT_EQ(marked(), (QStringList{"PC"}));
  Form().btnStepClick();  // XOR A: Z and P/V set
  EXPECT_EQ(marked(), (QStringList{"AF", "PC", "F.6", "F.2"}));
  EXPECT_FALSE(view->FlagButton(false, 6)->styleSheet().isEmpty());

  QLineEdit* hl = view->ValueBox("HL");
  hl->setFocus();
  hl->selectAll();
  QTest::keyClicks(hl, "BEEF");
  QTest::keyClick(hl, Qt::Key_Return);
  EXPECT_FALSE(view->Marked("HL"));
  EXPECT_TRUE(view->Marked("AF")) << "the step's marks stay until the next stop";
  Form().btnStepClick();  // NOP
  EXPECT_EQ(marked(), (QStringList{"PC"}));

  // While the machine runs nothing is marked; the stop marks what the run changed: from PC
  // set back to the start, the run ends in the JR $ with A and F as they were.
  QLineEdit* pc = view->ValueBox("PC");
  pc->setFocus();
  pc->selectAll();
  QTest::keyClicks(pc, "0");
  QTest::keyClick(pc, Qt::Key_Return);
  EXPECT_EQ(marked(), QStringList{});
  Form().btnRunClick();
  debugger.RefreshState();
  EXPECT_EQ(marked(), QStringList{});
  QTest::qWait(30);
  Form().btnRunClick();
  EXPECT_EQ(marked(), (QStringList{"PC"}));
  EXPECT_EQ(CpuState.pc, 0x0006);
}

// While the machine runs the listing's mark and the registers follow it; the cursor line
// stays where the operator put it, and lines shown from the go-to box stay shown.
TEST_F(DebuggerWindowTest, TheListingFollowsARunningMachine) {
  TDebuggerWindow& debugger = Debugger(kLoop);
  ASSERT_TRUE(debugger.disassembly->SetCursorAddress(0x0005));
  Form().btnRunClick();
  QSet<int> seen;
  auto markedLine = [&debugger] {
    int found = -1, marks = 0;
    for (int row = 0; row < debugger.disassembly->count(); ++row) {
      if (debugger.disassembly->item(row)->text().contains("=>")) {
        found = TDisassemblyView::AddressOf(debugger.disassembly->item(row));
        ++marks;
      }
    }
    return marks == 1 ? found : -2;
  };
  EXPECT_TRUE(WaitFor([&] {
    const int line = markedLine();
    EXPECT_NE(line, -2) << "one line is marked";
    EXPECT_EQ(line, debugger.disassembly->PcShown());
    EXPECT_EQ(debugger.registers->ValueBox("PC")->text(), QString::fromStdString(HexText(line, 4)));
    seen.insert(line);
    return seen.size() >= 3;
  }));
  EXPECT_EQ(debugger.disassembly->CursorAddress(), 0x0005);
  EXPECT_TRUE(Form().RunTimer->isActive());

  debugger.eGoTo->setText("0100");
  QTest::keyClick(debugger.eGoTo, Qt::Key_Return);
  QTest::qWait(4 * TDebuggerWindow::kRefreshMilliseconds);
  EXPECT_EQ(TDisassemblyView::AddressOf(debugger.disassembly->item(0)), 0x0100);
  EXPECT_FALSE(debugger.disassembly->Following());
  // A stop shows PC again.
  Form().btnRunClick();
  EXPECT_TRUE(debugger.disassembly->Following());
  EXPECT_GE(debugger.disassembly->RowOf(CpuState.pc), 0);
}

// A run that leaves the lines shown takes the listing with it; a cursor line no longer shown
// is gone rather than moved to whatever line took its row.
TEST_F(DebuggerWindowTest, ACursorLineTheListingNoLongerShowsIsNone) {
  std::vector<std::uint8_t> rom(0x2002, 0x00);
  rom[0] = 0xC3, rom[1] = 0x00, rom[2] = 0x20;  // JP 2000H
  rom[0x2000] = 0x18, rom[0x2001] = 0xFE;       // JR $
  TDebuggerWindow& debugger = Debugger(rom);
  ASSERT_TRUE(debugger.disassembly->SetCursorAddress(0x0005));
  Form().btnRunClick();
  ASSERT_TRUE(WaitFor([&] { return debugger.disassembly->PcShown() == 0x2000; }));
  EXPECT_GE(debugger.disassembly->RowOf(0x2000), 0);
  EXPECT_EQ(debugger.disassembly->RowOf(0x0005), -1);
  EXPECT_EQ(debugger.disassembly->CursorAddress(), -1);
  debugger.btnRunToCursor->click();  // with no cursor line: nothing
  EXPECT_EQ(StopAddress(), -1);
}

TEST_F(DebuggerWindowTest, TStatesAndTicksAreCountedUntilCleared) {
  TDebuggerWindow& debugger = Debugger(kLoop);
  ClearRunCounts();
  for (int n = 0; n < 3; ++n) debugger.btnStep->click();  // LD A,n 7, LD B,n 7, INC B 4
  debugger.RefreshState();
  EXPECT_EQ(debugger.lTStates->text(), "18");
  EXPECT_EQ(debugger.lTicks->text(), "0");
  // Every tick runs its budget of 30,000, and the instruction that crosses it whole.
  Form().btnRunClick();
  ASSERT_TRUE(WaitFor([] { return runCounts.ticks >= 3; }));
  Form().btnRunClick();
  const std::uint64_t ticks = runCounts.ticks;
  EXPECT_GE(runCounts.tStates, 18 + ticks * kStartBudget);
  EXPECT_LE(runCounts.tStates, 18 + ticks * (kStartBudget + 12));
  debugger.RefreshState();
  EXPECT_EQ(debugger.lTicks->text(), QLocale::system().toString(qulonglong(ticks)));
  debugger.btnClearCounts->click();
  EXPECT_EQ(debugger.lTStates->text(), "0");
  EXPECT_EQ(debugger.lTicks->text(), "0");
  EXPECT_EQ(runCounts.tStates, 0u);
}

// Clicked, tabbed to or reached with Ctrl+G, an address box selects its text, so what is
// typed replaces the old address.
TEST_F(DebuggerWindowTest, AddressBoxesSelectTheirTextWhenTheyTakeTheFocus) {
  TDebuggerWindow& debugger = Debugger(kLoop);
  QLineEdit* memoryBox = debugger.memoryView->findChild<QLineEdit*>();
  ASSERT_NE(memoryBox, nullptr);
  for (QLineEdit* box : {debugger.eGoTo, memoryBox}) {
    for (int how = 0; how < 3; ++how) {
      SCOPED_TRACE(how);
      debugger.disassembly->setFocus();
      box->setText("C000");
      box->deselect();
      if (how == 0) {
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->width() - 4, box->height() / 2));
      } else if (how == 1) {
        box->setFocus(Qt::TabFocusReason);
      } else if (box == debugger.eGoTo) {
        QTest::keyClick(debugger.disassembly, Qt::Key_G, Qt::ControlModifier);
      } else {
        continue;
      }
      ASSERT_TRUE(WaitFor([box] { return box->selectedText() == "C000"; }));
      QTest::keyClicks(box, "12");
      EXPECT_EQ(box->text(), "12");
    }
  }
}

// The panes are docks; their places and sizes, which are shown and the window's size are
// kept in the settings.
TEST_F(DebuggerWindowTest, TheLayoutFitsSmallScreensAndIsRemembered) {
  TDebuggerWindow& debugger = Debugger(kLoop);
  // Whole on 800 x 600 with room for a title bar and a panel.
  EXPECT_LE(debugger.minimumSizeHint().width(), 760);
  EXPECT_LE(debugger.minimumSizeHint().height(), 540);
  debugger.resize(700, 540);
  QCoreApplication::processEvents();
  QDockWidget* registers = debugger.PaneOf(debugger.registers);
  QDockWidget* memory = debugger.PaneOf(debugger.memoryView);
  QDockWidget* stack = debugger.PaneOf(debugger.callStack);
  ASSERT_NE(registers, nullptr);
  ASSERT_NE(memory, nullptr);
  ASSERT_NE(stack, nullptr);
  debugger.resizeDocks({registers}, {300}, Qt::Horizontal);
  debugger.resizeDocks({memory}, {200}, Qt::Vertical);
  debugger.ShowPane(debugger.accessMap);
  stack->close();
  QCoreApplication::processEvents();
  const QRect registersAt = registers->geometry();
  const QRect pagesAt = debugger.PaneOf(debugger.accessMap)->geometry();
  debugger.close();
  form_.reset();

  TDebuggerWindow& again = Debugger(kLoop);
  QCoreApplication::processEvents();
  EXPECT_EQ(again.size(), QSize(700, 540));
  EXPECT_EQ(again.PaneOf(again.registers)->geometry(), registersAt);
  EXPECT_EQ(again.PaneOf(again.accessMap)->geometry(), pagesAt);
  EXPECT_TRUE(TDebuggerWindow::Seen(again.accessMap)) << "the page in front";
  EXPECT_FALSE(TDebuggerWindow::Seen(again.memoryView));
  EXPECT_FALSE(again.PaneOf(again.callStack)->isVisible()) << "closed, it stays closed";
  // The View menu brings it back.
  again.PaneOf(again.callStack)->toggleViewAction()->trigger();
  EXPECT_TRUE(again.callStack->isVisible());
}

// Points and panes are kept per program, by its images' paths: they come back when a window
// loads those images again, another program starts with its own (none), and the View menu's
// entry forgets them.
TEST_F(DebuggerWindowTest, PointsAndPanesAreKeptPerProgram) {
  const struct {
    PointKind kind;
    int first;
    int last;
    const char* condition;
    long long hitCount;
    const char* message;
    bool enabled;
  } points[] = {
      {PointKind::kBreakpoint, kLoopJr, kLoopJr, "B == 3", 2, "", true},
      {PointKind::kWrite, 0x2000, 0x20FF, "", 0, "", false},
      {PointKind::kReadWrite, 0x3000, 0x3000, "A != 0", 0, "seen {A}", true},
      {PointKind::kKeyPort, 0xFF, 0xFF, "", 3, "", true},
      {PointKind::kBreakpoint, kLoopIncB, kLoopIncB, "", 0, "round {B:d}", true},
  };
  auto same = [&points] {
    if (Points().size() != std::size(points)) return false;
    for (std::size_t n = 0; n < std::size(points); ++n) {
      const DebugPoint& p = Points()[n];
      const auto& want = points[n];
      if (p.kind != want.kind || p.first != want.first || p.last != want.last ||
          p.condition != want.condition || p.hitCount != want.hitCount ||
          p.message != want.message || p.enabled != want.enabled)
        return false;
    }
    return true;
  };
  WriteFile("other.bin", std::vector<std::uint8_t>{0x18, 0xFE});
  TDebuggerWindow* debugger = &Debugger(kLoop);
  for (const auto& p : points) {
    PointSpec given;
    given.kind = p.kind;
    given.first = p.first;
    given.last = p.last;
    given.condition = p.condition;
    given.hitCount = p.hitCount;
    given.message = p.message;
    const int id = AddPoint(given);
    EnablePoint(id, p.enabled);
  }
  ASSERT_TRUE(same());
  debugger->PaneOf(debugger->callStack)->close();

  // Another program in the same window: its own, none; back: the first's again.
  SetBoxFileName(Form().eROMFileName, "other.bin");
  Form().btnResetClick();
  EXPECT_TRUE(Points().empty());
  EXPECT_TRUE(debugger->PaneOf(debugger->callStack)->isVisible()) << "the default arrangement";
  SetBoxFileName(Form().eROMFileName, "rom.bin");
  Form().btnResetClick();
  EXPECT_TRUE(same());
  EXPECT_FALSE(debugger->PaneOf(debugger->callStack)->isVisible());
  // A Reset on the same images changes nothing.
  ClearPoints();
  Form().btnResetClick();
  EXPECT_TRUE(Points().empty());
  for (const auto& p : points) {
    PointSpec given{p.kind, p.first, p.last, p.hitCount, p.condition, p.message, {}};
    EnablePoint(AddPoint(given), p.enabled);
  }

  // A new window on the same images: all of it back.
  form_.reset();
  ClearPoints();
  form_ = std::make_unique<TForm1>();
  form_->show();
  form_->btnRunClick();
  EXPECT_TRUE(same());
  form_->OpenDebugger();
  debugger = form_->debuggerWindow;
  ASSERT_TRUE(QTest::qWaitForWindowExposed(debugger, 5000));
  EXPECT_FALSE(debugger->PaneOf(debugger->callStack)->isVisible());

  // Forgotten: nothing now, nothing in the next window.
  debugger->actForgetProgram->trigger();
  EXPECT_TRUE(Points().empty());
  EXPECT_TRUE(debugger->PaneOf(debugger->callStack)->isVisible());
  AddBreakpoint(kLoopJr);
  debugger->actForgetProgram->trigger();
  form_.reset();
  form_ = std::make_unique<TForm1>();
  EXPECT_TRUE(Points().empty());
}

TEST(DebuggerPlacementTest, BesideTheMainWindowOrThePictureAndAlwaysOnTheScreen) {
  const QSize preferred(880, 760);
  const QSize least(470, 540);
  const struct {
    const char* name;
    QRect screen;
    QRect main;
    bool besideMain;     // it keeps clear of the main window
    bool besidePicture;  // it keeps clear of the game's picture
  } cases[] = {
      {"1280 x 1024, the main window at its place",
       {0, 0, 1280, 1024},
       {654, 93, 544, 606},
       true,
       true},
      {"1024 x 768, the main window moved left to fit",
       {0, 0, 1024, 768},
       {480, 93, 544, 606},
       true,
       true},
      {"1024 x 768 with a frame and a panel", {0, 28, 1024, 740}, {472, 93, 552, 630}, true, true},
      {"1280 x 1024, the main window moved to the middle",
       {0, 0, 1280, 1024},
       {400, 93, 544, 606},
       false,
       true},
      {"1920 x 1080, the main window at the left",
       {0, 0, 1920, 1080},
       {0, 0, 544, 606},
       true,
       true},
      {"800 x 600", {0, 0, 800, 600}, {256, 0, 544, 606}, false, false},
      {"640 x 480, smaller than the least size", {0, 0, 640, 480}, {96, 0, 544, 606}, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The picture at the client's (8, 8), under the frame's top edge.
    const QRect picture(
        c.main.topLeft() + QPoint(8 + (c.main.width() - 544) / 2, 8 + c.main.height() - 606),
        QSize(512, 256));
    const QRect place = PlaceBeside(c.screen, c.main, picture, preferred, least);
    EXPECT_TRUE(c.screen.contains(place))
        << place.x() << "," << place.y() << " " << place.width() << "x" << place.height();
    EXPECT_LE(place.width(), preferred.width());
    EXPECT_LE(place.height(), preferred.height());
    EXPECT_GE(place.width(), std::min(least.width(), c.screen.width()));
    EXPECT_GE(place.height(), std::min(least.height(), c.screen.height()));
    EXPECT_EQ(!place.intersects(c.main), c.besideMain);
    EXPECT_EQ(!place.intersects(picture), c.besidePicture);
  }
}

// What is wrong with a symbol file goes to the log pane too, also when it was read before the
// debugger was first opened; the log keeps its newest lines.
TEST_F(DebuggerWindowTest, TheLogShowsSymbolFileWarningsAndKeepsItsNewestLines) {
  ClearDebugLog();
  WriteFile("rom.sym", QByteArray("Start EQU 0\nnot a symbol line\n"));
  TDebuggerWindow& debugger = Debugger(kLoop);
  const QStringList shown = debugger.logView->toPlainText().split('\n');
  ASSERT_EQ(shown.size(), 1) << debugger.logView->toPlainText().toStdString();
  EXPECT_TRUE(shown[0].startsWith("warning: ")) << shown[0].toStdString();
  EXPECT_TRUE(shown[0].contains("rom.sym")) << shown[0].toStdString();
  EXPECT_NE(Symbols().Find("Start"), nullptr) << "the rest of the file is used";

  for (int n = 0; n < kDebugLogLines + 5; ++n) AddDebugLogLine(QString::number(n));
  EXPECT_EQ(DebugLogKept(), kDebugLogLines);
  EXPECT_EQ(DebugLogLine(0), QString::number(5));
  debugger.RefreshState();
  EXPECT_EQ(debugger.logView->document()->blockCount(), kDebugLogLines);
  EXPECT_EQ(debugger.logView->document()->lastBlock().text(), QString::number(kDebugLogLines + 4));

  QDockWidget* logPage = debugger.PaneOf(debugger.logView);
  ASSERT_NE(logPage, nullptr);
  EXPECT_EQ(logPage->windowTitle(), "Log");
  debugger.ShowPane(logPage);
  for (QPushButton* button : logPage->widget()->findChildren<QPushButton*>()) {
    if (button->text() == "Clear") button->click();
  }
  EXPECT_EQ(DebugLogKept(), 0);
  EXPECT_TRUE(debugger.logView->toPlainText().isEmpty());
}

// 0000 LD HL,2000H / 0003 INC (HL) / 0004 LD A,(2001H) / 0007 JR 0003: the byte at 2000
// counts the rounds, the byte at 2001 is read every round.
const std::vector<std::uint8_t> kCounter = {0x21, 0x00, 0x20, 0x34, 0x3A, 0x01, 0x20, 0x18, 0xFA};

// A point typed into the list's box, of the kind chosen beside it, as an operator adds one.
void AddPointText(TDebuggerWindow& debugger, int kind, const char* text) {
  TPointListView* list = debugger.pointList;
  list->kind->setCurrentIndex(kind);
  list->eNew->setText(QString::fromLatin1(text));
  QTest::keyClick(list->eNew, Qt::Key_Return);
}

// Each kind of point from the text quorb-run takes, on a running machine: where it stops, why
// the window says it stopped, and what the list shows.
TEST_F(DebuggerWindowTest, PointsAddedToTheListStopTheMachineWhereTheirTextsSay) {
  enum { kBreak, kWatch, kLog };
  const struct {
    const char* name;
    std::vector<std::uint8_t> rom;
    int kind;
    const char* text;
    int pc;  // where it stops
    std::function<bool()> state;
    const char* stop;   // what the window says after "Stopped at "; %1 the point's id
    const char* shown;  // the list's Point column
  } cases[] = {
      {"a hit count", kLoop, kBreak, "0007 #3", kLoopJr, [] { return CpuState.b == 3; },
       "breakpoint %1 at 0007", "breakpoint %1 at 0007"},
      {"a condition", kLoop, kBreak, "0007 if B == 5", kLoopJr, [] { return CpuState.b == 5; },
       "breakpoint %1 at 0007", "breakpoint %1 at 0007"},
      {"a write", kCounter, kWatch, "w:2000", 0x0004, [] { return memory[0x2000] == 1; },
       "write watchpoint %1 on 2000: write of 2000 by 0003, 00 -> 01",
       "write watchpoint %1 on 2000"},
      {"a read of a range, with a condition", kCounter, kWatch, "r:2001-2002 if (0x2000) == 2",
       0x0007, [] { return memory[0x2000] == 2; },
       "read watchpoint %1 on 2001-2002: read of 2001 by 0004, 00",
       "read watchpoint %1 on 2001-2002"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    form_.reset();
    ZeroMachine();
    ClearBreakpoints();
    ClearPoints();
    TDebuggerWindow& debugger = Debugger(c.rom);
    AddPointText(debugger, c.kind, c.text);
    EXPECT_TRUE(debugger.pointList->eNew->text().isEmpty()) << "taken";
    ASSERT_EQ(debugger.pointList->table->rowCount(), 1);
    // Ids count on from test to test: the point's own is put in.
    const int id = Points().front().id;
    const QString shown = QString::fromLatin1(c.shown).arg(id);
    const QString stop = QString::fromLatin1(c.stop).arg(id);
    EXPECT_EQ(debugger.pointList->table->item(0, TPointListView::kPoint)->text(), shown);
    Form().btnRunClick();
    ASSERT_TRUE(WaitForPause());
    EXPECT_EQ(CpuState.pc, c.pc);
    EXPECT_TRUE(c.state());
    EXPECT_TRUE(debugger.lStop->isVisible());
    EXPECT_EQ(debugger.lStop->text(), QStringLiteral("Stopped at ") + stop);
    EXPECT_TRUE(debugger.logView->toPlainText().contains(stop));
    EXPECT_EQ(debugger.disassembly->CursorAddress(), c.pc);
    debugger.RefreshState();
    EXPECT_NE(debugger.pointList->table->item(0, TPointListView::kHits)->text(), "0");
    // A step says nothing of the stop any more.
    Form().btnStepClick();
    EXPECT_FALSE(debugger.lStop->isVisible());
  }
}

// The stop line goes as soon as the machine runs on, however it was started (the main
// window's Run, as a gdb client's continue does), and comes back at the next stop.
TEST_F(DebuggerWindowTest, TheStopLineGoesWhileTheMachineRuns) {
  TDebuggerWindow& debugger = Debugger(kLoop);
  SetBreakpoint(kLoopJr, true);
  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE(round);
    Form().btnRunClick();
    ASSERT_TRUE(WaitForPause());
    EXPECT_EQ(CpuState.b, round);
    EXPECT_TRUE(debugger.lStop->isVisible());
  }
  ClearBreakpoints();
  Form().btnRunClick();
  EXPECT_TRUE(WaitFor([&] { return !debugger.lStop->isVisible(); }));
  EXPECT_TRUE(Form().RunTimer->isActive());
  EXPECT_TRUE(debugger.lStop->text().isEmpty());
}

// A logpoint writes its message to the log pane at every hit and never stops the machine.
TEST_F(DebuggerWindowTest, ALogpointWritesToTheLogAndRunsOn) {
  ClearPoints();
  TDebuggerWindow& debugger = Debugger(kCounter);
  AddPointText(debugger, 2, "0003: round {(0x2000):d} at {PC}");
  ASSERT_EQ(Points().size(), 1u);
  EXPECT_TRUE(Points()[0].IsLogpoint());
  Form().btnRunClick();
  ASSERT_TRUE(WaitFor([&] {
    debugger.RefreshState();
    return debugger.logView->document()->blockCount() >= 3;
  }));
  EXPECT_TRUE(Form().RunTimer->isActive());
  Form().btnRunClick();
  debugger.RefreshState();
  const QStringList lines = debugger.logView->toPlainText().split('\n');
  for (int n = 0; n < 3; ++n) EXPECT_EQ(lines[n], QStringLiteral("round %1 at 0003").arg(n)) << n;
  EXPECT_EQ(debugger.pointList->table->item(0, TPointListView::kHits)->text(),
            QString::number(Points()[0].hits));
  EXPECT_FALSE(debugger.lStop->isVisible());
}

// The list's own edits: its box refuses a text with an error, a point can be switched off
// and on, its condition, hit count and message changed or refused, and points removed; the
// listing's F9 and the list show the same breakpoints.
TEST_F(DebuggerWindowTest, TheListEditsItsPointsAndRefusesWhatItCannotTake) {
  ClearPoints();
  TDebuggerWindow& debugger = Debugger(kLoop);
  TPointListView* list = debugger.pointList;
  QTableWidget* table = list->table;

  const struct {
    int kind;
    const char* text;
    const char* reason;
  } refused[] = {
      {0, "0007 if B ==", "column 13: a value is expected"},
      {0, "Nowhere", "unknown name 'Nowhere' (no symbol file is loaded)"},
      {1, "x:2000", ""},
  };
  for (const auto& r : refused) {
    SCOPED_TRACE(r.text);
    AddPointText(debugger, r.kind, r.text);
    EXPECT_TRUE(Points().empty());
    EXPECT_EQ(list->eNew->text(), r.text) << "left to be put right";
    EXPECT_TRUE(list->eNew->styleSheet().contains("red"));
    EXPECT_TRUE(list->eNew->toolTip().startsWith(QString::fromLatin1(r.reason)))
        << list->eNew->toolTip().toStdString();
  }
  list->eNew->clear();
  list->kind->setCurrentIndex(0);
  QTest::keyClicks(list->eNew, "0007");
  EXPECT_FALSE(list->eNew->styleSheet().contains("red")) << "typing clears the red";
  EXPECT_TRUE(list->eNew->toolTip().contains("--break"));
  QTest::keyClick(list->eNew, Qt::Key_Return);
  ASSERT_EQ(table->rowCount(), 1);
  EXPECT_TRUE(IsBreakpoint(kLoopJr));
  EXPECT_TRUE(LineOf(debugger, kLoopJr)->text().startsWith("*")) << "the listing shows it";

  // Off: the run goes round; on again: it stops.
  table->item(0, TPointListView::kOn)->setCheckState(Qt::Unchecked);
  EXPECT_FALSE(Points()[0].enabled);
  EXPECT_FALSE(LineOf(debugger, kLoopJr)->text().startsWith("*"));
  Form().btnRunClick();
  EXPECT_TRUE(WaitFor([] { return CpuState.b > 5; }));
  table->item(0, TPointListView::kOn)->setCheckState(Qt::Checked);
  ASSERT_TRUE(WaitForPause());
  EXPECT_EQ(CpuState.pc, kLoopJr);

  // The cells, as the operator types into them.
  const struct {
    int column;
    const char* typed;
    std::function<bool(const DebugPoint&)> holds;
    bool taken;
  } cells[] = {
      {TPointListView::kCondition, "B == 200", [](auto& p) { return p.condition == "B == 200"; },
       true},
      {TPointListView::kCondition, "B ==", [](auto& p) { return p.condition == "B == 200"; },
       false},
      {TPointListView::kHitCount, "4", [](auto& p) { return p.hitCount == 4 && p.hits == 0; },
       true},
      {TPointListView::kHitCount, "four", [](auto& p) { return p.hitCount == 4; }, false},
      {TPointListView::kHitCount, "", [](auto& p) { return p.hitCount == 0; }, true},
      {TPointListView::kMessage, "B {B}", [](auto& p) { return p.IsLogpoint(); }, true},
      {TPointListView::kMessage, "B {B", [](auto& p) { return p.message == "B {B}"; }, false},
      {TPointListView::kMessage, "", [](auto& p) { return !p.IsLogpoint(); }, true},
      {TPointListView::kCondition, "", [](auto& p) { return p.condition.empty(); }, true},
  };
  for (const auto& c : cells) {
    SCOPED_TRACE(c.typed);
    QTableWidgetItem* cell = table->item(0, c.column);
    table->setCurrentItem(cell);
    table->editItem(cell);
    QLineEdit* editor = qobject_cast<QLineEdit*>(table->indexWidget(table->currentIndex()));
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClick(editor, Qt::Key_Backspace);
    QTest::keyClicks(editor, c.typed);
    debugger.RefreshState();  // the refresh timer firing while the operator types
    EXPECT_EQ(editor->text(), c.typed);
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_TRUE(c.holds(Points()[0]));
    EXPECT_EQ(list->lRefused->text().isEmpty(), c.taken) << list->lRefused->text().toStdString();
    debugger.RefreshState();
    EXPECT_EQ(table->item(0, c.column)->text().toStdString(),
              c.column == TPointListView::kCondition ? Points()[0].condition
              : c.column == TPointListView::kMessage ? Points()[0].message
              : Points()[0].hitCount > 0             ? std::to_string(Points()[0].hitCount)
                                                     : std::string());
  }

  // F9 in the listing and the list agree; Remove and Remove all.
  ASSERT_TRUE(debugger.disassembly->SetCursorAddress(kLoopIncB));
  debugger.BreakpointClick();
  debugger.RefreshState();
  ASSERT_EQ(table->rowCount(), 2);
  EXPECT_EQ(table->item(1, TPointListView::kPoint)->text(),
            QStringLiteral("breakpoint %1 at 0004").arg(Points()[1].id));
  table->selectRow(0);
  list->btnRemove->click();
  ASSERT_EQ(table->rowCount(), 1);
  EXPECT_FALSE(IsBreakpoint(kLoopJr));
  EXPECT_FALSE(LineOf(debugger, kLoopJr)->text().startsWith("*"));
  // A watchpoint's text with Breakpoint chosen is taken as what it is.
  AddPointText(debugger, 0, "w:2000");
  ASSERT_EQ(table->rowCount(), 2);
  EXPECT_EQ(Points().back().kind, PointKind::kWrite);
  EXPECT_EQ(list->kind->currentIndex(), 1);
  list->btnRemoveAll->click();
  EXPECT_EQ(table->rowCount(), 0);
  EXPECT_TRUE(Points().empty());
  EXPECT_TRUE(Breakpoints().empty());
}

// 0000 LD SP,8000H / CALL Outer / JR $; Outer: CALL Inner / INC C / RET; Inner: LD A,7 /
// INC B / RET.
std::vector<std::uint8_t> NestedCalls() {
  std::vector<std::uint8_t> rom(0x24, 0x00);
  const std::uint8_t main[] = {0x31, 0x00, 0x80, 0xCD, 0x10, 0x00, 0x18, 0xFE};
  const std::uint8_t outer[] = {0xCD, 0x20, 0x00, 0x0C, 0xC9};
  const std::uint8_t inner[] = {0x3E, 0x07, 0x04, 0xC9};
  std::memcpy(rom.data(), main, sizeof main);
  std::memcpy(rom.data() + 0x10, outer, sizeof outer);
  std::memcpy(rom.data() + 0x20, inner, sizeof inner);
  return rom;
}

QStringList StackLines(TDebuggerWindow& debugger) {
  debugger.RefreshState();
  QStringList lines;
  for (int row = 0; row < debugger.callStack->count(); ++row)
    lines.append(debugger.callStack->item(row)->text());
  return lines;
}

// The call stack inside two calls, with names; a double click shows a frame's line; Step out
// of each routine from the debugger and from the main window.
TEST_F(DebuggerWindowTest, TheCallStackShowsTheOpenCallsAndStepOutLeavesThem) {
  WriteFile("rom.sym", QByteArray("Main EQU 0\nOuter EQU 10H\nInner EQU 20H\n"));
  TDebuggerWindow& debugger = Debugger(NestedCalls());
  SetBreakpoint(0x0022, true);
  Form().btnRunClick();
  ASSERT_TRUE(WaitForPause());
  ASSERT_EQ(CpuState.pc, 0x0022);
  EXPECT_EQ(StackLines(debugger),
            (QStringList{"#0  0022  Inner+2", "#1  0010  Outer", "#2  0003  Main+3"}));

  QListWidgetItem* caller = debugger.callStack->item(1);
  const QPoint at = debugger.callStack->visualItemRect(caller).center();
  QTest::mouseClick(debugger.callStack->viewport(), Qt::LeftButton, {}, at);
  QTest::mouseDClick(debugger.callStack->viewport(), Qt::LeftButton, {}, at);
  EXPECT_EQ(debugger.disassembly->CursorAddress(), 0x0010);
  EXPECT_GE(debugger.disassembly->RowOf(0x0010), 0);

  // Shift+F11 in the debugger: out of Inner, stopped after its RET.
  ClearBreakpoints();
  debugger.disassembly->setFocus();
  QTest::keyClick(debugger.disassembly, Qt::Key_F11, Qt::ShiftModifier);
  ASSERT_TRUE(WaitFor([this] { return CpuState.pc == 0x0013 && Form().btnRun->text() == "RUN"; }));
  EXPECT_EQ(CpuState.a, 7);
  EXPECT_EQ(CpuState.b, 1);
  EXPECT_FALSE(SteppingOut());
  EXPECT_EQ(StackLines(debugger), (QStringList{"#0  0013  Outer+3", "#1  0003  Main+3"}));
  EXPECT_EQ(debugger.disassembly->CursorAddress(), 0x0013);

  // Shift+F11 in the main window: out of Outer.
  Form().activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&Form(), 5000));
  QTest::keyClick(Form().nbpPanel, Qt::Key_F11, Qt::ShiftModifier);
  ASSERT_TRUE(WaitFor([this] { return CpuState.pc == 0x0006 && Form().btnRun->text() == "RUN"; }));
  EXPECT_EQ(CpuState.c, 1);
  EXPECT_EQ(CpuState.sp, 0x8000);
  EXPECT_EQ(StackLines(debugger), (QStringList{"#0  0006  Main+6"}));
}

// A pause while stepping out gives the step out up: Run then runs on.
TEST_F(DebuggerWindowTest, APauseGivesUpAStepOut) {
  // 0000 LD SP,8000H / CALL 0010H / ... 0010 JR $: the routine never returns.
  std::vector<std::uint8_t> rom(0x12, 0x00);
  const std::uint8_t start[] = {0x31, 0x00, 0x80, 0xCD, 0x10, 0x00};
  std::memcpy(rom.data(), start, sizeof start);
  rom[0x10] = 0x18, rom[0x11] = 0xFE;
  TDebuggerWindow& debugger = Debugger(rom);
  for (int n = 0; n < 3; ++n) Form().btnStepClick();
  ASSERT_EQ(CpuState.pc, 0x0010);
  debugger.btnStepOut->click();
  EXPECT_TRUE(SteppingOut());
  EXPECT_EQ(Form().btnRun->text(), "WAIT");
  QTest::qWait(30);
  Form().btnRunClick();
  EXPECT_FALSE(SteppingOut());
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

  // Esc in an open editor drops what was typed; the window stays open.
  {
    const QModelIndex index = debugger.memoryView->IndexOf(0x2000);
    table->setCurrentIndex(index);
    table->edit(index);
    QLineEdit* editor = nullptr;
    for (QLineEdit* open : table->viewport()->findChildren<QLineEdit*>())
      if (open->isVisible()) editor = open;
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, "77");
    QTest::keyClick(editor, Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_EQ(memory[0x2000], 0x09);
    EXPECT_FALSE(debugger.memoryView->table()->Editing());
    EXPECT_TRUE(debugger.isVisible());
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
  debugger.ShowPane(debugger.accessMap);  // the picture's page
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
  debugger.ShowPane(debugger.accessMap);  // the picture's page
  const QImage& picture = debugger.accessMap->Picture();
  // The loop's JR is fetched at 0007 as soon as the machine runs.
  EXPECT_TRUE(
      WaitFor([&] { return picture.pixel(kLoopJr, 0) == AccessPixel(AccessState::kRead); }));
  EXPECT_TRUE(WaitFor([&] { return debugger.registers->ValueBox("PC")->text() != "0000"; }));
}

}  // namespace
