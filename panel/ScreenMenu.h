// The window's run-control shortcuts and the display's picture and text entries. Each is an
// action of the window (so its shortcut works wherever the focus is in it) and an entry of the
// display panel's context menu:
//   F5 Run/Wait, F11 Step, Ctrl+R Reset (the buttons' own handlers), F10 Step over (a CALL,
//   RST or repeating block instruction at PC runs to the instruction after it, as in the
//   debugger: panel/RunCommands.h), Shift+F11 Step out (the routine PC is in runs until it
//   returns);
//   Ctrl+Shift+S "Save screenshot..." (a PNG of the window's screen bitmap; the dialog starts
//   in the folder last used and adds .png to a name without an extension);
//   Ctrl+Shift+C "Copy screen as text" (16 lines of 64 characters to the clipboard).
// No shortcut is a bare printable key, an arrow or Space: those belong to keyboard play.
#pragma once

class QString;
class TForm1;

// Called once from CreateDisplayMenu.
void AddScreenMenuEntries(TForm1& form);

// Writes the screen bitmap to fileName; a failure is shown in the window's error box.
void SaveScreenshotAs(TForm1& form, const QString& fileName);

// Puts the display as text on the clipboard.
void CopyScreenAsText();
