// The debugger's tools beyond its first panes: the watch list (panel/WatchListView.h) and the
// console (panel/DebugConsole.h) as panes of their own, tabbed with the pages below the code;
// Ctrl+Shift+Y to the console's command line from anywhere in the debugger; the memory pane's
// tools (panel/MemoryTools.h); the labels of one's own in the listing's context menu
// (panel/LabelEditor.h).
#pragma once

class QMenu;
class TDebuggerWindow;
class TDebugConsole;
class TForm1;
class TMemoryTools;
class TWatchListView;

void AddDebuggerTools(TDebuggerWindow& debugger, TForm1& form);

enum class DebuggerToolsRefresh {
  kRunning,  // the refresh timer, the machine running or not: values read again
  kStop,     // the machine came to rest: the values later ones are compared with
  kMemory,   // memory was written from a tool: the panes read it again
  kNames,    // the names changed: the listing, memory and the watches take them
};
void RefreshDebuggerTools(TDebuggerWindow& debugger, DebuggerToolsRefresh why);

// The listing's context menu for the line of this address: the labels of one's own.
void AddListingLabelActions(TDebuggerWindow& debugger, QMenu& menu, int address);

// Ctrl+Shift+Y: the console's pane shown, its command line given the focus.
void FocusConsole(TDebuggerWindow& debugger);

TWatchListView* WatchListOf(const TDebuggerWindow& debugger);
TDebugConsole* ConsoleOf(const TDebuggerWindow& debugger);
TMemoryTools* MemoryToolsOf(const TDebuggerWindow& debugger);
