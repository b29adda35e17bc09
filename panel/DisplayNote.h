// Brief notes beside the machine's display, such as "Quick save made": a small label in the
// colours of a tooltip that appears over the window, never over the display's own pixels, and
// goes away by itself after the given time or when clicked. In the main window it sits
// right-aligned just below the display's frame, over the empty end of the page control's tab
// row, wrapped to at most a few lines; in the game view it sits in its bottom right corner.
// A new note replaces the one showing.
#pragma once

class QString;
class QWidget;
class TForm1;

constexpr int kShortNoteMilliseconds = 2000;

// Shows the note in the main window and, while it is open, in the game view.
void ShowDisplayNote(TForm1& form, const QString& text, int milliseconds = kShortNoteMilliseconds);

// The note of that window (the main window or the game view), for tests; null before the first.
QWidget* DisplayNoteOf(QWidget* window);
