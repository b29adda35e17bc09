// The debugger: a top-level window of its own beside the main window, opened from the
// display's context menu ("Debugger...") or with Ctrl+D. It shows the disassembly round PC,
// every register (editable while paused), the call stack, all of memory coloured by the
// access maps, the access-map picture (or the profile's heat map), the list of breakpoints,
// watchpoints and logpoints (panel/PointListView.h), the log (panel/DebugLog.h), the profile
// (panel/ProfileView.h) and counts of T-states and ticks, and drives the machine through the
// main window's run control, with the keys of the common debuggers:
//   F5 Run/Wait, F11 Step into (the main window's Step), F10 Step over (a CALL, RST or
//   repeating block instruction runs until the instruction after it), Shift+F11 Step out
//   (until the routine returns), Ctrl+F10 or F4 Run to cursor, F9 toggle the cursor line's
//   breakpoint (a double click toggles the line clicked), Ctrl+Shift+F10 Set PC here (the
//   cursor line, while paused), Ctrl+G the listing's go-to box, Esc or Ctrl+W close it;
//   Ctrl+Shift+F11 Step back and Ctrl+Shift+F5 Run backwards (panel/DebuggerHistory.h).
// These run through panel/RunCommands.h; a stop that a breakpoint or watchpoint made is
// named above the listing until the machine runs again, and in the log.
//
// The main window owns it (a child window of TForm1, made on first opening, destroyed with
// it). The code is its middle; every other pane is a dock (Registers, Screen, Call stack,
// and the pages Memory, Access map, Breakpoints, Log and Profile) that can be moved, floated,
// tabbed with another and closed, and brought back from the View menu, whose "Default
// arrangement" puts them all back: the registers, the Screen pane (the machine's picture,
// panel/ScreenPane.h) and the call stack in a column on the right, the pages tabbed together
// below the code, across the whole window where it is too narrow for the pages beside that
// column. The arrangement and the window's size are kept in the settings. It opens beside
// the main window where the screen has room for it, else over it, always whole on the screen
// (PlaceBeside, panel/WindowPlacement.h); over the main window, its Screen pane keeps the game
// in view. While it is shown the call frames are kept (host/debug/CallStack.h).
//
// While it is shown a timer refreshes it 20 times a second, so a running machine is
// followed: the registers, the `=>` line of the listing (TDisassemblyView::Track), the call
// stack, the points' hits, the log and the counts, and memory and the picture 10 times a
// second (while their page is shown). When the machine comes to rest (DebuggerFollowPc) the
// listing moves to PC and the registers that the run changed are marked.
#pragma once

#include <QMainWindow>
#include <QSize>
#include <QString>
#include <vector>

class QAction;
class QCheckBox;
class QDockWidget;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTimer;
class QToolBar;
class QToolButton;
class TAccessMapView;
class TCallStackView;
class TPointListView;
class TDebugLogView;
class TDebugRegisterView;
class TDisassemblyView;
class TForm1;
class TMemoryView;
class TProfileView;
class TScreenPane;

class TDebuggerWindow : public QMainWindow {
 public:
  explicit TDebuggerWindow(TForm1* form);
  ~TDebuggerWindow() override;

  TDisassemblyView* disassembly;
  TDebugRegisterView* registers;
  TMemoryView* memoryView;
  TAccessMapView* accessMap;
  QCheckBox* cbHeatMap;
  TDebugLogView* logView;
  TPointListView* pointList;
  TCallStackView* callStack;
  QLabel* lStop;  // what stopped the last run, while a breakpoint or watchpoint did
  TScreenPane* screenPane;
  QLabel* lAccessAddress;
  TProfileView* profileView;
  QLineEdit* eGoTo;
  QLabel* lTStates;
  QLabel* lTicks;
  QPushButton* btnClearCounts;
  // The run buttons: the tool bar's buttons of the actions below (a narrow window puts
  // those that do not fit behind the bar's arrow).
  QToolBar* runBar;
  QToolButton* btnStep;
  QToolButton* btnStepOver;
  QToolButton* btnStepOut;
  QToolButton* btnRunToCursor;
  QToolButton* btnBreakpoint;
  QToolButton* btnRunWait;
  QAction* actStep;
  QAction* actStepOver;
  QAction* actStepOut;
  QAction* actRunToCursor;
  QAction* actBreakpoint;
  QAction* actRunWait;
  QAction* actSetPc;
  QAction* actClose;
  QMenu* viewMenu;  // each pane's entry, then "Default arrangement"
  QAction* actDefaultArrangement;
  QAction* actForgetProgram;  // forgets what is kept for the program (panel/KeptPerProgram.h)
  QTimer* refreshTimer;

  // A pane joins the window: its content in a dock of that title, which the View menu shows
  // and hides, and whose place is kept with the others'. `area` is where the default
  // arrangement puts it (a pane added to the bottom is tabbed with the pages there; one added
  // to the right goes below the column there); the arrangement saved, when there is one,
  // puts it where it was. Call it from the constructor, before the saved arrangement is read.
  QDockWidget* AddPane(QWidget* content, const QString& title, Qt::DockWidgetArea area);
  // The dock of the pane a widget is in, or null.
  QDockWidget* PaneOf(const QWidget* inside) const;
  // Shows the pane a widget is in (brought back if it was closed, to the front of its tabs).
  void ShowPane(const QWidget* inside);
  // Whether a widget can be seen: shown, in a pane not behind another of its tabs.
  static bool Seen(const QWidget* widget);
  // Every pane where the default arrangement puts it, sized for the window as it is.
  void DefaultArrangement();

  void StepClick();
  void StepOverClick();
  void StepOutClick();
  void RunToCursorClick();
  void BreakpointClick();
  void RunWaitClick();
  void SetPcClick();

  // Registers, memory, picture, log, counts and the listing's marks read again (those of the
  // panes shown); the run button's caption follows btnRun. From the timer, memory and the
  // picture only every other time.
  void RefreshState(bool fromTimer = false);
  // RefreshState, the listing moved to PC, and the registers changed since the last stop
  // marked.
  void FollowPc();
  // The reason a run stopped, shown above the listing; "" hides it.
  void ShowStop(const QString& why);

  // Where the window goes when it is first shown: beside the main window (see above).
  void PlaceBesideMainWindow();

  // The size it opens at where the screen has room, and the least it is placed at beside the
  // main window (where less room is left, it goes over the main window instead).
  static constexpr QSize kPreferredSize{1024, 1000};
  static constexpr QSize kLeastSize{640, 540};

  static constexpr int kRefreshMilliseconds = 50;

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  // The window pane by pane: the run commands and their bar, then each pane with its
  // controls, then their arrangement.
  void MakeRunCommands();
  void MakeRunBar();
  QWidget* MakeCodePane();
  QWidget* MakeRegisterPane();
  QWidget* MakeMemoryPage();
  QWidget* MakeAccessMapPage();
  QWidget* MakePointsPage();
  QWidget* MakeLogPage();
  QWidget* MakeProfilePage();
  QWidget* MakeCallStackPane();
  QWidget* MakeCentre(QWidget* code);
  // The right column's width in the default arrangement (see the definition).
  int RightColumnWidth() const;
  int RegistersWidth() const;   // the register pane whole
  int RegistersHeight() const;  // the same, with its title
  void SizeDefaultArrangement(const std::vector<QDockWidget*>& right,
                              const std::vector<QDockWidget*>& bottom);

  bool Paused() const;
  void RefreshCounts();
  void RestoreLayout();
  // The arrangement saved, if there is one that can be read.
  bool RestoreArrangement();
  void SaveLayout() const;

  TForm1* form_;
  bool placed_ = false;
  struct Pane {
    QDockWidget* dock;
    Qt::DockWidgetArea area;
  };
  std::vector<Pane> panes_;
  QAction* paneEntriesEnd_;  // the View menu's separator after the panes' entries
  bool wasPaused_ = false;
  unsigned refreshCount_ = 0;
};

// The main window calls this whenever the machine comes to rest or jumps: after Step, a pause,
// a stop at a breakpoint, and Reset. A pending stop of Step over or Run to cursor is given up
// (the run it belonged to has ended), and an open debugger shows PC. `raise` shows the
// debugger and brings it to the front, for a breakpoint stop.
void DebuggerFollowPc(bool raise = false);
