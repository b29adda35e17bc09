// The reference core of the throughput benchmarks: Debian's libz80ex, a separately
// maintained Z80 interpreter, running the same images on a plain 64 KiB memory (no access
// maps, no display windows, every port reads 0) through its callback interface.
//
// Used only by the benchmark programs, and only where CMake found the library
// (QUORB_HAVE_Z80EX). One machine for the whole process; not thread-safe.
#pragma once

#include <cstdint>
#include <string>

// Fresh processor and memory, the image loaded at 0x0000 (read through LoadImageFile, so
// its rules apply). Returns false when the core cannot be created.
bool ReferenceLoad(const std::string& imageFile);

// Runs whole instructions until the T-states counted reach budget; returns that count.
std::int64_t ReferenceExecute(std::int32_t budget);

// The reference machine's 64 KiB memory.
const std::uint8_t* ReferenceMemory();
