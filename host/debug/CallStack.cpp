/*
 * Lists the machine's open calls from pc outward, by naming and reversing the frames the checked
 * run keeps.
 */
#include "host/debug/CallStack.h"

#include "core/CpuState.h"
#include "host/examine/AddressText.h"
#include "machine/HexText.h"

namespace {

bool tracking = false;

std::string FrameLine(int depth, int address) {
  const std::string name = NameOfAddress(address, 0xFFFF);
  std::string line = "#" + std::to_string(depth) + "  " + HexText(address, 4);
  return name.empty() ? line : line + "  " + name;
}

}  // namespace

void SetCallStackTracking(bool on) {
  tracking = on;
}

bool CallStackTracking() {
  return tracking;
}

std::vector<CallFrame> CallStack() {
  // Changes the shared record: frames with a slot below SP go, and may be logged as left, so this
  // precedes taking the span.
  DropLeftCallFrames(CpuState.sp);
  const std::span<const CallFrame> frames = CallFrames();
  return {frames.rbegin(), frames.rend()};
}

std::vector<std::string> CallStackLines() {
  std::vector<std::string> lines = {FrameLine(0, CpuState.pc)};
  int depth = 1;
  // Shows where each call was made, not its target, so depth 1 is the CALL that entered pc's
  // routine.
  for (const CallFrame& frame : CallStack()) lines.push_back(FrameLine(depth++, frame.site));
  if (FramesLost() > 0) {
    lines.push_back("... " + std::to_string(FramesLost()) + " outer calls not kept");
  }
  return lines;
}
