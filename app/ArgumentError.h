// How both programs word a bad command line, on standard error:
//   PROGRAM: MESSAGE
//   Try 'PROGRAM --help'.
// MESSAGE names the problem on one line, in lower case and without a closing full stop
// ("unknown argument '-x'", "--rom needs a file name"); the exit status is then 2.
#pragma once

#include <string>
#include <string_view>

// Both lines, without the line end after the second.
inline std::string ArgumentErrorText(std::string_view program, std::string_view message) {
  std::string text;
  text.append(program).append(": ").append(message);
  text.append("\nTry '").append(program).append(" --help'.");
  return text;
}
