// The character display: 64 x 16 cells of 8 x 16 pixels turned into a 512 x 256 picture.
//
// The window calls CreateScreenBitmap and BuildGlyphAtlas once while it is created, and
// RefreshScreen after every run tick, Step and Reset; ReleaseDisplayBitmaps when it is
// destroyed. RefreshScreen copies the glyph of every cell that changed since it was last drawn
// from the atlas into the screen bitmap, then asks the host to repaint through
// screenInvalidateHook. videoShadow is zero at program start and never cleared, so a cell
// still holding 0 is never drawn. Either bitmap may be absent (null) when it could not be
// created: nothing is drawn into or from it, and nothing else changes.
#pragma once

#include <cstdint>

#include "machine/Bitmap.h"
#include "machine/MemoryBus.h"

constexpr int kScreenWidth = 512;
constexpr int kScreenHeight = 256;
constexpr int kCellWidth = 8;
constexpr int kCellHeight = 16;
constexpr int kScreenColumns = 64;
constexpr int kGlyphCount = 512;  // 0..255 mosaic, 256..511 font codes 0..255
constexpr int kFontGlyphBase = 256;
constexpr std::uint32_t glyphColour = 0xFFC0FFC0;  // red 192, green 255, blue 192
constexpr std::uint32_t kUnlitColour = 0xFF000000;

extern std::uint16_t videoShadow[kVideoCellCount];  // each cell's value as last drawn
extern Bitmap* screenBitmap;                        // 512 x 256
extern Bitmap* glyphAtlas;                          // 8 x 8192: glyph g at rows 16g..16g+15

// Called at the end of every RefreshScreen, whether or not a cell changed. Null: nothing.
using ScreenInvalidateHook = void (*)();
extern ScreenInvalidateHook screenInvalidateHook;

// A mosaic glyph is 2 x 4 blocks of 4 x 4 pixels, one bit each: 0x02 0x01 on the top row of
// blocks, then 0x08 0x04, 0x20 0x10, 0x80 0x40 (left block first).
inline int MosaicBit(int x, int y) {
  return 1 << (2 * (y / 4) + (x < 4 ? 1 : 0));
}

// Replaces any screen bitmap with a black one.
void CreateScreenBitmap();
// Replaces any atlas with all 512 glyphs, drawn pixel by pixel in glyphColour on black.
void BuildGlyphAtlas();
// Copies glyph 0..511 to cell (column 0..63, row 0..15) of the screen bitmap.
void DrawCell(int column, int row, int glyph);
void RefreshScreen();
// Draws every cell, changed or not, records each in videoShadow, then calls the repaint hook:
// for a host that has replaced the cells wholesale (a restored snapshot), whose picture and
// shadow need not match them any more.
void RedrawScreen();
// The atlas first, then the screen bitmap.
void ReleaseDisplayBitmaps();
