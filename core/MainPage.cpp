// Placeholder until the main page is written: every opcode runs as a 4 T-state NOP.
#include "core/modZ80.h"

std::int32_t Execute(std::int32_t budget) {
  std::int32_t count = 0;
  tStateTotal += budget;
  do {
    FetchByte();
    count += 4;
  } while (budget > count);
  return count;
}
