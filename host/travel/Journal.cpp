#include "host/travel/Journal.h"

#include "core/modZ80.h"
#include "host/files/ByteCodec.h"
#include "host/files/CpuFields.h"
#include "host/inspect/DebugMemory.h"
#include "host/travel/TickReplay.h"
#include "machine/MemoryBus.h"

namespace {

JournalSink sinks[3] = {nullptr, nullptr, nullptr};
int depth = 0;        // operations under way
bool broken = false;  // the outer operation under way cannot be replayed on its own

// What the last operation left of the parts that change from outside.
struct Seen {
  CpuRecord cpu{};
  std::int32_t total = 0;
  std::string keys;
  std::uint8_t latches[3] = {};
} seen;

bool SameCpu(const CpuRecord& x, const CpuRecord& y) {
  for (const CpuField& field : kCpuFields) {
    if (FieldValue(x, field) != FieldValue(y, field)) return false;
  }
  return true;
}

void Remember() {
  seen.cpu = CpuState;
  seen.total = tStateTotal;
  seen.keys = keyQueue;
  for (int n = 0; n < 3; ++n) seen.latches[n] = memory[kJournalLatches[n]];
}

void Emit(const JournalOp& op) {
  for (const JournalSink sink : sinks) {
    if (sink != nullptr) sink(op);
  }
}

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
  if (sink != nullptr && depth > 0) broken = true;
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

void JournalSync() {
  if (!JournalActive() || depth > 0) return;
  if (!SameCpu(seen.cpu, CpuState)) {
    JournalOp op{JournalKind::kCpu};
    op.text = CpuRecordText(CpuState);
    Emit(op);
  }
  if (tStateTotal != seen.total) {
    JournalOp op{JournalKind::kTotal};
    op.value = tStateTotal;
    Emit(op);
  }
  if (keyQueue != seen.keys) {
    const bool appended = keyQueue.compare(0, seen.keys.size(), seen.keys) == 0;
    JournalOp op{appended ? JournalKind::kKeys : JournalKind::kKeyQueue};
    op.text = appended ? keyQueue.substr(seen.keys.size()) : keyQueue;
    Emit(op);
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

bool JournalOutsideChangePending() {
  if (!JournalActive() || depth > 0) return false;
  for (int n = 0; n < 3; ++n) {
    if (memory[kJournalLatches[n]] != seen.latches[n]) return true;
  }
  return !SameCpu(seen.cpu, CpuState) || tStateTotal != seen.total || keyQueue != seen.keys;
}

TickOutcome JournalRunTick(std::int32_t budget, bool resume) {
  if (!JournalActive()) return RunTick(budget, resume);
  if (depth > 0) {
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
  op.value = budget;
  op.ran = ran;
  Finish(op);
  return ran;
}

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
  ++depth;
}

JournalExternalChange::~JournalExternalChange() {
  if (!active_) return;
  --depth;
  if (depth > 0) return;  // the outer operation is a kState already
  broken = false;
  if (JournalActive()) Finish(JournalOp{JournalKind::kState});
}

void JournalAfterJump() {
  if (!JournalActive()) return;
  if (sinks[static_cast<int>(JournalListener::kMovie)] != nullptr) {
    sinks[static_cast<int>(JournalListener::kMovie)](JournalOp{JournalKind::kState});
  }
  Remember();
}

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
  if (text.size() != kCpuRecordBytes) return;  // made by CpuRecordText, or checked so
  const std::string noName;
  ByteReader r(text, noName, "processor record", nullptr);
  ReadCpuRecord(r, cpu);
}
