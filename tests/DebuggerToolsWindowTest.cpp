// The debugger's tools in the window under Qt's offscreen platform: the console running the
// run bar's own actions and answering in the log, its history, completion and key; the
// memory pane's find and fill, journalled so that time travel keeps them; the watch list
// edited in place; the labels of one's own saved beside the image, and the names read again
// when the assembler's X.sym changes on disk.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSettings>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <memory>
#include <vector>

#include "WindowTestSupport.h"
#include "core/CpuState.h"
#include "host/debug/BreakpointRunner.h"
#include "host/debug/DebugPoints.h"
#include "host/examine/DebugMemory.h"
#include "host/examine/SymbolFile.h"
#include "host/examine/SymbolTable.h"
#include "panel/DebugConsole.h"
#include "panel/DebugLog.h"
#include "panel/DebuggerHistory.h"
#include "panel/DebuggerTools.h"
#include "panel/DebuggerWindow.h"
#include "panel/DisassemblyView.h"
#include "panel/FileNameBoxes.h"
#include "panel/Form1.h"
#include "panel/LabelEditor.h"
#include "panel/MemoryTools.h"
#include "panel/MemoryView.h"
#include "panel/WatchListView.h"

namespace {

// 0000 LD A,12H / 0002 LD B,0 / 0004 INC B / 0005 LD C,1 / 0007 JR 0004
const QByteArray kLoop("\x3E\x12\x06\x00\x04\x0E\x01\x18\xFB", 9);

std::vector<QString> LogLines() {
  std::vector<QString> lines;
  for (int n = 0; n < DebugLogKept(); ++n) lines.push_back(DebugLogLine(n));
  return lines;
}

class DebuggerToolsWindowTest : public WindowFixture {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(WindowFixture::SetUp());
    ClearPoints();
    SetStopAddress(-1);
    ClearDebugLog();
    QSettings(QStringLiteral("Quorb"), QStringLiteral("quorb")).remove(QStringLiteral("debugger"));
    WriteFile("code.bin", QByteArray(1, '\0'));
    WriteFile("rom.bin", kLoop);
  }
  void TearDown() override {
    form_.reset();
    Symbols().Clear();
    SetSymbolSources({});
    ClearPoints();
    SetStopAddress(-1);
    WindowFixture::TearDown();
  }

  TDebuggerWindow& Debugger() {
    form_ = std::make_unique<TForm1>();
    form_->show();
    form_->btnRunClick();  // paused before the first tick
    form_->OpenDebugger();
    EXPECT_TRUE(QTest::qWaitForWindowActive(form_->debuggerWindow, 5000));
    return *form_->debuggerWindow;
  }

  std::unique_ptr<TForm1> form_;
};

TEST_F(DebuggerToolsWindowTest, TheConsoleRunsTheRunBarsActionsAndAnswersInTheLog) {
  TDebuggerWindow& debugger = Debugger();
  TDebugConsole* console = ConsoleOf(debugger);
  ASSERT_NE(console, nullptr);
  console->Run("step");
  console->Run("step");
  EXPECT_EQ(CpuState.pc, 0x0004);
  EXPECT_EQ(debugger.disassembly->CursorAddress(), 0x0004);  // the listing followed
  console->Run("back");                                      // the Step back button's own action
  EXPECT_EQ(CpuState.pc, 0x0002);
  console->Run("print A");
  console->Run("nonsense 1");
  const std::vector<QString> lines = LogLines();
  const std::vector<QString> expected = {"> step",
                                         "> step",
                                         "> back",
                                         "> print A",
                                         "A = 0x12 = 18",
                                         "> nonsense 1",
                                         "unknown command 'nonsense' ('help' lists the commands)"};
  EXPECT_EQ(lines, expected);
  EXPECT_TRUE(console->log()->toPlainText().endsWith("lists the commands)"));

  // Up and Down go through what was given.
  TConsoleLine* line = console->line();
  line->setText("half");
  QTest::keyClick(line, Qt::Key_Up);
  EXPECT_EQ(line->text(), "nonsense 1");
  QTest::keyClick(line, Qt::Key_Up);
  EXPECT_EQ(line->text(), "print A");
  QTest::keyClick(line, Qt::Key_Down);
  QTest::keyClick(line, Qt::Key_Down);
  EXPECT_EQ(line->text(), "half");
}

TEST_F(DebuggerToolsWindowTest, CtrlShiftYReachesTheConsoleAndTabCompletesNames) {
  TDebuggerWindow& debugger = Debugger();
  Symbols().Add("GameLoop", 4, true);
  Symbols().Add("GameOver", 7, true);
  debugger.disassembly->setFocus();
  QTest::keyClick(debugger.disassembly, Qt::Key_Y, Qt::ControlModifier | Qt::ShiftModifier);
  TDebugConsole* console = ConsoleOf(debugger);
  EXPECT_TRUE(TDebuggerWindow::Seen(console));
  EXPECT_TRUE(console->line()->hasFocus());

  QTest::keyClicks(console->line(), "print Ga");
  QTest::keyClick(console->line(), Qt::Key_Tab);
  EXPECT_EQ(console->line()->text(), "print Game");  // as far as both agree
  EXPECT_EQ(LogLines().back(), "GameLoop GameOver");
  QTest::keyClicks(console->line(), "L");
  QTest::keyClick(console->line(), Qt::Key_Tab);
  EXPECT_EQ(console->line()->text(), "print GameLoop");
  EXPECT_TRUE(console->line()->hasFocus());  // Tab stayed in the line
  QTest::keyClick(console->line(), Qt::Key_Return);
  EXPECT_EQ(LogLines().back(), "GameLoop = 0x0004 = 4");
  EXPECT_TRUE(console->line()->text().isEmpty());
}

TEST_F(DebuggerToolsWindowTest, MemoryToolsFindAndFillTheJournalledWay) {
  TDebuggerWindow& debugger = Debugger();
  TMemoryTools* tools = MemoryToolsOf(debugger);
  ASSERT_NE(tools, nullptr);
  debugger.ShowPane(debugger.memoryView);
  tools->findBox()->setText("0E 01");
  EXPECT_TRUE(tools->Find(true));
  EXPECT_EQ(tools->SelectedRange(), "0005-0006");
  EXPECT_EQ(tools->status()->text(), "found at 0005");
  tools->findBox()->setText("\"no such text\"");
  EXPECT_FALSE(tools->Find(false));
  EXPECT_EQ(tools->status()->text(), "not found");
  tools->findBox()->setText("GG");
  EXPECT_FALSE(tools->Find(true));
  EXPECT_EQ(tools->status()->text(), "find: not a byte: 'GG' (00 to FF)");

  tools->RunCommand("fill 4000-4003 AA");
  EXPECT_EQ(tools->status()->text(), "filled 4000-4003 (4 bytes) with AA");
  EXPECT_EQ(DebugPeekByte(0x4003), 0xAA);
  EXPECT_EQ(
      debugger.memoryView->model()->data(debugger.memoryView->IndexOf(0x4003), Qt::DisplayRole),
      "AA");
  // Journalled: a step and a step back rebuild the moment with the bytes filled.
  form_->btnStepClick();
  StepBackButton(debugger)->click();
  EXPECT_EQ(CpuState.pc, 0x0000);
  EXPECT_EQ(DebugPeekByte(0x4000), 0xAA);
}

TEST_F(DebuggerToolsWindowTest, AWatchOfMemoryIsEditedInPlaceAndItsChangeMarked) {
  TDebuggerWindow& debugger = Debugger();
  TWatchListView* watches = WatchListOf(debugger);
  ASSERT_NE(watches, nullptr);
  debugger.ShowPane(watches);
  watches->item(0, 0)->setText("(0x4000)");  // typed into the empty row
  QApplication::processEvents();
  ASSERT_EQ(watches->Texts(), QStringList{"(0x4000)"});
  EXPECT_EQ(watches->ValueText(0), "0x00 = 0");
  EXPECT_TRUE(watches->item(0, 1)->flags() & Qt::ItemIsEditable);
  watches->item(0, 1)->setText("0x41");
  QApplication::processEvents();
  EXPECT_EQ(watches->EditError(), "");
  EXPECT_EQ(DebugPeekByte(0x4000), 0x41);
  EXPECT_EQ(watches->ValueText(0), "0x41 = 65 = 'A'");
  const QColor red(0xC0, 0x00, 0x00);
  EXPECT_EQ(watches->item(0, 1)->foreground().color(), red);  // not as at the last stop
  form_->btnStepClick();  // changed since the stop before: still marked
  EXPECT_EQ(watches->item(0, 1)->foreground().color(), red);
  QTest::qWait(3 * TDebuggerWindow::kRefreshMilliseconds);  // and after the refreshes that follow
  EXPECT_EQ(watches->item(0, 1)->foreground().color(), red);
  form_->btnStepClick();  // the same as at the last stop
  EXPECT_EQ(watches->item(0, 1)->foreground(), QBrush());
  watches->item(0, 1)->setText("300");
  QApplication::processEvents();
  EXPECT_EQ(watches->EditError(), "'300' does not fit in a byte");
  EXPECT_EQ(DebugPeekByte(0x4000), 0x41);
}

TEST_F(DebuggerToolsWindowTest, OwnLabelsAreSavedBesideTheImageAndXSymIsFollowedOnDisk) {
  WriteFile("code.sym", "Other EQU 0002H\n");
  TDebuggerWindow& debugger = Debugger();
  ASSERT_NE(Symbols().Find("Other"), nullptr);
  EXPECT_EQ(SetOwnLabel("Counting", 0x0004), "");
  QFile own("code.user.sym");
  ASSERT_TRUE(own.open(QIODevice::ReadOnly));
  EXPECT_TRUE(own.readAll().contains("Counting\tEQU\t4\n"));
  EXPECT_NE(Symbols().Find("Other"), nullptr);  // the assembler's names stay
  debugger.disassembly->ShowFrom(0);
  bool shown = false;
  for (int row = 0; row < debugger.disassembly->count(); ++row) {
    shown = shown || debugger.disassembly->item(row)->text().contains("Counting");
  }
  EXPECT_TRUE(shown);
  EXPECT_EQ(RenameOwnLabel("Counting", "Count"), "");
  EXPECT_EQ(Symbols().Find("Counting"), nullptr);
  EXPECT_EQ(SetOwnLabel("Other", 0x0005), "'Other' already names Other (0002)");

  // Assembled again: the names are read again without a restart.
  WriteFile("code.sym", "Again EQU 0003H\n");
  EXPECT_TRUE(WaitFor([] { return Symbols().Find("Again") != nullptr; }));
  EXPECT_EQ(Symbols().Find("Other"), nullptr);
  EXPECT_NE(Symbols().Find("Count"), nullptr);
  EXPECT_EQ(SetOwnLabel("Count", -1), "");
  EXPECT_EQ(Symbols().Find("Count"), nullptr);
}

}  // namespace

namespace {

// A trace begun in the console lists what runs forward; a step back replays history to find
// the earlier moment, and those instructions ran before, so they are not listed again.
TEST_F(DebuggerToolsWindowTest, ATraceListsWhatRunsForwardAndNotWhatTimeTravelReplays) {
  TDebuggerWindow& debugger = Debugger();
  TDebugConsole* console = ConsoleOf(debugger);
  console->Run("trace run.trace");
  console->Run("go 0005");  // a tick: LD A,12H, LD B,0, INC B
  ASSERT_TRUE(WaitFor([] { return CpuState.pc == 0x0005; }));
  console->Run("back 2");
  EXPECT_EQ(CpuState.pc, 0x0002);
  console->Run("trace off");
  EXPECT_EQ(LogLines().back(), "trace ended");
  QFile trace("run.trace");
  ASSERT_TRUE(trace.open(QIODevice::ReadOnly));
  const QList<QByteArray> lines = trace.readAll().trimmed().split('\n');
  ASSERT_EQ(lines.size(), 3) << trace.fileName().toStdString();
  EXPECT_TRUE(lines[0].startsWith("0000")) << lines[0].toStdString();
  EXPECT_TRUE(lines[2].startsWith("0004")) << lines[2].toStdString();
}

}  // namespace

namespace {

// The texts of the menu a right click at `at` on `widget` opens, closed again unchosen.
QStringList MenuTexts(QWidget* widget, const QPoint& at) {
  QStringList texts;
  QTimer::singleShot(0, [&texts] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (menu == nullptr) return;
    for (QAction* action : menu->actions()) {
      if (!action->isSeparator()) texts << action->text();
    }
    menu->close();
  });
  emit widget->customContextMenuRequested(at);
  return texts;
}

TEST_F(DebuggerToolsWindowTest, TheListingAndMemoryMenusAddRenameAndDeleteOwnLabels) {
  TDebuggerWindow& debugger = Debugger();
  ASSERT_EQ(SetOwnLabel("Counting", 0x0004), "");
  TDisassemblyView* listing = debugger.disassembly;
  listing->ShowFrom(0);
  QApplication::processEvents();
  const auto lineAt = [listing](int address) {
    for (int row = 0; row < listing->count(); ++row) {
      if (TDisassemblyView::AddressOf(listing->item(row)) == address) {
        return listing->visualItemRect(listing->item(row)).center();
      }
    }
    return QPoint(-1, -1);
  };
  const QStringList plain = MenuTexts(listing, lineAt(0x0002));
  EXPECT_TRUE(plain.contains("Add label...")) << plain.join(", ").toStdString();
  EXPECT_FALSE(plain.join(" ").contains("Counting"));
  const QStringList labelled = MenuTexts(listing, lineAt(0x0004));
  EXPECT_TRUE(labelled.contains("Rename label Counting...")) << labelled.join(", ").toStdString();
  EXPECT_TRUE(labelled.contains("Delete label Counting"));
  EXPECT_TRUE(labelled.contains("Set PC here"));  // the listing's own entries stay

  debugger.ShowPane(debugger.memoryView);
  QApplication::processEvents();
  TMemoryTable* table = debugger.memoryView->table();
  const QStringList memory =
      MenuTexts(table, table->visualRect(debugger.memoryView->IndexOf(0x0004)).center());
  EXPECT_TRUE(memory.contains("Fill...")) << memory.join(", ").toStdString();
  EXPECT_TRUE(memory.contains("Load a file at an address..."));
  EXPECT_TRUE(memory.contains("Delete label Counting"));
}

}  // namespace

namespace {

// The watch list is kept with the program's points: another program has its own (none), the
// first's comes back with its images and in a new window, and the View menu's entry forgets it.
TEST_F(DebuggerToolsWindowTest, TheWatchListIsKeptPerProgram) {
  WriteFile("other.bin", QByteArray("\x18\xFE", 2));
  TDebuggerWindow* debugger = &Debugger();
  const QStringList watches = {"(0x4000)", "W(HL)", "B + 1"};
  WatchListOf(*debugger)->SetTexts(watches);

  SetBoxFileName(form_->eROMFileName, "other.bin");
  form_->btnResetClick();
  EXPECT_TRUE(WatchListOf(*debugger)->Texts().isEmpty());
  WatchListOf(*debugger)->SetTexts({"A"});
  SetBoxFileName(form_->eROMFileName, "rom.bin");
  form_->btnResetClick();
  EXPECT_EQ(WatchListOf(*debugger)->Texts(), watches);

  // A new window on the same images, its debugger opened only now.
  form_.reset();
  debugger = &Debugger();
  EXPECT_EQ(WatchListOf(*debugger)->Texts(), watches);
  debugger->actForgetProgram->trigger();
  EXPECT_TRUE(WatchListOf(*debugger)->Texts().isEmpty());
  form_.reset();
  debugger = &Debugger();
  EXPECT_TRUE(WatchListOf(*debugger)->Texts().isEmpty());
}

}  // namespace
