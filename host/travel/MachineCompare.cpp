#include "host/travel/MachineCompare.h"

#include "host/files/CpuFields.h"
#include "machine/HexText.h"

namespace {

template <typename T>
int FirstOther(const T* x, const T* y, int count) {
  for (int n = 0; n < count; ++n) {
    if (x[n] != y[n]) return n;
  }
  return -1;
}

std::string Indexed(const char* name, int index, int digits) {
  return std::string(name) + "[" + HexText(index, digits) + "]";
}

}  // namespace

std::string FirstDifference(const MachineSnapshot& x, const MachineSnapshot& y) {
  for (const CpuField& field : kCpuFields) {
    if (FieldValue(x.cpu, field) != FieldValue(y.cpu, field)) return field.name;
  }
  if (x.tStateTotal != y.tStateTotal) return "tStateTotal";
  if (const int n = FirstOther(x.memory, y.memory, 0x10000); n >= 0) {
    return Indexed("memory", n, 4);
  }
  if (const int n = FirstOther(x.videoCells, y.videoCells, kVideoCellCount); n >= 0) {
    return Indexed("videoCells", n, 3);
  }
  if (const int n = FirstOther(x.readMap, y.readMap, 0x10000); n >= 0) {
    return Indexed("readMap", n, 4);
  }
  if (const int n = FirstOther(x.writeMap, y.writeMap, 0x10000); n >= 0) {
    return Indexed("writeMap", n, 4);
  }
  if (x.keyQueue != y.keyQueue) return "keyQueue";
  return "";
}
