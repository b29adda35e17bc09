#include "panel/DebuggerHistory.h"

#include <QAction>
#include <QBoxLayout>
#include <QPushButton>
#include <QTimer>

#include "host/History.h"
#include "panel/DebuggerWindow.h"
#include "panel/DisplayNote.h"
#include "panel/Form1.h"
#include "panel/TimeTravel.h"

namespace {

void Pause(TForm1& form) {
  if (form.RunTimer->isActive()) form.btnRunClick();
}

void StepBackClick(TForm1& form) {
  Pause(form);
  const StepBackResult back = StepBack(1);
  ShowMachineMoved(form);
  if (back.steps == 0) ShowDisplayNote(form, QStringLiteral("At the oldest moment kept"));
}

void RunBackwardsClick(TForm1& form) {
  Pause(form);
  RunStop stop;
  const bool found = RunBackwards(&stop);
  ShowMachineMoved(form, false);
  DebuggerFollowPc(found);  // a stop brings the debugger forward, as a forward stop does
  ShowDisplayNote(
      form, found ? QStringLiteral("Run backwards: %1").arg(QString::fromStdString(StopText(stop)))
                  : QStringLiteral("Run backwards: no stop before; at the oldest "
                                   "moment kept"));
}

}  // namespace

void AddHistoryCommands(TDebuggerWindow& debugger, TForm1& form, QBoxLayout* buttons) {
  const struct {
    const char* objectName;
    const char* text;
    QKeySequence key;
    const char* tip;
    void (*handler)(TForm1&);
  } commands[] = {
      {"btnStepBack", "Step back", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F11),
       "Back to the machine as it was before the last instruction ran; pauses a running "
       "machine (time travel keeps the history)",
       StepBackClick},
      {"btnRunBackwards", "Run backwards", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F5),
       "Back to where a breakpoint or watchpoint last stopped the machine, or would have; "
       "pauses a running machine (time travel keeps the history)",
       RunBackwardsClick},
  };
  for (const auto& command : commands) {
    auto* action = new QAction(QString::fromUtf8(command.text), &debugger);
    action->setShortcut(command.key);
    debugger.addAction(action);
    QObject::connect(action, &QAction::triggered, &debugger,
                     [&form, handler = command.handler] { handler(form); });
    const QString key = command.key.toString(QKeySequence::NativeText);
    auto* button =
        new QPushButton(action->text() + QStringLiteral(" (") + key + QLatin1Char(')'), &debugger);
    button->setObjectName(QString::fromLatin1(command.objectName));
    button->setFocusPolicy(Qt::NoFocus);
    button->setToolTip(QString::fromUtf8(command.tip) + QStringLiteral(" (") + key +
                       QLatin1Char(')'));
    QObject::connect(button, &QPushButton::clicked, action, &QAction::trigger);
    // After the last button, before any stretch that closes the row.
    int at = buttons->count();
    while (at > 0 && buttons->itemAt(at - 1)->widget() == nullptr) --at;
    buttons->insertWidget(at, button);
    // Off with time travel: checked as the debugger refreshes itself.
    QObject::connect(debugger.refreshTimer, &QTimer::timeout, button, [action, button] {
      const bool on = HistoryOn();
      if (action->isEnabled() != on) action->setEnabled(on);
      if (button->isEnabled() != on) button->setEnabled(on);
    });
  }
}

QPushButton* StepBackButton(const TDebuggerWindow& debugger) {
  return debugger.findChild<QPushButton*>(QStringLiteral("btnStepBack"));
}

QPushButton* RunBackwardsButton(const TDebuggerWindow& debugger) {
  return debugger.findChild<QPushButton*>(QStringLiteral("btnRunBackwards"));
}
