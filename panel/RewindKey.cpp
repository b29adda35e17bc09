/*
 * Steps the machine back while Backspace is held in a watched widget. The press stops the form's
 * run timer and a tick timer steps back until the release has settled or the widget loses focus or
 * is hidden; then the run timer starts again if it was running. One Rewinder per form, found by
 * its object name, serves the attached widgets.
 */
#include "panel/RewindKey.h"

#include <QEvent>
#include <QKeyEvent>
#include <QTimer>
#include <QWidget>

#include "host/travel/History.h"
#include "panel/DebuggerWindow.h"
#include "panel/Form1.h"
#include "panel/TimeTravel.h"

namespace {

constexpr int kRewindTickMilliseconds = 10;  // the run timer's interval
// Key repeat can arrive as pairs of release and press. A press 5 ms after a release cancels the
// pending stop and rewinding goes on; 40 ms without one ends it.
constexpr int kReleaseSettleMilliseconds = 40;

class Rewinder : public QObject {
 public:
  explicit Rewinder(TForm1& form) : QObject(&form), form_(form) {
    setObjectName(QStringLiteral("rewinder"));
    tick_.setInterval(kRewindTickMilliseconds);
    connect(&tick_, &QTimer::timeout, this, &Rewinder::Back);
    settle_.setSingleShot(true);
    settle_.setInterval(kReleaseSettleMilliseconds);
    connect(&settle_, &QTimer::timeout, this, &Rewinder::Stop);
  }

  void Watch(QWidget* widget) { widget->installEventFilter(this); }

 protected:
  bool eventFilter(QObject* /*watched*/, QEvent* event) override {
    const QEvent::Type type = event->type();
    if (type == QEvent::KeyPress || type == QEvent::KeyRelease) {
      const auto& key = *static_cast<QKeyEvent*>(event);
      if (key.key() != Qt::Key_Backspace) return false;
      if (key.isAutoRepeat()) return true;
      if (type == QEvent::KeyPress) {
        Start();
      } else if (tick_.isActive()) {
        settle_.start();
      }
      return true;
    }
    if (type == QEvent::FocusOut || type == QEvent::Hide) Stop();
    return false;
  }

 private:
  void Start() {
    // Tested first, because wasRunning_ must keep its value from the real press: by now the run
    // timer is stopped and would read as not running.
    if (settle_.isActive()) {
      settle_.stop();  // the release just before was half of a repeat
      return;
    }
    if (tick_.isActive() || !HistoryOn()) return;
    wasRunning_ = form_.RunTimer->isActive();
    form_.RunTimer->stop();
    Back();
    tick_.start();
  }

  void Back() {
    RewindTick();
    ShowMachineMoved(form_, false);
  }

  void Stop() {
    settle_.stop();
    if (!tick_.isActive()) return;
    tick_.stop();
    if (wasRunning_ && Form1 == &form_) form_.RunTimer->start();
    DebuggerFollowPc();
  }

  TForm1& form_;
  QTimer tick_;
  QTimer settle_;
  bool wasRunning_ = false;
};

}  // namespace

void AttachRewindKey(TForm1& form, QWidget* widget) {
  auto* rewinder = form.findChild<Rewinder*>(QStringLiteral("rewinder"));
  if (rewinder == nullptr) rewinder = new Rewinder(form);
  rewinder->Watch(widget);
}
