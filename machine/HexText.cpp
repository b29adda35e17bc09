/*
 * Fills the text from its last digit backwards, four bits of the value at a time.
 */
#include "machine/HexText.h"

std::string HexText(int value, int digits) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text(static_cast<std::size_t>(digits), '0');
  for (int k = digits - 1; k >= 0; --k, value >>= 4) text[k] = kDigits[value & 0xF];
  return text;
}
