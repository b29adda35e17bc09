// The debugger's panes as docks on the bundled demo: the default arrangement at the sizes the
// window opens at on screens of 1280 x 1024 (beside the main window), 1024 x 768 and 800 x 600
// (over it), with nothing cut; the View menu; the Screen pane's picture.
#include <gtest/gtest.h>

#include <QAction>
#include <QDockWidget>
#include <QHeaderView>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QTabBar>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>
#include <algorithm>
#include <memory>

#include "WindowTestSupport.h"
#include "core/CpuState.h"
#include "machine/Display.h"
#include "machine/ImageFiles.h"
#include "machine/MemoryBus.h"
#include "panel/CallStackView.h"
#include "panel/DebugRegisterView.h"
#include "panel/DebuggerWindow.h"
#include "panel/DisassemblyView.h"
#include "panel/Form1.h"
#include "panel/MemoryView.h"
#include "panel/PointListView.h"
#include "panel/ScreenPane.h"
#include "panel/StartNames.h"

namespace {

class DebuggerLayoutTest : public WindowFixture {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(WindowFixture::SetUp());
    QSettings(QStringLiteral("Quorb"), QStringLiteral("quorb")).remove(QStringLiteral("debugger"));
  }

  void TearDown() override {
    form_.reset();
    WindowFixture::TearDown();
  }

  // The main window on the demo, paused, with the debugger open at that size in its default
  // arrangement.
  TDebuggerWindow& Debugger(const QSize& size) {
    StartNames names;
    names.rom = DEMO_ROM;
    names.program = DEMO_CODE;
    form_ = std::make_unique<TForm1>(names);
    form_->show();
    form_->btnRunClick();
    form_->OpenDebugger();
    TDebuggerWindow& debugger = *form_->debuggerWindow;
    debugger.resize(size);
    QCoreApplication::processEvents();
    debugger.DefaultArrangement();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    return debugger;
  }

  std::unique_ptr<TForm1> form_;
};

// Whether every tab of a bar is whole in it, with no scroll buttons.
bool TabsWhole(const QTabBar* bar) {
  for (const QToolButton* button : bar->findChildren<QToolButton*>()) {
    if (button->isVisible()) return false;
  }
  for (int n = 0; n < bar->count(); ++n) {
    if (!bar->rect().contains(bar->tabRect(n))) return false;
  }
  return true;
}

// The widest line of the listing from `start` to `end`, page by page, with its T-states.
int WidestLine(TDisassemblyView& view, int start, int end) {
  int widest = 0;
  int address = start;
  while (address < end) {
    view.ShowFrom(address);
    int last = address;
    for (int row = 0; row < view.count(); ++row) {
      widest = std::max(widest, view.NeededWidth(view.item(row)));
      const int at = TDisassemblyView::AddressOf(view.item(row));
      if (at > last) last = at;
    }
    if (last <= address) break;
    address = last;
  }
  return widest;
}

TEST_F(DebuggerLayoutTest, TheDefaultArrangementCutsNothingAtEachScreensSize) {
  const struct {
    const char* name;
    QSize size;
    bool pagesWhole;   // memory's sixteen columns with their characters, the points' columns
    bool screenShown;  // over the main window, the picture is in view in the Screen pane
    bool stackShown;   // else the call stack is a tab behind it
  } cases[] = {
      {"1280 x 1024, beside the main window", {654, 1000}, true, false, true},
      {"1024 x 768, over the main window", {1024, 740}, true, true, true},
      {"800 x 600, over the main window", {800, 600}, false, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    form_.reset();
    TDebuggerWindow& debugger = Debugger(c.size);
    ASSERT_EQ(debugger.size(), c.size);

    // Every run button in the bar, none behind its arrow.
    for (QAction* action : debugger.runBar->actions()) {
      QWidget* button = debugger.runBar->widgetForAction(action);
      ASSERT_NE(button, nullptr);
      EXPECT_TRUE(button->isVisible()) << action->text().toStdString();
      EXPECT_TRUE(debugger.runBar->rect().contains(button->geometry()))
          << action->text().toStdString();
    }
    // The pages' tabs whole, Memory in front.
    int tabBars = 0;
    for (const QTabBar* bar : debugger.findChildren<QTabBar*>()) {
      if (!bar->isVisible()) continue;
      ++tabBars;
      EXPECT_TRUE(TabsWhole(bar));
    }
    EXPECT_EQ(tabBars, c.screenShown && c.stackShown ? 1 : 2);
    EXPECT_TRUE(TDebuggerWindow::Seen(debugger.memoryView));
    EXPECT_TRUE(TDebuggerWindow::Seen(debugger.registers));
    EXPECT_EQ(TDebuggerWindow::Seen(debugger.screenPane), c.screenShown);
    EXPECT_EQ(TDebuggerWindow::Seen(debugger.callStack), c.stackShown);
    // The picture, where it is in view, at least half the display's size.
    if (c.screenShown) EXPECT_GE(debugger.screenPane->PictureRect().width(), 256);
    // The registers whole, with the counts below them.
    EXPECT_TRUE(TDebuggerWindow::Seen(debugger.btnClearCounts));
    const QRect counts(debugger.btnClearCounts->mapTo(&debugger, QPoint(0, 0)),
                       debugger.btnClearCounts->size());
    const QDockWidget* registerPane = debugger.PaneOf(debugger.registers);
    EXPECT_TRUE(registerPane->geometry().contains(counts));

    // The listing's widest line of the demo's firmware and program uncut.
    TDisassemblyView& view = *debugger.disassembly;
    const int widest =
        std::max(WidestLine(view, 0, 0x0800), WidestLine(view, kProgramBase, 0xD000));
    EXPECT_LE(widest, view.viewport()->width()) << debugger.PaneOf(debugger.registers)->width();

    if (c.pagesWhole) {
      // Memory: the characters' column as wide as sixteen of them.
      TMemoryTable* table = debugger.memoryView->table();
      QHeaderView* header = table->horizontalHeader();
      const int characters = TMemoryModel::kCharactersColumn;
      EXPECT_LE(header->sectionViewportPosition(characters) +
                    table->fontMetrics().horizontalAdvance(QString(16, QLatin1Char('W'))),
                table->viewport()->width());
      // The points' columns whole.
      debugger.ShowPane(debugger.pointList);
      QCoreApplication::processEvents();
      QHeaderView* points = debugger.pointList->table->horizontalHeader();
      EXPECT_LE(points->length(), debugger.pointList->table->viewport()->width());
    }
  }
}

// Each pane closed comes back from its View entry; "Default arrangement" brings them all back.
TEST_F(DebuggerLayoutTest, TheViewMenuShowsAndHidesEachPane) {
  TDebuggerWindow& debugger = Debugger({1024, 740});
  const QList<QDockWidget*> panes = debugger.findChildren<QDockWidget*>();
  ASSERT_EQ(panes.size(), 11);  // with the Source, Watch and Console panes
  for (QDockWidget* pane : panes) {
    SCOPED_TRACE(pane->windowTitle().toStdString());
    QAction* entry = pane->toggleViewAction();
    EXPECT_TRUE(debugger.viewMenu->actions().contains(entry));
    EXPECT_EQ(entry->text(), pane->windowTitle());
    pane->close();
    EXPECT_FALSE(entry->isChecked());
    entry->trigger();
    EXPECT_TRUE(pane->isVisible());
    pane->close();
  }
  debugger.actDefaultArrangement->trigger();
  QCoreApplication::processEvents();
  for (QDockWidget* pane : panes)
    EXPECT_TRUE(pane->isVisible()) << pane->windowTitle().toStdString();
  EXPECT_TRUE(TDebuggerWindow::Seen(debugger.memoryView));
}

// The Screen pane paints the display's own picture, scaled to fit, and follows every refresh.
TEST_F(DebuggerLayoutTest, TheScreenPaneShowsThePictureLive) {
  TDebuggerWindow& debugger = Debugger({800, 600});
  TScreenPane* pane = debugger.screenPane;
  const QRect picture = pane->PictureRect();
  EXPECT_EQ(picture.width(), 2 * picture.height());
  EXPECT_TRUE(pane->rect().contains(picture));
  EXPECT_TRUE(picture.width() == pane->width() - 2 || picture.height() == pane->height() - 2);

  // A cell lit in the top left corner, and the same cell put out again.
  for (const bool lit : {true, false}) {
    SCOPED_TRACE(lit);
    videoCells[0] = lit ? 0xFF : 0x00;  // a mosaic cell with every block lit
    RefreshScreen();
    QCoreApplication::processEvents();
    const QImage shot = pane->grab().toImage();
    const QPoint corner = picture.topLeft() + QPoint(1, 1);
    const QColor seen = shot.pixelColor(corner);
    EXPECT_EQ(seen.green() > 128, lit) << seen.name().toStdString();
  }
}

}  // namespace
