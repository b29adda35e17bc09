// Pictures of the machine as image files, through Qt's image writer: the display (drawn by
// the window's own display code) and any other 32-bit picture a host tool makes.
// Built only with the window toolkit.
//
// The name's extension picks the format (shot.jpg a JPEG, shot.bmp a BMP; any case); a name
// without one is a PNG; a backslash in the name is a folder separator (machine/HostPath.h).
// The picture is encoded first and then written through machine/HostFiles.h, so a FIFO with
// no reader fails at once, one whose reader stops reading fails as stalled, and a write that
// fails, at close too (a full disk), is an error with the system's description.
#pragma once

#include <cstdint>
#include <string>

// The format Qt writes for this name ("png", "jpg", ...), or "" when it writes none of that
// kind.
std::string PictureFormat(const std::string& fileName);

// The extensions PictureFormat knows, for messages: "bmp, jpeg, jpg, png, ...".
std::string PictureFormatList();

// Writes a width x height picture of 0x00RRGGBB pixels, row by row. Throws FileIoError when
// the name asks for a format Qt cannot write or the file cannot be written completely.
void SavePicture(const std::string& fileName, const std::uint32_t* pixels, int width, int height);

// Writes the screen bitmap as it stands (the window's, already refreshed). Throws FileIoError.
void SaveScreenPicture(const std::string& fileName);

// For a host without a window: draws the cells as they stand into a screen bitmap of its own
// (create, build the glyph atlas, refresh), writes it, and releases the bitmaps again.
// Throws FileIoError when the file cannot be written.
void SaveScreenshot(const std::string& fileName);
