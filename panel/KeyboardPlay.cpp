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
  int switchIndex;  // keys of the same switch share it (Space and Up both hold Fire)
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
    {Qt::Key_Left, 0, LeftDown, LeftUp, LeftClick},
    {Qt::Key_Right, 1, RightDown, RightUp, RightClick},
    {Qt::Key_Space, 2, FireDown, FireUp, FireClick},
    {Qt::Key_Up, 2, FireDown, FireUp, FireClick},
};
constexpr int kKeyCount = sizeof kSwitchKeys / sizeof kSwitchKeys[0];

// An X server repeats a held key as a release and a press with the same time stamp; the
// toolkit marks them as a repeat only when it finds the press already queued behind the
// release, which a busy host does not always manage. A switch key's release therefore counts
// only when no press of the same key follows within this time (no finger taps that fast).
constexpr int kReleaseSettleMilliseconds = 40;

class KeyboardPlay : public QObject {
 public:
  explicit KeyboardPlay(TForm1& form)
      : QObject(&form), form_(form), cue_(new FocusCue(&form, form.nbpPanel->geometry())) {
    cue_->stackUnder(form.nbpPanel);
    for (int i = 0; i < kKeyCount; ++i) {
      settle_[i] = new QTimer(this);
      settle_[i]->setSingleShot(true);
      settle_[i]->setInterval(kReleaseSettleMilliseconds);
      // Releases settle in the order the keys came up, so an earlier one is done first.
      connect(settle_[i], &QTimer::timeout, this, [this, i] {
        while (settling_.contains(i)) {
          const int index = settling_.takeFirst();
          settle_[index]->stop();
          FinishRelease(index);
        }
      });
    }
    form.nbpPanel->setFocusPolicy(Qt::StrongFocus);
    form.nbpPanel->installEventFilter(this);
    form.nbpPanel->setFocus(Qt::OtherFocusReason);
  }

 protected:
  bool eventFilter(QObject* /*watched*/, QEvent* event) override {
    switch (event->type()) {
      case QEvent::KeyPress: return KeyPress(*static_cast<QKeyEvent*>(event));
      case QEvent::KeyRelease: return KeyRelease(*static_cast<QKeyEvent*>(event));
      case QEvent::FocusIn: cue_->show(); break;
      case QEvent::FocusOut:
        cue_->hide();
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

  bool SwitchHeld(int switchIndex) const {
    for (int i = 0; i < kKeyCount; ++i) {
      if (held_[i] && kSwitchKeys[i].switchIndex == switchIndex) return true;
    }
    return false;
  }

  bool KeyPress(const QKeyEvent& event) {
    const int index = FindSwitchKey(event.key());
    if (index >= 0) {
      if (settle_[index]->isActive()) {
        settle_[index]->stop();  // the release just before was half of a repeat
        settling_.removeOne(index);
        return true;
      }
      FinishSettlingReleases();
      if (event.isAutoRepeat() || held_[index]) return true;
      const bool alreadyHeld = SwitchHeld(kSwitchKeys[index].switchIndex);
      held_[index] = true;
      if (!alreadyHeld) kSwitchKeys[index].down(form_);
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
    FinishSettlingReleases();
    if (!event.isAutoRepeat()) keyQueue.append(typed.constData(), typed.size());
    return true;
  }

  bool KeyRelease(const QKeyEvent& event) {
    const int index = FindSwitchKey(event.key());
    if (index < 0) return false;
    if (event.isAutoRepeat() || !held_[index] || settle_[index]->isActive()) return true;
    settle_[index]->start();
    settling_.append(index);
    return true;
  }

  void FinishRelease(int index) {
    held_[index] = false;
    if (!SwitchHeld(kSwitchKeys[index].switchIndex)) kSwitchKeys[index].up(form_);
    kSwitchKeys[index].click(form_);
  }

  // A press of another key ends a repeat, so a settling release was a real one: it takes
  // effect now, before that key, so that keys reach the queue in the order they were used.
  void FinishSettlingReleases() {
    while (!settling_.isEmpty()) {
      const int index = settling_.takeFirst();
      settle_[index]->stop();
      FinishRelease(index);
    }
  }

  // A key whose release was settling did come up while the panel had the focus: it types.
  void ReleaseAll() {
    FinishSettlingReleases();
    for (int i = 0; i < kKeyCount; ++i) {
      if (!held_[i]) continue;
      held_[i] = false;
      if (!SwitchHeld(kSwitchKeys[i].switchIndex)) kSwitchKeys[i].up(form_);
    }
  }

  TForm1& form_;
  FocusCue* cue_;
  std::array<bool, kKeyCount> held_{};
  std::array<QTimer*, kKeyCount> settle_{};  // running while a release may still be a repeat
  QList<int> settling_;                      // keys whose release settles, oldest first
};

}  // namespace

void AttachKeyboardPlay(TForm1& form) {
  new KeyboardPlay(form);
}
