/*
 * Shows all 64 KiB as a table of hex bytes with a column of characters, coloured by how each
 * address has been accessed. The model stores no bytes: data reads memory whenever the view asks
 * for a cell, so changes made elsewhere appear only after Refresh. Edits come in through setData,
 * which writes the byte and then announces the change. The view builds the table, the address box
 * and the colour legend, and converts between addresses and cells.
 */
#include "panel/MemoryView.h"

#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QVBoxLayout>

#include "host/examine/DebugMemory.h"
#include "host/examine/ScreenText.h"
#include "host/travel/Journal.h"
#include "machine/Display.h"
#include "machine/HexText.h"
#include "panel/AccessColours.h"
#include "panel/AddressBox.h"

namespace {

// 65,536 addresses at 16 to a row make 4,096 rows.
constexpr int kRowCount = 0x10000 / TMemoryModel::kBytesPerRow;

// A byte as the machine's font shows it; codes the font leaves blank, other than the space
// itself, as '.' so that runs of zeros stay visible.
QChar ByteCharacter(int value) {
  const char c = CellCharacter(static_cast<std::uint16_t>(kFontGlyphBase + value));
  return QLatin1Char(c == ' ' && value != 0x20 ? '.' : c);
}

}  // namespace

int TMemoryModel::rowCount(const QModelIndex& parent) const {
  // The table is flat: a cell has no children, so a valid parent has no rows or columns.
  return parent.isValid() ? 0 : kRowCount;
}

int TMemoryModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kBytesPerRow + 1;
}

int TMemoryModel::AddressOf(const QModelIndex& index) {
  // The Characters column is clamped to the row's last byte: row C00 hex gives C00F there. Callers
  // that need a real byte must check the column first.
  return index.row() * kBytesPerRow + std::min(index.column(), kBytesPerRow - 1);
}

QVariant TMemoryModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  if (index.column() == kCharactersColumn) {
    if (role != Qt::DisplayRole) return {};
    QString text;
    for (int n = 0; n < kBytesPerRow; ++n)
      text += ByteCharacter(DebugPeekByte(index.row() * kBytesPerRow + n));
    return text;
  }
  const int address = AddressOf(index);
  switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole: return QString::fromStdString(HexText(DebugPeekByte(address), 2));
    case Qt::BackgroundRole: {
      const QColor colour = AccessCellColour(AccessStateAt(address));
      // An empty value leaves the view's normal background in place for a state without a colour.
      return colour.isValid() ? QVariant(colour) : QVariant();
    }
    case Qt::ToolTipRole:
      return QStringLiteral("%1: %2").arg(
          QString::fromStdString(HexText(address, 4)),
          QString::fromLatin1(AccessStateName(AccessStateAt(address))));
    case Qt::TextAlignmentRole: return int(Qt::AlignCenter);
    default: return {};
  }
}

QVariant TMemoryModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole) return {};
  if (orientation == Qt::Vertical) {
    // The row's first address: row C00 hex is labelled C000.
    return QString::fromStdString(HexText(section * kBytesPerRow, 4));
  }
  if (section == kCharactersColumn) return QStringLiteral("Characters");
  return QString::fromStdString(HexText(section, 1));
}

Qt::ItemFlags TMemoryModel::flags(const QModelIndex& index) const {
  Qt::ItemFlags flags = QAbstractTableModel::flags(index);
  // Bytes can be edited only while the editable callback is set and returns true; the Characters
  // column never can.
  if (index.isValid() && index.column() < kBytesPerRow && editable && editable())
    flags |= Qt::ItemIsEditable;
  return flags;
}

bool TMemoryModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  // Asked again at this point because the answer of editable may have changed while the cell's
  // editor was open.
  if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable)) return false;
  // One or two hex digits, nothing else.
  const QString text = value.toString().trimmed();
  if (text.isEmpty() || text.size() > 2) return false;
  int byte = 0;
  for (const QChar c : text) {
    const int digit = QStringLiteral("0123456789ABCDEF").indexOf(c.toUpper());
    if (digit < 0) return false;
    // "3e" gives 3, then 3 * 16 + 14 = 62, which is 3E. Signs and prefixes such as "0x" fail the
    // digit test, and memory stays as it was.
    byte = byte * 16 + digit;
  }
  EditMemoryByte(AddressOf(index), byte);
  RefreshScreen();
  // The whole row is announced, because the Characters column shows the edited byte too.
  emit dataChanged(this->index(index.row(), 0), this->index(index.row(), kCharactersColumn));
  if (onEdited) onEdited();
  return true;
}

// The view asks again only for the cells it shows, so this costs a screenful, not 64 KiB.
void TMemoryModel::RefreshAll() {
  emit dataChanged(index(0, 0), index(kRowCount - 1, kCharactersColumn));
}

TMemoryView::TMemoryView(QWidget* parent) : QWidget(parent) {
  model_ = new TMemoryModel;
  model_->setParent(this);
  table_ = new TMemoryTable(this);
  table_->setModel(model_);
  const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  table_->setFont(fixed);
  const QFontMetrics metrics(fixed);
  // Fixed sizes: with 4,096 rows the view must never measure them.
  table_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  table_->verticalHeader()->setDefaultSectionSize(metrics.height() + 4);
  table_->verticalHeader()->setFont(fixed);
  table_->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  // Three digits' width for two hex digits leaves a little space between the columns.
  table_->horizontalHeader()->setDefaultSectionSize(
      metrics.horizontalAdvance(QStringLiteral("000")));
  table_->horizontalHeader()->resizeSection(
      TMemoryModel::kCharactersColumn, metrics.horizontalAdvance(QString(18, QLatin1Char('0'))));
  table_->horizontalHeader()->setStretchLastSection(true);
  table_->setSelectionMode(QAbstractItemView::SingleSelection);
  table_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                          QAbstractItemView::AnyKeyPressed);
  table_->setShowGrid(false);

  goTo_ = new TAddressBox(this);
  goTo_->setFixedWidth(metrics.horizontalAdvance(QString(16, QLatin1Char('0'))));
  goTo_->setFont(fixed);
  connect(goTo_, &QLineEdit::returnPressed, this, [this] {
    // An entry that gives no address leaves the table where it is.
    if (const auto address = ReadAddressBox(goTo_)) ShowAddress(*address);
  });

  // TMemoryTools finds this row as the layout's first item and inserts itself at position 2, so
  // the label and the box must stay the first two widgets.
  auto* top = new QHBoxLayout;
  top->addWidget(new QLabel(QStringLiteral("Go to:"), this));
  top->addWidget(goTo_);
  top->addStretch(1);

  // Two by two, so that a narrow debugger still shows it whole.
  auto* legend = new QGridLayout;
  legend->setHorizontalSpacing(4);
  legend->setVerticalSpacing(2);
  auto* legendLabel = new QLabel(QStringLiteral("Access:"), this);
  legendLabel->setToolTip(
      QStringLiteral("How the running code has used each address since the last reset"));
  legend->addWidget(legendLabel, 0, 0);
  int place = 0;
  for (AccessState state :
       {AccessState::kUntouched, AccessState::kRead, AccessState::kWritten, AccessState::kBoth}) {
    auto* swatch = new QLabel(QString::fromLatin1(AccessStateName(state)), this);
    const QColor cell = AccessCellColour(state);
    const QColor pixel = QColor::fromRgb(AccessPixel(state));
    // The swatch shows both: the cell colour inside, the picture's colour as its border.
    swatch->setStyleSheet(
        QStringLiteral("QLabel { background: %1; border: 3px solid %2; "
                       "padding: 1px 4px; color: black; }")
            .arg(cell.isValid() ? cell.name() : QStringLiteral("white"), pixel.name()));
    swatch->setToolTip(legendLabel->toolTip());
    // Places 0 to 3 land in rows 0, 0, 1, 1 and columns 1, 2, 1, 2; column 0 holds the label.
    legend->addWidget(swatch, place / 2, 1 + place % 2);
    ++place;
  }
  // The empty fourth column takes the spare width, so the swatches stay together at the left.
  legend->setColumnStretch(3, 1);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addLayout(top);
  layout->addWidget(table_, 1);
  layout->addLayout(legend);
}

QModelIndex TMemoryView::IndexOf(int address) const {
  // Addresses wrap at 64 KiB: 10000 hex becomes 0000, and -1 becomes FFFF. C01A gives row C01 hex,
  // column 10.
  address &= 0xFFFF;
  return model_->index(address / TMemoryModel::kBytesPerRow, address % TMemoryModel::kBytesPerRow);
}

void TMemoryView::ShowAddress(int address) {
  const QModelIndex index = IndexOf(address);
  table_->setCurrentIndex(index);
  // Setting the current cell may scroll only as far as needed to show it, so the scroll to the top
  // comes second.
  table_->scrollTo(index, QAbstractItemView::PositionAtTop);
}

void TMemoryView::Refresh() {
  // Announcing a change would make the view reload an open editor from memory and lose what has
  // been typed, so the refresh is skipped while a cell is being edited.
  if (!table_->Editing()) model_->RefreshAll();
}
