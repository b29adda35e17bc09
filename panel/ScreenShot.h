// Pictures of the machine as image files, through Qt's image writer: the display (drawn by
// the window's own display code) and any other 32-bit picture a host tool makes.
// Built only with the window toolkit.
#pragma once

#include <cstdint>
#include <string>

// Writes a width x height picture of 0x00RRGGBB pixels, row by row. Throws FileIoError when
// the file cannot be written.
void SavePicture(const std::string& fileName, const std::uint32_t* pixels, int width, int height);

// Writes the screen bitmap as it stands (the window's, already refreshed). Throws FileIoError.
void SaveScreenPicture(const std::string& fileName);

// For a host without a window: draws the cells as they stand into a screen bitmap of its own
// (create, build the glyph atlas, refresh), writes it, and releases the bitmaps again.
// Throws FileIoError when the file cannot be written.
void SaveScreenshot(const std::string& fileName);
