/*
 * Finds the C variables visible at a program counter and reads their present values out of CPU
 * registers, the stack frame or fixed memory. The line table supplies names, types and homes;
 * ByteAt hides the differences between the homes, and both the raw bytes and the numbers are built
 * on it. CVariableText tries for a number first and falls back to hexadecimal bytes for structs,
 * arrays and the rest. Nothing is cached: a reading takes the CPU and memory as they stand at the
 * call.
 */
#include "host/examine/CVariables.h"

#include <cstdio>

#include "core/CpuState.h"
#include "host/examine/DebugMemory.h"
#include "host/examine/LineTable.h"

namespace {

using Kind = CType::Kind;

// The 16-bit pairs are split into halves, high byte by shifting; a name outside the list reads as
// 0.
int RegisterByte(std::string_view name) {
  const CpuRecord& s = CpuState;
  if (name == "a") return s.a & 0xFF;
  if (name == "b") return s.b & 0xFF;
  if (name == "c") return s.c & 0xFF;
  if (name == "d") return (s.de >> 8) & 0xFF;
  if (name == "e") return s.de & 0xFF;
  if (name == "h") return (s.hl >> 8) & 0xFF;
  if (name == "l") return s.hl & 0xFF;
  if (name == "ixh") return (s.ix >> 8) & 0xFF;
  if (name == "ixl") return s.ix & 0xFF;
  if (name == "iyh") return (s.iy >> 8) & 0xFF;
  if (name == "iyl") return s.iy & 0xFF;
  return 0;
}

bool HasNumber(const CType& type) {
  return type.kind != Kind::kArray && type.kind != Kind::kStruct && type.kind != Kind::kFloat &&
         type.kind != Kind::kVoid && type.kind != Kind::kFunction && type.size >= 1 &&
         type.size <= 8;
}

// For a variable in registers the number of registers decides, not the type, which keeps ByteAt's
// index inside the list. Elsewhere a negative size counts as 0, and 4096 caps the bytes fetched.
int Size(const CVariable& variable) {
  if (variable.home == CVariable::Home::kRegisters) {
    return static_cast<int>(variable.registers.size());
  }
  return variable.type.size < 0 ? 0 : std::min(variable.type.size, 4096);
}

int ByteAt(const CVariable& variable, int k) {
  switch (variable.home) {
    case CVariable::Home::kRegisters: return RegisterByte(variable.registers[k]);
    case CVariable::Home::kStack:
      // Taken from IX as it is now, so the reading means something only while IX points at the
      // frame of the variable's function.
      return DebugPeekByte((CpuState.ix + variable.offset + k) & 0xFFFF);
    case CVariable::Home::kMemory: return DebugPeekByte((variable.offset + k) & 0xFFFF);
    case CVariable::Home::kNone: return 0;
  }
  return 0;
}

std::string Hex(int value, int digits) {
  char text[12];
  std::snprintf(text, sizeof text, "%0*X", digits, value);
  return text;
}

std::string BaseName(const CType& type) {
  const Kind base = type.chain.empty() ? type.kind : type.chain.back();
  const char* name = "int";
  switch (base) {
    case Kind::kChar: return type.isUnsigned ? "unsigned char" : "signed char";
    case Kind::kShort: name = "short"; break;
    case Kind::kLong: name = "long"; break;
    case Kind::kLongLong: name = "long long"; break;
    case Kind::kFloat: return "float";
    case Kind::kBit: return "bool";
    case Kind::kVoid: return "void";
    case Kind::kStruct: return "struct " + type.structName;
    default: break;
  }
  return type.isUnsigned ? std::string("unsigned ") + name : std::string(name);
}

}  // namespace

// A variable of the function at `pc` wins over a global of the same name, wherever the two stand
// in the table, so a global is only remembered until the loop ends. Variables of other functions
// are passed over, and nullptr means no match.
const CVariable* FindCVariable(std::string_view name, int pc) {
  const LineTable& table = Lines();
  const int function = table.FunctionAt(pc);
  const CVariable* global = nullptr;
  for (const CVariable& variable : table.Variables()) {
    if (variable.name != name) continue;
    if (variable.function < 0) {
      if (global == nullptr) global = &variable;
    } else if (variable.function == function) {
      return &variable;
    }
  }
  return global;
}

// Scope plays no part: a local of any function makes the name known.
bool IsCVariableName(std::string_view name) {
  for (const CVariable& variable : Lines().Variables()) {
    if (variable.name == name) return true;
  }
  return false;
}

// Locals come first, then globals; a global hidden by a local of the same name is listed as well.
// Outside any function there are globals alone.
std::vector<const CVariable*> CVariablesInScope(int pc) {
  const LineTable& table = Lines();
  const int function = table.FunctionAt(pc);
  std::vector<const CVariable*> found;
  if (function >= 0) {
    for (const CVariable& variable : table.Variables()) {
      if (variable.function == function) found.push_back(&variable);
    }
  }
  for (const CVariable& variable : table.Variables()) {
    if (variable.function < 0) found.push_back(&variable);
  }
  return found;
}

std::vector<std::uint8_t> CVariableBytes(const CVariable& variable) {
  std::vector<std::uint8_t> bytes;
  if (variable.home == CVariable::Home::kNone) return bytes;
  const int size = Size(variable);
  for (int k = 0; k < size; ++k) bytes.push_back(static_cast<std::uint8_t>(ByteAt(variable, k)));
  return bytes;
}

bool ReadCVariableNumber(const CVariable& variable, std::int64_t& value) {
  const CType& type = variable.type;
  if (variable.home == CVariable::Home::kNone || !HasNumber(type)) return false;
  // Fewer registers than the type has bytes shorten the value, which is then sign-extended from
  // the bytes there are.
  const int size = std::min(Size(variable), std::min(type.size, 8));
  if (size < 1) return false;
  std::uint64_t bits = 0;
  for (int k = 0; k < size; ++k) bits |= static_cast<std::uint64_t>(ByteAt(variable, k)) << (8 * k);
  const bool isSigned = type.kind != Kind::kPointer && type.kind != Kind::kBit && !type.isUnsigned;
  // Bytes FE FF gather to 0xFFFE; bit 15 is set, so the upper 48 bits are filled and the value is
  // -2. At 8 bytes there is nothing to fill, and a shift by 64 would be undefined.
  if (isSigned && size < 8 && (bits >> (8 * size - 1)) != 0)
    bits |= ~std::uint64_t{0} << (8 * size);
  value = static_cast<std::int64_t>(bits);
  return true;
}

std::optional<std::int64_t> CVariableNumber(const CVariable& variable) {
  std::int64_t value = 0;
  if (!ReadCVariableNumber(variable, value)) return std::nullopt;
  return value;
}

std::string CTypeName(const CVariable& variable) {
  const CType& type = variable.type;
  std::string name = BaseName(type);
  std::string suffix;
  for (std::size_t i = 0; i + 1 < type.chain.size(); ++i) {
    if (type.chain[i] == Kind::kPointer) {
      name += " *";
    } else if (type.chain[i] == Kind::kArray) {
      // One count is at hand, that of the outermost array, so deeper ones show empty brackets: int
      // [3][].
      suffix += "[" + (i == 0 ? std::to_string(type.count) : std::string()) + "]";
    } else if (type.chain[i] == Kind::kFunction) {
      suffix += "()";
    }
  }
  return suffix.empty() ? name : name + " " + suffix;
}

std::string CVariableText(const CVariable& variable) {
  std::string text = variable.name + " = ";
  if (variable.home == CVariable::Home::kNone) return text + "(not kept)";
  const CType& type = variable.type;
  if (const std::optional<std::int64_t> value = CVariableNumber(variable)) {
    if (type.kind == Kind::kPointer) return text + "0x" + Hex(static_cast<int>(*value & 0xFFFF), 4);
    text += std::to_string(*value);
    if (type.kind == Kind::kChar && *value >= 0x20 && *value < 0x7F) {
      text += " '" + std::string(1, static_cast<char>(*value)) + "'";
    }
    return text;
  }
  const std::vector<std::uint8_t> bytes = CVariableBytes(variable);
  const CStruct* fields = type.kind == Kind::kStruct ? Lines().Struct(type.structName) : nullptr;
  if (fields != nullptr) {
    for (std::size_t f = 0; f < fields->fields.size(); ++f) {
      const CField& field = fields->fields[f];
      text += (f == 0 ? "" : " ") + field.name + "=";
      for (int k = 0; k < field.type.size; ++k) {
        const std::size_t at = static_cast<std::size_t>(field.offset + k);
        // The bytes can stop short of the type, through the cap in Size or too few registers.
        if (at < bytes.size()) text += (k == 0 ? "" : " ") + Hex(bytes[at], 2);
      }
    }
    return text;
  }
  // Six bytes in three elements give two each: [0]=01 00 [1]=02 00 [2]=03 00. Testing the count
  // first also guards the division, and a size that does not divide evenly falls through to the
  // plain dump below.
  if (type.kind == Kind::kArray && type.count > 0 && type.size % type.count == 0) {
    const int each = type.size / type.count;
    for (int i = 0; i < type.count; ++i) {
      text += (i == 0 ? "[" : " [") + std::to_string(i) + "]=";
      for (int k = 0; k < each; ++k) {
        const std::size_t at = static_cast<std::size_t>(i * each + k);
        if (at < bytes.size()) text += (k == 0 ? "" : " ") + Hex(bytes[at], 2);
      }
    }
    return text;
  }
  for (std::size_t k = 0; k < bytes.size(); ++k) text += (k == 0 ? "" : " ") + Hex(bytes[k], 2);
  return text;
}
