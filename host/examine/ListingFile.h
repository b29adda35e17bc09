// Reading z80asm's listing (X.lst, written by `z80asm --list=X.lst`) into the line table
// (host/examine/LineTable.h).
//
// The listing gives each source line after the address it was assembled at and the bytes it
// made, padded with tabs to the 24th column ("c00d cd 06 c0\t\tloop:\tcall twice "; a space is
// added at the end). "# File prog.asm" starts a file; an include's lines follow its include
// line and end at "# End of file sub.inc"; a macro's lines follow the line that uses it, up to
// "# End of macro NAME", and are that line's code. A line with bytes ("..": a text; "00...":
// reserved space) starts a record. The source text comes with it, so the file need not be
// found. A line that cannot be read is warned of (host/examine/FileWarnings.h).
#pragma once

#include <string>
#include <string_view>
#include <vector>

class LineTable;

// Adds the text's records and source lines to the table (Finish is left to the caller);
// returns the warnings.
std::vector<std::string> ReadListingText(std::string_view text, const std::string& fileName,
                                         LineTable& table);
