// What holds each of the three joystick switches right now: the mouse on the switch's button,
// a key of keyboard play, or both. The press and release handlers write the latches as they
// go; whatever rewrites the latches wholesale (a restored snapshot, the reload of a Reset)
// calls one of the two below afterwards, so that a held switch reads held again and a switch
// let go while its latch was being replaced does not come back stuck.
#pragma once

enum class Switch { Fire, Left, Right };
enum class SwitchHolder { Mouse, Keys };

void NoteSwitchHeld(Switch which, SwitchHolder by, bool held);
bool SwitchHeldBy(Switch which, SwitchHolder by);
bool SwitchHeld(Switch which);  // by anything

// Each latch := its held value while its switch is held, idle (0xFF) otherwise: after a
// snapshot load, whose latches are those of another moment.
void RestoreHeldSwitches();

// Only the latches of the switches held now := their held values, the others left as they
// are: after the images were loaded again, which preset the latches to idle (or put an
// image's own bytes there).
void ReapplyHeldSwitches();

// Lets go of everything (a window going away).
void ForgetHeldSwitches();
