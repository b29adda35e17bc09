// Coverage: which instructions ran, how often, and which way each conditional one went. It
// reads the profiler's counts (host/profile/Profile.h): coverage is counted while the profile
// runs, so it costs what profiling costs, and it covers what the profile covers (since the
// profile was last cleared).
//
// A report holds, for every address where an instruction began, the times it began there and
// its listing line as memory holds it when the report is made; for each conditional
// instruction among them (JP cc, JR cc, CALL cc, RET cc, DJNZ) the times it went to its
// target and the times it went on to the next instruction; and the routines as the profiler
// names them, each with its entry and the calls into it. Reports subtract (what ran between
// two moments of one profile) and add (several runs as one), so a host can keep one for a
// block of a session or for a whole session of many machines.
#pragma once

#include <cstdint>
#include <map>
#include <string>

struct CoverageWays {
  std::uint64_t taken = 0;
  std::uint64_t notTaken = 0;
  bool operator==(const CoverageWays&) const = default;
};

struct CoverageLine {
  std::uint64_t count = 0;  // instructions begun at the address
  std::string text;         // its listing line, names after it: "C0B5  3A 06 B0      LD A,(lives)"
  bool operator==(const CoverageLine&) const = default;
};

struct CoverageRoutine {
  int entry = 0;
  std::uint64_t calls = 0;
  bool operator==(const CoverageRoutine&) const = default;
};

struct CoverageReport {
  std::map<int, CoverageLine> lines;                // by address, each that ran
  std::map<int, CoverageWays> branches;             // by address, each conditional one that ran
  std::map<std::string, CoverageRoutine> routines;  // by name, each that ran or was called
  bool operator==(const CoverageReport&) const = default;
};

// The profile's counts as they stand, with the listing of memory now.
CoverageReport MakeCoverageReport();
// What ran after `before` up to `now`, both of one profile; the texts are now's.
CoverageReport CoverageSince(const CoverageReport& before, const CoverageReport& now);
// `more` added to `into`: counts summed, the texts of `more` where both have one.
void AddCoverage(CoverageReport& into, const CoverageReport& more);

// JP cc, JR cc, CALL cc, RET cc or DJNZ: the instruction beginning with this opcode byte
// (unprefixed) goes one of two ways.
bool IsConditionalOpcode(int opcode);
