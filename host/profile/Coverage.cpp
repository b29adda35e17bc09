#include "host/profile/Coverage.h"

#include <string>

#include "core/BranchTimes.h"
#include "host/debug/CheckedRun.h"
#include "host/debug/Disassembler.h"
#include "host/examine/SymbolTable.h"
#include "host/profile/Profile.h"

namespace {

// The listing line with the labels there after it, so a reader of the listing sees the names
// the disassembly does.
std::string LineText(int address) {
  std::string text = ListingLine(Disassemble(address));
  const std::vector<const Symbol*> labels = Symbols().Labels(address);
  for (std::size_t k = 0; k < labels.size(); ++k) {
    text += (k == 0 ? "  ; " : ", ") + labels[k]->name;
  }
  return text;
}

// The times the conditional instruction at the address went to its target: counted for JP cc,
// else told by its T-states, which are the taken way's for those times and the other way's for
// the rest.
std::uint64_t TakenCount(int opcode, int address) {
  if ((opcode & 0xC7) == 0xC2) return TakenCountAt(address);
  const BranchTimes times = opcode == 0x10            ? kDecrementJumpTimes
                            : (opcode & 0xC7) == 0xC0 ? kReturnIfTimes
                            : (opcode & 0xC7) == 0xC4 ? kCallIfTimes
                                                      : kJumpRelativeIfTimes;
  const std::uint64_t count = InstructionCountAt(address);
  const std::uint64_t tStates = TStateCountAt(address);
  const std::uint64_t beyond = tStates - count * static_cast<std::uint64_t>(times.notTaken);
  return beyond / static_cast<std::uint64_t>(times.taken - times.notTaken);
}

}  // namespace

bool IsConditionalOpcode(int opcode) {
  // C0+8k RET cc, C2+8k JP cc, C4+8k CALL cc; 10 DJNZ, 20 28 30 38 JR cc.
  const int masked = opcode & 0xC7;
  if (masked == 0xC0 || masked == 0xC2 || masked == 0xC4) return true;
  return opcode == 0x10 || opcode == 0x20 || opcode == 0x28 || opcode == 0x30 || opcode == 0x38;
}

CoverageReport MakeCoverageReport() {
  CoverageReport report;
  const ProfileReport profile = MakeProfileReport();  // takes the run's logs first
  for (int address = 0; address < 0x10000; ++address) {
    const std::uint64_t count = InstructionCountAt(address);
    if (count == 0) continue;
    report.lines[address] = {count, LineText(address)};
    const DisassembledInstruction instruction = Disassemble(address);
    if (instruction.length > 0 && IsConditionalOpcode(instruction.bytes[0])) {
      const std::uint64_t taken = TakenCount(instruction.bytes[0], address);
      report.branches[address] = {taken, count > taken ? count - taken : 0};
    }
  }
  for (const ProfileRoutine& routine : profile.routines) {
    // Code below every label has no entry of its own (the profiler gives the lowest address
    // it ran at): address 0 keeps it in one place for every run.
    const bool topLevel = routine.name == "top_level";
    report.routines[routine.name] = {topLevel ? 0 : routine.entry, routine.calls};
  }
  return report;
}

CoverageReport CoverageSince(const CoverageReport& before, const CoverageReport& now) {
  CoverageReport since;
  for (const auto& [address, line] : now.lines) {
    const auto old = before.lines.find(address);
    const std::uint64_t count = line.count - (old != before.lines.end() ? old->second.count : 0);
    if (count != 0) since.lines[address] = {count, line.text};
  }
  for (const auto& [address, ways] : now.branches) {
    if (!since.lines.contains(address)) continue;
    const auto old = before.branches.find(address);
    const CoverageWays was = old != before.branches.end() ? old->second : CoverageWays{};
    since.branches[address] = {ways.taken - was.taken, ways.notTaken - was.notTaken};
  }
  for (const auto& [name, routine] : now.routines) {
    const auto old = before.routines.find(name);
    const std::uint64_t calls =
        routine.calls - (old != before.routines.end() ? old->second.calls : 0);
    if (calls != 0 || since.lines.contains(routine.entry)) {
      since.routines[name] = {routine.entry, calls};
    }
  }
  return since;
}

void AddCoverage(CoverageReport& into, const CoverageReport& more) {
  for (const auto& [address, line] : more.lines) {
    CoverageLine& sum = into.lines[address];
    sum.count += line.count;
    sum.text = line.text;
  }
  for (const auto& [address, ways] : more.branches) {
    CoverageWays& sum = into.branches[address];
    sum.taken += ways.taken;
    sum.notTaken += ways.notTaken;
  }
  for (const auto& [name, routine] : more.routines) {
    CoverageRoutine& sum = into.routines[name];
    sum.entry = routine.entry;
    sum.calls += routine.calls;
  }
}
