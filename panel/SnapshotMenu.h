// The window's snapshots: "Save snapshot..." (Ctrl+S) and "Load snapshot..." (Ctrl+O) with
// file dialogs that start in the folder last used, and a quick slot, "Quick save snapshot"
// (F2) and "Quick load snapshot" (F3), kept as quick.qsnap in the program's data folder.
//
// AddSnapshotMenu is called once while the window builds its display menu. Saving records
// the machine at the moment it was asked for, with the slider, the run state and the three
// file names; loading restores the machine, applies those, sets each switch latch to what the
// operator holds now, shows the registers and redraws every display cell. A quick save or
// load that worked says so in a brief note beside the display (panel/DisplayNote.h). Every
// failure is shown in a box of its own, "Couldn't load snapshot NAME: REASON." (or save; "no
// quick save yet" for an empty quick slot), and leaves the machine and the window as they
// were. A load ends a movie playing and is journalled (host/travel/Journal.h) as the machine
// replaced.
#pragma once

#include <QString>
#include <string>

#include "host/files/Snapshot.h"

class QWidget;
class TForm1;

void AddSnapshotMenu(TForm1& form);

// Asks for a file to save (save true) or load, starting in startFolder; "" when cancelled.
// Tests replace it; the default opens the toolkit's file dialog.
using SnapshotFileChooser = QString (*)(QWidget* parent, bool save, const QString& startFolder);
extern SnapshotFileChooser snapshotFileChooser;

// The quick slot's file.
QString QuickSnapshotFileName();

// For a snapshot named on the command line, in place of the window's creation handler: the
// display's bitmaps made, the snapshot applied as a load does. A refused file is reported on
// standard error and in the box, nothing is changed, and false tells the caller to create the
// window as usual.
bool StartFromSnapshot(TForm1& form, const std::string& fileName);

// What the window shows round the machine, as a snapshot keeps it; and that applied to the
// window: slider, file names, run state (switched as a click on Run/Wait does), then the
// registers and the whole display drawn again.
SnapshotHostState WindowHostState(const TForm1& form);
void ApplyHostState(TForm1& form, const SnapshotHostState& host);

// The box of a file that could not be used: "Couldn't WHAT NAME: REASON." (WHAT: "load
// snapshot", "play movie").
void ShowFileFailure(TForm1& form, const char* what, const std::string& fileName,
                     const std::string& reason);
