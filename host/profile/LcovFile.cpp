/*
 * Turns a coverage report into the text of an lcov tracefile and of a listing that serves as the
 * source file for addresses with no known source line. CoveragePlace picks the file and line for
 * an address, and LcovText groups lines, branches and routines under the file it returns.
 * MakeCoverageFiles reads a listing that already exists, has the report merged into it, and
 * returns both texts with their names; it writes nothing to disk.
 */
#include "host/profile/LcovFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <system_error>
#include <vector>

#include "host/examine/LineTable.h"
#include "machine/FileIoError.h"

namespace {

// The name is fixed, so tracefiles in one folder share one listing.
constexpr const char* kListingFile = "quorb-coverage.asm";

// One source file's records, by line.
struct FileRecords {
  std::map<int, std::uint64_t> lines;
  std::map<int, CoverageWays> branches;
  // A list rather than a map by line, since several routines can begin on the same line.
  std::vector<std::pair<std::string, std::pair<int, std::uint64_t>>> functions;  // name, line, hits
};

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

// The listing holds every address on its own line.
int ListingLineOf(int address) {
  return (address & 0xFFFF) + 1;
}

}  // namespace

SourcePlace CoveragePlace(int address, const std::string& listingName) {
  const LineTable& table = Lines();
  const LineRecord* record = table.LineAt(address & 0xFFFF);
  // Without a record, a path or an absolute form of the path, the address falls back to its line
  // in the listing.
  if (record != nullptr && !table.Files()[record->file].path.empty()) {
    std::error_code error;
    const std::filesystem::path path =
        std::filesystem::absolute(table.Files()[record->file].path, error);
    // The normalised path makes two spellings of one file, such as "a.asm" and "src/../a.asm",
    // share one record.
    if (!error) return {path.lexically_normal().string(), record->line};
  }
  return {listingName, ListingLineOf(address)};
}

std::string CoverageListingName(const std::string& tracefileName) {
  std::error_code error;
  std::filesystem::path path = std::filesystem::absolute(tracefileName, error);
  if (error) path = tracefileName;
  return (path.parent_path() / kListingFile).lexically_normal().string();
}

std::string CoverageListingText(const CoverageReport& report, const std::string& kept) {
  std::vector<std::string> lines = SplitLines(kept);
  // There is one line per 16-bit address, so kept text beyond that is dropped.
  if (lines.size() > 0x10000) lines.resize(0x10000);
  for (const auto& [address, line] : report.lines) {
    const int at = ListingLineOf(address) - 1;
    // Blank lines fill the gap to keep line numbers tied to addresses: with nothing kept, address
    // 0x10 alone gives 16 blank lines and then its own. Kept lines that the report doesn't touch
    // stay.
    if (static_cast<int>(lines.size()) <= at) lines.resize(at + 1);
    lines[at] = line.text;
  }
  std::string text;
  for (const std::string& line : lines) text.append(line).push_back('\n');
  return text;
}

std::string LcovText(const CoverageReport& report, const std::string& listingName) {
  std::map<std::string, FileRecords> files;
  for (const auto& [address, line] : report.lines) {
    const SourcePlace place = CoveragePlace(address, listingName);
    // A source line of several instructions ran as often as the most run of them.
    std::uint64_t& count = files[place.file].lines[place.line];
    // Three instructions on a line run 5, 5 and 2 times give 5, not 12.
    count = std::max(count, line.count);
  }
  for (const auto& [address, ways] : report.branches) {
    const SourcePlace place = CoveragePlace(address, listingName);
    // Conditional instructions on the same source line are summed into a single pair of ways.
    CoverageWays& sum = files[place.file].branches[place.line];
    sum.taken += ways.taken;
    sum.notTaken += ways.notTaken;
  }
  for (const auto& [name, routine] : report.routines) {
    const SourcePlace place = CoveragePlace(routine.entry, listingName);
    std::uint64_t hits = routine.calls;
    // A routine that ran without being called, for example by a jump, takes the count of its entry
    // instruction, or 0 if that didn't run.
    if (hits == 0) {
      const auto entry = report.lines.find(routine.entry);
      if (entry != report.lines.end()) hits = entry->second.count;
    }
    files[place.file].functions.push_back({name, {place.line, hits}});
  }
  std::ostringstream out;
  for (auto& [file, records] : files) {
    out << "TN:\nSF:" << file << '\n';
    // Routines arrive in name order from the map, and the stable sort keeps that order among those
    // on the same line.
    std::stable_sort(records.functions.begin(), records.functions.end(),
                     [](const auto& a, const auto& b) { return a.second.first < b.second.first; });
    int hit = 0;
    for (const auto& [name, place] : records.functions)
      out << "FN:" << place.first << ',' << name << '\n';
    for (const auto& [name, place] : records.functions) {
      out << "FNDA:" << place.second << ',' << name << '\n';
      // The comparison adds 0 or 1, so this counts routines that were hit, not their hits.
      hit += place.second != 0;
    }
    out << "FNF:" << records.functions.size() << "\nFNH:" << hit << '\n';
    int branchesHit = 0;
    for (const auto& [line, ways] : records.branches) {
      // Both ways belong to block 0: branch 0 is taken and branch 1 is not taken. Hence two
      // branches per entry in the BRF total.
      out << "BRDA:" << line << ",0,0," << ways.taken << '\n';
      out << "BRDA:" << line << ",0,1," << ways.notTaken << '\n';
      branchesHit += (ways.taken != 0) + (ways.notTaken != 0);
    }
    out << "BRF:" << records.branches.size() * 2 << "\nBRH:" << branchesHit << '\n';
    int linesHit = 0;
    for (const auto& [line, count] : records.lines) {
      out << "DA:" << line << ',' << count << '\n';
      linesHit += count != 0;
    }
    out << "LF:" << records.lines.size() << "\nLH:" << linesHit << "\nend_of_record\n";
  }
  return out.str();
}

CoverageFiles MakeCoverageFiles(const CoverageReport& report, const std::string& tracefileName) {
  CoverageFiles files;
  files.tracefileName = tracefileName;
  files.listingName = CoverageListingName(tracefileName);
  std::string kept;
  std::error_code error;
  if (std::filesystem::exists(files.listingName, error)) {
    // Cleared so that an older error isn't reported as this one; if the stream leaves it at 0, EIO
    // stands in.
    errno = 0;
    std::ifstream in(files.listingName, std::ios::binary);
    std::ostringstream text;
    if (in.is_open()) text << in.rdbuf();
    // Failing here keeps a listing that can't be read from being treated as empty. A listing that
    // really is empty sets the fail bit only on text, which isn't tested, so it is accepted.
    if (!in.is_open() || in.bad()) {
      throw FileIoError(files.listingName, std::strerror(errno != 0 ? errno : EIO));
    }
    kept = text.str();
  }
  files.listing = CoverageListingText(report, kept);
  files.tracefile = LcovText(report, files.listingName);
  return files;
}
