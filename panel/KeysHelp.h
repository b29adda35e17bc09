// Every key of the window program, grouped by where it works, as --help, the manual page and
// the README list them. The window's actions carry the same keys and texts (a test holds them
// to this table), so a key changed in one place and not the other is caught.
#pragma once

#include <string>

struct KeyHelp {
  const char* keys;  // as the toolkit spells a shortcut ("Ctrl+Shift+S"), or a description
  const char* what;  // the action's own text where it is one
};

struct KeyGroup {
  const char* heading;  // "Keys in the debugger window:"
  const KeyHelp* keys;
  int count;
  bool actions;  // every entry is a shortcut of an action with that text
};

extern const KeyGroup kKeyGroups[];
extern const int kKeyGroupCount;

// The groups as --help prints them: each heading, then its keys indented, a blank line after
// each group.
std::string KeysHelpText();
