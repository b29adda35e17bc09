/*
 * Colours addresses by the T-states profiled there. Heat scales a count to between 0 and 1 and
 * HeatColour maps that to a pixel; DrawHeatPicture fetches the hottest count once, so all pixels
 * share one scale. HeatText gives the exact counts behind a pixel.
 */
#include "host/profile/HeatPicture.h"

#include <algorithm>
#include <cmath>

#include "host/examine/AccessPicture.h"
#include "host/examine/AddressText.h"
#include "host/profile/Profile.h"
#include "machine/HexText.h"

double Heat(std::uint64_t tStates, std::uint64_t hottest) {
  if (tStates == 0 || hottest == 0) return 0.0;
  // Every instruction takes 4 T-states or more: one instruction is the coolest that shows.
  const double least = std::log(4.0);
  // At least 5 keeps this above log 4, so the division below is never by zero.
  const double most = std::log(static_cast<double>(std::max<std::uint64_t>(hottest, 5)));
  const double heat =
      (std::log(static_cast<double>(std::max<std::uint64_t>(tStates, 4))) - least) / (most - least);
  // With a hottest count of 4096, 128 T-states lie halfway on the log scale and give 0.05 + 0.95 *
  // 0.5 = 0.525.
  return std::clamp(0.05 + 0.95 * heat, 0.05, 1.0);
}

std::uint32_t HeatColour(double heat) {
  // Red rises first, then green, then blue: dark red, orange, yellow, white.
  const auto channel = [heat](double from, double to) {
    const double level = std::clamp((heat - from) / (to - from), 0.0, 1.0);
    return static_cast<std::uint32_t>(std::lround(level * 255.0));
  };
  // The coolest heat, 0.05, gives a red of only 0x20, so the floor lifts it to 0x50.
  const std::uint32_t red = std::max<std::uint32_t>(channel(0.0, 0.4), 0x50);
  return (red << 16) | (channel(0.35, 0.8) << 8) | channel(0.75, 1.0);
}

void DrawHeatPicture(std::uint32_t* pixels) {
  const std::uint64_t hottest = ProfileHottestTStates();
  const std::uint32_t untouched = AccessColour(AccessState::kUntouched);
  for (int address = 0; address < kAccessPicturePixels; ++address) {
    const std::uint64_t tStates = ProfileTStatesAt(address);
    // Zero needs its own case, because HeatColour(0) is dark red.
    pixels[address] = tStates == 0 ? untouched : HeatColour(Heat(tStates, hottest));
  }
}

std::string HeatText(int address) {
  address &= 0xFFFF;
  const std::string name = LabelOfAddress(address, 0xFFFF);
  return HexText(address, 4) + (name.empty() ? "" : " " + name) + ": " +
         std::to_string(ProfileTStatesAt(address)) + " T-states, " +
         std::to_string(ProfileInstructionsAt(address)) + " instructions";
}
