#include "core/ExtendedPage.h"

#include <string>

#include "core/modZ80.h"
#include "machine/HostMessages.h"

int ExecuteED() {
  return ExtendedPage(CpuState);
}

// Opcodes the page does not know reach the operator; the instruction is then skipped.
int ReportUnknownExtended(int op) {
  ShowMessage("Unknown ED instruction " + std::to_string(op) + " at " +
              std::to_string(CpuState.pc));
  return 8;
}
