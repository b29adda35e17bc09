#include "host/TickReplay.h"

#include "core/modZ80.h"
#include "host/DebugMemory.h"

namespace {

constexpr int kHalt = 0x76;

void AddToTotal(std::int64_t amount) {
  // The speed display's sum wraps like the 32-bit counter it is, as Execute's does.
  tStateTotal = static_cast<std::int32_t>(static_cast<std::uint32_t>(tStateTotal) +
                                          static_cast<std::uint32_t>(amount));
}

}  // namespace

// Execute(1) runs exactly one instruction, except that a HALT idles until its slice is used;
// handed the rest of the tick's budget it idles exactly as long as inside the whole tick. A
// DD/FD prefix before 76 is an unknown opcode, not a HALT, so the byte at PC tells.
std::int32_t ReplayInstruction(std::int32_t budget, std::int32_t done) {
  if (TickEnded(budget, done)) return done;
  const std::int64_t remaining = static_cast<std::int64_t>(budget) - done;
  const std::int32_t slice =
      DebugPeekByte(CpuState.pc) == kHalt ? static_cast<std::int32_t>(remaining) : 1;
  const std::int32_t ran = Execute(slice);
  AddToTotal(static_cast<std::int64_t>(ran) - slice);  // Execute added the slice
  const std::int64_t count = static_cast<std::int64_t>(done) + ran;
  if (TickEnded(budget, static_cast<std::int32_t>(count))) AddToTotal(budget - count);
  return static_cast<std::int32_t>(count);
}

std::int32_t ReplayTickTo(std::int32_t budget, std::int32_t done, std::int32_t until) {
  std::int32_t count = done;
  while (count < until) {
    const std::int32_t next = ReplayInstruction(budget, count);
    if (next == count) break;
    count = next;
  }
  return count;
}
