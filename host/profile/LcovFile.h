// Coverage in lcov's tracefile format, which lcov --summary, lcov -a and genhtml read.
//
// The code has no source file here, so the tracefile's source is a listing written beside it
// ("quorb-coverage.asm" in the tracefile's folder): one line per address, line address + 1,
// holding the listing line of the instruction that begins there (with its labels) or nothing.
// Because a line is fixed by its address, the tracefiles of several runs agree on their lines
// and lcov -a adds them up; a listing already there keeps its lines where this run ran
// nothing, so it shows every run's code.
//
// The tracefile has one record per source file (SF), in it FN and FNDA for each routine as the
// profiler names it (the line of its entry; the calls into it, or for one never called the
// times its entry ran), BRDA for both ways of each conditional instruction (block 0; branch 0
// to the target, branch 1 on to the next instruction), DA for each instruction that ran, and
// the totals lcov expects (FNF FNH BRF BRH LF LH).
//
// Where an address's records go comes from CoveragePlace alone: with a line table loaded
// (host/examine/LineTable.h), an address in a source line whose file was found goes to that
// file and line (SF the file's path), as the C debuggers' coverage does; any other address
// stays in the listing. The listing still holds every address that ran.
#pragma once

#include <string>

#include "host/profile/Coverage.h"

struct SourcePlace {
  std::string file;
  int line = 0;
};

// The place of the instruction at `address` in a tracefile whose listing is `listingName`.
SourcePlace CoveragePlace(int address, const std::string& listingName);

// The listing beside the tracefile: an absolute name, as genhtml finds it from anywhere.
std::string CoverageListingName(const std::string& tracefileName);

// The listing for the report, over `kept` (the listing already there, or "").
std::string CoverageListingText(const CoverageReport& report, const std::string& kept);

// The tracefile for the report, whose listing is `listingName`.
std::string LcovText(const CoverageReport& report, const std::string& listingName);

// Both files' names and texts; the listing already beside the tracefile is read (an
// unreadable one throws FileIoError naming it). The host writes them.
struct CoverageFiles {
  std::string listingName;
  std::string listing;
  std::string tracefileName;
  std::string tracefile;
};
CoverageFiles MakeCoverageFiles(const CoverageReport& report, const std::string& tracefileName);
