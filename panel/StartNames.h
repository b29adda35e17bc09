// The three file names the window starts with, as the operator would type them on the Config
// page, in bytes as the file system keeps them (panel/FileNameBoxes.h). A name left empty
// keeps the box's own default (host/examine/PanelSettings.h), so a window given no names opens
// exactly as it always has. Beside them, where the debugger's names come from
// (host/examine/SymbolFile.h):
// --symbols files and --no-symbols, and the line tables' --source files and --source-dir
// folders.
#pragma once

#include <string>
#include <vector>

struct StartNames {
  std::string rom;                   // firmware image, loaded at 0x0000
  std::string program;               // program image, loaded at 0xC000
  std::string dbg;                   // access-map file written by SaveData
  std::vector<std::string> symbols;  // --symbols FILE, in the order given
  bool noSymbols = false;            // --no-symbols: no X.sym beside the images
  std::string snapshot;              // a snapshot to start from instead of the images, if any
  std::vector<std::string> lineTables = {};     // --source FILE, in the order given
  std::vector<std::string> sourceFolders = {};  // --source-dir DIR
};
