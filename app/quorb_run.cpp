// quorb-run: the headless host. It does what the window does at start (load both images,
// reset the processor), queues the given keys, runs the given number of run-timer ticks and
// prints what was asked. Messages the window would show in a box go to standard error, one
// a line, and the run goes on.
//
// Exit status: 0 done; 1 an input/output failure on an existing image, on the access-map
// file, the screenshot, the access picture or the trace; 2 bad arguments; 3 breakpoints were
// given and none was reached.
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/AccessPicture.h"
#include "host/AddressText.h"
#include "host/BreakpointRunner.h"
#include "host/Disassembler.h"
#include "host/ScreenText.h"
#include "host/Trace.h"
#ifdef QUORB_SCREENSHOT
#include "panel/ScreenShot.h"
#endif
#include "core/modZ80.h"
#include "machine/AccessMap.h"
#include "machine/FileIoError.h"
#include "machine/HostMessages.h"
#include "machine/ImageFiles.h"
#include "machine/MemoryBus.h"
#include "panel/RegisterText.h"

namespace {

constexpr const char* kUsage =
    "usage: quorb-run [--rom FILE] [--program FILE] [--ticks N] [--budget T] [--keys TEXT]\n"
    "                 [--keys-at TICK:TEXT] [--hold LATCH:FIRST-LAST]\n"
    "                 [--registers] [--screen] [--access-map FILE] [--screenshot FILE]\n"
    "                 [--trace FILE] [--break ADDR]... [--disassemble START[:COUNT]]\n"
    "                 [--access-png FILE]\n"
    "\n"
    "Loads the firmware image at 0x0000 and the program image at 0xC000, resets the\n"
    "processor, queues TEXT at the keyboard port and runs N ticks of T T-states each.\n"
    "\n"
    "  --rom FILE            firmware image (default .\\rom.bin)\n"
    "  --program FILE        program image (default .\\code.bin)\n"
    "  --ticks N             number of run-timer ticks, N >= 0 (default 100)\n"
    "  --budget T            T-state budget of each tick (default 30000)\n"
    "  --keys TEXT           append TEXT to the key queue before the first tick\n"
    "  --keys-at TICK:TEXT   append TEXT just before tick TICK (ticks count from 1);\n"
    "                        may be given more than once\n"
    "  --hold LATCH:FIRST-LAST\n"
    "                        hold the joystick switch LATCH (fire, left or right) from\n"
    "                        tick FIRST through tick LAST; may be given more than once\n"
    "  --registers           print the fourteen register boxes as NAME=TEXT on one line\n"
    "  --screen              print the display as 16 lines of 64 characters\n"
    "  --access-map FILE     write the access map (98,304 bytes, CR LF lines) to FILE\n"
    "  --screenshot FILE     write the 512 x 256 display after the last tick as a PNG\n"
    "                        (only in builds with the window)\n"
    "  --trace FILE          write one line per executed instruction to FILE ('-' for\n"
    "                        standard output): address, bytes, instruction, then the\n"
    "                        registers after it as --registers prints them\n"
    "  --break ADDR          stop before the first instruction at ADDR (hexadecimal, e.g.\n"
    "                        C000 or 0xC000); may be given more than once. On a stop the\n"
    "                        register line and where it stopped are printed and the run\n"
    "                        ends there; with no stop by the last tick, exit status 3\n"
    "  --disassemble START[:COUNT]\n"
    "                        list COUNT instructions (default 16) from hexadecimal START\n"
    "                        of the loaded images without running them, then exit;\n"
    "                        the listing ends early at the end of memory\n"
    "  --access-png FILE     write the access maps after the last tick as a 256 x 256 PNG,\n"
    "                        one pixel per address (only in builds with the window)\n"
    "  --help                show this text\n"
    "\n"
    "Exit status: 0 done, 1 input/output failure on a file, 2 bad arguments,\n"
    "3 breakpoints given and none reached.\n";

struct KeysAt {
  long long tick;
  std::string text;
};

struct Hold {
  int address;
  std::uint8_t heldValue;
  long long first;
  long long last;
};

struct Options {
  std::string rom = ".\\rom.bin";
  std::string program = ".\\code.bin";
  long long ticks = 100;
  std::int32_t budget = 30000;
  std::string keys;
  std::vector<KeysAt> keysAt;
  std::vector<Hold> holds;
  bool registers = false;
  bool screen = false;
  std::optional<std::string> accessMap;
  std::optional<std::string> screenshot;
  std::optional<std::string> trace;
  std::vector<int> breaks;
  std::optional<std::pair<int, int>> disassemble;  // start, count
  std::optional<std::string> accessPng;
};

struct UsageError {
  std::string what;
};

template <typename T>
T ParseNumber(std::string_view text, std::string_view option) {
  T value{};
  const auto* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (text.empty() || ec != std::errc() || ptr != end) {
    throw UsageError{std::string(option) + ": not a number: '" + std::string(text) + "'"};
  }
  return value;
}

Hold ParseHold(std::string_view text) {
  const auto colon = text.find(':');
  const auto dash = text.find('-', colon == std::string_view::npos ? 0 : colon);
  if (colon == std::string_view::npos || dash == std::string_view::npos) {
    throw UsageError{"--hold: expected LATCH:FIRST-LAST, got '" + std::string(text) + "'"};
  }
  const std::string_view latch = text.substr(0, colon);
  Hold hold{};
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
  hold.first = ParseNumber<long long>(text.substr(colon + 1, dash - colon - 1), "--hold");
  hold.last = ParseNumber<long long>(text.substr(dash + 1), "--hold");
  if (hold.first < 1 || hold.last < hold.first) {
    throw UsageError{"--hold: ticks must satisfy 1 <= FIRST <= LAST"};
  }
  return hold;
}

KeysAt ParseKeysAt(std::string_view text) {
  const auto colon = text.find(':');
  if (colon == std::string_view::npos) {
    throw UsageError{"--keys-at: expected TICK:TEXT, got '" + std::string(text) + "'"};
  }
  KeysAt keys{ParseNumber<long long>(text.substr(0, colon), "--keys-at"),
              std::string(text.substr(colon + 1))};
  if (keys.tick < 1) throw UsageError{"--keys-at: TICK must be 1 or more"};
  return keys;
}

int ParseAddressOption(std::string_view text, std::string_view option) {
  const std::optional<int> address = ParseAddress(text);
  if (!address) {
    throw UsageError{std::string(option) + ": not a 16-bit hexadecimal address: '" +
                     std::string(text) + "'"};
  }
  return *address;
}

constexpr int kDefaultDisassembleCount = 16;

// START[:COUNT]: COUNT instructions take at least one byte each, so more than fit between
// START and the end of memory cannot be listed.
std::pair<int, int> ParseDisassemble(std::string_view text) {
  const auto colon = text.find(':');
  const int start = ParseAddressOption(text.substr(0, colon), "--disassemble");
  if (colon == std::string_view::npos) return {start, kDefaultDisassembleCount};
  const long long count = ParseNumber<long long>(text.substr(colon + 1), "--disassemble");
  if (count < 1) throw UsageError{"--disassemble: COUNT must be 1 or more"};
  if (count > 0x10000 - start) {
    throw UsageError{"--disassemble: " + std::to_string(count) + " instructions from " +
                     std::string(text.substr(0, colon)) + " run past the end of memory"};
  }
  return {start, static_cast<int>(count)};
}

// Returns nullopt when --help was asked for.
std::optional<Options> ParseOptions(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    auto value = [&]() -> std::string_view {
      if (i + 1 >= argc) throw UsageError{std::string(arg) + " needs a value"};
      return argv[++i];
    };
    if (arg == "--help" || arg == "-h") return std::nullopt;
    if (arg == "--rom") {
      options.rom = value();
    } else if (arg == "--program") {
      options.program = value();
    } else if (arg == "--ticks") {
      options.ticks = ParseNumber<long long>(value(), arg);
      if (options.ticks < 0) throw UsageError{"--ticks must be 0 or more"};
    } else if (arg == "--budget") {
      options.budget = ParseNumber<std::int32_t>(value(), arg);
    } else if (arg == "--keys") {
      options.keys = value();
    } else if (arg == "--keys-at") {
      options.keysAt.push_back(ParseKeysAt(value()));
    } else if (arg == "--hold") {
      options.holds.push_back(ParseHold(value()));
    } else if (arg == "--registers") {
      options.registers = true;
    } else if (arg == "--screen") {
      options.screen = true;
    } else if (arg == "--access-map") {
      options.accessMap = std::string(value());
    } else if (arg == "--screenshot") {
      options.screenshot = std::string(value());
#ifndef QUORB_SCREENSHOT
      throw UsageError{"--screenshot needs a build with the window (QUORB_WINDOW)"};
#endif
    } else if (arg == "--trace") {
      options.trace = std::string(value());
    } else if (arg == "--break") {
      options.breaks.push_back(ParseAddressOption(value(), arg));
    } else if (arg == "--disassemble") {
      options.disassemble = ParseDisassemble(value());
    } else if (arg == "--access-png") {
      options.accessPng = std::string(value());
#ifndef QUORB_SCREENSHOT
      throw UsageError{"--access-png needs a build with the window (QUORB_WINDOW)"};
#endif
    } else {
      throw UsageError{"unknown argument '" + std::string(arg) + "'"};
    }
  }
  return options;
}

void PrintMessage(const std::string& text) {
  std::cerr << text << '\n' << std::flush;
}

// Returns the tick in which a breakpoint stopped the run, 0 when none did.
long long RunTicks(const Options& options) {
  for (long long tick = 1; tick <= options.ticks; ++tick) {
    for (const KeysAt& keys : options.keysAt) {
      if (keys.tick == tick) keyQueue += keys.text;
    }
    for (const Hold& hold : options.holds) {
      if (hold.first == tick) memory[hold.address] = hold.heldValue;
    }
    if (RunTick(options.budget, false).stopped) return tick;
    for (const Hold& hold : options.holds) {
      if (hold.last == tick) memory[hold.address] = kLatchIdle;
    }
  }
  return 0;
}

// The listing stops after COUNT instructions or after the one that reaches 0xFFFF.
void PrintDisassembly(int start, int count) {
  int address = start;
  for (int n = 0; n < count && address <= 0xFFFF; ++n) {
    const DisassembledInstruction instruction = Disassemble(address);
    std::cout << ListingLine(instruction) << '\n';
    address += instruction.length;
  }
}

std::string Hex4(int value) {
  char text[8];
  std::snprintf(text, sizeof text, "%04X", static_cast<unsigned>(value & 0xFFFF));
  return text;
}

void PrintRegisters() {
  std::cout << RegisterLine() << '\n';
}

}  // namespace

int main(int argc, char** argv) {
  std::optional<Options> options;
  try {
    options = ParseOptions(argc, argv);
  } catch (const UsageError& error) {
    std::cerr << "quorb-run: " << error.what << "\n\n" << kUsage;
    return 2;
  }
  if (!options) {
    std::cout << kUsage;
    return 0;
  }

  messageHook = PrintMessage;
  bool breakMissed = false;
  try {
    // The trace file is opened first, so that a name that cannot be written ends the run
    // before anything has been done.
    if (options->trace) StartTrace(OpenTraceFile(*options->trace), *options->trace);
    LoadImages(options->rom, options->program);
    ResetCpu();
    if (options->disassemble) {
      StopTrace();
      PrintDisassembly(options->disassemble->first, options->disassemble->second);
      if (!(std::cout << std::flush)) {
        std::cerr << "quorb-run: standard output: write error\n";
        return 1;
      }
      return 0;
    }
    keyQueue += options->keys;
    for (const int address : options->breaks) SetBreakpoint(address, true);
    const long long stoppedIn = RunTicks(*options);
    StopTrace();
    if (stoppedIn > 0) {
      PrintRegisters();
      std::cout << "stopped at breakpoint " << Hex4(CpuState.pc) << " in tick " << stoppedIn << '\n'
                << ListingLine(Disassemble(CpuState.pc)) << '\n';
    } else if (!options->breaks.empty()) {
      breakMissed = true;
    }
    if (options->registers) PrintRegisters();
    if (options->screen) std::cout << ScreenText();
    std::cout << std::flush;
    if (options->accessMap) SaveAccessMap(*options->accessMap);
#ifdef QUORB_SCREENSHOT
    if (options->screenshot) SaveScreenshot(*options->screenshot);
    if (options->accessPng) {
      std::vector<std::uint32_t> pixels(kAccessPicturePixels);
      DrawAccessPicture(pixels.data());
      SavePicture(*options->accessPng, pixels.data(), kAccessPictureSize, kAccessPictureSize);
    }
#endif
  } catch (const FileIoError& error) {
    try {
      StopTrace();  // close it; the first failure is the one reported
    } catch (const FileIoError&) {
    }
    std::cerr << "quorb-run: " << error.fileName() << ": " << error.description() << '\n';
    return 1;
  }
  if (breakMissed) {
    std::cerr << "quorb-run: no breakpoint reached in " << options->ticks << " ticks\n";
    return 3;
  }
  return 0;
}
