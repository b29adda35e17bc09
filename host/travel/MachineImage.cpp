/*
 * Copies the live machine to and from one block of bytes, and makes and applies compressed
 * differences between the two. A table of pages, built once from the machine's parts, ties each
 * stretch of the block to its live bytes, and every operation walks that one table, so offsets and
 * map bits agree. TakeDifference leaves the image equal to the live machine, so successive calls
 * make a chain; Apply rebuilds a moment when it is given the same differences in the same order.
 * Texts vary in length and are kept beside the block.
 */
#include "host/travel/MachineImage.h"

#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "host/files/MachineParts.h"
#include "machine/MemoryBus.h"

namespace {

constexpr std::size_t kPageBytes = 256;

struct Page {
  std::uint8_t* live;
  std::size_t offset;  // in the image
  std::size_t size;
};

// Built at the first call and kept. A page's index here is also its bit in a difference's map, so
// the order must not change while differences are held.
const std::vector<Page>& Pages() {
  static const std::vector<Page> pages = [] {
    std::vector<Page> list;
    std::size_t offset = 0;
    // Each part of fixed size is paged on its own, so that no page straddles two.
    for (const MachinePart& part : kMachineParts) {
      if (part.shape == PartShape::kText) continue;
      // A part's last page may be short: 600 bytes make pages of 256, 256 and 88.
      for (std::size_t at = 0; at < PartBytes(part); at += kPageBytes) {
        const std::size_t size = std::min(kPageBytes, PartBytes(part) - at);
        list.push_back({LiveBytes(part) + at, offset, size});
        offset += size;
      }
    }
    return list;
  }();
  return pages;
}

std::size_t FixedBytes() {
  const Page& last = Pages().back();
  return last.offset + last.size;
}

// Rounded up to whole bytes: 9 pages take 2.
std::size_t MapBytes() {
  return (Pages().size() + 7) / 8;
}

bool AllZero(const std::uint8_t* bytes, std::size_t size) {
  for (std::size_t n = 0; n < size; ++n) {
    if (bytes[n] != 0) return false;
  }
  return true;
}

void PutU32(std::string& out, std::uint32_t v) {
  for (int k = 0; k < 4; ++k) out.push_back(static_cast<char>(v >> (8 * k)));
}

// The top byte is widened before its shift, because as an int a value of 80 hex or more would run
// into the sign bit.
std::uint32_t GetU32(const unsigned char* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

}  // namespace

// The trailing parentheses zero the block.
MachineImage::MachineImage() : bytes_(new std::uint8_t[FixedBytes()]()) {}

std::size_t MachineImage::Bytes() {
  return FixedBytes();
}

void MachineImage::Clear() {
  std::memset(bytes_.get(), 0, FixedBytes());
  for (std::string& text : texts_) text.clear();
}

void MachineImage::Capture() {
  for (const Page& page : Pages()) std::memcpy(bytes_.get() + page.offset, page.live, page.size);
  for (std::size_t p = 0; p < kMachinePartCount; ++p) {
    if (kMachineParts[p].shape == PartShape::kText) texts_[p] = LiveText(kMachineParts[p]);
  }
}

void MachineImage::Restore() const {
  for (const Page& page : Pages()) std::memcpy(page.live, bytes_.get() + page.offset, page.size);
  for (std::size_t p = 0; p < kMachinePartCount; ++p) {
    if (kMachineParts[p].shape == PartShape::kText) LiveText(kMachineParts[p]) = texts_[p];
  }
}

// Uncompressed: the page map (a bit a page, page 0 in bit 0 of the first byte), the changed
// pages exclusive-or their base, each text part's length and bytes (the key queue's). Stored: that
// length, then the zlib stream.
std::string MachineImage::TakeDifference(bool fromZero) {
  const std::vector<Page>& pages = Pages();
  std::string raw(MapBytes(), '\0');
  raw.reserve(MapBytes() + 4096);
  for (std::size_t p = 0; p < pages.size(); ++p) {
    const Page& page = pages[p];
    std::uint8_t* mine = bytes_.get() + page.offset;
    const bool same = std::memcmp(mine, page.live, page.size) == 0;
    // From zero, a page is left out when the live bytes are zero, even if this image's are not;
    // the image must then still be brought up to date.
    if (fromZero ? AllZero(page.live, page.size) : same) {
      if (!same) std::memcpy(mine, page.live, page.size);
      continue;
    }
    raw[p / 8] = static_cast<char>(raw[p / 8] | (1 << (p % 8)));
    const std::size_t at = raw.size();
    raw.resize(at + page.size);
    char* out = raw.data() + at;
    for (std::size_t n = 0; n < page.size; ++n) {
      // Exclusive-or undoes itself: base 5A and live 5B store 01, and Apply gets 5B from 5A and
      // 01.
      out[n] = static_cast<char>(fromZero ? page.live[n] : page.live[n] ^ mine[n]);
    }
    // After the loop above, which still needs the old bytes as its base.
    std::memcpy(mine, page.live, page.size);
  }
  for (std::size_t p = 0; p < kMachinePartCount; ++p) {
    if (kMachineParts[p].shape != PartShape::kText) continue;
    const std::string& text = LiveText(kMachineParts[p]);
    PutU32(raw, static_cast<std::uint32_t>(text.size()));
    raw += text;
    texts_[p] = text;
  }

  // Going in, packed is the room there is; compress2 sets it to the length used, to which the
  // string is then cut.
  uLongf packed = compressBound(static_cast<uLong>(raw.size()));
  std::string out;
  PutU32(out, static_cast<std::uint32_t>(raw.size()));
  out.resize(4 + packed);
  if (compress2(reinterpret_cast<Bytef*>(out.data() + 4), &packed,
                reinterpret_cast<const Bytef*>(raw.data()), static_cast<uLong>(raw.size()),
                Z_BEST_SPEED) != Z_OK) {
    std::abort();  // only a lack of memory fails here
  }
  out.resize(4 + packed);
  out.shrink_to_fit();
  return out;
}

// The image must hold the very base the difference was taken from. For one taken from zero that
// means a cleared image, because pages absent from the map are left as they stand.
void MachineImage::Apply(const std::string& difference) {
  const auto* in = reinterpret_cast<const unsigned char*>(difference.data());
  std::string raw(GetU32(in), '\0');
  uLongf size = static_cast<uLongf>(raw.size());
  if (uncompress(reinterpret_cast<Bytef*>(raw.data()), &size, in + 4,
                 static_cast<uLong>(difference.size() - 4)) != Z_OK ||
      size != raw.size()) {
    std::abort();  // made by TakeDifference in this process: never damaged
  }
  const std::vector<Page>& pages = Pages();
  // The pages' bytes begin right after the map and lie packed in page order, so `at` moves on only
  // for a page whose bit is set.
  std::size_t at = MapBytes();
  for (std::size_t p = 0; p < pages.size(); ++p) {
    if (!((static_cast<unsigned char>(raw[p / 8]) >> (p % 8)) & 1)) continue;
    std::uint8_t* mine = bytes_.get() + pages[p].offset;
    for (std::size_t n = 0; n < pages[p].size; ++n) {
      mine[n] = static_cast<std::uint8_t>(mine[n] ^ static_cast<unsigned char>(raw[at + n]));
    }
    at += pages[p].size;
  }
  for (std::size_t p = 0; p < kMachinePartCount; ++p) {
    if (kMachineParts[p].shape != PartShape::kText) continue;
    const std::uint32_t length = GetU32(reinterpret_cast<const unsigned char*>(raw.data()) + at);
    texts_[p].assign(raw, at + 4, length);
    at += 4 + length;
  }
}
