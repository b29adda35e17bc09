/*
 * Paints one pixel per address into an in-memory image and turns pointer positions back into
 * addresses. Refresh() fills the image from the heat or the access picture, as heat_ says, and
 * schedules a repaint; paintEvent() only copies it, so new contents appear only after another
 * Refresh().
 */
#include "panel/AccessMapView.h"

#include <QMouseEvent>
#include <QPainter>

#include "host/profile/HeatPicture.h"
#include "machine/HexText.h"
#include "panel/AccessColours.h"

TAccessMapView::TAccessMapView(QWidget* parent)
    : QWidget(parent), picture_(kAccessPictureSize, kAccessPictureSize, QImage::Format_RGB32) {
  setFixedSize(256, 256);
  // Without tracking, move events would come only while a button is held.
  setMouseTracking(true);
  setAttribute(Qt::WA_OpaquePaintEvent);
  Refresh();
}

void TAccessMapView::Refresh() {
  // 256 pixels of 4 bytes make a row of 1,024 bytes, so the image's rows lie end to end.
  auto* pixels = reinterpret_cast<std::uint32_t*>(picture_.bits());
  if (heat_) {
    DrawHeatPicture(pixels);
  } else {
    DrawAccessPicture(pixels);
  }
  // Format_RGB32 expects 0xFF in the top byte of a pixel.
  for (int n = 0; n < kAccessPicturePixels; ++n) pixels[n] |= 0xFF000000u;
  update();
}

void TAccessMapView::SetHeatMode(bool on) {
  heat_ = on;
  Refresh();
}

QString TAccessMapView::HoverText(int address) const {
  // With -1 the heat mode too falls through to the prompt.
  if (heat_ && address >= 0) return QString::fromStdString(HeatText(address));
  return AccessMapHoverText(address);
}

// The point (65, 12) gives 12 * 256 + 65 = 3137, which is 0x0C41.
int TAccessMapView::AddressAt(const QPoint& point) {
  if (point.x() < 0 || point.x() > 255 || point.y() < 0 || point.y() > 255) return -1;
  return point.y() * 256 + point.x();
}

void TAccessMapView::showEvent(QShowEvent* event) {
  Refresh();
  QWidget::showEvent(event);
}

void TAccessMapView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.drawImage(QPoint(0, 0), picture_);
}

void TAccessMapView::mouseMoveEvent(QMouseEvent* event) {
  if (onHover) onHover(AddressAt(event->position().toPoint()));
}

void TAccessMapView::leaveEvent(QEvent*) {
  if (onHover) onHover(-1);
}

QString AccessMapHoverText(int address) {
  if (address < 0) return QStringLiteral("Point at the picture for an address");
  return QStringLiteral("%1 %2").arg(QString::fromStdString(HexText(address, 4)),
                                     QString::fromLatin1(AccessStateName(AccessStateAt(address))));
}
