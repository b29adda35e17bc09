// The snapshot's bytes: writing a record out, and reading one back with every check.
#include <zlib.h>

#include <cstring>
#include <string>

#include "host/files/ByteCodec.h"
#include "host/files/CpuFields.h"
#include "host/files/MachineParts.h"
#include "host/files/Snapshot.h"

namespace {

// The inner call, given Z_NULL, yields zlib's starting value. The length is passed apart from the
// string so that decoding can leave out the checksum stored at the end.
std::uint32_t Crc32(const std::string& bytes, std::size_t length) {
  return static_cast<std::uint32_t>(::crc32(::crc32(0L, Z_NULL, 0),
                                            reinterpret_cast<const Bytef*>(bytes.data()),
                                            static_cast<uInt>(length)));
}

// ByteReader calls this for its own faults, so they reach the caller as SnapshotRefused like the
// checks made here.
[[noreturn]] void RefuseRead(const std::string& fileName, ByteReadFault fault,
                             const std::string& description) {
  throw SnapshotRefused(
      fileName,
      fault == ByteReadFault::kTruncated ? SnapshotRefusal::Truncated : SnapshotRefusal::OutOfRange,
      description);
}

[[noreturn]] void OutOfRange(const std::string& fileName, const std::string& field, long long value,
                             long long maximum, long long minimum = 0) {
  throw SnapshotRefused(fileName, SnapshotRefusal::OutOfRange,
                        "field out of range: " + field + " = " + std::to_string(value) +
                            " (allowed " + std::to_string(minimum) + ".." +
                            std::to_string(maximum) + ")");
}

// A std::string can carry a NUL, but a C path ends at the first one, so a name with one inside
// would open a different, shorter path.
void CheckName(const std::string& fileName, const char* part, const std::string& name) {
  if (name.find('\0') != std::string::npos) {
    throw SnapshotRefused(fileName, SnapshotRefusal::OutOfRange,
                          std::string("field out of range: ") + part + " holds a NUL byte");
  }
}

// Every value the live machine could never hold is refused, so a restored machine keeps the
// invariants every instruction page relies on.
void CheckRanges(const MachineSnapshot& s, const std::string& fileName) {
  if (const CpuField* field = FieldOutOfRange(s.cpu)) {
    OutOfRange(fileName, field->name, FieldValue(s.cpu, *field), field->maximum);
  }
  for (const MachinePart& part : kMachineParts) {
    // An array whose maximum fills its element width has nothing to refuse, which spares a pass
    // over the 64 KiB of memory. The access maps allow only 0 and 1: a 2 at index 16 of the read
    // map is reported as "readMap[16] = 2 (allowed 0..1)".
    if (part.shape != PartShape::kArray || TakesAnyValue(part)) continue;
    const std::uint8_t* bytes = HeldBytes(part, s);
    for (std::size_t n = 0; n < part.count; ++n) {
      const std::uint32_t value = Element(part, bytes, n);
      if (value > part.maximum) {
        OutOfRange(fileName, std::string(part.name) + "[" + std::to_string(n) + "]", value,
                   part.maximum);
      }
    }
  }
  if (s.host.sliderPosition < kSliderMinimum || s.host.sliderPosition > kSliderMaximum) {
    OutOfRange(fileName, "slider position", s.host.sliderPosition, kSliderMaximum, kSliderMinimum);
  }
  CheckName(fileName, "the firmware file name", s.host.romFileName);
  CheckName(fileName, "the program file name", s.host.programFileName);
  CheckName(fileName, "the access-map file name", s.host.dbgFileName);
}

void CheckBound(const std::string& fileName, const char* part, std::size_t length,
                std::uint32_t bound) {
  // A length equal to the bound passes, matching the limits DecodeSnapshot hands to its reader, so
  // a text accepted here is not too long to load.
  if (length > bound) {
    throw SnapshotRefused(fileName, SnapshotRefusal::TooLarge,
                          std::string("cannot save a snapshot: ") + part + " has " +
                              std::to_string(length) + " bytes (at most " + std::to_string(bound) +
                              ")");
  }
}

}  // namespace

// Bounds come first, so a refusal happens before any output is built. The order of writes below
// must stay in step with the reads in DecodeSnapshot.
std::string EncodeSnapshot(const MachineSnapshot& s, const std::string& fileName) {
  for (const MachinePart& part : kMachineParts) {
    if (part.shape == PartShape::kText) {
      CheckBound(fileName, part.noun, HeldText(part, s).size(), part.maximum);
    }
  }
  CheckBound(fileName, "the firmware file name", s.host.romFileName.size(), kMaxSnapshotFileName);
  CheckBound(fileName, "the program file name", s.host.programFileName.size(),
             kMaxSnapshotFileName);
  CheckBound(fileName, "the access-map file name", s.host.dbgFileName.size(), kMaxSnapshotFileName);

  ByteWriter w;
  // The 256 bytes a name are only an estimate; longer names make the buffer grow.
  w.Bytes().reserve(kSnapshotFixedBytes + s.keyQueue.size() + 3 * 256);
  w.Raw(kSnapshotMagic, sizeof kSnapshotMagic);
  w.U32(kSnapshotVersion);
  for (const MachinePart& part : kMachineParts) {
    switch (part.shape) {
      case PartShape::kCpuRecord: WriteCpuRecord(w, s.cpu); break;
      case PartShape::kArray: w.Raw(HeldBytes(part, s), PartBytes(part)); break;
      case PartShape::kText: w.Text(HeldText(part, s)); break;
    }
  }
  w.I32(s.host.sliderPosition);
  w.U8(s.host.running ? 1 : 0);
  w.Text(s.host.romFileName);
  w.Text(s.host.programFileName);
  w.Text(s.host.dbgFileName);
  // The CRC is computed before U32 appends it, so it covers everything from the magic to the last
  // name but not its own four bytes.
  w.U32(Crc32(w.Bytes(), w.Bytes().size()));
  // Bytes() refers to the writer's buffer, not to a local variable, so without the move the whole
  // snapshot would be copied.
  return std::move(w.Bytes());
}

// Fills s while it reads, before the checksum and the ranges are known to hold. Callers therefore
// decode into a spare record, as LoadSnapshot does, and restore the machine only after this
// returns.
void DecodeSnapshot(const std::string& bytes, MachineSnapshot& s, const std::string& fileName) {
  const std::size_t magicSize = sizeof kSnapshotMagic;
  // A file shorter than the magic is compared over the bytes it has: "QUO" passes and is left for
  // the reader to find truncated, while "QUX" is no snapshot at all.
  const std::size_t head = bytes.size() < magicSize ? bytes.size() : magicSize;
  if (bytes.empty() || std::memcmp(bytes.data(), kSnapshotMagic, head) != 0) {
    throw SnapshotRefused(fileName, SnapshotRefusal::NotSnapshot, "not a Quorb snapshot");
  }
  ByteReader r(bytes, fileName, "snapshot", RefuseRead);
  r.Take(magicSize, "the magic");
  const std::uint32_t version = r.U32("the format version");
  // Tested before the rest is read, since another version may lay it out differently and would
  // otherwise be reported as damaged.
  if (version != kSnapshotVersion) {
    throw SnapshotRefused(fileName, SnapshotRefusal::OtherVersion,
                          "a snapshot of format version " + std::to_string(version) +
                              "; this program reads version " + std::to_string(kSnapshotVersion));
  }

  for (const MachinePart& part : kMachineParts) {
    switch (part.shape) {
      case PartShape::kCpuRecord: ReadCpuRecord(r, s.cpu); break;
      case PartShape::kArray: r.Raw(HeldBytes(part, s), PartBytes(part), part.noun); break;
      // The text's length comes from the file and the checksum is not yet verified, so the bound
      // has to apply during the read.
      case PartShape::kText: HeldText(part, s) = r.Text(part.maximum, part.noun); break;
    }
  }
  s.host.sliderPosition = r.I32("the slider position");
  // Kept as a raw byte until the check below; stored straight into the bool, a 2 would become true
  // and the fault would be lost.
  const std::uint8_t running = r.U8("the run state");
  s.host.romFileName = r.Text(kMaxSnapshotFileName, "the firmware file name");
  s.host.programFileName = r.Text(kMaxSnapshotFileName, "the program file name");
  s.host.dbgFileName = r.Text(kMaxSnapshotFileName, "the access-map file name");
  // Taken before the stored checksum is read, so the CRC runs over bytes 0 to covered - 1, the
  // same span EncodeSnapshot summed.
  const std::size_t covered = r.At();
  const std::uint32_t stored = r.U32("the checksum");
  if (r.At() != bytes.size()) {
    throw SnapshotRefused(fileName, SnapshotRefusal::TooLong,
                          "longer than a snapshot: " + std::to_string(bytes.size() - r.At()) +
                              " bytes after its checksum");
  }
  // The range checks wait until after this, so a flipped bit in an access map is reported as
  // damage and not as an odd field value.
  if (Crc32(bytes, covered) != stored) {
    throw SnapshotRefused(fileName, SnapshotRefusal::BadChecksum,
                          "damaged snapshot: wrong checksum");
  }
  if (running > 1) OutOfRange(fileName, "run state", running, 1);
  s.host.running = running == 1;
  CheckRanges(s, fileName);
}
