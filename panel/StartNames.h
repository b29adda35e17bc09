// The three file names the window starts with, as the operator would type them on the Config
// page, in bytes as the file system keeps them (panel/FileNameBoxes.h). A name left empty
// keeps the box's own default (host/PanelSettings.h), so a window given no names opens exactly
// as it always has.
#pragma once

#include <string>

struct StartNames {
  std::string rom;      // firmware image, loaded at 0x0000
  std::string program;  // program image, loaded at 0xC000
  std::string dbg;      // access-map file written by SaveData
};
