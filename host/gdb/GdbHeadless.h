// quorb-run --gdb: the headless run driven by a gdb remote client. The run loop calls
// BeforeTick before each tick and AfterTick after it. The machine starts paused; while it is
// paused (until the client's first c, and after every stop) BeforeTick waits for the client in
// poll(), using no processor time, and serves it: registers, memory, breakpoints and steps
// happen there. While the machine runs, the client is served between ticks, at most once a
// millisecond, so the run keeps its full speed and an interrupt is answered within about a
// millisecond.
//
// A client that goes away leaves the machine paused and the port listening for the next one;
// 'k' ends the run, 'D' lets it run on by itself (a new client pauses it again).
#pragma once

#include <chrono>

#include "host/debug/BreakpointRunner.h"
#include "host/gdb/GdbServer.h"

class GdbHeadless final : public GdbRunControl {
 public:
  // Listens; throws GdbServerError.
  explicit GdbHeadless(const GdbEndpoint& endpoint);

  GdbServer& Server() { return server_; }

  // false: the client has ended the run. resume: the tick is to run past a breakpoint at PC
  // (the first tick after a c).
  bool BeforeTick(bool& resume);
  void AfterTick(const TickOutcome& outcome);

 private:
  void Resume() override;
  void Pause() override;
  void Step() override;
  void MachineChanged() override {}
  void ClientGone(GdbEnd how) override;

  GdbServer server_;
  bool running_ = false;
  bool resume_ = false;
  bool ended_ = false;
  std::chrono::steady_clock::time_point served_{};
};
