// The window's snapshots: "Save snapshot..." (Ctrl+S) and "Load snapshot..." (Ctrl+O) with
// file dialogs that start in the folder last used, and a quick slot, "Quick save snapshot"
// (F2) and "Quick load snapshot" (F3), kept as quick.qsnap in the program's data folder.
//
// AddSnapshotMenu is called once while the window builds its display menu. Saving records
// the machine at the moment it was asked for, with the slider, the run state and the three
// file names; loading restores the machine, applies those, shows the registers and redraws
// every display cell. Every failure is shown in the window's error box and leaves the
// machine and the window as they were.
#pragma once

#include <QString>

class QWidget;
class TForm1;

void AddSnapshotMenu(TForm1& form);

// Asks for a file to save (save true) or load, starting in startFolder; "" when cancelled.
// Tests replace it; the default opens the toolkit's file dialog.
using SnapshotFileChooser = QString (*)(QWidget* parent, bool save, const QString& startFolder);
extern SnapshotFileChooser snapshotFileChooser;

// The quick slot's file.
QString QuickSnapshotFileName();
