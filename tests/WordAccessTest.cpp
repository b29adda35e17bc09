// Word reads and writes next to the display windows and at the top of memory: each byte of a
// word is read or written as PeekByte or PokeByte would do it on its own, also where only
// one of the two bytes lies in a window or the second byte wraps round to 0x0000.
#include <cstring>

#include "TestMachine.h"

namespace {

using WordAccess = TestMachine;

struct WordCase {
  const char* name;
  int address;  // of the low byte; the high byte is at address + 1, modulo 65536
};

constexpr WordCase kWordCases[] = {
    {"below_the_font_window", 0x0BFE},    {"into_the_font_window", 0x0BFF},
    {"inside_the_font_window", 0x0C10},   {"across_the_two_windows", 0x0FFF},
    {"out_of_the_mosaic_window", 0x13FF}, {"above_the_mosaic_window", 0x1400},
    {"round_the_top_of_memory", 0xFFFF},
};

bool InWindow(int address) {
  return address >= 0x0C00 && address < 0x1400;
}

// What PeekByte returns at address after the bytes and cells the test has put there.
int ByteAsRead(int address) {
  return InWindow(address) ? (videoCells[address & 0x3FF] & 0xFF) : memory[address];
}

TEST_F(WordAccess, ReadsEachByteAsPeekByteDoes) {
  for (const WordCase& c : kWordCases) {
    SCOPED_TRACE(c.name);
    ZeroMachine();
    const int high = (c.address + 1) & 0xFFFF;
    // Memory and the cells under both bytes differ, so a byte read from the wrong one shows.
    memory[c.address] = 0x11;
    memory[high] = 0x22;
    videoCells[c.address & 0x3FF] = 0x133;
    videoCells[high & 0x3FF] = 0x044;
    Load(0x4000, {0x2A, c.address & 0xFF, c.address >> 8});  // LD HL,(address)
    CpuState.pc = 0x4000;
    Execute(1);
    EXPECT_EQ(CpuState.hl, ByteAsRead(c.address) | (ByteAsRead(high) << 8));
    EXPECT_EQ(readMap[c.address], 1);
    EXPECT_EQ(readMap[high], 1);
  }
}

TEST_F(WordAccess, WritesEachByteAsPokeByteDoes) {
  for (const WordCase& c : kWordCases) {
    SCOPED_TRACE(c.name);
    ZeroMachine();
    const int high = (c.address + 1) & 0xFFFF;
    CpuState.hl = 0xBEEF;
    Load(0x4000, {0x22, c.address & 0xFF, c.address >> 8});  // LD (address),HL
    CpuState.pc = 0x4000;
    Execute(1);
    EXPECT_EQ(memory[c.address], 0xEF);
    EXPECT_EQ(memory[high], 0xBE);
    EXPECT_EQ(writeMap[c.address], 1);
    EXPECT_EQ(writeMap[high], 1);
    for (const auto& [address, value] : {std::pair{c.address, 0xEF}, std::pair{high, 0xBE}}) {
      if (InWindow(address)) {
        EXPECT_EQ(videoCells[address & 0x3FF], address < 0x1000 ? value + 256 : value);
      }
    }
    // Nothing else reaches the cells.
    int cellsSet = 0;
    for (const std::uint16_t cell : videoCells) cellsSet += cell != 0;
    EXPECT_EQ(cellsSet, InWindow(c.address) + InWindow(high));
  }
}

}  // namespace
