#include "panel/WindowPlacement.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <vector>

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

namespace {

// A place the second window may take: the room it has, and the edge it keeps to.
struct Room {
  QRect area;
  bool alignRight;   // against the area's right edge (the room is left of something)
  bool alignBottom;  // against the area's bottom edge (the room is above something)
};

// How much of the preferred size fits in the room, as the fraction of its area.
double Share(const QSize& size, const QSize& preferred) {
  return static_cast<double>(size.width()) * size.height() /
         (static_cast<double>(preferred.width()) * preferred.height());
}

QRect PlaceInRoom(const Room& room, const QRect& mainFrame, const QSize& size) {
  const QRect& a = room.area;
  const int x = room.alignRight ? a.right() + 1 - size.width()
                                : std::clamp(mainFrame.left(), a.left(),
                                             std::max(a.left(), a.right() + 1 - size.width()));
  const int y = room.alignBottom ? a.bottom() + 1 - size.height()
                                 : std::clamp(mainFrame.top(), a.top(),
                                              std::max(a.top(), a.bottom() + 1 - size.height()));
  return {QPoint(x, y), size};
}

}  // namespace

QRect PlaceBeside(const QRect& available, const QRect& mainFrame, const QRect& picture,
                  const QSize& preferred, const QSize& least) {
  const QRect& a = available;
  auto rightOf = [&a](const QRect& r) {
    return Room{QRect(QPoint(r.right() + 1, a.top()), a.bottomRight()), false, false};
  };
  auto leftOf = [&a](const QRect& r) {
    return Room{QRect(a.topLeft(), QPoint(r.left() - 1, a.bottom())), true, false};
  };
  const Room besideMain[] = {rightOf(mainFrame), leftOf(mainFrame)};
  const Room besidePicture[] = {
      rightOf(picture),
      leftOf(picture),
      {QRect(QPoint(a.left(), picture.bottom() + 1), a.bottomRight()), false, false},
      {QRect(a.topLeft(), QPoint(a.right(), picture.top() - 1)), false, true},
  };
  for (const auto& rooms :
       {std::vector<Room>(std::begin(besideMain), std::end(besideMain)),
        std::vector<Room>(std::begin(besidePicture), std::end(besidePicture))}) {
    const Room* best = nullptr;
    QSize bestSize;
    for (const Room& room : rooms) {
      const QRect area = room.area.intersected(a);
      if (area.width() < least.width() || area.height() < least.height()) continue;
      const QSize size = preferred.boundedTo(area.size()).expandedTo(least);
      if (best == nullptr || Share(size, preferred) > Share(bestSize, preferred)) {
        best = &room;
        bestSize = size;
      }
    }
    if (best != nullptr) return PlaceInRoom(*best, mainFrame, bestSize);
  }
  // No room beside either: over them, whole on the area.
  const QSize size = preferred.boundedTo(a.size());
  return {PlaceInside(a, size, mainFrame.topLeft()), size};
}

QPoint PlaceInside(const QRect& available, const QSize& frame, const QPoint& wanted) {
  return {PlaceAlong(available.left(), available.width(), wanted.x(), frame.width()),
          PlaceAlong(available.top(), available.height(), wanted.y(), frame.height())};
}

void KeepWindowOnScreen(QWidget& window, const QPoint& wanted) {
  window.move(wanted);
  Place(window, wanted);
  new PlaceWhenShown(window, wanted);
}
