// Placeholder until the index pages are written.
#include "core/modZ80.h"

int ExecuteIndex() {
  CpuState.r += 1;
  FetchByte();
  return 8;
}

void ExecuteIndexCB(int /*op*/, int /*address*/) {}
