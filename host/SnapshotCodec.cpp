// The snapshot's bytes: writing a record out, and reading one back with every check.
#include <zlib.h>

#include <cstring>
#include <string>

#include "host/Snapshot.h"

namespace {

// The processor record field by field, in its declaration order, with the largest value
// each field ever holds: 8-bit registers and R (LD R,A loads all of A into both R fields)
// up to 0xFF, pairs and 16-bit registers up to 0xFFFF, flags and flip-flops 0 or 1, IM 2.
struct CpuField {
  const char* name;
  // Exactly one of wide and flag is set in each row; the loops test wide and otherwise use flag.
  std::int32_t CpuRecord::*wide;  // a 32-bit field, or
  std::uint8_t CpuRecord::*flag;  // a boolean
  // Inclusive; the smallest allowed value is 0 for every field.
  std::int32_t maximum;
};

// The row order is also the byte order in the file, for writing and reading alike. A wide field
// takes four bytes and a flag one, so 18 wide fields and 10 flags make 82 bytes. Moving, adding or
// removing a row changes the format.
constexpr CpuField kCpuFields[] = {
    {"a", &CpuRecord::a, nullptr, 0xFF},           {"hl", &CpuRecord::hl, nullptr, 0xFFFF},
    {"b", &CpuRecord::b, nullptr, 0xFF},           {"c", &CpuRecord::c, nullptr, 0xFF},
    {"de", &CpuRecord::de, nullptr, 0xFFFF},       {"flagS", nullptr, &CpuRecord::flagS, 1},
    {"flagZ", nullptr, &CpuRecord::flagZ, 1},      {"flag5", nullptr, &CpuRecord::flag5, 1},
    {"flagH", nullptr, &CpuRecord::flagH, 1},      {"flag3", nullptr, &CpuRecord::flag3, 1},
    {"flagPV", nullptr, &CpuRecord::flagPV, 1},    {"flagN", nullptr, &CpuRecord::flagN, 1},
    {"flagC", nullptr, &CpuRecord::flagC, 1},      {"altAF", &CpuRecord::altAF, nullptr, 0xFFFF},
    {"altHL", &CpuRecord::altHL, nullptr, 0xFFFF}, {"altBC", &CpuRecord::altBC, nullptr, 0xFFFF},
    {"altDE", &CpuRecord::altDE, nullptr, 0xFFFF}, {"ix", &CpuRecord::ix, nullptr, 0xFFFF},
    {"iy", &CpuRecord::iy, nullptr, 0xFFFF},       {"idx", &CpuRecord::idx, nullptr, 0xFFFF},
    {"sp", &CpuRecord::sp, nullptr, 0xFFFF},       {"pc", &CpuRecord::pc, nullptr, 0xFFFF},
    {"i", &CpuRecord::i, nullptr, 0xFF},           {"rBit7", &CpuRecord::rBit7, nullptr, 0xFF},
    {"r", &CpuRecord::r, nullptr, 0xFF},           {"iff1", nullptr, &CpuRecord::iff1, 1},
    {"iff2", nullptr, &CpuRecord::iff2, 1},        {"im", &CpuRecord::im, nullptr, 2},
};

// Covers only the first length bytes, which lets the decoder leave out the checksum stored behind
// them.
std::uint32_t Crc32(const std::string& bytes, std::size_t length) {
  return static_cast<std::uint32_t>(::crc32(::crc32(0L, Z_NULL, 0),
                                            reinterpret_cast<const Bytef*>(bytes.data()),
                                            static_cast<uInt>(length)));
}

// Appends numbers low byte first whatever the host's own order: U32 of 0x12345678 gives 78 56 34
// 12. Reader puts them together the same way.
class Writer {
 public:
  void U8(std::uint8_t v) { out_.push_back(static_cast<char>(v)); }
  void U16(std::uint16_t v) {
    U8(v & 0xFF);
    U8(v >> 8);
  }
  void U32(std::uint32_t v) {
    U16(v & 0xFFFF);
    U16(v >> 16);
  }
  void I32(std::int32_t v) { U32(static_cast<std::uint32_t>(v)); }
  // Copies memory as it stands, without fixing a byte order; that is why the 16-bit display cells
  // go through U16 instead.
  void Raw(const void* data, std::size_t size) {
    out_.append(static_cast<const char*>(data), size);
  }
  // A length, then the bytes.
  void Text(const std::string& text) {
    // The cast loses nothing because EncodeSnapshot has already held each text to its 32-bit
    // bound.
    U32(static_cast<std::uint32_t>(text.size()));
    out_ += text;
  }
  std::string& Bytes() { return out_; }

 private:
  std::string out_;
};

// Walks forward through the bytes, each read starting where the last one ended. It keeps
// references to both strings, so they must outlive it.
class Reader {
 public:
  Reader(const std::string& bytes, const std::string& fileName)
      : bytes_(bytes), fileName_(fileName) {}

  // Each read names the part it belongs to, so a short file says where it ends.
  const unsigned char* Take(std::size_t size, const char* part) {
    // at_ never passes the end, so the subtraction cannot wrap; adding size to at_ instead could.
    if (bytes_.size() - at_ < size) {
      throw SnapshotRefused(fileName_, SnapshotRefusal::Truncated,
                            std::string("truncated snapshot: the file ends inside ") + part + " (" +
                                std::to_string(bytes_.size()) + " bytes)");
    }
    // The pointer looks into the caller's string and is not a copy.
    const auto* p = reinterpret_cast<const unsigned char*>(bytes_.data()) + at_;
    at_ += size;
    return p;
  }
  std::uint8_t U8(const char* part) { return *Take(1, part); }
  std::uint16_t U16(const char* part) {
    const unsigned char* p = Take(2, part);
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
  }
  std::uint32_t U32(const char* part) {
    const unsigned char* p = Take(4, part);
    // Each byte is widened to unsigned before its shift; as a plain int, a high byte of 0x80 or
    // more would be shifted into the sign bit.
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
  }
  std::int32_t I32(const char* part) { return static_cast<std::int32_t>(U32(part)); }
  void Raw(void* to, std::size_t size, const char* part) {
    std::memcpy(to, Take(size, part), size);
  }
  // A length no larger than bound, then that many bytes.
  std::string Text(std::uint32_t bound, const char* part) {
    // The length comes from the file, so it is held to bound before it is used. A huge length is
    // thus reported as out of range, not as a truncated file.
    const std::uint32_t length = U32(part);
    if (length > bound) {
      throw SnapshotRefused(fileName_, SnapshotRefusal::OutOfRange,
                            std::string("field out of range: the length of ") + part + " is " +
                                std::to_string(length) + " (at most " + std::to_string(bound) +
                                ")");
    }
    const unsigned char* p = Take(length, part);
    return std::string(reinterpret_cast<const char*>(p), length);
  }
  // The offset of the next unread byte; DecodeSnapshot uses it to find where the checksummed part
  // ends and whether bytes are left over.
  std::size_t At() const { return at_; }

 private:
  const std::string& bytes_;
  const std::string& fileName_;
  std::size_t at_ = 0;
};

[[noreturn]] void OutOfRange(const std::string& fileName, const std::string& field, long long value,
                             long long maximum, long long minimum = 0) {
  throw SnapshotRefused(fileName, SnapshotRefusal::OutOfRange,
                        "field out of range: " + field + " = " + std::to_string(value) +
                            " (allowed " + std::to_string(minimum) + ".." +
                            std::to_string(maximum) + ")");
}

// Reports the first bad element by its index, for example "readMap[5] = 2".
void CheckZeroOrOne(const std::string& fileName, const char* name, const std::uint8_t* bytes,
                    std::size_t count) {
  for (std::size_t n = 0; n < count; ++n) {
    if (bytes[n] > 1)
      OutOfRange(fileName, std::string(name) + "[" + std::to_string(n) + "]", bytes[n], 1);
  }
}

// A text stored with its length can carry a NUL, at which a C path call would stop and see a
// shorter name.
void CheckName(const std::string& fileName, const char* part, const std::string& name) {
  if (name.find('\0') != std::string::npos) {
    throw SnapshotRefused(fileName, SnapshotRefusal::OutOfRange,
                          std::string("field out of range: ") + part + " holds a NUL byte");
  }
}

// Every value the live machine could never hold is refused, so a restored machine keeps the
// invariants every instruction page relies on.
void CheckRanges(const MachineSnapshot& s, const std::string& fileName) {
  for (const CpuField& field : kCpuFields) {
    // The flag was read as a raw byte, so a 2 from the file is still visible here and is refused.
    const std::int32_t value = field.wide ? s.cpu.*field.wide : s.cpu.*field.flag;
    // The wide fields are signed: 0xFFFFFFFF in the file arrives as -1, which the maximum alone
    // would let through.
    if (value < 0 || value > field.maximum) OutOfRange(fileName, field.name, value, field.maximum);
  }
  for (int n = 0; n < kVideoCellCount; ++n) {
    // The cells are unsigned, so only the upper end needs a test.
    if (s.videoCells[n] > 511) {
      OutOfRange(fileName, "videoCells[" + std::to_string(n) + "]", s.videoCells[n], 511);
    }
  }
  CheckZeroOrOne(fileName, "readMap", s.readMap, sizeof s.readMap);
  CheckZeroOrOne(fileName, "writeMap", s.writeMap, sizeof s.writeMap);
  if (s.host.sliderPosition < kSliderMinimum || s.host.sliderPosition > kSliderMaximum) {
    OutOfRange(fileName, "slider position", s.host.sliderPosition, kSliderMaximum, kSliderMinimum);
  }
  CheckName(fileName, "the firmware file name", s.host.romFileName);
  CheckName(fileName, "the program file name", s.host.programFileName);
  CheckName(fileName, "the access-map file name", s.host.dbgFileName);
}

// The saving side of the limits that Reader::Text applies on loading, so no text is written that
// would be too long to read back. Here the refusal is TooLarge, there OutOfRange.
void CheckBound(const std::string& fileName, const char* part, std::size_t length,
                std::uint32_t bound) {
  if (length > bound) {
    throw SnapshotRefused(fileName, SnapshotRefusal::TooLarge,
                          std::string("cannot save a snapshot: ") + part + " has " +
                              std::to_string(length) + " bytes (at most " + std::to_string(bound) +
                              ")");
  }
}

}  // namespace

// Lengths are checked before anything is written. The order of the writes must stay the same as
// the order of the reads in DecodeSnapshot; fileName serves only the refusal messages.
std::string EncodeSnapshot(const MachineSnapshot& s, const std::string& fileName) {
  CheckBound(fileName, "the key queue", s.keyQueue.size(), kMaxSnapshotKeyQueue);
  CheckBound(fileName, "the firmware file name", s.host.romFileName.size(), kMaxSnapshotFileName);
  CheckBound(fileName, "the program file name", s.host.programFileName.size(),
             kMaxSnapshotFileName);
  CheckBound(fileName, "the access-map file name", s.host.dbgFileName.size(), kMaxSnapshotFileName);

  Writer w;
  // Room for the fixed part, the queue and three names of about 256 bytes each, to spare
  // regrowing; longer names still fit, since the string grows.
  w.Bytes().reserve(kSnapshotFixedBytes + s.keyQueue.size() + 3 * 256);
  w.Raw(kSnapshotMagic, sizeof kSnapshotMagic);
  w.U32(kSnapshotVersion);
  for (const CpuField& field : kCpuFields) {
    if (field.wide) {
      w.I32(s.cpu.*field.wide);
    } else {
      w.U8(s.cpu.*field.flag);
    }
  }
  w.I32(s.tStateTotal);
  w.Raw(s.memory, sizeof s.memory);
  for (const std::uint16_t cell : s.videoCells) w.U16(cell);
  w.Raw(s.readMap, sizeof s.readMap);
  w.Raw(s.writeMap, sizeof s.writeMap);
  w.Text(s.keyQueue);
  w.I32(s.host.sliderPosition);
  w.U8(s.host.running ? 1 : 0);
  w.Text(s.host.romFileName);
  w.Text(s.host.programFileName);
  w.Text(s.host.dbgFileName);
  // The checksum is computed before U32 appends it, so it covers every byte from the magic to the
  // last name but not itself.
  w.U32(Crc32(w.Bytes(), w.Bytes().size()));
  // Bytes() returns a reference, so without the move the whole snapshot would be copied.
  return std::move(w.Bytes());
}

// Fills s as it reads, so a refusal can leave it half written. LoadSnapshot therefore decodes into
// a record of its own and calls RestoreMachine only after this returns.
void DecodeSnapshot(const std::string& bytes, MachineSnapshot& s, const std::string& fileName) {
  const std::size_t magicSize = sizeof kSnapshotMagic;
  // A file shorter than the magic is compared as far as it goes: if it matches so far, Take below
  // reports it as truncated rather than as no snapshot. An empty file is refused here.
  const std::size_t head = bytes.size() < magicSize ? bytes.size() : magicSize;
  if (bytes.empty() || std::memcmp(bytes.data(), kSnapshotMagic, head) != 0) {
    throw SnapshotRefused(fileName, SnapshotRefusal::NotSnapshot, "not a Quorb snapshot");
  }
  Reader r(bytes, fileName);
  r.Take(magicSize, "the magic");
  const std::uint32_t version = r.U32("the format version");
  // Tested before any field is read, because the layout that follows is the one of this version
  // only.
  if (version != kSnapshotVersion) {
    throw SnapshotRefused(fileName, SnapshotRefusal::OtherVersion,
                          "a snapshot of format version " + std::to_string(version) +
                              "; this program reads version " + std::to_string(kSnapshotVersion));
  }

  for (const CpuField& field : kCpuFields) {
    if (field.wide) {
      s.cpu.*field.wide = r.I32("the processor record");
    } else {
      s.cpu.*field.flag = r.U8("the processor record");
    }
  }
  s.tStateTotal = r.I32("tStateTotal");
  r.Raw(s.memory, sizeof s.memory, "the memory image");
  for (std::uint16_t& cell : s.videoCells) cell = r.U16("the display cells");
  r.Raw(s.readMap, sizeof s.readMap, "the read map");
  r.Raw(s.writeMap, sizeof s.writeMap, "the write map");
  s.keyQueue = r.Text(kMaxSnapshotKeyQueue, "the key queue");
  s.host.sliderPosition = r.I32("the slider position");
  // Kept as a byte until the checksum has passed; a bool could not hold a 2 for the range check to
  // report.
  const std::uint8_t running = r.U8("the run state");
  s.host.romFileName = r.Text(kMaxSnapshotFileName, "the firmware file name");
  s.host.programFileName = r.Text(kMaxSnapshotFileName, "the program file name");
  s.host.dbgFileName = r.Text(kMaxSnapshotFileName, "the access-map file name");
  // Must be taken before the checksum is read, which moves the reader four bytes on.
  const std::size_t covered = r.At();
  const std::uint32_t stored = r.U32("the checksum");
  // Comes before the checksum test, so a snapshot with bytes added behind it is reported as too
  // long, with their number.
  if (r.At() != bytes.size()) {
    throw SnapshotRefused(fileName, SnapshotRefusal::TooLong,
                          "longer than a snapshot: " + std::to_string(bytes.size() - r.At()) +
                              " bytes after its checksum");
  }
  // Comes before the range checks, so a damaged file is called damaged instead of being blamed on
  // whichever field the damage hit.
  if (Crc32(bytes, covered) != stored) {
    throw SnapshotRefused(fileName, SnapshotRefusal::BadChecksum,
                          "damaged snapshot: wrong checksum");
  }
  if (running > 1) OutOfRange(fileName, "run state", running, 1);
  s.host.running = running == 1;
  CheckRanges(s, fileName);
}
