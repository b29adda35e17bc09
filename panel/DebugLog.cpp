/*
 * Keeps a bounded queue of log lines with a running total, and lets the pane catch up from the
 * difference between that total and the one it last showed. Adding touches only the queue, so the
 * pane shows nothing new until its Refresh.
 */
#include "panel/DebugLog.h"

#include <QFontDatabase>
#include <QScrollBar>
#include <deque>

namespace {

std::deque<QString> lines;
std::uint64_t added = 0;

}  // namespace

void AddDebugLogLine(const QString& line) {
  lines.push_back(line);
  if (static_cast<int>(lines.size()) > kDebugLogLines) lines.pop_front();
  ++added;
}

void ClearDebugLog() {
  lines.clear();
  added = 0;
}

std::uint64_t DebugLogCount() {
  return added;
}

int DebugLogKept() {
  return static_cast<int>(lines.size());
}

const QString& DebugLogLine(int index) {
  return lines[static_cast<std::size_t>(index)];
}

TDebugLogView::TDebugLogView(QWidget* parent) : QPlainTextEdit(parent) {
  setReadOnly(true);
  setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  // The same limit as the queue's, so the pane drops its oldest lines by itself.
  setMaximumBlockCount(kDebugLogLines);
  setLineWrapMode(QPlainTextEdit::NoWrap);
  setPlaceholderText(QStringLiteral("Logpoint messages and warnings about the symbol files"));
  Refresh();
}

void TDebugLogView::Refresh() {
  const std::uint64_t count = DebugLogCount();
  if (count == shown_) return;
  if (count < shown_) {  // cleared
    clear();
    shown_ = 0;
  }
  QScrollBar* bar = verticalScrollBar();
  // Must be read before the append, which moves the scroll bar's maximum.
  const bool atEnd = bar->value() == bar->maximum();
  // Only the lines still kept; what went meanwhile is gone from the pane too.
  const int fresh = static_cast<int>(std::min<std::uint64_t>(count - shown_, DebugLogKept()));
  QString text;
  for (int n = DebugLogKept() - fresh; n < DebugLogKept(); ++n) {
    if (!text.isEmpty()) text += QLatin1Char('\n');
    text += DebugLogLine(n);
  }
  appendPlainText(text);
  shown_ = count;
  if (atEnd) bar->setValue(bar->maximum());
}
