/*
 * Turns the checked run's counters and logs into a profile by routine and by call. The run hands
 * its logs to LogsTaken through the hooks, and what they say collects in one static ProfileState,
 * keyed by packed integers. A report takes the pending logs, adds on copies what the address and
 * site counters and the open frames still hold, then folds the keys into named routines and sorts
 * them. Names are looked up only then, so counting never touches the symbol table.
 */
#include "host/profile/Profile.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <tuple>
#include <unordered_map>

#include "host/debug/BreakpointRunner.h"
#include "host/examine/SymbolTable.h"
#include "machine/HexText.h"

namespace {

// Room in the logs between two looks at them: a full log ends a piece of the tick early, so
// these keep the pieces long without holding much.
constexpr int kEventRoom = 4096;
constexpr int kCountRoom = 1024;

// A routine and an address, or a routine, a site and a target, as one key.
std::uint64_t LineKey(std::int32_t routine, int address) {
  // Adding one stores a routine of -1 as 0, so its sign bits don't fill the upper half. Routine
  // C0B8 at address C0BA gives 0xC0B9C0BA. The address must fit in 16 bits.
  return (static_cast<std::uint64_t>(routine + 1) << 16) | static_cast<std::uint64_t>(address);
}
std::int32_t RoutineOfLine(std::uint64_t key) {
  return static_cast<std::int32_t>(key >> 16) - 1;
}

// Caller + 1 lies from bit 32 up, the site in bits 16 to 31, the target in the low 16;
// MakeProfileReport unpacks the same layout. Caller -1, site C003 and target C0B8 give 0xC003C0B8.
std::uint64_t EdgeKey(std::int32_t caller, int site, int target) {
  return (static_cast<std::uint64_t>(caller + 1) << 32) | (static_cast<std::uint64_t>(site) << 16) |
         static_cast<std::uint64_t>(target);
}

struct Edge {
  std::uint64_t calls = 0;
  ProfileCost inclusive;
};

struct ProfileState {
  bool running = false;
  std::int64_t ticks = 0;
  std::unordered_map<std::uint64_t, Edge> edges;
  // The calls the run logged rather than counted at their sites (host/debug/CheckedRun.h); the last
  // edges looked up, by a hash of their key: a loop's calls find theirs here.
  struct CacheSlot {
    // No key of a caller from -1 to FFFF has all bits set, so an empty slot never matches.
    std::uint64_t key = ~0ULL;
    Edge* edge = nullptr;
  };
  std::array<CacheSlot, 256> cache;
  // What the count log gave each routine at each address, and how much of each address's
  // totals that accounts for.
  std::unordered_map<std::uint64_t, ProfileCost> kept;
  // The part of each address's running totals already credited to some routine in `kept`; the rest
  // belongs to the routine the address counts for now.
  std::array<ProfileCost, 0x10000> given;
  CallEvent events[kEventRoom];
  RoutineCounts counts[kCountRoom];
};

ProfileState& State() {
  static ProfileState state;
  return state;
}

Edge& EdgeAt(std::uint64_t key) {
  ProfileState& state = State();
  // The top 8 bits of the product pick one of 256 slots, so the shift and the size of the cache
  // must change together.
  ProfileState::CacheSlot& slot = state.cache[(key * 0x9E3779B97F4A7C15ULL) >> 56];
  if (slot.key != key) slot = {key, &state.edges[key]};  // nodes stay where they are
  return *slot.edge;
}

// The subtraction is unsigned: `a` must be no smaller than `b` in both fields, or the result
// wraps.
ProfileCost Less(const ProfileCost& a, const ProfileCost& b) {
  return {a.tStates - b.tStates, a.instructions - b.instructions};
}

void AddCall(const CallFrame& frame, std::int64_t at, std::int64_t atInstruction) {
  Edge& edge = EdgeAt(EdgeKey(frame.caller, frame.site, frame.target));
  ++edge.calls;
  edge.inclusive += {static_cast<std::uint64_t>(at - frame.calledAt),
                     static_cast<std::uint64_t>(atInstruction - frame.calledAtInstruction)};
}

// A count entry carries its address's running totals, not an increment, so the routine gets only
// what came since the last entry. With 100 T-states given and an entry of 160, it gets 60. Entries
// of one address must therefore be handled in the order they were logged.
void LogsTaken(const CallEvent* events, int eventCount, const RoutineCounts* counts,
               int countCount) {
  ProfileState& state = State();
  for (int i = 0; i < eventCount; ++i) {
    const CallEvent& event = events[i];
    // A call made exactly at the mark is left out too; Edges draws the same line for open calls.
    if (event.frame.calledAt <= CallsCountedAfter()) continue;
    AddCall(event.frame, event.at, event.atInstruction);
  }
  for (int i = 0; i < countCount; ++i) {
    const RoutineCounts& entry = counts[i];
    ProfileCost& given = state.given[entry.address];
    const ProfileCost totals{entry.tStates, entry.instructions};
    const ProfileCost part = Less(totals, given);
    if (part.instructions != 0) state.kept[LineKey(entry.routine, entry.address)] += part;
    given = totals;
  }
}

void TickBegins() {
  ++State().ticks;
}

const ProfileHooks& Hooks() {
  static const ProfileHooks hooks = {LogsTaken,  TickBegins,     State().events,
                                     kEventRoom, State().counts, kCountRoom};
  return hooks;
}

// Which routine of the report code belongs to, found by name.
class RoutineNames {
 public:
  // Gives out indices, not references, because a new routine may move the vector's elements. The
  // indices hold until SortRoutines reorders the report.
  explicit RoutineNames(ProfileReport& report) : report_(report) {}

  // Code at the address that ran in `routine`.
  std::size_t At(std::int32_t routine, int address) {
    const SymbolTable& symbols = Symbols();
    if (routine != kTopLevel) {
      // A routine was called, so any name of its entry is a label, capitals or not.
      const Symbol* label = symbols.Preferred(routine);
      return Index(label != nullptr ? label->name : "sub_" + HexText(routine, 4), routine);
    }
    const Symbol* label = symbols.LabelAtOrBelow(address, 0xFFFF);
    if (label == nullptr) return Index("top_level", address);
    return Index(label->name, label->value);
  }

 private:
  // The name alone decides the routine: top-level code under a label and calls to a target of that
  // name share one entry, which keeps the entry address it was first given.
  std::size_t Index(const std::string& name, int entry) {
    const auto [found, added] = index_.emplace(name, report_.routines.size());
    if (added) {
      ProfileRoutine routine;
      routine.name = name;
      routine.entry = entry;
      report_.routines.push_back(std::move(routine));
    }
    ProfileRoutine& routine = report_.routines[found->second];
    // The keys come in hash order, so the lowest address seen is kept rather than the first.
    if (name == "top_level") routine.entry = std::min(routine.entry, entry);
    return found->second;
  }

  ProfileReport& report_;
  std::map<std::string, std::size_t> index_;
};

// The self costs by routine and address: what the count log gave, and what the addresses
// have counted since for the routine they keep their counts for now.
std::unordered_map<std::uint64_t, ProfileCost> SelfCosts() {
  // Works on a copy and leaves `given` alone, so a second report doesn't count the same costs
  // twice.
  const ProfileState& state = State();
  std::unordered_map<std::uint64_t, ProfileCost> self = state.kept;
  for (int address = 0; address < 0x10000; ++address) {
    const ProfileCost totals{TStateCountAt(address), InstructionCountAt(address)};
    const ProfileCost part = Less(totals, state.given[address]);
    if (part.instructions != 0) self[LineKey(CountedInAt(address), address)] += part;
  }
  return self;
}

// The edges: the calls counted at their sites, those logged, and the calls still open counted
// up to now.
std::unordered_map<std::uint64_t, Edge> Edges() {
  std::unordered_map<std::uint64_t, Edge> edges = State().edges;
  for (int site = 0; site < 0x10000; ++site) {
    const CallCounts& counts = CallCountsAt(site);
    if (counts.calls == 0) continue;
    Edge& edge = edges[EdgeKey(counts.caller, site, counts.target)];
    edge.calls += counts.calls;
    edge.inclusive += {counts.tStates, counts.instructions};
  }
  const ClockStamp now = CheckedClock();
  // Open calls are added to the copy only. When such a call returns later, it is counted once,
  // with its whole cost.
  for (const CallFrame& frame : CallFrames()) {
    if (frame.calledAt <= CallsCountedAfter()) continue;
    Edge& edge = edges[EdgeKey(frame.caller, frame.site, frame.target)];
    ++edge.calls;
    edge.inclusive += {static_cast<std::uint64_t>(now.tStates - frame.calledAt),
                       static_cast<std::uint64_t>(now.instructions - frame.calledAtInstruction)};
  }
  return edges;
}

// Names are unique in the report, so ties in T-states still sort the same way each time, whatever
// order the hash maps gave.
void SortRoutines(ProfileReport& report) {
  std::vector<std::size_t> order(report.routines.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&report](std::size_t a, std::size_t b) {
    const ProfileRoutine& x = report.routines[a];
    const ProfileRoutine& y = report.routines[b];
    if (x.self.tStates != y.self.tStates) return x.self.tStates > y.self.tStates;
    return x.name < y.name;
  });
  std::vector<std::size_t> place(order.size());
  std::vector<ProfileRoutine> sorted;
  sorted.reserve(order.size());
  for (std::size_t i = 0; i < order.size(); ++i) {
    // `place` is the inverse of `order`: with order {2, 0, 1}, old routine 2 goes to place 0, 0 to
    // 1 and 1 to 2.
    place[order[i]] = i;
    sorted.push_back(std::move(report.routines[order[i]]));
  }
  report.routines = std::move(sorted);
  // The calls are renumbered before they are sorted, since their order compares the new indices.
  for (ProfileCall& call : report.calls) {
    call.caller = place[call.caller];
    call.callee = place[call.callee];
  }
  std::sort(report.calls.begin(), report.calls.end(),
            [](const ProfileCall& a, const ProfileCall& b) {
              if (a.caller != b.caller) return a.caller < b.caller;
              if (a.site != b.site) return a.site < b.site;
              return a.callee < b.callee;
            });
}

}  // namespace

// Counts from an earlier run are kept and added to. The mark moves to now, so calls already open
// don't become edges.
void StartProfile() {
  ProfileState& state = State();
  if (state.running) return;
  state.running = true;
  SetCallsCountedAfter(CheckedClock().tStates);
  SetProfileHooks(&Hooks());
  SetAddressCounting(true);
}

void StopProfile() {
  ProfileState& state = State();
  if (!state.running) return;
  // Must come before the hooks are removed, as LogsTaken is reached through them.
  TakeProfileLogs();
  SetProfileHooks(nullptr);
  SetAddressCounting(false);
  state.running = false;
}

bool ProfileRunning() {
  return State().running;
}

void ClearProfile() {
  // Pending entries are taken first, so that they are wiped with the rest instead of turning up in
  // the new profile.
  TakeProfileLogs();
  ProfileState& state = State();
  SetCallsCountedAfter(CheckedClock().tStates);
  state.ticks = 0;
  state.edges.clear();
  // The slots point into `edges`, whose nodes are gone after the clear.
  state.cache.fill({});
  state.kept.clear();
  // `given` and the counters cleared below must go back to zero together; otherwise the next
  // difference would wrap.
  state.given.fill({});
  ClearCounts();
}

std::uint64_t ProfileTStatesAt(int address) {
  return TStateCountAt(address);
}

std::uint64_t ProfileInstructionsAt(int address) {
  return InstructionCountAt(address);
}

std::uint64_t ProfileHottestTStates() {
  std::uint64_t hottest = 0;
  for (int address = 0; address < 0x10000; ++address) {
    hottest = std::max(hottest, TStateCountAt(address));
  }
  return hottest;
}

ProfileReport MakeProfileReport() {
  // Brings `kept`, `given` and `edges` up to date before they are read.
  TakeProfileLogs();
  ProfileReport report;
  report.ticks = State().ticks;
  RoutineNames names(report);
  for (const auto& [key, cost] : SelfCosts()) {
    const int address = static_cast<int>(key & 0xFFFF);
    ProfileRoutine& routine = report.routines[names.At(RoutineOfLine(key), address)];
    routine.lines[address] += cost;
    routine.self += cost;
    report.total += cost;
  }
  // Edges with different keys can come to the same named caller, site and callee; they are added
  // into one call.
  std::map<std::tuple<std::size_t, int, std::size_t>, std::size_t> callIndex;
  for (const auto& [key, edge] : Edges()) {
    const auto caller = static_cast<std::int32_t>(key >> 32) - 1;
    const int site = static_cast<int>((key >> 16) & 0xFFFF);
    const auto target = static_cast<std::int32_t>(key & 0xFFFF);
    const std::size_t from = names.At(caller, site);
    const std::size_t to = names.At(target, target);
    const auto [found, added] = callIndex.emplace(std::tuple(from, site, to), report.calls.size());
    if (added) report.calls.push_back({from, to, site, 0, {}});
    ProfileCall& call = report.calls[found->second];
    call.calls += edge.calls;
    call.inclusive += edge.inclusive;
    report.routines[to].calls += edge.calls;
    report.routines[from].inclusive += edge.inclusive;
  }
  for (ProfileRoutine& routine : report.routines) {
    routine.inclusive += routine.self;
    std::uint64_t most = 0;
    for (const auto& [address, cost] : routine.lines) {
      // Addresses ascend in the map and the test is strict, so the lowest of equal addresses wins.
      if (cost.tStates > most) {
        most = cost.tStates;
        routine.hottest = address;
      }
    }
    // A routine known only from a call edge has no lines of its own.
    if (routine.lines.empty()) routine.hottest = routine.entry;
  }
  SortRoutines(report);
  return report;
}
