#include "panel/DebugRegisterView.h"

#include <QFontDatabase>
#include <QGridLayout>
#include <QLabel>

#include "core/CpuState.h"
#include "host/RegisterText.h"

std::vector<DebugRegisterRow> DebugRegisterRows() {
  const CpuRecord& s = CpuState;
  const int r = (s.rBit7 & 0x80) | (s.r & 0x7F);
  return {
      {"AF", HexText(GetAF(), 4)},      {"BC", HexText(GetBC(), 4)},
      {"DE", HexText(s.de, 4)},         {"HL", HexText(s.hl, 4)},
      {"AF'", HexText(s.altAF, 4)},     {"BC'", HexText(s.altBC, 4)},
      {"DE'", HexText(s.altDE, 4)},     {"HL'", HexText(s.altHL, 4)},
      {"IX", HexText(s.ix, 4)},         {"IY", HexText(s.iy, 4)},
      {"SP", HexText(s.sp, 4)},         {"PC", HexText(s.pc, 4)},
      {"F", FormatFlags(PackFlags())},  {"F'", FormatFlags(s.altAF & 0xFF)},
      {"I", HexText(s.i, 2)},           {"R", HexText(r, 2)},
      {"IFF1", std::to_string(s.iff1)}, {"IFF2", std::to_string(s.iff2)},
      {"IM", std::to_string(s.im)},
  };
}

TDebugRegisterView::TDebugRegisterView(QWidget* parent) : QWidget(parent) {
  setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(4, 4, 4, 4);
  grid->setHorizontalSpacing(8);
  grid->setVerticalSpacing(2);
  const auto rows = DebugRegisterRows();
  // Two columns of name and value: the pairs and their alternates side by side.
  for (int n = 0; n < static_cast<int>(rows.size()); ++n) {
    const int row = n < 12 ? n % 4 + (n / 8) * 4 : 8 + (n - 12) / 2;
    const int column = n < 12 ? (n / 4 % 2) * 2 : ((n - 12) % 2) * 2;
    auto* name = new QLabel(QString::fromLatin1(rows[n].name), this);
    auto* value = new QLabel(this);
    value->setObjectName(QString::fromLatin1(rows[n].name));
    value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    grid->addWidget(name, row, column);
    grid->addWidget(value, row, column + 1);
    values_.push_back(value);
  }
  grid->setRowStretch(grid->rowCount(), 1);
  Refresh();
}

void TDebugRegisterView::Refresh() {
  const auto rows = DebugRegisterRows();
  for (std::size_t n = 0; n < rows.size(); ++n) {
    const QString text = QString::fromStdString(rows[n].text);
    if (values_[n]->text() != text) values_[n]->setText(text);
  }
}

QLabel* TDebugRegisterView::ValueLabel(const QString& name) const {
  for (QLabel* value : values_)
    if (value->objectName() == name) return value;
  return nullptr;
}
