/*
 * Carries out console commands in the window. RunWindowCommand() logs the line, passes it to
 * RunConsoleCommand() with the callbacks from WindowConsoleHost(), logs the answer, then refreshes
 * the screen and the tools of an open debugger. Run commands go through RunFromConsole(), which
 * drives the debugger's own actions and returns a text saying why a command was refused, or an
 * empty one.
 */
#include "panel/ConsoleHost.h"

#include <QAction>
#include <QTimer>
#include <QToolButton>

#include "core/CpuState.h"
#include "host/files/RangeFile.h"
#include "host/travel/History.h"
#include "host/travel/Journal.h"
#include "machine/Display.h"
#include "machine/FileIoError.h"
#include "panel/DebugLog.h"
#include "panel/DebuggerHistory.h"
#include "panel/DebuggerTools.h"
#include "panel/DebuggerWindow.h"
#include "panel/FileNameBoxes.h"
#include "panel/Form1.h"
#include "panel/LabelEditor.h"
#include "panel/RunCommands.h"

namespace {

void Trigger(QAction* action) {
  action->trigger();
}

// For kGo a value of 0 or more is the address to run until, and a negative one asks for a plain
// run. For kBack it is the number of steps: 3 clicks the Step back button three times.
std::string RunFromConsole(TForm1& form, ConsoleRun run, long long value) {
  TDebuggerWindow* debugger = form.debuggerWindow;
  if (debugger == nullptr) return "the debugger is not open";
  const bool paused = !form.RunTimer->isActive();
  switch (run) {
    case ConsoleRun::kGo:
      if (value >= 0) {
        RunUntil(form, static_cast<int>(value));
        debugger->RefreshState();
      } else if (paused) {
        Trigger(debugger->actRunWait);
      } else {
        return "the machine is running already";
      }
      break;
    case ConsoleRun::kStep: Trigger(debugger->actStep); break;
    case ConsoleRun::kOver: Trigger(debugger->actStepOver); break;
    case ConsoleRun::kOut: Trigger(debugger->actStepOut); break;
    case ConsoleRun::kBack:
      if (!HistoryOn()) return "time travel is off, so there is no history to go back in";
      for (long long n = 0; n < value; ++n) StepBackButton(*debugger)->click();
      break;
  }
  return "";
}

}  // namespace

// Two of the callbacks hold form by reference, so the returned host must not be used after the
// form is gone.
ConsoleHost WindowConsoleHost(TForm1& form) {
  ConsoleHost host;
  host.run = [&form](ConsoleRun run, long long value) { return RunFromConsole(form, run, value); };
  host.write = EditMemoryByte;
  host.save = [&form](const std::string& fileName, int first, int last) {
    // The check comes before SaveMemoryRange(), so a refused name never reaches the write.
    const std::string collision = OutputCollisionText(form, fileName, "the saved range");
    if (!collision.empty()) throw FileIoError(fileName, collision);
    SaveMemoryRange(fileName, first, last);
  };
  host.load = ReadMemoryFile;
  host.label = SetOwnLabel;
  return host;
}

std::vector<std::string> RunWindowCommand(TForm1& form, const std::string& line) {
  AddDebugLogLine(QStringLiteral("> ") + QString::fromStdString(line));
  const std::vector<std::string> reply = RunConsoleCommand(line, WindowConsoleHost(form));
  for (const std::string& text : reply) AddDebugLogLine(QString::fromStdString(text));
  // Memory may have changed: the picture and the panes follow.
  RefreshScreen();
  if (form.debuggerWindow != nullptr) {
    RefreshDebuggerTools(*form.debuggerWindow, DebuggerToolsRefresh::kMemory);
  }
  return reply;
}
