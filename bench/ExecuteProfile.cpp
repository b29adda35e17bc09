// A fixed run of one benchmark image for an instruction profiler: TICKS ticks at the top of
// the speed slider on our core or on the reference, then the T-states executed. Host
// instructions per emulated T-state are the profiler's count inside ProfiledTicks over the
// T-states printed:
//
//   valgrind --tool=callgrind --toggle-collect='*ProfiledTicks*'
//            build/bench/execute_profile ours build/bench/suite.bin 100   (one line)
//
//   execute_profile ours|breakpoint|checked|profiled|profiler|reference IMAGE TICKS
//
// breakpoint runs the ticks through RunTick with one breakpoint that is never reached; checked
// runs them with a debugging session's points and call stack (bench/DebugSetup.h), profiled
// with each instruction counted at its address as well; profiler runs them with the profiler
// alone (host/profile/Profile.h), as quorb-run --profile does.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bench/BenchPrograms.h"
#include "bench/DebugSetup.h"
#include "core/modZ80.h"
#include "host/profile/Profile.h"
#include "machine/ImageFiles.h"
#include "machine/MemoryBus.h"
#ifdef QUORB_HAVE_Z80EX
#include "bench/ReferenceCore.h"
#endif

namespace {

[[gnu::noinline]] std::int64_t OursProfiledTicks(int ticks) {
  std::int64_t count = 0;
  for (int tick = 0; tick < ticks; ++tick) count += Execute(kTopOfSliderBudget);
  return count;
}

[[gnu::noinline]] std::int64_t CheckedProfiledTicks(int ticks) {
  std::int64_t count = 0;
  for (int tick = 0; tick < ticks; ++tick) count += RunTick(kTopOfSliderBudget, false).tStates;
  return count;
}

#ifdef QUORB_HAVE_Z80EX
[[gnu::noinline]] std::int64_t ReferenceProfiledTicks(int ticks) {
  std::int64_t count = 0;
  for (int tick = 0; tick < ticks; ++tick) count += ReferenceExecute(kTopOfSliderBudget);
  return count;
}
#endif

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr,
                 "usage: %s ours|breakpoint|checked|profiled|profiler|reference IMAGE TICKS\n",
                 argv[0]);
    return 2;
  }
  const std::string core = argv[1];
  const int ticks = std::atoi(argv[3]);
  std::int64_t count = 0;
  if (core == "ours") {
    ClearMemory();
    LoadImageFile(argv[2], kFirmwareBase);
    ResetCpu();
    count = OursProfiledTicks(ticks);
  } else if (core == "breakpoint") {
    LoadBenchImage(argv[2]);
    SetBreakpoint(0xFFFF, true);
    count = CheckedProfiledTicks(ticks);
  } else if (core == "checked" || core == "profiled") {
    SetUpDebugging(argv[2]);
    SetAddressCounting(core == "profiled");
    count = CheckedProfiledTicks(ticks);
  } else if (core == "profiler") {
    LoadBenchImage(argv[2]);
    StartProfile();
    count = CheckedProfiledTicks(ticks);
#ifdef QUORB_HAVE_Z80EX
  } else if (core == "reference") {
    if (!ReferenceLoad(argv[2])) return 1;
    count = ReferenceProfiledTicks(ticks);
#endif
  } else {
    std::fprintf(stderr, "%s: no core named %s in this build\n", argv[0], argv[1]);
    return 2;
  }
  std::printf("%lld T-states\n", static_cast<long long>(count));
  return 0;
}
