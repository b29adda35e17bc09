/*
 * Turns the window program's argument list into one CommandLine record, or into the text of the
 * first problem found. Qt's parser splits the list into options and positional arguments; --help
 * and --version are answered next, before any value is checked. Then the options fill the names,
 * and the positional arguments come last, because a place whose field an option has already filled
 * is refused. Text stays one character a byte until FileName or Failure turns it back into bytes.
 */
#include "app/CommandLine.h"

#include <QCommandLineParser>

#include "app/ArgumentError.h"
#include "host/examine/SymbolFile.h"
#include "host/examine/SymbolTable.h"
#include "machine/FileIoError.h"
#include "machine/HostPath.h"
#include "panel/KeysHelp.h"

namespace {

// Ends with a blank line, which sets off the keys section that HelpText puts between this text and
// kHelpEnd.
const char kHelpStart[] =
    "Usage: quorb [OPTION]... [ROM [PROGRAM]] [SNAPSHOT.qsnap]\n"
    "Emulate a 1978 Z80 homebrew computer in a window: load the firmware image ROM at\n"
    "0x0000 and the program image PROGRAM at 0xC000 and run them, or go on from a\n"
    "snapshot that the window saved.\n"
    "\n"
    "Options:\n"
    "  --rom FILE       firmware image (default .\\rom.bin)\n"
    "  --program FILE   program image (default .\\code.bin)\n"
    "  --dbg FILE       file SaveData writes the access map to (default .\\dbg.txt)\n"
    "  --symbols FILE   read names for the debugger from FILE, a symbol file as pasmo\n"
    "                   writes it; may be given more than once. The X.sym beside each\n"
    "                   image (code.sym for code.bin) is read too, at start and at Reset\n"
    "  --no-symbols     read no X.sym beside the images (nor X.cdb, X.lst)\n"
    "  --source FILE    read a line table for source-level debugging from FILE: SDCC's\n"
    "                   X.cdb or z80asm's X.lst; may be given more than once. X.cdb and\n"
    "                   X.lst beside each image are read too\n"
    "  --source-dir DIR look for the sources the line tables name in DIR too\n"
    "  --gdb [HOST:]PORT\n"
    "                   let a gdb remote protocol client (a debugger in an editor)\n"
    "                   drive the machine, on TCP PORT of HOST (default 127.0.0.1;\n"
    "                   PORT 0 picks a free one); any HOST but this computer's lets\n"
    "                   others control the machine\n"
    "  -h, --help       show this text and exit\n"
    "  -v, --version    show the version and exit\n"
    "\n"
    "The names go into the Config page's boxes before the images are loaded, exactly as if\n"
    "they had been typed there; a backslash in a name is read as a folder separator. A\n"
    "name ending in .qsnap is a snapshot: the window starts from it, with its names, instead\n"
    "of loading the images; a snapshot that is refused is reported and the window starts as\n"
    "it would without it. Started with no image named where the default ones are missing,\n"
    "the window says how to open images or the bundled demo.\n"
    "\n";

const char kHelpEnd[] =
    "Files:\n"
    "  ~/.config/Quorb/quorb.conf\n"
    "                   the folders the file dialogs last used, the debugger's layout\n"
    "  ~/.local/share/quorb/quick.qsnap\n"
    "                   the quick save (F2 saves it, F3 loads it)\n"
    "  PREFIX/share/quorb/demo/\n"
    "                   the bundled demo's rom.bin and code.bin (\"Open the demo\")\n"
    "\n"
    "Exit status:\n"
    "  0   the window was closed (or after --help, --version)\n"
    "  1   no display could be opened, or the program ran out of memory\n"
    "  2   a bad command line, or a --gdb port that cannot be listened on\n";

QString HelpText() {
  return QString::fromLatin1(kHelpStart) + QString::fromStdString(KeysHelpText()) +
         QString::fromLatin1(kHelpEnd);
}

// Only the ending counts, not whether the file exists: GAME.QSNAP is a snapshot, game.qsnap.bak is
// an image name.
bool IsSnapshotName(const QString& name) {
  return name.endsWith(QStringLiteral(".qsnap"), Qt::CaseInsensitive);
}

// The problem names arguments by their bytes (one character each); they are shown escaped
// where they would not show as themselves, so the message stays one line.
CommandLine Failure(const QString& problem) {
  // A fresh record, so names collected before the problem was found do not leave with it.
  CommandLine result;
  result.action = CommandLine::Fail;
  result.text =
      QString::fromLatin1(ArgumentErrorText("quorb", ShownName(problem.toLatin1().toStdString())));
  return result;
}

// The argument's bytes, one character each.
std::string FileName(const QString& argument) {
  // Undoes the fromLatin1 the arguments came through: byte 0xE9 arrives as U+00E9 and goes back to
  // 0xE9, where toStdString would write it as the two UTF-8 bytes 0xC3 0xA9.
  return argument.toLatin1().toStdString();
}

// The parser's own messages ("Unknown option 'x'.") in the wording of ours: lower case, no
// closing full stop.
QString ParserProblem(QString text) {
  if (!text.isEmpty()) text[0] = text[0].toLower();
  if (text.endsWith(QLatin1Char('.'))) text.chop(1);
  return text;
}

}  // namespace

CommandLine ParseCommandLine(const QStringList& arguments) {
  QCommandLineParser parser;
  // -hv is read as -h -v; a long name needs both dashes, since -rom would be taken as the short
  // options r, o and m.
  parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsCompactedShortOptions);
  // Options are recognised after file names too, so code.bin --dbg x.txt still sets --dbg.
  parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsOptions);
  const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
  const QCommandLineOption version(QStringList{QStringLiteral("v"), QStringLiteral("version")});
  // A value name makes the parser demand a value; --no-symbols has none and is a plain switch. The
  // descriptions stay empty because HelpText, not Qt, words the help.
  const QCommandLineOption rom(QStringLiteral("rom"), QString(), QStringLiteral("FILE"));
  const QCommandLineOption program(QStringLiteral("program"), QString(), QStringLiteral("FILE"));
  const QCommandLineOption dbg(QStringLiteral("dbg"), QString(), QStringLiteral("FILE"));
  const QCommandLineOption symbols(QStringLiteral("symbols"), QString(), QStringLiteral("FILE"));
  const QCommandLineOption noSymbols(QStringLiteral("no-symbols"));
  const QCommandLineOption source(QStringLiteral("source"), QString(), QStringLiteral("FILE"));
  const QCommandLineOption sourceDir(QStringLiteral("source-dir"), QString(),
                                     QStringLiteral("DIR"));
  const QCommandLineOption gdb(QStringLiteral("gdb"), QString(), QStringLiteral("[HOST:]PORT"));
  parser.addOptions({help, version, rom, program, dbg, symbols, noSymbols, source, sourceDir, gdb});

  // parse only reports failure, where process would print the message and exit by itself. It runs
  // before --help is looked at, so an unknown option beside --help is still an error.
  if (!parser.parse(arguments)) return Failure(ParserProblem(parser.errorText()));

  CommandLine result;
  if (parser.isSet(help) || parser.isSet(version)) {
    result.action = CommandLine::Print;
    // --help wins when both are given.
    result.text = parser.isSet(help) ? HelpText() : QStringLiteral("quorb " QUORB_VERSION "\n");
    return result;
  }

  // Pairs an option with the field it fills, so one loop checks all three; the options are held by
  // reference and outlive it.
  struct Name {
    const QCommandLineOption& option;
    std::string StartNames::*field;
  };
  for (const Name& name : {Name{rom, &StartNames::rom}, Name{program, &StartNames::program},
                           Name{dbg, &StartNames::dbg}}) {
    const QStringList values = parser.values(name.option);
    const QString option = QStringLiteral("--") + name.option.names().constFirst();
    if (values.size() > 1) return Failure(option + QStringLiteral(" is given more than once"));
    if (values.size() == 1 && values.constFirst().isEmpty()) {
      return Failure(option + QStringLiteral(" needs a file name"));
    }
    // An option that was not given leaves its field as it was; the positional check below takes a
    // non-empty field as one already named.
    if (!values.isEmpty()) result.names.*name.field = FileName(values.constFirst());
  }

  // A symbol file named here must be there; what its lines hold is warned of when it is read.
  for (const QString& file : parser.values(symbols)) {
    if (file.isEmpty()) return Failure(QStringLiteral("--symbols needs a file name"));
    try {
      // Filled only to find out whether the file can be read, then dropped; just the name is kept,
      // in the order given.
      SymbolTable scratch;
      ReadSymbolFile(FileName(file), scratch);
    } catch (const FileIoError& error) {
      return Failure(QStringLiteral("--symbols: ") + QString::fromLatin1(error.what()));
    }
    result.names.symbols.push_back(FileName(file));
  }
  result.names.noSymbols = parser.isSet(noSymbols);
  // What a line table holds is warned of when it is read, as a symbol file's lines are.
  for (const auto& [option, into] : {std::pair{&source, &result.names.lineTables},
                                     std::pair{&sourceDir, &result.names.sourceFolders}}) {
    // Unlike a --symbols file, these names are not opened here; only an empty one is refused.
    for (const QString& file : parser.values(*option)) {
      if (file.isEmpty()) {
        return Failure(QStringLiteral("--") + option->names().constFirst() +
                       QStringLiteral(" needs a name"));
      }
      into->push_back(FileName(file));
    }
  }
  const QStringList gdbValues = parser.values(gdb);
  if (gdbValues.size() > 1) return Failure(QStringLiteral("--gdb is given more than once"));
  if (gdbValues.size() == 1) {
    std::string error;
    result.gdb = ParseGdbEndpoint(FileName(gdbValues.constFirst()), error);
    if (!result.gdb) return Failure(QStringLiteral("--gdb: ") + QString::fromLatin1(error));
  }

  // Snapshots are taken out first, so they use up no place: a.qsnap rom.bin code.bin still gives
  // rom.bin as ROM and code.bin as PROGRAM.
  QStringList positional;
  for (const QString& value : parser.positionalArguments()) {
    if (!IsSnapshotName(value)) {
      positional.append(value);
    } else if (!result.names.snapshot.empty()) {
      return Failure(QStringLiteral("more than one snapshot: '%1'").arg(value));
    } else {
      result.names.snapshot = FileName(value);
    }
  }
  // Two places exist, so index 2 is the first argument left over; the limit also keeps i within
  // places below.
  if (positional.size() > 2) {
    return Failure(QStringLiteral("unexpected argument '%1'").arg(positional.at(2)));
  }
  const struct {
    const char* option;
    std::string StartNames::*field;
  } places[] = {{"--rom", &StartNames::rom}, {"--program", &StartNames::program}};
  for (int i = 0; i < static_cast<int>(positional.size()); ++i) {
    const QString& value = positional.at(i);
    const QString what = i == 0 ? QStringLiteral("ROM") : QStringLiteral("PROGRAM");
    if (value.isEmpty()) return Failure(what + QStringLiteral(" is an empty file name"));
    // Places go by position alone: with --rom a.bin code.bin, code.bin is taken as ROM, finds the
    // field holding a.bin and is refused, not moved on to PROGRAM.
    if (!(result.names.*places[i].field).empty()) {
      return Failure(what + QStringLiteral(" and ") + QLatin1String(places[i].option) +
                     QStringLiteral(" both name the same image"));
    }
    result.names.*places[i].field = FileName(value);
  }
  return result;
}
