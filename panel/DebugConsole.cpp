/*
 * Gives the debugger a command line with history and Tab completion under its log. Return passes
 * the line to TDebugConsole::Run(), which has it remembered and the box cleared, runs it through
 * RunWindowCommand() and refreshes the log view. In TConsoleLine, at_ marks the history entry
 * shown and typed_ keeps the unfinished line while older ones are browsed.
 */
#include "panel/DebugConsole.h"

#include <QKeyEvent>
#include <QVBoxLayout>
#include <algorithm>

#include "host/debug/ConsoleCommand.h"
#include "host/debug/Trace.h"
#include "machine/FileIoError.h"
#include "panel/ConsoleHost.h"
#include "panel/DebugLog.h"

namespace {

bool IsWordPart(QChar c) {
  return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('?') ||
         c == QLatin1Char('@') || c == QLatin1Char('.');
}

}  // namespace

TConsoleLine::TConsoleLine(QWidget* parent) : QLineEdit(parent) {
  setObjectName(QStringLiteral("ConsoleLine"));
  setPlaceholderText(QStringLiteral("A command: break, watch, print, step, find, ... (help)"));
}

// Caught here because QWidget::event() would use Tab for a focus change before keyPressEvent() saw
// it.
bool TConsoleLine::event(QEvent* event) {
  // Tab would move the focus on; here it completes.
  if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Tab) {
    Complete();
    return true;
  }
  return QLineEdit::event(event);
}

void TConsoleLine::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down) {
    // Leaving the new line saves its text, so Down past the last entry brings it back. With an
    // empty history at_ stays 0 and the text is set to itself.
    if (at_ == history_.size()) typed_ = text();
    at_ = std::clamp(at_ + (event->key() == Qt::Key_Up ? -1 : 1), 0,
                     static_cast<int>(history_.size()));
    setText(at_ == history_.size() ? typed_ : history_[at_]);
    return;
  }
  QLineEdit::keyPressEvent(event);
}

// A blank line or a repeat of the last entry is not stored, but the box is emptied either way.
void TConsoleLine::Remember(const QString& line) {
  if (!line.trimmed().isEmpty() && (history_.isEmpty() || history_.back() != line)) {
    history_.append(line);
  }
  at_ = static_cast<int>(history_.size());
  typed_.clear();
  clear();
}

// Replaces the word left of the cursor with the longest beginning that the completions share:
// GameLoop and GameOver give Game. Text right of the cursor stays.
void TConsoleLine::Complete() {
  const QString all = text();
  const int end = cursorPosition();
  int start = end;
  while (start > 0 && IsWordPart(all[start - 1])) --start;
  const QString prefix = all.mid(start, end - start);
  if (prefix.isEmpty()) return;
  const std::vector<std::string> found = Completions(prefix.toStdString());
  if (found.empty()) return;
  QString common = QString::fromStdString(found.front());
  QStringList names;
  for (const std::string& word : found) {
    const QString name = QString::fromStdString(word);
    names.append(name);
    int same = 0;
    while (same < common.size() && same < name.size() && common[same] == name[same]) ++same;
    common.truncate(same);
  }
  // Only a sole match at the start of the line gets a space after it.
  if (found.size() == 1 && start == 0) common += QLatin1Char(' ');
  setText(all.left(start) + common + all.mid(end));
  setCursorPosition(start + static_cast<int>(common.size()));
  if (found.size() > 1) AddDebugLogLine(names.join(QLatin1Char(' ')));
}

TDebugConsole::TDebugConsole(TForm1& form, QWidget* parent) : QWidget(parent), form_(form) {
  setObjectName(QStringLiteral("DebugConsole"));
  log_ = new TDebugLogView(this);
  line_ = new TConsoleLine(this);
  line_->setFont(log_->font());
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(log_, 1);
  layout->addWidget(line_);
  setFocusProxy(line_);
  connect(line_, &QLineEdit::returnPressed, this, [this] { Run(line_->text()); });
}

TDebugConsole::~TDebugConsole() {
  // A trace begun here ends with the window, its last lines written.
  try {
    // A destructor is noexcept by default, so a FileIoError leaving it would end the program.
    if (TraceRunning()) StopTrace();
  } catch (const FileIoError&) {
  }
}

void TDebugConsole::Run(const QString& command) {
  line_->Remember(command);
  if (command.trimmed().isEmpty()) return;
  RunWindowCommand(form_, command.toStdString());
  log_->Refresh();
}
