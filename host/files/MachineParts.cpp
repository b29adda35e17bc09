// The machine's parts: the one table of host/files/MachineParts.h.
#include "host/files/MachineParts.h"

#include <bit>

#include "core/CpuState.h"
#include "host/files/Snapshot.h"
#include "machine/MemoryBus.h"

// The parts are copied byte for byte and their elements read little-endian.
static_assert(std::endian::native == std::endian::little);

// Row order is the file layout: the codec writes and reads the parts in this sequence, so moving a
// row changes the format. The key queue's length varies, and standing last it leaves the offset of
// each part before it fixed. A part takes count * width bytes. Display cells are 2 bytes with a
// maximum of 511, so the bytes FF 01 read as 511 and pass, while 00 02 reads as 512 and is
// refused.
const MachinePart kMachineParts[kMachinePartCount] = {
    {"cpu", "the processor record", "the processor record", PartShape::kCpuRecord, 1,
     sizeof(CpuRecord), 0, true, &CpuState, [](MachineSnapshot& s) -> void* { return &s.cpu; }},
    {"tStateTotal", "tStateTotal", "tStateTotal", PartShape::kArray, 1, 4, 0xFFFFFFFF, true,
     &tStateTotal, [](MachineSnapshot& s) -> void* { return &s.tStateTotal; }},
    {"memory", "the memory image", "memory", PartShape::kArray, sizeof memory, 1, 0xFF, false,
     memory, [](MachineSnapshot& s) -> void* { return s.memory; }},
    {"videoCells", "the display cells", "the display cells", PartShape::kArray, kVideoCellCount, 2,
     511, false, videoCells, [](MachineSnapshot& s) -> void* { return s.videoCells; }},
    {"readMap", "the read map", "the read map", PartShape::kArray, sizeof readMap, 1, 1, false,
     readMap, [](MachineSnapshot& s) -> void* { return s.readMap; }},
    {"writeMap", "the write map", "the write map", PartShape::kArray, sizeof writeMap, 1, 1, false,
     writeMap, [](MachineSnapshot& s) -> void* { return s.writeMap; }},
    {"keyQueue", "the key queue", "the key queue", PartShape::kText, 1, 1, kMaxSnapshotKeyQueue,
     true, &keyQueue, [](MachineSnapshot& s) -> void* { return &s.keyQueue; }},
};

// Each part is as large in a snapshot as in the machine.
static_assert(sizeof(MachineSnapshot::cpu) == sizeof CpuState);
static_assert(sizeof(MachineSnapshot::tStateTotal) == sizeof tStateTotal);
static_assert(sizeof(MachineSnapshot::memory) == sizeof memory);
// This row's size comes from kVideoCellCount * 2, not from sizeof the live array. Equality here
// ties both arrays to it, so the memcpy in capture and restore cannot overrun either.
static_assert(sizeof(MachineSnapshot::videoCells) == sizeof videoCells);
static_assert(sizeof(MachineSnapshot::readMap) == sizeof readMap);
static_assert(sizeof(MachineSnapshot::writeMap) == sizeof writeMap);
