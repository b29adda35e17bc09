// The machine's character set: 256 glyphs of 8 x 8 pixels, read by the display when it builds
// its glyph atlas. 0x00-0x5F are letters, digits and signs (0x01-0x1A the capitals, 0x41-0x5A
// the small letters, where the typed-key mapping puts them), 0x60-0x9F blank, 0xA0-0xFF solid.
#pragma once

#include <cstdint>

constexpr int kFontCodeCount = 256;
constexpr int kFontEntryBytes = 9;  // bytes 0-7 are the glyph's rows; byte 8 is never drawn

extern const std::uint8_t fontTable[kFontCodeCount][kFontEntryBytes];
