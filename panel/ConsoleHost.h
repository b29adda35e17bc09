// What the console's commands (host/debug/ConsoleCommand.h) do in the window: run the machine
// through the debugger's own actions (Run, Step into, Step over, Step out, Step back, and
// RunUntil for `go ADDR`), write memory as the memory view does (EditMemoryByte, then the
// display and the panes follow), save a range where an output may go (never over an input:
// panel/FileNameBoxes.h), and give names of one's own (panel/LabelEditor.h).
#pragma once

#include "host/debug/ConsoleCommand.h"

class TForm1;

ConsoleHost WindowConsoleHost(TForm1& form);

// The console's command run in the window, its answer lines in the debugger's log after the
// command itself ("> fill C000-C0FF 00"); returns the answer.
std::vector<std::string> RunWindowCommand(TForm1& form, const std::string& line);
