/*
 * Turns a client's byte stream into replies and run control calls. Bytes wait in pending_ until
 * ProcessPending() feeds them one by one to the packet reader; whole packets go to Answer(), and
 * Reply() frames the result into output_ for the carrier to take. A run or step is answered later,
 * by the stop reply: awaitingStop_ stays set until MachineStopped() sends it. Registers, memory
 * and breakpoints belong to the machine, not the session, so code that writes them calls
 * MachineChanged() afterwards. Connected() begins a conversation and Disconnected() ends it.
 */
#include "host/gdb/GdbSession.h"

#include <cstdint>
#include <cstdio>
#include <optional>

#include "core/CpuState.h"
#include "host/debug/BreakpointRunner.h"
#include "host/gdb/GdbTarget.h"

namespace {

constexpr const char* kMalformed = "E01";
constexpr const char* kOutsideMemory = "E02";
constexpr const char* kTooLong = "E03";
constexpr int kMemorySize = 0x10000;

// A hexadecimal number; leading zeros do not count towards its eight digits.
std::optional<std::uint32_t> ParseHex(std::string_view text) {
  // A missing number is an error, not zero: "m,4" is malformed.
  if (text.empty()) return std::nullopt;
  std::uint32_t value = 0;
  int significant = 0;
  for (const char c : text) {
    const int digit = HexDigit(c);
    if (digit < 0) return std::nullopt;
    // Counts from the first digit that is not zero: "000000001F" has two and gives 0x1F. A ninth
    // is refused before the shift, so no bits are lost.
    if (value != 0 || digit != 0) ++significant;
    if (significant > 8) return std::nullopt;
    value = value << 4 | static_cast<std::uint32_t>(digit);
  }
  return value;
}

// "FIRST<separator>REST": both halves, or nullopt without the separator.
std::optional<std::pair<std::string_view, std::string_view>> Split(std::string_view text,
                                                                   char separator) {
  // The first separator decides, so the binary data of an X packet may contain ':' itself. Both
  // halves are views into text, which must outlive them.
  const std::size_t at = text.find(separator);
  if (at == std::string_view::npos) return std::nullopt;
  return std::pair{text.substr(0, at), text.substr(at + 1)};
}

struct Range {
  std::uint32_t address;
  std::uint32_t length;
};

// "ADDRESS,LENGTH" within memory. error says why not.
std::optional<Range> ParseRange(std::string_view text, const char*& error) {
  const auto parts = Split(text, ',');
  const auto address = parts ? ParseHex(parts->first) : std::nullopt;
  const auto length = parts ? ParseHex(parts->second) : std::nullopt;
  if (!address || !length) {
    error = kMalformed;
    return std::nullopt;
  }
  // Compares with the room left instead of adding, as address + length could wrap round in 32
  // bits. FFFF,1 fits exactly and FFFF,2 does not; address 10000 is refused even with length 0.
  // The first test keeps the subtraction from going below zero.
  if (*address >= kMemorySize || *length > kMemorySize - *address) {
    error = kOutsideMemory;
    return std::nullopt;
  }
  return Range{*address, *length};
}

std::string Hex(std::uint32_t value) {
  char text[12];
  std::snprintf(text, sizeof text, "%x", static_cast<unsigned>(value));
  return text;
}

const char* WatchName(GdbWatchKind kind) {
  switch (kind) {
    case GdbWatchKind::kWrite: return "watch";
    case GdbWatchKind::kRead: return "rwatch";
    case GdbWatchKind::kAccess: return "awatch";
  }
  return "watch";
}

// "m" before a page says that more follows, "l" that it is the last. Of a document of 0x500 bytes,
// "0,400" gets "m" and 0x400 bytes, then "400,400" gets "l" and the remaining 0x100. An offset at
// or past the end gets a bare "l". Length 0 is refused, since such pages would never reach the
// end.
std::string ReadFeatures(std::string_view arguments) {
  // "target.xml:OFFSET,LENGTH"
  const auto parts = Split(arguments, ':');
  if (!parts) return kMalformed;
  if (parts->first != "target.xml") return "E00";  // no such document
  const auto range = Split(parts->second, ',');
  const auto offset = range ? ParseHex(range->first) : std::nullopt;
  const auto length = range ? ParseHex(range->second) : std::nullopt;
  if (!offset || !length || *length == 0) return kMalformed;
  const std::string& document = GdbTargetDescription();
  if (*offset >= document.size()) return "l";
  const std::string page = document.substr(*offset, *length);
  return (*offset + page.size() < document.size() ? "m" : "l") + page;
}

}  // namespace

// control must outlive the session. With null watchpoints, Z2 to Z4 are answered as not supported.
GdbSession::GdbSession(GdbRunControl& control, const GdbWatchpoints* watchpoints)
    : control_(control), watchpoints_(watchpoints) {}

// awaitingStop_ is cleared before Pause(), so a stop reported from inside it sends the new client
// nothing it did not ask for. end_ starts as kLost, which stands unless a 'k' or 'D' arrives.
void GdbSession::Connected() {
  reader_.Reset();
  output_.clear();
  lastPacket_.clear();
  pending_.clear();
  next_ = 0;
  held_ = false;
  noAck_ = false;
  awaitingStop_ = false;
  closeRequested_ = false;
  end_ = GdbEnd::kLost;
  lastStop_ = GdbStop::kStep;
  lastWatchHit_ = false;
  control_.Pause();
}

// Takes out just the breakpoints that are there for a Z1 alone; where a Z0 or the program's own
// breakpoint shares the address, it stays set.
void GdbSession::Disconnected() {
  if (temporaryOnly_.any()) {
    for (int address = 0; address < kMemorySize; ++address) {
      if (temporaryOnly_[address]) SetBreakpoint(address, false);
    }
  }
  const bool hadTemporary = temporary_.any();
  temporary_.reset();
  temporaryOnly_.reset();
  awaitingStop_ = false;
  held_ = false;
  pending_.clear();
  next_ = 0;
  if (hadTemporary) control_.MachineChanged();
  control_.ClientGone(end_);
}

void GdbSession::Received(std::string_view bytes) {
  if (closeRequested_) return;
  pending_.append(bytes);
  ProcessPending();
}

void GdbSession::ReleaseInput() {
  held_ = false;
  ProcessPending();
}

void GdbSession::ProcessPending() {
  // Tested before each byte, so the loop halts right behind an interrupt that stopped a run. The
  // output limit is a threshold: the reply that crosses it is still completed.
  while (next_ < pending_.size() && !held_ && !closeRequested_ && output_.size() < kGdbMostOutput) {
    Take(pending_[next_++]);
  }
  if (closeRequested_ || next_ == pending_.size()) {
    pending_.clear();
    // Dropping the answered bytes only once they are more than half keeps the copying small: with
    // 51 of 100 answered, 49 are moved; with 40 answered, nothing is moved yet.
    next_ = 0;
  } else if (next_ > pending_.size() / 2) {
    pending_.erase(0, next_);
    next_ = 0;
  }
}

void GdbSession::Take(char byte) {
  const GdbInput input = reader_.Take(byte);
  // Only an interrupt that stops a run sends a stop reply, which must go in a read of its own;
  // the same byte again (a client repeats it while it waits) stops nothing and waits for
  // nothing.
  const bool stops = input == GdbInput::kInterrupt && awaitingStop_;
  // stops had to be worked out before this call, because sending the stop reply clears
  // awaitingStop_.
  Handle(input);
  if (stops) held_ = true;
}

void GdbSession::Handle(GdbInput input) {
  switch (input) {
    case GdbInput::kNothing:
    case GdbInput::kAck: return;
    case GdbInput::kNak:
      // Before the first reply lastPacket_ is empty, and a '-' brings nothing.
      if (!noAck_) output_ += lastPacket_;
      return;
    case GdbInput::kBadChecksum:
      if (!noAck_) output_ += '-';
      return;
    case GdbInput::kTooLong:
      // Acknowledged although refused: a '-' would make the client send the same long packet
      // again.
      if (!noAck_) output_ += '+';
      Reply(kTooLong);
      return;
    case GdbInput::kInterrupt:
      if (awaitingStop_) {
        control_.Pause();
        MachineStopped(GdbStop::kInterrupt);  // if Pause has not reported it already
      }
      return;
    case GdbInput::kPacket:
      if (!noAck_) output_ += '+';
      Answer(reader_.Data());
      return;
  }
}

// Keeps the framed packet without the '+' before it, so a '-' from the client repeats the reply
// alone.
void GdbSession::Reply(std::string_view data) {
  lastPacket_ = FramePacket(data);
  output_ += lastPacket_;
}

// Sends at most one stop reply for each run or step. A stop that no client waits for leaves
// lastStop_ alone, so '?' goes on giving the last reported reason. The watchpoints are asked only
// after kBreak; an interrupt or a step names none.
void GdbSession::MachineStopped(GdbStop why) {
  if (!awaitingStop_) return;
  awaitingStop_ = false;
  lastStop_ = why;
  lastWatchHit_ =
      why == GdbStop::kBreak && watchpoints_ != nullptr && watchpoints_->stoppedBy(watchHit_);
  Reply(StopReply());
}

// Also answers '?', with SP and PC read at that moment. A write watchpoint hit at 4000 with SP
// FFF0 and PC 8000 gives "T05watch:4000;0a:f0ff;0b:0080;".
std::string GdbSession::StopReply() const {
  std::string text = lastStop_ == GdbStop::kInterrupt ? "T02" : "T05";
  // A client may look for the reason right after the signal, so it comes first.
  if (lastWatchHit_) {
    text += std::string(WatchName(watchHit_.kind)) + ":" + Hex(watchHit_.address & 0xFFFF) + ";";
  }
  text += "0a:" + GdbRegisterHex(kGdbSpRegister) + ";0b:" + GdbRegisterHex(kGdbPcRegister) + ";";
  return text;
}

// c [ADDRESS] and s [ADDRESS]: the run or the step starts at ADDRESS when one is given. The
// reply is the stop reply, when the machine stops.
void GdbSession::Continue(std::string_view address, bool step) {
  // Without an address the machine goes on from its present PC. Both checks come before the write,
  // so a refused address leaves PC as it was.
  if (!address.empty()) {
    const auto pc = ParseHex(address);
    if (!pc) return Reply(kMalformed);
    if (*pc >= kMemorySize) return Reply(kOutsideMemory);
    CpuState.pc = static_cast<std::int32_t>(*pc);
    control_.MachineChanged();
  }
  if (step) {
    control_.Step();  // a step from a running machine first reports that run's stop
    // Set after Step(), so that a stop reported from inside it answers an earlier run and not this
    // step. The step's own reply follows at once.
    awaitingStop_ = true;
    MachineStopped(GdbStop::kStep);
  } else {
    // Set before Resume(), so that a stop reported from inside it is not lost.
    awaitingStop_ = true;
    control_.Resume();
  }
}

// vCont;ACTION[:THREAD][;ACTION[:THREAD]]...: the machine has one thread, so the first action
// is the one that applies to it.
std::string GdbSession::ResumeAction(std::string_view actions) {
  if (actions.empty() || actions.front() != ';') return kMalformed;
  std::string_view action = actions.substr(1);
  // ";s:1;c" becomes "s:1" here, and "s" once the thread is cut off.
  action = action.substr(0, action.find(';'));
  action = action.substr(0, action.find(':'));
  // C and S need two hexadecimal signal digits, as in "C05"; they are checked but not used.
  if (action == "c" || action == "s" ||
      (action.size() == 3 && (action[0] == 'C' || action[0] == 'S') &&
       ParseHex(action.substr(1)))) {
    Continue({}, action[0] == 's' || action[0] == 'S');
    // Empty means that no reply is due now: the stop reply answers the packet.
    return {};
  }
  return kMalformed;
}

// Z/z TYPE,ADDRESS,KIND: for breakpoints KIND is the instruction's length, which a Z80
// breakpoint does not need; for watchpoints it is the number of bytes watched.
std::string GdbSession::Breakpoint(bool insert, std::string_view arguments) {
  // "Z1,4000,1" splits into type "1" and "4000,1", which is split again into address and size. The
  // size must parse for each type, though types 0 and 1 make no further use of it.
  const auto type = Split(arguments, ',');
  if (!type || type->first.size() != 1 || HexDigit(type->first[0]) < 0) return kMalformed;
  const int kind = HexDigit(type->first[0]);
  if (kind > 4 || (kind >= 2 && watchpoints_ == nullptr)) return "";  // not supported
  const auto parts = Split(type->second, ',');
  const auto address = parts ? ParseHex(parts->first) : std::nullopt;
  const auto size = parts ? ParseHex(parts->second) : std::nullopt;
  if (!address || !size) return kMalformed;
  if (*address >= kMemorySize) return kOutsideMemory;
  const int at = static_cast<int>(*address);
  if (kind >= 2) {
    if (*size == 0) return kMalformed;
    if (*size > kMemorySize - *address) return kOutsideMemory;
    // Relies on the values of GdbWatchKind being the packet's type digits, 2 to 4.
    const auto watchKind = static_cast<GdbWatchKind>(kind);
    const int length = static_cast<int>(*size);
    const bool done = insert ? watchpoints_->insert(watchKind, at, length)
                             : watchpoints_->remove(watchKind, at, length);
    if (!done) return kMalformed;
  } else if (kind == 0) {
    // The runner's breakpoint; a Z1 at the same address keeps it set until its own z1.
    SetBreakpoint(at, insert || temporary_[at]);
    // With both Z0 and Z1 at 4000, z0 leaves the breakpoint set and marks it as there for the Z1
    // alone, so the later z1 clears it. A new Z0 removes the mark, and z1 then leaves the
    // breakpoint in place.
    temporaryOnly_[at] = !insert && temporary_[at];
  } else if (insert && !temporary_[at]) {
    temporary_[at] = true;
    // Must look before SetBreakpoint(), after which a breakpoint is there in any case. A repeated
    // Z1, or a z1 with nothing to remove, matches no branch and still gets OK.
    temporaryOnly_[at] = !IsBreakpoint(at);
    SetBreakpoint(at, true);
  } else if (!insert && temporary_[at]) {
    temporary_[at] = false;
    if (temporaryOnly_[at]) SetBreakpoint(at, false);
    temporaryOnly_[at] = false;
  }
  control_.MachineChanged();
  return "OK";
}

// Carries out one packet. Most cases reply at once; a successful run or step leaves the reply to
// MachineStopped(), and 'k' sends none.
void GdbSession::Answer(const std::string& raw) {
  // X carries binary bytes, in which '*' is a byte like any other; every other packet may
  // come run-length encoded.
  if (!raw.empty() && raw[0] == 'X') {
    const auto header = Split(raw, ':');
    const char* error = kMalformed;
    const auto range = header ? ParseRange(header->first.substr(1), error) : std::nullopt;
    if (!range) return Reply(header ? error : kMalformed);
    const auto bytes = Unescape(header->second);
    // Compared after unescaping, as an escaped byte takes two in the packet. An X of length 0
    // writes nothing and gets OK, which lets a client find out whether X is supported.
    if (!bytes || bytes->size() != range->length) return Reply(kMalformed);
    GdbWriteMemory(static_cast<int>(range->address), *bytes);
    if (range->length > 0) control_.MachineChanged();
    return Reply("OK");
  }
  const std::optional<std::string> expanded = ExpandRuns(raw);
  if (!expanded) return Reply(kMalformed);
  // A view into expanded, which has to live as long as packet and arguments are used.
  const std::string_view packet = *expanded;
  const std::string_view arguments = packet.empty() ? packet : packet.substr(1);
  const char command = packet.empty() ? '\0' : packet[0];
  const char* error = kMalformed;
  switch (command) {
    case '?': return Reply(packet.size() == 1 ? StopReply() : kMalformed);
    case 'g': return Reply(packet.size() == 1 ? GdbRegistersHex() : kMalformed);
    case 'G':
      if (!SetGdbRegistersHex(arguments)) return Reply(kMalformed);
      control_.MachineChanged();
      return Reply("OK");
    case 'p': {
      const auto number = ParseHex(arguments);
      if (!number || *number >= kGdbRegisterCount) return Reply(kMalformed);
      return Reply(GdbRegisterHex(static_cast<int>(*number)));
    }
    case 'P': {
      const auto parts = Split(arguments, '=');
      const auto number = parts ? ParseHex(parts->first) : std::nullopt;
      const auto value = parts ? ParseGdbRegisterHex(parts->second) : std::nullopt;
      if (!number || *number >= kGdbRegisterCount || !value) return Reply(kMalformed);
      SetGdbRegister(static_cast<int>(*number), *value);
      control_.MachineChanged();
      return Reply("OK");
    }
    case 'm': {
      const auto range = ParseRange(arguments, error);
      if (!range) return Reply(error);
      return Reply(
          GdbReadMemoryHex(static_cast<int>(range->address), static_cast<int>(range->length)));
    }
    case 'M': {
      const auto parts = Split(arguments, ':');
      const auto range = parts ? ParseRange(parts->first, error) : std::nullopt;
      if (!range) return Reply(parts ? error : kMalformed);
      const std::string_view hex = parts->second;
      // With the exact length known, hex[k + 1] below stays inside the text.
      if (hex.size() != 2 * static_cast<std::size_t>(range->length)) return Reply(kMalformed);
      std::string bytes;
      bytes.reserve(range->length);
      for (std::size_t k = 0; k < hex.size(); k += 2) {
        const int high = HexDigit(hex[k]);
        const int low = HexDigit(hex[k + 1]);
        if (high < 0 || low < 0) return Reply(kMalformed);
        bytes += static_cast<char>(high << 4 | low);
      }
      // Written only when all digits have been decoded, so a bad one leaves memory untouched.
      GdbWriteMemory(static_cast<int>(range->address), bytes);
      if (range->length > 0) control_.MachineChanged();
      return Reply("OK");
    }
    case 'Z':
    case 'z': return Reply(Breakpoint(command == 'Z', arguments));
    case 'c':
    case 's': return Continue(arguments, command == 's');
    case 'k':
      // Nothing is closed here: the carrier sees CloseRequested() and closes once the output is
      // sent. end_ tells ClientGone() how the client left.
      closeRequested_ = true;
      end_ = GdbEnd::kKilled;
      return;
    case 'D':
      closeRequested_ = true;
      end_ = GdbEnd::kDetached;
      return Reply("OK");
    case 'v':
      if (packet == "vCont?") return Reply("vCont;c;C;s;S");
      if (packet.substr(0, 5) == "vCont") {
        const std::string reply = ResumeAction(packet.substr(5));
        if (!reply.empty()) Reply(reply);
        return;
      }
      return Reply("");
    case 'q':
      if (packet == "qSupported" || packet.substr(0, 11) == "qSupported:") {
        return Reply("PacketSize=" + Hex(kGdbMaxPacket) + ";qXfer:features:read+;QStartNoAckMode+");
      }
      if (packet.substr(0, 20) == "qXfer:features:read:") {
        return Reply(ReadFeatures(packet.substr(20)));
      }
      return Reply("");
    case 'Q':
      if (packet == "QStartNoAckMode") {
        Reply("OK");
        // Set after the reply; this packet has already had its '+' from Handle().
        noAck_ = true;
        return;
      }
      return Reply("");
    default: return Reply("");
  }
}
