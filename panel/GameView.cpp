#include "panel/GameView.h"

#include <QAction>
#include <QImage>
#include <QKeySequence>
#include <QMenu>
#include <QPainter>
#include <QRegion>
#include <QScreen>
#include <algorithm>

#include "machine/Display.h"
#include "panel/DisplayMenu.h"
#include "panel/Form1.h"
#include "panel/KeyboardPlay.h"
#include "panel/NoBackgroundPanel.h"
#include "panel/ScreenPicture.h"

namespace {

constexpr const char* kViewName = "gameView";
constexpr int kWindowedScale = 2;

class TGameView;
class TGameView : public QWidget {
 public:
  explicit TGameView(TForm1& form) : QWidget(&form, Qt::Window), form_(form) {
    setObjectName(QString::fromLatin1(kViewName));
    setWindowTitle(QStringLiteral("Quorb game view"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(kScreenWidth, kScreenHeight);
    auto* leave = new QAction(QStringLiteral("Leave the game view"), this);
    leave->setShortcut(QKeySequence(Qt::Key_Escape));
    addAction(leave);
    connect(leave, &QAction::triggered, this, &QWidget::close);
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { form_.displayMenu->popup(mapToGlobal(at)); });
    PlayFromKeyboardOn(form, this);
  }

  ~TGameView() override { StopRepaintingWithScreen(this); }

  void Open(bool fullScreen) {
    addActions(form_.actions());  // every shortcut of the main window, those added late too
    if (fullScreen) {
      // Where no window manager makes the window full screen, its size at least is the
      // screen's.
      setGeometry(form_.screen()->geometry());
      showFullScreen();
    } else {
      const QRect desk = form_.screen()->availableGeometry();
      // Room for the frame that a window manager adds round the view.
      const int fit = GameViewScale(desk.size() - QSize(32, 64));
      const int scale = std::min(kWindowedScale, fit);
      resize(kScreenWidth * scale, kScreenHeight * scale);
      move(desk.center() - rect().center());
      showNormal();
    }
    raise();
    activateWindow();
    setFocus(Qt::OtherFocusReason);
  }

 protected:
  // Every refresh of the display also repaints the view.
  void showEvent(QShowEvent* /*event*/) override { RepaintWithScreen(this); }

  void hideEvent(QHideEvent* /*event*/) override {
    StopRepaintingWithScreen(this);
    if (!form_.isVisible()) return;
    form_.activateWindow();
    form_.nbpPanel->setFocus(Qt::OtherFocusReason);
  }

  // The picture at a whole-number scale, centred; nearest-neighbour, so every machine pixel
  // is a sharp square of scale x scale.
  void paintEvent(QPaintEvent* /*event*/) override {
    QPainter painter(this);
    const int scale = GameViewScale(size());
    const QSize picture(kScreenWidth * scale, kScreenHeight * scale);
    const QRect target(QPoint((width() - picture.width()) / 2, (height() - picture.height()) / 2),
                       picture);
    const QRegion around = QRegion(rect()) - QRegion(target);
    for (const QRect& part : around) painter.fillRect(part, Qt::black);
    if (screenBitmap == nullptr) {
      painter.fillRect(target, Qt::black);
      return;
    }
    const QImage image = ScreenPicture();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(target, image);
  }

 private:
  TForm1& form_;
};

TGameView* ViewOf(TForm1& form) {
  QWidget* view =
      form.findChild<QWidget*>(QString::fromLatin1(kViewName), Qt::FindDirectChildrenOnly);
  return view != nullptr ? static_cast<TGameView*>(view) : new TGameView(form);
}

// Ctrl+F opens the view in a window and, in the view, leaves it; Alt+Enter opens it full
// screen and, in the view, switches between full screen and a window.
void GameViewClick(TForm1& form, bool fullScreen) {
  TGameView* view = ViewOf(form);
  if (!view->isVisible()) {
    view->Open(fullScreen);
  } else if (fullScreen) {
    view->Open(!view->isFullScreen());
  } else {
    view->close();
  }
}

}  // namespace

int GameViewScale(const QSize& area) {
  return std::max(1, std::min(area.width() / kScreenWidth, area.height() / kScreenHeight));
}

QWidget* OpenGameView(TForm1& form) {
  QWidget* view =
      form.findChild<QWidget*>(QString::fromLatin1(kViewName), Qt::FindDirectChildrenOnly);
  return view != nullptr && view->isVisible() ? view : nullptr;
}

void AddGameViewEntries(TForm1& form) {
  form.displayMenu->addSeparator();
  QAction* windowed =
      AddDisplayMenuAction(form, QStringLiteral("Game view"), QKeySequence(Qt::CTRL | Qt::Key_F));
  QObject::connect(windowed, &QAction::triggered, &form, [&form] { GameViewClick(form, false); });
  QAction* full = AddDisplayMenuAction(form, QStringLiteral("Game view, full screen"),
                                       QKeySequence(Qt::ALT | Qt::Key_Return));
  // The keypad's Enter as well as the main one.
  full->setShortcuts(
      {QKeySequence(Qt::ALT | Qt::Key_Return), QKeySequence(Qt::ALT | Qt::Key_Enter)});
  QObject::connect(full, &QAction::triggered, &form, [&form] { GameViewClick(form, true); });
}
