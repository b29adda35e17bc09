/*
 * Puts the profiler's counts into a table and saves them as a callgrind file. The buttons act on
 * the program's one profiler and then force a Refresh; unforced calls reread the counts only now
 * and then while it runs. Fill builds what is shown from a fresh report, and SaveTo makes its own,
 * so a saved file can be newer than the table. The current speed and the image names come from the
 * form.
 */
#include "panel/ProfileView.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QVBoxLayout>

#include "host/examine/PanelSettings.h"
#include "host/files/AtomicFile.h"
#include "host/profile/Profile.h"
#include "host/profile/ProfileFiles.h"
#include "machine/FileIoError.h"
#include "machine/HexText.h"
#include "panel/CountText.h"
#include "panel/FileDialogs.h"
#include "panel/FileNameBoxes.h"
#include "panel/Form1.h"
#include "panel/HostBoxes.h"

namespace {

// KCachegrind's open dialog looks for callgrind.out.* by default.
constexpr FileKind kProfileFile{"Save profile",
                                "Callgrind profiles (callgrind.out.*);;All files (*)", "",
                                "profiles/lastFolder", true};

QTableWidgetItem* Item(const QString& text, bool number) {
  auto* item = new QTableWidgetItem(text);
  item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
  if (number) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
  return item;
}

QString Text(const std::string& text) {
  return QString::fromStdString(text);
}

QString Number(std::uint64_t value) {
  return CountText(value);
}

}  // namespace

// The form must already have its speed control, since the constructor ends with a Refresh that
// reads it through Fill.
TProfileView::TProfileView(TForm1& form, QWidget* parent) : QWidget(parent), form_(form) {
  setObjectName(QStringLiteral("ProfileView"));
  btnStart = new QPushButton(QStringLiteral("Start"), this);
  btnStop = new QPushButton(QStringLiteral("Stop"), this);
  btnClear = new QPushButton(QStringLiteral("Clear"), this);
  btnSave = new QPushButton(QStringLiteral("Save profile..."), this);
  for (QPushButton* button : {btnStart, btnStop, btnClear, btnSave}) {
    button->setFocusPolicy(Qt::NoFocus);
  }
  btnStart->setToolTip(QStringLiteral("Count where the running machine's time goes"));
  btnSave->setToolTip(QStringLiteral("Write the profile for callgrind_annotate and KCachegrind"));
  connect(btnStart, &QPushButton::clicked, this, [this] {
    StartProfile();
    Refresh(true);
  });
  // The forced refresh shows the final counts; once the profiler has stopped, unforced calls no
  // longer refill the table.
  connect(btnStop, &QPushButton::clicked, this, [this] {
    StopProfile();
    Refresh(true);
  });
  connect(btnClear, &QPushButton::clicked, this, [this] {
    ClearProfile();
    Refresh(true);
  });
  connect(btnSave, &QPushButton::clicked, this, &TProfileView::SaveClick);
  lSummary = new QLabel(this);
  lSummary->setWordWrap(true);

  // The column count and the labels below follow the Column enum, from kRoutine at 0 to kHottest
  // at 6.
  table = new QTableWidget(0, 7, this);
  table->setHorizontalHeaderLabels({QStringLiteral("Routine"), QStringLiteral("T-states"),
                                    QStringLiteral("Share"), QStringLiteral("Of a frame"),
                                    QStringLiteral("Calls"), QStringLiteral("Instructions"),
                                    QStringLiteral("Hottest")});
  table->horizontalHeaderItem(kOfAFrame)->setToolTip(
      QStringLiteral("T-states per run tick, as a share of a tick's budget at the current speed"));
  table->verticalHeader()->hide();
  table->verticalHeader()->setDefaultSectionSize(table->fontMetrics().height() + 6);
  table->setWordWrap(false);
  table->setSelectionBehavior(QAbstractItemView::SelectRows);
  table->setSelectionMode(QAbstractItemView::SingleSelection);
  table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table->horizontalHeader()->setStretchLastSection(true);
  connect(table, &QTableWidget::cellDoubleClicked, this, [this](int row, int) {
    // The entry address comes from the name cell's user data, where Fill put it, so the jump does
    // not depend on the text shown.
    const QTableWidgetItem* item = table->item(row, kRoutine);
    if (item != nullptr && onGoTo) onGoTo(item->data(Qt::UserRole).toInt());
  });

  // Two rows, so that the pane is no wider than the debugger's other pages: the debugger
  // must fit beside the main window on a small screen.
  auto* buttons = new QHBoxLayout;
  for (QPushButton* button : {btnStart, btnStop, btnClear}) buttons->addWidget(button);
  buttons->addStretch(1);
  auto* summary = new QHBoxLayout;
  summary->addWidget(lSummary, 1);
  summary->addWidget(btnSave);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addLayout(buttons);
  layout->addLayout(summary);
  layout->addWidget(table, 1);
  Refresh(true);
}

void TProfileView::Refresh(bool force) {
  const bool running = ProfileRunning();
  btnStart->setEnabled(!running);
  btnStop->setEnabled(running);
  // The button states above follow the profiler on every call, but the table is refilled
  // sparingly. While counting, calls_ at 1, 2, 3 and 4 returns here and 5 goes on to Fill. Forced
  // calls and calls while stopped do not advance calls_, as the tests before it decide first.
  if (!force && (!running || ++calls_ % kRefreshEvery != 0)) return;
  Fill();
}

void TProfileView::showEvent(QShowEvent* event) {
  Refresh(true);
  QWidget::showEvent(event);
}

void TProfileView::Fill() {
  const ProfileReport report = MakeProfileReport();
  // The budget is that of the speed set now, whatever it was while the ticks were counted.
  const std::int32_t budget = TickBudget(form_.sbSpeed->value());
  lSummary->setText(
      QStringLiteral("%1: %2 T-states, %3 instructions in %4 ticks")
          .arg(ProfileRunning() ? QStringLiteral("Counting") : QStringLiteral("Stopped"),
               Number(report.total.tStates), Number(report.total.instructions),
               Number(static_cast<std::uint64_t>(report.ticks))));
  // Kept and put back after the refill, so the list does not jump under the reader; setValue
  // limits it to the new range when the list became shorter.
  const int scroll = table->verticalScrollBar()->value();
  table->setRowCount(static_cast<int>(report.routines.size()));
  for (int row = 0; row < table->rowCount(); ++row) {
    const ProfileRoutine& routine = report.routines[static_cast<std::size_t>(row)];
    QTableWidgetItem* name = Item(Text(routine.name), false);
    name->setData(Qt::UserRole, routine.entry);
    name->setToolTip(Text(HexText(routine.entry, 4)));
    QString ofAFrame;
    // With 500,000 T-states of its own over 100 ticks, a routine takes 5,000 a tick; against a
    // budget of 20,000 that shows as 25.00%. With no ticks or no budget the cell stays empty,
    // which avoids a division by zero.
    if (report.ticks > 0 && budget > 0) {
      const double perTick = static_cast<double>(routine.self.tStates) / report.ticks;
      ofAFrame = QString::number(100.0 * perTick / budget, 'f', 2) + QLatin1Char('%');
    }
    // setItem deletes the item it replaces, so the new items made at each refill do not pile up.
    table->setItem(row, kRoutine, name);
    table->setItem(row, kTStates, Item(Number(routine.self.tStates), true));
    table->setItem(row, kShare,
                   Item(Text(ShareText(routine.self.tStates, report.total.tStates)), true));
    table->setItem(row, kOfAFrame, Item(ofAFrame, true));
    table->setItem(row, kCalls, Item(Number(routine.calls), true));
    table->setItem(row, kInstructions, Item(Number(routine.self.instructions), true));
    table->setItem(row, kHottest, Item(Text(HottestText(routine.hottest)), false));
  }
  table->resizeColumnsToContents();
  table->verticalScrollBar()->setValue(scroll);
}

bool TProfileView::SaveTo(const std::string& fileName) {
  if (!MayWriteOutput(form_, fileName, "Save profile")) return false;
  try {
    const ProfileSource source{"quorb", BoxFileName(form_.eROMFileName),
                               BoxFileName(form_.eExecFileName)};
    WriteFileAtomically(fileName, CallgrindText(MakeProfileReport(), source));
  } catch (const FileIoError& error) {
    ShowIoErrorBox(this, error);
    return false;
  }
  return true;
}

void TProfileView::SaveClick() {
  const QString fileName = ChooseFile(this, kProfileFile, QStringLiteral("callgrind.out.quorb"));
  // An empty name means that the dialog was cancelled. The result is not needed, as SaveTo has
  // shown any write error itself.
  if (!fileName.isEmpty()) SaveTo(DialogFileName(fileName));
}
