// Placeholder until the bit-operation page is written.
#include "core/modZ80.h"

int ExecuteCB() {
  CpuState.r += 1;
  FetchByte();
  return 8;
}
