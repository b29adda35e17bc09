#include "host/travel/History.h"

#include <algorithm>
#include <deque>
#include <memory>
#include <vector>

#include "core/modZ80.h"
#include "host/debug/BreakpointRunner.h"
#include "host/debug/CheckedRun.h"
#include "host/debug/DebugPoints.h"
#include "host/examine/RunCounts.h"
#include "host/files/Snapshot.h"
#include "host/travel/Journal.h"
#include "host/travel/MachineCompare.h"
#include "host/travel/MachineImage.h"
#include "host/travel/TickReplay.h"
#include "machine/HostMessages.h"

namespace {

constexpr std::uint32_t kNoText = 0xFFFFFFFF;

struct StoredOp {
  JournalKind kind;
  bool stopped : 1;
  bool checked : 1;  // a run that kept the call frames, to be run again so
  bool tick : 1;     // a run tick (the debugger's Ticks count it), not a single step
  std::uint16_t address;
  std::int32_t value;
  std::int32_t ran;
  std::uint32_t text;  // the index of its text, or kNoText
  std::int64_t at;     // T-states counted before it since the history began
};

struct Keyframe {
  std::int64_t op;  // the machine before operation `op`
  bool full;        // else a difference from the keyframe before
  std::string data;
  KeptCallFrames frames;  // the checked run's call frames then
  // The steps back from the next keyframe to this one (the instructions run, a replaced
  // machine one), once counted; -1 before, and for the last keyframe.
  std::int64_t instructions = -1;
};

HistoryProgress progressHook = nullptr;

std::size_t KeyframeBytes(const Keyframe& k) {
  return sizeof(Keyframe) + k.data.capacity() + k.frames.frames.capacity() * sizeof(CallFrame);
}

// The three machine images the history works with: keep them in the budget.
std::size_t CacheBytes() {
  return 3 * MachineImage::Bytes();
}

struct History {
  HistorySettings settings;
  std::deque<StoredOp> ops;
  std::int64_t firstOp = 0;
  std::deque<std::string> texts;
  std::uint32_t firstText = 0;
  std::deque<Keyframe> keyframes;
  std::size_t bytes = 0;  // ops, texts and keyframes

  MachineImage base;  // the machine of the last keyframe, for the next difference
  int runsSinceKeyframe = 0;
  std::int64_t tStatesSinceKeyframe = 0;
  int differencesSinceFull = 0;
  bool nextFull = false;
  std::int64_t presentAt = 0;
  std::int64_t presentRuns = 0;  // runs kept
  HistoryPosition standing;

  // Caches: the machine of one keyframe, the machine at the start of one run, and the
  // boundaries of one run (the count after each of its instructions).
  MachineImage built;
  std::int64_t builtKeyframe = -1;  // its op
  MachineImage opStart;
  KeptCallFrames opStartFrames;
  std::int64_t opStartOp = -1;
  std::vector<std::int32_t> bounds;
  std::int64_t boundsOp = -1;

  HistoryPosition Present() const { return {firstOp + static_cast<std::int64_t>(ops.size()), 0}; }
  const StoredOp& Op(std::int64_t op) const { return ops[static_cast<std::size_t>(op - firstOp)]; }
  StoredOp& Op(std::int64_t op) { return ops[static_cast<std::size_t>(op - firstOp)]; }

  // The index of the last keyframe at or before operation `op`.
  std::size_t KeyframeFor(std::int64_t op) const {
    const auto after =
        std::upper_bound(keyframes.begin(), keyframes.end(), op,
                         [](std::int64_t at, const Keyframe& k) { return at < k.op; });
    return static_cast<std::size_t>(after - keyframes.begin()) - 1;
  }
};

std::unique_ptr<History> history;

// What a replay must not do: show a message (an unknown opcode met again), refresh a
// window's registers, or tell the instruction watch (a trace would list again what ran).
class Quiet {
 public:
  Quiet()
      : message_(messageHook), display_(registerDisplayHook), watch_(CurrentInstructionWatch()) {
    messageHook = nullptr;
    registerDisplayHook = nullptr;
    SetInstructionWatch(nullptr, nullptr);
  }
  ~Quiet() {
    messageHook = message_;
    registerDisplayHook = display_;
    SetInstructionWatch(watch_.before, watch_.after);
  }
  Quiet(const Quiet&) = delete;
  Quiet& operator=(const Quiet&) = delete;

 private:
  MessageHook message_;
  RegisterDisplayHook display_;
  InstructionWatches watch_;
};

JournalOp AsJournalOp(const History& h, const StoredOp& stored) {
  JournalOp op(stored.kind);
  op.stopped = stored.stopped;
  op.address = stored.address;
  op.value = stored.value;
  op.ran = stored.ran;
  if (stored.text != kNoText) op.text = h.texts[stored.text - h.firstText];
  return op;
}

std::size_t TextBytes(const std::string& text) {
  return sizeof(std::string) + text.capacity();
}

// ---- keyframes ------------------------------------------------------------------------------

void InvalidateCachesFrom(History& h, std::int64_t op) {
  if (h.builtKeyframe >= op) h.builtKeyframe = -1;
  if (h.opStartOp >= op) h.opStartOp = -1;
  if (h.boundsOp >= op) h.boundsOp = -1;
}

void InvalidateCachesBefore(History& h, std::int64_t op) {
  if (h.builtKeyframe < op) h.builtKeyframe = -1;
  if (h.opStartOp < op) h.opStartOp = -1;
  if (h.boundsOp < op) h.boundsOp = -1;
}

// Drops the oldest group while the history is over its budget and a later group can take its
// place; with a single group left, the next keyframe starts a new one.
void KeepWithinBudget(History& h) {
  while (h.bytes + CacheBytes() > h.settings.memoryBytes) {
    std::size_t next = 1;
    while (next < h.keyframes.size() && !h.keyframes[next].full) ++next;
    if (next == h.keyframes.size()) {
      h.nextFull = true;
      return;
    }
    for (std::size_t k = 0; k < next; ++k) {
      h.bytes -= KeyframeBytes(h.keyframes.front());
      h.keyframes.pop_front();
    }
    const std::int64_t first = h.keyframes.front().op;
    while (h.firstOp < first) {
      const StoredOp& op = h.ops.front();
      if (op.text != kNoText) {
        h.bytes -= TextBytes(h.texts.front());
        h.texts.pop_front();
        ++h.firstText;
      }
      if (op.kind == JournalKind::kRun) --h.presentRuns;
      h.bytes -= sizeof(StoredOp);
      h.ops.pop_front();
      ++h.firstOp;
    }
    InvalidateCachesBefore(h, first);
  }
}

void TakeKeyframe(History& h) {
  const bool full =
      h.keyframes.empty() || h.nextFull || h.differencesSinceFull + 1 >= h.settings.groupKeyframes;
  Keyframe keyframe{h.Present().op, full, h.base.TakeDifference(full), SaveCallFrames(), -1};
  h.bytes += KeyframeBytes(keyframe);
  h.keyframes.push_back(std::move(keyframe));
  h.runsSinceKeyframe = 0;
  h.tStatesSinceKeyframe = 0;
  h.differencesSinceFull = full ? 0 : h.differencesSinceFull + 1;
  h.nextFull = false;
  KeepWithinBudget(h);
}

// h.built := the machine of keyframe k, going on from what it holds where it can.
void BuildKeyframe(History& h, std::size_t k) {
  const std::int64_t op = h.keyframes[k].op;
  if (h.builtKeyframe == op) return;
  std::size_t group = k;
  while (!h.keyframes[group].full) --group;
  std::size_t from = group;
  if (h.builtKeyframe >= h.keyframes[group].op && h.builtKeyframe < op) {
    from = h.KeyframeFor(h.builtKeyframe) + 1;
  } else {
    h.built.Clear();
  }
  for (std::size_t j = from; j <= k; ++j) h.built.Apply(h.keyframes[j].data);
  h.builtKeyframe = op;
}

// ---- rebuilding -----------------------------------------------------------------------------

// The machine and the call frames := those of keyframe k.
void RestoreKeyframe(History& h, std::size_t k) {
  BuildKeyframe(h, k);
  h.built.Restore();
  RestoreCallFrames(h.keyframes[k].frames);
}

// Runs run `index` again from its start to the boundary `until` (its end: its `ran`). The
// checked run keeps the call frames as the run kept them the first time; a run that kept none
// (Execute's) leaves them as they were.
void ReplayRun(History& h, std::int64_t index, std::int32_t until) {
  const StoredOp& op = h.Op(index);
  if (op.checked) {
    ReplayTickTo(op.value, 0, until);
  } else if (op.stopped || until < op.ran) {
    const KeptCallFrames frames = SaveCallFrames();
    ReplayTickTo(op.value, 0, until);
    RestoreCallFrames(frames);
  } else {
    Execute(op.value);
  }
}

void ReplayOp(History& h, std::int64_t index) {
  const StoredOp& op = h.Op(index);
  switch (op.kind) {
    case JournalKind::kRun: ReplayRun(h, index, op.ran); break;
    case JournalKind::kState: {
      // A keyframe follows every kState, so a rebuild starts there rather than cross one.
      RestoreKeyframe(h, h.KeyframeFor(index + 1));
      break;
    }
    default: ApplyJournalInput(AsJournalOp(h, op)); break;
  }
}

// The live machine := the position's. Quiet.
void Materialize(History& h, HistoryPosition p) {
  const Quiet quiet;
  if (p.offset > 0 && h.opStartOp == p.op) {
    h.opStart.Restore();
    RestoreCallFrames(h.opStartFrames);
  } else {
    const std::size_t k = h.KeyframeFor(p.op);
    RestoreKeyframe(h, k);
    for (std::int64_t op = h.keyframes[k].op; op < p.op; ++op) ReplayOp(h, op);
    if (p.offset > 0) {
      h.opStart.Capture();
      h.opStartFrames = SaveCallFrames();
      h.opStartOp = p.op;
    }
  }
  if (p.offset > 0) ReplayRun(h, p.op, p.offset);
}

// The count after each instruction of run `op`, the last being its `ran`.
const std::vector<std::int32_t>& Bounds(History& h, std::int64_t op) {
  if (h.boundsOp == op) return h.bounds;
  Materialize(h, {op, 0});
  h.opStart.Capture();
  h.opStartFrames = SaveCallFrames();
  h.opStartOp = op;
  h.bounds.clear();
  const StoredOp& run = h.Op(op);
  const Quiet quiet;
  std::int32_t count = 0;
  while (count < run.ran) {
    const std::int32_t next = ReplayInstruction(run.value, count);
    if (next == count) break;
    h.bounds.push_back(next);
    count = next;
  }
  h.boundsOp = op;
  return h.bounds;
}

// Runs the tick from the boundary `from` on with the points probed (conditions evaluated, no
// hit counted, no message sent), to `until` at most, and returns the count at the first stop
// a run would make there (before an instruction at `from` only without `resume`), the
// machine standing there, with what stopped it; -1, the machine at `until` (or the tick's
// end), where none is.
std::int32_t ProbeTick(std::int32_t budget, std::int32_t from, std::int32_t until, bool resume,
                       RunStop& stop) {
  TickPart part;
  part.budget = budget;
  part.done = from;
  part.resume = resume;
  part.untilTStates = until;
  part.points = PointMode::kProbe;
  const TickOutcome outcome = RunTickPart(part);
  const StopKind kind = LastStop().kind;
  if (!outcome.stopped || kind == StopKind::kTStates || kind == StopKind::kInstructions) return -1;
  stop = LastStop();
  return from + outcome.tStates;
}

// The latest stop before `to` in the operations from keyframe k's on, scanning them forward
// from it: found, at `latest`, with what stopped it. A stop after the last instruction of a
// run is the position after that run.
bool LatestStop(History& h, std::size_t k, HistoryPosition to, HistoryPosition& latest,
                RunStop& stop) {
  const Quiet quiet;
  RestoreKeyframe(h, k);
  bool found = false;
  for (std::int64_t op = h.keyframes[k].op; op <= to.op && op < h.Present().op; ++op) {
    const StoredOp& stored = h.Op(op);
    if (stored.kind != JournalKind::kRun) {
      if (op == to.op) break;
      ReplayOp(h, op);
      continue;
    }
    const std::int32_t end = op == to.op ? to.offset : stored.ran;
    std::int32_t at = 0;  // where the machine stands in the run
    bool resume = false;
    for (;;) {
      RunStop here;
      const std::int32_t next = ProbeTick(stored.value, at, end, resume, here);
      if (next < 0) {
        at = end;
        break;
      }
      at = next;
      const HistoryPosition position =
          next < stored.ran ? HistoryPosition{op, next} : HistoryPosition{op + 1, 0};
      if (position >= to) break;
      latest = position;
      stop = here;
      found = true;
      if (next >= end) break;
      resume = true;  // this boundary is found; the run goes on past it
    }
    if (op == to.op) break;
    // A stop may have left the machine inside the run: the rest of it as it ran.
    if (at < stored.ran) ReplayTickTo(stored.value, at, stored.ran);
  }
  return found;
}

// ---- going back far ------------------------------------------------------------------------

// The steps back from `to` to keyframe k's machine (to lies in k's interval): the interval
// replayed from the keyframe, counting. Leaves the machine at `to`.
std::int64_t CountSteps(History& h, std::size_t k, HistoryPosition to) {
  const Quiet quiet;
  BuildKeyframe(h, k);
  h.built.Restore();
  std::int64_t steps = 0;
  for (std::int64_t op = h.keyframes[k].op; op <= to.op && op < h.Present().op; ++op) {
    const StoredOp& stored = h.Op(op);
    if (op == to.op && (to.offset == 0 || stored.kind != JournalKind::kRun)) break;
    if (stored.kind == JournalKind::kRun) {
      const std::int32_t until = op == to.op ? to.offset : stored.ran;
      steps += ReplayTickCounted(stored.value, 0, until).instructions;
      continue;
    }
    if (stored.kind == JournalKind::kState) ++steps;
    ReplayOp(h, op);
  }
  return steps;
}

// The steps of keyframe k's whole interval, k not the last: counted once, then kept.
std::int64_t IntervalSteps(History& h, std::size_t k) {
  Keyframe& keyframe = h.keyframes[k];
  if (keyframe.instructions < 0) {
    keyframe.instructions = CountSteps(h, k, {h.keyframes[k + 1].op, 0});
  }
  return keyframe.instructions;
}

// The position `index` steps after keyframe k's machine, as going back one step at a time
// would land there: before a replaced machine, before the run's first instruction, or at the
// boundary inside it.
HistoryPosition LandAt(History& h, std::size_t k, std::int64_t index) {
  std::int64_t found = -1;
  std::int64_t into = 0;
  {
    const Quiet quiet;
    BuildKeyframe(h, k);
    h.built.Restore();
    std::int64_t steps = 0;
    for (std::int64_t op = h.keyframes[k].op; op < h.Present().op; ++op) {
      const StoredOp& stored = h.Op(op);
      if (stored.kind == JournalKind::kState) {
        if (steps == index) return {op, 0};
        ++steps;
      } else if (stored.kind == JournalKind::kRun && stored.ran > 0) {
        if (steps == index) return {op, 0};
        const std::int64_t run = ReplayTickCounted(stored.value, 0, stored.ran).instructions;
        if (steps + run > index) {
          found = op;
          into = index - steps;
          break;
        }
        steps += run;
        continue;
      }
      ReplayOp(h, op);
    }
  }
  if (found < 0) return h.Present();
  const std::vector<std::int32_t>& bounds = Bounds(h, found);
  return {found, bounds[static_cast<std::size_t>(into - 1)]};
}

// From p, a position before an operation, back `steps` steps over whole intervals counted at
// the checked run's speed: the landing interval is found by the keyframes' counts and only
// it is replayed to the step. Adds the steps gone back to *result; false when cancelled.
bool GoBackFar(History& h, HistoryPosition& p, std::int64_t steps, StepBackResult& result) {
  std::size_t k = h.KeyframeFor(p.op);
  const double intervals = static_cast<double>(k + 1);
  std::int64_t count = CountSteps(h, k, p);
  while (steps > count) {
    steps -= count;
    result.steps += count;
    if (k == 0) {
      result.atStart = true;
      p = {h.firstOp, 0};
      return true;
    }
    --k;
    if (progressHook != nullptr && !progressHook(1.0 - static_cast<double>(k + 1) / intervals)) {
      return false;
    }
    count = IntervalSteps(h, k);
  }
  result.steps += steps;
  p = LandAt(h, k, count - steps);
  return true;
}

// The T-states counted before p since the history began.
std::int64_t TStatesAt(const History& h, HistoryPosition p) {
  return p.op < h.Present().op ? h.Op(p.op).at + p.offset : h.presentAt;
}

// The run ticks begun from `from` to `to` (from <= to): a position inside a tick follows its
// start, as a tick that stopped there would have counted it.
std::int64_t TicksBetween(const History& h, HistoryPosition from, HistoryPosition to) {
  const auto begun = [&h](HistoryPosition p) { return p.offset > 0 && h.Op(p.op).tick ? 1 : 0; };
  std::int64_t ticks = begun(to) - begun(from);
  for (std::int64_t op = from.op; op < to.op; ++op) {
    if (h.Op(op).kind == JournalKind::kRun && h.Op(op).tick) ++ticks;
  }
  return ticks;
}

// The debugger's run counts go with the machine from h.standing to p.
void MoveCounts(const History& h, HistoryPosition p) {
  const HistoryPosition from = std::min(p, h.standing);
  const HistoryPosition to = std::max(p, h.standing);
  const std::int64_t tStates = TStatesAt(h, to) - TStatesAt(h, from);
  const std::int64_t ticks = TicksBetween(h, from, to);
  if (p < h.standing) {
    MoveRunCounts(-tStates, -ticks);
  } else {
    MoveRunCounts(tStates, ticks);
  }
}

// The machine, and the call frames the checked run kept, as they were at p; the run counts
// with them.
void Move(History& h, HistoryPosition p) {
  Materialize(h, p);
  MoveCounts(h, p);
  h.standing = p;
  JournalAfterJump();
}

// ---- recording ------------------------------------------------------------------------------

// The machine went forward from where the history had moved it: the positions after that
// are dropped, and a run it stood inside ends there.
void DropFuture(History& h) {
  const HistoryPosition p = h.standing;
  const std::int64_t keep = p.op - h.firstOp + (p.offset > 0 ? 1 : 0);
  const std::int64_t at = p.op < h.Present().op ? h.Op(p.op).at + p.offset : h.presentAt;
  while (static_cast<std::int64_t>(h.ops.size()) > keep) {
    const StoredOp& op = h.ops.back();
    if (op.text != kNoText) {
      h.bytes -= TextBytes(h.texts.back());
      h.texts.pop_back();
    }
    if (op.kind == JournalKind::kRun) --h.presentRuns;
    h.bytes -= sizeof(StoredOp);
    h.ops.pop_back();
  }
  h.presentAt = at;
  if (p.offset > 0) {
    StoredOp& cut = h.Op(p.op);
    cut.ran = p.offset;
    cut.stopped = true;
  }
  while (h.keyframes.back().op > p.op) {
    h.bytes -= KeyframeBytes(h.keyframes.back());
    h.keyframes.pop_back();
  }
  h.keyframes.back().instructions = -1;  // the last: its interval is open again
  h.runsSinceKeyframe = 0;
  h.tStatesSinceKeyframe = 0;
  for (std::int64_t op = h.keyframes.back().op; op < h.Present().op; ++op) {
    if (h.Op(op).kind != JournalKind::kRun) continue;
    ++h.runsSinceKeyframe;
    h.tStatesSinceKeyframe += h.Op(op).ran;
  }
  // The machine of the last keyframe kept is not at hand: the next one is full.
  h.nextFull = true;
  InvalidateCachesFrom(h, p.offset > 0 ? p.op + 1 : p.op);
  if (h.boundsOp == p.op) h.boundsOp = -1;
  h.standing = h.Present();
}

void Record(const JournalOp& op) {
  History& h = *history;
  if (h.standing != h.Present()) DropFuture(h);
  StoredOp stored{op.kind,  op.stopped, op.checked, op.tick,    op.address,
                  op.value, op.ran,     kNoText,    h.presentAt};
  if (op.kind == JournalKind::kKeys || op.kind == JournalKind::kKeyQueue ||
      op.kind == JournalKind::kCpu) {
    stored.text = h.firstText + static_cast<std::uint32_t>(h.texts.size());
    h.texts.push_back(op.text);
    h.bytes += TextBytes(h.texts.back());
  }
  h.ops.push_back(stored);
  h.bytes += sizeof(StoredOp);
  if (op.kind == JournalKind::kRun) {
    h.presentAt += op.ran;
    ++h.presentRuns;
    ++h.runsSinceKeyframe;
    h.tStatesSinceKeyframe += op.ran;
  }
  h.standing = h.Present();
  if (op.kind == JournalKind::kState || h.runsSinceKeyframe >= h.settings.keyframeTicks ||
      h.tStatesSinceKeyframe >= h.settings.keyframeTStates) {
    TakeKeyframe(h);
  }
}

// What was changed from outside since the last operation is journalled first, so that the
// present it made stays a position to come back to.
bool CanMove() {
  if (history == nullptr || JournalBusy()) return false;
  JournalSync();
  return true;
}

}  // namespace

void SetHistoryProgress(HistoryProgress progress) {
  progressHook = progress;
}

void StartHistory(const HistorySettings& settings) {
  history = std::make_unique<History>();
  history->settings = settings;
  history->settings.keyframeTicks = std::max(1, settings.keyframeTicks);
  history->settings.groupKeyframes = std::max(1, settings.groupKeyframes);
  TakeKeyframe(*history);
  JournalConnect(JournalListener::kHistory, Record);
}

void StopHistory() {
  JournalConnect(JournalListener::kHistory, nullptr);
  history.reset();
}

bool HistoryOn() {
  return history != nullptr;
}

HistoryPosition HistoryOldest() {
  return history ? HistoryPosition{history->firstOp, 0} : HistoryPosition{};
}

HistoryPosition HistoryPresent() {
  return history ? history->Present() : HistoryPosition{};
}

HistoryPosition HistoryStanding() {
  return history ? history->standing : HistoryPosition{};
}

HistoryStatistics HistoryStats() {
  HistoryStatistics stats;
  if (!history) return stats;
  const History& h = *history;
  stats.ticks = h.presentRuns;
  stats.tStates = h.presentAt - (h.ops.empty() ? h.presentAt : h.ops.front().at);
  stats.bytes = h.bytes + CacheBytes();
  stats.keyframes = h.keyframes.size();
  return stats;
}

StepBackResult StepBack(std::int64_t instructions) {
  StepBackResult result;
  if (!CanMove() || instructions <= 0) return result;
  History& h = *history;
  HistoryPosition p = h.standing;
  bool walked = false;  // one run gone back over instruction by instruction
  while (result.steps < instructions) {
    if (p.offset == 0 && walked) {
      // Further back than that run: whole intervals at a time.
      if (!GoBackFar(h, p, instructions - result.steps, result)) {
        Materialize(h, h.standing);
        return StepBackResult{};
      }
      break;
    }
    if (p.offset == 0) {
      std::int64_t e = p.op - 1;
      while (e >= h.firstOp && h.Op(e).kind != JournalKind::kState &&
             !(h.Op(e).kind == JournalKind::kRun && h.Op(e).ran > 0)) {
        --e;
      }
      if (e < h.firstOp) {
        result.atStart = true;
        p = {h.firstOp, 0};
        break;
      }
      if (h.Op(e).kind == JournalKind::kState) {
        // The machine replaced (a reset, a load, a run whose box ran ticks): one step.
        p = {e, 0};
        ++result.steps;
        continue;
      }
      p = {e, h.Op(e).ran};  // after its last instruction
    }
    const std::vector<std::int32_t>& bounds = Bounds(h, p.op);
    // bounds[i] is the count after instruction i + 1.
    const auto at = std::lower_bound(bounds.begin(), bounds.end(), p.offset);
    const std::int64_t run = (at - bounds.begin()) + 1;  // instructions run to p
    const std::int64_t back = std::min(run, instructions - result.steps);
    const std::int64_t left = run - back;
    p.offset = left == 0 ? 0 : bounds[static_cast<std::size_t>(left - 1)];
    result.steps += back;
    walked = true;
  }
  if (p != h.standing) Move(h, p);
  return result;
}

bool RewindTick() {
  if (!CanMove()) return false;
  History& h = *history;
  const HistoryPosition p = h.standing;
  std::int64_t e = p.op;
  if (p.offset == 0) {
    e = p.op - 1;
    while (e >= h.firstOp && h.Op(e).kind != JournalKind::kRun) --e;
  }
  if (e < h.firstOp) {
    if (p != HistoryOldest()) Move(h, HistoryOldest());
    return false;
  }
  Move(h, {e, 0});
  return true;
}

bool RunBackwards(RunStop* stop) {
  if (!CanMove()) return false;
  History& h = *history;
  HistoryPosition to = h.standing;
  // With no point that could stop a run, none did: straight to the oldest moment.
  const bool anyStops = std::any_of(Points().begin(), Points().end(), [](const DebugPoint& p) {
    return p.enabled && !p.IsLogpoint();
  });
  const std::size_t last = h.KeyframeFor(to.op);
  for (std::size_t k = last + 1; anyStops && k-- > 0;) {
    HistoryPosition latest;
    RunStop found;
    if (LatestStop(h, k, to, latest, found)) {
      Move(h, latest);
      if (stop != nullptr) *stop = found;
      return true;
    }
    to = {h.keyframes[k].op, 0};
    const double done = static_cast<double>(last + 1 - k) / static_cast<double>(last + 1);
    if (k > 0 && progressHook != nullptr && !progressHook(done)) {
      Materialize(h, h.standing);
      return false;
    }
  }
  Move(h, HistoryOldest());
  return false;
}

bool GoToPosition(HistoryPosition position) {
  if (!CanMove()) return false;
  History& h = *history;
  if (position < HistoryOldest() || position > h.Present() || position.offset < 0) return false;
  if (position.offset > 0) {
    if (position.op >= h.Present().op || h.Op(position.op).kind != JournalKind::kRun) return false;
    const std::vector<std::int32_t>& bounds = Bounds(h, position.op);
    if (!std::binary_search(bounds.begin(), bounds.end() - 1, position.offset)) return false;
  }
  if (position != h.standing) Move(h, position);
  return true;
}

std::string VerifyHistory() {
  if (!history) return "";
  JournalSync();
  History& h = *history;
  auto live = std::make_unique<MachineSnapshot>();
  auto rebuilt = std::make_unique<MachineSnapshot>();
  auto framed = std::make_unique<MachineSnapshot>();
  CaptureMachine(*live);
  std::string difference;
  {
    const Quiet quiet;
    MachineImage image;
    std::size_t k = 0;
    image.Apply(h.keyframes[0].data);
    image.Restore();
    for (std::int64_t op = h.firstOp;; ++op) {
      // Each keyframe must hold the machine that running the operations before it made.
      if (k < h.keyframes.size() && h.keyframes[k].op == op) {
        CaptureMachine(*rebuilt);
        if (k > 0) {
          if (h.keyframes[k].full) image.Clear();
          image.Apply(h.keyframes[k].data);
        }
        image.Restore();
        CaptureMachine(*framed);
        // After a kState the keyframe is the state: there is nothing to compare.
        const bool replaced = op > h.firstOp && h.Op(op - 1).kind == JournalKind::kState;
        if (!replaced) difference = FirstDifference(*rebuilt, *framed);
        if (!difference.empty()) {
          difference = "keyframe " + std::to_string(k) + ": " + difference;
          break;
        }
        ++k;
      }
      if (op == h.Present().op) break;
      if (h.Op(op).kind == JournalKind::kState) continue;  // the keyframe after it holds it
      ReplayOp(h, op);
    }
  }
  if (difference.empty()) {
    CaptureMachine(*rebuilt);
    difference = FirstDifference(*rebuilt, *live);
  }
  RestoreMachine(*live);
  return difference;
}
