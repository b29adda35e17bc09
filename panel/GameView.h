// The game view: the machine's display alone in a window of its own, scaled by the largest
// whole number that fits (at least 1) with every pixel kept sharp, centred on black, in a
// window or full screen. It plays exactly like the display panel: the same keys
// (panel/KeyboardPlay.h), every shortcut of the main window and the same right-click menu.
// Esc leaves it, and the keyboard goes back to the main window's display.
//
// The display menu gets two entries, which are also the main window's shortcuts:
//   "Game view" (Ctrl+F) opens the view in a window, the display at twice its size where
//   the screen has room; in the view, it leaves it;
//   "Game view, full screen" (Alt+Enter) opens the view full screen; in the view, it
//   switches between full screen and a window.
#pragma once

class QSize;
class QWidget;
class TForm1;

// Called once from CreateDisplayMenu.
void AddGameViewEntries(TForm1& form);

// The game view while it is shown, else null.
QWidget* OpenGameView(TForm1& form);

// The whole-number scale of the picture in an area of that size: at least 1.
int GameViewScale(const QSize& area);
