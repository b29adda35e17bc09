// What the instruction loop and the pages tell the register set they run on, beyond its bus
// accesses, so that a loop on a set of another type can check the run between instructions
// (host/debug/CheckedRun.h). On Execute's set and on the record each of these is empty and folds
// away: the plain loop costs nothing more for them.
//
//   BeginRun(s, budget)        before the first instruction of a call; false: the call ends
//                              before it, having run nothing
//   GoesOn(s, budgetLeft, count)  between two instructions, the one before having ended with
//                              the call's T-state count at `count` (budgetLeft: budget >
//                              count): whether the next one runs in this call. On Execute's
//                              set, while the budget lasts.
//   WithinLimit(s, count), NextOpcode(s, count)  on a set that has them (kOwnsFetch), GoesOn in
//                              two: whether the call's limit lets the next instruction run, and
//                              then the rest of GoesOn and the fetch of the next opcode in one
//                              (the opcode, or kNoNextOpcode for false). The threaded loop asks
//                              them in place of GoesOn and FetchByte, so that a set whose look
//                              before an instruction also tells it how to fetch (the checked
//                              run's) looks once
//   NextInstruction(s, count)  the same as GoesOn, where the loop has already found the budget
//                              not yet used. Asked again at the same place after a false (or GoesOn
//                              after it), it answers false again.
//   FinishRun(s, budget, count)  once, as the call ends with its count at `count`
//   NoteCall(s, site, ret, t)  a CALL or RST at `site`, of t T-states, has pushed the return
//                              address `ret` and moved pc to its target
//   NoteReturn(s, t)           a RET, RETI or RETN of t T-states has popped pc
//   NoteBranchTaken(s)         a JP cc goes to its target (not to the instruction after it)
//
// Every place where one instruction ends and the next begins asks: each handler of the loop
// (GoesOn), and each repetition of a block instruction that the extended page's fast path
// runs itself, since each repetition is an instruction of its own (NextInstruction).
#pragma once

#include <cstdint>

inline constexpr bool BeginRun(auto&, std::int32_t) {
  return true;
}

inline constexpr bool GoesOn(auto&, bool budgetLeft, std::int64_t) {
  return budgetLeft;
}

inline constexpr int kNoNextOpcode = 256;

template <typename S>
concept OwnsFetch = S::kOwnsFetch;

inline constexpr bool NextInstruction(auto&, std::int64_t) {
  return true;
}

inline constexpr void FinishRun(auto&, std::int32_t, std::int64_t) {}

inline constexpr void NoteCall(auto&, int, int, int) {}

inline constexpr void NoteReturn(auto&, int) {}

inline constexpr void NoteBranchTaken(auto&) {}
