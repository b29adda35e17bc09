#include "bench/ReferenceCore.h"

#include <z80ex.h>

#include <cstring>

#include "machine/ImageFiles.h"
#include "machine/MemoryBus.h"

namespace {

std::uint8_t referenceMemory[0x10000];
Z80EX_CONTEXT* cpu = nullptr;

Z80EX_BYTE Read(Z80EX_CONTEXT*, Z80EX_WORD address, int, void*) {
  return referenceMemory[address];
}
void Write(Z80EX_CONTEXT*, Z80EX_WORD address, Z80EX_BYTE value, void*) {
  referenceMemory[address] = value;
}
Z80EX_BYTE PortRead(Z80EX_CONTEXT*, Z80EX_WORD, void*) {
  return 0;
}
void PortWrite(Z80EX_CONTEXT*, Z80EX_WORD, Z80EX_BYTE, void*) {}
Z80EX_BYTE InterruptVector(Z80EX_CONTEXT*, void*) {
  return 0xFF;
}

}  // namespace

bool ReferenceLoad(const std::string& imageFile) {
  // The machine's own loader fills the bus memory; the reference gets a copy of it.
  ClearMemory();
  LoadImageFile(imageFile, kFirmwareBase);
  std::memcpy(referenceMemory, memory, sizeof referenceMemory);
  if (cpu != nullptr) z80ex_destroy(cpu);
  cpu = z80ex_create(Read, nullptr, Write, nullptr, PortRead, nullptr, PortWrite, nullptr,
                     InterruptVector, nullptr);
  if (cpu == nullptr) return false;
  z80ex_reset(cpu);
  return true;
}

std::int64_t ReferenceExecute(std::int32_t budget) {
  // A step is one opcode or one prefix; the T-states add up the same.
  std::int64_t count = 0;
  do {
    count += z80ex_step(cpu);
  } while (budget > count);
  return count;
}

const std::uint8_t* ReferenceMemory() {
  return referenceMemory;
}
