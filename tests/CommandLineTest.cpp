// The window program's command line: the parsed forms, the built program's --help, --version
// and errors (run without any display, so none of them may need one), and a window given names
// loading exactly those files.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <cstring>
#include <filesystem>
#include <string>

#include "GdbTestClient.h"
#include "RunProcess.h"
#include "TestMachine.h"
#include "WindowTestSupport.h"
#include "app/CommandLine.h"
#include "machine/Display.h"
#include "machine/MemoryBus.h"
#include "panel/Form1.h"
#include "panel/StartNames.h"

namespace {

CommandLine Parse(QStringList arguments) {
  arguments.prepend(QStringLiteral("quorb"));
  return ParseCommandLine(arguments);
}

TEST(CommandLineTest, NamesGoWhereTheFormSays) {
  struct Case {
    QStringList arguments;
    const char* rom;
    const char* program;
    const char* dbg;
    const char* snapshot = "";
  };
  const Case cases[] = {
      {{}, "", "", ""},
      {{"a.bin"}, "a.bin", "", ""},
      {{"a.bin", "b.bin"}, "a.bin", "b.bin", ""},
      {{"--rom", "r", "--program", "p", "--dbg", "d"}, "r", "p", "d"},
      {{"--program=p", "a.bin"}, "a.bin", "p", ""},
      {{"--dbg", "d", "a.bin", "b.bin"}, "a.bin", "b.bin", "d"},
      {{"a.bin", "--dbg", "d"}, "a.bin", "", "d"},
      {{"--", "-odd name"}, "-odd name", "", ""},
      // A name ending in .qsnap is the snapshot, wherever it stands (the menu entry passes
      // the demo's names and then the file opened).
      {{"game.qsnap"}, "", "", "", "game.qsnap"},
      {{"--rom", "r", "--program", "p", "saves/Game.QSNAP"}, "r", "p", "", "saves/Game.QSNAP"},
      {{"a.bin", "s.qsnap", "b.bin"}, "a.bin", "b.bin", "", "s.qsnap"},
      {{"--rom", "x.qsnap"}, "x.qsnap", "", ""},  // an option's value is what it says
  };
  for (const Case& c : cases) {
    const CommandLine line = Parse(c.arguments);
    SCOPED_TRACE(c.arguments.join(' ').toStdString());
    ASSERT_EQ(line.action, CommandLine::Open) << line.text.toStdString();
    EXPECT_EQ(line.names.rom, c.rom);
    EXPECT_EQ(line.names.program, c.program);
    EXPECT_EQ(line.names.dbg, c.dbg);
    EXPECT_EQ(line.names.snapshot, c.snapshot);
  }
}

// The program hands each argument over byte for byte, one character each, so a name that is
// not UTF-8 reaches its box unchanged.
TEST(CommandLineTest, NamesAreTheArgumentsBytes) {
  const CommandLine line = Parse({QString::fromLatin1("\xFF.bin"), QStringLiteral("--dbg"),
                                  QString::fromLatin1("caf\xC3\xA9.txt")});
  ASSERT_EQ(line.action, CommandLine::Open) << line.text.toStdString();
  EXPECT_EQ(line.names.rom, "\xFF.bin");
  EXPECT_EQ(line.names.dbg, "caf\xC3\xA9.txt");
}

// --symbols files are kept in order for the window's names; --no-symbols drops the X.sym
// files beside the images.
TEST(CommandLineTest, SymbolFilesAreNamedInOrder) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const QString first = folder.filePath(QStringLiteral("first.sym"));
  const QString second = folder.filePath(QStringLiteral("second.sym"));
  WriteFile(first, QByteArray("Start EQU 0\n"));
  WriteFile(second, QByteArray("not a symbol line\n"));  // its lines are warned of later
  CommandLine line = Parse({"--symbols", first, "a.bin", "--symbols=" + second});
  ASSERT_EQ(line.action, CommandLine::Open) << line.text.toStdString();
  EXPECT_EQ(line.names.symbols,
            (std::vector<std::string>{first.toStdString(), second.toStdString()}));
  EXPECT_FALSE(line.names.noSymbols);
  EXPECT_EQ(line.names.rom, "a.bin");
  line = Parse({"--no-symbols"});
  EXPECT_TRUE(line.names.symbols.empty());
  EXPECT_TRUE(line.names.noSymbols);
}

TEST(CommandLineTest, BadCommandLinesNameTheProblemThenPointToHelp) {
  struct Case {
    QStringList arguments;
    const char* named;  // part of the line that names the problem
  };
  const Case cases[] = {
      {{"--bogus"}, "bogus"},
      {{"-x"}, "'x'"},
      {{"--rom"}, "--rom"},
      {{"--rom="}, "--rom"},
      {{"--dbg", ""}, "--dbg"},
      {{"--rom", "a", "--rom", "b"}, "--rom"},
      {{"a", "b", "c"}, "'c'"},
      {{"--rom", "a", "b"}, "ROM"},
      {{"--program", "p", "a", "b"}, "PROGRAM"},
      {{""}, "ROM"},
      {{"--version=2"}, "--version"},
      {{"a.qsnap", "b.qsnap"}, "'b.qsnap'"},
      {{"--symbols", ""}, "--symbols needs a file name"},
      {{"--symbols", "no-such.sym"}, "--symbols: no-such.sym: No such file or directory"},
      {{"--symbols", "/"}, "--symbols: /: Is a directory"},
      {{"--gdb"}, "--gdb"},
      {{"--gdb", "x"}, "not a port number: 'x'"},
      {{"--gdb", "99999"}, "port out of range"},
      {{"--gdb", ":5"}, "not a host"},
      {{"--gdb", "1", "--gdb", "2"}, "--gdb is given more than once"},
  };
  for (const Case& c : cases) {
    const CommandLine line = Parse(c.arguments);
    SCOPED_TRACE(c.arguments.join(' ').toStdString());
    EXPECT_EQ(line.action, CommandLine::Fail);
    const QStringList lines = line.text.split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 2) << line.text.toStdString();
    EXPECT_TRUE(lines[0].startsWith(QLatin1String("quorb: "))) << line.text.toStdString();
    EXPECT_TRUE(lines[0].contains(QLatin1String(c.named))) << line.text.toStdString();
    EXPECT_FALSE(lines[0].endsWith(QLatin1Char('.'))) << line.text.toStdString();
    EXPECT_EQ(lines[1], "Try 'quorb --help'.");
  }
}

// Runs the built program with no display at all: QT_QPA_PLATFORM=xcb and no DISPLAY would
// abort any attempt to open a window. Bounded: a program that waits is killed and fails.
struct ProgramRun {
  int exitCode = -1;
  QString out;
  QString err;
};
ProgramRun RunQuorb(const QStringList& arguments) {
  QProcess process;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.remove(QStringLiteral("DISPLAY"));
  environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
  environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
  process.setProcessEnvironment(environment);
  process.start(QStringLiteral(QUORB_PATH), arguments);
  ProgramRun run;
  if (!process.waitForFinished(20000)) {
    process.kill();
    process.waitForFinished(5000);
    return run;
  }
  run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
  run.out = QString::fromLocal8Bit(process.readAllStandardOutput());
  run.err = QString::fromLocal8Bit(process.readAllStandardError());
  return run;
}

TEST(CommandLineTest, GdbNamesWhereToListen) {
  struct Case {
    QStringList arguments;
    const char* host;
    int port;
  };
  const Case cases[] = {
      {{"--gdb", "12000"}, "127.0.0.1", 12000},
      {{"--gdb", "0"}, "127.0.0.1", 0},
      {{"--gdb=0.0.0.0:65535", "a.bin"}, "0.0.0.0", 65535},
      {{"--gdb", "[::1]:2"}, "::1", 2},
      {{"--gdb", "localhost:3"}, "localhost", 3},
  };
  for (const Case& c : cases) {
    const CommandLine line = Parse(c.arguments);
    SCOPED_TRACE(c.arguments.join(' ').toStdString());
    ASSERT_EQ(line.action, CommandLine::Open) << line.text.toStdString();
    ASSERT_TRUE(line.gdb.has_value());
    EXPECT_EQ(line.gdb->host, c.host);
    EXPECT_EQ(line.gdb->port, c.port);
  }
  EXPECT_FALSE(Parse({}).gdb.has_value());
}

TEST(CommandLineTest, HelpAndVersionPrintPlainTextWithoutADisplay) {
  const ProgramRun version = RunQuorb({QStringLiteral("--version")});
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_EQ(version.out, "quorb 1.1\n");
  EXPECT_EQ(version.err, "");

  for (const char* option : {"--help", "-h"}) {
    const ProgramRun help = RunQuorb({QString::fromLatin1(option)});
    EXPECT_EQ(help.exitCode, 0) << option;
    EXPECT_TRUE(help.out.startsWith("Usage: quorb ")) << help.out.toStdString();
    for (const char* named :
         {"--rom FILE", "--program FILE", "--dbg FILE", "--symbols FILE", "--no-symbols",
          "--gdb [HOST:]PORT", "[ROM [PROGRAM]]", "--version", "F5", "F10", "Ctrl+R"}) {
      EXPECT_TRUE(help.out.contains(QLatin1String(named))) << named;
    }
    EXPECT_EQ(help.err, "");
  }
}

// The wording quorb-run uses too: the problem after the program's name, then the pointer.
TEST(CommandLineTest, BadCommandLineExitsWithTwoAndOpensNoWindow) {
  const struct {
    QStringList arguments;
    const char* problem;
  } cases[] = {
      {{"--bogus"}, "unknown option 'bogus'"},
      {{"--rom"}, "missing value after '--rom'"},
      {{"a", "b", "c"}, "unexpected argument 'c'"},
  };
  for (const auto& c : cases) {
    const ProgramRun run = RunQuorb(c.arguments);
    SCOPED_TRACE(c.arguments.join(' ').toStdString());
    EXPECT_EQ(run.exitCode, 2);  // not the abort of a failed display connection
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err.toStdString(),
              std::string("quorb: ") + c.problem + "\nTry 'quorb --help'.\n");
  }
}

// Where no display can be opened: one line that says so, and status 1, not an abort.
TEST(CommandLineTest, NoDisplayIsOneLineAndStatusOne) {
  for (const QStringList& arguments : {QStringList{}, QStringList{"a.bin", "b.bin"}}) {
    const ProgramRun run = RunQuorb(arguments);
    SCOPED_TRACE(arguments.join(' ').toStdString());
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err.count('\n'), 1) << run.err.toStdString();
    EXPECT_TRUE(run.err.startsWith("quorb: cannot open a display: could not connect to display"))
        << run.err.toStdString();
  }
}

// Through the built program, by way of the shell, which passes any bytes: an argument that is
// not UTF-8 is named escaped in the error's first line, and --version on a full device
// says so like any other failing output.
TEST(CommandLineTest, TheProgramNamesBadBytesEscapedAndReportsAFullOutput) {
  const std::filesystem::path folder = FreshTestFolder("quorb-command-line");
  RunResult run = RunBounded(folder, {QUORB_PATH, "a", "b", "c\xFF\n"}, 20);
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, "quorb: unexpected argument 'c\\xFF\\x0A'\nTry 'quorb --help'.\n");
  run = RunBounded(folder, {QUORB_PATH, "--version"}, 20, "/dev/full");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "quorb: standard output: No space left on device\n");
  std::filesystem::remove_all(folder);
}

// The port is taken before any window would open: one taken already is one line, status 2.
TEST(CommandLineTest, AGdbPortInUseExitsWithTwoAndOpensNoWindow) {
  const TakenPort taken;
  const QString where = QStringLiteral("127.0.0.1:%1").arg(taken.Port());
  const ProgramRun run = RunQuorb({QStringLiteral("--gdb"), where});
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "quorb: --gdb " + where + ": Address already in use\n");
}

TEST(CommandLineTest, GivenNamesAreInTheBoxesBeforeTheImagesLoad) {
  ZeroMachine();
  std::memset(videoShadow, 0, sizeof videoShadow);
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const QString previous = QDir::currentPath();
  QDir::setCurrent(folder.path());
  // The default names hold other bytes, so a load from them would show.
  WriteFile("rom.bin", QByteArray("\x11", 1));
  WriteFile("code.bin", QByteArray("\x22", 1));
  QDir().mkdir(QStringLiteral("images"));
  WriteFile("images/first.bin", QByteArray("\x3E\x07", 2));
  WriteFile("images/second.bin", QByteArray("\x44", 1));
  {
    const StartNames names{"images/first.bin", "images\\second.bin", "map.txt", {}, false, ""};
    TForm1 form(names);
    EXPECT_EQ(form.eROMFileName->text(), "images/first.bin");
    EXPECT_EQ(form.eExecFileName->text(), "images\\second.bin");
    EXPECT_EQ(form.eDbgFileName->text(), "map.txt");
    EXPECT_EQ(memory[0x0000], 0x3E);
    EXPECT_EQ(memory[0x0001], 0x07);
    EXPECT_EQ(memory[0xC000], 0x44);
  }
  {
    const StartNames onlyProgram{"", "images/second.bin", "", {}, false, ""};
    TForm1 form(onlyProgram);
    EXPECT_EQ(form.eROMFileName->text(), ".\\rom.bin");
    EXPECT_EQ(form.eDbgFileName->text(), ".\\dbg.txt");
    EXPECT_EQ(memory[0x0000], 0x11);
    EXPECT_EQ(memory[0xC000], 0x44);
  }
  QDir::setCurrent(previous);
}

}  // namespace
