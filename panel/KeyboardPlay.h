// Playing from the keyboard on the display panel. The panel takes the focus when the window
// opens and whenever it is clicked, and a thin frame round the picture (outside its 512 x 256
// pixels) shows that it has it. While it has the focus:
//   - a printable Latin-1 character (with no Ctrl, Alt or Meta held) is typed into keyQueue as
//     the host gives it, like the 'N' and 'R' buttons' keys;
//   - Left arrow, Right arrow, and Space or Up arrow hold the Left, Right and Fire switches as
//     the mouse holds their buttons: key down holds the latch, key up lets it go at once and
//     types the button's key once ("L", "R", " "), as its click does; any number are held
//     together. A key let go before any run tick has run with it held keeps its latch held
//     until one has, so the shortest tap is one tick, never none;
//   - auto-repeat presses and releases are swallowed: they neither press again nor type. The
//     typing alone waits 40 ms after a release: a press of the same key within that time
//     (a repeat the toolkit did not recognise as one) types nothing and holds again;
//   - losing the focus lets every held switch go and types nothing (like a mouse release
//     outside the button).
// Other keys (Tab, function keys and the window's shortcuts, modifiers alone, characters
// outside Latin-1) are left to the toolkit. No fire key is a modifier, so holding one can
// never turn a typed letter into a Ctrl shortcut.
#pragma once

class QWidget;
class TForm1;

// Called once by the window's constructor, after its controls and handlers exist.
void AttachKeyboardPlay(TForm1& form);

// The same keys on another widget of the window's (the game view), sharing what is held.
void PlayFromKeyboardOn(TForm1& form, QWidget* widget);
