// The loop that runs whole instructions until a time slice of T-states is used, on the
// register set Registers: Execute's LocalRegisters (core/CpuState.h). Its dispatch is made
// from the opcode list (core/OpcodeList.h), each opcode handed to its main-page operation
// (core/MainPage.h) as a constant; prefixed instructions go on to their pages from there,
// which report the T-states of the whole instruction, nothing being added for the prefix.
//
// The pages reach registers, memory and ports only through the set they run on (the bus
// accesses of core/CpuState.h take it as their first argument), so a loop on a set of another
// type, with accesses of its own that watch them, is a second instantiation of this one
// template and of the same pages, and costs the plain loop nothing. Between instructions the
// loop asks the set whether to go on (core/LoopChecks.h), where each handler tests the
// budget; on Execute's set the answer is a constant that folds away. The checked run
// (host/debug/CheckedRun.h) is such a second loop.
#pragma once

#include <cstdint>
#include <limits>

#include "core/CpuState.h"
#include "core/IndexPages.h"
#include "core/LoopChecks.h"
#include "core/MainPage.h"
#include "core/OpcodeList.h"

// Where the compiler takes the address of a label (GCC, clang), every handler ends with the
// budget test and its own fetch and jump to the next handler, so the host predicts each
// opcode's successor from where it is rather than from one shared jump. Elsewhere, and
// when built with QUORB_PLAIN_DISPATCH (so that the tests run this path too), each handler
// leaves one switch and the loop goes round.
#if defined(__GNUC__) && !defined(QUORB_PLAIN_DISPATCH)
#define QUORB_THREADED_DISPATCH
#endif

// Adds budget to tStateTotal, runs whole instructions until the T-states counted reach
// budget (signed; the first instruction always runs) and returns the count reached. A
// computed goto keeps its function from being inlined, so this is called, once a slice.
template <typename Registers>
[[gnu::flatten, gnu::noinline]] std::int32_t RunInstructions(std::int32_t budget) {
  // The speed display's sum wraps like the 32-bit counter it is.
  tStateTotal = static_cast<std::int32_t>(static_cast<std::uint32_t>(tStateTotal) +
                                          static_cast<std::uint32_t>(budget));
  // Wide enough that a budget near the 32-bit limit cannot wrap it while the last
  // instruction overshoots.
  std::int64_t count = 0;
  Registers s;
  LoadLocalRegisters(s);
  if (!BeginRun(s, budget)) goto finished;
#ifdef QUORB_THREADED_DISPATCH
// Labels as values and computed gotos are the compilers' extension to the language.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpedantic"
#define QUORB_HANDLER_ADDRESS(op) &&op_##op,
  // One entry per opcode: the address of its handler's label below. A set that fetches its own
  // opcodes has one more, the end, which no other loop takes the address of: the compiler lays
  // out a loop whose every handler may jump to it otherwise.
  const void* const* kHandlers;
  if constexpr (OwnsFetch<Registers>) {
    static const void* const kToEnd[kNoNextOpcode + 1] = {QUORB_OPCODES(QUORB_HANDLER_ADDRESS) &&
                                                          finished};
    kHandlers = kToEnd;
  } else {
    static const void* const kOnly[256] = {QUORB_OPCODES(QUORB_HANDLER_ADDRESS)};
    kHandlers = kOnly;
  }
#undef QUORB_HANDLER_ADDRESS
  goto* kHandlers[FetchByte(s)];
#define QUORB_HANDLER(op)                                                \
  op_##op : count += main_page::Operation<op, OnHL>(s, {budget, count}); \
  if constexpr (OwnsFetch<Registers>) {                                  \
    if (!WithinLimit(s, count)) goto finished;                           \
    goto* kHandlers[NextOpcode(s, count)];                               \
  } else {                                                               \
    if (GoesOn(s, budget > count, count)) goto* kHandlers[FetchByte(s)]; \
    goto finished;                                                       \
  }
  QUORB_OPCODES(QUORB_HANDLER)
#undef QUORB_HANDLER
#pragma GCC diagnostic pop
#else
  do {
    switch (FetchByte(s)) {
#define QUORB_CASE(op)                                           \
  case op:                                                       \
    count += main_page::Operation<op, OnHL>(s, {budget, count}); \
    break;
      QUORB_OPCODES(QUORB_CASE)
#undef QUORB_CASE
    }
  } while (GoesOn(s, budget > count, count));
#endif
finished:
  FinishRun(s, budget, count);
  StoreLocalRegisters(s);
  return static_cast<std::int32_t>(count < std::numeric_limits<std::int32_t>::max()
                                       ? count
                                       : std::numeric_limits<std::int32_t>::max());
}
