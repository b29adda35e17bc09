// The debugger's register panel: every register of the processor, including those the main
// window does not show (I, R, IFF1, IFF2, IM). Numbers are upper-case hex with leading zeros;
// R is the value the program reads with LD A,R, that is bit 7 as LD R,A left it and the
// seven counting bits. Refresh() reads CpuState again; the debugger window calls it.
#pragma once

#include <QWidget>
#include <string>
#include <vector>

class QLabel;

struct DebugRegisterRow {
  const char* name;  // "AF", "BC", ..., "F", "F'", "I", "R", "IFF1", "IFF2", "IM"
  std::string text;
};

// All rows from the current CpuState, in the order the panel shows them.
std::vector<DebugRegisterRow> DebugRegisterRows();

class TDebugRegisterView : public QWidget {
 public:
  explicit TDebugRegisterView(QWidget* parent = nullptr);
  void Refresh();
  // The value label of a row, for the tests ("R", "IM"...); null for an unknown name.
  QLabel* ValueLabel(const QString& name) const;

 private:
  std::vector<QLabel*> values_;
};
