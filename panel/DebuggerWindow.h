// The debugger: a top-level window of its own beside the main window, opened from the
// display's context menu ("Debugger...") or with Ctrl+D. It shows the disassembly round PC,
// every register, all of memory coloured by the access maps, the access-map picture (or the
// profile's heat map), and the profile (panel/ProfileView.h), and drives the machine through
// the main window's run control:
//   F10 Step (the main window's Step), Shift+F10 Step over (a CALL, RST or repeating block
//   instruction runs until the instruction after it), F4 Run to cursor, F9 toggle the cursor
//   line's breakpoint (a double click toggles the line clicked), F5 Run/Wait.
// Step over and Run to cursor set the breakpoint runner's one-shot stop address and run;
// the run tick stops there, or at a breakpoint on the way.
//
// The main window owns it (a child window of TForm1, made on first opening, destroyed with
// it). While it is shown a 100 ms timer refreshes the registers, the memory view and the
// picture, so they follow a running machine; the disassembly follows PC when the machine
// stops (DebuggerFollowPc).
#pragma once

#include <QWidget>

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class TAccessMapView;
class TDebugRegisterView;
class TDisassemblyView;
class TForm1;
class TMemoryView;
class TProfileView;

class TDebuggerWindow : public QWidget {
 public:
  explicit TDebuggerWindow(TForm1* form);

  TDisassemblyView* disassembly;
  TDebugRegisterView* registers;
  TMemoryView* memoryView;
  TAccessMapView* accessMap;
  QCheckBox* cbHeatMap;
  QLabel* lAccessAddress;
  TProfileView* profileView;
  QLineEdit* eGoTo;
  QPushButton* btnStep;
  QPushButton* btnStepOver;
  QPushButton* btnRunToCursor;
  QPushButton* btnBreakpoint;
  QPushButton* btnRunWait;
  QAction* actStep;
  QAction* actStepOver;
  QAction* actRunToCursor;
  QAction* actBreakpoint;
  QAction* actRunWait;
  QTimer* refreshTimer;

  void StepClick();
  void StepOverClick();
  void RunToCursorClick();
  void BreakpointClick();
  void RunWaitClick();

  // Registers, memory and picture read again; the run button's caption follows btnRun.
  void RefreshState();
  // RefreshState, and the disassembly moved to PC.
  void FollowPc();

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  bool Paused() const;
  void RunUntil(int address);

  TForm1* form_;
};

// The main window calls this whenever the machine comes to rest or jumps: after Step, a pause,
// a stop at a breakpoint, and Reset. A pending stop of Step over or Run to cursor is given up
// (the run it belonged to has ended), and an open debugger shows PC. `raise` shows the
// debugger and brings it to the front, for a breakpoint stop.
void DebuggerFollowPc(bool raise = false);
