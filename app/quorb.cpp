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

#include "app/CommandLine.h"
#include "panel/Form1.h"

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

  QApplication application(argc, argv);
  TForm1 form(commandLine.names);
  form.show();
  return application.exec();
}
