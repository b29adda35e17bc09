/*
 * Edits the user's own label file and carries each change through to the debugger. Setting,
 * removing and renaming all pass a small edit function to ChangeOwnLabels, which reads the file,
 * applies the edit, writes it back, reloads the symbols and refreshes the panes. Errors travel
 * back as text, with an empty string for success, and the menu actions show them in a warning box.
 */
#include "panel/LabelEditor.h"

#include <QInputDialog>
#include <QMenu>
#include <QMessageBox>

#include "host/examine/SymbolFile.h"
#include "host/examine/UserSymbols.h"
#include "host/files/AtomicFile.h"
#include "machine/FileIoError.h"
#include "machine/HexText.h"
#include "machine/HostPath.h"
#include "panel/DebugLog.h"
#include "panel/DebuggerTools.h"
#include "panel/DebuggerWindow.h"
#include "panel/Form1.h"

namespace {

// Reads the file, changes the list, writes it whole and reads every file's names again.
std::string ChangeOwnLabels(const std::function<std::string(std::vector<Symbol>&)>& change) {
  // Asked for anew on each change, since the name depends on the images loaded at that moment.
  const std::string fileName = OwnSymbolFile();
  if (fileName.empty()) return "no program image to keep names beside";
  try {
    std::vector<Symbol> own = ReadUserSymbols(fileName, nullptr);
    // A refused edit returns before the write, so the file keeps its old contents.
    if (std::string error = change(own); !error.empty()) return error;
    WriteFileAtomically(fileName, UserSymbolText(own));
  } catch (const FileIoError& error) {
    return ShownName(error.fileName()) + ": " + error.description();
  }
  // Reloading comes after the write, so that the new names are read, and before ShowNamesChanged,
  // so that the panes redraw with them. Warnings go to the log only; the change still counts as
  // done.
  const SymbolLoadReport report = ReloadSymbols();
  for (const std::string& warning : report.warnings) {
    AddDebugLogLine(QStringLiteral("warning: ") + QString::fromStdString(ShownName(warning)));
  }
  ShowNamesChanged();
  return "";
}

std::vector<Symbol> OwnLabels() {
  try {
    return ReadUserSymbols(OwnSymbolFile(), nullptr);
  } catch (const FileIoError&) {
    // A file that can't be read gives no names, so the context menu then offers "Add label..."
    // alone.
    return {};
  }
}

void Complain(QWidget* parent, const std::string& error) {
  if (!error.empty()) {
    QMessageBox::warning(parent, QStringLiteral("Label"), QString::fromStdString(error));
  }
}

}  // namespace

std::string OwnSymbolFile() {
  const SymbolImages& images = SymbolImagesLoaded();
  return UserSymbolFileFor(images.firmwareFileName, images.programFileName);
}

std::string SetOwnLabel(const std::string& name, int address) {
  return ChangeOwnLabels([&](std::vector<Symbol>& own) -> std::string {
    // Any negative address means removal; 0 is a valid address for a label.
    if (address >= 0) return SetUserLabel(own, name, address);
    if (!RemoveUserLabel(own, name)) return "'" + name + "' is no label of one's own";
    return "";
  });
}

std::string RenameOwnLabel(const std::string& from, const std::string& to) {
  return ChangeOwnLabels([&](std::vector<Symbol>& own) { return RenameUserLabel(own, from, to); });
}

void AddLabelActions(QMenu& menu, QWidget* parent, int address) {
  const QString where = QString::fromStdString(HexText(address, 4));
  menu.addSeparator();
  // The handlers run after this function has returned, so they capture their values by copy.
  menu.addAction(QStringLiteral("Add label..."), parent, [parent, address, where] {
    bool ok = false;
    const QString name = QInputDialog::getText(parent, QStringLiteral("Add label"),
                                               QStringLiteral("Name for %1:").arg(where),
                                               QLineEdit::Normal, {}, &ok);
    if (ok && !name.trimmed().isEmpty()) {
      Complain(parent, SetOwnLabel(name.trimmed().toStdString(), address));
    }
  });
  // The file is read each time a menu is built. An address with several names gets a rename and a
  // delete entry for each.
  for (const Symbol& label : OwnLabels()) {
    if (label.value != address) continue;
    const QString name = QString::fromStdString(label.name);
    menu.addAction(QStringLiteral("Rename label %1...").arg(name), parent, [parent, name] {
      bool ok = false;
      const QString to = QInputDialog::getText(parent, QStringLiteral("Rename label"),
                                               QStringLiteral("New name for %1:").arg(name),
                                               QLineEdit::Normal, name, &ok);
      if (ok && !to.trimmed().isEmpty()) {
        Complain(parent, RenameOwnLabel(name.toStdString(), to.trimmed().toStdString()));
      }
    });
    menu.addAction(QStringLiteral("Delete label %1").arg(name), parent,
                   [parent, name] { Complain(parent, SetOwnLabel(name.toStdString(), -1)); });
  }
}

void ShowNamesChanged() {
  if (Form1 == nullptr || Form1->debuggerWindow == nullptr) return;
  RefreshDebuggerTools(*Form1->debuggerWindow, DebuggerToolsRefresh::kNames);
}
