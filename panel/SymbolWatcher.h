// The symbol files followed on disk: when the program is assembled again, or X.user.sym is
// changed by hand, every file's names are read again without a restart (ReloadSymbols) and
// the debugger shows them (ShowNamesChanged). The files, and the folders they are in (an
// assembler or an editor may write a new file and rename it over the old), are watched
// with QFileSystemWatcher; what changed is told by each file's time and size, a moment after
// the last change, so that a file written in pieces is read once, whole.
#pragma once

class QObject;

// For as long as `owner` lives.
void WatchSymbolFiles(QObject* owner);
