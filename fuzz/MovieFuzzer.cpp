// Fuzz target: arbitrary bytes as a movie file (a memory-backed file), read as quorb-run
// --replay and the window's "Play movie..." read one. Each input is read twice: as it is, and
// with its last four bytes replaced by the right checksum, so that mutations also reach the
// checks behind it. A refused file must leave the machine exactly as it was; an accepted one
// must encode back to the very same bytes, and its first ticks must play (small budgets only,
// so that one input stays quick) without breaking the machine's invariants.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "FuzzCheck.h"
#include "core/modZ80.h"
#include "host/files/Snapshot.h"
#include "host/travel/Movie.h"
#include "machine/HostMessages.h"

namespace {

void IgnoreMessage(const std::string&) {}

std::string MachineBytes() {
  auto snapshot = std::make_unique<MachineSnapshot>();
  CaptureMachine(*snapshot);
  return EncodeSnapshot(*snapshot);
}

constexpr int kTicksPlayed = 4;
constexpr std::int32_t kLargestBudgetPlayed = 20000;

bool Quick(const Movie& movie) {
  for (const MovieOp& m : movie.ops) {
    if (m.kind == JournalKind::kRun && m.value > kLargestBudgetPlayed) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static MemoryFile file("play.qmov");
  messageHook = IgnoreMessage;
  ReadAsItIsAndMended(data, size, file, [](const std::string& bytes) {
    const std::string before = MachineBytes();
    try {
      Movie movie = LoadMovie(file.Path());
      Check(EncodeMovie(movie) == bytes);
      if (!Quick(movie)) return;
      MoviePlayer player(std::move(movie));
      player.Start();
      for (int tick = 0; tick < kTicksPlayed; ++tick) {
        if (player.PlayTick() != MoviePlayer::Tick::kPlayed) break;
      }
      Check(MachineInRange());
    } catch (const MovieRefused&) {
      Check(MachineBytes() == before);
    }
  });
  return 0;
}
