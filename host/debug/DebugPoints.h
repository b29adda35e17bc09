// Breakpoints, watchpoints and logpoints: the one list both programs and the gdb server
// share, kept in step with the checked run's stop and watch maps (host/debug/CheckedRun.h).
//
// A point is
//   a breakpoint   (kBreakpoint) reached before the instruction at `first` runs, or
//   a watchpoint   reached after an instruction that read (kRead), wrote (kWrite) or did
//                  either (kReadWrite) a byte of first..last (any range, up to all of memory),
//                  or read the keyboard port, an IN from 0x00FF (kKeyPort; first = last =
//                  0x00FF). Reads are data reads: instruction fetches are for breakpoints.
// and may carry
//   a condition    an expression (host/debug/Expression.h), compiled once when it is set and
//                  evaluated only when the point is reached: the point is hit only where its
//                  value is not 0. One that cannot be evaluated there (a division by zero)
//                  counts as not met, and says so through the log sink: the first
//                  kLoggedConditionFailures times, then once more with the count.
//   a hit count N  the point fires on its Nth hit alone (0: on every hit). Hits are counted
//                  from when the count is set.
//   a message      (host/debug/MessageTemplate.h) makes it a logpoint: when it fires, the message
//   as
//                  it reads then goes to the log sink, and the run goes on.
// A point that fires and is no logpoint stops the run (host/debug/BreakpointRunner.h). Only enabled
// points are checked. Ids count up from 1 and are never used twice.
//
// Callers: the breakpoint runner (which reaches the points through PointsFiring*), the
// debugger window's list, quorb-run's --break, --watch and --log (host/debug/PointText.h), the gdb
// server's Z packets (host/gdb/GdbWatchpoints.cpp).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/debug/CheckedRun.h"
#include "host/debug/Expression.h"
#include "host/debug/MessageTemplate.h"

enum class PointKind { kBreakpoint, kRead, kWrite, kReadWrite, kKeyPort };

constexpr long long kLoggedConditionFailures = 3;

struct DebugPoint {
  int id = 0;
  PointKind kind = PointKind::kBreakpoint;
  int first = 0;
  int last = 0;
  bool enabled = true;
  std::string condition;  // as given; "" for none
  std::optional<Expression> compiledCondition;
  long long conditionFailures = 0;  // live hits where it could not be evaluated, since set
  long long hitCount = 0;           // N, or 0
  long long hits = 0;               // since the hit count was set (or the point added)
  std::string message;              // as given; "" for none: not a logpoint
  std::optional<MessageTemplate> compiledMessage;

  bool IsWatchpoint() const { return kind != PointKind::kBreakpoint; }
  bool IsLogpoint() const { return compiledMessage.has_value(); }
};

// Each returns the new point's id. A watchpoint's range is first..last, in either order, and
// kept within memory; a kKeyPort watchpoint's range is the port.
int AddBreakpoint(int address);
int AddWatchpoint(PointKind kind, int first, int last);
bool RemovePoint(int id);  // false: no such point
void ClearPoints();

// false: no such point.
bool EnablePoint(int id, bool on);
// "" clears it. An expression with an error changes nothing and comes back.
std::optional<ExpressionError> SetPointCondition(int id, std::string_view text);
// The Nth hit fires (0: every hit); the hits are counted again from 0.
bool SetPointHitCount(int id, long long count);
// "" makes a logpoint a breakpoint or watchpoint again. A message with an error changes
// nothing and comes back.
std::optional<ExpressionError> SetPointMessage(int id, std::string_view text);

// In the order they were added.
const std::vector<DebugPoint>& Points();
const DebugPoint* FindPoint(int id);
// Whether any enabled point exists, and any enabled breakpoint or logpoint at the address.
bool AnyPointEnabled();
bool AnyBreakpointAt(int address);

// The text of a point for lists and messages: "breakpoint 1 at GameLoop (C0B5)", "write
// watchpoint 2 on lives (B006)", "read watchpoint 3 on B000-B0FF", "key port watchpoint 4",
// then " if CONDITION", " on hit N" and ": MESSAGE" as it has them, and " (disabled)".
std::string PointText(const DebugPoint& point);

// Where logpoints' messages and failed conditions go; null (the start): nowhere.
using LogSink = void (*)(const std::string& line);
void SetLogSink(LogSink sink);

// ---- for the breakpoint runner ------------------------------------------------------------

// A live hit counts hits and sends logpoint messages; a probe only asks whether the points
// would stop the run (conditions only: no hit counts, no messages, logpoints never stop).
enum class HitMode { kLive, kProbe };

struct PointHit {
  int point = 0;                     // the id
  std::optional<AccessNote> access;  // a watchpoint's: the access that reached it
};

// The points that stop the run before the instruction at pc / after an instruction that made
// these accesses, each once. A watchpoint that several accesses reach is reached by the first
// write among them, which shows the byte before and after it, or else by the first: an
// instruction that reads a byte and writes it back (INC (HL), RLC (IX+d)) changed it.
std::vector<PointHit> PointsFiringBefore(int pc, HitMode mode);
std::vector<PointHit> PointsFiringAfter(const AccessNote* accesses, int count, HitMode mode);

// Whether an access is one the point watches.
bool Watches(const DebugPoint& point, const AccessNote& access);

// The stop map's bit for breakpoints and logpoints; the runner keeps its own for the stop
// address.
constexpr std::uint8_t kPointStop = 1;
