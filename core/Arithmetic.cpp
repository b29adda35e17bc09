/*
 * Builds at compile time the lookup tables from which the header's operations take parity and
 * whole sets of flags.
 */
#include "core/Arithmetic.h"

#include <bit>

namespace {

constexpr std::array<std::uint8_t, 256> MakeParityTable() {
  std::array<std::uint8_t, 256> table{};
  for (unsigned v = 0; v < 256; ++v) table[v] = (std::popcount(v) % 2 == 0) ? 1 : 0;
  return table;
}

constexpr std::array<std::uint8_t, 256> MakeSz53pFlags() {
  std::array<std::uint8_t, 256> table{};
  for (unsigned r = 0; r < 256; ++r) {
    // 0xA8 keeps S, 5 and 3 where they already lie in r; r = 0 gives 0x44, zero with even parity.
    table[r] = static_cast<std::uint8_t>((r & 0xA8) | (r == 0 ? 0x40 : 0) |
                                         (std::popcount(r) % 2 == 0 ? 0x04 : 0));
  }
  return table;
}

constexpr std::array<std::array<std::uint8_t, 8>, 256> MakeFlagBooleans() {
  std::array<std::array<std::uint8_t, 8>, 256> table{};
  for (unsigned f = 0; f < 256; ++f) {
    // Bit 7 comes first because SetFlagsByte copies the row onto the record from flagS up: f =
    // 0x41 gives 0,1,0,0,0,0,0,1.
    for (unsigned bit = 0; bit < 8; ++bit) table[f][bit] = (f >> (7 - bit)) & 1;
  }
  return table;
}

}  // namespace

// Constant-initialised, so the table is complete before any instruction runs.
constinit const std::array<std::uint8_t, 256> parityTable = MakeParityTable();
constinit const std::array<std::uint8_t, 256> sz53pFlags = MakeSz53pFlags();
constinit const std::array<std::array<std::uint8_t, 8>, 256> flagBooleans = MakeFlagBooleans();
