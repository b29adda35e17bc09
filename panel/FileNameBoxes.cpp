/*
 * Keeps a file name's exact bytes as dynamic properties of its line edit, next to the text decoded
 * from them, and hands the bytes back while that text stands unchanged. The output check reads the
 * names through the same path, adds the debugger's symbol files, and compares them all with the
 * name about to be written.
 */
#include "panel/FileNameBoxes.h"

#include <QByteArray>
#include <QFile>
#include <QLineEdit>
#include <QVariant>

#include "host/examine/SymbolFile.h"
#include "host/files/FileCollisions.h"
#include "machine/FileIoError.h"
#include "panel/Form1.h"
#include "panel/HostBoxes.h"

namespace {

// The bytes a box stands for, and the text it showed for them: once the text is edited the
// bytes no longer apply.
constexpr const char* kBytesProperty = "quorbFileNameBytes";
constexpr const char* kShownProperty = "quorbFileNameShown";

}  // namespace

void SetBoxFileName(QLineEdit* box, const std::string& name) {
  const QByteArray bytes = QByteArray::fromStdString(name);
  const QString shown = QFile::decodeName(bytes);
  // Both properties are set before the text, so a slot run by the text change already finds the
  // bytes that belong to it.
  box->setProperty(kBytesProperty, bytes);
  box->setProperty(kShownProperty, shown);
  box->setText(shown);
}

std::string BoxFileName(const QLineEdit* box) {
  const QString text = box->text();
  const QVariant shown = box->property(kShownProperty);
  // A name with the byte FF shows U+FFFD; encoding that text again would give other bytes, so the
  // stored ones are returned. A box never given a name here has no property and takes the encoding
  // path.
  if (shown.isValid() && shown.toString() == text) {
    return box->property(kBytesProperty).toByteArray().toStdString();
  }
  return DialogFileName(text);
}

std::string DialogFileName(const QString& name) {
  return QFile::encodeName(name).toStdString();
}

std::string OutputCollisionText(TForm1& form, const std::string& fileName, const char* what) {
  const std::string rom = BoxFileName(form.eROMFileName);
  const std::string program = BoxFileName(form.eExecFileName);
  std::vector<FileUse> uses = {
      {FileUse::kInput, "the firmware image (ROM box)", rom, ""},
      {FileUse::kInput, "the program image (File box)", program, ""},
  };
  // The list is built from what the boxes hold at the time of the call, so it follows an edited
  // name.
  for (const SymbolFileToRead& file : SymbolFilesToRead(CurrentSymbolSources(), rom, program)) {
    uses.push_back({FileUse::kInput, "a symbol file of the debugger", file.fileName, ""});
  }
  uses.push_back({FileUse::kOutput, what, fileName, ""});
  const auto collision = FindFileCollision(uses);
  if (!collision) return "";
  return std::string(what) + ": the same file as " + collision->other.option +
         "; an output never replaces an input, so nothing was written";
}

bool MayWriteOutput(TForm1& form, const std::string& fileName, const char* what) {
  const std::string collision = OutputCollisionText(form, fileName, what);
  if (collision.empty()) return true;
  ShowIoErrorBox(&form, FileIoError(fileName, collision));
  return false;
}
