// The profile (host/profile/Profile.h) as files, written by quorb-run --profile and --profile-text
// and by the debugger's "Save profile...".
//
// CallgrindText: the callgrind profile format, which callgrind_annotate and KCachegrind read.
// The events are "Tstates Instructions" (the viewers sort by and show the first); the
// positions are instruction addresses ("positions: instr", 0xC0B8); each routine is an fn=
// with one cost line per address it ran at (its self cost), and each call edge a cfn= and
// calls= line at the site with the calls' inclusive cost. The object (ob=) of a routine is
// the image its entry lies in: the program image from C000, else the firmware image; the
// source file is unknown (fl=???). The summary and the totals are what ran.
// With a line table (host/examine/LineTable.h) the positions are "instr line": each address
// with its source line (the C line, else the assembly line, 0 for none), fl= the file of the
// routine's entry (the path it was read from), fi= where its code moves to another file, and
// cfi= the callee's file, so KCachegrind shows the sources annotated with their costs.
//
// ProfileTable: one line a routine, most T-states first, under a line of headings: the
// routine, its self T-states, their share of all, its inclusive T-states, the calls into it,
// its self instructions, and its hottest address (with its name, as a stop shows one); then a
// line of totals.
#pragma once

#include <string>

#include "host/profile/Profile.h"

struct ProfileSource {
  std::string creator;   // "quorb-run 1.0.0"
  std::string firmware;  // the images' names as given; their last part names the objects
  std::string program;
};

std::string CallgrindText(const ProfileReport& report, const ProfileSource& source);
std::string ProfileTable(const ProfileReport& report);

// "12.34%": part of whole, two decimals; "0.00%" of nothing.
std::string ShareText(std::uint64_t part, std::uint64_t whole);
// A routine's hottest address: "C2DB MoveRocksLoop+1", the nearest label named.
std::string HottestText(int address);
