// The colours of the four access-map states, shared by the debugger's memory view, its
// legend and its access-map picture so the three always agree. A state is what readMap and
// writeMap say about one address since the last reset.
#pragma once

#include <QColor>
#include <cstdint>

#include "machine/MemoryBus.h"

enum class AccessState { kUntouched = 0, kRead = 1, kWritten = 2, kBoth = 3 };

inline AccessState AccessStateOf(int address) {
  address &= 0xFFFF;
  return static_cast<AccessState>((readMap[address] != 0 ? 1 : 0) |
                                  (writeMap[address] != 0 ? 2 : 0));
}

// As 0xAARRGGBB: untouched dark grey, read green, written red, both amber.
inline std::uint32_t AccessRgb(AccessState state) {
  static constexpr std::uint32_t kRgb[4] = {0xFF303030, 0xFF2EA043, 0xFFD03030, 0xFFE0A000};
  return kRgb[static_cast<int>(state)];
}

// The memory view's cell backgrounds: the same hues, pale enough to read black digits on.
inline QColor AccessCellColour(AccessState state) {
  static const QColor kCell[4] = {QColor(), QColor(0xB8, 0xE8, 0xC0), QColor(0xF4, 0xB8, 0xB8),
                                  QColor(0xF8, 0xDC, 0x90)};
  return kCell[static_cast<int>(state)];
}

inline const char* AccessStateName(AccessState state) {
  static const char* const kNames[4] = {"untouched", "read", "written", "read and written"};
  return kNames[static_cast<int>(state)];
}
