#include "core/Arithmetic.h"

#include <bit>

namespace {

constexpr std::array<std::uint8_t, 256> MakeParityTable() {
  std::array<std::uint8_t, 256> table{};
  for (unsigned v = 0; v < 256; ++v) table[v] = (std::popcount(v) % 2 == 0) ? 1 : 0;
  return table;
}

}  // namespace

// Constant-initialised, so the table is complete before any instruction runs.
constinit const std::array<std::uint8_t, 256> parityTable = MakeParityTable();
