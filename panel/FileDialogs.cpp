/*
 * ChooseFile turns the remembered folder into a starting point, calls whatever runner
 * fileDialogRunner points at, and remembers the folder of the answer. RunFileDialog is the runner
 * installed at the start.
 */
#include "panel/FileDialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QSettings>

QString RunFileDialog(QWidget* parent, const FileKind& kind, const QString& start) {
  QFileDialog dialog(parent, QString::fromUtf8(kind.title), start, QString::fromUtf8(kind.filter));
  dialog.setAcceptMode(kind.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(kind.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  dialog.setDefaultSuffix(QString::fromUtf8(kind.suffix));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().front();
}

FileDialogRunner fileDialogRunner = RunFileDialog;

QString ChooseFile(QWidget* parent, const FileKind& kind, const QString& suggested) {
  QSettings settings(QStringLiteral("Quorb"), QStringLiteral("quorb"));
  const QString key = QString::fromUtf8(kind.folderKey);
  const QString folder = settings.value(key, QDir::currentPath()).toString();
  // With folder /home/a and the suggestion screen.png the dialog starts at /home/a/screen.png.
  const QString start = suggested.isEmpty() ? folder : QDir(folder).filePath(suggested);
  const QString fileName = fileDialogRunner(parent, kind, start);
  // A cancelled dialog returns an empty name and leaves the remembered folder as it was.
  if (!fileName.isEmpty()) settings.setValue(key, QFileInfo(fileName).absolutePath());
  return fileName;
}
