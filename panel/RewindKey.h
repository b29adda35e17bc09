// The rewind key: while Backspace is held on the display (or in the game view), the game runs
// backwards through the history (host/travel/History.h) at about its normal speed, one tick every
// 10 ms, drawn as it goes, back to the oldest moment kept at most. On release the machine goes
// on from that moment, running if it was running, with the switches held then (the future it
// had is dropped at its first run). Backspace is no printable key, so the machine never sees
// it, and no shortcut of either window. With the history off it does nothing.
//
// A release followed within 40 ms by a press of the key is a repeat the toolkit did not
// recognise: the rewind goes on. Losing the keyboard ends it.
#pragma once

class QWidget;
class TForm1;

constexpr char kRewindKeyName[] = "Backspace";

// Watches the widget's keys; keyboard play calls it for every widget it watches.
void AttachRewindKey(TForm1& form, QWidget* widget);
