/*
 * Renders the glyphs once into an atlas one glyph wide, then copies them as blocks to the cells
 * whose value is new. RefreshScreen and RedrawScreen share the loop that compares cells with
 * videoShadow and updates it. Both bitmaps should exist before that loop runs, because a cell is
 * recorded as drawn even when a bitmap is absent.
 */
#include "machine/Display.h"

#include "machine/FontTable.h"

std::uint16_t videoShadow[kVideoCellCount];
Bitmap* screenBitmap = nullptr;
Bitmap* glyphAtlas = nullptr;
ScreenInvalidateHook screenInvalidateHook = nullptr;

void CreateScreenBitmap() {
  ReleaseBitmap(screenBitmap);
  screenBitmap = CreateBitmap(kScreenWidth, kScreenHeight);
  if (screenBitmap != nullptr) {
    // New pixels are 0, which lacks the 0xFF top byte of kUnlitColour.
    FillRectangle(*screenBitmap, 0, 0, kScreenWidth, kScreenHeight, kUnlitColour);
  }
}

void BuildGlyphAtlas() {
  ReleaseBitmap(glyphAtlas);
  glyphAtlas = CreateBitmap(kCellWidth, kGlyphCount * kCellHeight);
  if (glyphAtlas == nullptr) return;
  Bitmap& atlas = *glyphAtlas;
  FillRectangle(atlas, 0, 0, kCellWidth, kGlyphCount * kCellHeight, kUnlitColour);
  for (int g = 0; g < 256; ++g) {
    for (int y = 0; y < kCellHeight; ++y) {
      for (int x = 0; x < kCellWidth; ++x) {
        // The glyph number is itself the block pattern: 0x03 lights both blocks of the top row.
        if (g & MosaicBit(x, y)) SetPixel(atlas, x, kCellHeight * g + y, glyphColour);
      }
    }
  }
  // Each 8-pixel-high font row is shown twice so a character fills the 16-row cell.
  for (int c = 0; c < kFontCodeCount; ++c) {
    for (int y = 0; y < kCellHeight; ++y) {
      // Cell rows 6 and 7 both show font byte 3.
      const int bits = fontTable[c][y / 2];
      for (int x = 0; x < kCellWidth; ++x) {
        // Bit 7 is the leftmost pixel.
        if (bits & (0x80 >> x)) {
          SetPixel(atlas, x, kCellHeight * (kFontGlyphBase + c) + y, glyphColour);
        }
      }
    }
  }
}

void DrawCell(int column, int row, int glyph) {
  if (glyphAtlas == nullptr || screenBitmap == nullptr) return;
  CopyRectangle(*glyphAtlas, 0, kCellHeight * glyph, *screenBitmap, kCellWidth * column,
                kCellHeight * row, kCellWidth, kCellHeight);
}

namespace {

// Draws each cell that differs from its shadow (every cell when all is set), records it in
// videoShadow, then calls the repaint hook.
void DrawCells(bool all) {
  for (int n = 0; n < kVideoCellCount; ++n) {
    if (all || videoCells[n] != videoShadow[n]) {
      videoShadow[n] = videoCells[n];
      // Cell 130 falls at column 2, row 2.
      DrawCell(n % kScreenColumns, n / kScreenColumns, videoShadow[n]);
    }
  }
  if (screenInvalidateHook != nullptr) screenInvalidateHook();
}

}  // namespace

void RefreshScreen() {
  DrawCells(false);
}

void RedrawScreen() {
  DrawCells(true);
}

void ReleaseDisplayBitmaps() {
  ReleaseBitmap(glyphAtlas);
  ReleaseBitmap(screenBitmap);
}
