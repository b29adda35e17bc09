// The headless runner's picture of the display: draws the cells as they stand through the
// window's own display code (screen bitmap, glyph atlas, refresh) and writes the 512 x 256
// screen bitmap as a PNG. Built only with the window toolkit, whose image writer it uses.
#pragma once

#include <string>

// Throws FileIoError when the file cannot be written.
void SaveScreenshot(const std::string& fileName);
