// Shared fixture for processor and machine tests: every test starts from a zeroed machine
// (memory, display cells, access maps, key queue, registers, tStateTotal), with ResetCpu
// done and a message hook that records what would have been shown to the operator.
// A core test is then just bytes in, state out:
//
//   Load(0x0000, {0x3E, 0x12});   // LD A,0x12
//   EXPECT_EQ(Execute(4), 7);
//   EXPECT_EQ(CpuState.a, 0x12);
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/modZ80.h"
#include "machine/MemoryBus.h"

class TestMachine : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Writes bytes straight into memory (no access map, no display cell).
  static void Load(int address, std::initializer_list<int> bytes);

  // Texts passed to ShowMessage since SetUp.
  static std::vector<std::string>& messages();

  // Puts values[0..7] into the register fields' order: B, C, D, E, H, L, the byte at HL (as
  // H and L now make it) and A.
  static void PutRegisterFields(const int (&values)[8]);
  // Field 0..7 in the same order; field 6 is the byte at `address`.
  static int RegisterField(int field, int address);

  // Places the bytes at `at` and runs exactly one instruction from there.
  static int RunOneAt(std::initializer_list<int> bytes, int at) {
    Load(at, bytes);
    CpuState.pc = at;
    return Execute(1);
  }
};

// Names a parameterised case after its text: letters and digits as they are, anything else
// as '_', and the case's index behind, so names stay unique.
std::string CaseName(const char* text, std::size_t index);

// For INSTANTIATE_TEST_SUITE_P over cases that carry a `name` field.
struct NameOfCase {
  template <typename Case>
  std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
    return CaseName(info.param.name, info.index);
  }
};

std::vector<std::string>& TestMachine_Messages();

// The registers a core test sets before an instruction and compares after it; F as its byte.
struct TestRegisters {
  int a = 0, f = 0, bc = 0, de = 0, hl = 0, sp = 0, ix = 0, iy = 0;
};
// Puts them into the processor (F unpacked into the flags).
void PutRegisters(const TestRegisters& r);

// Everything an instruction or a tick can change, copied out for comparison.
struct MachineState {
  std::vector<std::int32_t> registers;
  std::vector<std::uint8_t> memoryImage, reads, writes;
  std::vector<std::uint16_t> cells;
  std::int32_t total;
  std::string keys;

  static MachineState Take();
  bool operator==(const MachineState&) const = default;
};

// Zeroes all machine and processor state without going through the fixture.
void ZeroMachine();
