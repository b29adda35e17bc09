// The display menu's snapshot entries and their shortcuts.
#include "panel/SnapshotMenu.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QSettings>
#include <QStandardPaths>
#include <QTimer>
#include <memory>

#include "host/Snapshot.h"
#include "machine/Display.h"
#include "machine/FileIoError.h"
#include "panel/DisplayMenu.h"
#include "panel/FileNameBoxes.h"
#include "panel/Form1.h"
#include "panel/HostBoxes.h"

namespace {

constexpr const char* kFolderKey = "snapshots/lastFolder";

QString FileDialog(QWidget* parent, bool save, const QString& startFolder) {
  QFileDialog dialog(parent,
                     save ? QStringLiteral("Save snapshot") : QStringLiteral("Load snapshot"),
                     startFolder, QStringLiteral("Quorb snapshots (*.qsnap);;All files (*)"));
  dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  dialog.setDefaultSuffix(QStringLiteral("qsnap"));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().front();
}

QSettings Settings() {
  return QSettings(QStringLiteral("Quorb"), QStringLiteral("quorb"));
}

// The machine as it stands and what the window shows around it.
std::unique_ptr<MachineSnapshot> Capture(const TForm1& form) {
  auto snapshot = std::make_unique<MachineSnapshot>();
  CaptureMachine(*snapshot);
  snapshot->host.sliderPosition = form.sbSpeed->value();
  snapshot->host.running = form.RunTimer->isActive();
  snapshot->host.romFileName = BoxFileName(form.eROMFileName);
  snapshot->host.programFileName = BoxFileName(form.eExecFileName);
  snapshot->host.dbgFileName = BoxFileName(form.eDbgFileName);
  return snapshot;
}

void Write(TForm1& form, const MachineSnapshot& snapshot, const QString& fileName) {
  const std::string name = DialogFileName(fileName);
  if (!MayWriteOutput(form, name, "Save snapshot")) return;
  try {
    SaveSnapshot(name, snapshot);
  } catch (const FileIoError& error) {
    ShowIoErrorBox(&form, error);
  }
}

// The restored cells need not match the picture or videoShadow any more: every cell is
// drawn again. The run control is switched only where the snapshot's run state differs, so
// the caption is the one its click would set.
void Load(TForm1& form, const QString& fileName) {
  SnapshotHostState host;
  try {
    host = LoadSnapshot(DialogFileName(fileName));
  } catch (const FileIoError& error) {
    ShowIoErrorBox(&form, error);
    return;
  }
  form.sbSpeed->setValue(host.sliderPosition);
  SetBoxFileName(form.eROMFileName, host.romFileName);
  SetBoxFileName(form.eExecFileName, host.programFileName);
  SetBoxFileName(form.eDbgFileName, host.dbgFileName);
  if (host.running != form.RunTimer->isActive()) form.btnRunClick();
  form.ShowRegisters();
  RedrawScreen();
}

// The dialog starts in the folder of the last snapshot chosen.
QString Choose(TForm1& form, bool save) {
  QSettings settings = Settings();
  const QString folder = settings.value(kFolderKey, QDir::currentPath()).toString();
  const QString fileName = snapshotFileChooser(&form, save, folder);
  if (!fileName.isEmpty()) settings.setValue(kFolderKey, QFileInfo(fileName).absolutePath());
  return fileName;
}

// The machine runs on while the dialog is open: what is saved is the moment of the request.
void SaveClick(TForm1& form) {
  const auto snapshot = Capture(form);
  const QString fileName = Choose(form, true);
  if (!fileName.isEmpty()) Write(form, *snapshot, fileName);
}

void LoadClick(TForm1& form) {
  const QString fileName = Choose(form, false);
  if (!fileName.isEmpty()) Load(form, fileName);
}

// The quick slot needs the data folder; a host that has none cannot keep one.
bool QuickFile(TForm1& form, QString& fileName) {
  fileName = QuickSnapshotFileName();
  if (fileName.isEmpty()) {
    ShowIoErrorBox(&form, FileIoError("quick.qsnap", "this system names no data folder"));
    return false;
  }
  return true;
}

void QuickSaveClick(TForm1& form) {
  QString fileName;
  if (!QuickFile(form, fileName)) return;
  const auto snapshot = Capture(form);
  QDir().mkpath(QFileInfo(fileName).absolutePath());  // a failure shows when writing
  Write(form, *snapshot, fileName);
}

void QuickLoadClick(TForm1& form) {
  QString fileName;
  if (QuickFile(form, fileName)) Load(form, fileName);
}

}  // namespace

SnapshotFileChooser snapshotFileChooser = FileDialog;

QString QuickSnapshotFileName() {
  const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
  return folder.isEmpty() ? QString() : folder + QStringLiteral("/quick.qsnap");
}

void AddSnapshotMenu(TForm1& form) {
  struct Entry {
    const char* text;
    QKeySequence keys;
    void (*handler)(TForm1&);
  };
  const Entry entries[] = {
      {"Save snapshot...", QKeySequence(Qt::CTRL | Qt::Key_S), SaveClick},
      {"Load snapshot...", QKeySequence(Qt::CTRL | Qt::Key_O), LoadClick},
      {"Quick save snapshot", QKeySequence(Qt::Key_F2), QuickSaveClick},
      {"Quick load snapshot", QKeySequence(Qt::Key_F3), QuickLoadClick},
  };
  if (!form.displayMenu->isEmpty()) form.displayMenu->addSeparator();
  for (const Entry& entry : entries) {
    QAction* action = AddDisplayMenuAction(form, QString::fromUtf8(entry.text), entry.keys);
    QObject::connect(action, &QAction::triggered, &form,
                     [&form, handler = entry.handler] { handler(form); });
  }
}
