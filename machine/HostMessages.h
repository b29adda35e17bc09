// The seam through which the machine and the processor tell the operator something: a
// missing image file, an opcode that a page does not know. The window installs a hook that
// shows a modal box (caption "Quorb", one OK button) and returns when it is closed; the
// headless runner installs one that prints a line. With no hook installed nothing is shown.
#pragma once

#include <string>

using MessageHook = void (*)(const std::string& text);

extern MessageHook messageHook;

// Returns after the host has shown the text (for a box: after the operator closed it).
void ShowMessage(const std::string& text);
