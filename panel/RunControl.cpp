// Creation and destruction, run control, the speed display and the register display.
#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QTimer>
#include <cstdio>

#include "core/modZ80.h"
#include "host/debug/BreakpointRunner.h"
#include "host/examine/PanelSettings.h"
#include "host/examine/RegisterText.h"
#include "host/examine/RunCounts.h"
#include "host/examine/SymbolFile.h"
#include "host/travel/Journal.h"
#include "machine/Display.h"
#include "machine/FileIoError.h"
#include "machine/HostPath.h"
#include "machine/ImageFiles.h"
#include "machine/MemoryBus.h"
#include "panel/DebugLog.h"
#include "panel/DebuggerWindow.h"
#include "panel/FileNameBoxes.h"
#include "panel/Form1.h"
#include "panel/GdbLink.h"
#include "panel/HeldSwitches.h"
#include "panel/HostBoxes.h"
#include "panel/KeptPerProgram.h"
#include "panel/NoBackgroundPanel.h"
#include "panel/ScreenPicture.h"
#include "panel/TimeTravel.h"

namespace {

// One step costs 4 T-states, less than any instruction, so exactly one instruction runs.
constexpr std::int32_t kStepBudget = 4;

}  // namespace

// Both images from the names in the Config page's boxes as they stand now, then the names
// of their symbol files. An input/output failure on an existing image is shown in the error
// box; false tells the caller to stop. What is wrong with a symbol file goes to standard
// error, one line each, as the command line's warnings do (names are only a help), and to
// the debugger's log. Loading presets the latches to idle: a switch held all the while reads
// held again.
bool TForm1::LoadImagesFromBoxes() {
  try {
    const std::string rom = BoxFileName(eROMFileName);
    const std::string program = BoxFileName(eExecFileName);
    LoadImages(rom, program);
    const SymbolLoadReport names = LoadSymbols(rom, program);
    for (const std::string& error : names.errors) {
      std::fprintf(stderr, "quorb: %s\n", ShownName(error).c_str());
      AddDebugLogLine(QString::fromLatin1(ShownName(error).c_str()));
    }
    for (const std::string& warning : names.warnings) {
      std::fprintf(stderr, "quorb: warning: %s\n", ShownName(warning).c_str());
      AddDebugLogLine(QStringLiteral("warning: ") +
                      QString::fromLatin1(ShownName(warning).c_str()));
    }
  } catch (const FileIoError& error) {
    ReapplyHeldSwitches();
    ShowIoErrorBox(this, error);
    return false;
  }
  ReapplyHeldSwitches();
  ProgramImagesLoaded(ProgramKey(BoxFileName(eROMFileName), BoxFileName(eExecFileName)));
  return true;
}

void TForm1::FormCreate() {
  CreateScreenBitmap();
  BuildGlyphAtlas();
  if (!LoadImagesFromBoxes()) return;
  ResetCpu();
}

void TForm1::FormDestroy() {
  ReleaseDisplayBitmaps();
}

void TForm1::btnCloseClick() {
  close();
}

// The journal keeps all of a reset as one change of the whole machine, also the ticks that
// run while a box of its load is open.
void TForm1::btnResetClick() {
  TakeOverFromMovie(*this);
  {
    const JournalExternalChange reset;
    if (!LoadImagesFromBoxes()) return;
    ResetCpu();
    RefreshScreen();
    keyQueue.clear();
  }
  DebuggerFollowPc();
}

void TForm1::btnStepClick() {
  const bool wasRunning = RunTimer->isActive();
  if (wasRunning) {
    RunTimer->stop();
    btnRun->setText(QStringLiteral("RUN"));
  }
  CountStep(WindowStep(*this, kStepBudget));
  ShowRegisters();
  RefreshScreen();
  DebuggerFollowPc();
  if (wasRunning) GdbLinkStopped(false);
}

// The caption names what a click will do next.
void TForm1::btnRunClick() {
  if (RunTimer->isActive()) {
    RunTimer->stop();
    btnRun->setText(QStringLiteral("RUN"));
    DebuggerFollowPc();
    GdbLinkStopped(false);
  } else {
    RunTimer->start();
    btnRun->setText(QStringLiteral("WAIT"));
    resumeRun_ = true;
  }
}

void TForm1::RunTimerTimer() {
  ++runTickDepth_;
  const std::int32_t budget = TickBudget(sbSpeed->value());
  // With a breakpoint, a watchpoint or a stop address set the tick is a checked run within
  // the same budget and may stop early; with none RunTick is the plain Execute. A movie
  // playing runs its own tick instead (panel/TimeTravel.h).
  const bool resume = resumeRun_;
  resumeRun_ = false;
  const TickOutcome outcome = WindowRunTick(*this, budget, resume);
  CountTick(outcome.tStates);
  const bool stopped = outcome.stopped;
  ShowRegisters();
  RefreshScreen();
  // Stopped before a breakpoint: paused exactly as Step leaves the machine.
  if (stopped) {
    RunTimer->stop();
    btnRun->setText(QStringLiteral("RUN"));
    DebuggerFollowPc(true);
    GdbLinkStopped(true);
  }
  --runTickDepth_;
}

// The toolkit never delivers a timer's tick while that timer's previous tick is still being
// handled, so a box opened from inside a run tick would stop the machine; the relay stands in
// for the run timer until that box is closed.
//
// The box takes the window's input while it is open, so the window's Run/Wait key is heard in
// the box as well: whatever the machine does, the operator can pause it.
void TForm1::ExecModal(QDialog& box) {
  const bool relay = runTickDepth_ > 0 && !tickRelay_->isActive();
  if (relay) tickRelay_->start();
  QShortcut runKey(QKeySequence(Qt::Key_F5), &box);
  connect(&runKey, &QShortcut::activated, this, &TForm1::btnRunClick);
  box.exec();
  if (relay) tickRelay_->stop();
}

bool TForm1::PausedWithinATick() const {
  return runTickDepth_ > 0 && !RunTimer->isActive();
}

// tStateTotal is the sum of the budgets requested, so this shows what the run timer asked
// for in the last second, not what a clock measured.
void TForm1::SectimerTimer() {
  char text[32];
  std::snprintf(text, sizeof text, "%5.2f", static_cast<double>(tStateTotal) / 1000000.0);
  QString caption = QString::fromLatin1(text);
  caption.replace(QLatin1Char('.'), QLocale::system().decimalPoint());
  lSpeed->setText(caption + QStringLiteral(" MHz"));
  lSpeed->adjustSize();
  if (!MoviePlaying()) tStateTotal = 0;  // a movie clears it where its recording did
}

void TForm1::ShowRegisters() {
  QLineEdit* const boxes[kRegisterBoxCount] = {eRegA,    eRegF,  eRegA_P,  eRegF_P, eRegBC,
                                               eRegBC_P, eRegDE, eRegDE_P, eRegHL,  eRegHL_P,
                                               eRegIX,   eRegIY, eRegSP,   eRegPC};
  const auto texts = RegisterBoxTexts();
  for (int i = 0; i < kRegisterBoxCount; ++i) {
    // A box given its own text again would still be laid out and repainted.
    const QString text = QString::fromStdString(texts[i].text);
    if (boxes[i]->text() != text) boxes[i]->setText(text);
  }
}

std::string TForm1::FormatFlags(int f) {
  return ::FormatFlags(f);
}

// Every pixel of the display panel comes from the screen bitmap, copied 1:1.
void TForm1::nbpPanelPaint(TNoBackgroundPanel* sender) {
  if (screenBitmap == nullptr || sender->Canvas() == nullptr) return;
  const QImage picture = ScreenPicture();
  QPainter& canvas = *sender->Canvas();
  canvas.setCompositionMode(QPainter::CompositionMode_Source);
  canvas.drawImage(QPoint(0, 0), picture);
}
