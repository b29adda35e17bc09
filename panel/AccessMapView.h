// The debugger's picture of the access maps: 256 x 256 pixels, one per address (the address's
// high byte is the row, its low byte the column), coloured by the address's state as in
// panel/AccessColours.h. Refresh() repaints it from readMap and writeMap; the debugger calls
// it on its timer while the picture is shown, so it follows a running machine, and showing
// the picture draws it afresh. onHover is called with the address under the pointer, or -1
// when the pointer leaves the picture. In its heat-map mode the picture shows the profile's
// T-states by address instead (host/profile/HeatPicture.h).
#pragma once

#include <QImage>
#include <QWidget>
#include <functional>

class TAccessMapView : public QWidget {
 public:
  explicit TAccessMapView(QWidget* parent = nullptr);

  void Refresh();
  void SetHeatMode(bool on);
  bool HeatMode() const { return heat_; }
  // What the debugger shows for the address under the pointer in the mode shown.
  QString HoverText(int address) const;
  const QImage& Picture() const { return picture_; }
  // The address a point of the widget shows, -1 outside the picture.
  static int AddressAt(const QPoint& point);

  std::function<void(int address)> onHover;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  QImage picture_;
  bool heat_ = false;
};

// The text the debugger shows for the address under the pointer: "0C41 read and written".
QString AccessMapHoverText(int address);
