// Snapshots: the whole machine in one file, so that a run can stop and later go on exactly
// where it was. The layout is in host/files/SnapshotFormat.md.
//
// A snapshot holds everything the machine's future depends on (the processor record with
// idx and rBit7, tStateTotal, the 64 KiB memory with the switch latches, the 1,024 display
// cells, both access maps, the key queue) and, as plain data, what a host shows around it:
// the speed slider's position, running or paused, and the three file names. The machine
// parts are restored by LoadSnapshot; applying the host part is the caller's job.
//
// Callers: the window's snapshot menu and quorb-run's --save-state / --load-state. Every
// failure throws FileIoError (SnapshotRefused for a file that is not an acceptable snapshot);
// a load that fails leaves the machine exactly as it was. Nothing here touches videoShadow or
// the screen bitmap: the host redraws the display after a load.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "core/CpuState.h"
#include "host/examine/PanelSettings.h"
#include "host/files/CpuFields.h"
#include "machine/FileIoError.h"
#include "machine/MemoryBus.h"

constexpr std::uint32_t kSnapshotVersion = 1;
constexpr char kSnapshotMagic[8] = {'Q', 'U', 'O', 'R', 'B', 'S', 'N', 'P'};
// Bounds of the three variable-length parts; a longer one is neither written nor read.
constexpr std::uint32_t kMaxSnapshotKeyQueue = 65536;
constexpr std::uint32_t kMaxSnapshotFileName = 4096;

// Sizes of the layout (host/files/SnapshotFormat.md): the processor record takes 82 bytes (32-bit
// fields as 4, booleans as 1), everything up to the key queue's length is fixed.
constexpr std::size_t kSnapshotCpuBytes = kCpuRecordBytes;
static_assert(kSnapshotCpuBytes == 82);
constexpr std::size_t kSnapshotKeyQueueOffset =
    8 + 4 + kSnapshotCpuBytes + 4 + 0x10000 + 2 * kVideoCellCount + 2 * 0x10000;
// With every variable-length part empty; a snapshot is never shorter.
constexpr std::size_t kSnapshotFixedBytes = kSnapshotKeyQueueOffset + 4 + 4 + 1 + 3 * 4 + 4;
constexpr std::size_t kMaxSnapshotBytes =
    kSnapshotFixedBytes + kMaxSnapshotKeyQueue + 3 * kMaxSnapshotFileName;

// What a host shows around the machine. The defaults are those of a freshly opened window; a
// snapshot's slider position must lie within the slider's limits.
struct SnapshotHostState {
  std::int32_t sliderPosition = kSliderStart;
  bool running = true;
  std::string romFileName = kDefaultRomFileName;
  std::string programFileName = kDefaultProgramFileName;
  std::string dbgFileName = kDefaultDbgFileName;
};

// One decoded snapshot, kept apart from the live machine until it has been checked.
struct MachineSnapshot {
  CpuRecord cpu{};
  std::int32_t tStateTotal = 0;
  std::uint8_t memory[0x10000]{};
  std::uint16_t videoCells[kVideoCellCount]{};
  std::uint8_t readMap[0x10000]{};
  std::uint8_t writeMap[0x10000]{};
  std::string keyQueue;
  SnapshotHostState host;
};

// Why a file was not accepted as a snapshot.
enum class SnapshotRefusal {
  NotRegularFile,  // a folder, a FIFO, a device
  NotSnapshot,     // no snapshot magic at its start
  OtherVersion,    // a snapshot of another format version (the message names it)
  Truncated,       // ends before its last part
  TooLong,         // bytes after the checksum
  BadChecksum,     // the CRC-32 does not match the contents
  OutOfRange,      // a field holds a value the machine never holds (the message names it)
  TooLarge,        // (writing) a key queue or a file name past its bound
};

class SnapshotRefused : public FileIoError {
 public:
  SnapshotRefused(std::string fileName, SnapshotRefusal reason, std::string description)
      : FileIoError(std::move(fileName), std::move(description)), reason_(reason) {}
  SnapshotRefusal reason() const { return reason_; }

 private:
  SnapshotRefusal reason_;
};

// The live machine into a record, and a checked record back into the live machine.
void CaptureMachine(MachineSnapshot& snapshot);
void RestoreMachine(const MachineSnapshot& snapshot);

// The file's bytes for a record. Writes the fields as they are, checking only the bounds of
// the variable-length parts (SnapshotRefused, TooLarge; fileName only names it in the error).
std::string EncodeSnapshot(const MachineSnapshot& snapshot, const std::string& fileName = "");
// Decodes and checks every part of bytes into snapshot; throws SnapshotRefused naming
// fileName on the first fault. snapshot is unspecified after a refusal.
void DecodeSnapshot(const std::string& bytes, MachineSnapshot& snapshot,
                    const std::string& fileName = "");

// A whole file of at most maxBytes (more: SnapshotRefused, TooLong, "longer than NOUN can
// be"). Opened so that a FIFO never blocks; anything but a regular file is refused.
std::string ReadWholeFile(const std::string& fileName, std::size_t maxBytes,
                          const char* noun = "a snapshot");

// The live machine and host into a snapshot file, written atomically (host/files/AtomicFile.h).
void SaveSnapshot(const std::string& fileName, const SnapshotHostState& host);
// A machine captured earlier (say, before a file dialog let the machine run on) into a file.
void SaveSnapshot(const std::string& fileName, const MachineSnapshot& snapshot);
// Reads, checks and restores the machine; returns the host part for the caller to apply.
SnapshotHostState LoadSnapshot(const std::string& fileName);
