// The debugger's watch list pane: one row per expression (host/debug/WatchList.h) with its
// value, and an empty row at the end to type a new one into. An expression's cell is edited
// to change it (emptied, the row goes; Delete removes the selected row too); the value of a
// watch that is one byte or word of memory, (lives) or W(seed), is edited to write it, while
// the machine is paused, the journalled way (EditMemoryByte), and onEdited is called. A value
// marked as changed (while running, since the last stop; at a stop, by the last run) is red.
#pragma once

#include <QStringList>
#include <QTableWidget>
#include <functional>

#include "host/debug/WatchList.h"

class TWatchListView : public QTableWidget {
 public:
  explicit TWatchListView(QWidget* parent = nullptr);

  std::function<bool()> editable;  // true while the machine is paused
  std::function<void()> onEdited;  // after memory was written

  // Values read again and marked (host/debug/WatchList.h).
  void Refresh(WatchUpdate how);
  // Names read again.
  void Recompile();
  void AddWatch(const QString& text);
  // The value a row shows, or its error; "" past the end.
  QString ValueText(int row) const;
  // The last error of an edit of a value ("" when it worked).
  QString EditError() const { return editError_; }

  // For the settings of a program: the expressions, in order.
  QStringList Texts() const;
  void SetTexts(const QStringList& texts);

  const WatchList& List() const { return list_; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void Rebuild();
  void Edited(QTableWidgetItem* item);

  WatchList list_;
  QString editError_;
  bool filling_ = false;
};
