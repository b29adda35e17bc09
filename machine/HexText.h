// Numbers as every text of the machine and its hosts shows them: upper-case hexadecimal with
// leading zeros and no prefix, 2 digits for a byte, 4 for a word or an address. The access-map
// dump, the register boxes, the listing, quorb-run's messages and the debugger's views all
// write numbers through this.
#pragma once

#include <string>

// The low `digits` hexadecimal digits of value (1 to 8): HexText(0x1F, 4) gives "001F",
// HexText(0xABCDE, 4) gives "BCDE".
std::string HexText(int value, int digits);
