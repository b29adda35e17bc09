#include "panel/KeyboardPlay.h"

#include <QEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QRegion>
#include <QWidget>
#include <array>

#include "machine/MemoryBus.h"
#include "machine/NoBackgroundPanel.h"
#include "panel/Form1.h"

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

// One key that holds a switch, with the handlers of the switch's button.
struct SwitchKey {
  Qt::Key key;
  int switchIndex;  // keys of the same switch share it (Space and Up both hold Fire)
  void (TForm1::*down)();
  void (TForm1::*up)();
  void (TForm1::*click)();
};

const SwitchKey kSwitchKeys[] = {
    {Qt::Key_Left, 0, &TForm1::Button1MouseDown, &TForm1::Button1MouseUp, &TForm1::Button1Click},
    {Qt::Key_Right, 1, &TForm1::Button2MouseDown, &TForm1::Button2MouseUp, &TForm1::Button2Click},
    {Qt::Key_Space, 2, &TForm1::Button3MouseDown, &TForm1::Button3MouseUp, &TForm1::Button3Click},
    {Qt::Key_Up, 2, &TForm1::Button3MouseDown, &TForm1::Button3MouseUp, &TForm1::Button3Click},
};
constexpr int kKeyCount = sizeof kSwitchKeys / sizeof kSwitchKeys[0];

class KeyboardPlay : public QObject {
 public:
  explicit KeyboardPlay(TForm1& form)
      : QObject(&form), form_(form), cue_(new FocusCue(&form, form.nbpPanel->geometry())) {
    cue_->stackUnder(form.nbpPanel);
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
      if (event.isAutoRepeat() || held_[index]) return true;
      const bool alreadyHeld = SwitchHeld(kSwitchKeys[index].switchIndex);
      held_[index] = true;
      if (!alreadyHeld) (form_.*kSwitchKeys[index].down)();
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
    if (!event.isAutoRepeat()) keyQueue.append(typed.constData(), typed.size());
    return true;
  }

  bool KeyRelease(const QKeyEvent& event) {
    const int index = FindSwitchKey(event.key());
    if (index < 0) return false;
    if (event.isAutoRepeat() || !held_[index]) return true;
    held_[index] = false;
    if (!SwitchHeld(kSwitchKeys[index].switchIndex)) (form_.*kSwitchKeys[index].up)();
    (form_.*kSwitchKeys[index].click)();
    return true;
  }

  void ReleaseAll() {
    for (int i = 0; i < kKeyCount; ++i) {
      if (!held_[i]) continue;
      held_[i] = false;
      if (!SwitchHeld(kSwitchKeys[i].switchIndex)) (form_.*kSwitchKeys[i].up)();
    }
  }

  TForm1& form_;
  FocusCue* cue_;
  std::array<bool, kKeyCount> held_{};
};

}  // namespace

void AttachKeyboardPlay(TForm1& form) {
  new KeyboardPlay(form);
}
