// The profile as a picture: the access map's 256 x 256 pixels, one per address (address =
// y * 256 + x), each as bright as the T-states counted there (host/profile/Profile.h), on a log
// scale from the least to the most of any address, so a routine run once still shows beside the
// hottest loop. Addresses where nothing ran keep the access picture's untouched grey. The
// debugger's access-map picture shows it in its heat-map mode, and its listing tints lines
// with the same scale.
#pragma once

#include <cstdint>
#include <string>

// How hot `tStates` is against the most of any address: 0 for none, else from just above 0
// (one instruction) to 1 (the hottest).
double Heat(std::uint64_t tStates, std::uint64_t hottest);

// 0x00RRGGBB: black-red through orange and yellow to white as the heat rises.
std::uint32_t HeatColour(double heat);

// Fills kAccessPicturePixels pixels, row by row.
void DrawHeatPicture(std::uint32_t* pixels);

// The text for the address under the pointer: "4003: 125 T-states, 10 instructions", with the
// nearest label at or below it where there is one ("C0C5 GameLoop+0DH: ...").
std::string HeatText(int address);
