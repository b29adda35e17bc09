// Execute: the instruction loop on the local register set, the only way instructions run.
#include "core/InstructionLoop.h"
#include "core/modZ80.h"

std::int32_t Execute(std::int32_t budget) {
  return RunInstructions<LocalRegisters>(budget);
}
