// The cost of the breakpoint tick, one run-timer tick at the top of the speed slider
// (199,000 T-states of bench/mix.asm) per iteration:
//
//   PlainExecute        Execute(budget), the ordinary tick
//   RunTickNothingSet   RunTick with no breakpoint, stop address or watch: Execute itself
//   RunTickBreakpoint   RunTick with one breakpoint that is never reached: instruction by
//                       instruction
//   RunTickWatched      as RunTickBreakpoint, with an empty instruction watch (the trace's
//                       stepping without its writing)
//
// Compare medians of repetitions; PlainExecute and RunTickNothingSet must not differ.
#include <benchmark/benchmark.h>

#include <cstring>

#include "bench/BenchPrograms.h"
#include "core/modZ80.h"
#include "host/BreakpointRunner.h"
#include "machine/ImageFiles.h"
#include "machine/MemoryBus.h"

namespace {

void LoadMix() {
  std::memset(memory, 0, sizeof memory);
  std::memset(videoCells, 0, sizeof videoCells);
  keyQueue.clear();
  ClearBreakpoints();
  SetStopAddress(-1);
  SetInstructionWatch(nullptr, nullptr);
  LoadImageFile(QUORB_MIX_IMAGE, kFirmwareBase);
  ResetCpu();
}

void Report(benchmark::State& state, double tStates) {
  state.counters["T-states/s"] = benchmark::Counter(tStates, benchmark::Counter::kIsRate);
}

void PlainExecute(benchmark::State& state) {
  LoadMix();
  double tStates = 0;
  for (auto _ : state) tStates += Execute(kTopOfSliderBudget);
  Report(state, tStates);
}
BENCHMARK(PlainExecute)->Unit(benchmark::kMicrosecond);

void RunTicks(benchmark::State& state) {
  double tStates = 0;
  for (auto _ : state) tStates += RunTick(kTopOfSliderBudget, false).tStates;
  Report(state, tStates);
}

void RunTickNothingSet(benchmark::State& state) {
  LoadMix();
  RunTicks(state);
}
BENCHMARK(RunTickNothingSet)->Unit(benchmark::kMicrosecond);

void RunTickBreakpoint(benchmark::State& state) {
  LoadMix();
  SetBreakpoint(0xFFFF, true);
  RunTicks(state);
  ClearBreakpoints();
}
BENCHMARK(RunTickBreakpoint)->Unit(benchmark::kMicrosecond);

void Nothing() {}

void RunTickWatched(benchmark::State& state) {
  LoadMix();
  SetInstructionWatch(Nothing, nullptr);
  RunTicks(state);
  SetInstructionWatch(nullptr, nullptr);
}
BENCHMARK(RunTickWatched)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
