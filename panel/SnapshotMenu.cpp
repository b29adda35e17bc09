// The display menu's snapshot entries and their shortcuts.
#include "panel/SnapshotMenu.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QScrollBar>
#include <QSettings>
#include <QStandardPaths>
#include <QTimer>
#include <cstdio>
#include <memory>

#include "host/files/Snapshot.h"
#include "host/travel/Journal.h"
#include "machine/Display.h"
#include "machine/FileIoError.h"
#include "machine/HostPath.h"
#include "panel/DisplayMenu.h"
#include "panel/DisplayNote.h"
#include "panel/FileNameBoxes.h"
#include "panel/Form1.h"
#include "panel/HeldSwitches.h"
#include "panel/TimeTravel.h"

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
  snapshot->host = WindowHostState(form);
  return snapshot;
}

// A snapshot that cannot be saved or loaded has a box of its own, naming the file and why.
void ShowSnapshotFailure(TForm1& form, const char* verb, const std::string& fileName,
                         const std::string& reason) {
  ShowFileFailure(form, (std::string(verb) + " snapshot").c_str(), fileName, reason);
}

bool Write(TForm1& form, const MachineSnapshot& snapshot, const QString& fileName) {
  const std::string name = DialogFileName(fileName);
  if (!MayWriteOutput(form, name, "Save snapshot")) return false;
  try {
    SaveSnapshot(name, snapshot);
  } catch (const FileIoError& error) {
    ShowSnapshotFailure(form, "save", name, error.description());
    return false;
  }
  return true;
}

// The file read and checked whole, nothing applied yet; a refusal is shown (at start also on
// standard error, for a snapshot named on the command line) and gives null.
std::unique_ptr<MachineSnapshot> Read(TForm1& form, const std::string& name, bool atStart = false) {
  auto snapshot = std::make_unique<MachineSnapshot>();
  try {
    DecodeSnapshot(ReadWholeFile(name, kMaxSnapshotBytes), *snapshot, name);
  } catch (const FileIoError& error) {
    if (atStart) {
      std::fprintf(stderr, "quorb: couldn't load snapshot %s: %s\n", ShownName(name).c_str(),
                   error.description().c_str());
    }
    ShowSnapshotFailure(form, "load", name, error.description());
    return nullptr;
  }
  return snapshot;
}

// The restored cells need not match the picture or videoShadow any more: every cell is
// drawn again. The run control is switched only where the snapshot's run state differs, so
// the caption is the one its click would set. The latches are those of the saved moment:
// each is set again to what the operator holds now.
// A load takes the machine over from a movie playing, and the journal keeps the new state.
void Apply(TForm1& form, const MachineSnapshot& snapshot) {
  TakeOverFromMovie(form);
  {
    const JournalExternalChange load;
    RestoreMachine(snapshot);
    RestoreHeldSwitches();
  }
  ApplyHostState(form, snapshot.host);
}

bool Load(TForm1& form, const QString& fileName) {
  const auto snapshot = Read(form, DialogFileName(fileName));
  if (snapshot == nullptr) return false;
  Apply(form, *snapshot);
  return true;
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
bool QuickFile(TForm1& form, bool save, QString& fileName) {
  fileName = QuickSnapshotFileName();
  if (fileName.isEmpty()) {
    ShowSnapshotFailure(form, save ? "save" : "load", "quick.qsnap",
                        "this system names no data folder");
    return false;
  }
  return true;
}

void QuickSaveClick(TForm1& form) {
  QString fileName;
  if (!QuickFile(form, true, fileName)) return;
  const auto snapshot = Capture(form);
  QDir().mkpath(QFileInfo(fileName).absolutePath());  // a failure shows when writing
  if (Write(form, *snapshot, fileName)) ShowDisplayNote(form, QStringLiteral("Quick save made"));
}

void QuickLoadClick(TForm1& form) {
  QString fileName;
  if (!QuickFile(form, false, fileName)) return;
  if (!QFileInfo::exists(fileName)) {
    ShowSnapshotFailure(form, "load", DialogFileName(fileName), "no quick save yet");
    return;
  }
  if (Load(form, fileName)) ShowDisplayNote(form, QStringLiteral("Quick save loaded"));
}

}  // namespace

SnapshotFileChooser snapshotFileChooser = FileDialog;

SnapshotHostState WindowHostState(const TForm1& form) {
  SnapshotHostState host;
  host.sliderPosition = form.sbSpeed->value();
  host.running = form.RunTimer->isActive();
  host.romFileName = BoxFileName(form.eROMFileName);
  host.programFileName = BoxFileName(form.eExecFileName);
  host.dbgFileName = BoxFileName(form.eDbgFileName);
  return host;
}

void ApplyHostState(TForm1& form, const SnapshotHostState& host) {
  form.sbSpeed->setValue(host.sliderPosition);
  SetBoxFileName(form.eROMFileName, host.romFileName);
  SetBoxFileName(form.eExecFileName, host.programFileName);
  SetBoxFileName(form.eDbgFileName, host.dbgFileName);
  if (host.running != form.RunTimer->isActive()) form.btnRunClick();
  form.ShowRegisters();
  RedrawScreen();
}

void ShowFileFailure(TForm1& form, const char* what, const std::string& fileName,
                     const std::string& reason) {
  QMessageBox box(QMessageBox::Warning, QStringLiteral("Quorb"),
                  QStringLiteral("Couldn't %1 %2: %3.")
                      .arg(QString::fromUtf8(what), QString::fromStdString(ShownName(fileName)),
                           QString::fromStdString(reason)),
                  QMessageBox::Ok, &form);
  form.ExecModal(box);
}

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

bool StartFromSnapshot(TForm1& form, const std::string& fileName) {
  const auto snapshot = Read(form, fileName, true);
  if (snapshot == nullptr) return false;
  CreateScreenBitmap();
  BuildGlyphAtlas();
  Apply(form, *snapshot);
  return true;
}
