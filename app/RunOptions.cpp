#include "app/RunOptions.h"

#include <limits>
#include <map>
#include <string_view>
#include <variant>

#include "app/RunArguments.h"
#include "host/examine/AddressText.h"
#include "host/examine/SymbolFile.h"
#include "host/files/FileCollisions.h"
#include "host/files/Snapshot.h"
#include "host/travel/Movie.h"
#include "machine/HostPath.h"
#include "machine/MemoryBus.h"
#ifdef QUORB_SCREENSHOT
#include "panel/ScreenShot.h"
#endif

namespace {

constexpr long long kMaxTick = std::numeric_limits<long long>::max();

Hold ParseHold(std::string_view text) {
  const auto colon = text.find(':');
  const auto dash = text.find('-', colon == std::string_view::npos ? 0 : colon);
  if (colon == std::string_view::npos || dash == std::string_view::npos) {
    throw UsageError{"--hold: expected LATCH:FIRST-LAST, got '" + std::string(text) + "'"};
  }
  const std::string_view latch = text.substr(0, colon);
  Hold hold{};
  hold.given = std::string(text);
  if (latch == "fire") {
    hold.address = kFireLatch;
    hold.heldValue = kFireHeld;
  } else if (latch == "left") {
    hold.address = kLeftLatch;
    hold.heldValue = kLeftHeld;
  } else if (latch == "right") {
    hold.address = kRightLatch;
    hold.heldValue = kRightHeld;
  } else {
    throw UsageError{"--hold: unknown latch '" + std::string(latch) + "' (fire, left, right)"};
  }
  hold.first =
      ParseNumber<long long>(text.substr(colon + 1, dash - colon - 1), "--hold", 1, kMaxTick);
  hold.last = ParseNumber<long long>(text.substr(dash + 1), "--hold", 1, kMaxTick);
  if (hold.last < hold.first) {
    throw UsageError{"--hold: ticks must satisfy 1 <= FIRST <= LAST"};
  }
  return hold;
}

KeysAt ParseKeysAt(std::string_view text) {
  const auto colon = text.find(':');
  if (colon == std::string_view::npos) {
    throw UsageError{"--keys-at: expected TICK:TEXT, got '" + std::string(text) + "'"};
  }
  return KeysAt{ParseNumber<long long>(text.substr(0, colon), "--keys-at", 1, kMaxTick),
                std::string(text.substr(colon + 1)), std::string(text)};
}

int ParseAddressOption(std::string_view text, std::string_view option) {
  const AddressReading reading = ReadAddress(text);
  if (!reading.address) throw UsageError{std::string(option) + ": " + reading.error};
  return *reading.address;
}

SourceLines ParseSourceLines(std::string_view text) {
  if (text == "both") return SourceLines::kBoth;
  if (text == "c") return SourceLines::kC;
  if (text == "asm") return SourceLines::kAssembly;
  if (text == "none") return SourceLines::kNone;
  throw UsageError{"--source-lines: '" + std::string(text) + "' is not both, c, asm or none"};
}

constexpr int kDefaultDisassembleCount = 16;

// START[:COUNT]: COUNT instructions take at least one byte each, so more than fit between
// START and the end of memory cannot be listed.
std::pair<int, int> ParseDisassemble(std::string_view text) {
  // START may itself be FILE:LINE: the count is after a further colon.
  const AddressReading whole = ReadAddress(text);
  auto colon = text.rfind(':');
  if (whole.address || colon == std::string_view::npos) {
    colon = std::string_view::npos;
  } else if (text.find(':') == colon && Lines().FindFile(text.substr(0, colon)) >= 0) {
    colon = std::string_view::npos;  // FILE:LINE: its own words say what is wrong
  }
  const int start = ParseAddressOption(text.substr(0, colon), "--disassemble");
  if (colon == std::string_view::npos) return {start, kDefaultDisassembleCount};
  const std::string_view countText = text.substr(colon + 1);
  long long count = 0;
  try {
    count = ParseNumber<long long>(countText, "--disassemble");
  } catch (const UsageError&) {
    // Not a number, or past any long long: said again, with the counts that fit from START.
    ParseNumber<long long>(countText, "--disassemble", 1, 0x10000 - start);
  }
  if (count < 1) throw UsageError{"--disassemble: COUNT must be 1 or more"};
  if (count > 0x10000 - start) {
    throw UsageError{"--disassemble: " + std::to_string(count) + " instructions from " +
                     std::string(text.substr(0, colon)) + " run past the end of memory"};
  }
  return {start, static_cast<int>(count)};
}

#ifdef QUORB_SCREENSHOT
// A picture is written in the format its name's extension asks for; refuse one Qt cannot
// write before anything runs.
void RequirePictureFormat(std::string_view option, const std::string& fileName) {
  if (PictureFormat(fileName).empty()) {
    throw UsageError{std::string(option) + ": no picture format for '" + ShownName(fileName) +
                     "' (extensions: " + PictureFormatList() + "; none: png)"};
  }
}
#endif

// Every file the run reads or writes, one line an option (host/files/FileCollisions.h). With
// --load-state the images are not read; their symbol files still are.
std::vector<FileUse> FileUses(const RunOptions& o) {
  std::vector<FileUse> uses;
  const auto add = [&uses](FileUse::Role role, const char* option,
                           const std::optional<std::string>& name, const char* roundTrip = "") {
    if (name) uses.push_back({role, option, *name, roundTrip});
  };
  const auto image = [&o](const std::string& name) {
    return o.loadState || o.replay ? std::nullopt : std::optional<std::string>(name);
  };
  add(FileUse::kInput, "--rom", image(o.rom));
  add(FileUse::kInput, "--program", image(o.program));
  add(FileUse::kInput, "--load-state", o.loadState, "snapshot");
  add(FileUse::kInput, "--replay", o.replay);
  for (const SymbolFileToRead& file :
       SymbolFilesToRead({o.symbols, !o.noSymbols}, o.rom, o.program)) {
    add(FileUse::kInput, file.given ? "--symbols" : "the symbol file beside an image",
        file.fileName);
  }
  add(FileUse::kOutput, "--access-map", o.accessMap);
  add(FileUse::kOutput, "--screenshot", o.screenshot);
  add(FileUse::kOutput, "--access-png", o.accessPng);
  add(FileUse::kOutput, "--trace", o.trace == "-" ? std::nullopt : o.trace);
  add(FileUse::kOutput, "--profile", o.profile == "-" ? std::nullopt : o.profile);
  add(FileUse::kOutput, "--profile-text", o.profileText == "-" ? std::nullopt : o.profileText);
  add(FileUse::kOutput, "--coverage", o.coverage);
  add(FileUse::kOutput, "--save-state", o.saveState, "snapshot");
  add(FileUse::kOutput, "--record", o.record);
  return uses;
}

// --disassemble lists the loaded images and runs nothing, so a run's outputs asked with it
// would never be written.
void RefuseRunOutputsWithDisassemble(const RunOptions& o) {
  if (!o.disassembleText) return;
  const std::pair<const char*, bool> runOutputs[] = {
      {"--registers", o.registers},
      {"--screen", o.screen},
      {"--break", !o.breakTexts.empty()},
      {"--watch", !o.watchTexts.empty()},
      {"--log", !o.logTexts.empty()},
      {"--stack", o.stack},
      {"--locals", o.locals},
      {"--trace", o.trace.has_value()},
      {"--access-map", o.accessMap.has_value()},
      {"--screenshot", o.screenshot.has_value()},
      {"--access-png", o.accessPng.has_value()},
      {"--save-state", o.saveState.has_value()},
      {"--record", o.record.has_value()},
      {"--replay", o.replay.has_value()},
      {"--back", o.back.has_value()},
      {"--profile", o.profile.has_value()},
      {"--profile-text", o.profileText.has_value()},
      {"--coverage", o.coverage.has_value()},
  };
  for (const auto& [option, given] : runOutputs) {
    if (given) {
      throw UsageError{std::string("--disassemble runs nothing, so it cannot write ") + option +
                       "; give them in two runs"};
    }
  }
  if (o.gdb) {
    throw UsageError{
        "--disassemble runs nothing, so a --gdb client would have no run to drive; "
        "give them in two runs"};
  }
}

// The names a snapshot keeps have a bound: a name past it would fail the save after the whole
// run, so it is refused now.
void RefuseNamesASnapshotCannotKeep(const RunOptions& o) {
  if (!o.saveState || o.loadState) return;  // a loaded snapshot's names already fit
  const std::pair<const char*, const std::string*> names[] = {
      {"--rom", &o.rom},
      {"--program", &o.program},
      {"--access-map", o.accessMap ? &*o.accessMap : nullptr}};
  for (const auto& [option, name] : names) {
    if (name != nullptr && name->size() > kMaxSnapshotFileName) {
      throw UsageError{std::string(option) + ": a name of " + std::to_string(name->size()) +
                       " bytes is longer than --save-state can keep (" +
                       std::to_string(kMaxSnapshotFileName) + ")"};
    }
  }
}

// A movie keeps the keys queued before one tick as one operation, of at most 65,536 keys: more
// would fail the save after the whole run, so they are refused now. (With --save-state the
// queue is kept within that bound anyway, keys past it dropped with a warning.)
void RefuseKeysAMovieCannotKeep(const RunOptions& o) {
  if (!o.record || o.saveState) return;
  std::map<long long, std::size_t> queued;  // keys by the tick they are queued before
  if (!o.keys.empty()) queued[1] += o.keys.size();
  for (const KeysAt& keys : o.keysAt) {
    if (keys.tick <= o.ticks) queued[keys.tick] += keys.text.size();
  }
  for (const auto& [tick, count] : queued) {
    if (count > kMaxMovieText) {
      throw UsageError{"--record: " + std::to_string(count) + " keys queued before tick " +
                       std::to_string(tick) + " are more than a movie keeps at once (" +
                       std::to_string(kMaxMovieText) + ")"};
    }
  }
}

// A movie brings its own start, inputs and budgets; a gdb client's run is not kept.
void RefuseWhatTimeTravelCannotTake(const RunOptions& o) {
  if (o.replay) {
    const std::pair<const char*, bool> inputs[] = {
        {"--rom", o.romNamed},
        {"--program", o.programNamed},
        {"--allow-missing", o.allowMissing},
        {"--load-state", o.loadState.has_value()},
        {"--keys", o.keysGiven},
        {"--keys-at", !o.keysAt.empty()},
        {"--hold", !o.holds.empty()},
        {"--budget", o.budgetGiven},
        {"--record", o.record.has_value()},
        {"--gdb", o.gdb.has_value()},
    };
    for (const auto& [option, given] : inputs) {
      if (given) {
        throw UsageError{std::string("--replay takes the machine and its inputs from the movie: ") +
                         option + " cannot be given with it"};
      }
    }
  }
  if (o.gdb && (o.record || o.back)) {
    throw UsageError{std::string(o.record ? "--record" : "--back") +
                     " cannot follow a gdb client's run: give it without --gdb"};
  }
}

// What can be known wrong before any file is read: each throws UsageError.
void CheckOptions(const RunOptions& options) {
  RefuseRunOutputsWithDisassemble(options);
  RefuseWhatTimeTravelCannotTake(options);
  RefuseNamesASnapshotCannotKeep(options);
  RefuseKeysAMovieCannotKeep(options);
  if (const auto collision = FindFileCollision(FileUses(options))) {
    throw UsageError{CollisionMessage(*collision)};
  }
}

// A --break, --watch or --log text: an address alone that cannot be read is said as for
// --disassemble, anything else with the column where reading failed.
PointSpec ParsePointOption(std::string_view option, const std::string& text, PointTextKind what) {
  auto parsed = ParsePointText(text, what);
  if (const auto* error = std::get_if<ExpressionError>(&parsed)) {
    throw UsageError{PointTextError(option, text, *error)};
  }
  return std::get<PointSpec>(std::move(parsed));
}

// The names, then what may use them: --break, --watch, --log, --disassemble and --print.
void ReadNamedArguments(RunOptions& options) {
  SetSymbolSources(
      {options.symbols, !options.noSymbols, options.lineTables, options.sourceFolders});
  const SymbolLoadReport names = LoadSymbols(options.rom, options.program);
  if (!names.errors.empty()) throw UsageError{SymbolLoadErrorText(names.errors.front())};
  for (const std::string& warning : names.warnings) PrintWarning(warning);
  for (const std::string& text : options.breakTexts) {
    options.points.push_back(ParsePointOption("--break", text, PointTextKind::kBreakpoint));
  }
  for (const std::string& text : options.watchTexts) {
    options.points.push_back(ParsePointOption("--watch", text, PointTextKind::kWatchpoint));
  }
  for (const std::string& text : options.logTexts) {
    options.points.push_back(ParsePointOption("--log", text, PointTextKind::kLogpoint));
  }
  if (options.disassembleText) options.disassemble = ParseDisassemble(*options.disassembleText);
  for (const std::string& text : options.printTexts) {
    auto compiled = Expression::Compile(text);
    if (const auto* error = std::get_if<ExpressionError>(&compiled)) {
      throw UsageError{"--print '" + text + "': " + ErrorText(*error)};
    }
    options.prints.emplace_back(text, std::get<Expression>(std::move(compiled)));
  }
}

// The argument being read: its name, and its value (the next argument) for an option that
// takes one.
class Argument {
 public:
  Argument(int argc, char** argv, int& i) : name_(argv[i]), argc_(argc), argv_(argv), i_(i) {}
  std::string_view Name() const { return name_; }
  std::string_view Value() { return OptionValue(argc_, argv_, i_); }
  std::string FileName() { return FileNameValue(name_, Value()); }
  // An output's file: one a run writes, so naming it twice would write only the last.
  void Output(std::optional<std::string>& field) {
    std::string name = FileName();
    if (field) {
      throw UsageError{std::string(name_) + " is given more than once: '" + *field + "' and '" +
                       name + "'"};
    }
    field = std::move(name);
  }

 private:
  std::string_view name_;
  int argc_;
  char** argv_;
  int& i_;
};

#ifdef QUORB_SCREENSHOT
void TakePicture(std::optional<std::string>& field, Argument& arg) {
  arg.Output(field);
  RequirePictureFormat(arg.Name(), *field);
}
#else
[[noreturn]] void TakePicture(std::optional<std::string>& field, Argument& arg) {
  arg.Output(field);
  throw UsageError{std::string(arg.Name()) + " needs a build with the window (QUORB_WINDOW)"};
}
#endif

// Every option: its name and what its argument does to the record, in the order --help
// lists them.
struct OptionEntry {
  std::string_view name;
  void (*take)(RunOptions&, Argument&);
};

const OptionEntry kOptionTable[] = {
    {"--rom",
     [](RunOptions& o, Argument& a) {
       o.rom = a.FileName();
       o.romNamed = true;
     }},
    {"--program",
     [](RunOptions& o, Argument& a) {
       o.program = a.FileName();
       o.programNamed = true;
     }},
    {"--allow-missing", [](RunOptions& o, Argument&) { o.allowMissing = true; }},
    {"--ticks",
     [](RunOptions& o, Argument& a) {
       o.ticks = ParseNumber<long long>(a.Value(), a.Name(), 0, kMaxTick);
       o.ticksGiven = true;
     }},
    {"--budget",
     [](RunOptions& o, Argument& a) {
       o.budget = ParseNumber<std::int32_t>(a.Value(), a.Name());
       o.budgetGiven = true;
     }},
    {"--keys",
     [](RunOptions& o, Argument& a) {
       o.keys = a.Value();
       o.keysGiven = true;
     }},
    {"--keys-at", [](RunOptions& o, Argument& a) { o.keysAt.push_back(ParseKeysAt(a.Value())); }},
    {"--hold", [](RunOptions& o, Argument& a) { o.holds.push_back(ParseHold(a.Value())); }},
    {"--registers", [](RunOptions& o, Argument&) { o.registers = true; }},
    {"--screen", [](RunOptions& o, Argument&) { o.screen = true; }},
    {"--access-map", [](RunOptions& o, Argument& a) { a.Output(o.accessMap); }},
    {"--screenshot", [](RunOptions& o, Argument& a) { TakePicture(o.screenshot, a); }},
    {"--load-state", [](RunOptions& o, Argument& a) { o.loadState = a.FileName(); }},
    {"--save-state", [](RunOptions& o, Argument& a) { a.Output(o.saveState); }},
    {"--trace", [](RunOptions& o, Argument& a) { a.Output(o.trace); }},
    {"--break", [](RunOptions& o, Argument& a) { o.breakTexts.emplace_back(a.Value()); }},
    {"--watch", [](RunOptions& o, Argument& a) { o.watchTexts.emplace_back(a.Value()); }},
    {"--log", [](RunOptions& o, Argument& a) { o.logTexts.emplace_back(a.Value()); }},
    {"--stack", [](RunOptions& o, Argument&) { o.stack = true; }},
    {"--locals", [](RunOptions& o, Argument&) { o.locals = true; }},
    {"--disassemble", [](RunOptions& o, Argument& a) { o.disassembleText = a.Value(); }},
    {"--symbols", [](RunOptions& o, Argument& a) { o.symbols.push_back(a.FileName()); }},
    {"--no-symbols", [](RunOptions& o, Argument&) { o.noSymbols = true; }},
    {"--source", [](RunOptions& o, Argument& a) { o.lineTables.push_back(a.FileName()); }},
    {"--source-dir", [](RunOptions& o, Argument& a) { o.sourceFolders.push_back(a.FileName()); }},
    {"--source-lines",
     [](RunOptions& o, Argument& a) { o.sourceLines = ParseSourceLines(a.Value()); }},
    {"--print", [](RunOptions& o, Argument& a) { o.printTexts.emplace_back(a.Value()); }},
    {"--access-png", [](RunOptions& o, Argument& a) { TakePicture(o.accessPng, a); }},
    {"--record", [](RunOptions& o, Argument& a) { a.Output(o.record); }},
    {"--replay", [](RunOptions& o, Argument& a) { o.replay = a.FileName(); }},
    {"--back",
     [](RunOptions& o, Argument& a) {
       o.back = ParseNumber<long long>(a.Value(), a.Name(), 0, kMaxTick);
     }},
    {"--profile", [](RunOptions& o, Argument& a) { a.Output(o.profile); }},
    {"--profile-text", [](RunOptions& o, Argument& a) { a.Output(o.profileText); }},
    {"--coverage",
     [](RunOptions& o, Argument& a) {
       a.Output(o.coverage);
       if (*o.coverage == "-") {
         throw UsageError{
             "--coverage: the tracefile's listing is written beside it, so it "
             "cannot be standard output ('-')"};
       }
     }},
    {"--gdb",
     [](RunOptions& o, Argument& a) {
       std::string error;
       o.gdb = ParseGdbEndpoint(a.Value(), error);
       if (!o.gdb) throw UsageError{"--gdb: " + error};
     }},
};

const OptionEntry* FindOption(std::string_view name) {
  for (const OptionEntry& entry : kOptionTable) {
    if (entry.name == name) return &entry;
  }
  return nullptr;
}

}  // namespace

std::optional<RunOptions> ParseRunOptions(int argc, char** argv) {
  RunOptions options;
  for (int i = 1; i < argc; ++i) {
    const std::string_view name = argv[i];
    if (name == "--help" || name == "-h") return std::nullopt;
    if (name == "--version") {
      options.version = true;
      return options;
    }
    const OptionEntry* entry = FindOption(name);
    if (entry == nullptr) throw UsageError{"unknown argument '" + std::string(name) + "'"};
    Argument argument(argc, argv, i);
    entry->take(options, argument);
  }
  // Refused before any file, the symbol files included, is read.
  CheckOptions(options);
  if ((options.gdb || options.replay) && !options.ticksGiven) options.ticks = kMaxTick;
  ReadNamedArguments(options);
  return options;
}
