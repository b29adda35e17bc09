// quorb --gdb: the window driven by a gdb remote client. The client's continue, interrupt and
// step work the window's run control as its Run/Wait and Step buttons do; its breakpoints are
// the ones the debugger window lists; what it writes into registers or memory shows at once,
// as the debugger window's memory edits do. A client that connects pauses the machine; one
// that goes away (or says 'k') leaves it paused, 'D' lets it run on.
//
// The sockets are watched by the window's event loop (QSocketNotifier) and served without
// waiting, so a client never holds up the window.
#pragma once

#include <memory>

class GdbServer;
class TForm1;

// From now on the window serves the server's clients; the link lives as long as the window.
void AttachGdbLink(TForm1& form, std::unique_ptr<GdbServer> server);

// The run control's report that the machine has stopped running: before a breakpoint
// (atBreakpoint), or paused by Wait or Step. Does nothing when no link is attached.
void GdbLinkStopped(bool atBreakpoint);
