// Movies: a run of the machine kept as its start and its input journal (host/travel/Journal.h),
// with a check of the whole machine after every run, so that playing it again shows exactly what
// was recorded, or says where it does not. The layout is in host/travel/MovieFormat.md.
//
// Recording (the window's "Record movie...", quorb-run --record) listens to the journal from
// the machine as it stands; playing (the window's "Play movie...", quorb-run --replay)
// restores the start and carries out the operations one run at a time through the journal's
// own paths, so that a history and a trace see a played movie as they see a live run, and
// compares each check with the machine.
//
// Every failure of a file throws FileIoError (MovieRefused for one that is not an acceptable
// movie); a refused movie changes nothing. Everything runs on one thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "host/files/MachineParts.h"
#include "host/files/Snapshot.h"
#include "host/travel/Journal.h"
#include "machine/FileIoError.h"

constexpr std::uint32_t kMovieVersion = 1;
constexpr char kMovieMagic[8] = {'Q', 'U', 'O', 'R', 'B', 'M', 'O', 'V'};
// A longer file is refused unread; so is a text of an operation past the key queue's bound.
constexpr std::size_t kMaxMovieBytes = std::size_t{256} << 20;
constexpr std::uint32_t kMaxMovieText = kMaxSnapshotKeyQueue;

// The whole machine after a run, as a movie keeps it, part by part (host/files/MachineParts.h):
// the processor record and each lone number (tStateTotal) as they are, each text (the key
// queue) as its length and CRC-32, each other part as the CRC-32 (zlib's) of its bytes as a
// file holds them. A file holds them in that order: the record, the numbers, the texts, the
// CRC-32s, each group in the parts' order.
struct MovieCheck {
  CpuRecord cpu{};
  std::uint32_t value[kMachinePartCount] = {};   // by part: a lone number, or a CRC-32
  std::uint32_t length[kMachinePartCount] = {};  // by part: a text's length

  static MovieCheck OfMachine();
  bool operator==(const MovieCheck& other) const;
};

// "" when the machine is the movie's, else the first part that differs, as "pc is C0B6, the
// movie has C0B5" or "memory differs from the movie's".
std::string CheckDifference(const MovieCheck& machine, const MovieCheck& movie);

// One operation as a movie keeps it in memory, in 24 bytes: its text and its check are kept
// apart, in the movie's texts and checks, in the operations' order, so that an operation
// takes little more room than in a file and the commonest (runs, latches) no more than twice.
struct MovieOp {
  std::uint64_t at = 0;       // T-states run since the start: the moment it took effect
  std::int32_t value = 0;     // kRun: the budget; kLatch, kMemory: the byte; kTotal: the value
  std::int32_t ran = 0;       // kRun: the T-states counted
  std::uint32_t text = 0;     // kKeys, kKeyQueue, kCpu, kState: the index of its text
  std::uint16_t address = 0;  // kLatch, kMemory
  JournalKind kind = JournalKind::kRun;
  bool stopped : 1 = false;  // kRun: it ended early, at a breakpoint or a stop address
  bool checked : 1 = false;  // a kRun followed by the movie's next check
};
static_assert(sizeof(MovieOp) == 24);

struct Movie {
  std::uint32_t checkInterval = 1;
  std::string start;  // the starting machine, a snapshot file's bytes compressed with zlib
  // Deques grow without moving what they hold, so a movie read takes no more than it holds.
  std::deque<MovieOp> ops;
  // Each operation's text: keys, a key queue, a processor record (its 82 bytes), a machine
  // (a compressed snapshot as the start is).
  std::deque<std::string> texts;
  std::deque<MovieCheck> checks;  // of the checked runs, in their order

  std::int64_t Ticks() const;  // the runs
  // Appends a journal's operation (its text kept apart), then a check if one is given.
  void Add(const JournalOp& op, std::uint64_t at, const MovieCheck* check = nullptr);
  // Operation n as the journal carries it out (its text copied in).
  JournalOp Journalled(std::size_t n) const;
};

// Whether a kind carries a text.
constexpr bool HasText(JournalKind kind) {
  return kind == JournalKind::kKeys || kind == JournalKind::kKeyQueue ||
         kind == JournalKind::kCpu || kind == JournalKind::kState;
}

// Why a file was not accepted as a movie.
enum class MovieRefusal {
  NotRegularFile,
  NotMovie,      // no movie magic at its start
  OtherVersion,  // a movie of another format version (the message names it)
  Truncated,     // ends before its last part (the message names the part)
  TooLong,       // bytes after the checksum, or longer than kMaxMovieBytes
  BadChecksum,
  OutOfRange,  // a value the machine or the journal never holds (the message names it)
  TooLarge,    // (writing) a text past its bound; (reading) more than memory can hold
  Unchecked,   // (writing) runs, and a check after none of them
};

class MovieRefused : public FileIoError {
 public:
  MovieRefused(std::string fileName, MovieRefusal reason, std::string description)
      : FileIoError(std::move(fileName), std::move(description)), reason_(reason) {}
  MovieRefusal reason() const { return reason_; }

 private:
  MovieRefusal reason_;
};

std::string EncodeMovie(const Movie& movie, const std::string& fileName = "");
// Decodes and checks every part, the embedded snapshots included; throws MovieRefused naming
// fileName at the first fault.
void DecodeMovie(const std::string& bytes, Movie& movie, const std::string& fileName = "");

// The machine as a movie keeps a start or a kState: a snapshot with `host`, compressed; and
// back, checked.
std::string CompressedMachine(const SnapshotHostState& host);
std::unique_ptr<MachineSnapshot> ExpandMachine(const std::string& compressed,
                                               const std::string& fileName, const char* part);

// Atomically; a movie with runs but no check is refused (Unchecked), since nothing of it could
// ever be verified.
void SaveMovie(const std::string& fileName, const Movie& movie);
Movie LoadMovie(const std::string& fileName);

// ---- recording ------------------------------------------------------------------------------

// From the machine as it stands, with `host` as what a window shows round it.
void StartMovieRecording(const SnapshotHostState& host);
bool MovieRecording();
std::int64_t MovieRecordedTicks();
// Ends the recording; the movie is the caller's to save.
Movie StopMovieRecording();

// ---- playing --------------------------------------------------------------------------------

class MoviePlayer {
 public:
  explicit MoviePlayer(Movie movie);  // keeps the journal watching while it lives
  ~MoviePlayer();
  MoviePlayer(const MoviePlayer&) = delete;
  MoviePlayer& operator=(const MoviePlayer&) = delete;

  // Restores the movie's start (as a kState of the journal) and returns its host part, for
  // the caller to apply.
  SnapshotHostState Start();

  enum class Tick {
    kPlayed,    // one run played, and its check (if it has one) matched
    kStopped,   // a breakpoint stopped the run before its end: the movie cannot go on
    kDiverged,  // the check did not match: see Divergence()
    kEnded,     // no run is left
  };
  // The inputs up to the next run, that run, its check. `resume` as RunTick's.
  Tick PlayTick(bool resume = false);

  std::int64_t TicksPlayed() const { return played_; }
  // The last run whose check matched (with a check after every run: TicksPlayed()).
  std::int64_t TicksVerified() const { return verified_; }
  std::int64_t Ticks() const { return movie_.Ticks(); }
  std::int32_t LastTickTStates() const { return lastRan_; }  // of the run PlayTick played
  const std::string& Divergence() const { return divergence_; }

 private:
  Movie movie_;
  std::size_t next_ = 0;
  std::size_t nextCheck_ = 0;
  std::int64_t played_ = 0;
  std::int64_t verified_ = 0;
  std::int32_t lastRan_ = 0;
  std::string divergence_;
};
