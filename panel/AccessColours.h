// The access-map colours as the debugger window shows them: the picture's own colours (from
// host/examine/AccessPicture.h, the ones quorb-run --access-png writes) and, for the memory view's
// cells, paler tints of the same hues that black digits stay readable on.
#pragma once

#include <QColor>
#include <cstdint>

#include "host/examine/AccessPicture.h"

// The picture's colour as an opaque 0xFFRRGGBB pixel.
inline std::uint32_t AccessPixel(AccessState state) {
  return 0xFF000000u | AccessColour(state);
}

// A memory cell's background; untouched cells keep the view's own background (invalid colour).
inline QColor AccessCellColour(AccessState state) {
  if (state == AccessState::kUntouched) return {};
  const QColor hue = QColor::fromRgb(AccessPixel(state));
  auto tint = [](int channel) { return channel + (255 - channel) * 3 / 5; };
  return QColor(tint(hue.red()), tint(hue.green()), tint(hue.blue()));
}
