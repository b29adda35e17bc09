/*
 * Paints a panel from the outside in: outer bevel, border, inner bevel, optional fill, then the
 * owner's OnPaint. One rectangle is passed through these steps, and each frame shrinks it, so the
 * next step starts where the last one ended.
 */
#include "panel/NoBackgroundPanel.h"

#include <QPainter>
#include <QPalette>

namespace {

// A frame `width` pixels wide inside r, light on the top and left edges and dark on the bottom
// and right ones; r shrinks by the width on every side.
void DrawFrame(QPainter& painter, QRect& r, int width, const QColor& topLeft,
               const QColor& bottomRight) {
  // Stops early when the rectangle is used up, so a width too large for the panel does no harm.
  // The bottom and right edges are drawn last and own the two corners they share with the top and
  // left.
  for (int i = 0; i < width && r.width() > 0 && r.height() > 0; ++i) {
    painter.fillRect(QRect(r.left(), r.top(), r.width(), 1), topLeft);
    painter.fillRect(QRect(r.left(), r.top(), 1, r.height()), topLeft);
    painter.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), bottomRight);
    painter.fillRect(QRect(r.right(), r.top(), 1, r.height()), bottomRight);
    r.adjust(1, 1, -1, -1);
  }
}

void DrawBevel(QPainter& painter, QRect& r, TPanelBevel bevel, int width, const QPalette& palette) {
  if (bevel == bvNone) return;
  const QColor highlight = palette.color(QPalette::Light);
  const QColor shadow = palette.color(QPalette::Dark);
  if (bevel == bvLowered) {
    DrawFrame(painter, r, width, shadow, highlight);
  } else {
    DrawFrame(painter, r, width, highlight, shadow);
  }
}

}  // namespace

TNoBackgroundPanel::TNoBackgroundPanel(QWidget* parent)
    : QWidget(parent), Color(palette().color(QPalette::Button)) {
  ApplyEraseSetting();
}

void TNoBackgroundPanel::SetOptions(TPanelOptions options) {
  if (options == options_) return;
  options_ = options;
  ApplyEraseSetting();
  update();
}

void TNoBackgroundPanel::ApplyEraseSetting() {
  const bool erase = options_.testFlag(Erase);
  // Without Erase, Qt prepares no background, so whatever the frames and the fill leave uncovered
  // is for OnPaint to draw.
  setAttribute(Qt::WA_OpaquePaintEvent, !erase);
  setAttribute(Qt::WA_NoSystemBackground, !erase);
  setAutoFillBackground(erase);
}

void TNoBackgroundPanel::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  QRect r = rect();
  DrawBevel(painter, r, BevelOuter, BevelWidth, palette());
  if (options_.testFlag(Borders)) DrawFrame(painter, r, BorderWidth, Color, Color);
  DrawBevel(painter, r, BevelInner, BevelWidth, palette());
  if (options_.testFlag(Background)) painter.fillRect(r, Color);
  if (OnPaint) {
    // The painter lives only for this call, so the pointer to it is cleared as soon as OnPaint
    // returns.
    canvas_ = &painter;
    OnPaint(this);
    canvas_ = nullptr;
  }
}
