// The debugger's source view: a file of the line table (host/examine/LineTable.h) as its
// lines, "  12  r += a;", with the line PC is in marked "=>" and highlighted, a breakpoint on
// any of a line's addresses marked "*" in red, and the lines the profile counted tinted hot
// or cold as the listing's are (panel/ProfileColours.h; a line has the tint of its hottest
// address). The files box chooses the file (it follows PC when PC moves into another file); the
// listing box chooses which source lines the debugger's listing shows (C and assembly, C, assembly,
// none). F9 or a double click on a line sets or clears the breakpoints at every start of
// the line (a for head has two); a line without code says which lines near it have some.
// With the view focused, F11, F10 and Shift+F11 step by source line (host/debug/LineStep.h)
// of the file's kind: into, over, out, and Ctrl+Shift+F11 steps back by line through the
// history; the machine is paused first. With no line table the
// view says so and does nothing. Below the lines, the C variables in scope at PC with their
// values by type, brought up to date with the marks.
#pragma once

#include <QWidget>
#include <functional>

#include "host/debug/LineStep.h"
#include "host/examine/LineTable.h"

class QComboBox;
class QLabel;
class QListWidget;

class TSourceView : public QWidget {
 public:
  // pause stops a running machine; step runs one instruction (as the main window's Step does,
  // journalled) and returns its T-states; moved tells the window the machine has moved.
  struct Hooks {
    std::function<void()> pause;
    StepExecute step = nullptr;
    std::function<void()> moved;
    std::function<void(SourceLines)> listingLines;
  };
  explicit TSourceView(Hooks hooks, QWidget* parent = nullptr);

  // The files read again (after a load or a Reset), then Refresh.
  void Reload();
  // The marks brought up to date with PC, the breakpoints and the profile; follows PC's file.
  void Refresh();
  // Shows the file of the table with that index (as the files box does).
  void ShowFile(int file);
  // Steps by line as the keys do; false when no line was reached (the limit ran out).
  bool Step(LineStepKind how);
  // Goes back through the history to the start of the line before (host/travel/LineBack.h).
  bool StepBack();
  // Sets or clears the breakpoints of the line at the row (0 is line 1); false when the line
  // made no code.
  bool ToggleBreakpointAtRow(int row);

  QComboBox* files;
  QComboBox* listing;
  QListWidget* lines;
  // The C variables at PC (host/examine/CVariables.h): the function's parameters and locals,
  // then the globals, each "name = value (type)".
  QListWidget* variables;
  QLabel* note;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void RefreshVariables();

  Hooks hooks_;
  int shown_ = -1;           // the table's file shown, -1 for none
  unsigned generation_ = 0;  // the line table's, when the files were read
  int followedPc_ = -1;      // PC at the last Refresh
};

class TDisassemblyView;
class TForm1;

// The source view for the debugger window: its steps go through the main window's journalled
// Step (so time travel keeps them), its listing box drives the listing's source lines.
TSourceView* MakeDebuggerSourceView(TForm1& form, TDisassemblyView* listing, QWidget* parent);
