// The debugger's register panel: every register of the processor, including those the main
// window does not show (I, R, IFF1, IFF2, IM), and the flags of F and F' as a row of eight
// buttons each (S Z 5 H 3 V N C, pressed while set). Numbers are upper-case hex with leading
// zeros; R is the value the program reads with LD A,R.
//
// While the machine is paused (SetEditable(true)) a box takes a new value (Return or leaving
// the box applies it, Esc puts the old one back) and a click on a flag turns it over; both go
// through host/examine/RegisterEdit.h's SetRegister, then onEdited is called so the other views
// follow. A value the register cannot take turns the box's text red with the reason as its
// tooltip, shown at once; nothing changes.
//
// Refresh() reads CpuState again, leaving a box alone while a new value is being typed into
// it. MarkStop() is called when the machine comes to rest: every register and flag whose
// value differs from what it was at the previous stop is shown in red until the next one
// (a value the operator set counts as seen). While the machine runs nothing is marked.
#pragma once

#include <QWidget>
#include <array>
#include <functional>
#include <vector>

#include "host/examine/RegisterEdit.h"

class QLineEdit;
class QToolButton;

class TDebugRegisterView : public QWidget {
 public:
  explicit TDebugRegisterView(QWidget* parent = nullptr);

  void Refresh();
  void MarkStop();
  void SetEditable(bool editable);

  std::function<void()> onEdited;

  // The value box of a register by its name ("AF'", "IM"), null for one not shown as a box.
  QLineEdit* ValueBox(const QString& name) const;
  // The button of a flag: bit 7 (S) down to 0 (C), of F' with alternate.
  QToolButton* FlagButton(bool alternate, int bit) const;
  // Whether a register's box, or a flag's button, is marked as changed by the last stop.
  bool Marked(const QString& name) const;
  bool FlagMarked(bool alternate, int bit) const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Box {
    CpuRegister which;
    QLineEdit* edit;
    int seen;  // the value at the previous stop, or as the operator set it
    bool marked;
    bool refused;  // the text typed is not a value of the register
  };
  struct Flags {
    bool alternate;
    std::array<QToolButton*, 8> buttons;  // index 0 is bit 7
    int seen;
    int marked;  // the bits marked
  };

  // The box's text as the register's new value. A text it cannot take is reported (the
  // box stays red until edited) or, with report false (the focus left), dropped.
  void Apply(Box& box, bool report);
  void PutBack(Box& box);
  void Restyle(Box& box);
  void ShowMarks();
  // After an edit: what was not marked is taken as seen.
  void SeeUnmarked();

  std::vector<Box> boxes_;
  std::array<Flags, 2> flags_{};
  bool editable_ = false;
};
