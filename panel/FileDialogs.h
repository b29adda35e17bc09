// The window's file dialogs for screenshots and images. Each kind of file has its own
// remembered folder (in the settings file, ~/.config/Quorb/quorb.conf on Linux): a dialog
// starts where a file of that kind was last chosen, the current folder the first time. A
// save dialog adds the kind's extension to a name typed without one, as the snapshot dialogs
// do.
#pragma once

#include <QString>

class QWidget;

struct FileKind {
  const char* title;      // the dialog's caption: "Save screenshot"
  const char* filter;     // "PNG pictures (*.png);;All files (*)"
  const char* suffix;     // added to a name without an extension when saving; "" for none
  const char* folderKey;  // the settings key of the folder last used
  bool save;
};

constexpr FileKind kScreenshotFile{"Save screenshot", "PNG pictures (*.png);;All files (*)", "png",
                                   "screenshots/lastFolder", true};
constexpr FileKind kFirmwareFile{"Open firmware image (loaded at 0000)",
                                 "Memory images (*.bin *.rom);;All files (*)", "",
                                 "images/lastFolder", false};
constexpr FileKind kProgramFile{"Open program image (loaded at C000)",
                                "Memory images (*.bin *.rom);;All files (*)", "",
                                "images/lastFolder", false};

// Asks for a file of that kind; "" when cancelled. suggested is the name the dialog offers in
// its folder (a save dialog's "screen.png"). The chosen file's folder is remembered.
QString ChooseFile(QWidget* parent, const FileKind& kind, const QString& suggested = QString());

// Runs the dialog, starting at start (a folder, or a file in one). Tests replace it; the
// default is the toolkit's file dialog.
using FileDialogRunner = QString (*)(QWidget* parent, const FileKind& kind, const QString& start);
extern FileDialogRunner fileDialogRunner;
QString RunFileDialog(QWidget* parent, const FileKind& kind, const QString& start);
