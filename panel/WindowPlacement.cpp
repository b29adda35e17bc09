#include "panel/WindowPlacement.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <algorithm>

namespace {

int PlaceAlong(int start, int length, int wanted, int size) {
  // Least move: push back from the far edge first, then the near edge wins if still too big.
  return std::max(start, std::min(wanted, start + length - size));
}

void Place(QWidget& window, const QPoint& wanted) {
  QScreen* screen = QGuiApplication::screenAt(wanted);
  if (screen == nullptr) screen = window.screen();
  if (screen == nullptr) return;
  // Before the window manager has framed the window, the frame is the client area.
  const QRect frame = window.frameGeometry();
  const QPoint corner = PlaceInside(screen->availableGeometry(), frame.size(), wanted);
  if (corner != frame.topLeft()) window.move(corner);  // move() places the frame's corner
}

class PlaceWhenShown : public QObject {
 public:
  PlaceWhenShown(QWidget& window, const QPoint& wanted)
      : QObject(&window), window_(window), wanted_(wanted) {
    window.installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* /*watched*/, QEvent* event) override {
    if (event->type() == QEvent::Show) {
      Place(window_, wanted_);
      // The frame's margins arrive a little after the window is mapped; by then the window
      // manager may have put it elsewhere, which is kept if it fits.
      QTimer::singleShot(250, this, [this] {
        Place(window_, window_.frameGeometry().topLeft());
        deleteLater();
      });
      window_.removeEventFilter(this);
    }
    return false;
  }

 private:
  QWidget& window_;
  QPoint wanted_;
};

}  // namespace

QPoint PlaceInside(const QRect& available, const QSize& frame, const QPoint& wanted) {
  return {PlaceAlong(available.left(), available.width(), wanted.x(), frame.width()),
          PlaceAlong(available.top(), available.height(), wanted.y(), frame.height())};
}

void KeepWindowOnScreen(QWidget& window, const QPoint& wanted) {
  window.move(wanted);
  Place(window, wanted);
  new PlaceWhenShown(window, wanted);
}
