// The C variables of the line table (host/examine/LineTable.h) at the machine's present
// state, as a C debugger shows them.
//
// Where a variable is read: a register-held one from its registers (the table lists them
// lowest byte first: [l,h] is HL, [e,d,l,h] a long in HLDE); a stack-held one from its frame,
// IX + offset, as SDCC's Z80 port lays a function out (PUSH IX, LD IX,0, ADD IX,SP: the
// parameters passed on the stack from IX+4 up, the locals and the spilled parameters below
// IX), so the frame is right once the function's first line has set IX up; a global or a
// static from its address. Memory is read as a debugger looks (no access map is marked).
//
// Values by type: char, short, int and long, signed or unsigned, sign-extended by the type
// (a signed char of 0FFH is -1); a pointer is the address it holds; a bit 0 or 1. Arrays and
// structs have no single value: their text is their bytes, with the element indices or the
// field names ([0]=01 [1]=02, x=05 00 y=02). A float's text is its bytes too.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct CVariable;

// The C variable that name means at this PC: a local or parameter of the C function whose
// addresses hold pc, else a global or file static; nullptr when none is so called.
const CVariable* FindCVariable(std::string_view name, int pc);
// Whether any function's local or any global has the name (an expression may use it).
bool IsCVariableName(std::string_view name);
// The function's locals and parameters, in the table's order, then the globals.
std::vector<const CVariable*> CVariablesInScope(int pc);

// The variable's bytes now, lowest address (or lowest byte) first; empty when it has no home.
std::vector<std::uint8_t> CVariableBytes(const CVariable& variable);
// Its value by type; nullopt for an array, a struct, a float or no home.
std::optional<std::int64_t> CVariableNumber(const CVariable& variable);
// Reads a number without allocating, for an expression's evaluation; false when the variable
// has no single value.
bool ReadCVariableNumber(const CVariable& variable, std::int64_t& value);
// "r = 12", "p = 0xBFF0 (unsigned char *)", "data = [0]=01 [1]=02 [2]=03", "b = (not kept)".
std::string CVariableText(const CVariable& variable);
// The type as C writes it: "unsigned char", "int *", "struct star", "char [4]".
std::string CTypeName(const CVariable& variable);
