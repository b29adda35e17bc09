/*
 * Builds the watch list, the console and the memory tools into a debugger window and passes
 * refreshes on to them. The window calls AddDebuggerTools once its memory view exists, and
 * afterwards reports what happened through RefreshDebuggerTools, which decides what has to be read
 * again. No pointers to the tools are stored here: they are looked up in the window by object name
 * at each use, and the refreshes and FocusConsole allow for one that is not found.
 */
#include "panel/DebuggerTools.h"

#include <QAction>
#include <QMenu>
#include <QTimer>

#include "panel/DebugConsole.h"
#include "panel/DebugLog.h"
#include "panel/DebuggerWindow.h"
#include "panel/DisassemblyView.h"
#include "panel/Form1.h"
#include "panel/KeptPerProgram.h"
#include "panel/LabelEditor.h"
#include "panel/MemoryTools.h"
#include "panel/MemoryView.h"
#include "panel/WatchListView.h"

namespace {

bool Running(const TDebuggerWindow& debugger) {
  // While the window is still being constructed, Form1->debuggerWindow does not point to it yet,
  // so the machine counts as paused here.
  return Form1 != nullptr && Form1->debuggerWindow == &debugger && Form1->RunTimer->isActive();
}

}  // namespace

void AddDebuggerTools(TDebuggerWindow& debugger, TForm1& form) {
  auto* watches = new TWatchListView;
  watches->editable = [&form] { return !form.RunTimer->isActive(); };
  watches->onEdited = [&debugger] {
    RefreshDebuggerTools(debugger, DebuggerToolsRefresh::kMemory);
  };
  debugger.AddPane(watches, QStringLiteral("Watch"), Qt::BottomDockWidgetArea);
  // The watches are kept with the program's points (panel/KeptPerProgram.h), from when the
  // debugger is first opened.
  const QString kept = QStringLiteral("watches");
  // The three functions save, restore and clear the list, in that order. They hold a plain pointer
  // to it, so they must be withdrawn before it is gone for good, which the destroyed handler below
  // does.
  KeepPerProgram(kept,
                 {[watches] { return QVariant(watches->Texts()); },
                  [watches](const QVariant& texts) { watches->SetTexts(texts.toStringList()); },
                  [watches] { watches->SetTexts({}); }});
  // Registering does not replace this read: the texts already kept for the loaded program are
  // fetched here. An invalid value means that none are kept, and the list stays as it was made.
  if (const QVariant texts = KeptForProgram(kept); texts.isValid()) {
    watches->SetTexts(texts.toStringList());
  }
  QObject::connect(watches, &QObject::destroyed, [kept] { StopKeeping(kept); });
  auto* console = new TDebugConsole(form);
  debugger.AddPane(console, QStringLiteral("Console"), Qt::BottomDockWidgetArea);
  new TMemoryTools(form, *debugger.memoryView);

  auto* toConsole = new QAction(QStringLiteral("Console"), &debugger);
  toConsole->setObjectName(QStringLiteral("actConsole"));
  toConsole->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Y));
  toConsole->setShortcutContext(Qt::WindowShortcut);
  debugger.addAction(toConsole);
  QObject::connect(toConsole, &QAction::triggered, &debugger,
                   [&debugger] { FocusConsole(debugger); });
}

// Its pane shown (brought back if it was closed, to the front of its tabs), its line focused.
void FocusConsole(TDebuggerWindow& debugger) {
  TDebugConsole* console = ConsoleOf(debugger);
  // Without a console there is nothing to show or focus, and the key does nothing.
  if (console == nullptr) return;
  debugger.ShowPane(console);
  console->line()->setFocus(Qt::ShortcutFocusReason);
}

// The kMemory and kNames cases call RefreshState, which comes back here with kRunning. That ends
// there, because the kRunning case does not call RefreshState; adding such a call would make the
// two recurse without end.
void RefreshDebuggerTools(TDebuggerWindow& debugger, DebuggerToolsRefresh why) {
  TWatchListView* watches = WatchListOf(debugger);
  switch (why) {
    case DebuggerToolsRefresh::kRunning:
      // This case comes with every tick of the refresh timer, so panes out of sight are skipped to
      // save the work.
      if (watches != nullptr && TDebuggerWindow::Seen(watches)) {
        watches->Refresh(Running(debugger) ? WatchUpdate::kRunning : WatchUpdate::kPaused);
      }
      if (TDebugConsole* console = ConsoleOf(debugger);
          console != nullptr && TDebuggerWindow::Seen(console)) {
        console->log()->Refresh();
      }
      break;
    case DebuggerToolsRefresh::kStop:
      // Done even when the list is out of sight: later values are compared with those of this
      // stop, and a skipped stop would leave an older one as the base.
      if (watches != nullptr) watches->Refresh(WatchUpdate::kStop);
      break;
    case DebuggerToolsRefresh::kMemory:
      debugger.memoryView->Refresh();
      debugger.disassembly->Refresh();
      if (watches != nullptr) watches->Refresh(WatchUpdate::kPaused);
      debugger.RefreshState();
      break;
    case DebuggerToolsRefresh::kNames:
      // The watch texts may use the changed names, so they are compiled again and not just read
      // again.
      if (watches != nullptr) watches->Recompile();
      debugger.disassembly->Refresh();
      debugger.memoryView->Refresh();
      debugger.RefreshState();
      break;
  }
}

void AddListingLabelActions(TDebuggerWindow& debugger, QMenu& menu, int address) {
  AddLabelActions(menu, &debugger, address);
}

// By their object names: the panes declare no meta-object of their own, so findChild by type
// would take any widget for them.
template <typename Pane>
Pane* PaneOf(const TDebuggerWindow& debugger, const char* name) {
  // Gives null both when no widget has the name and when the one found is of another type.
  return dynamic_cast<Pane*>(debugger.findChild<QWidget*>(QString::fromLatin1(name)));
}

TWatchListView* WatchListOf(const TDebuggerWindow& debugger) {
  return PaneOf<TWatchListView>(debugger, "WatchList");
}

TDebugConsole* ConsoleOf(const TDebuggerWindow& debugger) {
  return PaneOf<TDebugConsole>(debugger, "DebugConsole");
}

TMemoryTools* MemoryToolsOf(const TDebuggerWindow& debugger) {
  return PaneOf<TMemoryTools>(debugger, "MemoryTools");
}
