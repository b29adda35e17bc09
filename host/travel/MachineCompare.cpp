/*
 * Walks the machine's parts in table order and returns at the first that differs, so a processor
 * field is named before anything in a later part.
 */
#include "host/travel/MachineCompare.h"

#include <cstring>

#include "host/files/CpuFields.h"
#include "host/files/MachineParts.h"
#include "machine/HexText.h"

namespace {

// Enough hex digits for the part's last index: "memory[C0B5]", "videoCells[041]".
int IndexDigits(std::size_t count) {
  // The count must be at least 1, since count - 1 would wrap at 0. A count of 65536 gives FFFF,
  // hence 4 digits.
  int digits = 1;
  while ((count - 1) >> (4 * digits) != 0) ++digits;
  return digits;
}

}  // namespace

std::string FirstDifference(const MachineSnapshot& x, const MachineSnapshot& y) {
  for (const MachinePart& part : kMachineParts) {
    switch (part.shape) {
      case PartShape::kCpuRecord:
        for (const CpuField& field : kCpuFields) {
          if (FieldValue(x.cpu, field) != FieldValue(y.cpu, field)) return field.name;
        }
        break;
      case PartShape::kArray: {
        const std::uint8_t* a = HeldBytes(part, x);
        const std::uint8_t* b = HeldBytes(part, y);
        // Comparing the bytes whole first spares equal arrays the element by element search.
        if (std::memcmp(a, b, PartBytes(part)) == 0) break;
        for (std::size_t n = 0; n < part.count; ++n) {
          if (Element(part, a, n) == Element(part, b, n)) continue;
          // A lone number is named without an index.
          if (part.count == 1) return part.name;
          return std::string(part.name) + "[" +
                 HexText(static_cast<int>(n), IndexDigits(part.count)) + "]";
        }
        break;
      }
      case PartShape::kText:
        if (HeldText(part, x) != HeldText(part, y)) return part.name;
        break;
    }
  }
  return "";
}
