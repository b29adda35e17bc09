// The debugger's call stack (host/debug/CallStack.h): where the machine is, then each CALL or RST
// still open that led there, innermost first, each with the nearest name at or below it
// ("#1  C0B6  GameLoop+1"). A double click on a line goes to its address in the listing
// (onGoTo). Refresh() reads the frames again; the debugger calls it with its other views.
#pragma once

#include <QListWidget>
#include <functional>

class TCallStackView : public QListWidget {
 public:
  explicit TCallStackView(QWidget* parent = nullptr);
  void Refresh();
  // The address of a line, -1 for the note of frames not kept.
  static int AddressOf(const QListWidgetItem* item);

  std::function<void(int address)> onGoTo;
};
