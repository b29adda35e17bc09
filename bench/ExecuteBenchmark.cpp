// Emulated T-states per second of Execute through the real bus, one run-timer tick at the
// top of the speed slider (199,000 T-states) per iteration.
//
//   CpuMix   a loop that touches every instruction page (bench/mix.asm)
//   Suite    a sort, a CRC-32 and a prime sieve that check their own results
//            (bench/suite.asm); a failed check fails the benchmark
//   DemoPlay the bundled demo game in play, started with "NN" and steered: each round of
//            256 ticks starts again from a snapshot of the machine taken as play began
//            (the restore is not timed), so every tick measured is one of the game in
//            play, never of its game-over screen. The game halts once a frame, which ends
//            the tick at once, so its figure is the host time of one 10 ms tick at the
//            default budget, not an emulation rate.
//
// Where libz80ex was found, CpuMixReference and SuiteReference run the same images on it in
// the same process, and the program ends with our speed as a ratio to it (medians when the
// run has repetitions): a figure that still says something on a noisy or different host.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "bench/BenchPrograms.h"
#include "bench/RateReporter.h"
#include "core/modZ80.h"
#include "host/examine/ScreenText.h"
#include "host/files/Snapshot.h"
#include "machine/ImageFiles.h"
#include "machine/MemoryBus.h"
#ifdef QUORB_HAVE_Z80EX
#include "bench/ReferenceCore.h"
#endif

namespace {

void ZeroMachine() {
  std::memset(memory, 0, sizeof memory);
  std::memset(videoCells, 0, sizeof videoCells);
  keyQueue.clear();
}

void LoadFirmware(const char* image) {
  ZeroMachine();
  ClearMemory();
  LoadImageFile(image, kFirmwareBase);
  ResetCpu();
}

// Returns the T-states run.
double RunTicks(benchmark::State& state) {
  double tStates = 0;
  for (auto _ : state) {
    tStates += Execute(kTopOfSliderBudget);
  }
  state.counters[kRateCounter] = benchmark::Counter(tStates, benchmark::Counter::kIsRate);
  return tStates;
}

void CpuMix(benchmark::State& state) {
  LoadFirmware(QUORB_MIX_IMAGE);
  RunTicks(state);
}
BENCHMARK(CpuMix)->Unit(benchmark::kMicrosecond);

void Suite(benchmark::State& state) {
  LoadFirmware(QUORB_SUITE_IMAGE);
  const double tStates = RunTicks(state);
  const std::string verdict = SuiteVerdict(memory, tStates);
  if (!verdict.empty()) state.SkipWithError(verdict.c_str());
}
BENCHMARK(Suite)->Unit(benchmark::kMicrosecond);

#ifdef QUORB_HAVE_Z80EX
double RunReferenceTicks(benchmark::State& state, const char* image) {
  if (!ReferenceLoad(image)) {
    state.SkipWithError("the reference core could not be created");
    return 0;
  }
  double tStates = 0;
  for (auto _ : state) {
    tStates += static_cast<double>(ReferenceExecute(kTopOfSliderBudget));
  }
  state.counters[kRateCounter] = benchmark::Counter(tStates, benchmark::Counter::kIsRate);
  return tStates;
}

void CpuMixReference(benchmark::State& state) {
  RunReferenceTicks(state, QUORB_MIX_IMAGE);
}
BENCHMARK(CpuMixReference)->Unit(benchmark::kMicrosecond);

void SuiteReference(benchmark::State& state) {
  const double tStates = RunReferenceTicks(state, QUORB_SUITE_IMAGE);
  const std::string verdict = SuiteVerdict(ReferenceMemory(), tStates);
  if (!verdict.empty()) state.SkipWithError(verdict.c_str());
}
BENCHMARK(SuiteReference)->Unit(benchmark::kMicrosecond);
#endif

// Sweeps the cannon to and fro, firing, so the game keeps playing and drawing: the switches
// a player would hold at the given tick of a round.
void HoldSwitchesForTick(int tick) {
  const bool right = (tick / 64) % 2 == 0;
  memory[kRightLatch] = right ? kRightHeld : kLatchIdle;
  memory[kLeftLatch] = right ? kLatchIdle : kLeftHeld;
  memory[kFireLatch] = (tick % 8) < 4 ? kFireHeld : kLatchIdle;
}

// Played this way the game lasts about 400 ticks before its last life is lost; a round
// stays well inside that.
constexpr int kTicksPerRound = 256;

void DemoPlay(benchmark::State& state) {
  ZeroMachine();
  LoadImages(QUORB_DEMO_ROM, QUORB_DEMO_CODE);
  ResetCpu();
  for (int tick = 0; tick < 100; ++tick) Execute(30000);  // title screen
  keyQueue = "NN";
  for (int tick = 0; tick < 100; ++tick) Execute(30000);  // into play
  const auto inPlay = std::make_unique<MachineSnapshot>();
  CaptureMachine(*inPlay);
  // A round played through once, untimed, must still be in play at its end.
  for (int tick = 0; tick < kTicksPerRound; ++tick) {
    HoldSwitchesForTick(tick);
    Execute(30000);
  }
  if (ScreenText().find("GAME OVER") != std::string::npos) {
    state.SkipWithError("the demo game was over before the end of a round");
    return;
  }
  RestoreMachine(*inPlay);
  int tick = 0;
  for (auto _ : state) {
    if (tick == kTicksPerRound) {
      state.PauseTiming();
      RestoreMachine(*inPlay);
      tick = 0;
      state.ResumeTiming();
    }
    HoldSwitchesForTick(tick);
    benchmark::DoNotOptimize(Execute(30000));
    ++tick;
  }
  state.counters["ticks/s"] = benchmark::Counter(state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(DemoPlay)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RateKeepingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  // Our rate over the reference's, for each program both ran in this process.
  for (const char* program : {"CpuMix", "Suite"}) {
    const double ours = reporter.Rate(program);
    const double reference = reporter.Rate(std::string(program) + "Reference");
    if (ours > 0 && reference > 0) {
      std::printf("%-8s %.3gG T-states/s, reference %.3gG: %.2f times the reference\n", program,
                  ours / 1e9, reference / 1e9, ours / reference);
    }
  }
  return 0;
}
