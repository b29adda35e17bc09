/*
 * Adds searching and range commands to the memory pane. The constructor builds the row, places it
 * in the view's layout and changes the table's selection mode and context menu, so the view must
 * already have its table and layout. Find searches memory directly and moves the view's current
 * cell, which is also where the next search starts. The tool actions instead build a command line
 * from the selection and the user's answers, and RunCommand passes it to the console, shows the
 * reply and refreshes the view.
 */
#include "panel/MemoryTools.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLayoutItem>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

#include "host/examine/MemoryTools.h"
#include "machine/HexText.h"
#include "panel/ConsoleHost.h"
#include "panel/FileNameBoxes.h"
#include "panel/LabelEditor.h"
#include "panel/MemoryView.h"

namespace {

QString Hex(int address) {
  return QString::fromStdString(HexText(address, 4));
}

// A file name for a console command: between quotes, so that spaces stay in it.
QString Quoted(const QString& fileName) {
  return QLatin1Char('"') + fileName + QLatin1Char('"');
}

}  // namespace

TMemoryTools::TMemoryTools(TForm1& form, TMemoryView& view)
    : QWidget(&view), form_(form), view_(view) {
  setObjectName(QStringLiteral("MemoryTools"));
  find_ = new QLineEdit(this);
  find_->setObjectName(QStringLiteral("MemoryFind"));
  find_->setPlaceholderText(QStringLiteral("3E 01 or \"TEXT\""));
  find_->setToolTip(
      QStringLiteral("Bytes in hexadecimal, or a text between double quotes; "
                     "Return finds the next place"));
  // Arrows, so that the row is no wider than the bytes below it.
  auto* next = new QToolButton(this);
  next->setArrowType(Qt::DownArrow);
  next->setObjectName(QStringLiteral("MemoryFindNext"));
  next->setToolTip(QStringLiteral("Find the next place (Return in the box)"));
  auto* previous = new QToolButton(this);
  previous->setArrowType(Qt::UpArrow);
  previous->setObjectName(QStringLiteral("MemoryFindPrevious"));
  previous->setToolTip(QStringLiteral("Find the place before"));
  // Without focus of their own, the buttons leave it where it was when clicked, for instance in
  // the find box.
  for (QToolButton* button : {next, previous}) button->setFocusPolicy(Qt::NoFocus);
  find_->setMinimumWidth(60);
  connect(find_, &QLineEdit::returnPressed, this, [this] { Find(true); });
  connect(next, &QToolButton::clicked, this, [this] { Find(true); });
  connect(previous, &QToolButton::clicked, this, [this] { Find(false); });
  auto* tools = new QToolButton(this);
  tools->setText(QStringLiteral("Tools"));
  tools->setPopupMode(QToolButton::InstantPopup);
  tools->setFocusPolicy(Qt::NoFocus);
  auto* menu = new QMenu(tools);
  // This menu is built once, but its actions ask for the selection when they are triggered, so
  // they see the current one.
  AddToolActions(*menu);
  tools->setMenu(menu);
  status_ = new QLabel(this);
  status_->setTextInteractionFlags(Qt::TextSelectableByMouse);

  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  auto* findLabel = new QLabel(QStringLiteral("Find:"), this);
  findLabel->setBuddy(find_);
  row->addWidget(findLabel);
  row->addWidget(find_, 1);
  row->addWidget(next);
  row->addWidget(previous);
  row->addWidget(tools);
  // The answer takes what room the row has left, and asks for none.
  status_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  row->addWidget(status_, 1);
  // In the view's top row, after its "Go to" box: the pane is no taller for it.
  QLayoutItem* first = view.layout() != nullptr ? view.layout()->itemAt(0) : nullptr;
  if (auto* top = first != nullptr ? qobject_cast<QHBoxLayout*>(first->layout()) : nullptr) {
    // The view's top row holds its label at 0, the address box at 1 and a stretch at 2. Inserting
    // at 2 puts the tools right after the box; a change to that row's order must be matched here.
    top->insertWidget(2, this, 1);
  } else if (auto* layout = qobject_cast<QVBoxLayout*>(view.layout())) {
    layout->insertWidget(0, this);
  }

  TMemoryTable* table = view.table();
  // Replaces the single selection set by the view's constructor; without it no range could be
  // selected for the tools.
  table->setSelectionMode(QAbstractItemView::ContiguousSelection);
  table->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(table, &QWidget::customContextMenuRequested, this, [this, table](const QPoint& at) {
    const QModelIndex index = table->indexAt(at);
    // The Characters column stands for a whole row and not one byte, so it gets no menu.
    if (!index.isValid() || index.column() >= TMemoryModel::kBytesPerRow) return;
    // A click inside the selection keeps it, so the range is still there for Fill or Copy. A click
    // elsewhere first moves to that byte.
    if (!table->selectionModel()->isSelected(index)) table->setCurrentIndex(index);
    QMenu menu(this);
    AddToolActions(menu);
    AddLabelActions(menu, this, TMemoryModel::AddressOf(index));
    menu.exec(table->viewport()->mapToGlobal(at));
  });
}

// Takes the lowest and highest selected addresses, so the bytes between them are included even
// when the selected block is narrower than a row. With 16 bytes to a row, columns 4 and 5 of rows
// C000 and C010 give C004-C015. The result is empty when no byte is selected or current, and the
// boxes then open without a range.
QString TMemoryTools::SelectedRange() const {
  // Both start outside the address space, so the first byte found replaces them, and last stays -1
  // if there was none.
  int first = 0x10000;
  int last = -1;
  for (const QModelIndex& index : view_.table()->selectionModel()->selectedIndexes()) {
    if (index.column() >= TMemoryModel::kBytesPerRow) continue;
    first = std::min(first, TMemoryModel::AddressOf(index));
    last = std::max(last, TMemoryModel::AddressOf(index));
  }
  if (last < 0) {
    const QModelIndex current = view_.table()->currentIndex();
    if (!current.isValid() || current.column() >= TMemoryModel::kBytesPerRow) return {};
    first = last = TMemoryModel::AddressOf(current);
  }
  return first == last ? Hex(first) : Hex(first) + QLatin1Char('-') + Hex(last);
}

bool TMemoryTools::Find(bool forward) {
  auto bytes = ParseFindPattern(find_->text().toStdString());
  if (const auto* error = std::get_if<std::string>(&bytes)) {
    status_->setText(QStringLiteral("find: ") + QString::fromStdString(*error));
    return false;
  }
  const QModelIndex current = view_.table()->currentIndex();
  // With no current byte these values make the search start at an end of memory: forward, FFFF + 1
  // wraps to 0000; backward, 0 - 1 wraps to FFFF.
  const int at = current.isValid() && current.column() < TMemoryModel::kBytesPerRow
                     ? TMemoryModel::AddressOf(current)
                     : (forward ? 0xFFFF : 0);
  // Starting one byte past the current one keeps a repeated search from finding the same place
  // again.
  const int from = forward ? (at + 1) & 0xFFFF : (at - 1) & 0xFFFF;
  const auto& pattern = std::get<0>(bytes);
  std::optional<int> found = FindInMemory(pattern, 0, 0xFFFF, from, forward);
  if (!found) {
    status_->setText(QStringLiteral("not found"));
    return false;
  }
  // This makes the first byte found current and must come before the selection below, because
  // setting the current cell replaces the selection with that one cell.
  view_.ShowAddress(*found);
  const int end = *found + static_cast<int>(pattern.size()) - 1;
  QItemSelection selection;
  // Selected byte by byte because a match may cross rows. Four bytes found at C00E end at C011,
  // whose column lies left of the first, so the two corners would not describe one block.
  for (int address = *found; address <= end; ++address) {
    selection.select(view_.IndexOf(address), view_.IndexOf(address));
  }
  view_.table()->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
  status_->setText(QStringLiteral("found at ") + Hex(*found));
  return true;
}

void TMemoryTools::RunCommand(const QString& command) {
  const std::vector<std::string> reply = RunWindowCommand(form_, command.toStdString());
  status_->setText(reply.empty() ? QString() : QString::fromStdString(reply.front()));
  // The command may have changed memory, so the cells are read again whatever the reply was.
  view_.Refresh();
}

// The word and the answer make up the command: "fill" and "C000-C0FF 00" become "fill C000-C0FF
// 00". Cancelling or leaving the box blank runs nothing.
void TMemoryTools::Ask(const QString& title, const QString& prompt, const QString& word,
                       const QString& preset) {
  bool ok = false;
  const QString text =
      QInputDialog::getText(this, title, prompt, QLineEdit::Normal, preset, &ok).trimmed();
  if (ok && !text.isEmpty()) RunCommand(word + QLatin1Char(' ') + text);
}

void TMemoryTools::AddToolActions(QMenu& menu) {
  menu.addAction(QStringLiteral("Fill..."), this, [this] {
    Ask(QStringLiteral("Fill"), QStringLiteral("Range and byte (C000-C0FF 00):"),
        QStringLiteral("fill"), SelectedRange() + QStringLiteral(" 00"));
  });
  menu.addAction(QStringLiteral("Copy..."), this, [this] {
    Ask(QStringLiteral("Copy"), QStringLiteral("Range and where to (C000-C0FF D000):"),
        QStringLiteral("copy"), SelectedRange() + QLatin1Char(' '));
  });
  menu.addAction(QStringLiteral("Save range to a file..."), this, [this] {
    bool ok = false;
    const QString range = QInputDialog::getText(this, QStringLiteral("Save range"),
                                                QStringLiteral("Range (C000-C0FF):"),
                                                QLineEdit::Normal, SelectedRange(), &ok)
                              .trimmed();
    if (!ok || range.isEmpty()) return;
    const QString file = QFileDialog::getSaveFileName(this, QStringLiteral("Save range"));
    if (file.isEmpty()) return;
    RunCommand(QStringLiteral("save ") + range + QLatin1Char(' ') +
               Quoted(QString::fromStdString(DialogFileName(file))));
  });
  menu.addAction(QStringLiteral("Load a file at an address..."), this, [this] {
    const QString file = QFileDialog::getOpenFileName(this, QStringLiteral("Load a file"));
    if (file.isEmpty()) return;
    bool ok = false;
    QString at = SelectedRange();
    // Only the start of the range is offered: "C000-C00F" becomes "C000", and a single address
    // stays whole.
    at = at.left(at.indexOf(QLatin1Char('-')) < 0 ? at.size() : at.indexOf(QLatin1Char('-')));
    const QString address =
        QInputDialog::getText(this, QStringLiteral("Load a file"), QStringLiteral("At address:"),
                              QLineEdit::Normal, at, &ok)
            .trimmed();
    if (!ok || address.isEmpty()) return;
    RunCommand(QStringLiteral("load ") + Quoted(QString::fromStdString(DialogFileName(file))) +
               QLatin1Char(' ') + address);
  });
}
