// The three file names the window starts with, as the operator would type them on the Config
// page. A name left empty keeps the box's own default (host/PanelSettings.h), so a window
// given no names opens exactly as it always has. Beside them, where the debugger's names come
// from (host/SymbolFile.h): --symbols files and --no-symbols.
#pragma once

#include <QString>
#include <QStringList>

struct StartNames {
  QString rom;             // firmware image, loaded at 0x0000
  QString program;         // program image, loaded at 0xC000
  QString dbg;             // access-map file written by SaveData
  QStringList symbols;     // --symbols FILE, in the order given
  bool noSymbols = false;  // --no-symbols: no X.sym beside the images
  QString snapshot;        // a snapshot to start from instead of loading the images, if any
};
