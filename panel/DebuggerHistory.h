// The debugger's way back (host/travel/History.h), two buttons with their actions in the debugger
// window:
//   "Step back" (Ctrl+Shift+F11): the machine as it was before the last instruction ran,
//   every register, memory, the cells, both access maps, the key queue and tStateTotal; again
//   and again, back through the whole history kept.
//   "Run backwards" (Ctrl+Shift+F5): back to the latest earlier moment where a breakpoint or a
//   watchpoint (their conditions met there) would have stopped a run, shown as a stop at it
//   is, with a note naming it; with none, to the oldest moment kept.
// Each pauses a running machine first, as Step does; any forward action afterwards goes on
// from there. Both are off while time travel is (panel/TimeTravel.h).
#pragma once

class QToolBar;
class QToolButton;
class TDebuggerWindow;
class TForm1;

// Adds both to the debugger's bar of run commands, after the others.
void AddHistoryCommands(TDebuggerWindow& debugger, TForm1& form, QToolBar* bar);

// The debugger's two buttons, for tests.
QToolButton* StepBackButton(const TDebuggerWindow& debugger);
QToolButton* RunBackwardsButton(const TDebuggerWindow& debugger);
