/*
 * Drives the run loop from three flags: the client's requests set running_, resume_ and ended_
 * while the server is serviced, and BeforeTick turns them into its answer.
 */
#include "host/gdb/GdbHeadless.h"

#include "host/travel/Journal.h"

namespace {

// One step runs one instruction, as the window's Step: every instruction takes at least 4.
constexpr std::int32_t kStepBudget = 4;
constexpr auto kServeInterval = std::chrono::milliseconds(1);

}  // namespace

GdbHeadless::GdbHeadless(const GdbEndpoint& endpoint) : server_(endpoint) {
  server_.Start(*this);
}

bool GdbHeadless::BeforeTick(bool& resume) {
  const auto now = std::chrono::steady_clock::now();
  if (!running_ || now - served_ >= kServeInterval) {
    served_ = now;
    server_.Service();
  }
  while (!running_ && !ended_) server_.Wait(-1);
  // Handed over once and cleared, so later ticks stop at breakpoints again.
  resume = resume_;
  resume_ = false;
  return !ended_;
}

void GdbHeadless::AfterTick(const TickOutcome& outcome) {
  if (!outcome.stopped) return;
  running_ = false;
  server_.Session().MachineStopped(GdbStop::kBreak);
  server_.Service();
}

void GdbHeadless::Resume() {
  running_ = true;
  resume_ = true;
}

void GdbHeadless::Pause() {
  running_ = false;
}

void GdbHeadless::Step() {
  JournalRunTick(kStepBudget, true);
}

void GdbHeadless::ClientGone(GdbEnd how) {
  ended_ = how == GdbEnd::kKilled;
  running_ = how == GdbEnd::kDetached;
  // A machine detached while stopped at a breakpoint must run past it, or it would stop there
  // again at once.
  resume_ = running_;
}
