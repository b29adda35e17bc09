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

// Where a second window (the debugger) goes, as a frame rectangle: beside the main window's
// frame if the area has room for its `least` frame size on the right or the left of it; else
// beside the game's picture (right, left, below or above it, covering part of the main window
// but not the picture); else over both. In each place the window takes its preferred size as
// far as the room allows (never less than `least` unless the whole area is smaller), where
// more than one place has room the one that gives it the largest share of its preferred size
// wins, the main window's sides first, and it lines up with the main window's top (or left)
// edge as far as it can. The result always lies inside the area when its size does.
QRect PlaceBeside(const QRect& available, const QRect& mainFrame, const QRect& picture,
                  const QSize& preferred, const QSize& least);
