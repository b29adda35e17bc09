// The processor record field by field, in its declaration order, with the largest value each
// field ever holds: the one list that the snapshot codec, the movie codec and the comparisons
// that name a field all walk. 8-bit registers and R (LD R,A loads all of A into both R
// fields) go up to 0xFF, pairs and 16-bit registers up to 0xFFFF, flags and flip-flops are 0
// or 1, IM is at most 2. In a file a 32-bit field takes 4 bytes (little-endian) and a boolean
// 1, so the record takes kCpuRecordBytes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/CpuState.h"
#include "host/files/ByteCodec.h"

struct CpuField {
  const char* name;
  std::int32_t CpuRecord::*wide;  // a 32-bit field, or
  std::uint8_t CpuRecord::*flag;  // a boolean
  std::int32_t maximum;
};

inline constexpr CpuField kCpuFields[] = {
    {"a", &CpuRecord::a, nullptr, 0xFF},           {"hl", &CpuRecord::hl, nullptr, 0xFFFF},
    {"b", &CpuRecord::b, nullptr, 0xFF},           {"c", &CpuRecord::c, nullptr, 0xFF},
    {"de", &CpuRecord::de, nullptr, 0xFFFF},       {"flagS", nullptr, &CpuRecord::flagS, 1},
    {"flagZ", nullptr, &CpuRecord::flagZ, 1},      {"flag5", nullptr, &CpuRecord::flag5, 1},
    {"flagH", nullptr, &CpuRecord::flagH, 1},      {"flag3", nullptr, &CpuRecord::flag3, 1},
    {"flagPV", nullptr, &CpuRecord::flagPV, 1},    {"flagN", nullptr, &CpuRecord::flagN, 1},
    {"flagC", nullptr, &CpuRecord::flagC, 1},      {"altAF", &CpuRecord::altAF, nullptr, 0xFFFF},
    {"altHL", &CpuRecord::altHL, nullptr, 0xFFFF}, {"altBC", &CpuRecord::altBC, nullptr, 0xFFFF},
    {"altDE", &CpuRecord::altDE, nullptr, 0xFFFF}, {"ix", &CpuRecord::ix, nullptr, 0xFFFF},
    {"iy", &CpuRecord::iy, nullptr, 0xFFFF},       {"idx", &CpuRecord::idx, nullptr, 0xFFFF},
    {"sp", &CpuRecord::sp, nullptr, 0xFFFF},       {"pc", &CpuRecord::pc, nullptr, 0xFFFF},
    {"i", &CpuRecord::i, nullptr, 0xFF},           {"rBit7", &CpuRecord::rBit7, nullptr, 0xFF},
    {"r", &CpuRecord::r, nullptr, 0xFF},           {"iff1", nullptr, &CpuRecord::iff1, 1},
    {"iff2", nullptr, &CpuRecord::iff2, 1},        {"im", &CpuRecord::im, nullptr, 2},
};

constexpr std::size_t kCpuRecordBytes = [] {
  std::size_t bytes = 0;
  for (const CpuField& field : kCpuFields) bytes += field.wide ? 4 : 1;
  return bytes;
}();

inline std::int32_t FieldValue(const CpuRecord& cpu, const CpuField& field) {
  return field.wide ? cpu.*field.wide : cpu.*field.flag;
}

// The first field holding a value the machine never holds, or null.
inline const CpuField* FieldOutOfRange(const CpuRecord& cpu) {
  for (const CpuField& field : kCpuFields) {
    const std::int32_t value = FieldValue(cpu, field);
    if (value < 0 || value > field.maximum) return &field;
  }
  return nullptr;
}

// The record in the files' field order and widths; reading takes the values as they are (a
// format checks their ranges itself).
inline void WriteCpuRecord(ByteWriter& w, const CpuRecord& cpu) {
  for (const CpuField& field : kCpuFields) {
    if (field.wide) {
      w.I32(cpu.*field.wide);
    } else {
      w.U8(cpu.*field.flag);
    }
  }
}

inline void ReadCpuRecord(ByteReader& r, CpuRecord& cpu) {
  for (const CpuField& field : kCpuFields) {
    if (field.wide) {
      cpu.*field.wide = r.I32("the processor record");
    } else {
      cpu.*field.flag = r.U8("the processor record");
    }
  }
}
