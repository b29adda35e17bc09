/*
 * Draws the display once into the shared screen bitmap, has Qt encode its pixels as PNG and turns
 * a failed write into a FileIoError.
 */
#include "app/ScreenShot.h"

#include <QImage>
#include <QImageWriter>
#include <QString>

#include "machine/Display.h"
#include "machine/FileIoError.h"

void SaveScreenshot(const std::string& fileName) {
  CreateScreenBitmap();
  BuildGlyphAtlas();
  RefreshScreen();
  if (screenBitmap == nullptr) throw FileIoError(fileName, "no screen bitmap to save");
  const QImage picture(reinterpret_cast<const uchar*>(screenBitmap->pixels.data()),
                       screenBitmap->width, screenBitmap->height,
                       screenBitmap->width * static_cast<int>(sizeof(std::uint32_t)),
                       QImage::Format_RGB32);
  QImageWriter writer(QString::fromStdString(fileName), "png");
  const bool written = writer.write(picture);
  const std::string problem = writer.errorString().toStdString();
  // The QImage uses the bitmap's pixels without copying them, so they are released only after the
  // write, and before the throw so that a failure releases them too.
  ReleaseDisplayBitmaps();
  if (!written) throw FileIoError(fileName, problem);
}
