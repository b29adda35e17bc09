// The access-map dump: which addresses the code has read, written or both since the last
// reset, one character an address ("B" both, "R" read, "W" written, "." neither), 16 a line
// behind the line's first address ("C000: BBBR...........W"), 4,096 lines with CR LF ends,
// 98,304 bytes in all. The window's SaveData button and the headless runner both call it.
#pragma once

#include <string>

constexpr int kAccessMapLineCount = 4096;
constexpr int kAccessMapLineLength = 24;  // "C000: " + 16 characters + CR LF
constexpr int kAccessMapFileBytes = kAccessMapLineCount * kAccessMapLineLength;

// Line i of the dump, with its CR LF.
std::string AccessMapLine(int lineIndex);

// Creates or empties the file and writes the whole map. A failure to create or write it (a
// FIFO with no reader included: it fails at once) throws FileIoError after the file is
// closed; lines written before it stay in the file.
void SaveAccessMap(const std::string& fileName);
