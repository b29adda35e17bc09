#include "panel/DisassemblyView.h"

#include <QFontDatabase>
#include <algorithm>
#include <vector>

#include "core/CpuState.h"
#include "host/BreakpointRunner.h"
#include "host/Disassembler.h"
#include "host/Profile.h"
#include "panel/ProfileColours.h"

namespace {

const QColor kPcBackground(0xC8, 0xDC, 0xFF);
const QColor kBreakpointForeground(0xC0, 0x00, 0x00);
const QColor kLabelForeground(0x00, 0x60, 0x00);

// PC's line keeps its own background; the others show the profile's tint, if any.
void Tint(QListWidgetItem* item, int address, std::uint64_t hottest) {
  if (address < 0) return;
  const QColor heat = ListingHeatColour(address, hottest);
  if (address == CpuState.pc) {
    item->setBackground(kPcBackground);
  } else if (heat.isValid()) {
    item->setBackground(heat);
  } else {
    item->setData(Qt::BackgroundRole, QVariant());
  }
}

}  // namespace

TDisassemblyView::TDisassemblyView(QWidget* parent) : QListWidget(parent) {
  setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  setSelectionMode(QAbstractItemView::SingleSelection);
  setUniformItemSizes(true);
  connect(this, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
    if (AddressOf(item) < 0) return;  // a label line
    ToggleBreakpoint(AddressOf(item));
    Refresh();
  });
}

int TDisassemblyView::AddressOf(const QListWidgetItem* item) {
  return item == nullptr ? -1 : item->data(Qt::UserRole).toInt();
}

void TDisassemblyView::Fill(int start) {
  std::vector<DisassembledInstruction> lines;
  int address = start & 0xFFFF;
  for (int line = 0; line < kLineCount; ++line) {
    lines.push_back(Disassemble(address));
    address = (address + lines.back().length) & 0xFFFF;  // on past 0xFFFF as the fetches go
  }
  Fill(lines);
}

void TDisassemblyView::Fill(const std::vector<DisassembledInstruction>& lines) {
  const int cursor = CursorAddress();
  start_ = lines.empty() ? 0 : lines.front().address;
  const std::uint64_t hottest = ProfileHottestTStates();
  clear();
  for (const DisassembledInstruction& instruction : lines) {
    const int address = instruction.address;
    // A label line: past the marks' columns, not a line of its own for the cursor.
    for (const std::string& label : LabelLines(address)) {
      auto* item = new QListWidgetItem(QStringLiteral("    ") + QString::fromStdString(label));
      item->setData(Qt::UserRole, -1);
      item->setFlags(Qt::NoItemFlags);  // the keys and the pointer pass over it
      item->setForeground(kLabelForeground);
      addItem(item);
    }
    const bool atPc = address == CpuState.pc;
    const bool breakpoint = IsBreakpoint(address);
    const QString marks =
        QString::fromLatin1(breakpoint ? "*" : " ") + QString::fromLatin1(atPc ? "=> " : "   ");
    auto* item = new QListWidgetItem(marks + QString::fromStdString(ListingLine(instruction)));
    item->setData(Qt::UserRole, address);
    Tint(item, address, hottest);
    if (breakpoint) item->setForeground(kBreakpointForeground);
    addItem(item);
  }
  if (cursor >= 0) SetCursorAddress(cursor);
}

void TDisassemblyView::FollowPc() {
  const int pc = CpuState.pc;
  const int row = RowOf(pc);
  // PC well inside the lines: leave them, so stepping through a loop does not scroll.
  if (row >= 0 && row < count() - kLinesBeforePc) {
    Fill(start_);
  } else {
    Fill(DisassembleAround(pc, kLinesBeforePc, kLineCount - kLinesBeforePc - 1).lines);
  }
  const int pcRow = RowOf(pc);
  if (pcRow < 0) return;
  setCurrentRow(pcRow);
  // Scroll only when PC's line is out of view or at its edge; then put the lines before PC
  // above it again.
  const QRect line = visualItemRect(item(pcRow));
  const QRect view = viewport()->rect();
  if (line.top() < view.top() + line.height() || line.bottom() > view.bottom() - line.height()) {
    scrollToItem(item(std::max(0, pcRow - kLinesBeforePc)), QAbstractItemView::PositionAtTop);
  }
}

void TDisassemblyView::ShowFrom(int address) {
  Fill(address);
  if (count() > 0) {
    setCurrentRow(std::max(0, RowOf(address & 0xFFFF)));  // past its label lines
    scrollToTop();
  }
}

void TDisassemblyView::Refresh() {
  Fill(start_);
}

int TDisassemblyView::CursorAddress() const {
  return AddressOf(currentItem());
}

bool TDisassemblyView::SetCursorAddress(int address) {
  const int row = RowOf(address);
  if (row < 0) return false;
  setCurrentRow(row);
  scrollToItem(item(row));
  return true;
}

int TDisassemblyView::RowOf(int address) const {
  for (int row = 0; row < count(); ++row)
    if (AddressOf(item(row)) == address) return row;
  return -1;
}

void TDisassemblyView::RefreshHeat() {
  const std::uint64_t hottest = ProfileHottestTStates();
  for (int row = 0; row < count(); ++row) Tint(item(row), AddressOf(item(row)), hottest);
}

void TDisassemblyView::ToggleBreakpointAtCursor() {
  const int address = CursorAddress();
  if (address < 0) return;
  ToggleBreakpoint(address);
  Refresh();
}
