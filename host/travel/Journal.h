// The input journal: every call that runs the machine's instructions, and everything that
// changes the machine from outside them, as operations in the order they took effect. The
// history (host/travel/History.h) keeps them between its keyframes, so that any earlier moment can
// be rebuilt exactly; a movie being recorded (host/MovieRecorder.h) keeps them from its
// start. The machine is deterministic: its state and these operations fix what follows.
//
// The hosts run the machine through JournalRunTick and JournalExecute in place of RunTick and
// Execute; with no listener (no history, no movie) they are RunTick and Execute and nothing
// else happens. What changes the machine between runs is found at the next run, by comparing
// what can change from outside with what the last operation left (JournalSync): the parts
// host/files/MachineParts.h marks as watched (the processor record: a register edited;
// tStateTotal: the speed display clears it each second; keys appended to keyQueue or the
// queue changed otherwise) and the three switch latches.
// What comparing cannot find is told: a debugger's byte (EditMemoryByte, which pokes it
// and calls JournalMemoryEdit) and the whole machine replaced (JournalExternalChange round a reset
// or a snapshot load, so that ticks run while a box of its is open belong to it, or
// JournalStateReplaced after it).
//
// An operation that begins while another is under way (ticks delivered while a message box
// opened from inside a run is open) cannot be replayed on its own: the outer operation is
// then journalled as the state it left (kState), with all that ran inside it.
//
// Everything runs on one thread; listeners are called synchronously after each operation.
#pragma once

#include <cstdint>
#include <string>

#include "core/CpuState.h"
#include "host/debug/BreakpointRunner.h"
#include "machine/MemoryBus.h"

enum class JournalKind : std::uint8_t {
  kRun = 1,   // RunTick(value, resume) or Execute(value): `ran` T-states counted, `stopped`
  kKeys,      // text appended to keyQueue
  kKeyQueue,  // keyQueue := text (a change that is not an append)
  kLatch,     // memory[address] := value, straight: a switch latch
  kTotal,     // tStateTotal := value
  kCpu,       // the processor record := text (its fields as a snapshot writes them)
  kMemory,    // a debugger's write of value at address (DebugPokeByte: no access map)
  kState,     // the whole machine was replaced: a listener takes it as it now stands
};

struct JournalOp {
  JournalOp() = default;
  explicit JournalOp(JournalKind k) : kind(k) {}

  JournalKind kind = JournalKind::kRun;
  bool stopped = false;  // kRun: it ended early, at a breakpoint or a stop address
  std::uint16_t address = 0;
  std::int32_t value = 0;  // kRun: the budget
  std::int32_t ran = 0;    // kRun: the T-states counted
  bool checked = false;    // kRun: it ran on the checked run, which kept the call frames
  bool tick = false;       // kRun: a run tick (RunTick, a tick played again), not an Execute
  std::string text;
};

// The switch latches the journal watches, in the order it journals them.
constexpr int kJournalLatches[3] = {kFireLatch, kLeftLatch, kRightLatch};

// The history, a movie being recorded, a movie being played (which hears of nothing but keeps
// the journal watching, so that an operator's input shows as JournalOutsideChangePending).
enum class JournalListener { kHistory, kMovie, kPlayer };
using JournalSink = void (*)(const JournalOp& op);
// Null disconnects. Connecting while an operation is under way makes that operation a kState.
void JournalConnect(JournalListener which, JournalSink sink);
bool JournalActive();
// True while an operation is under way (a box opened from inside it is open): the history
// must not move the machine then.
bool JournalBusy();

TickOutcome JournalRunTick(std::int32_t budget, bool resume);
std::int32_t JournalExecute(std::int32_t budget);
// A tick of `budget` run to the boundary `until` and no further, with nothing stopping it:
// a recorded tick that a breakpoint ended early, played again (host/travel/TickReplay.h).
std::int32_t JournalRunTo(std::int32_t budget, std::int32_t until);

// Journals what changed from outside since the last operation (see above).
void JournalSync();
// Whether JournalSync would find something to journal.
bool JournalOutsideChangePending();
void JournalMemoryEdit(int address, int value);
// An operator's edit of one byte (the memory view, a gdb client, a movie's replay): the
// debugger's plain poke (host/examine/DebugMemory.h), then journalled.
void EditMemoryByte(int address, int value);
void JournalStateReplaced();

// For as long as it lives, what changes the machine is one operation: at its end, kState.
// What was changed from outside before it is journalled as it begins.
class JournalExternalChange {
 public:
  JournalExternalChange();
  ~JournalExternalChange();
  JournalExternalChange(const JournalExternalChange&) = delete;
  JournalExternalChange& operator=(const JournalExternalChange&) = delete;

 private:
  bool active_;
};

// The history has moved the machine: what it stands on now is no change from outside, and a
// movie being recorded takes it as a kState.
void JournalAfterJump();

// Carries out an input operation (not kRun, not kState) on the live machine, as replaying
// the journal does.
void ApplyJournalInput(const JournalOp& op);

// The processor record as kCpu's text holds it, and back.
std::string CpuRecordText(const CpuRecord& cpu);
void CpuRecordFromText(const std::string& text, CpuRecord& cpu);
