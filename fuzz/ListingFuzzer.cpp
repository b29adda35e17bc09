// Fuzz target: z80asm's listing (host/examine/ListingFile.h). The input is the listing, read
// into the line table; then the table is checked as fuzz/LineTableCheck.h says. Nothing may
// crash or read out of bounds.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "LineTableCheck.h"
#include "host/examine/ListingFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  Lines().Clear();
  (void)ReadListingText(text, "fuzz.lst", Lines());
  CheckLineTable();
  return 0;
}
