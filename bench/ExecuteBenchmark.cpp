// Emulated T-states per second of Execute through the real bus, one run-timer tick at the
// top of the speed slider (199,000 T-states) per iteration.
//
//   CpuMix   a loop that touches every instruction page (bench/mix.asm)
//   DemoPlay the bundled demo game, started with "NN" and steered, in its play loop. It
//            halts once a frame, which ends the tick at once, so its figure is the host
//            time of one 10 ms tick at the default budget, not an emulation rate.
//
// Compare medians of repetitions.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "core/modZ80.h"
#include "machine/ImageFiles.h"
#include "machine/MemoryBus.h"

namespace {

constexpr std::int32_t kTopOfSliderBudget = 199000;

void ZeroMachine() {
  std::memset(memory, 0, sizeof memory);
  std::memset(videoCells, 0, sizeof videoCells);
  keyQueue.clear();
}

void RunTicks(benchmark::State& state) {
  double tStates = 0;
  for (auto _ : state) {
    tStates += Execute(kTopOfSliderBudget);
  }
  state.counters["T-states/s"] = benchmark::Counter(tStates, benchmark::Counter::kIsRate);
}

void CpuMix(benchmark::State& state) {
  ZeroMachine();
  ClearMemory();
  LoadImageFile(QUORB_MIX_IMAGE, kFirmwareBase);
  ResetCpu();
  RunTicks(state);
}
BENCHMARK(CpuMix)->Unit(benchmark::kMicrosecond);

void DemoPlay(benchmark::State& state) {
  ZeroMachine();
  LoadImages(QUORB_DEMO_ROM, QUORB_DEMO_CODE);
  ResetCpu();
  for (int tick = 0; tick < 100; ++tick) Execute(30000);  // title screen
  keyQueue = "NN";
  for (int tick = 0; tick < 100; ++tick) Execute(30000);  // into play
  int tick = 0;
  for (auto _ : state) {
    // Sweep the cannon to and fro, firing, so the game keeps playing and drawing.
    const bool right = (tick / 64) % 2 == 0;
    memory[kRightLatch] = right ? kRightHeld : kLatchIdle;
    memory[kLeftLatch] = right ? kLatchIdle : kLeftHeld;
    memory[kFireLatch] = (tick % 8) < 4 ? kFireHeld : kLatchIdle;
    benchmark::DoNotOptimize(Execute(30000));
    ++tick;
  }
  state.counters["ticks/s"] = benchmark::Counter(state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(DemoPlay)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
