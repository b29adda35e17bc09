// The window's boxes: the modal "Quorb" message box that machine and processor messages are
// shown in, and the error box for an input/output failure that ended a handler.
//
// Both return when the operator has closed the box; timer ticks go on meanwhile (the box runs
// a message loop of its own). At most one unknown-opcode box is open at a time: an unknown
// opcode met while one is open (a tick runs on from the reported instruction) is skipped by
// the processor as always but not reported again, so the boxes cannot pile up without end.
//
// F5, the window's Run/Wait key, works in every box (TForm1::ExecModal), so an operator can
// pause a machine that meets unknown opcodes faster than boxes can be closed. The tick that
// was running when the machine was paused still runs to the end of its budget once the box
// is closed, as ticks always do, but the unknown opcodes it meets after the pause are not
// reported: the paused machine opens no more boxes until it runs again or is stepped.
// Names in the texts are shown as machine/HostPath.h says (a byte that is not UTF-8 as \xHH).
#pragma once

#include <string>

class FileIoError;
class QWidget;

// The message hook the window installs; parent is the window (may be null).
void ShowQuorbMessage(const std::string& text);
void SetQuorbMessageParent(QWidget* parent);

// The standard error box, naming the file and giving the system's description.
void ShowIoErrorBox(QWidget* parent, const FileIoError& error);
