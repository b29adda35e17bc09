// The window's file names as the file system keeps them: bytes, whatever their encoding.
//
// A name given on the command line or restored from a snapshot keeps every byte while it
// stands in its box, even one that is not valid UTF-8; the box shows it as Qt decodes it (an
// undecodable byte as U+FFFD). A name the operator types or edits, and one chosen in a file
// dialog, is taken in Qt's local 8-bit file-name encoding (QFile::encodeName). Messages show
// names as machine/HostPath.h says, undecodable bytes as \xHH.
//
// The files the window writes never replace the files it reads: SaveData, a screenshot or a
// snapshot named like the file of the ROM or File box, or a symbol file of the debugger, is
// refused in the error box (host/files/FileCollisions.h).
#pragma once

#include <string>

class QLineEdit;
class QString;
class TForm1;

void SetBoxFileName(QLineEdit* box, const std::string& name);
std::string BoxFileName(const QLineEdit* box);

// A name from a file dialog or from Qt, as bytes.
std::string DialogFileName(const QString& name);

// False, after showing the error box, when fileName is the file of an image box; `what`
// names the output in the message ("SaveData").
bool MayWriteOutput(TForm1& form, const std::string& fileName, const char* what);
// The same check without the box: the message MayWriteOutput would show, or "" when the
// file may be written.
std::string OutputCollisionText(TForm1& form, const std::string& fileName, const char* what);
