/*
 * Joins the history, movie recording and movie playback to the window's menu and run control. The
 * run timer and Step come in through functions here, which choose between the movie's next tick
 * and a live, journalled run. One shared state holds the menu entries, the movie player and a flag
 * that the switch latches are out of date. Input from the operator ends a playing movie first; the
 * next live run then brings the latches up to date before it executes anything.
 */
#include "panel/TimeTravel.h"

#include <QAction>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QTimer>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "host/travel/History.h"
#include "host/travel/Journal.h"
#include "host/travel/Movie.h"
#include "machine/Display.h"
#include "machine/FileIoError.h"
#include "machine/HostPath.h"
#include "panel/DebuggerWindow.h"
#include "panel/DisplayMenu.h"
#include "panel/DisplayNote.h"
#include "panel/FileDialogs.h"
#include "panel/FileNameBoxes.h"
#include "panel/Form1.h"
#include "panel/HeldSwitches.h"
#include "panel/RewindKey.h"
#include "panel/SnapshotMenu.h"

namespace {

constexpr const char* kEnabledKey = "timeTravel/enabled";
constexpr const char* kMemoryKey = "timeTravel/memoryMiB";
constexpr int kDefaultMemoryMiB = 64;

QSettings Settings() {
  return QSettings(QStringLiteral("Quorb"), QStringLiteral("quorb"));
}

struct WindowTimeTravel {
  QAction* timeTravel = nullptr;
  QAction* record = nullptr;
  QAction* stopRecording = nullptr;
  QAction* play = nullptr;
  QAction* stopPlaying = nullptr;
  std::string recordingFile;
  std::unique_ptr<MoviePlayer> player;
  bool latchesFollow = false;  // at the next live run, the latches follow the held switches
} state;

// Does nothing until the menu exists, so the history may be started before or after the menu is
// built.
void UpdateEntries() {
  if (state.record == nullptr) return;
  // A changed check mark emits toggled, which calls TimeTravelToggled; that returns at once
  // because the history is already in the state asked for.
  state.timeTravel->setChecked(HistoryOn());
  state.record->setEnabled(!MovieRecording());
  state.stopRecording->setEnabled(MovieRecording());
  state.stopPlaying->setEnabled(state.player != nullptr);
}

void StartHistoryFromSettings() {
  // At least 4 MiB, which also catches a negative setting or one that isn't a number (toInt gives
  // 0) before the conversion to an unsigned size. The default 64 becomes 64 << 20 = 67108864
  // bytes.
  const int mib = std::max(4, Settings().value(kMemoryKey, kDefaultMemoryMiB).toInt());
  HistorySettings settings;
  settings.memoryBytes = static_cast<std::size_t>(mib) << 20;
  StartHistory(settings);
}

// Without a player this returns before touching the note or the latches, so callers needn't ask
// whether a movie is playing.
void EndPlaying(TForm1& form, const QString& note) {
  if (!state.player) return;
  state.player.reset();
  state.latchesFollow = true;
  ShowDisplayNote(form, note);
  UpdateEntries();
}

// The latches of the moment the machine stands at give way to what the operator holds.
void BeforeLiveRun() {
  if (!state.latchesFollow) return;
  // Cleared at once, so the held switches are applied on the first live run only and later runs
  // leave the latches alone.
  state.latchesFollow = false;
  RestoreHeldSwitches();
}

// EndPlaying lets the player go: what is said of it is taken first.
TickOutcome PlayTick(TForm1& form, bool resume) {
  MoviePlayer& player = *state.player;
  const MoviePlayer::Tick tick = player.PlayTick(resume);
  // Read before the switch, because EndPlaying destroys the player and the reference to it is then
  // dead. The notes below are likewise complete strings before EndPlaying is entered.
  const std::int32_t ran = player.LastTickTStates();
  switch (tick) {
    case MoviePlayer::Tick::kPlayed: return {false, ran};
    case MoviePlayer::Tick::kEnded:
      EndPlaying(form, QStringLiteral("Movie ended after %1 ticks").arg(player.TicksPlayed()));
      return {false, 0};
    case MoviePlayer::Tick::kStopped:
      EndPlaying(form, QStringLiteral("Movie stopped at a breakpoint"));
      // The one outcome with true as its first value: a breakpoint stopped the tick.
      return {true, ran};
    case MoviePlayer::Tick::kDiverged: {
      const QString text = QStringLiteral("The movie diverged at tick %1: %2.")
                               .arg(player.TicksPlayed())
                               .arg(QString::fromStdString(player.Divergence()));
      EndPlaying(form, text);
      // Told once the tick is over, in a box of its own.
      QTimer::singleShot(0, &form, [&form, text] {
        // The text was captured by value, as the player that gave it is gone by now. With the form
        // as the timer's context, the box is dropped if the form is destroyed first.
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Quorb"), text, QMessageBox::Ok,
                        &form);
        form.ExecModal(box);
      });
      return {false, ran};
    }
  }
  return {false, 0};
}

// ---- the menu's handlers ----------------------------------------------------------------

void TimeTravelToggled(TForm1& form, bool on) {
  if (on == HistoryOn()) return;
  if (on) {
    StartHistoryFromSettings();
  } else {
    StopHistory();
  }
  // Kept for the next start, where StartWindowTimeTravel reads it.
  Settings().setValue(kEnabledKey, on);
  ShowDisplayNote(form, on ? QStringLiteral("Time travel on") : QStringLiteral("Time travel off"));
  DebuggerFollowPc();
}

void RecordClick(TForm1& form) {
  if (MovieRecording()) return;
  const QString chosen = ChooseFile(&form, kRecordMovieFile, QStringLiteral("movie.qmov"));
  if (chosen.isEmpty()) return;
  const std::string name = DialogFileName(chosen);
  if (!MayWriteOutput(form, name, "Record movie")) return;
  // Remembered because the file is written only when recording stops or the window closes.
  // Permission to write it has been asked above, before anything is recorded.
  state.recordingFile = name;
  StartMovieRecording(WindowHostState(form));
  ShowDisplayNote(form, QStringLiteral("Recording a movie"));
  UpdateEntries();
}

void StopRecordingClick(TForm1& form) {
  if (!MovieRecording()) return;
  // Recording ends before the file is written, so even after a failed save the menu is ready for a
  // new recording.
  const Movie movie = StopMovieRecording();
  UpdateEntries();
  try {
    SaveMovie(state.recordingFile, movie);
    ShowDisplayNote(form, QStringLiteral("Movie recorded: %1 ticks").arg(movie.Ticks()));
  } catch (const FileIoError& error) {
    ShowFileFailure(form, "save movie", state.recordingFile, error.description());
  }
}

void PlayClick(TForm1& form) {
  const QString chosen = ChooseFile(&form, kPlayMovieFile);
  if (chosen.isEmpty()) return;
  const std::string name = DialogFileName(chosen);
  std::optional<Movie> movie;
  try {
    // Loaded before the current movie is stopped: a cancelled choice or an unreadable file leaves
    // that one playing.
    movie = LoadMovie(name);
  } catch (const FileIoError& error) {
    ShowFileFailure(form, "play movie", name, error.description());
    return;
  }
  TakeOverFromMovie(form);  // a movie already playing gives way
  state.player = std::make_unique<MoviePlayer>(std::move(*movie));
  // Start gives back the host's side of the movie's opening state, which the window must take on
  // before the debugger shows PC.
  const SnapshotHostState host = state.player->Start();
  ApplyHostState(form, host);
  DebuggerFollowPc();
  ShowDisplayNote(form, QStringLiteral("Playing a movie of %1 ticks").arg(state.player->Ticks()));
  UpdateEntries();
}

}  // namespace

void StartWindowTimeTravel(TForm1& /*form*/) {
  if (Settings().value(kEnabledKey, true).toBool()) StartHistoryFromSettings();
  UpdateEntries();
}

void AddTimeTravelMenu(TForm1& form) {
  form.displayMenu->addSeparator();
  form.displayMenu->setToolTipsVisible(true);
  state.timeTravel = AddDisplayMenuAction(form, QStringLiteral("Time travel"), QKeySequence());
  state.timeTravel->setCheckable(true);
  state.timeTravel->setToolTip(
      QStringLiteral("Keep the machine's recent history, so that it can go back: hold %1 on "
                     "the display to rewind the game, or step back and run backwards in the "
                     "debugger")
          .arg(QLatin1String(kRewindKeyName)));
  QObject::connect(state.timeTravel, &QAction::toggled, &form,
                   [&form](bool on) { TimeTravelToggled(form, on); });
  // Each row points at the field of state that receives its action, so the loop below both creates
  // the entry and stores it for UpdateEntries.
  const struct {
    QAction** action;
    const char* text;
    void (*handler)(TForm1&);
  } entries[] = {
      {&state.record, "Record movie...", RecordClick},
      {&state.stopRecording, "Stop recording", StopRecordingClick},
      {&state.play, "Play movie...", PlayClick},
      {&state.stopPlaying, "Stop playing", TakeOverFromMovie},
  };
  for (const auto& entry : entries) {
    *entry.action = AddDisplayMenuAction(form, QString::fromUtf8(entry.text), QKeySequence());
    // The handler is copied into the lambda, since entries is a local array and is gone when a
    // click comes.
    QObject::connect(*entry.action, &QAction::triggered, &form,
                     [&form, handler = entry.handler] { handler(form); });
  }
  // The history goes with the window; a recording under way is written as it closes, and
  // with no box to show a failure in, one goes to standard error.
  QObject::connect(&form, &QObject::destroyed, [] {
    // destroyed is emitted while the form is being torn down, so this handler works from state
    // alone and doesn't touch the form.
    state.player.reset();
    if (MovieRecording()) {
      try {
        SaveMovie(state.recordingFile, StopMovieRecording());
      } catch (const FileIoError& error) {
        std::fprintf(stderr, "quorb: couldn't save movie %s: %s\n",
                     ShownName(state.recordingFile).c_str(), error.description().c_str());
      }
    }
    StopHistory();
    // The actions are going with the window; null pointers make a later UpdateEntries return
    // early.
    state = WindowTimeTravel{};
  });
  UpdateEntries();
}

TickOutcome WindowRunTick(TForm1& form, std::int32_t budget, bool resume) {
  if (state.player) {
    // Keys, switches or registers changed since the movie's last tick: the operator's.
    if (!JournalOutsideChangePending()) return PlayTick(form, resume);
    // Ends the movie and falls through, so the operator's change takes effect in this same tick,
    // run live.
    TakeOverFromMovie(form);
  }
  BeforeLiveRun();
  return JournalRunTick(budget, resume);
}

// A step is the operator's input, so it ends a movie, and the latches are put right before the
// instruction runs.
std::int32_t WindowStep(TForm1& form, std::int32_t budget) {
  TakeOverFromMovie(form);
  BeforeLiveRun();
  return JournalExecute(budget);
}

void TakeOverFromMovie(TForm1& form) {
  EndPlaying(form, QStringLiteral("Movie stopped: the machine is yours"));
}

void ShowMachineMoved(TForm1& form, bool debugger) {
  TakeOverFromMovie(form);
  // Set here as well as in EndPlaying, since the history can move the machine with no movie
  // playing.
  state.latchesFollow = true;
  form.ShowRegisters();
  RefreshScreen();
  if (debugger) DebuggerFollowPc();
}

bool MoviePlaying() {
  return state.player != nullptr;
}
