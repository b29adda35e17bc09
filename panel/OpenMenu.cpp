/*
 * Loads a firmware and program pair, chosen in dialogs or taken from the demo folder, and points
 * to both ways when a start finds no images. Both menu entries end in OpenImages, which puts the
 * two names in the form's boxes and runs the Reset button's handler. DemoFolder is looked up
 * afresh on each use, by the demo entry and by the hint alike.
 */
#include "panel/OpenMenu.h"

#include <QAction>
#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <cstdio>

#include "machine/HostPath.h"
#include "panel/DisplayMenu.h"
#include "panel/DisplayNote.h"
#include "panel/FileDialogs.h"
#include "panel/FileNameBoxes.h"
#include "panel/Form1.h"
#include "panel/StartNames.h"

namespace {

constexpr int kHintMilliseconds = 20000;

// Both images must be there as regular files; a folder with just one of them does not count.
bool IsImageFolder(const QDir& folder) {
  return QFileInfo(folder.filePath(QStringLiteral("rom.bin"))).isFile() &&
         QFileInfo(folder.filePath(QStringLiteral("code.bin"))).isFile();
}

// As the window reads a name: a backslash is a separator; a folder is no image.
bool ImageThere(const std::string& name) {
  const QFileInfo file(QFile::decodeName(QByteArray::fromStdString(HostPath(name))));
  return file.exists() && !file.isDir();
}

// Both boxes are filled before the reset, so that it sees the new pair and not one new name beside
// an old one.
void OpenImages(TForm1& form, const QString& firmware, const QString& program) {
  SetBoxFileName(form.eROMFileName, DialogFileName(firmware));
  SetBoxFileName(form.eExecFileName, DialogFileName(program));
  form.btnResetClick();
}

// Both names are collected before a box is touched, so cancelling the second dialog also drops the
// first choice.
void OpenClick(TForm1& form) {
  const QString firmware = ChooseFile(&form, kFirmwareFile);
  if (firmware.isEmpty()) return;
  const QString program = ChooseFile(&form, kProgramFile);
  if (program.isEmpty()) return;
  OpenImages(form, firmware, program);
}

void OpenDemoClick(TForm1& form) {
  const QDir demo(DemoFolder());
  // An empty path makes a QDir mean the current folder, so this test has to come before demo is
  // used.
  if (DemoFolder().isEmpty()) {
    ShowDisplayNote(form, QStringLiteral("The demo is not installed beside this program."));
    return;
  }
  OpenImages(form, demo.filePath(QStringLiteral("rom.bin")),
             demo.filePath(QStringLiteral("code.bin")));
}

}  // namespace

// The candidates are relative to the program's own folder, not the current one, and the first that
// holds both images wins. cleanPath removes the "..": /x/bin/../demo becomes /x/demo.
QString DemoFolder() {
  const QDir programs(QCoreApplication::applicationDirPath());
  for (const char* relative : {QUORB_DEMO_FROM_BIN, "../demo"}) {
    const QDir folder(programs.filePath(QString::fromUtf8(relative)));
    if (IsImageFolder(folder)) return QDir::cleanPath(folder.absolutePath());
  }
  return {};
}

void AddOpenEntries(TForm1& form) {
  form.displayMenu->addSeparator();
  QAction* open = AddDisplayMenuAction(form, QStringLiteral("Open firmware and program..."),
                                       QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O));
  // With the form as context object the connection ends with the form, so the captured reference
  // cannot be used after it.
  QObject::connect(open, &QAction::triggered, &form, [&form] { OpenClick(form); });
  QAction* demo = AddDisplayMenuAction(form, QStringLiteral("Open the demo"), QKeySequence());
  QObject::connect(demo, &QAction::triggered, &form, [&form] { OpenDemoClick(form); });
}

void HintIfImagesMissing(TForm1& form, const StartNames& names) {
  // A single name given at the start, even just a snapshot, is enough to keep the hint away.
  if (!names.rom.empty() || !names.program.empty() || !names.snapshot.empty()) return;
  if (ImageThere(BoxFileName(form.eROMFileName)) && ImageThere(BoxFileName(form.eExecFileName))) {
    return;
  }
  const QString demo = DemoFolder();
  QString hint = QStringLiteral(
      "No firmware or program image here: right-click the display for "
      "\"Open firmware and program...\"");
  if (!demo.isEmpty()) {
    hint += QStringLiteral(" or \"Open the demo\" (%1)").arg(QDir::toNativeSeparators(demo));
  }
  hint += QLatin1Char('.');
  QString line = hint;
  // Only the copy for standard error starts in lower case, as it follows "quorb: "; the note keeps
  // its capital.
  line[0] = line[0].toLower();
  std::fprintf(stderr, "quorb: %s\n", line.toLocal8Bit().constData());
  std::fflush(stderr);
  ShowDisplayNote(form, hint, kHintMilliseconds);
}
