// quorb-run: the headless host. It does what the window does at start (load both images,
// reset the processor), queues the given keys, runs the given number of run-timer ticks and
// prints what was asked. Messages the window would show in a box go to standard error, one
// a line, and the run goes on; but an image file named on the command line that is missing
// ends the run after its message (unless --allow-missing).
//
// Every input is read before any output is opened, and an output that names the file of an
// input, or of another output, is refused before anything is read (host/files/FileCollisions.h);
// a snapshot saved back over the one loaded is allowed.
//
// Exit status: 0 done; 1 a named image missing, or an input/output failure on an existing
// image, on the access-map file, the screenshot, the access picture, the trace, a snapshot
// (also one that is refused) or on standard output (the first one ends the run); 2 bad
// arguments (one line, then a pointer to --help), also a --symbols file that cannot be read,
// a --print expression that cannot be evaluated after the run, a --gdb port that cannot be
// listened on, a file named for two uses that cannot share it, or outputs asked of
// --disassemble, which runs nothing; 3 breakpoints or watchpoints were given and none stopped
// the run; 4 a movie given to --replay diverged from the machine.
//
// --record keeps the run as a movie, --replay runs one and checks it, --back goes back over
// instructions once the run has stopped (host/travel/Movie.h, host/travel/History.h).
//
// With --gdb the run is the client's (host/gdb/GdbHeadless.h): it waits for the client before the
// first tick, and ends when the client says 'k' (or after --ticks, when given).
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/RunArguments.h"
#include "host/debug/BreakpointRunner.h"
#include "host/debug/CallStack.h"
#include "host/debug/Disassembler.h"
#include "host/debug/Expression.h"
#include "host/debug/PointText.h"
#include "host/debug/Trace.h"
#include "host/files/AtomicFile.h"
#include "host/files/FileCollisions.h"
#include "host/files/Snapshot.h"
#include "host/gdb/GdbHeadless.h"
#include "host/inspect/AccessPicture.h"
#include "host/inspect/AddressText.h"
#include "host/inspect/PanelSettings.h"
#include "host/inspect/ScreenText.h"
#include "host/inspect/SymbolFile.h"
#include "host/profile/Profile.h"
#include "host/profile/ProfileFiles.h"
#include "host/travel/History.h"
#include "host/travel/Journal.h"
#include "host/travel/Movie.h"
#ifdef QUORB_SCREENSHOT
#include "panel/ScreenShot.h"
#endif
#include "core/modZ80.h"
#include "host/inspect/RegisterText.h"
#include "machine/AccessMap.h"
#include "machine/FileIoError.h"
#include "machine/HexText.h"
#include "machine/HostMessages.h"
#include "machine/HostPath.h"
#include "machine/ImageFiles.h"
#include "machine/MemoryBus.h"

namespace {

constexpr const char* kUsage =
    "Usage: quorb-run [OPTION]...\n"
    "Loads the firmware image at 0x0000 and the program image at 0xC000, resets the\n"
    "processor, queues TEXT at the keyboard port and runs N ticks of T T-states each.\n"
    "\n"
    "Options:\n"
    "  --rom FILE            firmware image (default .\\rom.bin)\n"
    "  --program FILE        program image (default .\\code.bin)\n"
    "                        A missing default is reported and the run goes on; a\n"
    "                        missing FILE named here ends the run with status 1 after\n"
    "                        the same message. /dev/null loads nothing.\n"
    "  --allow-missing       go on after a missing named image too, as the window does\n"
    "  --ticks N             number of run-timer ticks, 0 <= N (default 100)\n"
    "  --budget T            T-state budget of each tick, a 32-bit signed number\n"
    "                        (default 30000); 0 or less runs one instruction a tick,\n"
    "                        as the window's slider does at its bottom end\n"
    "  --keys TEXT           append TEXT to the key queue before the first tick\n"
    "  --keys-at TICK:TEXT   append TEXT just before tick TICK (ticks count from 1);\n"
    "                        may be given more than once; a TICK past N is warned of\n"
    "  --hold LATCH:FIRST-LAST\n"
    "                        hold the joystick switch LATCH (fire, left or right) from\n"
    "                        tick FIRST through tick LAST; may be given more than once;\n"
    "                        a FIRST past N is warned of\n"
    "  --registers           print the fourteen register boxes as NAME=TEXT on one line\n"
    "  --screen              print the display as 16 lines of 64 characters\n"
    "  --access-map FILE     write the access map (98,304 bytes, CR LF lines) to FILE\n"
    "  --screenshot FILE     write the 512 x 256 display after the last tick as a\n"
    "                        picture in the format FILE's extension names (png, jpg,\n"
    "                        bmp, ...; PNG without one); only in builds with the window\n"
    "  --load-state FILE     start from the snapshot FILE instead of loading the images\n"
    "                        and resetting; the other options then work as usual\n"
    "                        (--keys and tick 1 follow the snapshot's moment), and\n"
    "                        every switch starts let go\n"
    "  --save-state FILE     write a snapshot of the machine after the last tick; it keeps\n"
    "                        the file names of a loaded snapshot (else --rom, --program and\n"
    "                        --access-map or their defaults, each at most 4096 bytes) and\n"
    "                        the budget as the slider position 200000 - T, kept within\n"
    "                        1000..200000. The key queue then holds at most 65536 keys:\n"
    "                        keys queued past that are dropped, with a warning\n"
    "  --trace FILE          write one line per executed instruction to FILE ('-' for\n"
    "                        standard output): address, bytes, instruction, then the\n"
    "                        registers after it as --registers prints them\n"
    "  --break 'ADDR [#N] [if EXPR]'\n"
    "                        stop before the first instruction at ADDR (with #N, on the\n"
    "                        Nth time it is reached; with if, where EXPR is not 0 then);\n"
    "                        may be given more than once. On a stop the register line\n"
    "                        and where it stopped are printed and the run ends there;\n"
    "                        with no stop by the last tick, exit status 3\n"
    "  --watch 'KIND:ADDR[-END] [#N] [if EXPR]'\n"
    "                        stop after the instruction that reads (KIND r), writes (w)\n"
    "                        or does either (rw) a byte of ADDR..END, or, as --watch key,\n"
    "                        reads the keyboard port (an IN from 00FF); the stop names the\n"
    "                        address, the instruction and, for a write, the byte before\n"
    "                        and after. Instruction fetches are no reads. Repeatable;\n"
    "                        #N, if and exit status 3 as for --break\n"
    "  --log 'POINT: TEXT'   a logpoint: where --break's or --watch's POINT would stop,\n"
    "                        print TEXT instead, each {EXPR} in it replaced by EXPR's\n"
    "                        value then (hexadecimal; {EXPR:d} decimal), and go on; to\n"
    "                        the trace when one is written, else to standard error.\n"
    "                        Repeatable\n"
    "  --stack               print the call stack where the run stopped (or ended): the\n"
    "                        machine's address, then each open CALL or RST, innermost\n"
    "                        first, with the nearest names\n"
    "  --disassemble START[:COUNT]\n"
    "                        list COUNT instructions (default 16) from address START of\n"
    "                        the loaded images without running them, a NAME: line before\n"
    "                        each named one, then exit; the listing ends early at the end\n"
    "                        of memory. Refused with the outputs of a run (--registers,\n"
    "                        --trace, --save-state, ...); --print shows the loaded state\n"
    "  --symbols FILE        read names from FILE, a symbol file as pasmo writes it (NAME\n"
    "                        EQU VALUE lines); may be given more than once. The listing,\n"
    "                        the trace and the stop show them, ADDR and EXPR accept them.\n"
    "                        X.sym beside each image (code.sym for code.bin) is read too,\n"
    "                        and first the names given in the debugger, code.user.sym\n"
    "  --no-symbols          read no X.sym beside the images; with no --symbols, no names\n"
    "  --print EXPR          after the run, print EXPR's value as a line 'EXPR = 0xHEX =\n"
    "                        DECIMAL' (2 hex digits for a byte, 4 for a word); may be given\n"
    "                        more than once, printed after --registers, in order\n"
    "  --access-png FILE     write the access maps after the last tick as a 256 x 256\n"
    "                        picture, one pixel per address, in the format FILE's\n"
    "                        extension names as for --screenshot; only in builds with\n"
    "                        the window\n"
    "  --record FILE         record the run as a movie in FILE: its start (the images\n"
    "                        loaded and reset, or --load-state) and its inputs (--keys,\n"
    "                        --keys-at, --hold), with a check of the whole machine after\n"
    "                        every tick\n"
    "  --replay FILE         run the movie FILE instead of loading images, with its own\n"
    "                        inputs and budgets, checking the machine after every tick:\n"
    "                        'verified N ticks', or exit status 4 and 'diverged at tick\n"
    "                        N' naming what differs. --ticks may cut it short; --rom,\n"
    "                        --program, --load-state, --budget and the inputs cannot be\n"
    "                        given with it\n"
    "  --back N              after the run has stopped (at its last tick or at a\n"
    "                        breakpoint), step back N instructions, so that the outputs\n"
    "                        (--registers, --screen, --save-state, ...) show that earlier\n"
    "                        moment; fewer kept (64 MiB of history) stops at the oldest,\n"
    "                        with a warning\n"
    "  --profile FILE        count where the run's time goes and write it to FILE ('-'\n"
    "                        for standard output) in the callgrind profile format, for\n"
    "                        callgrind_annotate and KCachegrind: T-states and\n"
    "                        instructions by address and by routine (the label of a\n"
    "                        call's target, sub_XXXX for one without, else the nearest\n"
    "                        label), and each call's count and inclusive cost\n"
    "  --profile-text FILE   the same profile as a table ('-' for standard output): each\n"
    "                        routine's T-states, share, inclusive T-states, calls,\n"
    "                        instructions and hottest address, most T-states first\n"
    "  --gdb [HOST:]PORT     wait for a gdb remote protocol client (a debugger in an\n"
    "                        editor) on TCP PORT of HOST (default 127.0.0.1; PORT 0\n"
    "                        picks a free one), then run as it says: the machine\n"
    "                        starts paused, 'k' ends the run, and --ticks limits it\n"
    "                        only when given. One client at a time; one that goes\n"
    "                        leaves the machine paused for the next. Any HOST but\n"
    "                        this computer's lets others control the machine\n"
    "  --help                show this text\n"
    "  --version             show the program's version\n"
    "\n"
    "ADDR and START: hexadecimal (C0B5, 0xC0B5, 0C0B5H), a name, or a name plus or minus\n"
    "a hexadecimal offset (GameLoop, GameLoop+11).\n"
    "\n"
    "EXPR: numbers (181, 0xB5, $B5, 0B5H), names, registers (A F B C D E H L IXH IXL\n"
    "IYH IYL I R, AF BC DE HL IX IY SP PC, AF' BC' DE' HL'), flags (F.S F.Z F.H F.V\n"
    "F.N F.C: 0 or 1), (EXPR) the byte and W(EXPR) the word at EXPR, and C's operators\n"
    "with C's precedence: * / % + - << >> < <= > >= == != & ^ | && || ! ~; brackets\n"
    "group: [A & 0x0F] == 3. An expression with an error is refused with its column.\n"
    "\n"
    "Images are read without waiting: a FIFO with no writer is an empty image, a pipe\n"
    "or device with no bytes ready is an input/output failure. An output FIFO needs\n"
    "its reader already there, and one whose reader takes nothing for 10 s fails as\n"
    "stalled. All inputs are read before any output is opened; an output may not name\n"
    "the file of an input or of another output (a snapshot saved back over the one\n"
    "loaded excepted). A backslash in any name is a folder separator. Snapshots are\n"
    "replaced atomically, keeping the file's mode and following symbolic links.\n"
    "\n"
    "Exit status:\n"
    "  0   done\n"
    "  1   a named image missing, or an input/output failure on a file or on standard\n"
    "      output\n"
    "  2   bad arguments (an unreadable --symbols file, a --print that cannot be\n"
    "      evaluated after the run, files that cannot share a name)\n"
    "  3   breakpoints or watchpoints given and none reached\n"
    "  4   a --replay movie diverged from the machine\n";

constexpr long long kMaxTick = std::numeric_limits<long long>::max();

struct KeysAt {
  long long tick;
  std::string text;
  std::string given;  // the argument as given, for warnings
};

struct Hold {
  int address;
  std::uint8_t heldValue;
  long long first;
  long long last;
  std::string given;
};

struct Options {
  std::string rom = kDefaultRomFileName;
  std::string program = kDefaultProgramFileName;
  bool romNamed = false;
  bool programNamed = false;
  bool allowMissing = false;
  long long ticks = 100;
  bool ticksGiven = false;
  std::int32_t budget = kStartBudget;
  std::string keys;
  std::vector<KeysAt> keysAt;
  std::vector<Hold> holds;
  bool registers = false;
  bool screen = false;
  std::optional<std::string> accessMap;
  std::optional<std::string> screenshot;
  std::optional<std::string> loadState;
  std::optional<std::string> saveState;
  std::optional<std::string> trace;
  std::vector<PointSpec> points;
  bool stack = false;
  std::optional<std::pair<int, int>> disassemble;  // start, count
  std::optional<std::string> accessPng;
  std::optional<std::string> profile;
  std::optional<std::string> profileText;
  std::vector<std::string> symbols;
  bool noSymbols = false;
  std::vector<std::pair<std::string, Expression>> prints;  // the text, compiled
  // Read once the names are loaded, after every option is known.
  std::vector<std::string> breakTexts;
  std::vector<std::string> watchTexts;
  std::vector<std::string> logTexts;
  std::optional<std::string> disassembleText;
  std::vector<std::string> printTexts;
  std::optional<GdbEndpoint> gdb;
  std::optional<std::string> record;
  std::optional<std::string> replay;
  std::optional<long long> back;
  // Given on the command line, for what --replay refuses.
  bool keysGiven = false;
  bool budgetGiven = false;
  bool version = false;
};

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

constexpr int kDefaultDisassembleCount = 16;

// START[:COUNT]: COUNT instructions take at least one byte each, so more than fit between
// START and the end of memory cannot be listed.
std::pair<int, int> ParseDisassemble(std::string_view text) {
  const auto colon = text.find(':');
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
std::vector<FileUse> FileUses(const Options& o) {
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
  add(FileUse::kOutput, "--save-state", o.saveState, "snapshot");
  add(FileUse::kOutput, "--record", o.record);
  return uses;
}

// --disassemble lists the loaded images and runs nothing, so a run's outputs asked with it
// would never be written.
void RefuseRunOutputsWithDisassemble(const Options& o) {
  if (!o.disassembleText) return;
  const std::pair<const char*, bool> runOutputs[] = {
      {"--registers", o.registers},
      {"--screen", o.screen},
      {"--break", !o.breakTexts.empty()},
      {"--watch", !o.watchTexts.empty()},
      {"--log", !o.logTexts.empty()},
      {"--stack", o.stack},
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
  };
  for (const auto& [option, given] : runOutputs) {
    if (given) {
      throw UsageError{std::string("--disassemble runs nothing, so it cannot write ") + option +
                       "; give them in two runs"};
    }
  }
}

// The names a snapshot keeps have a bound: a name past it would fail the save after the whole
// run, so it is refused now.
void RefuseNamesASnapshotCannotKeep(const Options& o) {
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

// A movie brings its own start, inputs and budgets; a gdb client's run is not kept.
void RefuseWhatTimeTravelCannotTake(const Options& o) {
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
void CheckOptions(const Options& options) {
  RefuseRunOutputsWithDisassemble(options);
  RefuseWhatTimeTravelCannotTake(options);
  RefuseNamesASnapshotCannotKeep(options);
  if (const auto collision = FindFileCollision(FileUses(options))) {
    throw UsageError{CollisionMessage(*collision)};
  }
}

// A --break, --watch or --log text: an address alone that cannot be read is said as for
// --disassemble, anything else with the column where reading failed.
PointSpec ParsePointOption(std::string_view option, const std::string& text, PointTextKind what) {
  auto parsed = ParsePointText(text, what);
  if (const auto* error = std::get_if<ExpressionError>(&parsed)) {
    if (error->column == 0) throw UsageError{std::string(option) + ": " + error->message};
    throw UsageError{std::string(option) + " '" + text + "': " + ErrorText(*error)};
  }
  return std::get<PointSpec>(std::move(parsed));
}

// The names, then what may use them: --break, --watch, --log, --disassemble and --print.
void ReadNamedArguments(Options& options) {
  SetSymbolSources({options.symbols, !options.noSymbols});
  const SymbolLoadReport names = LoadSymbols(options.rom, options.program);
  if (!names.errors.empty()) throw UsageError{"--symbols: " + names.errors.front()};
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

// Returns nullopt when --help was asked for.
std::optional<Options> ParseOptions(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    auto value = [&] { return OptionValue(argc, argv, i); };
    auto fileName = [&] { return FileNameValue(arg, OptionValue(argc, argv, i)); };
    if (arg == "--help" || arg == "-h") return std::nullopt;
    if (arg == "--version") {
      options.version = true;
      return options;
    }
    if (arg == "--rom") {
      options.rom = fileName();
      options.romNamed = true;
    } else if (arg == "--program") {
      options.program = fileName();
      options.programNamed = true;
    } else if (arg == "--allow-missing") {
      options.allowMissing = true;
    } else if (arg == "--ticks") {
      options.ticks = ParseNumber<long long>(value(), arg, 0, kMaxTick);
      options.ticksGiven = true;
    } else if (arg == "--budget") {
      options.budget = ParseNumber<std::int32_t>(value(), arg);
      options.budgetGiven = true;
    } else if (arg == "--keys") {
      options.keys = value();
      options.keysGiven = true;
    } else if (arg == "--keys-at") {
      options.keysAt.push_back(ParseKeysAt(value()));
    } else if (arg == "--hold") {
      options.holds.push_back(ParseHold(value()));
    } else if (arg == "--registers") {
      options.registers = true;
    } else if (arg == "--screen") {
      options.screen = true;
    } else if (arg == "--access-map") {
      options.accessMap = fileName();
    } else if (arg == "--screenshot") {
      options.screenshot = fileName();
#ifdef QUORB_SCREENSHOT
      RequirePictureFormat(arg, *options.screenshot);
#else
      throw UsageError{"--screenshot needs a build with the window (QUORB_WINDOW)"};
#endif
    } else if (arg == "--load-state") {
      options.loadState = fileName();
    } else if (arg == "--save-state") {
      options.saveState = fileName();
    } else if (arg == "--trace") {
      options.trace = fileName();
    } else if (arg == "--break") {
      options.breakTexts.emplace_back(value());
    } else if (arg == "--watch") {
      options.watchTexts.emplace_back(value());
    } else if (arg == "--log") {
      options.logTexts.emplace_back(value());
    } else if (arg == "--stack") {
      options.stack = true;
    } else if (arg == "--disassemble") {
      options.disassembleText = value();
    } else if (arg == "--symbols") {
      options.symbols.push_back(fileName());
    } else if (arg == "--no-symbols") {
      options.noSymbols = true;
    } else if (arg == "--print") {
      options.printTexts.emplace_back(value());
    } else if (arg == "--access-png") {
      options.accessPng = fileName();
#ifdef QUORB_SCREENSHOT
      RequirePictureFormat(arg, *options.accessPng);
#else
      throw UsageError{"--access-png needs a build with the window (QUORB_WINDOW)"};
#endif
    } else if (arg == "--record") {
      options.record = fileName();
    } else if (arg == "--replay") {
      options.replay = fileName();
    } else if (arg == "--back") {
      options.back = ParseNumber<long long>(value(), arg, 0, kMaxTick);
    } else if (arg == "--profile") {
      options.profile = fileName();
    } else if (arg == "--profile-text") {
      options.profileText = fileName();
    } else if (arg == "--gdb") {
      std::string error;
      options.gdb = ParseGdbEndpoint(value(), error);
      if (!options.gdb) throw UsageError{"--gdb: " + error};
    } else {
      throw UsageError{"unknown argument '" + std::string(arg) + "'"};
    }
  }
  // Refused before any file, the symbol files included, is read.
  CheckOptions(options);
  if ((options.gdb || options.replay) && !options.ticksGiven) options.ticks = kMaxTick;
  ReadNamedArguments(options);
  return options;
}

// With --save-state the key queue is kept within what a snapshot holds (65,536 keys): keys
// that would pass it are dropped, with a warning, when they are queued, rather than failing
// the save after the whole run. Without it the queue has no bound.
void QueueKeys(const Options& options, const std::string& keys, const std::string& what) {
  std::size_t count = keys.size();
  if (options.saveState && keyQueue.size() + count > kMaxSnapshotKeyQueue) {
    const std::size_t room =
        keyQueue.size() < kMaxSnapshotKeyQueue ? kMaxSnapshotKeyQueue - keyQueue.size() : 0;
    PrintWarning(what + ": " + std::to_string(count - room) +
                 " keys dropped; with --save-state the key queue holds at most " +
                 std::to_string(kMaxSnapshotKeyQueue));
    count = room;
  }
  keyQueue.append(keys, 0, count);
}

// A missing image is the runner's own finding and carries its name like its other messages;
// the processor's messages are printed as the window's box shows them.
void PrintMessage(const std::string& text) {
  if (text.rfind(kMissingImageMessage, 0) == 0) std::cerr << "quorb-run: ";
  std::cerr << ShownName(text) << '\n' << std::flush;
}

// Entries that the run never reaches do nothing; say so rather than drop them unseen.
void WarnAboutEntriesPastTheEnd(const Options& options) {
  const std::string last = " is past the last tick (" + std::to_string(options.ticks) + ")";
  for (const KeysAt& keys : options.keysAt) {
    if (keys.tick > options.ticks) PrintWarning("--keys-at " + keys.given + last + ": never typed");
  }
  for (const Hold& hold : options.holds) {
    if (hold.first > options.ticks) PrintWarning("--hold " + hold.given + last + ": never held");
  }
}

// Standard output is buffered (std::cout writes into stdout's buffer), so a full disk or a
// failing device shows only when it is flushed.
// The reason is the errno of the write that failed, which may have been one made before this
// flush when the text was larger than the buffer; main clears errno before any output.
void FlushStandardOutput() {
  const bool flushed = std::fflush(stdout) == 0;
  const int error = errno != 0 ? errno : EIO;
  if (!flushed || std::ferror(stdout) || !std::cout) {
    throw FileIoError("standard output", std::strerror(error));
  }
}

// Returns the tick in which a breakpoint stopped the run, 0 when none did. Under a gdb client
// the client hears of the stops instead, and the run ends when it says so.
long long RunTicks(const Options& options, GdbHeadless* gdb) {
  for (long long tick = 1; tick <= options.ticks; ++tick) {
    bool resume = false;
    if (gdb != nullptr && !gdb->BeforeTick(resume)) return 0;
    for (const KeysAt& keys : options.keysAt) {
      if (keys.tick == tick) QueueKeys(options, keys.text, "--keys-at " + keys.given);
    }
    for (const Hold& hold : options.holds) {
      if (hold.first == tick) memory[hold.address] = hold.heldValue;
    }
    const TickOutcome outcome = JournalRunTick(options.budget, resume);
    if (gdb != nullptr) {
      gdb->AfterTick(outcome);
    } else if (outcome.stopped) {
      return tick;
    }
    for (const Hold& hold : options.holds) {
      if (hold.last == tick) memory[hold.address] = kLatchIdle;
    }
  }
  return 0;
}

// A movie's ticks, up to --ticks: returns the tick in which a breakpoint stopped it (0 when
// none did); `diverged` is set when a check did not match.
long long ReplayTicks(const Options& options, MoviePlayer& player, bool& diverged) {
  for (long long tick = 1; tick <= options.ticks; ++tick) {
    switch (player.PlayTick()) {
      case MoviePlayer::Tick::kPlayed: break;
      case MoviePlayer::Tick::kEnded: return 0;
      case MoviePlayer::Tick::kStopped: return tick;
      case MoviePlayer::Tick::kDiverged: diverged = true; return 0;
    }
  }
  return 0;
}

// Back over --back N instructions; a history that keeps fewer stops at its oldest moment.
void GoBack(long long instructions) {
  const StepBackResult back = StepBack(instructions);
  if (back.atStart) {
    PrintWarning("--back " + std::to_string(instructions) + ": only " + std::to_string(back.steps) +
                 " instructions were kept; the machine stands at the oldest moment kept");
  }
}

// The listing stops after COUNT instructions or after the one that reaches 0xFFFF.
void PrintDisassembly(int start, int count) {
  int address = start;
  for (int n = 0; n < count && address <= 0xFFFF; ++n) {
    const DisassembledInstruction instruction = Disassemble(address);
    for (const std::string& label : LabelLines(address)) std::cout << label << '\n';
    std::cout << ListingLine(instruction) << '\n';
    address += instruction.length;
  }
}

// What the window would show around the machine: a loaded snapshot's names and run state
// travel on unchanged; the budget stands for the speed slider.
SnapshotHostState HostStateToSave(const Options& options,
                                  const std::optional<SnapshotHostState>& loaded) {
  if (options.replay) return *loaded;  // the movie's budgets were its own
  SnapshotHostState host;
  if (loaded) {
    host = *loaded;
  } else {
    host.romFileName = options.rom;
    host.programFileName = options.program;
    if (options.accessMap) host.dbgFileName = *options.accessMap;
  }
  host.sliderPosition = SliderPositionFor(options.budget);
  return host;
}

void PrintRegisters() {
  std::cout << RegisterLine() << '\n';
}

// A logpoint's line goes between the trace's lines, or else to standard error.
void PrintLogLine(const std::string& line) {
  if (TraceRunning()) {
    TraceNote(line);
  } else {
    std::cerr << line << '\n' << std::flush;
  }
}

// Where the run stopped, after the register line: what stopped it, then the instruction at
// PC, or for a watchpoint the instruction that made the access (PC is past it).
void PrintStop(long long tick) {
  const RunStop& stop = LastStop();
  int listed = CpuState.pc;
  if (stop.kind == StopKind::kWatchpoint) {
    std::cout << "stopped at watchpoint in tick " << tick << ": " << StopDetails(stop) << '\n';
    listed = stop.hits.front().access->instruction;
  } else {
    std::cout << "stopped at breakpoint " << AddressWithName(CpuState.pc) << " in tick " << tick
              << '\n';
  }
  std::cout << ListingLine(Disassemble(listed)) << '\n';
}

// The run's points that stop it (logpoints do not), as exit status 3 counts them.
std::string StoppingPointKinds(const Options& options) {
  bool breaks = false;
  bool watches = false;
  for (const PointSpec& given : options.points) {
    if (!given.message.empty()) continue;
    (given.kind == PointKind::kBreakpoint ? breaks : watches) = true;
  }
  if (breaks && watches) return "breakpoint or watchpoint";
  return breaks ? "breakpoint" : watches ? "watchpoint" : "";
}

// The profile files are written when the run has ended, so one that could not be written is
// found before the run starts.
void CheckProfileFiles(const Options& options) {
  for (const auto* name : {&options.profile, &options.profileText}) {
    if (*name && **name != "-") CheckWritableAtomically(**name);
  }
}

// The images the profiled code came from: a loaded snapshot's, else the options'.
ProfileSource ProfileSourceOf(const Options& options,
                              const std::optional<SnapshotHostState>& loaded) {
  if (loaded) return {"quorb-run " QUORB_VERSION, loaded->romFileName, loaded->programFileName};
  return {"quorb-run " QUORB_VERSION, options.rom, options.program};
}

// The profile on standard output, after the other outputs there.
void PrintProfile(const Options& options, const ProfileReport& report,
                  const ProfileSource& source) {
  if (options.profileText == "-") std::cout << ProfileTable(report);
  if (options.profile == "-") std::cout << CallgrindText(report, source);
}

// The profile's files, each replaced whole (host/files/AtomicFile.h).
void SaveProfileFiles(const Options& options, const ProfileReport& report,
                      const ProfileSource& source) {
  if (options.profile && *options.profile != "-") {
    WriteFileAtomically(*options.profile, CallgrindText(report, source));
  }
  if (options.profileText && *options.profileText != "-") {
    WriteFileAtomically(*options.profileText, ProfileTable(report));
  }
}

// Listens before anything runs; null, after one line, when the port cannot be had.
std::unique_ptr<GdbHeadless> ListenForGdb(const GdbEndpoint& endpoint) {
  try {
    auto gdb = std::make_unique<GdbHeadless>(endpoint);
    const std::string& address = gdb->Server().Address();
    if (!gdb->Server().Loopback()) {
      PrintWarning("--gdb " + address +
                   " is reachable from other computers: anyone who reaches it can control the "
                   "machine and read its memory");
    }
    std::cerr << "quorb-run: waiting for a gdb client on " << address << '\n' << std::flush;
    return gdb;
  } catch (const GdbServerError& error) {
    std::cerr << "quorb-run: --gdb " << error.what() << '\n' << std::flush;
    return nullptr;
  }
}

// One line each on standard output; one that cannot be evaluated is reported on standard
// error instead. Returns false when any could not be.
bool PrintExpressions(const Options& options) {
  bool all = true;
  for (const auto& [text, expression] : options.prints) {
    const ExpressionValue value = expression.Evaluate();
    if (value.ok()) {
      std::cout << PrintLine(text, expression, value) << '\n';
    } else {
      std::cerr << "quorb-run: --print '" << text << "': " << ErrorText(value) << '\n';
      all = false;
    }
  }
  return all;
}

}  // namespace

int main(int argc, char** argv) {
  // A file-size limit (ulimit -f) then makes the write fail, reported with its file, instead
  // of killing the run without a word.
  std::signal(SIGXFSZ, SIG_IGN);
  std::optional<Options> options;
  try {
    options = ParseOptions(argc, argv);
  } catch (const UsageError& error) {
    PrintUsageError(error);
    return 2;
  }

  bool breakMissed = false;
  bool printFailed = false;
  bool diverged = false;
  errno = 0;
  std::unique_ptr<GdbHeadless> gdb;
  try {
    if (!options) {
      std::cout << kUsage;
      FlushStandardOutput();
      return 0;
    }
    if (options->version) {
      std::cout << "quorb-run " QUORB_VERSION "\n";
      FlushStandardOutput();
      return 0;
    }
    WarnAboutEntriesPastTheEnd(*options);
    messageHook = PrintMessage;
    // The inputs first: no output is opened before every input has been read.
    std::optional<SnapshotHostState> loaded;
    std::unique_ptr<MoviePlayer> player;
    if (options->replay) {
      player = std::make_unique<MoviePlayer>(LoadMovie(*options->replay));
      loaded = player->Start();
    } else if (options->loadState) {
      loaded = LoadSnapshot(*options->loadState);
      // The latches are those of the saved moment; here only --hold holds a switch.
      for (const int latch : {kFireLatch, kLeftLatch, kRightLatch}) memory[latch] = kLatchIdle;
    } else {
      const ImagesFound found = LoadImages(options->rom, options->program);
      const bool namedMissing =
          (options->romNamed && !found.firmware) || (options->programNamed && !found.program);
      if (namedMissing && !options->allowMissing) return 1;
      ResetCpu();
    }
    if (options->disassemble) {
      PrintDisassembly(options->disassemble->first, options->disassemble->second);
      printFailed = !PrintExpressions(*options);
      FlushStandardOutput();
      return printFailed ? 2 : 0;
    }
    CheckProfileFiles(*options);
    if (options->trace) StartTrace(*options->trace);
    if (options->gdb && !(gdb = ListenForGdb(*options->gdb))) {
      StopTrace();
      return 2;
    }
    // The history and the movie start from the machine as loaded; the keys are inputs.
    if (options->back) StartHistory();
    if (options->record) StartMovieRecording(HostStateToSave(*options, loaded));
    QueueKeys(*options, options->keys, "--keys");
    for (const PointSpec& given : options->points) AddPoint(given);
    SetLogSink(PrintLogLine);
    SetCallStackTracking(options->stack);
    const bool profiled = options->profile || options->profileText;
    if (profiled) StartProfile();
    const long long stoppedIn =
        player ? ReplayTicks(*options, *player, diverged) : RunTicks(*options, gdb.get());
    StopTrace();
    SetLogSink(nullptr);
    const Movie recorded = options->record ? StopMovieRecording() : Movie{};
    // The profile is of the run: what --back runs again to rebuild an earlier moment is not.
    if (profiled) StopProfile();
    const ProfileReport profile = profiled ? MakeProfileReport() : ProfileReport{};
    if (stoppedIn > 0) {
      PrintRegisters();
      PrintStop(stoppedIn);
    } else if (!StoppingPointKinds(*options).empty() && !gdb) {
      breakMissed = true;
    }
    if (options->stack) {
      for (const std::string& line : CallStackLines()) std::cout << line << '\n';
    }
    if (diverged) {
      std::cerr << "quorb-run: diverged at tick " << player->TicksPlayed() << ": "
                << player->Divergence() << '\n';
    } else if (player) {
      std::cout << "verified " << player->TicksVerified() << " ticks\n";
    }
    if (options->back) GoBack(*options->back);
    if (options->registers) PrintRegisters();
    printFailed = !PrintExpressions(*options);
    if (options->screen) std::cout << ScreenText();
    const ProfileSource source = ProfileSourceOf(*options, loaded);
    PrintProfile(*options, profile, source);
    FlushStandardOutput();
    if (options->accessMap) SaveAccessMap(*options->accessMap);
#ifdef QUORB_SCREENSHOT
    if (options->screenshot) SaveScreenshot(*options->screenshot);
    if (options->accessPng) {
      std::vector<std::uint32_t> pixels(kAccessPicturePixels);
      DrawAccessPicture(pixels.data());
      SavePicture(*options->accessPng, pixels.data(), kAccessPictureSize, kAccessPictureSize);
    }
#endif
    if (options->saveState) SaveSnapshot(*options->saveState, HostStateToSave(*options, loaded));
    if (options->record) SaveMovie(*options->record, recorded);
    SaveProfileFiles(*options, profile, source);
  } catch (const FileIoError& error) {
    try {
      StopTrace();  // close it; the first failure is the one reported
    } catch (const FileIoError&) {
    }
    std::cerr << "quorb-run: " << ShownName(error.fileName()) << ": " << error.description()
              << '\n';
    return 1;
  }
  if (diverged) return 4;
  if (printFailed) return 2;
  if (breakMissed) {
    std::cerr << "quorb-run: no " << StoppingPointKinds(*options) << " reached in "
              << options->ticks << " ticks\n";
    return 3;
  }
  return 0;
}
