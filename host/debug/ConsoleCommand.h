// The debugger's console: one line, one command, in the words of quorb-run's options
// (--break, --watch, --log, --print, --trace, --back), each answered with lines for the log.
//
//   break POINT          watch POINT          log POINT: TEXT       as --break, --watch, --log
//   delete N | all       print EXPR           go [ADDR]             step  over  out  back [N]
//   trace FILE | off     find BYTES|"TEXT" [RANGE]                  fill RANGE BYTE
//   copy RANGE TO        save RANGE FILE      load FILE ADDR        label NAME [ADDR]
//   help
//
// RANGE is FIRST-LAST or one address (host/examine/AddressText.h), BYTES and BYTE bytes in
// hexadecimal (host/examine/MemoryTools.h); a FILE with spaces goes between double quotes.
// A mistake is one line that names the command and what was wrong, worded as quorb-run words
// its option's ("break: unknown name 'Lives' (did you mean 'lives'?)", "print '1/0':
// division by zero at column 2"), and nothing is done.
//
// What runs the machine, writes memory or files and gives names is the caller's (the window's
// own actions and the journalled edit), so that the console never works a second way.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

enum class ConsoleRun { kGo, kStep, kOver, kOut, kBack };

struct ConsoleHost {
  // go (address -1: no address), step, over, out, back (count); "" when done, else why not.
  std::function<std::string(ConsoleRun run, long long value)> run;
  void (*write)(int address, int value) = nullptr;
  // Each throws FileIoError.
  std::function<void(const std::string& fileName, int first, int last)> save;
  std::function<std::vector<std::uint8_t>(const std::string& fileName)> load;
  // A name of one's own for the address (-1 removes it); "" when done, else why not.
  std::function<std::string(const std::string& name, int address)> label;
};

// The lines the command answers with; a mistake is one line starting with the command's word.
std::vector<std::string> RunConsoleCommand(std::string_view line, const ConsoleHost& host);

// The commands' words, for completion.
const std::vector<std::string>& ConsoleWords();

// The words and names that start with `prefix`, in order, each once.
std::vector<std::string> Completions(std::string_view prefix);
