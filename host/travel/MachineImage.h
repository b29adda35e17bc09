// The whole machine as one block of bytes in memory, and the difference of the live machine
// from such a block, compressed: the keyframes of the history (host/travel/History.h).
//
// The block holds what a snapshot holds of the machine, its parts as host/files/MachineParts.h
// lists them: the processor record, tStateTotal, memory with the switch latches, the display
// cells, both access maps, and beside the block the key queue. Its
// layout is this program's own and never leaves memory (files keep the snapshot format).
//
// A difference names the 256-byte pages that changed and holds each one exclusive-or the
// base's bytes (so a byte that did not change is a zero), then the key queue whole, all
// compressed with zlib at its fastest. A difference from the all-zero machine is a full
// keyframe; one from the previous keyframe costs a pass over the machine's 200 KB and the
// compression of what changed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "host/files/MachineParts.h"

class MachineImage {
 public:
  MachineImage();  // the all-zero machine, with an empty key queue

  // The live machine's difference from this image (from the all-zero machine with
  // `fromZero`), compressed; this image then holds the live machine.
  std::string TakeDifference(bool fromZero);
  // Applies a difference taken from this image (for one taken from zero: after Clear).
  void Apply(const std::string& difference);
  void Clear();

  void Capture();        // this image := the live machine
  void Restore() const;  // the live machine := this image

  static std::size_t Bytes();  // what one image takes in memory, the key queue aside

 private:
  std::unique_ptr<std::uint8_t[]> bytes_;
  std::string texts_[kMachinePartCount];  // the text parts (the key queue), by part
};
