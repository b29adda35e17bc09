// The machine's picture as the window's views show it: the screen bitmap (machine/Display.h)
// seen as an image, without a copy, and the views besides the display panel that repaint
// whenever the display is refreshed (the game view, the debugger's Screen pane). The picture
// is drawn once, into the bitmap; each view only paints it at its own scale.
#pragma once

#include <QImage>

class QWidget;

// The screen bitmap as a 512 x 256 image of its pixels; a null image while there is none.
// Valid until the bitmap is made again or released.
QImage ScreenPicture();

// A view repaints (update()) at every refresh of the display from now on, until it is taken
// off again; adding one twice adds it once.
void RepaintWithScreen(QWidget* view);
void StopRepaintingWithScreen(QWidget* view);

// Called by the display's repaint hook: repaints every view added.
void RepaintScreenViews();
