/*
 * Holds the key tables as constant data and renders them as plain text. Each array lists one
 * group's keys, Group ties an array to its heading and length, and KeysHelpText walks kKeyGroups
 * in order. A new row in an array reaches the text by itself, while a new array also needs its own
 * line in kKeyGroups.
 */
#include "panel/KeysHelp.h"

namespace {

// Also in the game view, which takes on every shortcut of the main window.
constexpr KeyHelp kMainWindow[] = {
    {"F5", "Run / Wait"},
    {"F11", "Step"},
    {"F10", "Step over"},
    {"Shift+F11", "Step out"},
    {"Ctrl+R", "Reset"},
    {"Ctrl+Shift+S", "Save screenshot..."},
    {"Ctrl+Shift+C", "Copy screen as text"},
    {"Ctrl+D", "Debugger..."},
    {"Ctrl+S", "Save snapshot..."},
    {"Ctrl+O", "Load snapshot..."},
    {"F2", "Quick save snapshot"},
    {"F3", "Quick load snapshot"},
    {"Ctrl+Shift+O", "Open firmware and program..."},
    {"Ctrl+F", "Game view"},
    {"Alt+Enter", "Game view, full screen"},
};

// These rows describe keys that are held or typed, not shortcuts of actions, so their group passes
// false for actions.
constexpr KeyHelp kPlay[] = {
    {"Left, Right", "hold the Left or Right switch; letting go types L or R"},
    {"Space, Up", "hold Fire; letting go types a space"},
    {"other keys", "letters, digits and signs are typed to the machine"},
    {"Backspace", "hold to rewind: the game runs backwards, drawn as it goes"},
};

constexpr KeyHelp kGameView[] = {
    {"Esc", "Leave the game view"},
};

constexpr KeyHelp kDebugger[] = {
    {"F5", "Run / Wait"},
    {"F11", "Step into"},
    {"F10", "Step over"},
    {"Shift+F11", "Step out"},
    {"Ctrl+F10", "Run to cursor"},
    {"F4", "Run to cursor"},
    {"F9", "Toggle breakpoint"},
    {"Ctrl+Shift+F10", "Set PC here"},
    {"Ctrl+G", "Go to"},
    {"Ctrl+W", "Close"},
    {"Esc", "Close"},
    {"Ctrl+Shift+F11", "Step back"},
    {"Ctrl+Shift+F5", "Run backwards"},
    {"Ctrl+Shift+Y", "Console"},
};

// Taking the array by reference lets N be deduced, so the count follows the table when rows come
// or go.
template <int N>
constexpr KeyGroup Group(const char* heading, const KeyHelp (&keys)[N], bool actions) {
  return {heading, keys, N, actions};
}

}  // namespace

const KeyGroup kKeyGroups[] = {
    Group("Keys in the main window and the game view:", kMainWindow, true),
    Group("Keys while the display or the game view has the keyboard:", kPlay, false),
    Group("Keys in the game view:", kGameView, true),
    Group("Keys in the debugger window:", kDebugger, true),
};
const int kKeyGroupCount = sizeof kKeyGroups / sizeof kKeyGroups[0];

std::string KeysHelpText() {
  constexpr std::size_t kKeyColumn = 19;
  std::string text;
  for (int g = 0; g < kKeyGroupCount; ++g) {
    const KeyGroup& group = kKeyGroups[g];
    text += group.heading;
    text += '\n';
    for (int k = 0; k < group.count; ++k) {
      std::string line = std::string("  ") + group.keys[k].keys;
      // Pads to column 19: "  F5" has 4 characters and gets 15 spaces. A line already 19 or longer
      // gets two spaces, so key and description never touch.
      line += line.size() < kKeyColumn ? std::string(kKeyColumn - line.size(), ' ') : "  ";
      text += line + group.keys[k].what + '\n';
    }
    text += '\n';
  }
  return text;
}
