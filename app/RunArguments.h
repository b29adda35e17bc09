// The pieces of quorb-run's option parser that every option uses: taking an option's value,
// checking a file name, reading a number within its range, and reporting a bad argument as
// one line plus a pointer to --help. Each check names the option in its message.
#pragma once

#include <charconv>
#include <limits>
#include <string>
#include <string_view>

// A bad argument; what is the message without the program's name.
struct UsageError {
  std::string what;
};

// The value after option argv[i]; moves i onto it. Throws "OPTION needs a value".
std::string_view OptionValue(int argc, char** argv, int& i);

// A file name given to option; throws "OPTION needs a file name" for "", as the window
// program words it.
std::string FileNameValue(std::string_view option, std::string_view text);

// Throws "OPTION: out of range: 'TEXT' (MIN to MAX)".
[[noreturn]] void ThrowOutOfRange(std::string_view option, std::string_view text, long long min,
                                  long long max);

// A decimal integer from min to max. Throws "OPTION: not a number: 'TEXT'" for anything
// else than an optional minus and digits, and the range error for a number outside.
template <typename T>
T ParseNumber(std::string_view text, std::string_view option, T min = std::numeric_limits<T>::min(),
              T max = std::numeric_limits<T>::max()) {
  T value{};
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (text.empty() || ptr != end || (ec != std::errc() && ec != std::errc::result_out_of_range)) {
    throw UsageError{std::string(option) + ": not a number: '" + std::string(text) + "'"};
  }
  if (ec == std::errc::result_out_of_range || value < min || value > max) {
    ThrowOutOfRange(option, text, static_cast<long long>(min), static_cast<long long>(max));
  }
  return value;
}

// "quorb-run: WHAT" and "Try 'quorb-run --help'." on standard error (app/ArgumentError.h);
// names in WHAT are shown as machine/HostPath.h says, so the message stays one line.
void PrintUsageError(const UsageError& error);

// "quorb-run: warning: TEXT" on standard error, shown the same way.
void PrintWarning(const std::string& text);
