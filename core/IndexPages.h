// The DD and FD pages. Both prefixes run this one page on idx, the copy of IX or IY that the
// main page hands over and takes back, and the page runs the main page's own operation of
// each opcode it acts on with idx in place of HL (core/MainPage.h; which opcodes those are
// is IndexFormOf, core/IndexForms.h). Where the Z80 has no indexed meaning for the opcode
// after the prefix, the prefix acts as a 4 T-state no-op: the opcode is given back to the
// main page, and the refresh count the prefix took here is taken back too, because the main
// page's own instruction then counts under its own rule.
#pragma once

#include "core/CpuState.h"
#include "core/IndexForms.h"
#include "core/MainPage.h"
#include "core/OpcodeList.h"

// Shows the operator an opcode after DD or FD that this page does not know; returns its
// T-states.
[[gnu::cold]] int ReportUnknownIndex(int op);

namespace index_pages {

template <int op>
inline int Operation(auto& s) {
  if constexpr (IndexFormOf(op) == IndexForm::kIndexed) {
    // Neither of the operations that look at the time slice (HALT, the ED prefix) has an
    // indexed form, so none is handed over.
    return static_cast<int>(main_page::Operation<op, OnIndex>(s, TimeSlice{}));
  } else if constexpr (IndexFormOf(op) == IndexForm::kUnknown) {
    return CallWithRecord(s, ReportUnknownIndex, op);
  } else {
    // No indexed form: the prefix was a 4 T-state no-op and the opcode runs unprefixed.
    s.pc = (s.pc - 1) & 0xFFFF;
    s.r = (s.r - 1) & 0x7F;
    return 4;
  }
}

}  // namespace index_pages

// The instruction after a DD or FD prefix, on idx; returns the T-states of the whole
// instruction, prefix included.
inline int IndexPage(auto& s) {
  // One refresh count for the prefix; only the low 7 bits are ever seen.
  s.r = (s.r + 1) & 0x7F;
  switch (FetchByte(s)) {
#define QUORB_INDEX_CASE(op) \
  case op: return index_pages::Operation<op>(s);
    QUORB_OPCODES(QUORB_INDEX_CASE)
#undef QUORB_INDEX_CASE
  }
  return 4;  // not reached: every byte has its case
}
