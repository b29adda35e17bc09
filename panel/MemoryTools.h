// The memory pane's tools, in its top row after "Go to": find bytes or a "text" (host/examine/
// MemoryTools.h) forward or backward (the arrows) from the selected byte, going round the end of
// memory, the bytes found selected; and behind "Tools", fill, copy, save a range to a file and load
// a file at an address. Those four are the console's commands (fill, copy, save, load: one way of
// doing each), asked for in a box with the selected bytes as the range; their answer shows beside
// the row and goes to the log. The bytes' context menu has them too, and the labels of one's own
// (panel/LabelEditor.h).
#pragma once

#include <QString>
#include <QWidget>

class QLabel;
class QLineEdit;
class QMenu;
class TForm1;
class TMemoryView;

class TMemoryTools : public QWidget {
 public:
  // Put into the view's own top row.
  TMemoryTools(TForm1& form, TMemoryView& view);

  QLineEdit* findBox() const { return find_; }
  QLabel* status() const { return status_; }

  // The find box's bytes, from the byte after (before) the selected one; false when they are
  // nowhere, or the box has an error, said in status().
  bool Find(bool forward);
  // The selected bytes as a range, "C000-C00F", or the current byte alone.
  QString SelectedRange() const;
  // A console command run for the pane, its answer's first line shown in status().
  void RunCommand(const QString& command);

 private:
  void AddToolActions(QMenu& menu);
  void Ask(const QString& title, const QString& prompt, const QString& word, const QString& preset);

  TForm1& form_;
  TMemoryView& view_;
  QLineEdit* find_;
  QLabel* status_;
};
