/*
 * Creates, frees and draws on pixel arrays in which pixel (x, y) sits at y * width + x. The
 * drawing calls cut their area to the bitmap before they write, and an area with nothing left
 * draws nothing. The caller owns what CreateBitmap returns and gives it back through
 * ReleaseBitmap.
 */
#include "machine/Bitmap.h"

#include <algorithm>
#include <new>

Bitmap* CreateBitmap(int width, int height) {
  // Sizes a 32-bit count cannot index are refused like a failed allocation.
  if (width <= 0 || height <= 0 || width > 65536 || height > 65536) return nullptr;
  Bitmap* bitmap = new (std::nothrow) Bitmap{width, height, {}};
  if (bitmap == nullptr) return nullptr;
  try {
    // The cast widens the product: 65536 x 65536 would not fit an int. If the pixels cannot be
    // had, the object already made is freed below.
    bitmap->pixels.assign(static_cast<std::size_t>(width) * height, 0);
  } catch (const std::bad_alloc&) {
    delete bitmap;
    return nullptr;
  }
  return bitmap;
}

void ReleaseBitmap(Bitmap*& bitmap) {
  delete bitmap;
  bitmap = nullptr;
}

void FillRectangle(Bitmap& bitmap, int left, int top, int right, int bottom, std::uint32_t colour) {
  left = std::max(left, 0);
  top = std::max(top, 0);
  right = std::min(right, bitmap.width);
  bottom = std::min(bottom, bitmap.height);
  for (int y = top; y < bottom; ++y) {
    std::uint32_t* row = bitmap.pixels.data() + static_cast<std::size_t>(y) * bitmap.width;
    // When right lies before left, std::max makes the range empty instead of running backwards.
    std::fill(row + left, row + std::max(left, right), colour);
  }
}

void SetPixel(Bitmap& bitmap, int x, int y, std::uint32_t colour) {
  if (x < 0 || y < 0 || x >= bitmap.width || y >= bitmap.height) return;
  bitmap.pixels[static_cast<std::size_t>(y) * bitmap.width + x] = colour;
}

void CopyRectangle(const Bitmap& source, int sourceX, int sourceY, Bitmap& target, int targetX,
                   int targetY, int width, int height) {
  // Clip against both bitmaps, moving the other corner along with a clipped one.
  if (sourceX < 0) width += sourceX, targetX -= sourceX, sourceX = 0;
  // With sourceY -3 and height 16, the height becomes 13, targetY moves down 3 and sourceY becomes
  // 0. It is cleared last because the other two steps use it.
  if (sourceY < 0) height += sourceY, targetY -= sourceY, sourceY = 0;
  if (targetX < 0) width += targetX, sourceX -= targetX, targetX = 0;
  if (targetY < 0) height += targetY, sourceY -= targetY, targetY = 0;
  width = std::min({width, source.width - sourceX, target.width - targetX});
  height = std::min({height, source.height - sourceY, target.height - targetY});
  if (width <= 0 || height <= 0) return;
  for (int y = 0; y < height; ++y) {
    const std::uint32_t* from =
        source.pixels.data() + static_cast<std::size_t>(sourceY + y) * source.width + sourceX;
    std::uint32_t* to =
        target.pixels.data() + static_cast<std::size_t>(targetY + y) * target.width + targetX;
    std::copy(from, from + width, to);
  }
}
