/*
 * Turns what happens to the machine into a stream of operations for up to three listeners, so that
 * a moment can be rebuilt by running them again. Changes made from outside are found by comparing
 * the live machine with `seen`, the copy taken after the last operation, and are told before the
 * operation that follows them. A run goes through JournalSync, then the run itself with `depth`
 * raised, then Finish, which emits it and renews the copy. Whatever happens inside an operation
 * under way is not told by itself: it sets `broken`, and the outer operation goes out as a kState.
 */
#include "host/travel/Journal.h"

#include <cstring>

#include "core/modZ80.h"
#include "host/examine/DebugMemory.h"
#include "host/files/ByteCodec.h"
#include "host/files/CpuFields.h"
#include "host/files/MachineParts.h"
#include "host/travel/TickReplay.h"
#include "machine/MemoryBus.h"

namespace {

// Indexed by JournalListener; null where nobody listens.
JournalSink sinks[3] = {nullptr, nullptr, nullptr};
int depth = 0;        // operations under way
bool broken = false;  // the outer operation under way cannot be replayed on its own

// What the last operation left of the parts a host changes from outside (the watched parts
// of host/files/MachineParts.h, each in a copy of its own) and of the switch latches.
struct Seen {
  CpuRecord cpu{};
  // Four bytes a part, so a watched kArray part must be no wider than that.
  std::uint8_t numbers[kMachinePartCount][4] = {};  // the lone numbers (tStateTotal)
  std::string texts[kMachinePartCount];             // the texts (the key queue)
  std::uint8_t latches[3] = {};
} seen;

// Only the fields listed in kCpuFields count; a difference anywhere else in the record is not
// noticed.
bool SameCpu(const CpuRecord& x, const CpuRecord& y) {
  for (const CpuField& field : kCpuFields) {
    if (FieldValue(x, field) != FieldValue(y, field)) return false;
  }
  return true;
}

// Whether watched part p is as the last operation left it. The journal tells of each change
// as an operation of its own (kCpu, kTotal, kKeys or kKeyQueue), so a watched part is the
// processor record, a lone number or a text.
bool SameAsSeen(std::size_t p) {
  const MachinePart& part = kMachineParts[p];
  switch (part.shape) {
    case PartShape::kCpuRecord: return SameCpu(seen.cpu, CpuState);
    case PartShape::kArray: return std::memcmp(seen.numbers[p], part.live, part.width) == 0;
    case PartShape::kText: return LiveText(part) == seen.texts[p];
  }
  return true;
}

// Must follow whatever has been emitted: without it the next JournalSync would take an operation's
// own effects for changes from outside and tell them a second time.
void Remember() {
  for (std::size_t p = 0; p < kMachinePartCount; ++p) {
    const MachinePart& part = kMachineParts[p];
    if (!part.watched) continue;
    switch (part.shape) {
      case PartShape::kCpuRecord: seen.cpu = CpuState; break;
      case PartShape::kArray: std::memcpy(seen.numbers[p], part.live, part.width); break;
      case PartShape::kText: seen.texts[p] = LiveText(part); break;
    }
  }
  for (int n = 0; n < 3; ++n) seen.latches[n] = memory[kJournalLatches[n]];
}

void Emit(const JournalOp& op) {
  for (const JournalSink sink : sinks) {
    if (sink != nullptr) sink(op);
  }
}

// Expects `depth` to be back at its value before the operation, so a sink called from here finds
// JournalBusy() false after an outermost run.
void Finish(JournalOp op) {
  if (broken) {
    broken = false;
    op = JournalOp{JournalKind::kState};
  }
  Emit(op);
  Remember();
}

}  // namespace

void JournalConnect(JournalListener which, JournalSink sink) {
  const bool wasActive = JournalActive();
  sinks[static_cast<int>(which)] = sink;
  // A listener that joins in the middle of an operation has not seen its start, so it gets a
  // kState at the end instead.
  if (sink != nullptr && depth > 0) broken = true;
  // With a listener already there the copy is current, and taking it anew would swallow outside
  // changes not yet told.
  if (!wasActive && sink != nullptr) Remember();
}

bool JournalActive() {
  for (const JournalSink sink : sinks) {
    if (sink != nullptr) return true;
  }
  return false;
}

bool JournalBusy() {
  return depth > 0;
}

// Does nothing inside an operation, which is why the callers below call it before they raise
// `depth`.
void JournalSync() {
  if (!JournalActive() || depth > 0) return;
  for (std::size_t p = 0; p < kMachinePartCount; ++p) {
    const MachinePart& part = kMachineParts[p];
    if (!part.watched || SameAsSeen(p)) continue;
    switch (part.shape) {
      case PartShape::kCpuRecord: {
        JournalOp op{JournalKind::kCpu};
        op.text = CpuRecordText(CpuState);
        Emit(op);
        break;
      }
      case PartShape::kArray: {
        JournalOp op{JournalKind::kTotal};
        // Replay stores this value in tStateTotal, so that has to be the only watched number.
        op.value = static_cast<std::int32_t>(Element(part, LiveBytes(part), 0));
        Emit(op);
        break;
      }
      case PartShape::kText: {
        const std::string& now = LiveText(part);
        const std::string& was = seen.texts[p];
        // Keys added at the end are told alone: "AB" grown to "ABCD" gives kKeys "CD". If the
        // machine took a key, leaving "B", the prefix no longer matches and the whole queue goes
        // out as kKeyQueue.
        const bool appended = now.compare(0, was.size(), was) == 0;
        JournalOp op{appended ? JournalKind::kKeys : JournalKind::kKeyQueue};
        op.text = appended ? now.substr(was.size()) : now;
        Emit(op);
        break;
      }
    }
  }
  for (int n = 0; n < 3; ++n) {
    if (memory[kJournalLatches[n]] != seen.latches[n]) {
      JournalOp op{JournalKind::kLatch};
      op.address = static_cast<std::uint16_t>(kJournalLatches[n]);
      op.value = memory[kJournalLatches[n]];
      Emit(op);
    }
  }
  Remember();
}

// Makes the comparisons of JournalSync without emitting or remembering, so asking changes nothing.
bool JournalOutsideChangePending() {
  if (!JournalActive() || depth > 0) return false;
  for (int n = 0; n < 3; ++n) {
    if (memory[kJournalLatches[n]] != seen.latches[n]) return true;
  }
  for (std::size_t p = 0; p < kMachinePartCount; ++p) {
    if (kMachineParts[p].watched && !SameAsSeen(p)) return true;
  }
  return false;
}

TickOutcome JournalRunTick(std::int32_t budget, bool resume) {
  if (!JournalActive()) return RunTick(budget, resume);
  if (depth > 0) {
    // The tick still runs, but as part of the outer operation, which running its own record again
    // would not reproduce.
    broken = true;
    return RunTick(budget, resume);
  }
  JournalSync();
  ++depth;
  const TickOutcome outcome = RunTick(budget, resume);
  --depth;
  JournalOp op{JournalKind::kRun};
  op.stopped = outcome.stopped;
  op.checked = outcome.checked;
  op.tick = true;
  op.value = budget;
  op.ran = outcome.tStates;
  Finish(op);
  return outcome;
}

std::int32_t JournalExecute(std::int32_t budget) {
  if (!JournalActive()) return Execute(budget);
  if (depth > 0) {
    broken = true;
    return Execute(budget);
  }
  JournalSync();
  ++depth;
  const std::int32_t ran = Execute(budget);
  --depth;
  JournalOp op{JournalKind::kRun};
  op.value = budget;
  op.ran = ran;
  Finish(op);
  return ran;
}

// Recorded as a checked tick that stopped: `value` keeps the full budget and `ran` the count
// reached.
std::int32_t JournalRunTo(std::int32_t budget, std::int32_t until) {
  if (!JournalActive() || depth > 0) {
    if (depth > 0) broken = true;
    return ReplayTickTo(budget, 0, until);
  }
  JournalSync();
  ++depth;
  const std::int32_t ran = ReplayTickTo(budget, 0, until);
  --depth;
  JournalOp op{JournalKind::kRun};
  op.stopped = true;
  op.checked = true;
  op.tick = true;
  op.value = budget;
  op.ran = ran;
  Finish(op);
  return ran;
}

// Only tells of the edit; the caller has written the byte already. The masks wrap both numbers, so
// a value of -1 is told as 255.
void JournalMemoryEdit(int address, int value) {
  if (!JournalActive()) return;
  if (depth > 0) {
    broken = true;
    return;
  }
  JournalSync();
  JournalOp op{JournalKind::kMemory};
  op.address = static_cast<std::uint16_t>(address & 0xFFFF);
  op.value = value & 0xFF;
  Finish(op);
}

void EditMemoryByte(int address, int value) {
  DebugPokeByte(address, value);
  JournalMemoryEdit(address, value);
}

// No JournalSync first: changes made from outside before this are not told as operations of their
// own, and Finish remembers the new machine.
void JournalStateReplaced() {
  if (!JournalActive()) return;
  if (depth > 0) {
    broken = true;
    return;
  }
  Finish(JournalOp{JournalKind::kState});
}

// What was changed from outside before it is journalled first, so that the moment before the
// change is a position of its own.
JournalExternalChange::JournalExternalChange() : active_(JournalActive()) {
  if (!active_) return;
  if (depth > 0) {
    broken = true;
  } else {
    JournalSync();
  }
  // Raised for nested changes too; `active_` keeps the answer from construction, so the destructor
  // lowers `depth` exactly when it was raised here, even if listeners came or went between.
  ++depth;
}

JournalExternalChange::~JournalExternalChange() {
  if (!active_) return;
  --depth;
  if (depth > 0) return;  // the outer operation is a kState already
  // The operation goes out as a kState anyway; left set, the flag would turn the next one into a
  // kState as well.
  broken = false;
  if (JournalActive()) Finish(JournalOp{JournalKind::kState});
}

// Only the movie listener is told. For the history a kState would be a next operation, dropping
// every position after the one moved to. Remember then keeps the jump from looking like a change
// from outside.
void JournalAfterJump() {
  if (!JournalActive()) return;
  if (sinks[static_cast<int>(JournalListener::kMovie)] != nullptr) {
    sinks[static_cast<int>(JournalListener::kMovie)](JournalOp{JournalKind::kState});
  }
  Remember();
}

// Writes straight to the machine without emitting or renewing `seen`. Runs and replaced states do
// nothing here: the caller has to run the first, and a kState made in this code carries no
// contents to apply.
void ApplyJournalInput(const JournalOp& op) {
  switch (op.kind) {
    case JournalKind::kKeys: keyQueue += op.text; break;
    case JournalKind::kKeyQueue: keyQueue = op.text; break;
    case JournalKind::kLatch: memory[op.address] = static_cast<std::uint8_t>(op.value); break;
    case JournalKind::kTotal: tStateTotal = op.value; break;
    case JournalKind::kCpu: CpuRecordFromText(op.text, CpuState); break;
    case JournalKind::kMemory: WriteByteUnmarked(op.address, op.value); break;
    case JournalKind::kRun:
    case JournalKind::kState: break;
  }
}

std::string CpuRecordText(const CpuRecord& cpu) {
  ByteWriter w;
  WriteCpuRecord(w, cpu);
  return std::move(w.Bytes());
}

void CpuRecordFromText(const std::string& text, CpuRecord& cpu) {
  // A text of any other length leaves `cpu` as it was.
  if (text.size() != kCpuRecordBytes) return;  // made by CpuRecordText, or checked so
  const std::string noName;
  ByteReader r(text, noName, "processor record", nullptr);
  ReadCpuRecord(r, cpu);
}
