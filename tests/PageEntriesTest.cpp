// The out-of-line page entries: one prefixed instruction on CpuState, for a host that has
// fetched the prefix itself. For every opcode of its page, each must leave exactly what
// Execute leaves after the whole instruction, and report the same T-states.
#include <initializer_list>
#include <string>
#include <vector>

#include "TestMachine.h"

namespace {

constexpr int kAt = 0x4000;  // where the instruction's prefix is
constexpr int kIx = 0x6200;
constexpr int kDisplacement = 0x05;

class PageEntries : public TestMachine {
 protected:
  // A machine in which every register and the bytes round every pointer differ, with the
  // instruction at kAt. BC = 3 makes a block instruction repeat; B = 0 and C = 0xFF would
  // reach the keyboard, so a key waits there.
  static void Prepare(std::initializer_list<int> instruction) {
    ZeroMachine();
    ResetCpu();
    messages().clear();
    for (int address = 0x6000; address < 0x7100; ++address) {
      memory[address] = static_cast<std::uint8_t>(address * 7 + 3);
    }
    Load(kAt, instruction);
    CpuState.a = 0x5A;
    UnpackFlags(0xD7);
    SetBC(0x0003);
    CpuState.de = 0x6100;
    CpuState.hl = 0x6010;
    CpuState.ix = kIx;
    CpuState.iy = 0x6300;
    CpuState.sp = 0x7000;
    CpuState.i = 0x3C;
    CpuState.r = 0x21;
    keyQueue = "k";
  }

  // Runs the instruction through Execute, then again from the same start through `entry`,
  // as a host that fetched its first `fetched` bytes itself would call it; both must leave
  // the same machine and messages. `entry` returns the T-states it reports, or -1 for none.
  template <typename Entry>
  static void ExpectAsExecute(std::initializer_list<int> instruction, int fetched, Entry entry) {
    Prepare(instruction);
    CpuState.pc = kAt;
    const int executed = Execute(1);
    tStateTotal = 0;  // Execute adds its budget; the entries have none
    const MachineState after = MachineState::Take();
    const std::vector<std::string> shown = messages();

    Prepare(instruction);
    for (int k = 0; k < fetched; ++k) readMap[kAt + k] = 1;
    CpuState.pc = kAt + fetched;
    const int reported = entry();
    const int op = *(instruction.begin() + (fetched == 1 ? 1 : 3));
    if (reported >= 0) {
      EXPECT_EQ(reported, executed) << "opcode " << op;
    }
    EXPECT_TRUE(MachineState::Take() == after) << "opcode " << op;
    EXPECT_EQ(messages(), shown) << "opcode " << op;
  }
};

TEST_F(PageEntries, ExecuteCBRunsOneBitPageInstruction) {
  for (int op = 0; op < 0x100; ++op) {
    ExpectAsExecute({0xCB, op}, 1, [] { return ExecuteCB(); });
  }
}

TEST_F(PageEntries, ExecuteEDRunsOneExtendedPageInstruction) {
  for (int op = 0; op < 0x100; ++op) {
    ExpectAsExecute({0xED, op, 0x40, 0x60}, 1, [] { return ExecuteED(); });
  }
}

// The given-back opcodes too: the prefix's own 4 T-state step, pc left on the opcode.
TEST_F(PageEntries, ExecuteIndexRunsOneIndexPageInstructionOnIdx) {
  for (int op = 0; op < 0x100; ++op) {
    ExpectAsExecute({0xDD, op, kDisplacement, 0x60}, 1, [] {
      CpuState.idx = CpuState.ix;
      const int t = ExecuteIndex();
      CpuState.ix = CpuState.idx;
      return t;
    });
  }
}

// Prefix, CB, d, op: the host has fetched all four bytes, counted the refresh cycle and formed
// the address; the entry does the operation on that byte and counts no T-states.
TEST_F(PageEntries, ExecuteIndexCBOperatesOnTheAddressGiven) {
  for (int op = 0; op < 0x100; ++op) {
    ExpectAsExecute({0xDD, 0xCB, kDisplacement, op}, 4, [op] {
      CpuState.r += 1;
      CpuState.idx = kIx;
      ExecuteIndexCB(op, kIx + kDisplacement);
      return -1;
    });
  }
}

}  // namespace
