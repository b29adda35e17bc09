/*
 * Shows the call stack as list rows, each carrying its address in Qt::UserRole for the double
 * click to use. Refresh() updates rows in place and adds or deletes them only at the end, so the
 * rows that remain keep their items.
 */
#include "panel/CallStackView.h"

#include <QFontDatabase>

#include "core/CpuState.h"
#include "host/debug/CallStack.h"

TCallStackView::TCallStackView(QWidget* parent) : QListWidget(parent) {
  setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  setUniformItemSizes(true);
  connect(this, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
    if (AddressOf(item) >= 0 && onGoTo) onGoTo(AddressOf(item));
  });
  Refresh();
}

int TCallStackView::AddressOf(const QListWidgetItem* item) {
  return item == nullptr ? -1 : item->data(Qt::UserRole).toInt();
}

void TCallStackView::Refresh() {
  const std::vector<std::string> lines = CallStackLines();
  const std::vector<CallFrame> frames = CallStack();
  // Line 0 is PC, line n the CALL of frame n - 1; a last line beyond them is the note.
  for (int row = 0; row < static_cast<int>(lines.size()); ++row) {
    // With two frames, row 2 takes frames[1].site, and a row 3 gets -1, which the double click
    // ignores.
    const int address = row == 0                                 ? CpuState.pc
                        : row <= static_cast<int>(frames.size()) ? frames[row - 1].site
                                                                 : -1;
    QListWidgetItem* line = item(row);
    if (line == nullptr) {
      line = new QListWidgetItem;
      addItem(line);
    }
    const QString text = QString::fromStdString(lines[static_cast<std::size_t>(row)]);
    if (line->text() != text) line->setText(text);
    // An item without data reads as address 0, so a new row for address 0 would seem up to date;
    // isNull() makes it store the value.
    if (AddressOf(line) != address || line->data(Qt::UserRole).isNull())
      line->setData(Qt::UserRole, address);
  }
  while (count() > static_cast<int>(lines.size())) delete takeItem(count() - 1);
}
