#include "panel/ScreenShot.h"

#include <QImage>
#include <QImageWriter>
#include <QString>

#include "machine/Display.h"
#include "machine/FileIoError.h"

void SavePicture(const std::string& fileName, const std::uint32_t* pixels, int width, int height) {
  const QImage picture(reinterpret_cast<const uchar*>(pixels), width, height,
                       width * static_cast<int>(sizeof(std::uint32_t)), QImage::Format_RGB32);
  QImageWriter writer(QString::fromStdString(fileName), "png");
  if (!writer.write(picture)) throw FileIoError(fileName, writer.errorString().toStdString());
}

void SaveScreenPicture(const std::string& fileName) {
  if (screenBitmap == nullptr) throw FileIoError(fileName, "no screen bitmap to save");
  SavePicture(fileName, screenBitmap->pixels.data(), screenBitmap->width, screenBitmap->height);
}

void SaveScreenshot(const std::string& fileName) {
  CreateScreenBitmap();
  BuildGlyphAtlas();
  RefreshScreen();
  try {
    SaveScreenPicture(fileName);
  } catch (...) {
    ReleaseDisplayBitmaps();
    throw;
  }
  ReleaseDisplayBitmaps();
}
