// Addresses and numbers typed by a person.
//
// ParseAddress: 1 to 4 hexadecimal digits, upper or lower case, with an optional "0x" in
// front or "H" behind (C000, c000, 0xC000, 0C000H; leading zeros are allowed). Anything
// else, or a value above 0xFFFF, is not an address.
//
// ReadAddress: what an address box, --break and --disassemble accept: a hexadecimal address
// as above, a name of the symbol table, or a name with a hexadecimal offset added or taken
// away (GameLoop, GameLoop+11, rocks + 0x0A, Reset-1). Numbers in an address are hexadecimal,
// as every address the program shows is; 0x and H spell the same in an expression. A text
// that is both a name and hexadecimal digits (a label called BEEF) is the name.
//
// A source line of the line table (host/examine/LineTable.h) also serves: FILE:LINE (mul.c:8,
// crt0.s:12, FILE by its name or path as the table writes it) is the line's first address;
// a line several ranges make (a C for head) has the further starts in `also`. A line that
// made no code is refused with the nearest lines that did.
//
// ParseNumberText: a number as the assembler and expressions write it (host/debug/Expression.h).
//
// Callers: quorb-run --break and --disassemble, the debugger window's address boxes, the
// symbol-file reader, expressions.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class SymbolTable;

std::optional<int> ParseAddress(std::string_view text);

// The address, or nullopt and `error`: one line without the option's name, such as
// "unknown name 'Lives' (did you mean 'lives'?)" or "not a 16-bit hexadecimal address:
// '10000'".
struct AddressReading {
  std::optional<int> address;
  std::string error;
  std::vector<int> also = {};  // FILE:LINE: the starts of the line's further ranges
};
AddressReading ReadAddress(std::string_view text, const SymbolTable& names);
AddressReading ReadAddress(std::string_view text);  // with Symbols()

// FIRST-LAST, both ends included, each read as ReadAddress reads one; or one address alone
// (first == last). Where the whole reads as one address (Start-1, a name minus an offset) it
// is that address. `errorAt` is where in the text the error lies (0: the whole), for a column.
struct RangeReading {
  std::optional<int> first;
  int last = 0;
  std::string error;
  std::size_t errorAt = 0;
};
RangeReading ReadAddressRange(std::string_view text);  // with Symbols()

// Decimal digits (181), or hexadecimal digits after 0x or $ (0xB5, $b5) or before H with a
// decimal digit first (0B5H, 1fh). nullopt for anything else, or above 2^63 - 1.
std::optional<std::int64_t> ParseNumberText(std::string_view text);

// A number as the assembler reads it and the listing writes it: 0 to 9 as the digit,
// anything larger in hexadecimal with the H suffix and a leading 0 where the first digit is a
// letter (0FFH, 38H, 0C000H). For values 0 and up.
std::string AssemblerNumber(std::int64_t value);

// The address as 4 upper-case hex digits, after its preferred name when it has one:
// "GameLoop (C0B5)", "C0B6". With maxOffset, a name up to that far below also serves:
// "rocks+5 (B025)".
std::string AddressWithName(int address, int maxOffset = 0);

// The name of an address for a message or a listing, or "" when none is within maxOffset
// below it: "GameLoop", "rocks+5", "rocks+0AH" (offsets as the listing writes numbers).
std::string NameOfAddress(int address, int maxOffset = 0);

// The same from labels alone, for an instruction's address: "MoveRocksLoop+6"; "" for none.
std::string LabelOfAddress(int address, int maxOffset = 0);
