#include "host/profile/ProfileFiles.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "host/examine/AddressText.h"
#include "host/examine/LineTable.h"
#include "machine/HexText.h"
#include "machine/HostPath.h"

namespace {

// Where programs are loaded; below it lies the firmware's image.
constexpr int kProgramBase = 0xC000;

// The last part of an image's name, on one line: the object the viewers group routines by.
std::string ObjectName(const std::string& imageName) {
  const std::size_t slash = imageName.find_last_of("/\\");
  const std::string name =
      ShownName(slash == std::string::npos ? imageName : imageName.substr(slash + 1));
  return name.empty() ? "memory" : name;
}

std::string Position(int address) {
  return "0x" + HexText(address, 4);
}

std::string Costs(const ProfileCost& cost) {
  return std::to_string(cost.tStates) + " " + std::to_string(cost.instructions);
}

std::string PaddedLeft(const std::string& text, std::size_t width) {
  return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

std::string PaddedRight(const std::string& text, std::size_t width) {
  return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
}

// The source line of an address for the profile: the C line where there is one, else the
// assembly line; nullptr where no line table says.
const LineRecord* ProfileLine(int address) {
  return Lines().LineAt(address);
}

// A source file as the viewers open it: where it was read from, else its name in the table.
std::string SourceFileName(const LineRecord* record) {
  if (record == nullptr) return "???";
  const SourceFile& file = Lines().Files()[record->file];
  return ShownName(file.path.empty() ? file.name : file.path);
}

// The positions of a cost line: the address, and with a line table its line (0 for none).
struct Positions {
  bool lines = false;
  std::string operator()(int address) const {
    if (!lines) return Position(address);
    const LineRecord* record = ProfileLine(address);
    return Position(address) + " " + std::to_string(record == nullptr ? 0 : record->line);
  }
};

}  // namespace

std::string HottestText(int address) {
  const std::string name = LabelOfAddress(address, 0xFFFF);
  return name.empty() ? HexText(address, 4) : HexText(address, 4) + " " + name;
}

std::string ShareText(std::uint64_t part, std::uint64_t whole) {
  char text[32];
  const double share = whole == 0 ? 0.0 : 100.0 * static_cast<double>(part) / whole;
  std::snprintf(text, sizeof text, "%.2f%%", share);
  return text;
}

std::string CallgrindText(const ProfileReport& report, const ProfileSource& source) {
  const std::string firmware = ObjectName(source.firmware);
  const std::string program = ObjectName(source.program);
  const auto object = [&](const ProfileRoutine& routine) {
    return routine.entry >= kProgramBase ? program : firmware;
  };
  std::string text = "# callgrind format\nversion: 1\n";
  text += "creator: " + ShownName(source.creator) + "\n";
  text += "cmd: " + ShownName(source.program) + "\n";
  // With a line table the costs are by source line too, so a viewer annotates the sources.
  const Positions at{!Lines().Records().empty()};
  text += at.lines ? "positions: instr line\n" : "positions: instr\n";
  text += "event: Tstates : T-states\n";
  text += "event: Instructions : Instructions\n";
  text += "events: Tstates Instructions\n";
  text += "summary: " + Costs(report.total) + "\n";
  std::vector<std::vector<const ProfileCall*>> callsFrom(report.routines.size());
  for (const ProfileCall& call : report.calls) callsFrom[call.caller].push_back(&call);
  for (std::size_t i = 0; i < report.routines.size(); ++i) {
    const ProfileRoutine& routine = report.routines[i];
    const std::string ob = object(routine);
    std::string file = at.lines ? SourceFileName(ProfileLine(routine.entry)) : "???";
    text += "\nob=" + ob + "\nfl=" + file + "\nfn=" + routine.name + "\n";
    // Code of another file inside the routine (the start-up code it jumps to, an include).
    const auto inFile = [&](int address) {
      if (!at.lines) return;
      const std::string here = SourceFileName(ProfileLine(address));
      if (here != file) text += "fi=" + (file = here) + "\n";
    };
    for (const auto& [address, cost] : routine.lines) {
      inFile(address);
      text += at(address) + " " + Costs(cost) + "\n";
    }
    for (const ProfileCall* call : callsFrom[i]) {
      const ProfileRoutine& callee = report.routines[call->callee];
      // A callee in the other image names its object; the viewers take the caller's otherwise.
      if (object(callee) != ob) text += "cob=" + object(callee) + "\n";
      inFile(call->site);
      if (at.lines) text += "cfi=" + SourceFileName(ProfileLine(callee.entry)) + "\n";
      text += "cfn=" + callee.name + "\n";
      text += "calls=" + std::to_string(call->calls) + " " + at(callee.entry) + "\n";
      text += at(call->site) + " " + Costs(call->inclusive) + "\n";
    }
  }
  text += "\ntotals: " + Costs(report.total) + "\n";
  return text;
}

std::string ProfileTable(const ProfileReport& report) {
  using Row = std::vector<std::string>;
  std::vector<Row> rows = {
      {"routine", "T-states", "share", "inclusive", "calls", "instructions", "hottest"}};
  for (const ProfileRoutine& routine : report.routines) {
    rows.push_back({routine.name, std::to_string(routine.self.tStates),
                    ShareText(routine.self.tStates, report.total.tStates),
                    std::to_string(routine.inclusive.tStates), std::to_string(routine.calls),
                    std::to_string(routine.self.instructions), HottestText(routine.hottest)});
  }
  rows.push_back({"total", std::to_string(report.total.tStates),
                  ShareText(report.total.tStates, report.total.tStates), "", "",
                  std::to_string(report.total.instructions), ""});
  std::vector<std::size_t> widths(rows.front().size(), 0);
  for (const Row& row : rows) {
    for (std::size_t c = 0; c < row.size(); ++c) widths[c] = std::max(widths[c], row[c].size());
  }
  std::string text;
  for (const Row& row : rows) {
    std::string line = PaddedRight(row[0], widths[0]);
    for (std::size_t c = 1; c + 1 < row.size(); ++c) line += "  " + PaddedLeft(row[c], widths[c]);
    if (!row.back().empty()) line += "  " + row.back();
    while (!line.empty() && line.back() == ' ') line.pop_back();
    text += line + "\n";
  }
  return text;
}
