// The profiler: where the machine's time goes, by instruction address, by routine and by call.
//
// While it runs, every live tick is a profiled checked run (host/debug/CheckedRun.h), which counts
// each instruction that begins at an address and the T-states it takes there (each repetition
// of a block instruction is one), and logs each call's return with the clocks, so a call's
// inclusive cost is what ran from its target's first instruction to its return.
//
// Routines. Code runs in a routine: in the one whose call frame is the innermost
// (host/debug/CallStack.h), named by the label at its call target, or sub_XXXX for a target without
// one; code that runs in no call belongs to the nearest label at or below its address
// ("top_level" below every label). So a routine's loops and the code it jumps to are its
// own, and code that several routines run is counted for each as it ran there. Names are the
// labels of the symbol table as it stands when the report is made (host/examine/SymbolTable.h).
//
// Calls. A call edge is a CALL or RST site, the routine it ran in and the routine it went
// to: the number of calls and their inclusive costs, each counted when it returns, or is left
// (its return-address slot fell below SP: until the moment that was seen), or, still open,
// up to the moment of the report. Calls made before the profile started (or was cleared) are
// not edges of it; the code they run is counted all the same. A call whose frame was given
// up (a reset, a snapshot loaded, a recursion deeper than the frames kept) is not an edge.
//
// Time travel: the profile counts what runs forward. A step back takes nothing off it, the
// ticks run again afterwards add to it, and a replay of history that a host runs to reach a
// moment (a part in kProbe or kOff mode) counts nothing. Single steps the window makes with
// Execute count nothing either.
//
// Off, nothing of this runs: the tick is what it was without a profiler.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// Counting on; a profile already running goes on.
void StartProfile();
// Counting off; the counts stay.
void StopProfile();
bool ProfileRunning();
// The counts emptied; a running profile goes on counting from now.
void ClearProfile();

// What ran at an address since the profile was last cleared, in every routine.
std::uint64_t ProfileTStatesAt(int address);
std::uint64_t ProfileInstructionsAt(int address);
// The most T-states counted at one address.
std::uint64_t ProfileHottestTStates();

struct ProfileCost {
  std::uint64_t tStates = 0;
  std::uint64_t instructions = 0;

  ProfileCost& operator+=(const ProfileCost& other) {
    tStates += other.tStates;
    instructions += other.instructions;
    return *this;
  }
  bool operator==(const ProfileCost&) const = default;
};

struct ProfileRoutine {
  std::string name;
  int entry = 0;                     // the call target, or the label's address
  ProfileCost self;                  // what ran in it, without the calls it made
  ProfileCost inclusive;             // self and the inclusive costs of the calls it made
  std::uint64_t calls = 0;           // calls into it
  std::map<int, ProfileCost> lines;  // self cost by instruction address
  int hottest = 0;                   // the line of the most T-states (the first of equals)
};

struct ProfileCall {
  std::size_t caller = 0;  // indices into ProfileReport::routines
  std::size_t callee = 0;
  int site = 0;  // the CALL or RST
  std::uint64_t calls = 0;
  ProfileCost inclusive;
};

struct ProfileReport {
  std::vector<ProfileRoutine> routines;  // most T-states first, then by name
  std::vector<ProfileCall> calls;        // by caller, site, callee
  ProfileCost total;                     // every routine's self cost: all that ran
  std::int64_t ticks = 0;                // live ticks begun while the profile ran
};

// The profile as it stands.
ProfileReport MakeProfileReport();
