/*
 * Turns typed hexadecimal text into a 16-bit address: one optional prefix or suffix comes off,
 * then the digits are accumulated.
 */
#include "host/AddressText.h"

std::optional<int> ParseAddress(std::string_view text) {
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    text.remove_prefix(2);
  } else if (text.size() > 1 && (text.back() == 'h' || text.back() == 'H')) {
    text.remove_suffix(1);
  }
  if (text.empty() || text.size() > 8) return std::nullopt;
  int value = 0;
  for (const char c : text) {
    int digit;
    if (c >= '0' && c <= '9')
      digit = c - '0';
    else if (c >= 'A' && c <= 'F')
      digit = c - 'A' + 10;
    else if (c >= 'a' && c <= 'f')
      digit = c - 'a' + 10;
    else
      return std::nullopt;
    value = value * 16 + digit;
    // Tested after every digit, so value is at most 0xFFFF before the next multiply and cannot
    // overflow.
    if (value > 0xFFFF) return std::nullopt;
  }
  return value;
}
