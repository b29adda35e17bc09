// The machine as the processor sees it: 64 KiB of writable memory, two windows onto the
// 1,024 display cells, the joystick switch latches and the keyboard port.
//
// Callers: the processor core for every fetch, read, write and port access; the display
// reads videoCells; the window fills keyQueue and moves the latches. Everything here is
// zero (or empty) at program start and lives for the whole run. Addresses are 16-bit; the
// bus uses only their low 16 bits.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>

constexpr int kFontWindowStart = 0x0C00;    // 0x0C00-0x0FFF: a write shows a font glyph
constexpr int kMosaicWindowStart = 0x1000;  // 0x1000-0x13FF: a write shows a mosaic glyph
constexpr int kDisplayWindowsEnd = 0x1400;  // first address past both windows
constexpr int kVideoCellCount = 1024;
constexpr int kKeyboardPort = 0x00FF;

// The joystick switches are plain memory bytes that the operator's buttons overwrite.
constexpr int kFireLatch = 0x1C00;
constexpr int kLeftLatch = 0x1C01;
constexpr int kRightLatch = 0x1C1D;
constexpr std::uint8_t kLatchIdle = 0xFF;
constexpr std::uint8_t kFireHeld = 0xFB;  // only bit 2 low
constexpr std::uint8_t kLeftHeld = 0x00;
constexpr std::uint8_t kRightHeld = 0x00;
constexpr int kLatchBlockStart = 0x1C00;  // 32 bytes preset to idle on every load
constexpr int kLatchBlockSize = 0x20;

extern std::uint8_t memory[0x10000];
// 0..255: mosaic glyph; 256..511: font glyph of character code (value - 256).
extern std::uint16_t videoCells[kVideoCellCount];
extern std::uint8_t readMap[0x10000];   // 1 where PeekByte was called since the last reset
extern std::uint8_t writeMap[0x10000];  // 1 where PokeByte was called since the last reset
extern std::string keyQueue;            // typed characters, oldest first

// 0x0C00-0x13FF, the font and mosaic windows together.
inline bool IsDisplayWindowAddress(int address) {
  return static_cast<unsigned>(address - kFontWindowStart) <
         static_cast<unsigned>(kDisplayWindowsEnd - kFontWindowStart);
}

// What a read or write of the byte does, without marking an access map: PeekByte and
// PokeByte below add the mark; a debugger's look uses these alone. Both windows are one set
// of cells, so a read there returns the cell, never the memory byte that the same write
// also stored.
inline int ReadByteUnmarked(int address) {
  address &= 0xFFFF;
  if (IsDisplayWindowAddress(address)) {
    return videoCells[address & 0x3FF] & 0xFF;
  }
  return memory[address];
}

inline void WriteByteUnmarked(int address, int value) {
  address &= 0xFFFF;
  value &= 0xFF;
  if (IsDisplayWindowAddress(address)) {
    videoCells[address & 0x3FF] =
        static_cast<std::uint16_t>(address < kMosaicWindowStart ? value + 256 : value);
  }
  memory[address] = static_cast<std::uint8_t>(value);
}

inline int PeekByte(int address) {
  readMap[address & 0xFFFF] = 1;
  return ReadByteUnmarked(address);
}

// PeekByte and PokeByte of an address that lies outside the display windows.
inline int PeekPlainByte(int address) {
  readMap[address & 0xFFFF] = 1;
  return memory[address & 0xFFFF];
}

inline void PokePlainByte(int address, int value) {
  writeMap[address & 0xFFFF] = 1;
  memory[address & 0xFFFF] = static_cast<std::uint8_t>(value);
}

inline void PokeByte(int address, int value) {
  writeMap[address & 0xFFFF] = 1;
  WriteByteUnmarked(address, value);
}

// A word at address (low byte) and address + 1 (high byte), exactly as PeekByte and PokeByte
// of the two bytes in that order would read or write it. Where both bytes are plain memory
// (outside the display windows, and no wrap past 0xFFFF) the two accesses become one map
// store and one memory access of two bytes.
inline constexpr std::uint8_t kTwoMarks[2] = {1, 1};

inline bool IsPlainWord(int address) {
  return static_cast<unsigned>(address - (kFontWindowStart - 1)) >=
             static_cast<unsigned>(kDisplayWindowsEnd - (kFontWindowStart - 1)) &&
         address < 0xFFFF;
}

// The word at an address where IsPlainWord holds.
inline int PeekPlainWord(int address) {
  std::memcpy(&readMap[address], kTwoMarks, sizeof kTwoMarks);
  if constexpr (std::endian::native == std::endian::little) {
    std::uint16_t word;
    std::memcpy(&word, &memory[address], sizeof word);
    return word;
  }
  return memory[address] | (memory[address + 1] << 8);
}

inline void PokePlainWord(int address, int value) {
  std::memcpy(&writeMap[address], kTwoMarks, sizeof kTwoMarks);
  if constexpr (std::endian::native == std::endian::little) {
    const auto word = static_cast<std::uint16_t>(value);
    std::memcpy(&memory[address], &word, sizeof word);
  } else {
    memory[address] = static_cast<std::uint8_t>(value);
    memory[address + 1] = static_cast<std::uint8_t>(value >> 8);
  }
}

inline int PeekWordOnBus(int address) {
  address &= 0xFFFF;
  if (IsPlainWord(address)) return PeekPlainWord(address);
  const int lo = PeekByte(address);
  return lo | (PeekByte((address + 1) & 0xFFFF) << 8);
}

inline void PokeWordOnBus(int address, int value) {
  address &= 0xFFFF;
  if (IsPlainWord(address)) {
    PokePlainWord(address, value);
    return;
  }
  PokeByte(address, value & 0xFF);
  PokeByte((address + 1) & 0xFFFF, (value >> 8) & 0xFF);
}

// The keyboard answers only on the whole 16-bit port 0x00FF; every other port reads 0.
int PortIn(int port);
// The machine has no output port.
inline void PortOut(int /*port*/, int /*value*/) {}

// Host character to the machine's character code: capitals to 0x01-0x1A, small letters to
// 0x41-0x5A, everything else unchanged.
int KeyToMachineCode(unsigned char character);

void ClearMemory();
