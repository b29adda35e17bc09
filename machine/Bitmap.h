// Off-screen bitmaps of the machine's own, 32 bits a pixel, so the display renders (and can be
// tested) without a window toolkit. A pixel is 0xFFRRGGBB: the window wraps the rows as they
// stand, without conversion, as an RGB32 image.
//
// Callers: the character display (screen bitmap and glyph atlas) and whoever shows or saves
// the picture. A bitmap that cannot be allocated is simply absent (null); every drawing
// operation clips to the bitmap, so no call ever touches memory outside it.
#pragma once

#include <cstdint>
#include <vector>

struct Bitmap {
  int width;
  int height;
  std::vector<std::uint32_t> pixels;  // row by row from the top, width pixels a row
};

// A new bitmap of the given size, every pixel 0; null when it cannot be allocated.
Bitmap* CreateBitmap(int width, int height);
// Frees the bitmap (null is fine) and leaves the pointer null.
void ReleaseBitmap(Bitmap*& bitmap);

// Fills (left, top)-(right, bottom), right and bottom edges exclusive.
void FillRectangle(Bitmap& bitmap, int left, int top, int right, int bottom, std::uint32_t colour);
void SetPixel(Bitmap& bitmap, int x, int y, std::uint32_t colour);
inline std::uint32_t GetPixel(const Bitmap& bitmap, int x, int y) {
  return bitmap.pixels[static_cast<std::size_t>(y) * bitmap.width + x];
}
// Plain source copy of a width x height block: no blending, no scaling.
void CopyRectangle(const Bitmap& source, int sourceX, int sourceY, Bitmap& target, int targetX,
                   int targetY, int width, int height);
