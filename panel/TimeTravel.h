// Time travel in the window (host/travel/History.h, host/travel/Movie.h): the history, kept from
// the start unless the settings say otherwise (timeTravel/enabled, and its memory in MiB,
// timeTravel/memoryMiB, 64 by default); the movie being recorded or played; and what the run
// control asks of them. The history only records: a window that never goes back runs exactly
// as it would without it.
//
// The display menu's entries (AddTimeTravelMenu): "Time travel" (checked while the history is
// kept; its tooltip names the rewind key, panel/RewindKey.h), "Record movie...", "Stop
// recording", "Play movie...", "Stop playing". A recording is written when it stops (or when
// the window closes, a failure then going to standard error). A movie
// played restores its start (the slider, the file names and the run state too) and plays one
// of its ticks at each run-timer tick, with the budgets it was recorded with, until it ends,
// diverges (a box says where), a breakpoint stops it, or the operator takes over: any input
// of theirs (a key, a switch, Step, Reset, a snapshot, a step back or rewind) ends it, and the
// machine goes on from there. Run/Wait pauses and resumes it. While it plays, the speed
// display leaves tStateTotal to the movie's own clears.
//
// After the history has moved the machine back, or a movie has stopped, the switch latches
// are those of that moment until the next live run, which first sets each to what the
// operator holds now (panel/HeldSwitches.h).
#pragma once

#include <cstdint>

#include "host/debug/BreakpointRunner.h"

class TForm1;

// Once the machine stands where the window starts it (the images loaded, or a snapshot).
void StartWindowTimeTravel(TForm1& form);
// Called once from CreateDisplayMenu.
void AddTimeTravelMenu(TForm1& form);

// The run timer's tick (a movie's next tick while one plays) and Step, journalled.
TickOutcome WindowRunTick(TForm1& form, std::int32_t budget, bool resume);
std::int32_t WindowStep(TForm1& form, std::int32_t budget);

// An input of the operator's: a movie playing stops (with a note), live from here on.
void TakeOverFromMovie(TForm1& form);
// The history has moved the machine (step back, rewind, run backwards): show it (and in the
// debugger, unless `debugger` is false), and let the latches follow the held switches at the
// next live run.
void ShowMachineMoved(TForm1& form, bool debugger = true);

bool MoviePlaying();
