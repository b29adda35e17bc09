// The movie's bytes: writing one out, and reading one back with every check.
#include <zlib.h>

#include <cstring>

#include "host/files/ByteCodec.h"
#include "host/files/CpuFields.h"
#include "host/files/MachineParts.h"
#include "host/travel/Movie.h"
#include "machine/HexText.h"

namespace {

// The inner call with Z_NULL yields zlib's starting value. The checksum at a movie's end and the
// CRCs in a check both come from here, so the two sides of a comparison are computed alike.
std::uint32_t Crc32(const void* data, std::size_t size) {
  return static_cast<std::uint32_t>(
      ::crc32(::crc32(0L, Z_NULL, 0), static_cast<const Bytef*>(data), static_cast<uInt>(size)));
}

[[noreturn]] void Refuse(const std::string& fileName, MovieRefusal reason,
                         const std::string& description) {
  throw MovieRefused(fileName, reason, description);
}

// DecodeMovie hands this to its ByteReader, which reports a failed read through it. A truncated
// read keeps its own reason; every other read fault becomes OutOfRange.
[[noreturn]] void RefuseRead(const std::string& fileName, ByteReadFault fault,
                             const std::string& description) {
  Refuse(fileName,
         fault == ByteReadFault::kTruncated ? MovieRefusal::Truncated : MovieRefusal::OutOfRange,
         description);
}

// Which operations carry a text, and its name in messages.
const char* TextPart(JournalKind kind) {
  // Null for a kind not listed here. The encoder and decoder ask only for these two kinds, which
  // matters because a null must not become a std::string.
  switch (kind) {
    case JournalKind::kKeys: return "the keys of an operation";
    case JournalKind::kKeyQueue: return "the key queue of an operation";
    default: return nullptr;
  }
}

bool IsLatch(int address) {
  for (const int latch : kJournalLatches) {
    if (address == latch) return true;
  }
  return false;
}

// How a check keeps a part, in the order a file holds the groups.
enum class CheckForm { kRecord, kValue, kText, kCrc };
// This order is part of the file format: WriteCheck and ReadCheck both walk it, so reordering it
// makes existing movies unreadable. It also decides which difference CheckDifference reports
// first.
constexpr CheckForm kCheckForms[] = {CheckForm::kRecord, CheckForm::kValue, CheckForm::kText,
                                     CheckForm::kCrc};

// An array of one element is kept as its number, so a message can show it; an array of any other
// count is kept only as a CRC-32.
CheckForm FormOf(const MachinePart& part) {
  switch (part.shape) {
    case PartShape::kCpuRecord: return CheckForm::kRecord;
    case PartShape::kText: return CheckForm::kText;
    case PartShape::kArray: break;
  }
  return part.count == 1 ? CheckForm::kValue : CheckForm::kCrc;
}

// Makes one pass over the part table for each form, so parts of the same form stay in table order.
// Reordering kMachineParts can therefore change the file layout too.
void WriteCheck(ByteWriter& w, const MovieCheck& check) {
  for (const CheckForm form : kCheckForms) {
    for (std::size_t p = 0; p < kMachinePartCount; ++p) {
      if (FormOf(kMachineParts[p]) != form) continue;
      if (form == CheckForm::kRecord) WriteCpuRecord(w, check.cpu);
      // A text takes two numbers, its length and then the CRC-32 written by the next line;
      // ReadCheck relies on that order.
      if (form == CheckForm::kText) w.U32(check.length[p]);
      if (form != CheckForm::kRecord) w.U32(check.value[p]);
    }
  }
}

// Must mirror WriteCheck step for step. Values are stored as read; CheckTheCheck judges them
// later, once the checksum has matched.
void ReadCheck(ByteReader& r, MovieCheck& check) {
  for (const CheckForm form : kCheckForms) {
    for (std::size_t p = 0; p < kMachinePartCount; ++p) {
      if (FormOf(kMachineParts[p]) != form) continue;
      if (form == CheckForm::kRecord) ReadCpuRecord(r, check.cpu);
      if (form == CheckForm::kText) check.length[p] = r.U32("a check");
      if (form != CheckForm::kRecord) check.value[p] = r.U32("a check");
    }
  }
}

// "operation 12 (at 360000 T-states)": where in the movie a fault lies.
std::string Where(std::size_t index, std::uint64_t at) {
  // Indexes start at 0 but messages count from 1, so index 11 is shown as operation 12.
  return "operation " + std::to_string(index + 1) + " (at " + std::to_string(at) + " T-states)";
}

void RefuseField(const std::string& fileName, const std::string& field, long long value,
                 long long maximum) {
  Refuse(fileName, MovieRefusal::OutOfRange,
         "field out of range: " + field + " = " + std::to_string(value) + " (allowed 0.." +
             std::to_string(maximum) + ")");
}

void CheckCpuRecord(const std::string& fileName, const CpuRecord& cpu, const std::string& where) {
  if (const CpuField* field = FieldOutOfRange(cpu)) {
    RefuseField(fileName, where + field->name, FieldValue(cpu, *field), field->maximum);
  }
}

// A check holds a machine the machine could be: its processor fields, numbers and text
// lengths within their ranges (the CRC-32s take any value).
void CheckTheCheck(const std::string& fileName, const MovieCheck& check, const std::string& where) {
  const std::string of = where + ": the check's ";
  for (std::size_t p = 0; p < kMachinePartCount; ++p) {
    const MachinePart& part = kMachineParts[p];
    switch (FormOf(part)) {
      case CheckForm::kRecord: CheckCpuRecord(fileName, check.cpu, of); break;
      case CheckForm::kValue:
        if (!TakesAnyValue(part) && check.value[p] > part.maximum) {
          RefuseField(fileName, of + part.name, check.value[p], part.maximum);
        }
        break;
      case CheckForm::kText:
        if (check.length[p] > part.maximum) {
          RefuseField(fileName, of + "length of " + part.noun, check.length[p], part.maximum);
        }
        break;
      case CheckForm::kCrc: break;
    }
  }
}

// What a journal never holds. The runs' T-states agree with their budgets as a tick counts
// them: a whole run counts at least its budget and at least one instruction's 4 T-states; a
// run that a breakpoint ended counts less than its budget, or none.
void CheckOp(const std::string& fileName, const Movie& movie, std::size_t index,
             std::uint64_t expectedAt, std::size_t& check) {
  // `check` is the caller's cursor into movie.checks. It moves on by one at each checked run, so
  // operations must be passed in order, from the first, with the same variable.
  const MovieOp& m = movie.ops[index];
  const std::string where = Where(index, m.at);
  // Only runs advance the expected time, so all edits made between two runs carry the same T-state
  // count.
  if (m.at != expectedAt) {
    Refuse(fileName, MovieRefusal::OutOfRange,
           "field out of range: " + where + " took effect at " + std::to_string(m.at) +
               " T-states, but the runs before it counted " + std::to_string(expectedAt));
  }
  switch (m.kind) {
    case JournalKind::kRun: {
      // With a budget of 100, a whole run may count 100 or 103 but not 96; with a budget of 2 it
      // must still reach 4. A stopped run of budget 100 may count 0 or 96 but not 100. A negative
      // count fails both tests, so `ran` is never negative once this has passed.
      const bool whole = m.ran >= 4 && m.ran >= m.value;
      const bool cut = m.ran == 0 || (m.ran > 0 && m.ran < m.value);
      if (m.stopped ? !cut : !whole) {
        Refuse(fileName, MovieRefusal::OutOfRange,
               "field out of range: " + where + ": a " + (m.stopped ? "stopped " : "") +
                   "run of budget " + std::to_string(m.value) + " cannot count " +
                   std::to_string(m.ran) + " T-states");
      }
      if (m.checked) CheckTheCheck(fileName, movie.checks[check++], where);
      break;
    }
    case JournalKind::kLatch:
      if (!IsLatch(m.address)) {
        Refuse(fileName, MovieRefusal::OutOfRange,
               "field out of range: " + where + ": " + HexText(m.address, 4) +
                   " is not a switch latch (1C00, 1C01, 1C1D)");
      }
      break;
    case JournalKind::kCpu: {
      CpuRecord cpu{};
      CpuRecordFromText(movie.texts[m.text], cpu);
      CheckCpuRecord(fileName, cpu, where + ": ");
      break;
    }
    case JournalKind::kState:
      ExpandMachine(movie.texts[m.text], fileName, "the state of an operation");
      break;
    // Nothing is left to judge for keys, key queues, memory edits and totals: reading them already
    // bounded the text lengths and field widths, and a total may be any 32-bit number.
    default: break;
  }
}

}  // namespace

// Writes the magic, version, check interval, start, operation count and operations, then a CRC-32
// of all of it. No byte says whether a run has a check: DecodeMovie works that out from the
// interval. So `checked` must be set on exactly every checkInterval-th run, or the file is misread
// from the first mismatch on.
std::string EncodeMovie(const Movie& movie, const std::string& fileName) {
  ByteWriter w;
  w.Raw(kMovieMagic, sizeof kMovieMagic);
  w.U32(kMovieVersion);
  w.U32(movie.checkInterval);
  w.Text(movie.start);
  w.U32(static_cast<std::uint32_t>(movie.ops.size()));
  std::size_t check = 0;
  for (const MovieOp& m : movie.ops) {
    w.U8(static_cast<std::uint8_t>(m.kind));
    w.U64(m.at);
    // Stays null for a kind without a text. The branches for keys, key queue, processor record and
    // state dereference it, so HasText must hold for those four.
    const std::string* text = HasText(m.kind) ? &movie.texts.at(m.text) : nullptr;
    switch (m.kind) {
      case JournalKind::kRun:
        w.I32(m.value);
        w.I32(m.ran);
        w.U8(m.stopped ? 1 : 0);
        if (m.checked) WriteCheck(w, movie.checks.at(check++));
        break;
      case JournalKind::kKeys:
      case JournalKind::kKeyQueue:
        // DecodeMovie reads these texts with the same limit, so a longer one is refused now
        // instead of producing a file that cannot be read back.
        if (text->size() > kMaxMovieText) {
          Refuse(fileName, MovieRefusal::TooLarge,
                 std::string("cannot save a movie: ") + TextPart(m.kind) + " has " +
                     std::to_string(text->size()) + " bytes (at most " +
                     std::to_string(kMaxMovieText) + ")");
        }
        w.Text(*text);
        break;
      case JournalKind::kLatch:
      case JournalKind::kMemory:
        w.U16(m.address);
        w.U8(static_cast<std::uint8_t>(m.value));
        break;
      case JournalKind::kTotal: w.I32(m.value); break;
      // No length is written, because the reader takes exactly kCpuRecordBytes. The text must hold
      // at least that many bytes.
      case JournalKind::kCpu: w.Raw(text->data(), kCpuRecordBytes); break;
      case JournalKind::kState: w.Text(*text); break;
    }
  }
  // The CRC is computed before U32 appends it, so it covers every byte from the magic to the last
  // operation and not itself.
  w.U32(Crc32(w.Bytes().data(), w.Bytes().size()));
  return std::move(w.Bytes());
}

// Reads the structure first, then compares the checksum, and only then judges what the values
// mean. A damaged file may thus be refused as truncated or out of range before its checksum is
// looked at. The movie is filled in place, so after a throw it may be half read and must not be
// used.
void DecodeMovie(const std::string& bytes, Movie& movie, const std::string& fileName) {
  const std::size_t magicSize = sizeof kMovieMagic;
  // A file that ends inside the magic but agrees with it so far is not called a foreign file;
  // taking the whole magic below fails instead. An empty file needs its own test, since comparing
  // 0 bytes finds no difference.
  const std::size_t head = bytes.size() < magicSize ? bytes.size() : magicSize;
  if (bytes.empty() || std::memcmp(bytes.data(), kMovieMagic, head) != 0) {
    Refuse(fileName, MovieRefusal::NotMovie, "not a Quorb movie");
  }
  ByteReader r(bytes, fileName, "movie", RefuseRead);
  r.Take(magicSize, "the magic");
  const std::uint32_t version = r.U32("the format version");
  // Tested before any later field is read, as the layout after it belongs to this version only.
  if (version != kMovieVersion) {
    Refuse(fileName, MovieRefusal::OtherVersion,
           "a movie of format version " + std::to_string(version) +
               "; this program reads version " + std::to_string(kMovieVersion));
  }
  movie.checkInterval = r.U32("the check interval");
  // Which runs carry a check depends on it, so nothing after it can be read without it.
  if (movie.checkInterval == 0) {
    Refuse(fileName, MovieRefusal::OutOfRange,
           "field out of range: check interval 0 (allowed 1 or more)");
  }
  movie.start = r.Text(static_cast<std::uint32_t>(kMaxMovieBytes), "the start");
  const std::uint32_t count = r.U32("the operation count");
  // Each operation takes 9 bytes at least: the count cannot promise more than the file holds.
  if (count > (bytes.size() - r.At()) / 9) {
    Refuse(fileName, MovieRefusal::Truncated,
           "truncated movie: " + std::to_string(count) + " operations cannot fit in its " +
               std::to_string(bytes.size()) + " bytes");
  }
  // Nothing is taken for the operations before they are read: the count only bounds them.
  movie.ops.clear();
  // Text indexes and the check cursor both count from 0, so leftovers in a movie that is being
  // reused would shift them.
  movie.texts.clear();
  movie.checks.clear();
  std::int64_t runs = 0;
  for (std::uint32_t n = 0; n < count; ++n) {
    MovieOp m;
    const std::uint8_t kind = r.U8("an operation");
    // Tested as a plain number before the cast, so the switch below meets only kinds it has a
    // branch for.
    if (kind < static_cast<std::uint8_t>(JournalKind::kRun) ||
        kind > static_cast<std::uint8_t>(JournalKind::kState)) {
      Refuse(fileName, MovieRefusal::OutOfRange,
             "field out of range: operation " + std::to_string(n + 1) + " is of kind " +
                 std::to_string(kind) + " (allowed 1..8)");
    }
    m.kind = static_cast<JournalKind>(kind);
    m.at = r.U64("an operation");
    // Taken before the text is added, so it is the index the text is about to get. Each branch for
    // a kind with a text must add exactly one.
    if (HasText(m.kind)) m.text = static_cast<std::uint32_t>(movie.texts.size());
    switch (m.kind) {
      case JournalKind::kRun: {
        m.value = r.I32("a run");
        m.ran = r.I32("a run");
        const std::uint8_t flags = r.U8("a run");
        if (flags > 1) {
          Refuse(fileName, MovieRefusal::OutOfRange,
                 "field out of range: " + Where(n, m.at) + ": run flags " + std::to_string(flags) +
                     " (allowed 0..1)");
        }
        m.stopped = flags == 1;
        ++runs;
        // Counts runs, stopped ones included, and no other operations. With an interval of 50, the
        // runs numbered 50, 100 and 150 carry a check.
        m.checked = runs % movie.checkInterval == 0;
        if (m.checked) ReadCheck(r, movie.checks.emplace_back());
        break;
      }
      case JournalKind::kKeys:
      case JournalKind::kKeyQueue:
        movie.texts.push_back(r.Text(kMaxMovieText, TextPart(m.kind)));
        break;
      case JournalKind::kLatch:
      case JournalKind::kMemory:
        m.address = r.U16("an edit");
        m.value = r.U8("an edit");
        break;
      case JournalKind::kTotal: m.value = r.I32("an operation"); break;
      case JournalKind::kCpu:
        movie.texts.emplace_back(
            reinterpret_cast<const char*>(r.Take(kCpuRecordBytes, "a processor record")),
            kCpuRecordBytes);
        break;
      case JournalKind::kState:
        movie.texts.push_back(
            r.Text(static_cast<std::uint32_t>(kMaxMovieBytes), "the state of an operation"));
        break;
    }
    movie.ops.push_back(m);
  }
  // Must be noted before the checksum is read, so that the stored CRC is left out of the bytes it
  // is compared with.
  const std::size_t covered = r.At();
  const std::uint32_t stored = r.U32("the checksum");
  if (!r.AtEnd()) {
    Refuse(fileName, MovieRefusal::TooLong,
           "longer than a movie: " + std::to_string(bytes.size() - r.At()) +
               " bytes after its checksum");
  }
  if (Crc32(bytes.data(), covered) != stored) {
    Refuse(fileName, MovieRefusal::BadChecksum, "damaged movie: wrong checksum");
  }
  ExpandMachine(movie.start, fileName, "the start");
  // Rebuilds the time from the runs. After runs that counted 1000 and 1003, the next operation
  // must stand at 2003; operations before the first run stand at 0.
  std::uint64_t at = 0;
  std::size_t check = 0;
  for (std::size_t n = 0; n < movie.ops.size(); ++n) {
    CheckOp(fileName, movie, n, at, check);
    if (movie.ops[n].kind == JournalKind::kRun) {
      // CheckOp has already refused a negative `ran`, so the cast to unsigned keeps the value.
      // Adding before that call would also make a run be compared with its own end.
      at += static_cast<std::uint64_t>(movie.ops[n].ran);
    }
  }
}

// Walks all operations on each call and counts stopped runs as well, just as DecodeMovie does when
// it places the checks.
std::int64_t Movie::Ticks() const {
  std::int64_t runs = 0;
  for (const MovieOp& m : ops) runs += m.kind == JournalKind::kRun;
  return runs;
}

// Does not test whether a check is due. The caller must pass one exactly for every
// checkInterval-th run and null otherwise, as EncodeMovie and DecodeMovie depend on it.
void Movie::Add(const JournalOp& op, std::uint64_t at, const MovieCheck* check) {
  MovieOp m;
  m.at = at;
  m.kind = op.kind;
  m.value = op.value;
  m.ran = op.ran;
  m.address = op.address;
  m.stopped = op.stopped;
  m.checked = check != nullptr;
  if (HasText(op.kind)) {
    m.text = static_cast<std::uint32_t>(texts.size());
    texts.push_back(op.text);
  }
  if (check != nullptr) checks.push_back(*check);
  ops.push_back(m);
}

// The reverse of Add, without the time and the check. `n` must be below ops.size(), since the
// index is not tested.
JournalOp Movie::Journalled(std::size_t n) const {
  const MovieOp& m = ops[n];
  JournalOp op{m.kind};
  op.stopped = m.stopped;
  op.address = m.address;
  op.value = m.value;
  op.ran = m.ran;
  if (HasText(m.kind)) op.text = texts[m.text];
  return op;
}

// Reads the live machine as it stands at the call, going through every byte of the larger parts,
// so it costs far more than copying a few registers.
MovieCheck MovieCheck::OfMachine() {
  MovieCheck check;
  for (std::size_t p = 0; p < kMachinePartCount; ++p) {
    const MachinePart& part = kMachineParts[p];
    switch (FormOf(part)) {
      case CheckForm::kRecord: check.cpu = *static_cast<const CpuRecord*>(part.live); break;
      case CheckForm::kValue: check.value[p] = Element(part, LiveBytes(part), 0); break;
      case CheckForm::kText: {
        const std::string& text = LiveText(part);
        check.length[p] = static_cast<std::uint32_t>(text.size());
        check.value[p] = Crc32(text.data(), text.size());
        break;
      }
      case CheckForm::kCrc: check.value[p] = Crc32(part.live, PartBytes(part)); break;
    }
  }
  return check;
}

// Rests on CheckDifference returning a non-empty text for every difference; a branch there that
// returned an empty one would make unequal checks equal.
bool MovieCheck::operator==(const MovieCheck& other) const {
  return CheckDifference(*this, other).empty();
}

// Stops at the first difference. Processor fields come first, so a replay that has strayed is
// named by a register where possible, not just by a CRC. The arguments are not interchangeable:
// the first is worded as "is", the second as what the movie has.
std::string CheckDifference(const MovieCheck& machine, const MovieCheck& movie) {
  for (const CheckForm form : kCheckForms) {
    for (std::size_t p = 0; p < kMachinePartCount; ++p) {
      const MachinePart& part = kMachineParts[p];
      if (FormOf(part) != form) continue;
      const std::uint32_t is = machine.value[p];
      const std::uint32_t was = movie.value[p];
      switch (form) {
        case CheckForm::kRecord:
          for (const CpuField& field : kCpuFields) {
            const std::int32_t fieldIs = FieldValue(machine.cpu, field);
            const std::int32_t fieldWas = FieldValue(movie.cpu, field);
            if (fieldIs != fieldWas) {
              // The width follows the field's maximum, not its value: a maximum of 0xFFFF gives 4
              // digits, 0xFF gives 2 and 1 gives 1.
              const int digits = field.maximum > 0xFF ? 4 : field.maximum > 9 ? 2 : 1;
              return std::string(field.name) + " is " + HexText(fieldIs, digits) +
                     ", the movie has " + HexText(fieldWas, digits);
            }
          }
          break;
        case CheckForm::kValue:
          if (is != was) {
            // Stored unsigned but shown signed, so 0xFFFFFFFF reads as -1.
            return std::string(part.name) + " is " + std::to_string(static_cast<std::int32_t>(is)) +
                   ", the movie has " + std::to_string(static_cast<std::int32_t>(was));
          }
          break;
        case CheckForm::kText:
          // The message gives only the lengths, so two texts of equal length with different keys
          // show the same number twice.
          if (is != was || machine.length[p] != movie.length[p]) {
            return std::string(part.noun) + " differs from the movie's (" +
                   std::to_string(machine.length[p]) + " keys waiting, the movie has " +
                   std::to_string(movie.length[p]) + ")";
          }
          break;
        case CheckForm::kCrc:
          if (is != was) return std::string(part.shortNoun) + " differs from the movie's";
          break;
      }
    }
  }
  return "";
}
