/*
 * Draws one source file at a time as list rows, with marks for PC, breakpoints and profile heat,
 * and turns keys and double clicks into breakpoints and steps by line. Pausing, single steps and
 * the redrawing of the rest of the window go through hooks, which the factory function ties to the
 * main window. A refresh works out the marks afresh and writes to the rows that differ. What it
 * does depends on the file shown, the line table's generation and the PC last followed. A step has
 * to pause first, because that hook also sets the form the step function runs in.
 */
#include "panel/SourceView.h"

#include <QComboBox>
#include <QEvent>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QSplitter>
#include <QTimer>
#include <QVBoxLayout>

#include "core/CpuState.h"
#include "host/debug/BreakpointRunner.h"
#include "host/examine/CVariables.h"
#include "host/examine/RunCounts.h"
#include "host/profile/Profile.h"
#include "host/travel/LineBack.h"
#include "machine/Display.h"
#include "panel/DebuggerWindow.h"
#include "panel/DisassemblyView.h"
#include "panel/Form1.h"
#include "panel/ProfileColours.h"
#include "panel/TimeTravel.h"

namespace {

const QColor kPcBackground(0xC8, 0xDC, 0xFF);
const QColor kBreakpointForeground(0xC0, 0x00, 0x00);
constexpr long long kWindowStepLimit = 5'000'000;

// The window a step by line runs in, while it runs.
TForm1* steppingForm = nullptr;

// The step hook, a free function with nothing captured, so the form comes through steppingForm.
// That pointer is null until the pause hook has run, so pause must come before the first step.
std::int32_t WindowStepOne(std::int32_t budget) {
  const std::int32_t tStates = WindowStep(*steppingForm, budget);
  CountStep(tStates);
  return tStates;
}

// The record of the line PC is in, of any kind: the C line first.
const LineRecord* PcRecord() {
  return Lines().LineAt(CpuState.pc);
}

}  // namespace

// The hooks are moved in before any widget exists, and Reload comes last because it writes to the
// file box, both lists and the note.
TSourceView::TSourceView(Hooks hooks, QWidget* parent) : QWidget(parent), hooks_(std::move(hooks)) {
  files = new QComboBox(this);
  files->setToolTip(QStringLiteral("The source file shown"));
  listing = new QComboBox(this);
  listing->addItems({QStringLiteral("Listing: C and assembly"), QStringLiteral("Listing: C"),
                     QStringLiteral("Listing: assembly"), QStringLiteral("Listing: no source")});
  listing->setToolTip(QStringLiteral("The source lines the listing shows before their code"));
  lines = new QListWidget(this);
  lines->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  lines->setUniformItemSizes(true);
  // Keys go to the focused list, not to this widget around it, so eventFilter has to sit on the
  // list to see them.
  lines->installEventFilter(this);
  variables = new QListWidget(this);
  variables->setFont(lines->font());
  variables->setUniformItemSizes(true);
  variables->setToolTip(QStringLiteral("The C variables at PC: the function's, then the globals"));
  auto* split = new QSplitter(Qt::Vertical, this);
  split->addWidget(lines);
  split->addWidget(variables);
  split->setStretchFactor(0, 3);
  split->setStretchFactor(1, 1);
  note = new QLabel(this);
  note->setWordWrap(true);  // a long note must not widen the debugger
  // Without this a long file name would set the box's width, and with it the least width of the
  // view.
  for (QComboBox* box : {files, listing}) {
    box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    box->setMinimumContentsLength(8);
  }
  auto* top = new QHBoxLayout;
  top->addWidget(files, 1);
  top->addWidget(listing);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addLayout(top);
  layout->addWidget(split, 1);
  layout->addWidget(note);
  // activated comes from the operator's choice alone, not from setCurrentIndex, so ShowFile can
  // set the box without being called again. The item's data is the index in the line table, which
  // can differ from the row in the box.
  connect(files, &QComboBox::activated, this,
          [this](int index) { ShowFile(files->itemData(index).toInt()); });
  // The row number is cast straight to SourceLines, so the items added above must stay in the
  // order of that enum's values.
  connect(listing, &QComboBox::activated, this, [this](int index) {
    if (hooks_.listingLines) hooks_.listingLines(static_cast<SourceLines>(index));
  });
  connect(lines, &QListWidget::itemDoubleClicked, this,
          [this](QListWidgetItem* item) { ToggleBreakpointAtRow(lines->row(item)); });
  Reload();
}

// The hooks hold the form by reference and the listing by pointer, so both must outlive the view.
TSourceView* MakeDebuggerSourceView(TForm1& form, TDisassemblyView* listing, QWidget* parent) {
  TSourceView::Hooks hooks;
  hooks.pause = [&form] {
    steppingForm = &form;
    // The click is made only while the run timer is active: the same button also sets a waiting
    // machine running.
    if (form.RunTimer->isActive()) form.btnRunClick();
  };
  hooks.step = WindowStepOne;
  hooks.moved = [&form] {
    form.ShowRegisters();
    RefreshScreen();
    DebuggerFollowPc();
  };
  hooks.listingLines = [listing](SourceLines which) { listing->SetSourceLines(which); };
  return new TSourceView(std::move(hooks), parent);
}

void TSourceView::Reload() {
  // Taken before anything else: Refresh compares it with the table's and calls Reload when they
  // differ, so a stale value here would make the two call each other without end.
  generation_ = Lines().Generation();
  // No address is -1, so the next Refresh counts PC as moved and may switch to its file.
  followedPc_ = -1;
  files->clear();
  const std::vector<SourceFile>& table = Lines().Files();
  for (std::size_t i = 0; i < table.size(); ++i) {
    // A file without text has no rows to show. Leaving it out shifts the box: if file 0 is empty,
    // box row 0 carries file 1 as its data.
    if (table[i].text.empty()) continue;
    files->addItem(QString::fromStdString(table[i].name), static_cast<int>(i));
  }
  shown_ = -1;
  lines->clear();
  note->setText(table.empty() ? QStringLiteral("No line table: build with sdcc --debug or "
                                               "z80asm --list, or give --source")
                              : QString());
  // If PC is in a file with text, this already shows it and the loops below do nothing. Otherwise
  // shown_ is still -1, and the first pass tries C files, the second any file in the box.
  Refresh();
  // A C file first, where there is one: its lines are the program's own.
  for (int pass = 0; pass < 2 && shown_ < 0; ++pass) {
    for (int index = 0; index < files->count() && shown_ < 0; ++index) {
      const int file = files->itemData(index).toInt();
      if (pass == 1 || table[file].kind == SourceKind::kC) ShowFile(file);
    }
  }
}

// An index outside the table is ignored. The rows are built again only for a different file, so
// choosing the file already shown keeps the selected line and the scroll position.
void TSourceView::ShowFile(int file) {
  const std::vector<SourceFile>& table = Lines().Files();
  if (file < 0 || file >= static_cast<int>(table.size())) return;
  if (file != shown_) {
    shown_ = file;
    lines->clear();
    const std::vector<std::string>& text = table[file].text;
    for (std::size_t i = 0; i < text.size(); ++i) {
      // The source text is filled in last, so a "%1" within it is not taken for a place to fill.
      lines->addItem(
          QStringLiteral("     %1  %2").arg(i + 1, 5).arg(QString::fromStdString(text[i])));
    }
    const int index = files->findData(file);
    if (index >= 0) files->setCurrentIndex(index);
  }
  Refresh();
}

// Fits the number of rows to the variables in scope and then rewrites the texts that changed,
// which keeps the list steady from step to step. takeItem hands the row over to the caller, hence
// the delete. A negative function index marks a global, shown like "global n = 5 (int)".
void TSourceView::RefreshVariables() {
  const std::vector<const CVariable*> scope = CVariablesInScope(CpuState.pc);
  while (variables->count() > static_cast<int>(scope.size())) delete variables->takeItem(0);
  while (variables->count() < static_cast<int>(scope.size())) variables->addItem(QString());
  for (std::size_t i = 0; i < scope.size(); ++i) {
    const CVariable& variable = *scope[i];
    const QString text =
        QString::fromLatin1(variable.function < 0 ? "global " : "") +
        QString::fromStdString(CVariableText(variable) + " (" + CTypeName(variable) + ")");
    QListWidgetItem* item = variables->item(static_cast<int>(i));
    if (item->text() != text) item->setText(text);
  }
}

void TSourceView::Refresh() {
  const LineTable& table = Lines();
  if (table.Generation() != generation_) return Reload();  // the images were loaded again
  RefreshVariables();
  const LineRecord* pc = PcRecord();
  // PC moved into another file: show that one (a file chosen while PC stays is kept).
  const bool moved = CpuState.pc != followedPc_;
  // A record whose file has no text is not followed, as there would be nothing to show; the file
  // on view then stays, without a PC mark.
  if (moved && pc != nullptr && pc->file != shown_ && !table.Files()[pc->file].text.empty()) {
    // followedPc_ is still the old value here, so the inner Refresh also sees PC as moved and
    // scrolls to its line. It doesn't come back to this branch, because shown_ is now PC's file.
    ShowFile(pc->file);  // refreshes again, with PC still to follow
    return;
  }
  followedPc_ = CpuState.pc;
  if (shown_ < 0) return;
  const std::uint64_t hottest = ProfileHottestTStates();
  std::vector<bool> breakpoint(lines->count(), false);
  // For each row, the address with the most T-states among all the line's records, or -1 when it
  // has no code or nothing was profiled.
  std::vector<int> hotAddress(lines->count(), -1);
  for (const LineRecord& record : table.Records()) {
    if (record.file != shown_ || record.line < 1 || record.line > lines->count()) continue;
    const int row = record.line - 1;
    // end is one past the record's last address, and the second test stops at the top of the 64K
    // address space.
    for (int address = record.address; address < record.end && address <= 0xFFFF; ++address) {
      if (IsBreakpoint(address)) breakpoint[row] = true;
      // The first address is taken even with a count of 0, and a later one must be strictly
      // greater. Counts of 0, 40, 40 leave the second address.
      if (hottest > 0 &&
          (hotAddress[row] < 0 || ProfileTStatesAt(address) > ProfileTStatesAt(hotAddress[row]))) {
        hotAddress[row] = address;
      }
    }
  }
  const std::vector<std::string>& text = table.Files()[shown_].text;
  for (int row = 0; row < lines->count(); ++row) {
    QListWidgetItem* item = lines->item(row);
    const bool atPc = pc != nullptr && pc->file == shown_ && pc->line == row + 1;
    const QString marks = QString::fromLatin1(breakpoint[row] ? "*" : " ") +
                          QString::fromLatin1(atPc ? "=> " : "   ");
    const QString shown =
        marks + QStringLiteral("%1  %2")
                    .arg(row + 1, 5)
                    .arg(QString::fromStdString(text[static_cast<std::size_t>(row)]));
    // Text and colours are set only where they differ, so a refresh after each step doesn't make
    // the list repaint every row.
    if (item->text() != shown) item->setText(shown);
    const QBrush foreground = breakpoint[row] ? QBrush(kBreakpointForeground) : QBrush();
    if (item->foreground() != foreground) item->setForeground(foreground);
    QBrush background;
    // PC's highlight wins over the heat colour, so a hot line loses its tint while PC is in it.
    if (atPc) {
      background = QBrush(kPcBackground);
    } else if (hotAddress[row] >= 0) {
      const QColor heat = ListingHeatColour(hotAddress[row], hottest);
      if (heat.isValid()) background = QBrush(heat);
    }
    if (item->background() != background) item->setBackground(background);
    // PC's line comes into view when PC has moved; the operator's line stays otherwise.
    if (atPc && moved && lines->currentRow() != row) {
      lines->setCurrentRow(row);
      lines->scrollToItem(item);
    }
  }
}

// Row -1, the list's answer when no line is selected, is refused here, so callers may pass
// currentRow() as it is.
bool TSourceView::ToggleBreakpointAtRow(int row) {
  if (shown_ < 0 || row < 0) return false;
  const LineTable& table = Lines();
  const std::vector<int> addresses = table.AddressesOf(shown_, row + 1);
  if (addresses.empty()) {
    // A 0 on either side means no line with code lies that way, and its place in the note is left
    // blank.
    const auto [before, after] = table.NearestLines(shown_, row + 1);
    note->setText(QStringLiteral("Line %1 made no code; the nearest lines that did: %2 %3")
                      .arg(row + 1)
                      .arg(before == 0 ? QString() : QString::number(before))
                      .arg(after == 0 ? QString() : QString::number(after)));
    return false;
  }
  // On when any of its starts lacks one; off from all of them otherwise.
  bool all = true;
  // With two starts and a breakpoint on one, all ends up false and both are set; the next toggle
  // finds both set and clears both.
  for (const int address : addresses) all = all && IsBreakpoint(address);
  for (const int address : addresses) SetBreakpoint(address, !all);
  note->clear();
  Refresh();
  // The machine hasn't moved, but this hook is also what refreshes the window around the view.
  if (hooks_.moved) hooks_.moved();
  return true;
}

// The kind of the file on view decides what counts as a line, not the file PC is in: with an
// assembly file shown, a step stops at assembly lines even while C code runs.
bool TSourceView::Step(LineStepKind how) {
  if (shown_ < 0) return false;
  if (hooks_.pause) hooks_.pause();
  const SourceKind kind = Lines().Files()[shown_].kind;
  const LineStepResult result = StepByLine(how, kind, kWindowStepLimit, hooks_.step);
  note->setText(
      result.reached
          ? QString()
          : QStringLiteral("No source line reached in %1 instructions").arg(result.instructions));
  // Called even when the limit ran out, since the machine has by then run that many instructions.
  if (hooks_.moved) hooks_.moved();
  Refresh();
  return result.reached;
}

// Needs no step hook and no limit of its own: StepBackByLine works from the history and reports
// whether it found an earlier line start.
bool TSourceView::StepBack() {
  if (shown_ < 0) return false;
  if (hooks_.pause) hooks_.pause();
  const LineStepResult result = StepBackByLine(Lines().Files()[shown_].kind);
  note->setText(result.reached ? QString()
                               : QStringLiteral("Back %1 instructions: no earlier line start kept")
                                     .arg(result.instructions));
  if (hooks_.moved) hooks_.moved();
  Refresh();
  return result.reached;
}

// Qt offers a key first as ShortcutOverride; accepting it there makes the key arrive as a KeyPress
// instead of firing a window shortcut. The same decoding serves both events, and the action runs
// only on the second, so one press acts once.
bool TSourceView::eventFilter(QObject* watched, QEvent* event) {
  if (watched != lines) return QWidget::eventFilter(watched, event);
  const bool override = event->type() == QEvent::ShortcutOverride;
  if (!override && event->type() != QEvent::KeyPress) return false;
  const auto* key = static_cast<QKeyEvent*>(event);
  const bool shift = (key->modifiers() & Qt::ShiftModifier) != 0;
  const Qt::KeyboardModifiers others = key->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
  // 0 toggles a breakpoint, 1 steps into, 2 over, 3 out, 4 back; -1 leaves the key to the list.
  // Shift is kept apart from the other modifiers: Ctrl+Shift+F11 leaves Control in others and
  // gives 4, Shift+F11 leaves none and gives 3.
  int action = -1;
  if (key->key() == Qt::Key_F11 && shift && others == Qt::ControlModifier) action = 4;
  const bool plain = others == Qt::NoModifier;
  if (!plain && action < 0) return false;
  if (plain) {
    if (key->key() == Qt::Key_F9 && !shift) action = 0;
    if (key->key() == Qt::Key_F11 && !shift) action = 1;
    if (key->key() == Qt::Key_F10 && !shift) action = 2;
    if (key->key() == Qt::Key_F11 && shift) action = 3;
  }
  if (action < 0) return false;
  // The view's own keys come before the window's shortcuts while it has the focus.
  if (override) {
    event->accept();
    return true;
  }
  switch (action) {
    case 0: ToggleBreakpointAtRow(lines->currentRow()); break;
    case 1: Step(LineStepKind::kInto); break;
    case 2: Step(LineStepKind::kOver); break;
    case 4: StepBack(); break;
    default: Step(LineStepKind::kOut); break;
  }
  return true;
}
