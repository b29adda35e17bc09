/*
 * Keeps a list of labels in step with the text of a symbol file. The caller owns the list: setting
 * and renaming check the new name against it and the shared Symbols() table, then change it in
 * place. Nothing here writes the file or updates that table, so the caller saves UserSymbolText
 * and loads the names again.
 */
#include "host/examine/UserSymbols.h"

#include <sys/stat.h>

#include <algorithm>

#include "host/examine/AddressText.h"
#include "host/examine/SymbolFile.h"
#include "machine/HostPath.h"

std::string UserSymbolFileBeside(const std::string& imageFileName) {
  const std::string sym = SymbolFileBeside(imageFileName);
  if (sym.empty()) return "";
  // Cuts the four characters of ".sym": ".\code.sym" becomes ".\code.user.sym".
  return sym.substr(0, sym.size() - 4) + ".user.sym";
}

std::string UserSymbolFileFor(const std::string& firmwareFileName,
                              const std::string& programFileName) {
  return UserSymbolFileBeside(programFileName.empty() ? firmwareFileName : programFileName);
}

std::string UserSymbolText(const std::vector<Symbol>& names) {
  std::string text = "; Labels given in the Quorb debugger\n";
  for (const Symbol& symbol : names) {
    text += symbol.name + "\tEQU\t" + AssemblerNumber(symbol.value) + "\n";
  }
  return text;
}

namespace {

// The iterator points into own, so adding or erasing an entry invalidates it.
auto Named(std::vector<Symbol>& own, std::string_view name) {
  return std::find_if(own.begin(), own.end(), [name](const Symbol& s) { return s.name == name; });
}

}  // namespace

std::string UserLabelNameError(std::string_view name, int address, const std::vector<Symbol>& own) {
  const std::string quoted = "'" + std::string(name) + "'";
  if (!IsName(name)) return "not a name as the assembler spells one: " + quoted;
  if (IsReservedName(name)) return quoted + " is a register's name";
  // A name in own is exempt from the clash below, since Symbols() may still hold its old address:
  // moving one from C000 to C0B5 must pass.
  const bool ownName =
      std::any_of(own.begin(), own.end(), [name](const Symbol& s) { return s.name == name; });
  const Symbol* known = Symbols().Find(name);
  if (known != nullptr && !ownName && known->value != address) {
    return quoted + " already names " + AddressWithName(known->value);
  }
  return "";
}

std::string SetUserLabel(std::vector<Symbol>& own, std::string_view name, int address) {
  if (std::string error = UserLabelNameError(name, address, own); !error.empty()) return error;
  const auto found = Named(own, name);
  if (found != own.end()) {
    found->value = address;
  } else {
    own.push_back({std::string(name), address, true});
  }
  return "";
}

std::string RenameUserLabel(std::vector<Symbol>& own, std::string_view from, std::string_view to) {
  const auto found = Named(own, from);
  if (found == own.end()) return "'" + std::string(from) + "' is no label of one's own";
  if (from == to) return "";
  // Checked here because UserLabelNameError lets names in own through, and two entries would then
  // share one name.
  if (Named(own, to) != own.end()) return "'" + std::string(to) + "' is a label already";
  if (std::string error = UserLabelNameError(to, found->value, own); !error.empty()) return error;
  found->name = std::string(to);
  return "";
}

bool RemoveUserLabel(std::vector<Symbol>& own, std::string_view name) {
  const auto found = Named(own, name);
  if (found == own.end()) return false;
  own.erase(found);
  return true;
}

std::vector<Symbol> ReadUserSymbols(const std::string& fileName,
                                    std::vector<std::string>* warnings) {
  struct stat info {};
  // A missing file is normal, so it returns before the reader and gives no warning.
  if (fileName.empty() || ::stat(HostPath(fileName).c_str(), &info) != 0) return {};
  SymbolTable table;
  std::vector<std::string> read = ReadSymbolFile(fileName, table);
  if (warnings != nullptr) warnings->insert(warnings->end(), read.begin(), read.end());
  std::vector<Symbol> names = table.All();
  // The reader may take a name in capitals for a constant; here each one is a label.
  for (Symbol& symbol : names) symbol.label = true;
  return names;
}
