/*
 * Sets up, fills and copies out the global processor and memory state that the machine tests
 * share. SetUp zeroes that state and empties the message list before it calls ResetCpu, so nothing
 * from an earlier test carries over. Messages arrive through messageHook, which TearDown unhooks
 * again.
 */
#include "TestMachine.h"

#include <cstring>

#include "core/modZ80.h"
#include "machine/HostMessages.h"

namespace {

void RecordMessage(const std::string& text) {
  TestMachine_Messages().push_back(text);
}

}  // namespace

std::vector<std::string>& TestMachine_Messages() {
  // Built at the first call and kept for the whole process, hence the clear in SetUp.
  static std::vector<std::string> captured;
  return captured;
}

void ZeroMachine() {
  std::memset(memory, 0, sizeof memory);
  std::memset(videoCells, 0, sizeof videoCells);
  std::memset(readMap, 0, sizeof readMap);
  std::memset(writeMap, 0, sizeof writeMap);
  keyQueue.clear();
  CpuState = CpuRecord{};
  tStateTotal = 0;
}

void TestMachine::SetUp() {
  ZeroMachine();
  TestMachine_Messages().clear();
  messageHook = RecordMessage;
  registerDisplayHook = nullptr;
  ResetCpu();
}

void TestMachine::TearDown() {
  messageHook = nullptr;
}

void TestMachine::Load(int address, std::initializer_list<int> bytes) {
  // Addresses wrap at 64K: two bytes loaded at 0xFFFF land at 0xFFFF and 0x0000.
  for (const int b : bytes) memory[address++ & 0xFFFF] = static_cast<std::uint8_t>(b);
}

void TestMachine::PutRegisterFields(const int (&values)[8]) {
  CpuState.b = values[0];
  CpuState.c = values[1];
  CpuState.de = (values[2] << 8) | values[3];
  CpuState.hl = (values[4] << 8) | values[5];
  // Needs hl assigned first: H 0x12 and L 0x34 put this byte at 0x1234.
  memory[CpuState.hl] = static_cast<std::uint8_t>(values[6]);
  CpuState.a = values[7];
}

int TestMachine::RegisterField(int field, int address) {
  switch (field) {
    case 0: return CpuState.b;
    case 1: return CpuState.c;
    case 2: return CpuState.de >> 8;
    case 3: return CpuState.de & 0xFF;
    case 4: return CpuState.hl >> 8;
    case 5: return CpuState.hl & 0xFF;
    case 6: return memory[address];
    // Takes the caller's address, not HL, so the byte is still found after an instruction changes
    // HL.
    default: return CpuState.a;
  }
}

std::vector<std::string>& TestMachine::messages() {
  return TestMachine_Messages();
}

std::string CaseName(const char* text, std::size_t index) {
  std::string name;
  for (const char* p = text; *p != '\0'; ++p) {
    const char ch = *p;
    const bool alnum =
        (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9');
    name += alnum ? ch : '_';
  }
  // "A+B" and "A-B" both turn into A_B; the index keeps them apart, as A_B_0 and A_B_1.
  return name + "_" + std::to_string(index);
}

MachineState MachineState::Take() {
  const CpuRecord& s = CpuState;
  MachineState m;
  // Compared by position; a register left out here would change unnoticed by operator==.
  m.registers = {s.a,     s.hl,    s.b,     s.c,      s.de,    s.flagS, s.flagZ,
                 s.flag5, s.flagH, s.flag3, s.flagPV, s.flagN, s.flagC, s.altAF,
                 s.altHL, s.altBC, s.altDE, s.ix,     s.iy,    s.idx,   s.sp,
                 s.pc,    s.i,     s.rBit7, s.r,      s.iff1,  s.iff2,  s.im};
  // sizeof serves as an element count only for one-byte elements; the video cells use
  // kVideoCellCount.
  m.memoryImage.assign(memory, memory + sizeof memory);
  m.reads.assign(readMap, readMap + sizeof readMap);
  m.writes.assign(writeMap, writeMap + sizeof writeMap);
  m.cells.assign(videoCells, videoCells + kVideoCellCount);
  m.total = tStateTotal;
  m.keys = keyQueue;
  return m;
}

void PutRegisters(const TestRegisters& r) {
  CpuState.a = r.a;
  UnpackFlags(r.f);
  SetBC(r.bc);
  CpuState.de = r.de;
  CpuState.hl = r.hl;
  CpuState.sp = r.sp;
  CpuState.ix = r.ix;
  CpuState.iy = r.iy;
}
