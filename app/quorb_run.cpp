// quorb-run: the headless host. It does what the window does at start (load both images,
// reset the processor), queues the given keys, runs the given number of run-timer ticks and
// prints what was asked. Messages the window would show in a box go to standard error, one
// a line, and the run goes on.
//
// Exit status: 0 done; 1 an input/output failure on an existing image, on the access-map
// file or on the screenshot; 2 bad arguments.
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/ScreenText.h"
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
    "  --help                show this text\n"
    "  --version             show the program's version\n"
    "\n"
    "Exit status: 0 done, 1 input/output failure on a file, 2 bad arguments.\n";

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
    if (arg == "--version") {
      std::cout << "quorb-run " QUORB_VERSION "\n" << std::flush;
      std::exit(std::cout ? 0 : 1);
    }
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
    } else {
      throw UsageError{"unknown argument '" + std::string(arg) + "'"};
    }
  }
  return options;
}

void PrintMessage(const std::string& text) {
  std::cerr << text << '\n' << std::flush;
}

void RunTicks(const Options& options) {
  for (long long tick = 1; tick <= options.ticks; ++tick) {
    for (const KeysAt& keys : options.keysAt) {
      if (keys.tick == tick) keyQueue += keys.text;
    }
    for (const Hold& hold : options.holds) {
      if (hold.first == tick) memory[hold.address] = hold.heldValue;
    }
    Execute(options.budget);
    for (const Hold& hold : options.holds) {
      if (hold.last == tick) memory[hold.address] = kLatchIdle;
    }
  }
}

void PrintRegisters() {
  std::string line;
  for (const RegisterBoxText& box : RegisterBoxTexts()) {
    if (!line.empty()) line += ' ';
    line += box.name;
    line += '=';
    line += box.text;
  }
  std::cout << line << '\n';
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
  try {
    LoadImages(options->rom, options->program);
    ResetCpu();
    keyQueue += options->keys;
    RunTicks(*options);
    if (options->registers) PrintRegisters();
    if (options->screen) std::cout << ScreenText();
    std::cout << std::flush;
    if (options->accessMap) SaveAccessMap(*options->accessMap);
#ifdef QUORB_SCREENSHOT
    if (options->screenshot) SaveScreenshot(*options->screenshot);
#endif
  } catch (const FileIoError& error) {
    std::cerr << "quorb-run: " << error.fileName() << ": " << error.description() << '\n';
    return 1;
  }
  return 0;
}
