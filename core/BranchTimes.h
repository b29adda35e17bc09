// The T-states of the instructions that go one of two ways, each way. The main page takes
// them from here, and coverage (host/profile/Coverage.h) tells the ways apart by them: from
// an address's instruction count and T-state count, how many times it went each way. JP cc
// takes 10 T-states either way, so the checked run counts its taken ways itself
// (NoteBranchTaken, core/LoopChecks.h).
#pragma once

struct BranchTimes {
  int taken;
  int notTaken;
};

constexpr BranchTimes kJumpRelativeIfTimes{12, 7};  // JR cc,e
constexpr BranchTimes kDecrementJumpTimes{13, 8};   // DJNZ e
constexpr BranchTimes kCallIfTimes{17, 10};         // CALL cc,nn (taken: as CALL nn)
constexpr BranchTimes kReturnIfTimes{11, 5};        // RET cc
