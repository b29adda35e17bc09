// A count as the debugger's panes show it (T-states, ticks, calls, instructions): grouped in
// thousands as the system's locale writes numbers ("3,690,122").
#pragma once

#include <QLocale>
#include <QString>
#include <cstdint>

inline QString CountText(std::uint64_t value) {
  return QLocale::system().toString(static_cast<qulonglong>(value));
}
