// The first difference between two machines, named as a person debugging would name it: a
// processor field ("pc"), "tStateTotal", "memory[C0B5]", "videoCells[041]", "readMap[0C00]",
// "writeMap[B006]" or "keyQueue"; "" when the machines are the same. The host parts of the
// snapshots (slider, run state, names) are not compared.
#pragma once

#include <string>

#include "host/files/Snapshot.h"

std::string FirstDifference(const MachineSnapshot& x, const MachineSnapshot& y);
