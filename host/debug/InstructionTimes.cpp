#include "host/debug/InstructionTimes.h"

#include "core/IndexForms.h"

namespace {

// Fields as in Zilog's tables: x the quarter, y and z the middle and low three bits, p and q
// y's two halves.
struct Fields {
  int x, y, z, p, q;
};
constexpr Fields FieldsOf(int op) {
  return {op >> 6, (op >> 3) & 7, op & 7, (op >> 4) & 3, (op >> 3) & 1};
}

InstructionTimes MainPage(int op) {
  const auto [x, y, z, p, q] = FieldsOf(op);
  switch (x) {
    case 0:
      switch (z) {
        case 0:
          if (y == 2) return {13, 8};       // DJNZ
          if (y == 3) return {12, 0};       // JR
          if (y > 3) return {12, 7};        // JR cc
          return {4, 0};                    // NOP, EX AF,AF'
        case 1: return {q == 0 ? 10 : 11};  // LD rr,nn; ADD HL,rr
        case 2: return {p < 2 ? 7 : p == 2 ? 16 : 13};
        case 3: return {6};                // INC rr, DEC rr
        case 4:                            // INC r
        case 5: return {y == 6 ? 11 : 4};  // DEC r
        case 6: return {y == 6 ? 10 : 7};  // LD r,n
        default: return {4};               // the accumulator's rotates, DAA ...
      }
    case 1:
      if (y == 6 && z == 6) return {4};   // HALT, one step of its idling
      return {y == 6 || z == 6 ? 7 : 4};  // LD r,r'
    case 2: return {z == 6 ? 7 : 4};      // arithmetic on A
    default:
      switch (z) {
        case 0: return {11, 5};  // RET cc
        case 1:
          if (q == 0) return {10};                // POP
          return {p == 0 ? 10 : p == 3 ? 6 : 4};  // RET, EXX, JP (HL), LD SP,HL
        case 2: return {10};                      // JP cc: the same both ways
        case 3: {
          constexpr int kTimes[8] = {10, 0, 11, 11, 19, 4, 4, 4};  // JP, -, OUT, IN, EX ...
          return {kTimes[y]};
        }
        case 4: return {17, 10};            // CALL cc
        case 5: return {q == 0 ? 11 : 17};  // PUSH, CALL
        case 6: return {7};                 // arithmetic with n
        default: return {11};               // RST
      }
  }
}

InstructionTimes BitPage(int op) {
  if ((op & 7) != 6) return {8};
  return {(op >> 6) == 1 ? 12 : 15};  // BIT b,(HL); the others write it back
}

InstructionTimes ExtendedPage(int op) {
  const auto [x, y, z, p, q] = FieldsOf(op);
  if (x == 1) {
    constexpr int kTimes[8] = {12, 12, 15, 20, 8, 14, 8, 0};  // IN, OUT, SBC, LD, NEG ...
    if (z != 7) return {kTimes[z]};
    if (y < 4) return {9};    // LD I,A, LD R,A, LD A,I, LD A,R
    if (y < 6) return {18};   // RRD, RLD
    return {y == 7 ? 8 : 0};  // 7F does nothing; 77 is reported
  }
  if (op >= 0xBC) return {0};  // reported and skipped
  if (x == 2 && y >= 4 && z <= 3) return y >= 6 ? InstructionTimes{21, 16} : InstructionTimes{16};
  return {8};
}

// The index page: what takes (IX+d) adds the displacement's reading and the address's sum to
// the (HL) form; the pair forms are the main page's and 4 for the prefix.
InstructionTimes IndexPage(const std::uint8_t* bytes, int length) {
  if (length == 1) return {4};  // given back
  const int op = bytes[1];
  if (IndexFormOf(op) == IndexForm::kUnknown) return {0};
  if (op == 0xCB) return {length == 4 && (bytes[3] >> 6) == 1 ? 20 : 23};
  const auto [x, y, z, p, q] = FieldsOf(op);
  const bool memory = (x == 0 && (z == 4 || z == 5 || z == 6) && y == 6) ||
                      (x == 1 && (y == 6 || z == 6)) || (x == 2 && z == 6);
  if (memory) return {x == 0 && z != 6 ? 23 : 19};
  // The forms on IXH, IXL, IYH and IYL, which Zilog does not list, take 9 here (LD IXH,n the
  // 11 of LD H,n and the prefix).
  const auto half = [](int field) { return field == 4 || field == 5; };
  if ((x == 1 && (half(y) || half(z))) || (x == 2 && half(z)) ||
      (x == 0 && (z == 4 || z == 5) && half(y)))
    return {9};
  const InstructionTimes plain = MainPage(op);
  return {plain.time + 4, plain.other != 0 ? plain.other + 4 : 0};
}

}  // namespace

InstructionTimes TimesOf(const std::uint8_t* bytes, int length) {
  if (length < 1) return {};
  switch (bytes[0]) {
    case 0xCB: return length > 1 ? BitPage(bytes[1]) : InstructionTimes{};
    case 0xED: return length > 1 ? ExtendedPage(bytes[1]) : InstructionTimes{};
    case 0xDD:
    case 0xFD: return IndexPage(bytes, length);
    default: return MainPage(bytes[0]);
  }
}

std::string TimesText(const InstructionTimes& times) {
  if (times.time == 0) return {};
  std::string text = std::to_string(times.time);
  if (times.other != 0) text += "/" + std::to_string(times.other);
  return text;
}
