// Changing the processor's registers from outside a program: the debugger window's register
// panel, and any other host tool that sets a register (a remote debugger, a journal of what
// the operator changed). Every such change goes through SetRegister, so each field stays in
// the range the core keeps it in, the main window's register boxes are brought up to date
// (registerDisplayHook, as ResetCpu does) and registerEditHook hears of it.
//
// The registers, by name (in any case): the pairs AF BC DE HL, the alternates AF' BC' DE'
// HL', IX IY SP PC, the 8-bit A F B C D E H L A' F', I and R, the interrupt flip-flops IFF1
// IFF2 (0 or 1) and the interrupt mode IM (0, 1 or 2). F is the eight flag booleans packed;
// R is what LD A,R reads, and setting it sets both halves as LD R,A does. A value text is
// what an address box takes (hexadecimal, a name, name+offset: host/examine/AddressText.h) for the
// hexadecimal registers, F and F' also as their flag string (".Z.H.VN.", letters in either
// case), and a decimal digit for IFF1, IFF2 and IM.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

enum class CpuRegister : std::uint8_t {
  kAF,
  kBC,
  kDE,
  kHL,
  kAltAF,
  kAltBC,
  kAltDE,
  kAltHL,
  kIX,
  kIY,
  kSP,
  kPC,
  kA,
  kF,
  kB,
  kC,
  kD,
  kE,
  kH,
  kL,
  kAltA,
  kAltF,
  kI,
  kR,
  kIFF1,
  kIFF2,
  kIM,
};
constexpr int kCpuRegisterCount = static_cast<int>(CpuRegister::kIM) + 1;

const char* RegisterName(CpuRegister which);  // "AF", "AF'", "IFF1"...
int RegisterMaximum(CpuRegister which);       // 0xFFFF, 0xFF, 1 or 2
std::optional<CpuRegister> FindRegister(std::string_view name);

int RegisterValue(CpuRegister which);
// The value as the debugger shows it: 4 or 2 hexadecimal digits, one decimal digit for the
// flip-flops and the mode.
std::string RegisterValueText(CpuRegister which);

struct RegisterChange {
  CpuRegister which;
  int before;
  int after;
};
// Called after every change SetRegister makes; null: nothing is called.
using RegisterEditHook = void (*)(const RegisterChange& change);
extern RegisterEditHook registerEditHook;

// Sets the register; false, and nothing changes, for a value outside 0..RegisterMaximum.
bool SetRegister(CpuRegister which, int value);

// The value a text stands for, or an error for a message: "A holds 00 to FF, not '1FF'".
struct RegisterReading {
  std::optional<int> value;
  std::string error;
};
RegisterReading ReadRegisterText(CpuRegister which, std::string_view text);

// ReadRegisterText, then SetRegister: the error, or an empty string once the value is set.
std::string EditRegister(CpuRegister which, std::string_view text);

// The flag of F (or of F' with alternate) at a bit, 7 (S) down to 0 (C), turned over.
void ToggleFlag(bool alternate, int bit);
