// Addresses typed by a person: 1 to 4 hexadecimal digits, upper or lower case, with an
// optional "0x" in front or "H" behind (C000, c000, 0xC000, 0C000H; leading zeros are
// allowed). Anything else, or a value above 0xFFFF, is not an address.
// Callers: quorb-run --break and --disassemble, the debugger window's address boxes.
#pragma once

#include <optional>
#include <string_view>

std::optional<int> ParseAddress(std::string_view text);
