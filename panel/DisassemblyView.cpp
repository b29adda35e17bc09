#include "panel/DisassemblyView.h"

#include <QFontDatabase>
#include <QPainter>
#include <QStyledItemDelegate>
#include <algorithm>
#include <vector>

#include "core/CpuState.h"
#include "host/debug/BreakpointRunner.h"
#include "host/debug/Disassembler.h"
#include "host/examine/LineTable.h"
#include "host/profile/Profile.h"
#include "panel/ProfileColours.h"

namespace {

const QColor kPcBackground(0xC8, 0xDC, 0xFF);
const QColor kBreakpointForeground(0xC0, 0x00, 0x00);
const QColor kLabelForeground(0x00, 0x60, 0x00);
const QColor kSourceForeground(0x20, 0x30, 0xA0);

// PC's line keeps its own background; the others show the profile's tint, if any.
QBrush LineBackground(int address, bool atPc, std::uint64_t hottest) {
  if (atPc) return QBrush(kPcBackground);
  const QColor heat = address < 0 ? QColor() : ListingHeatColour(address, hottest);
  return heat.isValid() ? QBrush(heat) : QBrush();
}

constexpr int kTimesRole = Qt::UserRole + 1;
const QColor kTimesForeground(0x70, 0x70, 0x70);

// Each line as the list draws it, then its T-states in a column of their own against the
// right edge (never over the line's text).
class TTimesDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    QStyledItemDelegate::paint(painter, option, index);
    const QString times = index.data(kTimesRole).toString();
    if (times.isEmpty()) return;
    const QFontMetrics metrics(option.font);
    const int textEnd = option.rect.left() + TDisassemblyView::kTextMargin +
                        metrics.horizontalAdvance(index.data(Qt::DisplayRole).toString());
    const int width = metrics.horizontalAdvance(times);
    const int left = std::max(textEnd + TDisassemblyView::kTimesGap,
                              option.rect.right() - TDisassemblyView::kTextMargin - width);
    painter->save();
    painter->setPen(option.state & QStyle::State_Selected
                        ? option.palette.color(QPalette::HighlightedText)
                        : kTimesForeground);
    painter->drawText(QRect(left, option.rect.top(), width, option.rect.height()),
                      Qt::AlignLeft | Qt::AlignVCenter, times);
    painter->restore();
  }
};

}  // namespace

int TDisassemblyView::NeededWidth(const QListWidgetItem* line) const {
  const QString times = line->data(kTimesRole).toString();
  int width = 2 * kTextMargin + fontMetrics().horizontalAdvance(line->text());
  if (!times.isEmpty()) width += kTimesGap + fontMetrics().horizontalAdvance(times);
  return width;
}

QString TDisassemblyView::TimesOf(const QListWidgetItem* line) {
  return line->data(kTimesRole).toString();
}

TDisassemblyView::TDisassemblyView(QWidget* parent) : QListWidget(parent) {
  setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  setItemDelegate(new TTimesDelegate(this));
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
  // The items are written over in place, so that a refresh while the machine runs keeps the
  // list's scroll and its cursor line, and only lines that changed are painted again.
  int row = 0;
  const std::uint64_t hottest = ProfileHottestTStates();
  auto put = [this, &row, hottest](const QString& text, int address, bool label, bool atPc,
                                   bool breakpoint, const QString& times, bool source = false) {
    QListWidgetItem* line = item(row);
    if (line == nullptr) {
      line = new QListWidgetItem;
      addItem(line);
    }
    ++row;
    if (line->text() != text) line->setText(text);
    if (line->data(kTimesRole).toString() != times) line->setData(kTimesRole, times);
    if (AddressOf(line) != address || line->data(Qt::UserRole).isNull()) {
      line->setData(Qt::UserRole, address);
    }
    // A label line: the keys and the pointer pass over it.
    const Qt::ItemFlags flags = label ? Qt::NoItemFlags : Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    if (line->flags() != flags) line->setFlags(flags);
    const QBrush foreground = source       ? QBrush(kSourceForeground)
                              : label      ? QBrush(kLabelForeground)
                              : breakpoint ? QBrush(kBreakpointForeground)
                                           : QBrush();
    if (line->foreground() != foreground) line->setForeground(foreground);
    const QBrush background = LineBackground(label ? -1 : address, atPc, hottest);
    if (line->background() != background) line->setBackground(background);
  };
  for (const DisassembledInstruction& instruction : lines) {
    const int address = instruction.address;
    // The source lines that start here, then the label lines: past the marks' columns, not
    // lines of their own for the cursor.
    for (const std::string& source : SourceLinesAt(address, sourceLines_)) {
      put(QStringLiteral("    ") + QString::fromStdString(source), -1, true, false, false, {},
          true);
    }
    for (const std::string& label : LabelLines(address))
      put(QStringLiteral("    ") + QString::fromStdString(label), -1, true, false, false, {});
    const bool atPc = address == CpuState.pc;
    const bool breakpoint = IsBreakpoint(address);
    const QString marks =
        QString::fromLatin1(breakpoint ? "*" : " ") + QString::fromLatin1(atPc ? "=> " : "   ");
    put(marks + QString::fromStdString(ListingLine(instruction)), address, false, atPc, breakpoint,
        QString::fromStdString(TimesText(instruction.times)));
  }
  while (count() > row) delete takeItem(count() - 1);
  pcShown_ = CpuState.pc;
  // The cursor stays on its address; where the lines no longer show it there is none.
  if (cursor >= 0 && CursorAddress() != cursor && !SetCursorAddress(cursor)) setCurrentRow(-1);
}

void TDisassemblyView::FollowPc() {
  following_ = true;
  ShowPc();
  const int pcRow = RowOf(CpuState.pc);
  if (pcRow >= 0) setCurrentRow(pcRow);
}

void TDisassemblyView::Track() {
  if (following_) {
    ShowPc();
  } else {
    Fill(start_);
  }
}

void TDisassemblyView::ShowPc() {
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
  // Scroll only when PC's line is out of view or at its edge; then put the lines before PC
  // above it again.
  const QRect line = visualItemRect(item(pcRow));
  const QRect view = viewport()->rect();
  if (line.top() < view.top() + line.height() || line.bottom() > view.bottom() - line.height()) {
    scrollToItem(item(std::max(0, pcRow - kLinesBeforePc)), QAbstractItemView::PositionAtTop);
  }
}

void TDisassemblyView::ShowFrom(int address) {
  following_ = false;
  Fill(address);
  if (count() > 0) {
    setCurrentRow(std::max(0, RowOf(address & 0xFFFF)));  // past its label lines
    scrollToTop();
  }
}

void TDisassemblyView::ShowAround(int address) {
  following_ = false;
  Fill(DisassembleAround(address & 0xFFFF, kLinesBeforePc, kLineCount - kLinesBeforePc - 1).lines);
  if (SetCursorAddress(address & 0xFFFF)) {
    scrollToItem(item(std::max(0, currentRow() - kLinesBeforePc)),
                 QAbstractItemView::PositionAtTop);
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
  for (int row = 0; row < count(); ++row) {
    QListWidgetItem* line = item(row);
    const int address = AddressOf(line);
    if (address < 0) continue;  // a label line
    const QBrush background = LineBackground(address, address == pcShown_, hottest);
    if (line->background() != background) line->setBackground(background);
  }
}

void TDisassemblyView::ToggleBreakpointAtCursor() {
  const int address = CursorAddress();
  if (address < 0) return;
  ToggleBreakpoint(address);
  Refresh();
}

void TDisassemblyView::SetSourceLines(SourceLines which) {
  sourceLines_ = which;
  Refresh();
}
