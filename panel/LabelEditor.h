// Names of one's own in the debugger: added, renamed and removed from the listing's and the
// memory pane's context menus and with the console's `label`, kept in X.user.sym beside the
// program image (host/examine/UserSymbols.h), and every file's names read again after each
// change. ShowNamesChanged brings the debugger's panes up to date with the names as they now
// are; the watcher of the symbol files (panel/SymbolWatcher.h) calls it too.
#pragma once

#include <functional>
#include <string>

class QMenu;
class QWidget;

// The file names of one's own go to, for the images loaded (UserSymbolFileFor).
std::string OwnSymbolFile();

// A label of one's own for the address (-1 removes the name); "" when done, else why not.
std::string SetOwnLabel(const std::string& name, int address);
std::string RenameOwnLabel(const std::string& from, const std::string& to);

// "Add label...", and "Rename label..." and "Delete label" where the address has a label of
// one's own; each asks in a box over `parent` and says what went wrong there.
void AddLabelActions(QMenu& menu, QWidget* parent, int address);

// The listing, memory and the watch list take the names as they now are.
void ShowNamesChanged();
