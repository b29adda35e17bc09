#include "core/IndexPages.h"

#include <string>

#include "core/modZ80.h"
#include "machine/HostMessages.h"

int ExecuteIndex() {
  return IndexPage(CpuState);
}

void ExecuteIndexCB(int op, int address) {
  IndexBitPage(CpuState, op, address);
}

// Opcodes after the prefix that the page does not know reach the operator and are skipped.
int ReportUnknownIndex(int op) {
  ShowMessage("Unknown ID instruction " + std::to_string(op) + " at " +
              std::to_string(CpuState.pc));
  return 8;
}
