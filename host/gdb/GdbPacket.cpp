/*
 * Splits the client's bytes into packets one at a time and frames the replies. The reader checks
 * the sum over the bytes as sent, so ExpandRuns and Unescape apply only to the Data() of an
 * accepted packet. FramePacket works the other way round, escaping first and summing the result.
 */
#include "host/gdb/GdbPacket.h"

namespace {

constexpr char kInterruptByte = 0x03;
constexpr char kEscape = '}';
constexpr int kRunBias = 29;  // a run's count byte is the number of copies plus this
constexpr int kShortestRun = 3;

bool NeedsEscape(char c) {
  return c == '$' || c == '#' || c == kEscape || c == '*';
}

}  // namespace

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

void GdbPacketReader::Reset() {
  state_ = State::kOutside;
  data_.clear();
  sum_ = 0;
  check_ = 0;
  tooLong_ = false;
}

GdbInput GdbPacketReader::Take(char byte) {
  if (byte == '$') {  // always the start of a packet, even inside one
    data_.clear();
    sum_ = 0;
    tooLong_ = false;
    state_ = State::kData;
    return GdbInput::kNothing;
  }
  switch (state_) {
    case State::kOutside:
      if (byte == '+') return GdbInput::kAck;
      if (byte == '-') return GdbInput::kNak;
      if (byte == kInterruptByte) return GdbInput::kInterrupt;
      return GdbInput::kNothing;
    case State::kData:
      if (byte == '#') {
        state_ = State::kCheckHigh;
        return GdbInput::kNothing;
      }
      // Summing goes on past the size limit, so an over-long packet still has its checksum
      // verified and can be told apart from a damaged one.
      sum_ += static_cast<unsigned char>(byte);
      if (data_.size() < kGdbMaxPacket) {
        data_ += byte;
      } else {
        tooLong_ = true;
      }
      return GdbInput::kNothing;
    case State::kCheckHigh: {
      const int digit = HexDigit(byte);
      if (digit < 0) {
        state_ = State::kOutside;
        return GdbInput::kBadChecksum;
      }
      check_ = static_cast<unsigned>(digit) << 4;
      state_ = State::kCheckLow;
      return GdbInput::kNothing;
    }
    case State::kCheckLow: {
      state_ = State::kOutside;
      const int digit = HexDigit(byte);
      // Only the low byte of the sum counts: a sum of 0x1A5 matches the digits "a5", held as 0xA0
      // and then 5.
      if (digit < 0 || (check_ | static_cast<unsigned>(digit)) != (sum_ & 0xFF)) {
        data_.clear();
        return GdbInput::kBadChecksum;
      }
      if (tooLong_) {
        data_.clear();
        return GdbInput::kTooLong;
      }
      return GdbInput::kPacket;
    }
  }
  return GdbInput::kNothing;
}

std::optional<std::string> ExpandRuns(std::string_view data) {
  std::string out;
  for (std::size_t k = 0; k < data.size(); ++k) {
    if (data[k] != '*') {
      out += data[k];
    } else {
      if (out.empty() || k + 1 >= data.size()) return std::nullopt;
      // In "0* " the count byte is a space, 32, so 32 - 29 = 3 copies join the first and give
      // "0000".
      const int copies = static_cast<unsigned char>(data[++k]) - kRunBias;
      if (copies < kShortestRun) return std::nullopt;
      out.append(static_cast<std::size_t>(copies), out.back());
    }
    // Tested after each step, so a short packet full of runs cannot expand without limit.
    if (out.size() > kGdbMaxPacket) return std::nullopt;
  }
  return out;
}

std::optional<std::string> Unescape(std::string_view data) {
  std::string out;
  out.reserve(data.size());
  for (std::size_t k = 0; k < data.size(); ++k) {
    if (data[k] != kEscape) {
      out += data[k];
      continue;
    }
    if (++k >= data.size()) return std::nullopt;
    // XOR with 0x20 undoes itself: '}' followed by 0x03 gives back '#', 0x23.
    out += static_cast<char>(data[k] ^ 0x20);
  }
  return out;
}

std::string FramePacket(std::string_view data) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string packet;
  packet.reserve(data.size() + 4);
  packet += '$';
  unsigned sum = 0;
  // Both bytes of an escape pass through here, because the receiver sums what it receives: '*'
  // goes out as 0x7D 0x0A and adds those two values, not 0x2A.
  auto put = [&](char c) {
    packet += c;
    sum += static_cast<unsigned char>(c);
  };
  for (const char c : data) {
    if (NeedsEscape(c)) {
      put(kEscape);
      put(static_cast<char>(c ^ 0x20));
    } else {
      put(c);
    }
  }
  packet += '#';
  packet += kHex[(sum >> 4) & 0xF];
  packet += kHex[sum & 0xF];
  return packet;
}
