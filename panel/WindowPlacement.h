// Where the window opens: at (654, 93) when its whole frame fits in the available area of the
// screen there (the desktop less panels and docks); otherwise moved by the least amount that
// makes it fit, so no control opens off the screen. A frame larger than the area is put at
// the area's top left corner. The frame's size is known only once the window manager has
// framed the window, so the place is checked again when the window is first shown.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

// The frame's top left corner for a frame of the given size, wanted at `wanted`.
QPoint PlaceInside(const QRect& available, const QSize& frame, const QPoint& wanted);

// Called once by the window's constructor: places it now and again when first shown.
void KeepWindowOnScreen(QWidget& window, const QPoint& wanted);
