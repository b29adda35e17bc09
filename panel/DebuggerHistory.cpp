/*
 * Adds two commands to the debugger that move the machine back through its kept history. Each
 * handler pauses the machine, moves it, and then has the form and the debugger show the new state;
 * a note tells when the oldest moment is reached. One table describes both commands, and a single
 * loop makes their actions, keys and buttons. The debugger's refresh timer must exist before the
 * commands are added, since it also switches them on and off.
 */
#include "panel/DebuggerHistory.h"

#include <QAction>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include "host/travel/History.h"
#include "panel/DebugLog.h"
#include "panel/DebuggerWindow.h"
#include "panel/DisplayNote.h"
#include "panel/Form1.h"
#include "panel/TimeTravel.h"

namespace {

void Pause(TForm1& form) {
  // btnRunClick turns running over, so calling it on a paused machine would start it.
  if (form.RunTimer->isActive()) form.btnRunClick();
}

void StepBackClick(TForm1& form) {
  Pause(form);
  const StepBackResult back = StepBack(1);
  ShowMachineMoved(form);
  // Zero steps means there was no earlier moment to go to.
  if (back.steps == 0) ShowDisplayNote(form, QStringLiteral("At the oldest moment kept"));
}

void RunBackwardsClick(TForm1& form) {
  Pause(form);
  RunStop stop;
  const bool found = RunBackwards(&stop);
  ShowMachineMoved(form, false);
  DebuggerFollowPc(found);  // a stop brings the debugger forward, as a forward stop does
  if (!found) {
    ShowDisplayNote(form, QStringLiteral("Run backwards: no stop before; at the oldest moment "
                                         "kept"));
    return;
  }
  // Named above the listing and in the log, as a forward stop is.
  const QString why =
      QStringLiteral("Stopped at %1 (run backwards)").arg(QString::fromStdString(StopText(stop)));
  AddDebugLogLine(why);
  // This has to follow DebuggerFollowPc, which sets the stop line itself from LastStop() and would
  // overwrite the text.
  if (form.debuggerWindow != nullptr) form.debuggerWindow->ShowStop(why);
  ShowDisplayNote(form, why);
}

}  // namespace

void AddHistoryCommands(TDebuggerWindow& debugger, TForm1& form, QToolBar* bar) {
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
    action->setToolTip(QString::fromUtf8(command.tip) + QStringLiteral(" (") +
                       command.key.toString(QKeySequence::NativeText) + QLatin1Char(')'));
    debugger.addAction(action);
    QObject::connect(action, &QAction::triggered, &debugger,
                     [&form, handler = command.handler] { handler(form); });
    bar->addAction(action);
    // For a plain action the tool bar makes a QToolButton itself, which the cast relies on.
    auto* button = static_cast<QToolButton*>(bar->widgetForAction(action));
    button->setObjectName(QString::fromLatin1(command.objectName));
    button->setAutoRaise(false);
    button->setFocusPolicy(Qt::NoFocus);  // as the other run buttons
    // Off with time travel: checked as the debugger refreshes itself.
    QObject::connect(debugger.refreshTimer, &QTimer::timeout, action, [action] {
      // The debugger runs this timer only while it is shown, so the state is brought up to date at
      // the first tick after opening.
      if (action->isEnabled() != HistoryOn()) action->setEnabled(HistoryOn());
    });
  }
}

QToolButton* StepBackButton(const TDebuggerWindow& debugger) {
  return debugger.findChild<QToolButton*>(QStringLiteral("btnStepBack"));
}

QToolButton* RunBackwardsButton(const TDebuggerWindow& debugger) {
  return debugger.findChild<QToolButton*>(QStringLiteral("btnRunBackwards"));
}
