// Fuzz target: arbitrary bytes as a snapshot file (a memory-backed file), loaded as the
// window and quorb-run load one. Each input is read twice: as it is, and with its last four
// bytes replaced by the right checksum, so that mutations also reach the field checks behind
// it. A refused file must leave the machine exactly as it was; an accepted one must encode
// back to the very same bytes, and the restored machine must run within its invariants.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "FuzzCheck.h"
#include "core/modZ80.h"
#include "host/files/Snapshot.h"
#include "machine/HostMessages.h"

namespace {

void IgnoreMessage(const std::string&) {}

// The live machine as bytes, for comparing two moments.
std::string MachineBytes(const SnapshotHostState& host = SnapshotHostState{}) {
  auto snapshot = std::make_unique<MachineSnapshot>();
  CaptureMachine(*snapshot);
  snapshot->host = host;
  return EncodeSnapshot(*snapshot);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static MemoryFile file("state.qsnap");
  messageHook = IgnoreMessage;
  ReadAsItIsAndMended(data, size, file, [](const std::string& bytes) {
    const std::string before = MachineBytes();
    try {
      const SnapshotHostState host = LoadSnapshot(file.Path());
      Check(MachineBytes(host) == bytes);
      for (int tick = 0; tick < 2; ++tick) Execute(500);
      Check(MachineInRange());
    } catch (const SnapshotRefused&) {
      Check(MachineBytes() == before);
    }
  });
  return 0;
}
