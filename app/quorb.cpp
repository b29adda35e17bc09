// quorb: the emulator's window program. Reads the command line first (so --help, --version
// and a bad command line need no display), then initialises the toolkit, creates the main
// window (whose creation loads the images named in its boxes and resets the processor, and
// whose run timer starts the machine at the first tick) and runs the message loop until the
// window is closed.
//
// Where no display can be opened the toolkit would end the program with an abort and a
// screenful of advice; instead the program says so in one line and exits with status 1, as
// it does when it runs out of memory (app/GuardedMain.h).
#include <QApplication>
#include <QIcon>
#include <QStringList>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "app/CommandLine.h"
#include "app/GuardedMain.h"
#include "host/gdb/GdbServer.h"
#include "panel/Form1.h"
#include "panel/GdbLink.h"
#include "panel/OpenMenu.h"

namespace {

// The name the menu entry, the AppStream metadata and the window share, so that a desktop
// shows the window under the entry's name and icon.
constexpr const char* kDesktopId = "org.quorb.quorb";

QtMessageHandler toolkitHandler = nullptr;
QString displayProblem;  // the platform's first complaint while the application starts

// While the application object is made: the platform's warnings are kept back, and its fatal
// message (no platform could start) ends the program with one line naming the first one.
void StartupMessages(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  const bool platform = context.category != nullptr && qstrncmp(context.category, "qt.qpa", 6) == 0;
  if (type != QtFatalMsg) {
    if (!platform) {
      toolkitHandler(type, context, message);
    } else if (displayProblem.isEmpty()) {
      displayProblem = message.trimmed();
    }
    return;
  }
  QString reason = displayProblem.isEmpty() ? message.section(QLatin1Char('\n'), 0, 0).trimmed()
                                            : displayProblem;
  if (reason.endsWith(QLatin1String("display")) && qEnvironmentVariableIsEmpty("DISPLAY")) {
    reason += QStringLiteral(" (DISPLAY is not set)");
  }
  if (!reason.isEmpty()) reason[0] = reason[0].toLower();
  std::fprintf(stderr, "quorb: cannot open a display: %s\n", reason.toLocal8Bit().constData());
  std::fflush(stderr);
  std::_Exit(1);
}

int Main(int argc, char** argv) {
  // A file-size limit (ulimit -f) then fails a save with its error box instead of killing
  // the window.
  std::signal(SIGXFSZ, SIG_IGN);
  // File names are bytes: one character for each, whatever the locale (app/CommandLine.h).
  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments.append(QString::fromLatin1(argv[i]));
  const CommandLine commandLine = ParseCommandLine(arguments);
  if (commandLine.action == CommandLine::Print) {
    errno = 0;
    std::fputs(commandLine.text.toLatin1().constData(), stdout);
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return 0;
    std::fprintf(stderr, "quorb: standard output: %s\n", std::strerror(errno != 0 ? errno : EIO));
    return 1;
  }
  if (commandLine.action == CommandLine::Fail) {
    std::fprintf(stderr, "%s\n", commandLine.text.toLatin1().constData());
    return 2;
  }

  // The port is taken before any window opens, so a port in use is one line and no window.
  std::unique_ptr<GdbServer> gdb;
  if (commandLine.gdb) {
    try {
      gdb = std::make_unique<GdbServer>(*commandLine.gdb);
    } catch (const GdbServerError& error) {
      std::fprintf(stderr, "quorb: --gdb %s\n", error.what());
      return 2;
    }
    if (!gdb->Loopback()) {
      std::fprintf(stderr,
                   "quorb: warning: --gdb %s is reachable from other computers: anyone who "
                   "reaches it can control the machine and read its memory\n",
                   gdb->Address().c_str());
    }
    std::fprintf(stderr, "quorb: waiting for a gdb client on %s\n", gdb->Address().c_str());
  }

  // The data folder (quick.qsnap) is named after the program whatever its file is called.
  QCoreApplication::setApplicationName(QStringLiteral("quorb"));
  toolkitHandler = qInstallMessageHandler(StartupMessages);
  QApplication application(argc, argv);
  qInstallMessageHandler(toolkitHandler);
  QGuiApplication::setDesktopFileName(QString::fromLatin1(kDesktopId));
  QGuiApplication::setWindowIcon(QIcon::fromTheme(
      QString::fromLatin1(kDesktopId), QIcon(QStringLiteral(":/icons/org.quorb.quorb.svg"))));

  TForm1 form(commandLine.names);
  if (gdb) AttachGdbLink(form, std::move(gdb));
  form.show();
  HintIfImagesMissing(form, commandLine.names);
  return application.exec();
}

}  // namespace

int main(int argc, char** argv) {
  return GuardedMain("quorb", [&] { return Main(argc, argv); });
}
