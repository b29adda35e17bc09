// Fuzz target: arbitrary bytes from a gdb remote client, cut into pieces of arbitrary sizes,
// into a session over the live machine (breakpoints, registers, memory) with watchpoints
// that accept any range. Whatever arrives, everything sent back must be acknowledgements and
// whole packets with their right checksums and nothing unescaped in them; every register must
// stay within its width and every flag 0 or 1; a debugger's reads and writes must mark no
// access map; and a watchpoint is only ever asked for inside memory.
//
// Input: the first byte sets the piece size (1 to 64 bytes); between pieces the bytes held
// back after an interrupt are let through every other time, and a run stop is reported at
// the end, as the programs do.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "FuzzCheck.h"
#include "core/modZ80.h"
#include "host/debug/BreakpointRunner.h"
#include "host/gdb/GdbSession.h"
#include "machine/MemoryBus.h"

namespace {

bool running = false;

class FuzzControl final : public GdbRunControl {
  void Resume() override { running = true; }
  void Pause() override { running = false; }
  void Step() override { CpuState.pc = (CpuState.pc + 1) & 0xFFFF; }
  void MachineChanged() override {}
  void ClientGone(GdbEnd) override { running = false; }
};

bool WatchRange(GdbWatchKind kind, int address, int length) {
  Check(kind == GdbWatchKind::kWrite || kind == GdbWatchKind::kRead ||
        kind == GdbWatchKind::kAccess);
  Check(address >= 0 && length >= 1 && address + length <= 0x10000);
  return (address & 1) == 0;  // some refused, some accepted
}

bool StoppedBy(GdbWatchHit& hit) {
  hit = {GdbWatchKind::kRead, CpuState.hl};
  return (CpuState.pc & 1) != 0;
}

const GdbWatchpoints kWatchpoints = {WatchRange, WatchRange, StoppedBy};

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;  // the session sends lower case only
}

// Acknowledgements and "$DATA#cs" packets, nothing else, DATA free of '$', '#' and '*' (which
// would read as a run) except after the '}' escape.
void CheckOutput(const std::string& out) {
  std::size_t k = 0;
  while (k < out.size()) {
    if (out[k] == '+' || out[k] == '-') {
      ++k;
      continue;
    }
    Check(out[k] == '$');
    unsigned sum = 0;
    for (++k; k < out.size() && out[k] != '#'; ++k) {
      Check(out[k] != '$' && out[k] != '*');
      if (out[k] == '}') {
        sum += static_cast<unsigned char>(out[k++]);
        Check(k < out.size());
      }
      sum += static_cast<unsigned char>(out[k]);
    }
    Check(k + 3 <= out.size());
    const int high = HexValue(out[k + 1]);
    const int low = HexValue(out[k + 2]);
    Check(high >= 0 && low >= 0 && static_cast<unsigned>(high << 4 | low) == (sum & 0xFF));
    k += 3;
  }
}

bool Word(std::int32_t v) {
  return v >= 0 && v <= 0xFFFF;
}

void CheckRegisters() {
  const CpuRecord& s = CpuState;
  Check(s.a >= 0 && s.a <= 0xFF && s.b >= 0 && s.b <= 0xFF && s.c >= 0 && s.c <= 0xFF);
  for (const std::int32_t v :
       {s.hl, s.de, s.altAF, s.altBC, s.altDE, s.altHL, s.ix, s.iy, s.sp, s.pc}) {
    Check(Word(v));
  }
  for (const std::uint8_t f :
       {s.flagS, s.flagZ, s.flag5, s.flagH, s.flag3, s.flagPV, s.flagN, s.flagC}) {
    Check(f <= 1);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::size_t piece = data[0] % 64 + 1;
  const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  ClearBreakpoints();
  std::memset(readMap, 0, sizeof readMap);
  std::memset(writeMap, 0, sizeof writeMap);

  FuzzControl control;
  GdbSession session(control, &kWatchpoints);
  session.Connected();
  std::string out;
  int pieces = 0;
  for (std::size_t at = 0; at < bytes.size(); at += piece) {
    session.Received(std::string_view(bytes).substr(at, piece));
    if (session.InputHeld() && ++pieces % 2 == 0) session.ReleaseInput();
    out += session.Output();
    session.Output().clear();
    CheckRegisters();
  }
  session.ReleaseInput();
  session.MachineStopped(GdbStop::kBreak);
  session.Disconnected();
  out += session.Output();
  CheckOutput(out);
  CheckRegisters();
  static const std::uint8_t kUnmarked[0x10000] = {};
  Check(std::memcmp(readMap, kUnmarked, sizeof kUnmarked) == 0);
  Check(std::memcmp(writeMap, kUnmarked, sizeof kUnmarked) == 0);
  return 0;
}
