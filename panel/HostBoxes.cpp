#include "panel/HostBoxes.h"

#include <QMessageBox>
#include <QPointer>
#include <QString>

#include "machine/FileIoError.h"
#include "machine/HostPath.h"
#include "panel/Form1.h"

namespace {

QPointer<QWidget> messageParent;
bool unknownOpcodeBoxOpen = false;

// The processor's two pages that report unknown opcodes both begin their text so.
bool IsUnknownOpcodeMessage(const std::string& text) {
  return text.rfind("Unknown ", 0) == 0;
}

// Ticks go on while the box is open (the window sees to that when it exists).
void RunBox(QMessageBox& box) {
  if (Form1 != nullptr) {
    Form1->ExecModal(box);
  } else {
    box.exec();
  }
}

}  // namespace

void SetQuorbMessageParent(QWidget* parent) {
  messageParent = parent;
}

void ShowQuorbMessage(const std::string& text) {
  const bool unknownOpcode = IsUnknownOpcodeMessage(text);
  const bool pausedInTick = Form1 != nullptr && Form1->PausedWithinATick();
  if (unknownOpcode && (unknownOpcodeBoxOpen || pausedInTick)) return;
  if (unknownOpcode) unknownOpcodeBoxOpen = true;
  QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Quorb"),
                  QString::fromStdString(ShownName(text)), QMessageBox::Ok, messageParent.data());
  RunBox(box);
  if (unknownOpcode) unknownOpcodeBoxOpen = false;
}

void ShowIoErrorBox(QWidget* parent, const FileIoError& error) {
  QMessageBox box(QMessageBox::Critical, QStringLiteral("Quorb"),
                  QStringLiteral("Input/output error on file %1:\n%2.")
                      .arg(QString::fromStdString(ShownName(error.fileName())),
                           QString::fromStdString(error.description())),
                  QMessageBox::Ok, parent);
  RunBox(box);
}
