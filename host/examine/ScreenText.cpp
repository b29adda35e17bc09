/*
 * Maps each entry of videoCells to one ASCII character through CellCharacter and joins them row by
 * row.
 */
#include "host/examine/ScreenText.h"

#include "machine/MemoryBus.h"

char CellCharacter(std::uint16_t cell) {
  if (cell < 256) return cell == 0 ? ' ' : '#';
  const int code = cell - 256;
  if (code >= 0x01 && code <= 0x1A) return static_cast<char>('A' + code - 0x01);
  // The codes are not ASCII: cell 321 is code 0x41, which gives 'a', while 'A' is cell 257, code
  // 0x01.
  if (code >= 0x41 && code <= 0x5A) return static_cast<char>('a' + code - 0x41);
  if (code >= 0x20 && code <= 0x40) return static_cast<char>(code);
  if (code >= 0x1B && code <= 0x1F) return "[\\]^_"[code - 0x1B];
  if (code >= 0x5B && code <= 0x5D) return "{|}"[code - 0x5B];
  if (code == 0x5E) return '?';  // the division sign has no ASCII twin
  if (code == 0x5F) return '~';
  if (code >= 0xA0) return '#';  // solid blocks
  return ' ';                    // 0x00 and the blank codes 0x60-0x9F
}

std::string ScreenText() {
  std::string text;
  // 64 characters and a newline for each row, 1040 bytes in one allocation.
  text.reserve(16 * 65);
  for (int row = 0; row < 16; ++row) {
    for (int column = 0; column < 64; ++column)
      text += CellCharacter(videoCells[row * 64 + column]);
    text += '\n';
  }
  return text;
}
