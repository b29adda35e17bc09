#include "host/debug/DebugPoints.h"

#include <algorithm>
#include <utility>
#include <variant>

#include "host/examine/AddressText.h"
#include "machine/HexText.h"
#include "machine/MemoryBus.h"

namespace {

std::vector<DebugPoint> points;
int lastId = 0;
LogSink logSink = nullptr;

DebugPoint* Find(int id) {
  for (DebugPoint& point : points) {
    if (point.id == id) return &point;
  }
  return nullptr;
}

void Log(const std::string& line) {
  if (logSink != nullptr) logSink(line);
}

// The stop map's point bit at one address, from the enabled breakpoints there.
void MapBreakpointsAt(int address) {
  SetStopBits(address, kPointStop, AnyBreakpointAt(address));
}

std::uint8_t WatchBits(PointKind kind) {
  switch (kind) {
    case PointKind::kRead: return kWatchRead;
    case PointKind::kWrite: return kWatchWrite;
    case PointKind::kReadWrite: return kWatchRead | kWatchWrite;
    default: return 0;
  }
}

// The watch map from all enabled watchpoints: the union of their kinds over their ranges.
void MapWatchpoints() {
  ClearWatchMap();
  SetKeyPortWatch(false);
  for (const DebugPoint& point : points) {
    if (!point.enabled || !point.IsWatchpoint()) continue;
    if (point.kind == PointKind::kKeyPort) {
      SetKeyPortWatch(true);
    } else {
      SetWatch(point.first, point.last, WatchBits(point.kind), true);
    }
  }
}

void Remap(const DebugPoint& point) {
  if (point.IsWatchpoint()) {
    MapWatchpoints();
  } else {
    MapBreakpointsAt(point.first);
  }
}

int Add(DebugPoint point) {
  point.id = ++lastId;
  points.push_back(std::move(point));
  Remap(points.back());
  return lastId;
}

// Whether the point is hit now: its condition holds. One that cannot be evaluated is not met;
// a live hit says so, the first few times: a condition that fails at every hit of a point in
// a loop would otherwise bury the log.
bool ConditionHolds(DebugPoint& point, HitMode mode) {
  if (!point.compiledCondition) return true;
  const ExpressionValue value = point.compiledCondition->Evaluate();
  if (value.ok()) return value.value != 0;
  if (mode == HitMode::kLive && ++point.conditionFailures <= kLoggedConditionFailures + 1) {
    std::string line = PointText(point) + ": the condition fails at " + ErrorText(value);
    if (point.conditionFailures > kLoggedConditionFailures) {
      line += " (" + std::to_string(point.conditionFailures) +
              " times now; its later failures are not logged)";
    }
    Log(line);
  }
  return false;
}

// A reached point fires when its condition holds and, with a hit count, on that hit; a live
// one counts the hit and sends a logpoint's message. Returns whether it stops the run.
bool Fires(DebugPoint& point, HitMode mode) {
  if (!ConditionHolds(point, mode)) return false;
  if (mode == HitMode::kProbe) return !point.IsLogpoint();
  ++point.hits;
  if (point.hitCount > 0 && point.hits != point.hitCount) return false;
  if (point.IsLogpoint()) {
    Log(point.compiledMessage->Format());
    return false;
  }
  return true;
}

// A condition's or a message's text and what it compiles to (Compiled: Expression or
// MessageTemplate); "" clears both, an error leaves both as they were.
template <typename Compiled>
std::optional<ExpressionError> SetCompiled(std::string_view text, std::string& given,
                                           std::optional<Compiled>& compiled) {
  if (text.empty()) {
    given.clear();
    compiled.reset();
    return std::nullopt;
  }
  auto result = Compiled::Compile(text);
  if (const auto* error = std::get_if<ExpressionError>(&result)) return *error;
  given = std::string(text);
  compiled = std::get<Compiled>(std::move(result));
  return std::nullopt;
}

}  // namespace

int AddBreakpoint(int address) {
  DebugPoint point;
  point.kind = PointKind::kBreakpoint;
  point.first = point.last = address & 0xFFFF;
  return Add(std::move(point));
}

int AddWatchpoint(PointKind kind, int first, int last) {
  if (kind == PointKind::kBreakpoint) return AddBreakpoint(first);
  DebugPoint point;
  point.kind = kind;
  if (kind == PointKind::kKeyPort) {
    point.first = point.last = kKeyboardPort;
  } else {
    point.first = std::clamp(std::min(first, last), 0, 0xFFFF);
    point.last = std::clamp(std::max(first, last), 0, 0xFFFF);
  }
  return Add(std::move(point));
}

bool RemovePoint(int id) {
  const auto found =
      std::find_if(points.begin(), points.end(), [id](const DebugPoint& p) { return p.id == id; });
  if (found == points.end()) return false;
  const DebugPoint removed = std::move(*found);
  points.erase(found);
  Remap(removed);
  return true;
}

void ClearPoints() {
  for (const DebugPoint& point : points) {
    if (!point.IsWatchpoint()) SetStopBits(point.first, kPointStop, false);
  }
  points.clear();
  MapWatchpoints();
}

bool EnablePoint(int id, bool on) {
  DebugPoint* point = Find(id);
  if (point == nullptr) return false;
  point->enabled = on;
  Remap(*point);
  return true;
}

std::optional<ExpressionError> SetPointCondition(int id, std::string_view text) {
  DebugPoint* point = Find(id);
  if (point == nullptr) return ExpressionError{1, "no such point"};
  const auto error = SetCompiled(text, point->condition, point->compiledCondition);
  if (!error) point->conditionFailures = 0;
  return error;
}

bool SetPointHitCount(int id, long long count) {
  DebugPoint* point = Find(id);
  if (point == nullptr || count < 0) return false;
  point->hitCount = count;
  point->hits = 0;
  return true;
}

std::optional<ExpressionError> SetPointMessage(int id, std::string_view text) {
  DebugPoint* point = Find(id);
  if (point == nullptr) return ExpressionError{1, "no such point"};
  return SetCompiled(text, point->message, point->compiledMessage);
}

const std::vector<DebugPoint>& Points() {
  return points;
}

const DebugPoint* FindPoint(int id) {
  return Find(id);
}

bool AnyPointEnabled() {
  return std::any_of(points.begin(), points.end(), [](const DebugPoint& p) { return p.enabled; });
}

bool AnyBreakpointAt(int address) {
  address &= 0xFFFF;
  return std::any_of(points.begin(), points.end(), [address](const DebugPoint& p) {
    return p.enabled && !p.IsWatchpoint() && p.first == address;
  });
}

std::string PointText(const DebugPoint& point) {
  const std::string number = " " + std::to_string(point.id);
  std::string text;
  switch (point.kind) {
    case PointKind::kBreakpoint:
      text = (point.IsLogpoint() ? "logpoint" : "breakpoint") + number + " at " +
             AddressWithName(point.first);
      break;
    case PointKind::kKeyPort:
      text = std::string(point.IsLogpoint() ? "key port logpoint" : "key port watchpoint") + number;
      break;
    default: {
      const char* kind = point.kind == PointKind::kRead    ? "read "
                         : point.kind == PointKind::kWrite ? "write "
                                                           : "access ";
      text = kind + std::string(point.IsLogpoint() ? "logpoint" : "watchpoint") + number + " on " +
             (point.first == point.last ? AddressWithName(point.first)
                                        : HexText(point.first, 4) + "-" + HexText(point.last, 4));
      break;
    }
  }
  if (!point.condition.empty()) text += " if " + point.condition;
  if (point.hitCount > 0) text += " on hit " + std::to_string(point.hitCount);
  if (!point.message.empty()) text += ": " + point.message;
  if (!point.enabled) text += " (disabled)";
  return text;
}

void SetLogSink(LogSink sink) {
  logSink = sink;
}

bool Watches(const DebugPoint& point, const AccessNote& access) {
  switch (access.kind) {
    case AccessKind::kKeyPort: return point.kind == PointKind::kKeyPort;
    case AccessKind::kRead:
      if (point.kind != PointKind::kRead && point.kind != PointKind::kReadWrite) return false;
      break;
    case AccessKind::kWrite:
      if (point.kind != PointKind::kWrite && point.kind != PointKind::kReadWrite) return false;
      break;
  }
  return access.address >= point.first && access.address <= point.last;
}

std::vector<PointHit> PointsFiringBefore(int pc, HitMode mode) {
  pc &= 0xFFFF;
  std::vector<PointHit> firing;
  for (DebugPoint& point : points) {
    if (!point.enabled || point.IsWatchpoint() || point.first != pc) continue;
    if (Fires(point, mode)) firing.push_back({point.id, std::nullopt});
  }
  return firing;
}

std::vector<PointHit> PointsFiringAfter(const AccessNote* accesses, int count, HitMode mode) {
  std::vector<PointHit> firing;
  for (DebugPoint& point : points) {
    if (!point.enabled || !point.IsWatchpoint()) continue;
    // A point that several accesses of the instruction reach (the two bytes of a PUSH, the
    // read and the write of INC (HL)) is reached once: by the first write, or the first.
    const AccessNote* reached = nullptr;
    for (int i = 0; i < count; ++i) {
      if (!Watches(point, accesses[i])) continue;
      if (reached == nullptr) reached = &accesses[i];
      if (accesses[i].kind == AccessKind::kWrite) {
        if (reached->kind != AccessKind::kWrite) reached = &accesses[i];
        break;
      }
    }
    if (reached != nullptr && Fires(point, mode)) firing.push_back({point.id, *reached});
  }
  return firing;
}
