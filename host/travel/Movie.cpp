// Movies between the journal and files: recording, playing, and the machines they embed.
#include "host/travel/Movie.h"

#include <zlib.h>

#include <cstdlib>
#include <new>

#include "host/examine/DebugMemory.h"
#include "host/files/AtomicFile.h"
#include "host/travel/Journal.h"

namespace {

// ---- recording ------------------------------------------------------------------------------

struct Recording {
  Movie movie;
  // The T-states counted by the runs so far, which is the moment given to the next operation.
  std::uint64_t at = 0;
  std::int64_t runs = 0;
};

// Null when nothing is being recorded.
std::unique_ptr<Recording> recording;

// An operation is stamped with the moment it began. If the first run counts 100 T-states, it is
// kept at 0 and whatever follows it at 100.
void RecordOp(const JournalOp& op) {
  Recording& r = *recording;
  const std::uint64_t at = r.at;
  if (op.kind == JournalKind::kRun) {
    r.at += static_cast<std::uint64_t>(op.ran);
    ++r.runs;
    const MovieCheck check = MovieCheck::OfMachine();
    // The check is taken here because the journal calls its listener right after the run, while
    // the machine still stands as the run left it.
    r.movie.Add(op, at, r.runs % r.movie.checkInterval == 0 ? &check : nullptr);
  } else if (op.kind == JournalKind::kState) {
    // The journal leaves the machine itself to its listener, so it is captured now, with a default
    // host part. The clock does not advance.
    JournalOp state = op;
    state.text = CompressedMachine(SnapshotHostState{});
    r.movie.Add(state, at);
  } else {
    r.movie.Add(op, at);
  }
}

[[noreturn]] void RefuseMachine(const std::string& fileName, const char* part,
                                const std::string& why) {
  throw MovieRefused(fileName, MovieRefusal::OutOfRange, std::string(part) + ": " + why);
}

}  // namespace

std::string CompressedMachine(const SnapshotHostState& host) {
  auto snapshot = std::make_unique<MachineSnapshot>();
  CaptureMachine(*snapshot);
  snapshot->host = host;
  const std::string raw = EncodeSnapshot(*snapshot);
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  std::string packed(size, '\0');
  if (compress2(reinterpret_cast<Bytef*>(packed.data()), &size,
                reinterpret_cast<const Bytef*>(raw.data()), static_cast<uLong>(raw.size()),
                Z_BEST_COMPRESSION) != Z_OK) {
    std::abort();  // only a lack of memory fails here
  }
  packed.resize(size);
  return packed;
}

// Throws MovieRefused for whatever it cannot accept, and does not touch the live machine.
std::unique_ptr<MachineSnapshot> ExpandMachine(const std::string& compressed,
                                               const std::string& fileName, const char* part) {
  // One byte of room more than the largest snapshot tells one that is too large.
  std::string raw(kMaxSnapshotBytes + 1, '\0');
  uLongf size = static_cast<uLongf>(raw.size());
  // uncompress2 sets this to the bytes it consumed, which is how anything after the stream is
  // found below.
  uLong used = static_cast<uLong>(compressed.size());
  const int status = uncompress2(reinterpret_cast<Bytef*>(raw.data()), &size,
                                 reinterpret_cast<const Bytef*>(compressed.data()), &used);
  // A full buffer with the stream unfinished means too much data, not damage, so this test comes
  // before the general one.
  if (status == Z_BUF_ERROR && size == raw.size()) {
    RefuseMachine(fileName, part, "larger than a snapshot can be");
  }
  if (status != Z_OK) RefuseMachine(fileName, part, "damaged compressed snapshot");
  if (used != compressed.size()) {
    RefuseMachine(fileName, part, "bytes after its compressed snapshot");
  }
  raw.resize(size);
  auto snapshot = std::make_unique<MachineSnapshot>();
  try {
    // A snapshot's refusal is turned into a movie's, so that callers meet one kind of refusal,
    // naming the part.
    DecodeSnapshot(raw, *snapshot, fileName);
  } catch (const SnapshotRefused& refused) {
    RefuseMachine(fileName, part, refused.description());
  }
  return snapshot;
}

void SaveMovie(const std::string& fileName, const Movie& movie) {
  // A movie that ran but checks nothing could never be verified: this program writes none.
  const std::int64_t runs = movie.Ticks();
  if (runs > 0 && movie.checks.empty()) {
    throw MovieRefused(
        fileName, MovieRefusal::Unchecked,
        "cannot save a movie that checks none of its " + std::to_string(runs) + " runs");
  }
  // The movie is encoded before the write begins, so a refusal while encoding leaves the file as
  // it was.
  WriteFileAtomically(fileName, EncodeMovie(movie, fileName));
}

Movie LoadMovie(const std::string& fileName) {
  // The file whole, then what it holds: about four times its size at most (host/travel/Movie.h).
  std::size_t size = 0;
  // The size is declared outside the try so that the message can give it; it is still 0 if memory
  // ran out during the reading itself.
  try {
    std::string bytes;
    try {
      bytes = ReadWholeFile(fileName, kMaxMovieBytes, "a movie");
    } catch (const SnapshotRefused& refused) {
      // Any refusal other than excess length is reported as NotRegularFile, with the reader's own
      // description kept.
      throw MovieRefused(fileName,
                         refused.reason() == SnapshotRefusal::TooLong
                             ? MovieRefusal::TooLong
                             : MovieRefusal::NotRegularFile,
                         refused.description());
    }
    size = bytes.size();
    Movie movie;
    DecodeMovie(bytes, movie, fileName);
    return movie;
  } catch (const std::bad_alloc&) {
    throw MovieRefused(fileName, MovieRefusal::TooLarge,
                       "not enough memory to read this movie" +
                           (size > 0 ? " of " + std::to_string(size) + " bytes" : std::string()));
  }
}

// The recording must exist before the journal is connected, since RecordOp uses it unchecked. A
// recording already under way is dropped.
void StartMovieRecording(const SnapshotHostState& host) {
  recording = std::make_unique<Recording>();
  recording->movie.checkInterval = 1;  // every run checked: a movie with runs always checks
  recording->movie.start = CompressedMachine(host);
  JournalConnect(JournalListener::kMovie, RecordOp);
}

bool MovieRecording() {
  return recording != nullptr;
}

std::int64_t MovieRecordedTicks() {
  return recording ? recording->runs : 0;
}

// Disconnects first, so that no operation reaches RecordOp once the recording is gone. With none
// under way it returns an empty movie.
Movie StopMovieRecording() {
  JournalConnect(JournalListener::kMovie, nullptr);
  Movie movie;
  if (recording) movie = std::move(recording->movie);
  recording.reset();
  return movie;
}

// ---- playing --------------------------------------------------------------------------------

namespace {

// A sink that does nothing, because a null one would disconnect the player.
void HearNothing(const JournalOp&) {}

}  // namespace

MoviePlayer::MoviePlayer(Movie movie) : movie_(std::move(movie)) {
  JournalConnect(JournalListener::kPlayer, HearNothing);
}

MoviePlayer::~MoviePlayer() {
  JournalConnect(JournalListener::kPlayer, nullptr);
}

// The start is expanded before anything changes, so if it is refused, both the machine and the
// player's place in the movie are kept. Needed before the first PlayTick, and it may be called
// again to play from the beginning.
SnapshotHostState MoviePlayer::Start() {
  const auto start = ExpandMachine(movie_.start, "", "the start");
  RestoreMachine(*start);
  JournalStateReplaced();
  next_ = 0;
  nextCheck_ = 0;
  played_ = 0;
  verified_ = 0;
  divergence_.clear();
  return start->host;
}

// The inputs go in as an operator's would (a debugger's byte through EditMemoryByte, the
// rest found by the journal at the run), so that a history records a played movie as a live
// run.
MoviePlayer::Tick MoviePlayer::PlayTick(bool resume) {
  while (next_ < movie_.ops.size()) {
    // Moves on before the operation is carried out, so an operation that fails or stops is not
    // tried again by a later call.
    const MovieOp& m = movie_.ops[next_++];
    switch (m.kind) {
      case JournalKind::kRun: {
        std::int32_t ran = 0;
        if (m.stopped) {
          // A run that ended early is played to the T-state where it ended, whatever breakpoints
          // are set now.
          ran = JournalRunTo(m.value, m.ran);
        } else {
          const TickOutcome outcome = JournalRunTick(m.value, resume);
          lastRan_ = outcome.tStates;
          // The interrupted run is not counted as played and its check is not consumed.
          if (outcome.stopped) return Tick::kStopped;
          ran = outcome.tStates;
        }
        ++played_;
        lastRan_ = ran;
        if (m.checked) {
          // Checks are kept in the order of the checked runs, so each such run takes the next one.
          divergence_ = CheckDifference(MovieCheck::OfMachine(), movie_.checks.at(nextCheck_++));
          // The count is compared only when the machine matches, so a differing part is reported
          // first.
          if (divergence_.empty() && ran != m.ran) {
            divergence_ = "the run counted " + std::to_string(ran) + " T-states, the movie has " +
                          std::to_string(m.ran);
          }
          if (!divergence_.empty()) return Tick::kDiverged;
          // Reached only on a match, so a diverged run counts as played but not as verified.
          verified_ = played_;
        }
        return Tick::kPlayed;
      }
      case JournalKind::kState: {
        const auto state = ExpandMachine(movie_.texts.at(m.text), "", "the state of an operation");
        // Built after the expansion, which may throw, and before the restore: inputs already
        // applied are journalled first, and the end of this block journals the new machine as a
        // kState.
        const JournalExternalChange replaced;
        RestoreMachine(*state);
        break;
      }
      case JournalKind::kMemory: EditMemoryByte(m.address, m.value); break;
      // Keys, latches, the total and the processor record. The index is one back because next_ has
      // already moved on.
      default: ApplyJournalInput(movie_.Journalled(next_ - 1)); break;
    }
  }
  return Tick::kEnded;
}
