// The bus: the two display windows over one set of cells, their exact boundaries, the
// access maps, the keyboard port and the character mapping.
#include <cstring>

#include "TestMachine.h"

namespace {

using MemoryBus = TestMachine;

// Both windows fold onto a cell by the low ten address bits: 0x0C41 and 0x1041 are both cell
// 0x041. A write through the lower window stores the byte with bit 8 set (0x141), through the
// upper one with it clear (0x055). A read through either gives the low eight bits.
TEST_F(MemoryBus, BothWindowsShareOneSetOfCells) {
  PokeByte(0x0C41, 0x41);
  EXPECT_EQ(videoCells[0x041], 0x141);
  EXPECT_EQ(memory[0x0C41], 0x41);
  EXPECT_EQ(PeekByte(0x1041), 0x41);

  PokeByte(0x1041, 0x55);
  EXPECT_EQ(videoCells[0x041], 0x055);
  EXPECT_EQ(PeekByte(0x0C41), 0x55);  // the cell, not the memory byte
  EXPECT_EQ(memory[0x0C41], 0x41);
  EXPECT_EQ(memory[0x1041], 0x55);
}

TEST_F(MemoryBus, WindowBoundaries) {
  struct Case {
    int address;
    int cell;   // -1: plain memory
    int value;  // what the cell holds after writing 0x5A there
  };
  constexpr Case kCases[] = {
      {0x0BFF, -1, 0},       {0x0C00, 0x000, 0x15A}, {0x0FFF, 0x3FF, 0x15A}, {0x1000, 0x000, 0x5A},
      {0x13FF, 0x3FF, 0x5A}, {0x1400, -1, 0},        {0x0000, -1, 0},        {0xFFFF, -1, 0},
  };
  for (const Case& c : kCases) {
    // The scan for plain addresses needs all cells at zero, and 0x0C00 and 0x1000 land in the same
    // cell 0x000, so nothing may carry over from the case before.
    std::memset(videoCells, 0, sizeof videoCells);
    std::memset(memory, 0, sizeof memory);
    PokeByte(c.address, 0x5A);
    EXPECT_EQ(memory[c.address], 0x5A) << std::hex << c.address;
    EXPECT_EQ(writeMap[c.address], 1) << std::hex << c.address;
    if (c.cell < 0) {
      for (int n = 0; n < kVideoCellCount; ++n)
        ASSERT_EQ(videoCells[n], 0) << std::hex << c.address;
      EXPECT_EQ(PeekByte(c.address), 0x5A);
    } else {
      EXPECT_EQ(videoCells[c.cell], c.value) << std::hex << c.address;
      memory[c.address] = 0x00;  // the read comes from the cell
      EXPECT_EQ(PeekByte(c.address), 0x5A) << std::hex << c.address;
    }
  }
}

TEST_F(MemoryBus, FirmwareBytesUnderTheWindowsAreHiddenByTheCells) {
  memory[0x0C10] = 0x77;
  memory[0x1210] = 0x66;
  EXPECT_EQ(PeekByte(0x0C10), 0);
  EXPECT_EQ(PeekByte(0x1210), 0);
}

TEST_F(MemoryBus, EachAccessMarksOnlyItsOwnAddressInItsOwnMap) {
  PeekByte(0x0C41);
  PokeByte(0x8000, 1);
  for (int address = 0; address < 0x10000; ++address) {
    // ASSERT stops at the first wrong address; EXPECT could report thousands of them.
    ASSERT_EQ(readMap[address], address == 0x0C41 ? 1 : 0) << address;
    ASSERT_EQ(writeMap[address], address == 0x8000 ? 1 : 0) << address;
  }
  PeekByte(0x0C41);
  EXPECT_EQ(readMap[0x0C41], 1);  // touched, not counted
}

// A read of 0x00FF takes one key from the front of the queue, and an empty queue answers 0.
// Capitals come back less 0x40, so 'N' (0x4E) gives 0x0E, while a space stays 0x20. 0x01FF shares
// the low byte but must neither answer nor use up a key.
TEST_F(MemoryBus, KeyboardPortAnswersOnlyOnTheWhole16BitPort) {
  keyQueue = "NN";
  EXPECT_EQ(PortIn(0x01FF), 0);
  EXPECT_EQ(PortIn(0x00FE), 0);
  EXPECT_EQ(keyQueue, "NN");
  EXPECT_EQ(PortIn(0x00FF), 0x0E);
  EXPECT_EQ(PortIn(0x00FF), 0x0E);
  EXPECT_EQ(PortIn(0x00FF), 0);
  EXPECT_TRUE(keyQueue.empty());

  keyQueue = "RL ";
  EXPECT_EQ(PortIn(0x00FF), 0x12);
  EXPECT_EQ(PortIn(0x00FF), 0x0C);
  EXPECT_EQ(PortIn(0x00FF), 0x20);
  // Ports mark no access map.
  EXPECT_EQ(readMap[0x00FF], 0);
  PortOut(0x00FF, 0x12);
  EXPECT_EQ(writeMap[0x00FF], 0);
}

// Capitals lose 0x40 ('A' 0x41 to 0x01) and small letters 0x20 ('a' 0x61 to 0x41); the other cases
// pass unchanged. '@', '[' and '{' lie just outside the letter ranges, so a bound that is off by
// one shows.
TEST_F(MemoryBus, KeyToMachineCodeMapsLettersOntoTheFont) {
  struct Case {
    unsigned char in;
    int out;
  };
  constexpr Case kCases[] = {{' ', 0x20}, {'a', 0x41}, {'z', 0x5A}, {'A', 0x01}, {'Z', 0x1A},
                             {'0', 0x30}, {'[', 0x5B}, {'{', 0x7B}, {'@', 0x40}, {0xFF, 0xFF}};
  for (const Case& c : kCases) EXPECT_EQ(KeyToMachineCode(c.in), c.out) << c.in;
}

TEST_F(MemoryBus, ClearMemoryTouchesOnlyMemory) {
  memory[0x1234] = 9;
  videoCells[5] = 260;
  readMap[3] = 1;
  ClearMemory();
  EXPECT_EQ(memory[0x1234], 0);
  EXPECT_EQ(videoCells[5], 260);
  EXPECT_EQ(readMap[3], 1);
}

}  // namespace
