// The memory pane's and the console's tools over all 64 KiB: finding bytes or text, filling a
// range with one byte and copying a range elsewhere. Bytes are read as a debugger looks
// (DebugPeekByte: no access map); writes go through the caller's `write`, which in the window
// is the journalled edit (EditMemoryByte, host/travel/Journal.h), so time travel keeps them.
//
// What is searched for, as a person types it: bytes in hexadecimal, one or two digits each,
// apart (3E 01 or 3e 1), or a text between double quotes ("GAME OVER") for its characters'
// codes; in a text \" is a quote and \\ a backslash.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

using MemoryWrite = void (*)(int address, int value);

// The bytes, or what is wrong ("not a byte: 'XYZ' (00 to FF)", "the text has no closing '\"'").
std::variant<std::vector<std::uint8_t>, std::string> ParseFindPattern(std::string_view text);

// One byte in hexadecimal, one or two digits; nullopt for anything else.
std::optional<int> ParseHexByte(std::string_view text);

// Where the bytes next stand wholly within first..last, searching from `from` forward (or
// backward) and going round the range's end once; nullopt when they are nowhere in it.
std::optional<int> FindInMemory(const std::vector<std::uint8_t>& bytes, int first, int last,
                                int from, bool forward);
// Every place, in address order.
std::vector<int> FindAllInMemory(const std::vector<std::uint8_t>& bytes, int first, int last);

void FillMemory(int first, int last, int value, MemoryWrite write);
// The bytes of first..last to `to` onwards, as they stood before the copy (so overlapping
// ranges copy whole). "" when done, else why not: a copy that would run past FFFF.
std::string CopyMemory(int first, int last, int to, MemoryWrite write);
// The bytes at `at` onwards; "" when done, else why not (they would run past FFFF).
std::string WriteBytes(int at, const std::vector<std::uint8_t>& bytes, MemoryWrite write);
// The bytes of first..last.
std::string ReadMemoryRange(int first, int last);
