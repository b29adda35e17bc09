// Time travel's costs (host/travel/History.h), one run-timer tick or one step back per iteration:
//
//   ExecuteTick/B       Execute(B) on bench/mix.asm: the tick as it was before time travel
//   PlainTick/B         JournalRunTick(B) with no history: a tick as the window runs it with
//                       time travel off, which must not differ from ExecuteTick
//   RecordedTick/B      JournalRunTick(B) with the history on: the same tick, recorded
//                       (B: 30000, the default speed; 199000, the top of the slider)
//   StepBackFromThePresent   one step back with ten minutes of the demo in play kept, each
//                       one cold: a new tick is recorded (untimed) before it
//   TenMinutesBackThenStepBack   going to the oldest moment of those ten minutes and one step
//                       back from there, from a history whose caches hold the present
//   StepBackInTheMixAtTheTop     as StepBackFromThePresent, for ten minutes of bench/mix.asm
//                       at the top of the slider (ticks of 50,000 instructions)
//   RunBackwardsThroughTenMinutes   Run backwards with no stop, from the present of ten
//                       minutes of the demo to their start, at both speeds
//   ChurnMinute, BackInTheChurnMinute   --back over a minute of a program rewriting memory
//
// After the timed runs the program reports what the history keeps (bytes per minute of
// machine time, 6,000 ticks, and the minutes that 64 MiB holds) for the demo in play, the mix
// and a program that changes all of memory all the time (the worst case), at both speeds;
// and, beside the keyframes the history takes (groups of one full keyframe and differences),
// what full keyframes alone would take.
//
// Compare medians of repetitions: RecordedTick over PlainTick is recording's cost, PlainTick
// over ExecuteTick what time travel off costs.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "bench/BenchPrograms.h"
#include "core/modZ80.h"
#include "host/debug/BreakpointRunner.h"
#include "host/travel/History.h"
#include "host/travel/Journal.h"
#include "machine/ImageFiles.h"
#include "machine/MemoryBus.h"

namespace {

constexpr std::int64_t kTicksPerMinute = 6000;
constexpr std::int32_t kDefaultBudget = kStartBudget;

void ZeroMachine() {
  std::memset(memory, 0, sizeof memory);
  std::memset(videoCells, 0, sizeof videoCells);
  keyQueue.clear();
  tStateTotal = 0;
}

void LoadMix() {
  ZeroMachine();
  LoadImageFile(QUORB_MIX_IMAGE, kFirmwareBase);
  ResetCpu();
}

void LoadDemo() {
  ZeroMachine();
  LoadImages(QUORB_DEMO_ROM, QUORB_DEMO_CODE);
  ResetCpu();
}

// A player at the demo: steering and firing, starting a new game when one has ended, and
// the speed display clearing its count once a second.
void PlayDemoTick(std::int64_t tick, std::int32_t budget) {
  if (tick == 100) keyQueue += "NN";
  if (tick % 1000 == 999) keyQueue += "R";
  memory[kLeftLatch] = tick % 40 < 15 ? kLeftHeld : kLatchIdle;
  memory[kRightLatch] = tick % 40 >= 25 ? kRightHeld : kLatchIdle;
  memory[kFireLatch] = tick % 7 == 0 ? kFireHeld : kLatchIdle;
  if (tick % 100 == 0) tStateTotal = 0;
  JournalRunTick(budget, false);
}

void Report(benchmark::State& state, double tStates) {
  state.counters["T-states/s"] = benchmark::Counter(tStates, benchmark::Counter::kIsRate);
}

std::int32_t ExecuteOnly(std::int32_t budget) {
  return Execute(budget);
}

std::int32_t Journalled(std::int32_t budget) {
  return JournalRunTick(budget, false).tStates;
}

// The mix's ticks of the benchmark's budget, each by `tick`, with the history on or off.
void MixTicks(benchmark::State& state, std::int32_t (*tick)(std::int32_t), bool history) {
  LoadMix();
  if (history) {
    StartHistory();
  } else {
    StopHistory();
  }
  const auto budget = static_cast<std::int32_t>(state.range(0));
  double tStates = 0;
  for (auto _ : state) tStates += tick(budget);
  Report(state, tStates);
  StopHistory();
}

void ExecuteTick(benchmark::State& state) {
  MixTicks(state, ExecuteOnly, false);
}

void PlainTick(benchmark::State& state) {
  MixTicks(state, Journalled, false);
}

void RecordedTick(benchmark::State& state) {
  MixTicks(state, Journalled, true);
}

BENCHMARK(ExecuteTick)->Arg(kDefaultBudget)->Arg(kTopOfSliderBudget)->Unit(benchmark::kMicrosecond);
BENCHMARK(PlainTick)->Arg(kDefaultBudget)->Arg(kTopOfSliderBudget)->Unit(benchmark::kMicrosecond);
BENCHMARK(RecordedTick)
    ->Arg(kDefaultBudget)
    ->Arg(kTopOfSliderBudget)
    ->Unit(benchmark::kMicrosecond);

// Ten minutes of the demo in play at the default speed, kept.
void KeepTenMinutesOfTheDemo() {
  LoadDemo();
  StartHistory();
  for (std::int64_t tick = 0; tick < 10 * kTicksPerMinute; ++tick) {
    PlayDemoTick(tick, kDefaultBudget);
  }
}

void StepBackFromThePresent(benchmark::State& state) {
  KeepTenMinutesOfTheDemo();
  std::int64_t tick = 10 * kTicksPerMinute;
  for (auto _ : state) {
    state.PauseTiming();
    PlayDemoTick(tick++, kDefaultBudget);  // the present moves on: no cache holds it
    state.ResumeTiming();
    benchmark::DoNotOptimize(StepBack(1));
  }
  state.counters["minutes kept"] = static_cast<double>(HistoryStats().ticks) / kTicksPerMinute;
  StopHistory();
}
BENCHMARK(StepBackFromThePresent)->Unit(benchmark::kMillisecond);

// The same on the mix at the top of the slider: long ticks, every instruction of which a step
// back may have to count.
void StepBackInTheMixAtTheTop(benchmark::State& state) {
  LoadMix();
  StartHistory();
  for (std::int64_t tick = 0; tick < 10 * kTicksPerMinute; ++tick) {
    JournalRunTick(kTopOfSliderBudget, false);
  }
  for (auto _ : state) {
    state.PauseTiming();
    JournalRunTick(kTopOfSliderBudget, false);
    state.ResumeTiming();
    benchmark::DoNotOptimize(StepBack(1));
  }
  StopHistory();
}
BENCHMARK(StepBackInTheMixAtTheTop)->Unit(benchmark::kMillisecond);

void TenMinutesBackThenStepBack(benchmark::State& state) {
  KeepTenMinutesOfTheDemo();
  const HistoryPosition oldest = HistoryOldest();
  for (auto _ : state) {
    state.PauseTiming();
    GoToPosition(HistoryPresent());
    state.ResumeTiming();
    GoToPosition({oldest.op + 3 * kTicksPerMinute / 600, 0});
    benchmark::DoNotOptimize(StepBack(1));
  }
  StopHistory();
}
BENCHMARK(TenMinutesBackThenStepBack)->Unit(benchmark::kMillisecond);

// Run backwards from the present of ten minutes of the demo in play (mix 0) or of
// bench/mix.asm, which never waits (mix 1), with no stop anywhere in them, to the oldest
// moment: at the default speed and at the top of the slider, with a breakpoint that the
// program never reaches (every moment is searched) and with no point at all (none could have
// stopped it: straight there).
void RunBackwardsThroughTenMinutes(benchmark::State& state) {
  const auto budget = static_cast<std::int32_t>(state.range(0));
  const bool mix = state.range(2) != 0;
  if (mix) {
    LoadMix();
  } else {
    LoadDemo();
  }
  StartHistory();
  for (std::int64_t tick = 0; tick < 10 * kTicksPerMinute; ++tick) {
    if (mix) {
      JournalRunTick(budget, false);
    } else {
      PlayDemoTick(tick, budget);
    }
  }
  const bool searched = state.range(1) != 0;
  if (searched) SetBreakpoint(0xFFF0, true);
  for (auto _ : state) {
    state.PauseTiming();
    GoToPosition(HistoryPresent());
    state.ResumeTiming();
    benchmark::DoNotOptimize(RunBackwards());
  }
  state.counters["minutes kept"] = static_cast<double>(HistoryStats().ticks) / kTicksPerMinute;
  ClearBreakpoints();
  StopHistory();
}
BENCHMARK(RunBackwardsThroughTenMinutes)
    ->ArgNames({"budget", "searched", "mix"})
    ->Args({kDefaultBudget, 1, 0})
    ->Args({kTopOfSliderBudget, 1, 0})
    ->Args({kDefaultBudget, 0, 0})
    ->Args({kTopOfSliderBudget, 0, 0})
    ->Args({kDefaultBudget, 1, 1})
    ->Args({kTopOfSliderBudget, 1, 1})
    ->Unit(benchmark::kMillisecond);

// A program that changes all of memory above the display all the time, each byte from what
// it held (LD A,(HL) / ADD A,L / XOR H / RLCA / LD (HL),A over 1400-FFFF, round and round):
// every page of every keyframe differs from the last, the worst case of what is kept.
void LoadChurn() {
  ZeroMachine();
  const std::uint8_t churn[] = {0x21, 0x00, 0x14, 0x7E, 0x85, 0xAC, 0x07, 0x77,
                                0x23, 0x7C, 0xB7, 0x20, 0xF6, 0x18, 0xF1};
  std::memcpy(memory, churn, sizeof churn);
  ResetCpu();
}

// Going back far (quorb-run --back N) over a minute of the churn at the top of the slider,
// about 100 million instructions, each time from a history just recorded, so that no count
// of an earlier move helps: ChurnMinute is that minute run with the history on, and
// BackInTheChurnMinute/P goes back over P% of its instructions from its end. The median of
// the second over the first is what going back costs over the run itself.
void RecordChurnMinute() {
  LoadChurn();
  StartHistory();
  for (std::int64_t tick = 0; tick < kTicksPerMinute; ++tick) {
    JournalRunTick(kTopOfSliderBudget, false);
  }
}

void ChurnMinute(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    LoadChurn();
    StartHistory();
    state.ResumeTiming();
    for (std::int64_t tick = 0; tick < kTicksPerMinute; ++tick) {
      JournalRunTick(kTopOfSliderBudget, false);
    }
    state.PauseTiming();
    StopHistory();
    state.ResumeTiming();
  }
}
BENCHMARK(ChurnMinute)->Unit(benchmark::kMillisecond)->Iterations(1);

void BackInTheChurnMinute(benchmark::State& state) {
  RecordChurnMinute();
  const std::int64_t all = StepBack(std::int64_t{1} << 40).steps;
  StopHistory();
  const std::int64_t back = all * state.range(0) / 100;
  for (auto _ : state) {
    state.PauseTiming();
    RecordChurnMinute();
    state.ResumeTiming();
    benchmark::DoNotOptimize(StepBack(back));
    state.PauseTiming();
    StopHistory();
    state.ResumeTiming();
  }
  state.counters["instructions back"] = static_cast<double>(back);
}
BENCHMARK(BackInTheChurnMinute)->Arg(50)->Arg(100)->Unit(benchmark::kMillisecond)->Iterations(1);

// What the history keeps of a run: the bytes each minute adds while it is not full (from its
// second minute on: the first holds the start's full keyframe and the history's caches), the
// minutes that 64 MiB would hold at that rate, and the minutes it keeps once it has run
// `minutes`. With `fullOnly`, every keyframe is a full one.
void ReportDepth(const char* program, void (*load)(), bool demo, std::int32_t budget,
                 std::int64_t minutes, bool fullOnly = false) {
  load();
  HistorySettings settings;
  if (fullOnly) settings.groupKeyframes = 1;
  StartHistory(settings);
  double afterOne = 0;
  double perMinute = 0;
  std::size_t most = 0;
  for (std::int64_t tick = 0; tick < minutes * kTicksPerMinute; ++tick) {
    if (demo) {
      PlayDemoTick(tick, budget);
    } else {
      JournalRunTick(budget, false);
    }
    const HistoryStatistics stats = HistoryStats();
    if (tick + 1 == kTicksPerMinute) afterOne = static_cast<double>(stats.bytes);
    if ((tick + 1) % kTicksPerMinute == 0 && stats.ticks == tick + 1 &&
        tick + 1 > kTicksPerMinute) {
      perMinute = (static_cast<double>(stats.bytes) - afterOne) /
                  static_cast<double>((tick + 1) / kTicksPerMinute - 1);
    }
    most = std::max(most, stats.bytes);
  }
  const HistoryStatistics stats = HistoryStats();
  const double holds = (static_cast<double>(settings.memoryBytes) - afterOne) / perMinute + 1;
  std::printf(
      "%-5s at %6d T-states a tick%s: %8.1f KiB a minute (64 MiB: %6.0f minutes); after "
      "%3lld minutes %6.1f kept in %5.1f MiB (at most %5.1f)\n",
      program, budget, fullOnly ? ", full keyframes only" : "", perMinute / 1024, holds,
      static_cast<long long>(minutes), static_cast<double>(stats.ticks) / kTicksPerMinute,
      static_cast<double>(stats.bytes) / (1 << 20), static_cast<double>(most) / (1 << 20));
  StopHistory();
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // The first minute includes the keyframes of the start; a history that never fills its
  // budget keeps everything it was given.
  ReportDepth("demo", LoadDemo, true, kDefaultBudget, 60);
  ReportDepth("demo", LoadDemo, true, kTopOfSliderBudget, 60);
  ReportDepth("mix", LoadMix, false, kDefaultBudget, 30);
  ReportDepth("mix", LoadMix, false, kTopOfSliderBudget, 10);
  ReportDepth("churn", LoadChurn, false, kDefaultBudget, 60);
  ReportDepth("churn", LoadChurn, false, kTopOfSliderBudget, 30);
  ReportDepth("demo", LoadDemo, true, kDefaultBudget, 10, true);
  ReportDepth("demo", LoadDemo, true, kTopOfSliderBudget, 10, true);
  return 0;
}
