/*
 * Shows a WatchList as a two-column table and turns what is typed into the cells back into calls
 * on that list. The list holds the truth: a change goes to it first, and Rebuild then fills the
 * rows from it and adds the blank last one. Filling cells fires the same itemChanged signal as
 * typing does, so filling_ tells Edited which of the two it is hearing. Refresh updates the list
 * at once but leaves the cells alone while an editor is open.
 */
#include "panel/WatchListView.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QToolTip>

#include "host/travel/Journal.h"
#include "machine/Display.h"

namespace {

constexpr int kTextColumn = 0;
constexpr int kValueColumn = 1;
const QColor kChanged(0xC0, 0x00, 0x00);

}  // namespace

TWatchListView::TWatchListView(QWidget* parent) : QTableWidget(0, 2, parent) {
  setObjectName(QStringLiteral("WatchList"));
  setHorizontalHeaderLabels({QStringLiteral("Expression"), QStringLiteral("Value")});
  horizontalHeader()->setStretchLastSection(true);
  horizontalHeader()->resizeSection(kTextColumn, 160);
  verticalHeader()->hide();
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                  QAbstractItemView::AnyKeyPressed);
  setToolTip(
      QStringLiteral("Expressions as conditions write them: (lives) the byte, W(seed) the word at "
                     "an address, registers, flags, names; type in the last row to add one. "
                     "A byte or word of memory can be given a new value while paused"));
  connect(this, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) { Edited(item); });
  Rebuild();
}

void TWatchListView::Rebuild() {
  // Setting a cell's text, colour or flags emits itemChanged. Without this guard Edited would take
  // the fill for typing and queue another rebuild, which would fill again, without end.
  filling_ = true;
  const auto& all = list_.All();
  setRowCount(static_cast<int>(all.size()) + 1);
  // With no editable callback set, values count as editable.
  const bool canEdit = !editable || editable();
  for (int row = 0; row <= static_cast<int>(all.size()); ++row) {
    const bool added = row < static_cast<int>(all.size());
    const QString text = added ? QString::fromStdString(all[row].text) : QString();
    const QString value =
        added ? QString::fromStdString(WatchList::ValueText(all[row])) : QString();
    QTableWidgetItem* textItem = item(row, kTextColumn);
    // Cells are made once and reused by later rebuilds; setItem hands the new item to the table,
    // which deletes it.
    if (textItem == nullptr) setItem(row, kTextColumn, textItem = new QTableWidgetItem);
    if (textItem->text() != text) textItem->setText(text);
    QTableWidgetItem* valueItem = item(row, kValueColumn);
    if (valueItem == nullptr) setItem(row, kValueColumn, valueItem = new QTableWidgetItem);
    if (valueItem->text() != value) valueItem->setText(value);
    const bool changed = added && all[row].changed;
    // The empty brush puts back the default colour on a reused cell that was red before.
    valueItem->setForeground(changed ? QBrush(kChanged) : QBrush());
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (added && canEdit && WatchList::TargetOf(all[row].text)) flags |= Qt::ItemIsEditable;
    valueItem->setFlags(flags);
  }
  filling_ = false;
}

void TWatchListView::Edited(QTableWidgetItem* item) {
  if (filling_) return;
  const int row = item->row();
  const int count = static_cast<int>(list_.All().size());
  if (item->column() == kTextColumn) {
    const std::string text = item->text().toStdString();
    // Rows 0 to count - 1 are watches and row count is the blank one: with 3 watches, typing in
    // row 3 adds a fourth. Blanks alone add nothing.
    if (row >= count) {
      if (!item->text().trimmed().isEmpty()) list_.Add(text);
    } else {
      list_.Set(static_cast<std::size_t>(row), text);
    }
  } else if (row < count && item->text() != ValueText(row)) {
    // Reached only when the text differs from the value shown, so closing the editor unchanged
    // writes nothing to memory. A failed write leaves its error in editError_ and the queued
    // rebuild puts the old value back.
    const std::string error =
        list_.Write(static_cast<std::size_t>(row), item->text().toStdString(), EditMemoryByte);
    editError_ = QString::fromStdString(error);
    if (error.empty()) {
      RefreshScreen();
      if (onEdited) onEdited();
    } else {
      QToolTip::showText(viewport()->mapToGlobal(visualItemRect(item).bottomLeft()), editError_,
                         this);
    }
  }
  // Rebuilding from inside the item's own signal would delete what the view still edits.
  QMetaObject::invokeMethod(
      this, [this] { Rebuild(); }, Qt::QueuedConnection);
}

void TWatchListView::keyPressEvent(QKeyEvent* event) {
  const int row = currentRow();
  // While a cell is being edited these keys belong to its text, and the blank last row has no
  // watch to remove; both cases go on to the table.
  if ((event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) &&
      state() != QAbstractItemView::EditingState && row >= 0 &&
      row < static_cast<int>(list_.All().size())) {
    list_.Remove(static_cast<std::size_t>(row));
    Rebuild();
    return;
  }
  QTableWidget::keyPressEvent(event);
}

void TWatchListView::Refresh(WatchUpdate how) {
  list_.Update(how);
  if (state() != QAbstractItemView::EditingState) Rebuild();
}

void TWatchListView::Recompile() {
  list_.Recompile();
  Rebuild();
}

void TWatchListView::AddWatch(const QString& text) {
  list_.Add(text.toStdString());
  Rebuild();
}

QString TWatchListView::ValueText(int row) const {
  if (row < 0 || row >= static_cast<int>(list_.All().size())) return {};
  return QString::fromStdString(WatchList::ValueText(list_.All()[row]));
}

QStringList TWatchListView::Texts() const {
  QStringList texts;
  for (const std::string& text : list_.Texts()) texts.append(QString::fromStdString(text));
  return texts;
}

void TWatchListView::SetTexts(const QStringList& texts) {
  std::vector<std::string> list;
  for (const QString& text : texts) list.push_back(text.toStdString());
  list_.SetTexts(list);
  Rebuild();
}
