/*
 * Shows the debug points in a table and turns edits there, and text typed in the box below, into
 * changes of the program's point list. Each row carries its point's id in the On cell; the edit
 * and double-click handlers look the point up by it and do nothing when it is gone. Changes made
 * here end in Changed, which refills the table from the points and then tells the owner. Refresh
 * writes cells too, so it raises filling_ to keep Edited from taking those writes for the user's.
 */
#include "panel/PointListView.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QToolTip>
#include <QVBoxLayout>
#include <charconv>
#include <variant>

#include "host/debug/DebugPoints.h"
#include "host/debug/PointText.h"

namespace {

// Indexed by Column, so the order must follow that enum; Edited also names a refused field by its
// heading.
const char* const kHeadings[TPointListView::kColumns] = {"On",    "Point", "Condition",
                                                         "Hit #", "Hits",  "Message"};

struct KindChoice {
  const char* name;
  PointTextKind kind;
  const char* example;
};
// The combo box is filled from this table in order, so its current index also picks the kind to
// parse and the example to show here.
constexpr KindChoice kKinds[] = {
    {"Breakpoint", PointTextKind::kBreakpoint, "GameLoop if (lives) == 2"},
    {"Watchpoint", PointTextKind::kWatchpoint, "w:lives, rw:B000-B0FF, key"},
    {"Logpoint", PointTextKind::kLogpoint, "GameLoop: lives {(lives)}"},
};

// What the point is and where, without what the other columns show.
QString Headline(const DebugPoint& point) {
  // Works on a copy, so the point keeps its settings. enabled is set so that a point that is off
  // gives the same text as one that is on.
  DebugPoint bare = point;
  bare.condition.clear();
  bare.hitCount = 0;
  bare.message.clear();
  bare.enabled = true;
  return QString::fromStdString(PointText(bare));
}

QString HitCountText(long long count) {
  return count > 0 ? QString::number(count) : QString();
}

// "", or a decimal count of 1 or more.
std::optional<long long> ReadHitCount(const QString& text) {
  const QString trimmed = text.trimmed();
  // 0 stands for no hit count, and HitCountText turns it back into an empty cell.
  if (trimmed.isEmpty()) return 0;
  bool ok = false;
  const long long count = trimmed.toLongLong(&ok);
  // toLongLong clears ok for text such as "3x" or "1.5" and for a number too big for long long;
  // these and negative numbers give nullopt, which Edited reports as a refusal.
  if (!ok || count < 0) return std::nullopt;
  return count;
}

QString NewPointHint() {
  return QStringLiteral(
      "As quorb-run's --break, --watch and --log take it: WHERE [#N] [if EXPR], "
      "r:WHERE[-END], w:..., rw:... or key, then for a logpoint ': MESSAGE'");
}

void ShowError(QWidget* at, const QString& text) {
  QToolTip::showText(at->mapToGlobal(QPoint(0, at->height())), text, at);
}

}  // namespace

TPointListView::TPointListView(QWidget* parent) : QWidget(parent) {
  table = new QTableWidget(0, kColumns, this);
  for (int column = 0; column < kColumns; ++column) {
    table->setHorizontalHeaderItem(column,
                                   new QTableWidgetItem(QString::fromLatin1(kHeadings[column])));
  }
  table->verticalHeader()->hide();
  table->setSelectionBehavior(QAbstractItemView::SelectRows);
  table->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
  for (const int column : {kOn, kPoint, kHitCount, kHits})
    table->horizontalHeader()->setSectionResizeMode(column, QHeaderView::ResizeToContents);
  table->horizontalHeader()->setStretchLastSection(true);
  table->setWordWrap(false);
  connect(table, &QTableWidget::itemChanged, this, &TPointListView::Edited);
  connect(table, &QTableWidget::cellDoubleClicked, this, [this](int row, int column) {
    if (column != kPoint) return;
    // The point may have been removed since the row was filled. A key-port point is left out, and
    // for a range the jump goes to its first address.
    const DebugPoint* point = FindPoint(IdOfRow(row));
    if (point != nullptr && point->kind != PointKind::kKeyPort && onGoTo)
      onGoTo(point->first, point->IsWatchpoint());
  });

  kind = new QComboBox(this);
  for (const KindChoice& choice : kKinds) kind->addItem(QString::fromLatin1(choice.name));
  eNew = new QLineEdit(this);
  auto showExample = [this] {
    eNew->setPlaceholderText(QString::fromLatin1(kKinds[kind->currentIndex()].example));
  };
  showExample();
  connect(kind, &QComboBox::currentIndexChanged, this, showExample);
  eNew->setToolTip(NewPointHint());
  // textEdited comes only from the user's typing, not from clear or setText; the first change
  // after a refusal takes away the red and the reason.
  connect(eNew, &QLineEdit::textEdited, this, [this] {
    eNew->setStyleSheet(QString());
    eNew->setToolTip(NewPointHint());
  });
  connect(eNew, &QLineEdit::returnPressed, this, &TPointListView::AddFromBox);
  btnAdd = new QPushButton(QStringLiteral("Add"), this);
  connect(btnAdd, &QPushButton::clicked, this, &TPointListView::AddFromBox);
  btnRemove = new QPushButton(QStringLiteral("Remove"), this);
  btnRemove->setToolTip(QStringLiteral("Remove the selected points"));
  connect(btnRemove, &QPushButton::clicked, this, [this] {
    // The ids are gathered first and the points removed by id, since positions in the list shift
    // with a removal; the table is refilled once, at the end.
    std::vector<int> ids;
    for (const QModelIndex& row : table->selectionModel()->selectedRows()) {
      ids.push_back(IdOfRow(row.row()));
    }
    for (const int id : ids) RemovePoint(id);
    Changed();
  });
  btnRemoveAll = new QPushButton(QStringLiteral("Remove all"), this);
  connect(btnRemoveAll, &QPushButton::clicked, this, [this] {
    ClearPoints();
    Changed();
  });

  lRefused = new QLabel(this);
  lRefused->setStyleSheet(QStringLiteral("QLabel { color: red; }"));
  lRefused->setWordWrap(true);
  lRefused->hide();

  auto* add = new QHBoxLayout;
  add->addWidget(kind);
  add->addWidget(eNew, 1);
  add->addWidget(btnAdd);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(btnRemove);
  buttons->addWidget(btnRemoveAll);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(table, 1);
  layout->addWidget(lRefused);
  layout->addLayout(add);
  layout->addLayout(buttons);
  Refresh();
}

int TPointListView::IdOfRow(int row) const {
  const QTableWidgetItem* on = table->item(row, kOn);
  return on == nullptr ? 0 : on->data(Qt::UserRole).toInt();
}

// Blank text adds nothing and shows no error. Otherwise the chosen kind is tried first and the
// others only when it fails, so text that fits several kinds keeps the user's choice.
bool TPointListView::AddFromBox() {
  const std::string text = eNew->text().trimmed().toStdString();
  if (text.empty()) return false;
  auto parsed = ParsePointText(text, kKinds[kind->currentIndex()].kind);
  // A text that is not of the kind chosen but reads as another ("w:lives" with Breakpoint
  // chosen) is taken as that kind.
  for (int other = 0; other < static_cast<int>(std::size(kKinds)); ++other) {
    // With "w:lives" and Breakpoint chosen, index 0 is skipped as already tried, index 1 parses
    // and moves the combo box to Watchpoint, and index 2 is skipped since parsed no longer holds
    // an error. When no kind fits, parsed still holds the chosen kind's error, which is the one
    // shown.
    if (!std::holds_alternative<ExpressionError>(parsed) || other == kind->currentIndex()) continue;
    auto again = ParsePointText(text, kKinds[other].kind);
    if (std::holds_alternative<PointSpec>(again)) {
      parsed = std::move(again);
      kind->setCurrentIndex(other);
    }
  }
  if (const auto* error = std::get_if<ExpressionError>(&parsed)) {
    const QString reason =
        QString::fromStdString(error->column > 0 ? ErrorText(*error) : error->message);
    eNew->setStyleSheet(QStringLiteral("QLineEdit { color: red; }"));
    eNew->setToolTip(reason);
    ShowError(eNew, reason);
    return false;
  }
  AddPoint(std::get<PointSpec>(parsed));
  eNew->clear();
  Changed();
  return true;
}

void TPointListView::Changed() {
  Refresh();
  if (onChanged) onChanged();
}

void TPointListView::Edited(QTableWidgetItem* item) {
  // The setText, setFlags and setCheckState calls in Refresh emit itemChanged; without this test
  // they would come back here and start another Refresh inside the first.
  if (filling_) return;
  const int id = IdOfRow(item->row());
  const DebugPoint* point = FindPoint(id);
  if (point == nullptr) return;
  const std::string text = item->text().trimmed().toStdString();
  QString refused;
  switch (item->column()) {
    case kOn: EnablePoint(id, item->checkState() == Qt::Checked); break;
    case kCondition:
      if (const auto error = SetPointCondition(id, text)) {
        refused = QString::fromStdString(ErrorText(*error));
      }
      break;
    case kHitCount:
      if (const auto count = ReadHitCount(item->text())) {
        SetPointHitCount(id, *count);
      } else {
        refused = QStringLiteral("a hit count is a whole number, 1 or more, or empty");
      }
      break;
    case kMessage:
      if (const auto error = SetPointMessage(id, text)) {
        refused = QString::fromStdString(ErrorText(*error));
      }
      break;
    default: return;
  }
  // The cell shows the point as it is again; a refusal stays below the list until the next
  // change.
  lRefused->setText(refused.isEmpty() ? QString()
                                      : QStringLiteral("%1 of point %2 refused: %3")
                                            .arg(QString::fromLatin1(kHeadings[item->column()]),
                                                 QString::number(id), refused));
  lRefused->setVisible(!refused.isEmpty());
  if (!refused.isEmpty()) ShowError(table->viewport(), lRefused->text());
  Changed();
}

void TPointListView::Refresh() {
  const std::vector<DebugPoint>& points = Points();
  // Stays raised for the whole refill, setRowCount included. A return added before it is lowered
  // would make Edited ignore later edits.
  filling_ = true;
  if (table->rowCount() != static_cast<int>(points.size())) {
    table->setRowCount(static_cast<int>(points.size()));
  }
  // An open editor is the current cell's index widget.
  const QModelIndex edited = table->currentIndex();
  const bool editing = edited.isValid() && table->indexWidget(edited) != nullptr;
  for (int row = 0; row < static_cast<int>(points.size()); ++row) {
    const DebugPoint& point = points[static_cast<std::size_t>(row)];
    const QString texts[kColumns] = {
        QString(),
        Headline(point),
        QString::fromStdString(point.condition),
        HitCountText(point.hitCount),
        QString::number(point.hits),
        QString::fromStdString(point.message),
    };
    for (int column = 0; column < kColumns; ++column) {
      // A write would emit dataChanged, on which the view reloads the open editor and loses what
      // was typed.
      if (editing && edited.row() == row && edited.column() == column) continue;
      QTableWidgetItem* item = table->item(row, column);
      if (item == nullptr) {
        item = new QTableWidgetItem;
        table->setItem(row, column, item);
      }
      Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
      if (column == kOn) flags |= Qt::ItemIsUserCheckable;
      if (column == kCondition || column == kHitCount || column == kMessage)
        flags |= Qt::ItemIsEditable;
      if (item->flags() != flags) item->setFlags(flags);
      if (item->text() != texts[column]) {
        item->setText(texts[column]);
        if (column != kOn) item->setToolTip(QString());
      }
      if (column == kOn) {
        const Qt::CheckState state = point.enabled ? Qt::Checked : Qt::Unchecked;
        if (item->checkState() != state) item->setCheckState(state);
        // IdOfRow reads the id from here. Rows are reused by position, so after a removal a row
        // takes on the id of the point that moved up into it.
        if (item->data(Qt::UserRole).toInt() != point.id) item->setData(Qt::UserRole, point.id);
      }
    }
  }
  filling_ = false;
}
