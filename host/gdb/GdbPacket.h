// The gdb remote protocol's framing. A packet is "$DATA#CS": CS is the sum of DATA's bytes as
// sent, modulo 256, in two hex digits. The receiver answers each packet with '+' (received)
// or '-' (send it again) unless both sides have agreed to drop acknowledgements. A byte 0x03
// outside a packet asks a running target to stop.
//
// DATA may be run-length encoded: "X*N" stands for X followed by N - 29 more copies of X
// (N is a printable byte, so a run adds 3 to 97 copies). In binary data (the X packet's)
// '}' escapes the byte after it, which is sent XORed with 0x20; '$', '#' and '}' are always
// escaped there, and a reply escapes '*' too so that it never reads as a run.
//
// Nothing here allocates more than kGdbMaxPacket bytes for one packet, whatever arrives.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// The longest DATA accepted from a client, before and after expanding runs: room for a write
// of all 64 KiB in hex with its header. Longer packets are read to their end and refused.
constexpr std::size_t kGdbMaxPacket = 0x20100;

// What one byte from the client completes.
enum class GdbInput {
  kNothing,      // inside a packet, or a byte outside one that means nothing
  kPacket,       // a whole packet with the right checksum: Data() holds it
  kBadChecksum,  // a whole packet whose checksum is wrong or not hex: answer '-'
  kTooLong,      // a whole packet with the right checksum, longer than kGdbMaxPacket
  kAck,          // '+'
  kNak,          // '-': the last packet sent did not arrive whole
  kInterrupt,    // 0x03 outside a packet
};

// Splits the client's byte stream into packets. A '$' inside a packet starts a new one, so a
// packet cut short is dropped unanswered and the one after it still arrives.
class GdbPacketReader {
 public:
  GdbInput Take(char byte);
  // The DATA of the last kPacket, as sent (runs and escapes untouched).
  const std::string& Data() const { return data_; }
  // Forgets a packet under way (a new connection).
  void Reset();

 private:
  enum class State { kOutside, kData, kCheckHigh, kCheckLow };
  State state_ = State::kOutside;
  std::string data_;
  unsigned sum_ = 0;
  unsigned check_ = 0;
  bool tooLong_ = false;
};

// DATA with its runs expanded; nullopt when a '*' has no byte before it, no count after it,
// a count below 3 copies, or the result would pass kGdbMaxPacket.
std::optional<std::string> ExpandRuns(std::string_view data);

// Binary data with its escapes undone; nullopt when it ends in a lone '}'.
std::optional<std::string> Unescape(std::string_view data);

// The packet for a reply: '$', DATA with '$', '#', '}' and '*' escaped, '#', the checksum.
std::string FramePacket(std::string_view data);

// The value of a hexadecimal digit of either case, or -1.
int HexDigit(char c);
