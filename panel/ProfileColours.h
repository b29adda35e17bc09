// The profile's hot/cold tint of the debugger listing's lines: a line whose instruction ran
// is tinted from a pale blue (the least any address ran, one instruction) to a pale red (the
// hottest address), on the heat map's log scale (host/profile/HeatPicture.h); a line that never ran
// keeps the list's background, so black text stays readable on every line.
#pragma once

#include <QColor>
#include <cstdint>

#include "host/profile/HeatPicture.h"
#include "host/profile/Profile.h"

// Invalid where nothing ran.
inline QColor ListingHeatColour(int address, std::uint64_t hottest) {
  const double heat = Heat(ProfileTStatesAt(address), hottest);
  if (heat <= 0.0) return {};
  const QColor cold(0xDC, 0xE8, 0xFF);
  const QColor hot(0xFF, 0xA8, 0x90);
  const auto mix = [heat](int from, int to) {
    return from + static_cast<int>((to - from) * heat + 0.5);
  };
  return QColor(mix(cold.red(), hot.red()), mix(cold.green(), hot.green()),
                mix(cold.blue(), hot.blue()));
}
