// The debugger's log: what the machine's debugging has to say while it runs (the messages of
// logpoints, conditions that could not be evaluated) and the warnings about symbol files.
// Lines are kept from the program's start, so the log pane also shows what came before the
// debugger was first opened; beyond kDebugLogLines the oldest go. Adding a line is cheap (no
// widget is touched): the pane takes the new lines when it refreshes.
#pragma once

#include <QPlainTextEdit>
#include <QString>
#include <cstdint>

constexpr int kDebugLogLines = 10000;

void AddDebugLogLine(const QString& line);
void ClearDebugLog();
// Every line added since the program started, of which the last DebugLogKept() are kept.
std::uint64_t DebugLogCount();
int DebugLogKept();
// A kept line: 0 is the oldest kept.
const QString& DebugLogLine(int index);

// The pane: read-only, the newest line at the bottom, followed while it is scrolled there.
class TDebugLogView : public QPlainTextEdit {
 public:
  explicit TDebugLogView(QWidget* parent = nullptr);
  // Takes the lines added since the last refresh.
  void Refresh();

 private:
  std::uint64_t shown_ = 0;  // DebugLogCount() at the last refresh
};
