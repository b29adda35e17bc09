/*
 * Paints the machine's screen bitmap scaled into a widget. While shown, the pane is on the list of
 * views repainted with the display: showEvent adds it, hideEvent and the destructor take it off.
 * Each paint works out the picture's rectangle afresh from the pane's size, so a resize has no
 * stored layout to update.
 */
#include "panel/ScreenPane.h"

#include <QMenu>
#include <QPainter>
#include <QRegion>
#include <algorithm>

#include "machine/Display.h"
#include "panel/Form1.h"
#include "panel/KeyboardPlay.h"
#include "panel/ScreenPicture.h"

TScreenPane::TScreenPane(TForm1& form, QWidget* parent) : QWidget(parent), form_(form) {
  setObjectName(QStringLiteral("screenPane"));
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMinimumSize(kScreenWidth / 4, kScreenHeight / 4);
  setFocusPolicy(Qt::ClickFocus);
  setToolTip(QStringLiteral("The machine's display; a click lets the keyboard play here"));
  setContextMenuPolicy(Qt::CustomContextMenu);
  connect(this, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { form_.displayMenu->popup(mapToGlobal(at)); });
  PlayFromKeyboardOn(form, this);
}

// QWidget's own destructor can no longer reach this class's hideEvent, so the pane leaves the list
// here; otherwise a dangling pointer could stay in it.
TScreenPane::~TScreenPane() {
  StopRepaintingWithScreen(this);
}

QSize TScreenPane::sizeHint() const {
  return {kScreenWidth / 2, kScreenHeight / 2};
}

// A 300 x 200 pane gives width min(298, 396) = 298 and height 149, placed at (1, 25). The lower
// bound of 1 keeps a tiny pane's rectangle from becoming empty.
QRect TScreenPane::PictureRect() const {
  // The largest 2:1 rectangle inside the pane, less a pixel's frame for the focus.
  const int width = std::max(1, std::min(this->width() - 2, 2 * (height() - 2)));
  const int height = std::max(1, width * kScreenHeight / kScreenWidth);
  return {QPoint((this->width() - width) / 2, (this->height() - height) / 2), QSize(width, height)};
}

void TScreenPane::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  const QRect target = PictureRect();
  // The pane is declared opaque, so Qt erases nothing beforehand and the margins must be filled
  // here.
  for (const QRect& part : QRegion(rect()) - QRegion(target)) painter.fillRect(part, Qt::black);
  if (hasFocus()) {
    painter.setPen(palette().color(QPalette::Highlight));
    // drawRect with a one-pixel pen covers one pixel more than the width and height, so this
    // outline lies just outside the picture on all four sides.
    painter.drawRect(target.adjusted(-1, -1, 0, 0));
  }
  const QImage picture = ScreenPicture();
  if (picture.isNull()) {
    painter.fillRect(target, Qt::black);
    return;
  }
  // Made smaller, the glyphs keep their strokes only when the pixels are blended.
  painter.setRenderHint(QPainter::SmoothPixmapTransform, target.width() < kScreenWidth);
  painter.drawImage(target, picture);
}

void TScreenPane::showEvent(QShowEvent* event) {
  RepaintWithScreen(this);
  QWidget::showEvent(event);
}

void TScreenPane::hideEvent(QHideEvent* event) {
  StopRepaintingWithScreen(this);
  QWidget::hideEvent(event);
}

void TScreenPane::focusInEvent(QFocusEvent* event) {
  QWidget::focusInEvent(event);
  update();
}

void TScreenPane::focusOutEvent(QFocusEvent* event) {
  QWidget::focusOutEvent(event);
  update();
}
