// What the line-table fuzz targets check once a reader has filled Lines(): every record's
// line is found again by FILE:LINE with its address among the line's starts, every address
// a record holds maps back to a record that holds it, and the variables' texts and values
// read without fault whatever the registers point at.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "FuzzCheck.h"
#include "core/CpuState.h"
#include "host/examine/AddressText.h"
#include "host/examine/CVariables.h"
#include "host/examine/LineTable.h"

inline void CheckLineTable() {
  LineTable& table = Lines();
  table.Finish();
  for (const LineRecord& record : table.Records()) {
    Check(record.file >= 0 && static_cast<std::size_t>(record.file) < table.Files().size());
    Check(record.end >= record.address);
    if (record.end > record.address) {
      const LineRecord* at = table.At(record.address, record.kind);
      Check(at != nullptr && at->address <= record.address && record.address < at->end);
    }
    std::string name = table.Files()[record.file].name;
    // FILE:LINE reads the name without the blanks round it.
    while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.pop_back();
    while (!name.empty() && (name.front() == ' ' || name.front() == '\t')) name.erase(0, 1);
    const std::vector<int> starts = table.AddressesOf(record.file, record.line);
    Check(std::find(starts.begin(), starts.end(), record.address) != starts.end());
    (void)SourceLinesAt(record.address);
    (void)SourceLineOf(record.address);
    // A name with a colon of its own is not one FILE:LINE can give.
    if (name.find(':') == std::string::npos && !name.empty()) {
      const AddressReading reading = ReadAddress(name + ":" + std::to_string(record.line));
      if (reading.address && table.FindFile(name) == record.file) {
        Check(*reading.address <= record.address);
      }
    }
  }
  for (const CFunction& function : table.Functions()) {
    if (function.start >= 0) Check(function.end > function.start);
  }
  for (const CVariable& variable : table.Variables()) {
    const std::string text = CVariableText(variable);
    Check(text.rfind(variable.name + " = ", 0) == 0);
    (void)CVariableNumber(variable);
    (void)CTypeName(variable);
    Check(CVariableBytes(variable).size() <= 4096);
  }
  (void)CVariablesInScope(CpuState.pc);
}
