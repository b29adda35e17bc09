// quorb: the emulator's window program. Reads the command line first (so --help, --version
// and a bad command line need no display), then initialises the toolkit, creates the main
// window (whose creation loads the images named in its boxes and resets the processor, and
// whose run timer starts the machine at the first tick) and runs the message loop until the
// window is closed.
#include <QApplication>
#include <QStringList>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>

#include "app/CommandLine.h"
#include "host/GdbServer.h"
#include "panel/Form1.h"
#include "panel/GdbLink.h"

int main(int argc, char** argv) {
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

  QApplication application(argc, argv);
  TForm1 form(commandLine.names);
  if (gdb) AttachGdbLink(form, std::move(gdb));
  form.show();
  return application.exec();
}
