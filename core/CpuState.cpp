#include "core/CpuState.h"

#include <cstring>

CpuRecord CpuState;
std::int32_t tStateTotal = 0;
RegisterDisplayHook registerDisplayHook = nullptr;
CpuResetHook cpuResetHook = nullptr;

void ExAF() {
  ExAF(CpuState);
}

void Exx() {
  Exx(CpuState);
}

namespace {

void ZeroMainSet() {
  CpuState.a = 0;
  UnpackFlags(0);
  SetBC(0);
  CpuState.de = 0;
  CpuState.hl = 0;
}

}  // namespace

void ResetCpu() {
  std::memset(writeMap, 0, sizeof writeMap);
  std::memset(readMap, 0, sizeof readMap);
  CpuState.pc = 0;
  CpuState.sp = 0;
  ZeroMainSet();
  // The zeroed main set is swapped into the alternates, then zeroed again.
  Exx();
  ExAF();
  ZeroMainSet();
  CpuState.ix = 0;
  CpuState.iy = 0;
  // R reads 0x80 after a reset: bit 7 comes from rBit7, the counter starts at 0.
  CpuState.rBit7 = 0x80;
  CpuState.r = 0;
  CpuState.i = 0;
  CpuState.iff1 = 0;
  CpuState.iff2 = 0;
  CpuState.im = 0;
  if (cpuResetHook != nullptr) cpuResetHook();
  if (registerDisplayHook != nullptr) registerDisplayHook();
}
