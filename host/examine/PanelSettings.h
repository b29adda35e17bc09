// The front panel's settings as a freshly opened window has them, for every host: the three
// file names of the Config page and the numbers of the speed slider. The window sets its
// controls from these, and quorb-run, snapshots and the benchmarks take their defaults and
// bounds from here, so none of them can disagree with the window.
#pragma once

#include <algorithm>
#include <cstdint>

// The Config page's boxes at start; a backslash is read as a folder separator.
constexpr const char* kDefaultRomFileName = ".\\rom.bin";       // firmware image, at 0x0000
constexpr const char* kDefaultProgramFileName = ".\\code.bin";  // program image, at 0xC000
constexpr const char* kDefaultDbgFileName = ".\\dbg.txt";       // SaveData's access map

// The speed slider. Each run-timer tick (every 10 ms) hands Execute kBudgetBase minus the
// slider's position in T-states: its top end, the minimum, gives the largest budget; its
// bottom end, the maximum, a budget of 0, with which Execute still runs one instruction.
constexpr std::int32_t kSliderMinimum = 1000;
constexpr std::int32_t kSliderMaximum = 200000;
constexpr std::int32_t kSliderStart = 170000;
constexpr std::int32_t kBudgetBase = 200000;

constexpr std::int32_t TickBudget(std::int32_t sliderPosition) {
  return kBudgetBase - sliderPosition;
}

// The slider position that gives `budget` (any 32-bit budget), kept within the slider.
constexpr std::int32_t SliderPositionFor(std::int32_t budget) {
  return static_cast<std::int32_t>(std::clamp<long long>(
      static_cast<long long>(kBudgetBase) - budget, kSliderMinimum, kSliderMaximum));
}

// At 100 ticks a second: 30,000 T-states a tick (3 MHz) at the start position, 199,000
// (19.9 MHz) at the top.
constexpr std::int32_t kStartBudget = TickBudget(kSliderStart);
constexpr std::int32_t kTopBudget = TickBudget(kSliderMinimum);
