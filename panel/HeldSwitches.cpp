/*
 * Keeps one flag for each pair of switch and holder, and turns the flags into latch bytes in
 * machine memory on request. Noting a hold changes a flag alone.
 */
#include "panel/HeldSwitches.h"

#include <cstdint>

#include "machine/MemoryBus.h"

namespace {

constexpr int kSwitches = 3;
constexpr int kHolders = 2;
bool held[kSwitches][kHolders] = {};

struct Latch {
  int address;
  std::uint8_t heldValue;
};
// Indexed by the Switch value, so the rows must stay in the enum's order: Fire, Left, Right.
constexpr Latch kLatches[kSwitches] = {
    {kFireLatch, kFireHeld}, {kLeftLatch, kLeftHeld}, {kRightLatch, kRightHeld}};

}  // namespace

void NoteSwitchHeld(Switch which, SwitchHolder by, bool isHeld) {
  held[static_cast<int>(which)][static_cast<int>(by)] = isHeld;
}

bool SwitchHeldBy(Switch which, SwitchHolder by) {
  return held[static_cast<int>(which)][static_cast<int>(by)];
}

bool SwitchHeld(Switch which) {
  return SwitchHeldBy(which, SwitchHolder::Mouse) || SwitchHeldBy(which, SwitchHolder::Keys);
}

// With Left alone held, its latch gets kLeftHeld and the other two get kLatchIdle.
void RestoreHeldSwitches() {
  for (int i = 0; i < kSwitches; ++i) {
    memory[kLatches[i].address] =
        SwitchHeld(static_cast<Switch>(i)) ? kLatches[i].heldValue : kLatchIdle;
  }
}

void ReapplyHeldSwitches() {
  for (int i = 0; i < kSwitches; ++i) {
    if (SwitchHeld(static_cast<Switch>(i))) memory[kLatches[i].address] = kLatches[i].heldValue;
  }
}

void ForgetHeldSwitches() {
  for (auto& holders : held) {
    for (bool& h : holders) h = false;
  }
}
