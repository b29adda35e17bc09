// The lines of a text a reader goes through: each with its number from 1, without its line
// end ("\n" or "\r\n"); a last line without one counts too. Symbol files and line tables are
// read so.
#pragma once

#include <string_view>

template <typename Each>
void ForEachLine(std::string_view text, Each each) {
  int number = 0;
  while (!text.empty()) {
    ++number;
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    each(number, line);
  }
}
