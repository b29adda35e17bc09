// The debugger's console pane: the log it shares with logpoints and stops (panel/DebugLog.h)
// over a command line of quorb-run's words (host/debug/ConsoleCommand.h, run in the window by
// panel/ConsoleHost.h). Up and Down go through the lines given before; Tab completes the word
// before the cursor from the commands and the names, or, where several fit, extends it as
// far as they agree and lists them in the log.
#pragma once

#include <QLineEdit>
#include <QStringList>
#include <QWidget>

class TDebugLogView;
class TForm1;

class TConsoleLine : public QLineEdit {
 public:
  explicit TConsoleLine(QWidget* parent = nullptr);

  // Tab: completes the word before the cursor (see above).
  void Complete();
  // A line given: into the history, and the line emptied.
  void Remember(const QString& line);
  const QStringList& History() const { return history_; }

 protected:
  bool event(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QStringList history_;
  int at_ = 0;  // history_.size(): the new line
  QString typed_;
};

class TDebugConsole : public QWidget {
 public:
  TDebugConsole(TForm1& form, QWidget* parent = nullptr);
  ~TDebugConsole() override;

  TConsoleLine* line() const { return line_; }
  TDebugLogView* log() const { return log_; }
  // The command given as if typed and Return pressed.
  void Run(const QString& command);

 private:
  TForm1& form_;
  TConsoleLine* line_;
  TDebugLogView* log_;
};
