/*
 * Bad values leave here as a thrown UsageError, which PrintUsageError words for standard error; a
 * warning is only printed, and control returns to the caller.
 */
#include "app/RunArguments.h"

#include <iostream>

#include "app/ArgumentError.h"
#include "machine/HostPath.h"

std::string_view OptionValue(int argc, char** argv, int& i) {
  // Checked before i moves, so argv[i] still names the option. Whatever follows is taken as the
  // value: --rom --ticks makes --ticks the file name.
  if (i + 1 >= argc) throw UsageError{std::string(argv[i]) + " needs a value"};
  return argv[++i];
}

std::string FileNameValue(std::string_view option, std::string_view text) {
  if (text.empty()) throw UsageError{std::string(option) + " needs a file name"};
  return std::string(text);
}

void ThrowOutOfRange(std::string_view option, std::string_view text, long long min, long long max) {
  throw UsageError{std::string(option) + ": out of range: '" + std::string(text) + "' (" +
                   std::to_string(min) + " to " + std::to_string(max) + ")"};
}

void PrintUsageError(const UsageError& error) {
  std::cerr << ArgumentErrorText("quorb-run", ShownName(error.what)) << '\n' << std::flush;
}

void PrintWarning(const std::string& text) {
  std::cerr << "quorb-run: warning: " << ShownName(text) << '\n' << std::flush;
}
