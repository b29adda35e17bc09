// The debugger's list of breakpoints, watchpoints and logpoints (host/debug/DebugPoints.h), a row
// a point in the order they were added: a box that switches it on and off, what it is and
// where ("write watchpoint 2 on lives (B006)"), its condition, its hit count (the Nth hit
// fires; empty for every hit), the hits so far and a logpoint's message. A double click on
// the condition, the hit count or the message edits it (a message makes any point a
// logpoint, an empty one makes it a breakpoint or watchpoint again); a text with an error is
// refused, the reason with its column shown below the list, and the cell shows the old value.
// A double click on the point itself goes to its address (onGoTo; watch: a watchpoint's).
//
// Below the list a box takes a new point as quorb-run's --break, --watch and --log take it
// (host/debug/PointText.h), read as the kind chosen beside it, or as another kind that it is a
// text of: "GameLoop if (lives) == 2", "w:lives", "GameLoop: lives {(lives)}". Return or Add
// adds it; a text with an error turns red, with the reason (for the kind chosen) and its
// column in the tooltip, shown at once.
//
// Refresh() brings the rows up to date with the points (the listing's F9 and a remote
// debugger change them too) and the hits with a running machine; a cell being edited is
// left alone. onChanged is called after the list changed a point.
#pragma once

#include <QWidget>
#include <functional>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QTableWidgetItem;

class TPointListView : public QWidget {
 public:
  explicit TPointListView(QWidget* parent = nullptr);

  void Refresh();
  // The box's text added as a point of the chosen kind; false (the box red) for an error.
  bool AddFromBox();

  std::function<void()> onChanged;
  std::function<void(int address, bool watch)> onGoTo;

  enum Column { kOn, kPoint, kCondition, kHitCount, kHits, kMessage, kColumns };

  QTableWidget* table;
  QComboBox* kind;  // Breakpoint, Watchpoint, Logpoint
  QLineEdit* eNew;
  QPushButton* btnAdd;
  QPushButton* btnRemove;
  QPushButton* btnRemoveAll;
  QLabel* lRefused;  // why the last edit of a cell was refused, "" after one that was taken

 private:
  void Edited(QTableWidgetItem* item);
  void Changed();
  int IdOfRow(int row) const;

  bool filling_ = false;
};
