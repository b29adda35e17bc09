#include "host/gdb/GdbWatchpoints.h"

#include "host/debug/BreakpointRunner.h"
#include "host/debug/DebugPoints.h"

// The client's watchpoints are points of the one list (host/debug/DebugPoints.h), so the window
// shows them and they stop the run as any other.
namespace {

PointKind KindOf(GdbWatchKind kind) {
  switch (kind) {
    case GdbWatchKind::kWrite: return PointKind::kWrite;
    case GdbWatchKind::kRead: return PointKind::kRead;
    default: return PointKind::kReadWrite;
  }
}

bool Insert(GdbWatchKind kind, int address, int length) {
  AddWatchpoint(KindOf(kind), address, address + length - 1);
  return true;
}

// The first watchpoint of that kind over exactly that range.
bool Remove(GdbWatchKind kind, int address, int length) {
  for (const DebugPoint& point : Points()) {
    if (point.kind == KindOf(kind) && point.first == address &&
        point.last == address + length - 1) {
      return RemovePoint(point.id);
    }
  }
  return false;
}

bool StoppedBy(GdbWatchHit& hit) {
  const RunStop& stop = LastStop();
  if (stop.kind != StopKind::kWatchpoint || stop.hits.empty()) return false;
  const DebugPoint* point = FindPoint(stop.hits.front().point);
  const std::optional<AccessNote>& access = stop.hits.front().access;
  if (point == nullptr || !access) return false;
  hit.kind = point->kind == PointKind::kWrite  ? GdbWatchKind::kWrite
             : point->kind == PointKind::kRead ? GdbWatchKind::kRead
                                               : GdbWatchKind::kAccess;
  hit.address = access->address;
  return true;
}

constexpr GdbWatchpoints kWatchpoints = {Insert, Remove, StoppedBy};

}  // namespace

const GdbWatchpoints* GdbWatchpointHooks() {
  return &kWatchpoints;
}
