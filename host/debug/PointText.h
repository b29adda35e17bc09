// A point as a person types it: quorb-run's --break, --watch and --log, and the same text in
// the debugger window.
//
//   breakpoint   WHERE [#N] [if EXPR]
//   watchpoint   r:WHERE[-END], w:..., rw:... (a read, a write, either), or key (an IN from
//                the keyboard port), then [#N] [if EXPR]
//   logpoint     a breakpoint's or a watchpoint's text, then ':' and the message
//
//   GameLoop                      C0B5 #3                      GameLoop if (lives) == 2
//   w:lives                       rw:B000-B0FF if A != 0       key #2
//   GameLoop: lives {(lives)}     w:lives if (lives) < 3: lost one at {PC}
//
// WHERE and END are addresses as host/examine/AddressText.h reads them (C0B5, GameLoop, lives+1,
// mul.c:8: a source line of several ranges is a breakpoint at each; a logpoint's message then
// starts at the ':' after the line);
// a range may be all of memory (w:0-FFFF), and where a name minus an offset could also be
// read as a range (Start-1), the one address is meant. #N is the hit count, decimal, 1 or
// more: the point fires on its Nth hit. EXPR is a condition (host/debug/Expression.h) and the
// message a message template (host/debug/MessageTemplate.h); the message starts after the first
// ':' that follows the kind, with the spaces after it dropped. Spaces between the parts are
// free.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "host/debug/DebugPoints.h"
#include "host/debug/Expression.h"
#include "host/debug/MessageTemplate.h"

enum class PointTextKind { kBreakpoint, kWatchpoint, kLogpoint };

struct PointSpec {
  PointKind kind = PointKind::kBreakpoint;
  int first = 0;
  int last = 0;
  long long hitCount = 0;
  std::string condition;    // "" for none
  std::string message;      // "" for none
  std::vector<int> alsoAt;  // a breakpoint on a source line of several ranges: the others
};

// The point, or what is wrong and where: column (from 1) in the text. A text that is only an
// address with something wrong in it comes back with column 0 and the address reader's
// message alone ("unknown name 'Lives' (did you mean 'lives'?)").
std::variant<PointSpec, ExpressionError> ParsePointText(std::string_view text, PointTextKind what);

// Adds the point the text gave, with its condition, hit count and message; returns its id.
int AddPoint(const PointSpec& given);

// How a host words a point text that cannot be read, given as `option` ("--break"): an
// address alone that cannot be read as "--break: MESSAGE", anything else as "--break 'TEXT':"
// and the error with its column.
std::string PointTextError(std::string_view option, std::string_view text,
                           const ExpressionError& error);
