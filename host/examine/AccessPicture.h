// The access maps as a picture: 256 x 256 pixels, one per address, address = y * 256 + x, in
// one colour for each state an address can be in. The debugger window shows it (and colours
// its memory view with the same colours); quorb-run --access-png writes it.
#pragma once

#include <cstdint>

enum class AccessState { kUntouched, kRead, kWritten, kBoth };

constexpr int kAccessPictureSize = 256;
constexpr int kAccessPicturePixels = kAccessPictureSize * kAccessPictureSize;

// From readMap and writeMap.
AccessState AccessStateAt(int address);

// 0x00RRGGBB.
std::uint32_t AccessColour(AccessState state);

// "untouched", "read", "written", "read and written": the legend's words.
const char* AccessStateName(AccessState state);

// Fills kAccessPicturePixels pixels, row by row.
void DrawAccessPicture(std::uint32_t* pixels);
