/*
 * Turns the read and write maps into one state per address, and each state into a colour or a
 * word, so that a picture and its legend share the same four states.
 */
#include "host/examine/AccessPicture.h"

#include "machine/MemoryBus.h"

AccessState AccessStateAt(int address) {
  // Wraps to 16 bits before the maps are indexed: 0x10005 is looked up as 5.
  address &= 0xFFFF;
  const bool read = readMap[address] != 0;
  const bool written = writeMap[address] != 0;
  if (read && written) return AccessState::kBoth;
  if (read) return AccessState::kRead;
  if (written) return AccessState::kWritten;
  return AccessState::kUntouched;
}

std::uint32_t AccessColour(AccessState state) {
  switch (state) {
    case AccessState::kRead: return 0x2EB82E;     // green
    case AccessState::kWritten: return 0xD83A3A;  // red
    case AccessState::kBoth: return 0xF0C828;     // yellow
    default: return 0x282828;                     // dark grey, apart from the black frame
  }
}

const char* AccessStateName(AccessState state) {
  switch (state) {
    case AccessState::kRead: return "read";
    case AccessState::kWritten: return "written";
    case AccessState::kBoth: return "read and written";
    default: return "untouched";
  }
}

// `pixels` must have room for 65536 values; address 0x1234 lands at x 52, y 18.
void DrawAccessPicture(std::uint32_t* pixels) {
  for (int address = 0; address < kAccessPicturePixels; ++address) {
    pixels[address] = AccessColour(AccessStateAt(address));
  }
}
