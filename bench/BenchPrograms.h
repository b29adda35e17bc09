// The Z80 programs the throughput benchmarks run, and how a run of them is judged.
//
//   mix    bench/mix.asm: a loop that touches every instruction page; checks nothing
//   suite  bench/suite.asm: a sort, a CRC-32 and a sieve, each checking its own result
//
// Both are firmware images (loaded at 0x0000) that never return. The suite keeps its verdict
// in memory: the word at kSuiteResult is 0 while every check has passed, else the number of
// the failed check; the word at kSuiteRounds counts the rounds completed.
#pragma once

#include <cstdint>
#include <string>

#include "host/examine/PanelSettings.h"

// One run-timer tick at the top of the speed slider.
constexpr std::int32_t kTopOfSliderBudget = kTopBudget;

constexpr int kSuiteResult = 0x8000;
constexpr int kSuiteRounds = 0x8002;

// A round of the suite takes about 1.9 million T-states; a run this long must complete some.
constexpr double kSuiteRoundBound = 10e6;

// Empty when the suite's run in this 64 KiB image has passed every check (and, after
// tStatesRun T-states of at least kSuiteRoundBound, completed a round); otherwise what went
// wrong.
inline std::string SuiteVerdict(const std::uint8_t* image, double tStatesRun) {
  const int result = image[kSuiteResult] | (image[kSuiteResult + 1] << 8);
  const int rounds = image[kSuiteRounds] | (image[kSuiteRounds + 1] << 8);
  switch (result) {
    case 0:
      return rounds > 0 || tStatesRun < kSuiteRoundBound ? "" : "the suite completed no round";
    case 1: return "the suite's sort check failed";
    case 2: return "the suite's CRC-32 check failed";
    case 3: return "the suite's sieve check failed";
    default: return "the suite's result word holds " + std::to_string(result);
  }
}
