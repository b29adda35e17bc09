// The program's calls as the checked run sees them (host/debug/CheckedRun.h): the debugger window's
// call stack, quorb-run --stack, and step out.
//
// The frames are kept only while ticks run checked: while tracking is on, every tick does,
// whatever else is set; with it off, only ticks that check something else. Calls made while
// the frames were not kept are not in them, and a return from such a call pops none. Reset
// (ResetCpu) forgets them all, and so does loading a snapshot (RestoreMachine).
#pragma once

#include <string>
#include <vector>

#include "host/debug/CheckedRun.h"

void SetCallStackTracking(bool on);
bool CallStackTracking();

// The calls still open, innermost first, without the frames the program has left (their
// return-address slot lies below SP now).
std::vector<CallFrame> CallStack();

// One line a frame, innermost first, each the address and the nearest name at or below it:
// "#0  C12E  UpdateRocks+1EH" where the machine is now, then "#1  C0B6  GameLoop+1" for the
// CALL that went there, and so on; last, when the oldest frames were given up for deeper
// ones, "... N outer calls not kept".
std::vector<std::string> CallStackLines();
