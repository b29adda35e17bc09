/*
 * Runs one CB-page instruction on the global CpuState, returning its T-states.
 */
#include "core/BitPage.h"

#include "core/modZ80.h"

int ExecuteCB() {
  return BitPage(CpuState);
}
