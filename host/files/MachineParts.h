// The machine's parts, each once: everything its future depends on, in the order the snapshot
// file holds them. The snapshot's capture, restore and codec, the history's keyframes, the
// comparison of two machines, the movie's check and the journal's watch for changes made
// from outside all walk this table, so a new part of the machine is one more row here.
//
// A part is the processor record (its fields are host/files/CpuFields.h's), an array of
// `count` little-endian elements of `width` bytes each (a lone number is an array of one),
// or the key queue, a text of any length. Each lives in the live machine and in a
// MachineSnapshot; `maximum` is the largest element the machine ever holds (a file's value
// past it is refused). `watched` marks what a host changes between runs without saying so
// (a register edited, the speed display clearing tStateTotal, keys typed): the journal
// compares those after every run. The switch latches, the one part of memory a host
// overwrites unannounced, are the journal's own to watch.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct MachineSnapshot;

enum class PartShape : std::uint8_t { kCpuRecord, kArray, kText };

struct MachinePart {
  const char* name;       // as a comparison names it: "memory" (then "memory[C0B5]"), "pc" for cpu
  const char* noun;       // as a file's messages name it: "the memory image"
  const char* shortNoun;  // as a check's difference names it: "memory differs from ..."
  PartShape shape;
  std::size_t count;                // elements (kCpuRecord, kText: 1)
  std::size_t width;                // bytes an element (kCpuRecord: the record's size; kText: 1)
  std::uint32_t maximum;            // the largest element; 0xFFFFFFFF: any value
  bool watched;                     // compared by the journal after every run
  void* live;                       // the part in the live machine
  void* (*held)(MachineSnapshot&);  // the part in a snapshot
};

extern const MachinePart kMachineParts[7];
constexpr std::size_t kMachinePartCount = 7;

// A part's bytes in the live machine and in a snapshot (arrays and the processor record).
inline std::size_t PartBytes(const MachinePart& part) {
  return part.count * part.width;
}
inline std::uint8_t* LiveBytes(const MachinePart& part) {
  return static_cast<std::uint8_t*>(part.live);
}
inline std::uint8_t* HeldBytes(const MachinePart& part, MachineSnapshot& s) {
  return static_cast<std::uint8_t*>(part.held(s));
}
inline const std::uint8_t* HeldBytes(const MachinePart& part, const MachineSnapshot& s) {
  return static_cast<const std::uint8_t*>(part.held(const_cast<MachineSnapshot&>(s)));
}
// The key queue's text, live and in a snapshot.
inline std::string& LiveText(const MachinePart& part) {
  return *static_cast<std::string*>(part.live);
}
inline const std::string& HeldText(const MachinePart& part, const MachineSnapshot& s) {
  return *static_cast<const std::string*>(part.held(const_cast<MachineSnapshot&>(s)));
}
inline std::string& HeldText(const MachinePart& part, MachineSnapshot& s) {
  return *static_cast<std::string*>(part.held(s));
}

// Whether every value of an element's width is one the machine holds: nothing to check.
inline bool TakesAnyValue(const MachinePart& part) {
  return part.maximum >= (std::uint64_t{1} << (8 * part.width)) - 1;
}

// Element n of an array part as a number (its bytes are in the host's order, little-endian).
inline std::uint32_t Element(const MachinePart& part, const std::uint8_t* bytes, std::size_t n) {
  std::uint32_t value = 0;
  for (std::size_t k = part.width; k-- > 0;) value = value << 8 | bytes[n * part.width + k];
  return value;
}
