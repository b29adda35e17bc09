// The debugger's disassembly: a list of listing lines ("C000  DD 36 05 FF  LD (IX+5),0FFH"),
// each item holding its address, and before a labelled address its label lines
// ("GameLoop:"), which hold -1 and can be neither the cursor line nor a breakpoint. The instruction
// at PC is marked "=>" and highlighted; a breakpoint is marked "*" in red; lines that the
// profile counted are tinted hot or cold (panel/ProfileColours.h). The list has a cursor
// line (the current item) for F9 and Run to cursor; a double click toggles the breakpoint of the
// line clicked. Each instruction's T-states stand in a column against the right edge ("12/7"
// for a conditional one, the time taken first; host/debug/InstructionTimes.h), beside its
// text, which they never cover. With a line table (host/examine/LineTable.h) each source line
// that starts at an address comes before its label lines ("mul.c:7  r += a;"), C and assembly
// lines both or as SetSourceLines chooses; like a label line it holds -1.
//
// FollowPc() keeps the lines where they are while PC stays well inside them, and otherwise
// starts the list a few instructions before PC (DisassembleAround lines them up on PC), and
// makes PC's line the cursor line. Track() is the refresh while the machine runs: the mark
// follows PC as FollowPc would move the lines, but the cursor line stays the operator's; once
// the go-to box has shown other lines, Track() only brings the marks up to date there, until
// the next FollowPc (a stop, or the PC button). The
// list goes on past 0xFFFF at 0x0000, as the processor's fetches do. Disassembling only
// looks at memory (DebugPeekByte): the access maps never see it.
#pragma once

#include <QListWidget>
#include <vector>

#include "host/debug/Disassembler.h"
#include "host/examine/LineTable.h"

class TDisassemblyView : public QListWidget {
 public:
  explicit TDisassemblyView(QWidget* parent = nullptr);

  // Shows the lines round PC with PC's line marked and made the cursor line.
  void FollowPc();
  // The lines and marks brought up to date with the machine, the cursor line left alone.
  void Track();
  // Whether the lines follow PC (see above).
  bool Following() const { return following_; }
  // The PC the marks were last drawn for.
  int PcShown() const { return pcShown_; }
  // Shows the lines from an address (the go-to box); PC's line stays marked if it is shown.
  void ShowFrom(int address);
  // Shows the lines round an address, a few before it, with its line the cursor line (a
  // frame of the call stack, a breakpoint of the list).
  void ShowAround(int address);
  // Disassembles the shown lines again (memory or breakpoints changed), keeping the cursor.
  void Refresh();

  // The address of the cursor line, -1 when there is none.
  int CursorAddress() const;
  // Makes the line of an address the cursor line; false when it is not shown.
  bool SetCursorAddress(int address);
  // The row showing an address, -1 when none does.
  int RowOf(int address) const;
  static int AddressOf(const QListWidgetItem* item);

  void ToggleBreakpointAtCursor();
  // Which source lines the listing shows (both kinds at first).
  void SetSourceLines(SourceLines which);
  SourceLines ShownSourceLines() const { return sourceLines_; }
  // The lines' profile tints read again (the profile goes on while the lines stay).
  void RefreshHeat();

  // The T-states shown on a line ("" for none), and the width the line needs to be seen
  // whole with them.
  static QString TimesOf(const QListWidgetItem* line);
  int NeededWidth(const QListWidgetItem* line) const;

  static constexpr int kLineCount = 64;
  static constexpr int kTextMargin = 3;  // the style's room before an item's text
  static constexpr int kTimesGap = 16;   // between the text and the T-states
  static constexpr int kLinesBeforePc = 8;

 private:
  void Fill(int start);
  void Fill(const std::vector<DisassembledInstruction>& lines);
  void ShowPc();

  int start_ = 0;
  bool following_ = true;
  int pcShown_ = -1;
  SourceLines sourceLines_ = SourceLines::kBoth;
};
