// The cost of the checked run tick against the ordinary one: one run-timer tick at the top of
// the speed slider (199,000 T-states) per iteration, on bench/mix.asm (Mix), on the sort,
// CRC-32 and sieve of bench/suite.asm (Suite) and on the nested calls of bench/calls.asm
// (Calls), where the profiler has a call or a return to account for every few instructions:
//
//   Plain        Execute(budget), the ordinary tick
//   NothingSet   RunTick with nothing set: Execute itself
//   Breakpoint   RunTick with one breakpoint that is never reached: the checked run
//   Debugging    RunTick with what bench/DebugSetup.h sets: breakpoints, one of them reached
//                with a condition that never holds, watchpoints, the call stack
//   Counted      Debugging, and each instruction counted at its address (the profiled
//                checked run, without a profiler to take its logs)
//   Profiled     the profiler (host/profile/Profile.h) alone: each instruction counted at its
//                address and routine, each call's inclusive cost taken from its return
//   DebugProfiled  Debugging and the profiler together
//   Stepped      RunTick with an empty instruction watch: the trace's one instruction at a
//                time, without its writing
//
// Compare medians of repetitions; Plain and NothingSet must not differ. The program ends with
// each program's ticks as a cost against Plain's (the ratio of the median rates).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "bench/BenchPrograms.h"
#include "bench/DebugSetup.h"
#include "bench/RateReporter.h"
#include "host/profile/Profile.h"

namespace {

void Report(benchmark::State& state, double tStates) {
  state.counters[kRateCounter] = benchmark::Counter(tStates, benchmark::Counter::kIsRate);
}

void RunTicks(benchmark::State& state) {
  double tStates = 0;
  for (auto _ : state) tStates += RunTick(kTopOfSliderBudget, false).tStates;
  Report(state, tStates);
}

void Plain(benchmark::State& state, const char* image) {
  LoadBenchImage(image);
  double tStates = 0;
  for (auto _ : state) tStates += Execute(kTopOfSliderBudget);
  Report(state, tStates);
}

void NothingSet(benchmark::State& state, const char* image) {
  LoadBenchImage(image);
  RunTicks(state);
}

void Breakpoint(benchmark::State& state, const char* image) {
  LoadBenchImage(image);
  SetBreakpoint(0xFFFF, true);
  RunTicks(state);
  ClearDebugging();
}

void Debugging(benchmark::State& state, const char* image) {
  SetUpDebugging(image);
  RunTicks(state);
  ClearDebugging();
}

void Counted(benchmark::State& state, const char* image) {
  SetUpDebugging(image);
  SetAddressCounting(true);
  RunTicks(state);
  ClearDebugging();
}

void Profiled(benchmark::State& state, const char* image) {
  LoadBenchImage(image);
  ClearProfile();
  StartProfile();
  RunTicks(state);
  StopProfile();
}

void DebugProfiled(benchmark::State& state, const char* image) {
  SetUpDebugging(image);
  ClearProfile();
  StartProfile();
  RunTicks(state);
  StopProfile();
  ClearDebugging();
}

void Nothing() {}

void Stepped(benchmark::State& state, const char* image) {
  LoadBenchImage(image);
  SetInstructionWatch(Nothing, nullptr);
  RunTicks(state);
  SetInstructionWatch(nullptr, nullptr);
}

struct Program {
  const char* name;
  const char* image;
};
constexpr Program kPrograms[] = {
    {"Mix", QUORB_MIX_IMAGE}, {"Suite", QUORB_SUITE_IMAGE}, {"Calls", QUORB_CALLS_IMAGE}};

using Tick = void (*)(benchmark::State&, const char*);
struct Kind {
  const char* name;
  Tick tick;
};
constexpr Kind kKinds[] = {{"Plain", Plain},
                           {"NothingSet", NothingSet},
                           {"Breakpoint", Breakpoint},
                           {"Debugging", Debugging},
                           {"Counted", Counted},
                           {"Profiled", Profiled},
                           {"DebugProfiled", DebugProfiled},
                           {"Stepped", Stepped}};

}  // namespace

int main(int argc, char** argv) {
  for (const Program& program : kPrograms) {
    for (const Kind& kind : kKinds) {
      benchmark::RegisterBenchmark((std::string(kind.name) + "/" + program.name).c_str(), kind.tick,
                                   program.image)
          ->Unit(benchmark::kMicrosecond);
    }
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RateKeepingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  // A tick's cost against the plain one's: the plain rate over the other's.
  for (const Program& program : kPrograms) {
    const double plain = reporter.Rate(std::string("Plain/") + program.name);
    if (plain <= 0) continue;
    std::string line = std::string(program.name) + ":";
    for (const Kind& kind : kKinds) {
      const double rate = reporter.Rate(std::string(kind.name) + "/" + program.name);
      if (rate <= 0 || kind.tick == Plain) continue;
      char ratio[64];
      std::snprintf(ratio, sizeof ratio, " %s %.2f", kind.name, plain / rate);
      line += ratio;
    }
    std::printf("%s (times the plain tick)\n", line.c_str());
  }
  return 0;
}
