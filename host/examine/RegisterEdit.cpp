/*
 * Reads, checks and changes CPU registers by name or by CpuRegister value, for editing them as
 * text. The table of names and maxima drives lookup, range checks and number format, while two
 * matching switches, in RegisterValue and Store, know where each register lives in CpuState. Text
 * goes through ReadRegisterText to SetRegister, the one place that calls Store and then the hooks.
 * A new register therefore needs a table row and a case in both switches.
 */
#include "host/examine/RegisterEdit.h"

#include <cctype>

#include "core/CpuState.h"
#include "host/examine/AddressText.h"
#include "machine/HexText.h"

// Called after each accepted change with the register and its values before and after; null means
// nobody listens.
RegisterEditHook registerEditHook = nullptr;

namespace {

struct Facts {
  const char* name;
  int maximum;
};

// The rows must stand in the order of CpuRegister, since FactsOf indexes by its value and
// FindRegister casts the index back. A missing row would leave a null name, which SameName would
// read through. The maximum also picks the notation: below 0F a decimal digit, FF two hex digits,
// otherwise four.
constexpr Facts kFacts[kCpuRegisterCount] = {
    {"AF", 0xFFFF},  {"BC", 0xFFFF},  {"DE", 0xFFFF},  {"HL", 0xFFFF}, {"AF'", 0xFFFF},
    {"BC'", 0xFFFF}, {"DE'", 0xFFFF}, {"HL'", 0xFFFF}, {"IX", 0xFFFF}, {"IY", 0xFFFF},
    {"SP", 0xFFFF},  {"PC", 0xFFFF},  {"A", 0xFF},     {"F", 0xFF},    {"B", 0xFF},
    {"C", 0xFF},     {"D", 0xFF},     {"E", 0xFF},     {"H", 0xFF},    {"L", 0xFF},
    {"A'", 0xFF},    {"F'", 0xFF},    {"I", 0xFF},     {"R", 0xFF},    {"IFF1", 1},
    {"IFF2", 1},     {"IM", 2},
};

const Facts& FactsOf(CpuRegister which) {
  return kFacts[static_cast<int>(which)];
}

constexpr char kFlagLetters[] = "SZ5H3VNC";  // bit 7 down to bit 0

// `b` must be in capitals, as only `a` is raised. The lengths must agree too: "hl" fails against
// "HL'" when `a` runs out, and "HL'" fails against "HL" at the final test.
bool SameName(std::string_view a, const char* b) {
  std::size_t n = 0;
  for (; b[n] != '\0'; ++n) {
    if (n >= a.size() || std::toupper(static_cast<unsigned char>(a[n])) != b[n]) return false;
  }
  return n == a.size();
}

// ".Z.H.VN." or "sz5h3vnc": each place its own letter or a full stop.
std::optional<int> ReadFlagString(std::string_view text) {
  if (text.size() != 8) return std::nullopt;
  int value = 0;
  for (int n = 0; n < 8; ++n) {
    const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(text[n])));
    if (c == kFlagLetters[n]) {
      // Place n stands for bit 7 - n, so ".Z.H.VN." gives 40 + 10 + 04 + 02 = 56 hex. A letter out
      // of its place makes the whole text no flag string.
      value |= 0x80 >> n;
    } else if (c != '.') {
      return std::nullopt;
    }
  }
  return value;
}

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
    text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
    text.remove_suffix(1);
  return text;
}

// Expects a value SetRegister has already held to the register's maximum, as hardly anything is
// masked here. A, B and C are fields of their own, while D, E, H and L are halves of `de` and `hl`
// and go through setters that change just one half.
void Store(CpuRegister which, int v) {
  CpuRecord& s = CpuState;
  switch (which) {
    case CpuRegister::kAF: SetAF(v); break;
    case CpuRegister::kBC: SetBC(v); break;
    case CpuRegister::kDE: s.de = v; break;
    case CpuRegister::kHL: s.hl = v; break;
    case CpuRegister::kAltAF: s.altAF = v; break;
    case CpuRegister::kAltBC: s.altBC = v; break;
    case CpuRegister::kAltDE: s.altDE = v; break;
    case CpuRegister::kAltHL: s.altHL = v; break;
    case CpuRegister::kIX: s.ix = v; break;
    case CpuRegister::kIY: s.iy = v; break;
    case CpuRegister::kSP: s.sp = v; break;
    case CpuRegister::kPC: s.pc = v; break;
    case CpuRegister::kA: s.a = v; break;
    case CpuRegister::kF: UnpackFlags(v); break;
    case CpuRegister::kB: s.b = v; break;
    case CpuRegister::kC: s.c = v; break;
    case CpuRegister::kD: SetD(v); break;
    case CpuRegister::kE: SetE(v); break;
    case CpuRegister::kH: SetH(v); break;
    case CpuRegister::kL: SetL(v); break;
    // Replaces the high byte and keeps the low one: 1234 with 56 stored in A' becomes 5634. The
    // next case does the reverse for F'.
    case CpuRegister::kAltA: s.altAF = (v << 8) | (s.altAF & 0xFF); break;
    case CpuRegister::kAltF: s.altAF = (s.altAF & 0xFF00) | v; break;
    case CpuRegister::kI: s.i = v; break;
    case CpuRegister::kR:  // as LD R,A: bit 7 kept apart, the counter from the low bits
      s.rBit7 = v;
      s.r = v & 0x7F;
      break;
    case CpuRegister::kIFF1: s.iff1 = static_cast<std::uint8_t>(v); break;
    case CpuRegister::kIFF2: s.iff2 = static_cast<std::uint8_t>(v); break;
    case CpuRegister::kIM: s.im = v; break;
  }
}

}  // namespace

const char* RegisterName(CpuRegister which) {
  return FactsOf(which).name;
}

int RegisterMaximum(CpuRegister which) {
  return FactsOf(which).maximum;
}

// The first match in table order wins, in either case of letters; the names differ, so at most one
// can match.
std::optional<CpuRegister> FindRegister(std::string_view name) {
  for (int n = 0; n < kCpuRegisterCount; ++n) {
    if (SameName(name, kFacts[n].name)) return static_cast<CpuRegister>(n);
  }
  return std::nullopt;
}

int RegisterValue(CpuRegister which) {
  const CpuRecord& s = CpuState;
  switch (which) {
    case CpuRegister::kAF: return GetAF();
    case CpuRegister::kBC: return GetBC();
    case CpuRegister::kDE: return s.de;
    case CpuRegister::kHL: return s.hl;
    case CpuRegister::kAltAF: return s.altAF;
    case CpuRegister::kAltBC: return s.altBC;
    case CpuRegister::kAltDE: return s.altDE;
    case CpuRegister::kAltHL: return s.altHL;
    case CpuRegister::kIX: return s.ix;
    case CpuRegister::kIY: return s.iy;
    case CpuRegister::kSP: return s.sp;
    case CpuRegister::kPC: return s.pc;
    case CpuRegister::kA: return s.a;
    case CpuRegister::kF: return PackFlags();
    case CpuRegister::kB: return s.b;
    case CpuRegister::kC: return s.c;
    case CpuRegister::kD: return GetD();
    case CpuRegister::kE: return GetE();
    case CpuRegister::kH: return GetH();
    case CpuRegister::kL: return GetL();
    case CpuRegister::kAltA: return s.altAF >> 8;
    case CpuRegister::kAltF: return s.altAF & 0xFF;
    case CpuRegister::kI: return s.i;
    // Puts together what Store kept apart. After C5 is stored, rBit7 holds C5 and r holds 45; the
    // masks give 80 | 45 = C5. The mask on rBit7 is needed because Store puts the whole value
    // there.
    case CpuRegister::kR: return (s.rBit7 & 0x80) | (s.r & 0x7F);
    case CpuRegister::kIFF1: return s.iff1;
    case CpuRegister::kIFF2: return s.iff2;
    case CpuRegister::kIM: return s.im;
  }
  // Reached only by a value that is none of the cases above.
  return 0;
}

std::string RegisterValueText(CpuRegister which) {
  const int maximum = RegisterMaximum(which);
  const int value = RegisterValue(which);
  // Separates IFF1, IFF2 and IM, whose maxima are 1 and 2, from the registers shown in
  // hexadecimal.
  if (maximum < 0x0F) return std::to_string(value);
  return HexText(value, maximum == 0xFF ? 2 : 4);
}

bool SetRegister(CpuRegister which, int value) {
  if (value < 0 || value > RegisterMaximum(which)) return false;
  // Has to be read before Store, or the old value is gone. A refused value returns earlier, so
  // neither hook hears of it; setting the value already held still calls both.
  const int before = RegisterValue(which);
  Store(which, value);
  if (registerDisplayHook != nullptr) registerDisplayHook();
  // Comes after the display hook, and reads the register back so that the listener gets what is
  // really held, not what was asked for.
  if (registerEditHook != nullptr) registerEditHook({which, before, RegisterValue(which)});
  return true;
}

RegisterReading ReadRegisterText(CpuRegister which, std::string_view text) {
  text = Trimmed(text);
  const std::string name = RegisterName(which);
  const int maximum = RegisterMaximum(which);
  if (text.empty()) return {std::nullopt, "a value for " + name + " is needed"};
  // The interrupt flip-flops and IM take exactly one decimal digit, so "01" is refused, as is "3"
  // for IM.
  if (maximum < 0x0F) {
    if (text.size() == 1 && text[0] >= '0' && text[0] - '0' <= maximum) return {text[0] - '0', {}};
    return {std::nullopt,
            name + " is 0 to " + std::to_string(maximum) + ", not '" + std::string(text) + "'"};
  }
  // A flag string is tried first; text that is not one, such as a plain number, falls through to
  // the reading below.
  if ((which == CpuRegister::kF || which == CpuRegister::kAltF)) {
    if (const auto flags = ReadFlagString(text)) return {*flags, {}};
  }
  const AddressReading reading = ReadAddress(text);
  if (!reading.address) return {std::nullopt, reading.error};
  // The address reader knows nothing of register widths, so a byte register's limit is applied
  // here: 0100 for B is refused.
  if (*reading.address > maximum) {
    return {std::nullopt, name + " holds 00 to FF, not '" + std::string(text) + "' (" +
                              HexText(*reading.address, 4) + ")"};
  }
  return {*reading.address, {}};
}

std::string EditRegister(CpuRegister which, std::string_view text) {
  const RegisterReading reading = ReadRegisterText(which, text);
  if (!reading.value) return reading.error;
  // The result can be passed over, since ReadRegisterText has already applied the same maximum.
  SetRegister(which, *reading.value);
  return {};
}

void ToggleFlag(bool alternate, int bit) {
  const CpuRegister which = alternate ? CpuRegister::kAltF : CpuRegister::kF;
  // Flips one bit and leaves the other seven: bit 6 gives 40 hex, the Z flag. The mask keeps the
  // shift within the byte, and going through SetRegister means the hooks hear of it.
  SetRegister(which, RegisterValue(which) ^ (1 << (bit & 7)));
}
