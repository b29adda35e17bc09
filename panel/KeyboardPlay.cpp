#include "panel/KeyboardPlay.h"

#include <QEvent>
#include <QKeyEvent>
#include <QList>
#include <QPainter>
#include <QRegion>
#include <QTimer>
#include <QWidget>
#include <array>

#include "machine/MemoryBus.h"
#include "panel/Form1.h"
#include "panel/HeldSwitches.h"
#include "panel/NoBackgroundPanel.h"

namespace {

// The focus frame: a 2-pixel ring round the display panel, 1 pixel clear of its picture on
// the top and left (inside the bevel) and 1 pixel clear on the right and bottom (just outside
// the bevel, where the window's own background is). Its mask is the ring alone, so not one
// pixel of the picture is covered.
class FocusCue : public QWidget {
 public:
  FocusCue(QWidget* parent, const QRect& picture) : QWidget(parent) {
    const QRect outer =
        picture.adjusted(-kGap - kWidth, -kGap - kWidth, kGap + kWidth, kGap + kWidth);
    setGeometry(outer);
    const QRect local(QPoint(0, 0), outer.size());
    setMask(QRegion(local) - QRegion(local.adjusted(kWidth, kWidth, -kWidth, -kWidth)));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    hide();
  }

 protected:
  void paintEvent(QPaintEvent* /*event*/) override {
    QPainter(this).fillRect(rect(), palette().color(QPalette::Highlight));
  }

 private:
  static constexpr int kGap = 1;
  static constexpr int kWidth = 2;
};

// One key that holds a switch, with the handlers of the switch's button. (Plain function
// pointers: GCC 12 with -fsanitize=address,undefined called the wrong member through a
// table of pointers to members.)
struct SwitchKey {
  Qt::Key key;
  Switch which;  // keys of the same switch share it (Space and Up both hold Fire)
  void (*down)(TForm1&);
  void (*up)(TForm1&);
  void (*click)(TForm1&);
};

void LeftDown(TForm1& form) {
  form.Button1MouseDown();
}
void LeftUp(TForm1& form) {
  form.Button1MouseUp();
}
void LeftClick(TForm1& form) {
  form.Button1Click();
}
void RightDown(TForm1& form) {
  form.Button2MouseDown();
}
void RightUp(TForm1& form) {
  form.Button2MouseUp();
}
void RightClick(TForm1& form) {
  form.Button2Click();
}
void FireDown(TForm1& form) {
  form.Button3MouseDown();
}
void FireUp(TForm1& form) {
  form.Button3MouseUp();
}
void FireClick(TForm1& form) {
  form.Button3Click();
}

const SwitchKey kSwitchKeys[] = {
    {Qt::Key_Left, Switch::Left, LeftDown, LeftUp, LeftClick},
    {Qt::Key_Right, Switch::Right, RightDown, RightUp, RightClick},
    {Qt::Key_Space, Switch::Fire, FireDown, FireUp, FireClick},
    {Qt::Key_Up, Switch::Fire, FireDown, FireUp, FireClick},
};
constexpr int kKeyCount = sizeof kSwitchKeys / sizeof kSwitchKeys[0];

// An X server repeats a held key as a release and a press with the same time stamp; the
// toolkit marks them as a repeat only when it finds the press already queued behind the
// release, which a busy host does not always manage. The latch follows the key at once (a
// repeat's release and press come back to back, too close for a tick to fall between them),
// but the button's key is typed only when no press of the same key has followed the release
// within this time (no finger taps that fast).
constexpr int kTypeSettleMilliseconds = 40;

class KeyboardPlay : public QObject {
 public:
  explicit KeyboardPlay(TForm1& form)
      : QObject(&form), form_(form), cue_(new FocusCue(&form, form.nbpPanel->geometry())) {
    setObjectName(QStringLiteral("keyboardPlay"));
    cue_->stackUnder(form.nbpPanel);
    for (int i = 0; i < kKeyCount; ++i) {
      typing_[i] = new QTimer(this);
      typing_[i]->setSingleShot(true);
      typing_[i]->setInterval(kTypeSettleMilliseconds);
      // Keys are typed in the order they came up, so an earlier one goes first.
      connect(typing_[i], &QTimer::timeout, this, [this, i] {
        while (pendingTypes_.contains(i)) TypeOldest();
      });
    }
    // After the window's own tick handler: by then the machine has seen the latches.
    connect(form.RunTimer, &QTimer::timeout, this, &KeyboardPlay::TickDone);
    Watch(form.nbpPanel);
    form.nbpPanel->setFocus(Qt::OtherFocusReason);
  }
  ~KeyboardPlay() override { ForgetHeldSwitches(); }

  // The keys work the same on every widget watched: the display panel, the game view.
  void Watch(QWidget* widget) {
    widget->setFocusPolicy(Qt::StrongFocus);
    widget->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // The window being destroyed (Form1 is cleared first) still sends its widgets' last
    // focus and hide events: nothing is held or typed any more then.
    if (Form1 != &form_) return false;
    const bool panel = watched == form_.nbpPanel;
    switch (event->type()) {
      case QEvent::KeyPress: return KeyPress(*static_cast<QKeyEvent*>(event));
      case QEvent::KeyRelease: return KeyRelease(*static_cast<QKeyEvent*>(event));
      case QEvent::FocusIn:
        if (panel) cue_->show();
        break;
      case QEvent::FocusOut:
        if (panel) cue_->hide();
        ReleaseAll();
        break;
      case QEvent::Hide: ReleaseAll(); break;
      default: break;
    }
    return false;
  }

 private:
  static int FindSwitchKey(int key) {
    for (int i = 0; i < kKeyCount; ++i) {
      if (kSwitchKeys[i].key == key) return i;
    }
    return -1;
  }

  bool KeysHold(Switch which) const {
    for (int i = 0; i < kKeyCount; ++i) {
      if ((held_[i] || letGoAfterTick_[i]) && kSwitchKeys[i].which == which) return true;
    }
    return false;
  }

  bool KeyPress(const QKeyEvent& event) {
    const int index = FindSwitchKey(event.key());
    if (index >= 0) {
      if (event.isAutoRepeat()) return true;
      if (typing_[index]->isActive()) {
        typing_[index]->stop();  // the release just before was half of a repeat: no key
        pendingTypes_.removeOne(index);
      } else {
        TypePendingKeys();
      }
      if (held_[index]) return true;  // a second press with no release between
      const Switch which = kSwitchKeys[index].which;
      const bool latchHeld = KeysHold(which) || SwitchHeld(which);
      held_[index] = true;
      letGoAfterTick_[index] = false;
      pressTick_[index] = ticks_;
      NoteSwitchHeld(which, SwitchHolder::Keys, true);
      if (!latchHeld) kSwitchKeys[index].down(form_);
      return true;
    }
    if (event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) {
      return false;
    }
    // Only what the machine's keyboard port can carry: one 8-bit character each.
    QByteArray typed;
    for (const QChar character : event.text()) {
      if (character.unicode() <= 0xFF && character.isPrint()) {
        typed += static_cast<char>(character.unicode());
      }
    }
    if (typed.isEmpty()) return false;
    TypePendingKeys();
    if (!event.isAutoRepeat()) keyQueue.append(typed.constData(), typed.size());
    return true;
  }

  bool KeyRelease(const QKeyEvent& event) {
    const int index = FindSwitchKey(event.key());
    if (index < 0) return false;
    if (event.isAutoRepeat() || !held_[index]) return true;
    held_[index] = false;
    // A tap shorter than a tick would otherwise never reach the machine: the latch then
    // stays held until one tick has run with it.
    if (form_.RunTimer->isActive() && pressTick_[index] == ticks_) {
      letGoAfterTick_[index] = true;
    } else {
      LetGo(kSwitchKeys[index].which);
    }
    typing_[index]->start();
    pendingTypes_.append(index);
    return true;
  }

  // The latch goes idle once nothing holds its switch any more.
  void LetGo(Switch which) {
    if (KeysHold(which)) return;
    NoteSwitchHeld(which, SwitchHolder::Keys, false);
    if (SwitchHeld(which)) return;  // the mouse still holds it
    for (const SwitchKey& key : kSwitchKeys) {
      if (key.which == which) {
        key.up(form_);
        return;
      }
    }
  }

  void TickDone() {
    ++ticks_;
    for (int i = 0; i < kKeyCount; ++i) {
      if (!letGoAfterTick_[i]) continue;
      letGoAfterTick_[i] = false;
      LetGo(kSwitchKeys[i].which);
    }
  }

  void TypeOldest() {
    const int index = pendingTypes_.takeFirst();
    typing_[index]->stop();
    kSwitchKeys[index].click(form_);
  }

  // A press of another key ends a repeat, so a pending release was a real one: its key is
  // typed now, before that key, so that keys reach the queue in the order they were used.
  void TypePendingKeys() {
    while (!pendingTypes_.isEmpty()) TypeOldest();
  }

  // A key whose release was pending did come up while the panel had the focus: it types.
  void ReleaseAll() {
    TypePendingKeys();
    for (int i = 0; i < kKeyCount; ++i) {
      held_[i] = false;
      letGoAfterTick_[i] = false;
    }
    for (const Switch which : {Switch::Fire, Switch::Left, Switch::Right}) {
      if (SwitchHeldBy(which, SwitchHolder::Keys)) LetGo(which);
    }
  }

  TForm1& form_;
  FocusCue* cue_;
  std::array<bool, kKeyCount> held_{};            // down now
  std::array<bool, kKeyCount> letGoAfterTick_{};  // up, but no tick has seen the press yet
  std::array<unsigned long long, kKeyCount> pressTick_{};
  unsigned long long ticks_ = 0;             // run ticks since the window opened
  std::array<QTimer*, kKeyCount> typing_{};  // running while a release may be a repeat
  QList<int> pendingTypes_;                  // keys whose release will type, oldest first
};

}  // namespace

void AttachKeyboardPlay(TForm1& form) {
  new KeyboardPlay(form);
}

void PlayFromKeyboardOn(TForm1& form, QWidget* widget) {
  QObject* play = form.findChild<QObject*>(QStringLiteral("keyboardPlay"));
  if (play != nullptr) static_cast<KeyboardPlay*>(play)->Watch(widget);
}
