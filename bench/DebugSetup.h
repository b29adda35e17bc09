// What a debugging session sets, for the benchmarks of the checked run tick and the callgrind
// run: for the image loaded (and reset), with everything in use and nothing stopping it.
//
//   breakpoints   one never reached (FFFF), and one with a condition that never holds at an
//                 address the program reaches about once in 500 instructions, so the run
//                 stops there and evaluates it that often, as a breakpoint in a routine the
//                 program calls now and then would
//   watchpoints   a write watch and a read watch on 256-byte blocks the program never touches,
//                 and the key port
//   call stack    kept
//
// It finds the address and the blocks by running the image 20 ticks, profiled (two rounds of
// the suite's three programs), then loads the image again. ClearDebugging takes it all away.
#pragma once

#include <cstdint>
#include <cstring>

#include "bench/BenchPrograms.h"
#include "core/modZ80.h"
#include "host/debug/BreakpointRunner.h"
#include "host/debug/CallStack.h"
#include "host/debug/CheckedRun.h"
#include "host/debug/DebugPoints.h"
#include "machine/ImageFiles.h"
#include "machine/MemoryBus.h"

inline void LoadBenchImage(const char* image) {
  std::memset(memory, 0, sizeof memory);
  std::memset(videoCells, 0, sizeof videoCells);
  keyQueue.clear();
  LoadImageFile(image, kFirmwareBase);
  ResetCpu();
}

// A 256-byte block at or after `from` that the ticks run so far neither read nor wrote.
inline int UntouchedBlock(int from) {
  for (int block = from & 0xFF00; block <= 0xFF00; block += 0x100) {
    bool touched = false;
    for (int a = block; a < block + 0x100 && !touched; ++a) touched = readMap[a] || writeMap[a];
    if (!touched) return block;
  }
  return 0xFF00;
}

inline void SetUpDebugging(const char* image) {
  LoadBenchImage(image);
  ClearCounts();
  SetAddressCounting(true);
  for (int tick = 0; tick < 20; ++tick) RunTick(kTopOfSliderBudget, false);
  SetAddressCounting(false);
  std::uint64_t total = 0;
  for (int address = 0; address < 0x10000; ++address) total += InstructionCountAt(address);
  int often = 0;
  std::uint64_t nearest = ~0ULL;
  for (int address = 0; address < 0x10000; ++address) {
    const std::uint64_t count = InstructionCountAt(address);
    const std::uint64_t distance = count > total / 500 ? count - total / 500 : total / 500 - count;
    if (count > 0 && distance < nearest) {
      nearest = distance;
      often = address;
    }
  }
  const int writeBlock = UntouchedBlock(0x1400);
  const int readBlock = UntouchedBlock(writeBlock + 0x100);

  LoadBenchImage(image);
  ClearPoints();
  AddBreakpoint(0xFFFF);
  SetPointCondition(AddBreakpoint(often), "A > 0xFF && (HL) == 0x5A");
  AddWatchpoint(PointKind::kWrite, writeBlock, writeBlock + 0xFF);
  AddWatchpoint(PointKind::kRead, readBlock, readBlock + 0xFF);
  AddWatchpoint(PointKind::kKeyPort, 0, 0);
  SetCallStackTracking(true);
}

inline void ClearDebugging() {
  ClearPoints();
  SetCallStackTracking(false);
  SetAddressCounting(false);
}
