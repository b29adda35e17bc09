// The command line of the window program:
//   quorb [--rom FILE] [--program FILE] [--dbg FILE] [--symbols FILE]... [--no-symbols]
//         [--gdb [HOST:]PORT] [ROM [PROGRAM]] [SNAPSHOT.qsnap]
//   quorb --help | --version
// An argument whose name ends in .qsnap (in any case) is the snapshot, wherever it stands;
// the others are ROM and PROGRAM in that order.
// Parsed from a plain list of arguments (the program's name first), before any application
// object exists, so --help, --version and every error work without a display. Each argument
// holds its bytes one character each (QString::fromLatin1), so that a file name keeps every
// byte whatever its encoding; StartNames then holds the bytes, and `text` gives them back
// with toLatin1.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "host/gdb/GdbServer.h"
#include "panel/StartNames.h"

struct CommandLine {
  enum Action {
    Open,   // open the window with `names`
    Print,  // print `text` on standard output, exit 0 (--help, --version)
    Fail    // print `text` (the problem, then a pointer to --help: app/ArgumentError.h) and a
            // line end on standard error, exit 2, open no window
  };
  Action action = Open;
  StartNames names;
  std::optional<GdbEndpoint> gdb;  // --gdb: where to listen for a client
  QString text;
};

CommandLine ParseCommandLine(const QStringList& arguments);
