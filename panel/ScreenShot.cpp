/*
 * Encodes 32-bit pixels into a picture file whose format follows the name. SavePicture picks the
 * format, encodes in memory and then writes; SaveScreenPicture feeds it the present screen bitmap,
 * and SaveScreenshot draws that bitmap first and releases it afterwards. Failures leave as
 * exceptions for the caller to show.
 */
#include "panel/ScreenShot.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageWriter>
#include <QString>
#include <algorithm>
#include <cctype>

#include "machine/Display.h"
#include "machine/FileIoError.h"
#include "machine/HostFiles.h"
#include "machine/HostPath.h"

namespace {

// The extension of the last part of the name, in lower case; "" for none (".profile" has
// none: a leading dot starts a hidden name).
std::string Extension(const std::string& fileName) {
  const std::string path = HostPath(fileName);
  const std::size_t slash = path.find_last_of('/');
  const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  // Sought in the last part of the path, so a dot in a folder name does not count: shots.d/screen
  // has no extension, and a.b.PNG gives png.
  const std::size_t dot = base.find_last_of('.');
  if (dot == std::string::npos || dot == 0) return "";
  std::string extension = base.substr(dot + 1);
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension;
}

}  // namespace

// An empty result means that Qt has no writer for the extension; a name without one, or ending in
// a dot, gives png.
std::string PictureFormat(const std::string& fileName) {
  const std::string extension = Extension(fileName);
  if (extension.empty()) return "png";
  const QList<QByteArray> formats = QImageWriter::supportedImageFormats();
  return formats.contains(QByteArray::fromStdString(extension)) ? extension : "";
}

std::string PictureFormatList() {
  std::string list;
  for (const QByteArray& format : QImageWriter::supportedImageFormats()) {
    if (!list.empty()) list += ", ";
    list += format.toStdString();
  }
  return list;
}

void SavePicture(const std::string& fileName, const std::uint32_t* pixels, int width, int height) {
  const std::string format = PictureFormat(fileName);
  if (format.empty()) {
    throw FileIoError(fileName, "no picture format for this name (known: " + PictureFormatList() +
                                    "; none: png)");
  }
  // The image uses the caller's pixels without a copy, so they must stay valid until the encoding
  // is done. Rows have no padding: a width of 512 makes 2048 bytes a line.
  const QImage picture(reinterpret_cast<const uchar*>(pixels), width, height,
                       width * static_cast<int>(sizeof(std::uint32_t)), QImage::Format_RGB32);
  // The whole picture is encoded before the file is touched, so a failed encoding leaves an
  // existing file as it was.
  QByteArray bytes;
  {
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, QByteArray::fromStdString(format));
    if (!writer.write(picture)) throw FileIoError(fileName, writer.errorString().toStdString());
  }
  WriteFileAnew(HostPath(fileName), fileName, bytes.constData(),
                static_cast<std::size_t>(bytes.size()));
}

void SaveScreenPicture(const std::string& fileName) {
  if (screenBitmap == nullptr) throw FileIoError(fileName, "no screen bitmap to save");
  SavePicture(fileName, screenBitmap->pixels.data(), screenBitmap->width, screenBitmap->height);
}

// Creates and releases the same bitmaps as FormCreate and FormDestroy, so it is not for use while
// a window shows them.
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
