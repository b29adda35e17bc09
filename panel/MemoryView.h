// The debugger's memory view: all 64 KiB as 4,096 rows of 16 bytes in hex, with the row's
// bytes as characters of the machine's font beside them, each byte's cell coloured by its
// access-map state (see panel/AccessColours.h) above a legend of the four colours.
//
// Bytes are what a read would give (the display cell in the display windows). While the
// machine is paused a hex cell can be edited (one or two hex digits): the byte goes to memory
// and, in the display windows, to the cell, with no access map marked, and journalled
// (EditMemoryByte); the display is refreshed at once and onEdited is called. Refresh() re-reads
// what is visible, except while a byte is being edited: the view would put the byte back into the
// editor.
#pragma once

#include <QAbstractTableModel>
#include <QTableView>
#include <QWidget>
#include <functional>

class QLineEdit;

class TMemoryModel : public QAbstractTableModel {
 public:
  static constexpr int kBytesPerRow = 16;
  static constexpr int kCharactersColumn = kBytesPerRow;

  std::function<bool()> editable;  // true while the machine is paused
  std::function<void()> onEdited;  // after a byte was written

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;

  static int AddressOf(const QModelIndex& index);
  void RefreshAll();
};

// The table, telling whether a byte is being edited.
class TMemoryTable : public QTableView {
 public:
  using QTableView::QTableView;
  bool Editing() const { return state() == QAbstractItemView::EditingState; }
};

class TMemoryView : public QWidget {
 public:
  explicit TMemoryView(QWidget* parent = nullptr);

  TMemoryModel* model() const { return model_; }
  TMemoryTable* table() const { return table_; }
  // The index of an address's hex cell.
  QModelIndex IndexOf(int address) const;
  void ShowAddress(int address);
  void Refresh();

 private:
  TMemoryModel* model_;
  TMemoryTable* table_;
  QLineEdit* goTo_;
};
