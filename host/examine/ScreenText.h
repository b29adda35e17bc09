// The display as plain text, for the headless runner: 16 lines of 64 characters, cell n at
// line n / 64, column n % 64. Font cells show their character (capitals, small letters,
// ASCII signs; blank codes as spaces, solid blocks as '#'); mosaic cells show ' ' when all
// blocks are dark and '#' otherwise. Trailing spaces are kept.
#pragma once

#include <cstdint>
#include <string>

// The character that stands for one display cell value (0..511).
char CellCharacter(std::uint16_t cell);

// All 16 lines from videoCells, each followed by '\n'.
std::string ScreenText();
