// One gdb remote client's conversation with the machine: the client's bytes in, acknowledgements
// and replies out, and the run control it asks for handed to the program that runs the machine
// (the window or quorb-run) through GdbRunControl. No sockets here: GdbServer carries the bytes.
//
// Packets answered (anything else gets the empty reply, "not supported"):
//   qSupported                   PacketSize, qXfer:features:read+, QStartNoAckMode+
//   qXfer:features:read:target.xml:OFFSET,LENGTH   the target description, in pages
//   QStartNoAckMode              OK, then no more '+'/'-' either way
//   ?                            the last stop reply
//   g, G HEX, p N, P N=HEX       the twelve registers (host/gdb/GdbTarget.h)
//   m A,L  M A,L:HEX  X A,L:BIN  memory; A + L may not pass the end of memory
//   Z0/z0 A,K  Z1/z1 A,K         breakpoints: Z0 is the breakpoint runner's own breakpoint, the
//                                same one the window and quorb-run --break set; Z1 is one of
//                                the client's for a while (a step over), removed with it
//   Z2..Z4/z2..z4 A,L            write, read, access watchpoints, through GdbWatchpoints
//   c [A], s [A], vCont?, vCont;c / vCont;s (C and S too, the signal ignored)
//   0x03 while running           the machine stops, stop reply T02
//   k                            no reply; the connection is closed, the client is gone
//   D                            OK; the connection is closed and the machine runs on
// Stop replies: "T05" (breakpoint, step) or "T02" (interrupt), a "watch:A;", "rwatch:A;" or
// "awatch:A;" for a watchpoint first, then "0a:SP;0b:PC;" as four hex digits low byte first.
// Errors: E01 a packet that does not parse (or a refused watchpoint), E02 an address or range
// past the end of memory, E03 a packet longer than kGdbMaxPacket; and, as the protocol has it
// for qXfer, E00 for a document it does not know.
//
// Bytes are answered in the order they came, but some wait (HasPending):
// - those after an interrupt byte that stopped a run, until ReleaseInput. A client may send
//   the interrupt and its next packet in one go, and must read the stop reply before that
//   packet's reply, not in the same read (GdbServer lets them through kGdbInterruptGap after
//   the interrupt). An interrupt byte that stops nothing (the machine is paused: a burst of
//   them is one interrupt) makes nothing wait;
// - those after replies of kGdbMostOutput bytes or more that are still in Output(), until
//   ProcessPending after the carrier has sent them: a flood of requests never makes more than
//   about that much reply at once.
#pragma once

#include <bitset>
#include <string>
#include <string_view>

#include "host/gdb/GdbPacket.h"
#include "host/gdb/GdbWatchpoints.h"

constexpr int kGdbInterruptGap = 20;  // milliseconds
constexpr std::size_t kGdbMostOutput = 0x100000;

enum class GdbStop {
  kBreak,      // a run tick stopped before a breakpoint (or on a watchpoint)
  kInterrupt,  // the client's 0x03, or the operator paused the machine
  kStep,       // one instruction done
};

// How a client went: the connection broke or was closed, 'k', 'D'.
enum class GdbEnd { kLost, kKilled, kDetached };

// What the session asks of the program that runs the machine. Stops of a run are reported back
// through GdbSession::MachineStopped.
class GdbRunControl {
 public:
  virtual ~GdbRunControl() = default;
  virtual void Resume() = 0;          // run until stopped (running on past a breakpoint at PC)
  virtual void Pause() = 0;           // stop running now; nothing when paused
  virtual void Step() = 0;            // run exactly one instruction and stay paused
  virtual void MachineChanged() = 0;  // registers, memory or breakpoints were written
  virtual void ClientGone(GdbEnd how) = 0;
};

class GdbSession {
 public:
  explicit GdbSession(GdbRunControl& control,
                      const GdbWatchpoints* watchpoints = GdbWatchpointHooks());

  // A client has connected: everything starts afresh and the machine is paused.
  void Connected();
  // The client's bytes, in the order they came.
  void Received(std::string_view bytes);
  bool HasPending() const { return next_ < pending_.size(); }
  bool InputHeld() const { return held_; }
  void ReleaseInput();
  // Answers waiting bytes as far as Output() has room.
  void ProcessPending();
  // The machine stopped running; the client hears of it if it is waiting for a stop.
  void MachineStopped(GdbStop why);
  bool AwaitingStop() const { return awaitingStop_; }
  // The connection has been closed: the client's temporary breakpoints go, and the program
  // hears how the client went.
  void Disconnected();

  // Bytes to send; the carrier takes them away.
  std::string& Output() { return output_; }
  // After 'k' or 'D': close once the output is sent. Nothing more is read.
  bool CloseRequested() const { return closeRequested_; }

 private:
  void Take(char byte);
  void Handle(GdbInput input);
  void Answer(const std::string& packet);
  void Reply(std::string_view data);
  std::string StopReply() const;
  void Continue(std::string_view address, bool step);
  std::string Breakpoint(bool insert, std::string_view arguments);
  std::string ResumeAction(std::string_view actions);

  GdbRunControl& control_;
  const GdbWatchpoints* watchpoints_;
  GdbPacketReader reader_;
  std::string output_;
  std::string lastPacket_;  // sent again on '-'
  std::string pending_;     // bytes received; those from next_ on are still to be answered
  std::size_t next_ = 0;
  bool held_ = false;
  bool noAck_ = false;
  bool awaitingStop_ = false;
  bool closeRequested_ = false;
  GdbEnd end_ = GdbEnd::kLost;
  GdbStop lastStop_ = GdbStop::kStep;
  bool lastWatchHit_ = false;
  GdbWatchHit watchHit_{};
  std::bitset<0x10000> temporary_;      // addresses with a Z1 breakpoint
  std::bitset<0x10000> temporaryOnly_;  // of those, where no other breakpoint is set
};
