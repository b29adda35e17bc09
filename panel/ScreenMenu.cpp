/*
 * Adds run-control and screen entries to the display menu. A click or shortcut triggers the
 * entry's QAction, whose connection calls a plain function with the form; that function uses a
 * button handler, a run command or a screen function defined here. Saving a picture first asks for
 * a name, and an empty one ends it.
 */
#include "panel/ScreenMenu.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeySequence>
#include <QMenu>

#include "host/examine/ScreenText.h"
#include "machine/FileIoError.h"
#include "panel/DisplayMenu.h"
#include "panel/FileDialogs.h"
#include "panel/FileNameBoxes.h"
#include "panel/Form1.h"
#include "panel/HostBoxes.h"
#include "panel/RunCommands.h"
#include "panel/ScreenShot.h"

namespace {

QAction* AddEntry(TForm1& form, const char* text, const QKeySequence& shortcut,
                  void (*handler)(TForm1&)) {
  QAction* action = AddDisplayMenuAction(form, QString::fromUtf8(text), shortcut);
  // The form is the connection's context, so Qt drops the connection when the form is destroyed
  // and the captured reference is not used after that.
  QObject::connect(action, &QAction::triggered, &form, [&form, handler] { handler(form); });
  return action;
}

// The dialog starts in the folder of the last screenshot and adds .png to a bare name.
void AskAndSaveScreenshot(TForm1& form) {
  const QString fileName = ChooseFile(&form, kScreenshotFile, QStringLiteral("screen.png"));
  if (!fileName.isEmpty()) SaveScreenshotAs(form, fileName);
}

}  // namespace

void SaveScreenshotAs(TForm1& form, const QString& fileName) {
  const std::string name = DialogFileName(fileName);
  // Asked with the same converted name that is then written, so a refusal leaves the picture
  // unsaved.
  if (!MayWriteOutput(form, name, "Save screenshot")) return;
  try {
    SaveScreenPicture(name);
  } catch (const FileIoError& error) {
    ShowIoErrorBox(&form, error);
  }
}

void CopyScreenAsText() {
  // Latin-1 turns each byte into exactly one character, so bytes above 127 are not read as parts
  // of UTF-8 sequences.
  QGuiApplication::clipboard()->setText(QString::fromLatin1(ScreenText().c_str()));
}

void AddScreenMenuEntries(TForm1& form) {
  AddEntry(form, "Run / Wait", QKeySequence(Qt::Key_F5), [](TForm1& f) { f.btnRunClick(); });
  AddEntry(form, "Step", QKeySequence(Qt::Key_F11), [](TForm1& f) { f.btnStepClick(); });
  AddEntry(form, "Step over", QKeySequence(Qt::Key_F10), [](TForm1& f) { StepOver(f); });
  AddEntry(form, "Step out", QKeySequence(Qt::SHIFT | Qt::Key_F11), [](TForm1& f) { StepOut(f); });
  AddEntry(form, "Reset", QKeySequence(Qt::CTRL | Qt::Key_R), [](TForm1& f) { f.btnResetClick(); });
  form.displayMenu->addSeparator();
  AddEntry(form, "Save screenshot...", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S),
           AskAndSaveScreenshot);
  AddEntry(form, "Copy screen as text", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C),
           [](TForm1&) { CopyScreenAsText(); });
}
