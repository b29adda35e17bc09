// Fuzz target: arbitrary bytes become the start registers and the whole memory image, then
// Execute runs a few bounded calls. After every call each register, flag and display cell
// must still hold a value in its range, and both access maps only 0 or 1.
//
// Input: 32 header bytes (registers, budget, keys), then the memory image, repeated to fill
// all 64 KiB so that whatever PC points at is code from the input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "FuzzCheck.h"
#include "core/modZ80.h"
#include "machine/HostMessages.h"
#include "machine/MemoryBus.h"

namespace {

constexpr std::size_t kHeader = 32;

bool Byte(std::int32_t v) {
  return v >= 0 && v <= 0xFF;
}
bool Word(std::int32_t v) {
  return v >= 0 && v <= 0xFFFF;
}
bool Bool(std::uint8_t v) {
  return v <= 1;
}

void CheckInvariants() {
  const CpuRecord& s = CpuState;
  Check(Byte(s.a) && Byte(s.b) && Byte(s.c) && Byte(s.i));
  Check(Word(s.hl) && Word(s.de) && Word(s.altAF) && Word(s.altBC) && Word(s.altDE) &&
        Word(s.altHL) && Word(s.ix) && Word(s.iy) && Word(s.idx) && Word(s.sp) && Word(s.pc));
  Check(Bool(s.flagS) && Bool(s.flagZ) && Bool(s.flag5) && Bool(s.flagH) && Bool(s.flag3) &&
        Bool(s.flagPV) && Bool(s.flagN) && Bool(s.flagC) && Bool(s.iff1) && Bool(s.iff2));
  Check(s.im >= 0 && s.im <= 2);
  for (const std::uint16_t cell : videoCells) Check(cell < 512);
}

int Word16(const std::uint8_t* p) {
  return p[0] | (p[1] << 8);
}

void IgnoreMessage(const std::string&) {}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < kHeader + 1) return 0;
  messageHook = IgnoreMessage;
  std::memset(videoCells, 0, sizeof videoCells);
  keyQueue.clear();

  const std::uint8_t* body = data + kHeader;
  const std::size_t bodySize = size - kHeader;
  // Tile the image over all 64 KiB by doubling what is already in place.
  std::size_t filled = bodySize < sizeof memory ? bodySize : sizeof memory;
  std::memcpy(memory, body, filled);
  while (filled < sizeof memory) {
    const std::size_t chunk = filled < sizeof memory - filled ? filled : sizeof memory - filled;
    std::memcpy(memory + filled, memory, chunk);
    filled += chunk;
  }
  ResetCpu();

  CpuRecord& s = CpuState;
  s.a = data[0];
  UnpackFlags(data[1]);
  s.b = data[2];
  s.c = data[3];
  s.de = Word16(data + 4);
  s.hl = Word16(data + 6);
  s.altAF = Word16(data + 8);
  s.altBC = Word16(data + 10);
  s.altDE = Word16(data + 12);
  s.altHL = Word16(data + 14);
  s.ix = Word16(data + 16);
  s.iy = Word16(data + 18);
  s.sp = Word16(data + 20);
  s.pc = Word16(data + 22);
  s.i = data[24];
  s.r = data[25];
  s.rBit7 = data[26];
  s.iff1 = data[27] & 1;
  s.iff2 = (data[27] >> 1) & 1;
  s.im = data[28] % 3;
  // Budgets from -128 to about 4,000 T-states: small enough to keep runs short, and
  // negative or zero budgets, which still run one instruction, included.
  const std::int32_t budget = static_cast<std::int8_t>(data[29]) * 32;
  for (int k = 0; k < (data[31] & 7); ++k) keyQueue += static_cast<char>(data[30] + k);

  for (int call = 0; call < 4; ++call) {
    const std::int32_t count = Execute(budget);
    Check(count >= 4 && count <= (budget > 0 ? budget : 0) + 23);
    CheckInvariants();
  }
  for (std::size_t address = 0; address < sizeof readMap; ++address) {
    Check(readMap[address] <= 1 && writeMap[address] <= 1);
  }
  return 0;
}
