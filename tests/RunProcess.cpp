/*
 * Joins quoted words into one shell line, runs it to its end, then reads the captured output back
 * from files.
 */
#include "RunProcess.h"

#include <sys/wait.h>

#include <cstdlib>

namespace fs = std::filesystem;

std::string ShellQuote(const std::string& word) {
  std::string quoted = "'";
  // An inner quote closes the string, adds an escaped quote and reopens it: a'b gives 'a'\''b'.
  for (const char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

RunResult RunBounded(const fs::path& folder, const std::vector<std::string>& command, int seconds,
                     const std::string& stdoutTo) {
  std::string line =
      "cd " + ShellQuote(folder.string()) + " && timeout -k 2 " + std::to_string(seconds);
  for (const std::string& word : command) line += ' ' + ShellQuote(word);
  // These redirections take effect after the cd, so relative names land in folder.
  line += " >" + (stdoutTo.empty() ? std::string("out.txt") : ShellQuote(stdoutTo)) +
          " 2>err.txt </dev/null";
  const int raw = std::system(line.c_str());
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, Slurp(folder / "out.txt"),
          Slurp(folder / "err.txt")};
}
