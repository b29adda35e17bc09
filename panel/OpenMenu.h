// Opening images from the display menu, and a hint for a start that found none:
//   "Open firmware and program..." (Ctrl+Shift+O): two file dialogs, the firmware image and
//   then the program image, each starting where images were last chosen
//   (panel/FileDialogs.h); both names go into the Config page's boxes and the machine is
//   reset with them exactly as the Reset button does (running or paused stays as it was);
//   "Open the demo": the same with the bundled demo's images (DemoFolder).
// Cancelling either dialog changes nothing.
#pragma once

#include <QString>

class TForm1;
struct StartNames;

// Called once from CreateDisplayMenu.
void AddOpenEntries(TForm1& form);

// The bundled demo's folder, holding rom.bin and code.bin: installed beside the program
// (PREFIX/share/quorb/demo for PREFIX/bin/quorb) or, for a program run from its build
// folder, the demo that the build assembled; "" when neither is there.
QString DemoFolder();

// For a window started with no image named (names as given on the command line): when the
// firmware or the program image in the Config page's boxes is missing, after the window's
// own boxes have said so, one line on standard error and the same hint once in a note beside
// the display point to "Open firmware and program..." and the demo.
void HintIfImagesMissing(TForm1& form, const StartNames& names);
