// The display panel's context menu, TForm1::displayMenu, made by CreateDisplayMenu; the
// window's tools add their entries to it from there, through AddDisplayMenuAction.
#pragma once

class QAction;
class QKeySequence;
class QString;
class TForm1;

// A new entry at the end of the display's menu that is also an action of the window, so that
// its shortcut (none when `keys` is empty) works wherever the focus is in the window. The
// caller connects the action's triggered signal.
QAction* AddDisplayMenuAction(TForm1& form, const QString& text, const QKeySequence& keys);
