// Little-endian bytes for the file formats (snapshots, movies): a writer that appends fields,
// and a reader that takes them in order and refuses a short file or an over-long text by
// naming the part it was reading. The reader's failures go to the format's own refusal (a
// function that throws), so each format keeps its own error type and words.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

class ByteWriter {
 public:
  void U8(std::uint8_t v) { out_.push_back(static_cast<char>(v)); }
  void U16(std::uint16_t v) {
    U8(v & 0xFF);
    U8(v >> 8);
  }
  void U32(std::uint32_t v) {
    U16(v & 0xFFFF);
    U16(v >> 16);
  }
  void I32(std::int32_t v) { U32(static_cast<std::uint32_t>(v)); }
  void U64(std::uint64_t v) {
    U32(static_cast<std::uint32_t>(v));
    U32(static_cast<std::uint32_t>(v >> 32));
  }
  void Raw(const void* data, std::size_t size) {
    out_.append(static_cast<const char*>(data), size);
  }
  // A length, then the bytes.
  void Text(const std::string& text) {
    U32(static_cast<std::uint32_t>(text.size()));
    out_ += text;
  }
  std::string& Bytes() { return out_; }

 private:
  std::string out_;
};

enum class ByteReadFault { kTruncated, kOutOfRange };
// Throws; description is the whole message ("truncated snapshot: the file ends inside ...").
using ByteReadRefusal = void (*)(const std::string& fileName, ByteReadFault fault,
                                 const std::string& description);

class ByteReader {
 public:
  // `noun` names the format in messages: "snapshot", "movie".
  ByteReader(const std::string& bytes, const std::string& fileName, const char* noun,
             ByteReadRefusal refuse)
      : bytes_(bytes), fileName_(fileName), noun_(noun), refuse_(refuse) {}

  // Each read names the part it belongs to, so a short file says where it ends.
  const unsigned char* Take(std::size_t size, const char* part) {
    if (bytes_.size() - at_ < size) {
      Refuse(ByteReadFault::kTruncated, std::string("truncated ") + noun_ +
                                            ": the file ends inside " + part + " (" +
                                            std::to_string(bytes_.size()) + " bytes)");
    }
    const auto* p = reinterpret_cast<const unsigned char*>(bytes_.data()) + at_;
    at_ += size;
    return p;
  }
  std::uint8_t U8(const char* part) { return *Take(1, part); }
  std::uint16_t U16(const char* part) {
    const unsigned char* p = Take(2, part);
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
  }
  std::uint32_t U32(const char* part) {
    const unsigned char* p = Take(4, part);
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
  }
  std::int32_t I32(const char* part) { return static_cast<std::int32_t>(U32(part)); }
  std::uint64_t U64(const char* part) {
    const std::uint64_t low = U32(part);
    return low | (static_cast<std::uint64_t>(U32(part)) << 32);
  }
  void Raw(void* to, std::size_t size, const char* part) {
    std::memcpy(to, Take(size, part), size);
  }
  // A length no larger than bound, then that many bytes.
  std::string Text(std::uint32_t bound, const char* part) {
    const std::uint32_t length = U32(part);
    if (length > bound) {
      Refuse(ByteReadFault::kOutOfRange, std::string("field out of range: the length of ") + part +
                                             " is " + std::to_string(length) + " (at most " +
                                             std::to_string(bound) + ")");
    }
    const unsigned char* p = Take(length, part);
    return std::string(reinterpret_cast<const char*>(p), length);
  }
  std::size_t At() const { return at_; }
  bool AtEnd() const { return at_ == bytes_.size(); }

 private:
  [[noreturn]] void Refuse(ByteReadFault fault, const std::string& description) {
    refuse_(fileName_, fault, description);
    std::abort();  // the refusal throws
  }

  const std::string& bytes_;
  const std::string& fileName_;
  const char* noun_;
  ByteReadRefusal refuse_;
  std::size_t at_ = 0;
};
