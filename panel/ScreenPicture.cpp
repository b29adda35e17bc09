/*
 * Wraps the screen bitmap's pixels as a QImage and keeps the list of widgets to repaint along with
 * it.
 */
#include "panel/ScreenPicture.h"

#include <QWidget>
#include <algorithm>
#include <cstdint>
#include <vector>

#include "machine/Display.h"

namespace {

std::vector<QWidget*>& Views() {
  static std::vector<QWidget*> views;
  return views;
}

}  // namespace

QImage ScreenPicture() {
  if (screenBitmap == nullptr) return {};
  // The row length is given in bytes: 512 pixels of 4 bytes make 2048.
  return QImage(reinterpret_cast<const uchar*>(screenBitmap->pixels.data()), screenBitmap->width,
                screenBitmap->height, screenBitmap->width * static_cast<int>(sizeof(std::uint32_t)),
                QImage::Format_RGB32);
}

void RepaintWithScreen(QWidget* view) {
  std::vector<QWidget*>& views = Views();
  if (std::find(views.begin(), views.end(), view) == views.end()) views.push_back(view);
}

void StopRepaintingWithScreen(QWidget* view) {
  std::vector<QWidget*>& views = Views();
  // Removing a view that is not listed changes nothing, so a pane may be hidden first and
  // destroyed later.
  views.erase(std::remove(views.begin(), views.end(), view), views.end());
}

void RepaintScreenViews() {
  // update() only queues a paint, so no view paints inside this loop.
  for (QWidget* view : Views()) view->update();
}
