// The character display: glyphs in the atlas, and the refresh that copies only changed cells
// into the screen bitmap.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "TestMachine.h"
#include "machine/Display.h"
#include "machine/FontTable.h"
#include "machine/MemoryBus.h"

namespace {

constexpr std::uint32_t kMarker = 0xFF123456;  // painted where a cell must not be redrawn

int invalidateCount = 0;
void CountInvalidate() {
  ++invalidateCount;
}

// Glyph g of the atlas as 16 strings of 8 characters, '#' lit and '.' unlit.
std::string AtlasGlyph(int glyph) {
  std::string rows;
  for (int y = 0; y < kCellHeight; ++y) {
    for (int x = 0; x < kCellWidth; ++x) {
      const std::uint32_t pixel = GetPixel(*glyphAtlas, x, kCellHeight * glyph + y);
      EXPECT_TRUE(pixel == glyphColour || pixel == kUnlitColour) << std::hex << pixel;
      rows += pixel == glyphColour ? '#' : '.';
    }
    rows += '\n';
  }
  return rows;
}

// Cell (column, row) of the screen bitmap in the same form; marker pixels show as 'm'.
std::string ScreenCell(int column, int row) {
  std::string rows;
  for (int y = 0; y < kCellHeight; ++y) {
    for (int x = 0; x < kCellWidth; ++x) {
      const std::uint32_t pixel =
          GetPixel(*screenBitmap, kCellWidth * column + x, kCellHeight * row + y);
      rows += pixel == glyphColour ? '#' : pixel == kMarker ? 'm' : '.';
    }
    rows += '\n';
  }
  return rows;
}

std::string Repeat(const std::string& row, int times) {
  std::string rows;
  for (int i = 0; i < times; ++i) rows += row + "\n";
  return rows;
}

class DisplayTest : public TestMachine {
 protected:
  void SetUp() override {
    TestMachine::SetUp();
    std::memset(videoShadow, 0, sizeof videoShadow);
    CreateScreenBitmap();
    BuildGlyphAtlas();
    invalidateCount = 0;
    screenInvalidateHook = CountInvalidate;
  }
  void TearDown() override {
    screenInvalidateHook = nullptr;
    ReleaseDisplayBitmaps();
    TestMachine::TearDown();
  }

  static void PaintMarker(int column, int row) {
    FillRectangle(*screenBitmap, kCellWidth * column, kCellHeight * row,
                  kCellWidth * column + kCellWidth, kCellHeight * row + kCellHeight, kMarker);
  }
};

TEST_F(DisplayTest, MosaicGlyphsLightTheirBlocks) {
  const std::string left = Repeat("####....", 4);
  const std::string right = Repeat("....####", 4);
  const std::string both = Repeat("########", 4);
  const std::string none = Repeat("........", 4);
  struct Case {
    int glyph;
    std::string rows;
  };
  const Case cases[] = {
      {0x00, none + none + none + none},  {0x55, right + right + right + right},
      {0xAA, left + left + left + left},  {0x0F, both + both + none + none},
      {0xFF, both + both + both + both},  {0x02, left + none + none + none},
      {0x01, right + none + none + none}, {0x80, none + none + none + left},
      {0x24, none + right + left + none},
  };
  for (const Case& c : cases) EXPECT_EQ(AtlasGlyph(c.glyph), c.rows) << "mosaic " << c.glyph;
}

TEST_F(DisplayTest, FontGlyphsDoubleEveryRowWithBit7Leftmost) {
  // Capital A: 10 28 44 44 7C 44 44 00.
  const std::string capitalA = Repeat("...#....", 2) + Repeat("..#.#...", 2) +
                               Repeat(".#...#..", 4) + Repeat(".#####..", 2) +
                               Repeat(".#...#..", 4) + Repeat("........", 2);
  EXPECT_EQ(AtlasGlyph(kFontGlyphBase + 0x01), capitalA);
  // Small g has its descender on pixel rows 14 and 15 (byte 7 = 0x38).
  const std::string smallG = AtlasGlyph(kFontGlyphBase + 0x47);
  EXPECT_EQ(smallG.substr(14 * 9), Repeat("..###...", 2));
  EXPECT_EQ(AtlasGlyph(kFontGlyphBase + 0xA0), Repeat("########", 16));
  EXPECT_EQ(AtlasGlyph(kFontGlyphBase + 0xFF), Repeat("########", 16));
  EXPECT_EQ(AtlasGlyph(kFontGlyphBase + 0x60), Repeat("........", 16));
  EXPECT_EQ(AtlasGlyph(kFontGlyphBase + 0x9F), Repeat("........", 16));
}

TEST_F(DisplayTest, NoGlyphSpillsIntoItsNeighbour) {
  // Byte 8 of a solid entry is 0xFF, and mosaic 0xFF is solid: were a ninth font row or a
  // seventeenth pixel row drawn, the blank glyph after them would show it.
  EXPECT_EQ(fontTable[0xA0][8], 0xFF);
  EXPECT_EQ(AtlasGlyph(kFontGlyphBase + 0x00), Repeat("........", 16));
  EXPECT_EQ(AtlasGlyph(kFontGlyphBase + 0x9F), Repeat("........", 16));
}

TEST_F(DisplayTest, StartsBlackAndNeverDrawsACellStillAtZero) {
  for (const std::uint32_t pixel : screenBitmap->pixels) ASSERT_EQ(pixel, kUnlitColour);
  PaintMarker(0, 0);
  PokeByte(kMosaicWindowStart, 0x00);  // mosaic 0 is what the shadow already holds
  RefreshScreen();
  EXPECT_EQ(ScreenCell(0, 0), Repeat("mmmmmmmm", 16));
}

TEST_F(DisplayTest, RefreshDrawsWritesThroughBothWindows) {
  PokeByte(0x0C00, 0x01);  // font window: capital A, top-left cell
  PokeByte(0x1041, 0x0F);  // mosaic window: top half of column 1, row 1
  PaintMarker(2, 0);
  PokeByte(0x0C02, 0x00);  // font window: 0 becomes 256, the blank font glyph, and is drawn
  RefreshScreen();
  EXPECT_EQ(ScreenCell(0, 0), AtlasGlyph(kFontGlyphBase + 0x01));
  EXPECT_EQ(ScreenCell(1, 1), Repeat("########", 8) + Repeat("........", 8));
  EXPECT_EQ(ScreenCell(2, 0), Repeat("........", 16));
  EXPECT_EQ(videoShadow[0x041], 0x0F);
  EXPECT_EQ(videoShadow[0x002], 256);
  // Nothing outside the two cells was touched.
  EXPECT_EQ(GetPixel(*screenBitmap, 16, 16), kUnlitColour);
  EXPECT_EQ(GetPixel(*screenBitmap, 511, 255), kUnlitColour);
}

TEST_F(DisplayTest, LastCellOfTheScreenLandsBottomRight) {
  PokeByte(0x13FF, 0xFF);
  RefreshScreen();
  EXPECT_EQ(ScreenCell(63, 15), Repeat("########", 16));
  EXPECT_EQ(GetPixel(*screenBitmap, 503, 239), kUnlitColour);
}

TEST_F(DisplayTest, OnlyCellsThatDifferFromTheirShadowAreDrawn) {
  PokeByte(0x0C05, 0x01);
  RefreshScreen();
  PaintMarker(5, 0);
  PaintMarker(6, 0);
  PaintMarker(7, 0);
  PokeByte(0x0C05, 0x01);  // rewritten with the value it shows: not drawn again
  PokeByte(0x0C06, 0x02);  // written twice: drawn once, with the last value
  PokeByte(0x0C06, 0x03);
  PokeByte(0x0C07, 0x04);  // new value, then back to the old one: not drawn
  PokeByte(0x1007, 0x00);
  RefreshScreen();
  EXPECT_EQ(ScreenCell(5, 0), Repeat("mmmmmmmm", 16));
  EXPECT_EQ(ScreenCell(6, 0), AtlasGlyph(kFontGlyphBase + 0x03));
  EXPECT_EQ(ScreenCell(7, 0), Repeat("mmmmmmmm", 16));
  // A reset of the processor does not clear the picture or the shadow.
  ResetCpu();
  RefreshScreen();
  EXPECT_EQ(ScreenCell(6, 0), AtlasGlyph(kFontGlyphBase + 0x03));
}

TEST_F(DisplayTest, EveryRefreshAsksForARepaint) {
  RefreshScreen();
  RefreshScreen();
  EXPECT_EQ(invalidateCount, 2);
  PokeByte(0x0C00, 0x01);
  RefreshScreen();
  EXPECT_EQ(invalidateCount, 3);
}

TEST_F(DisplayTest, AbsentBitmapsDrawNothingButTheShadowFollows) {
  ReleaseBitmap(glyphAtlas);
  PokeByte(0x0C00, 0x01);
  RefreshScreen();
  EXPECT_EQ(videoShadow[0], 0x101);
  EXPECT_EQ(ScreenCell(0, 0), Repeat("........", 16));
  EXPECT_EQ(invalidateCount, 1);

  ReleaseBitmap(screenBitmap);
  BuildGlyphAtlas();
  PokeByte(0x0C01, 0x01);
  RefreshScreen();  // no screen: nothing to draw into, and no fault
  EXPECT_EQ(videoShadow[1], 0x101);
  DrawCell(63, 15, 511);
}

TEST(BitmapTest, ASizeThatCannotBeAllocatedLeavesTheBitmapAbsent) {
  EXPECT_EQ(CreateBitmap(1 << 20, 1 << 20), nullptr);
  EXPECT_EQ(CreateBitmap(0, 16), nullptr);
}

TEST(BitmapTest, CopiesAndFillsClipToTheBitmaps) {
  Bitmap* source = CreateBitmap(4, 4);
  Bitmap* target = CreateBitmap(4, 4);
  ASSERT_NE(source, nullptr);
  ASSERT_NE(target, nullptr);
  FillRectangle(*source, -2, -2, 10, 10, 7);
  FillRectangle(*target, 0, 0, 4, 4, 1);
  CopyRectangle(*source, 0, 0, *target, 2, 3, 4, 4);  // only a 2 x 1 corner fits
  int copied = 0;
  for (const std::uint32_t pixel : target->pixels) copied += pixel == 7;
  EXPECT_EQ(copied, 2);
  EXPECT_EQ(GetPixel(*target, 3, 3), 7u);
  EXPECT_EQ(GetPixel(*target, 1, 3), 1u);
  SetPixel(*target, 4, 0, 9);  // outside: ignored
  SetPixel(*target, 0, -1, 9);
  for (const std::uint32_t pixel : target->pixels) EXPECT_NE(pixel, 9u);
  ReleaseBitmap(source);
  ReleaseBitmap(target);
  EXPECT_EQ(source, nullptr);
}

}  // namespace
