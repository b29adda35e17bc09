// Placeholder until the extended page is written.
#include "core/modZ80.h"

int ExecuteED() {
  CpuState.r += 1;
  FetchByte();
  return 8;
}
