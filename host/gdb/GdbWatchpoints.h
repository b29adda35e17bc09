// What the gdb remote protocol needs of watchpoints: inserting and removing a write, read or
// access watchpoint over a range of memory (the Z2/Z3/Z4 and z2/z3/z4 packets) and, when a run
// stops, which watchpoint stopped it (for the stop reply's watch:, rwatch: or awatch: field).
//
// GdbWatchpointHooks() hands the session the watchpoint code's entry points: the watchpoints
// of host/debug/DebugPoints.h, the same list the window and quorb-run use. A session given null
// instead answers Z2-Z4 and z2-z4 with the empty reply, which tells a client they are not
// supported.
#pragma once

// The Z packet's type number.
enum class GdbWatchKind { kWrite = 2, kRead = 3, kAccess = 4 };

struct GdbWatchHit {
  GdbWatchKind kind;
  int address;  // the data address that was written or read
};

struct GdbWatchpoints {
  // address..address + length - 1 lies within memory (length 1 or more, no wrap past 0xFFFF).
  // false: refused (answered with an error).
  bool (*insert)(GdbWatchKind kind, int address, int length);
  bool (*remove)(GdbWatchKind kind, int address, int length);
  // Asked when a run tick stopped: true, with the hit filled in, when a watchpoint stopped it
  // (rather than a breakpoint).
  bool (*stoppedBy)(GdbWatchHit& hit);
};

const GdbWatchpoints* GdbWatchpointHooks();
