#include "panel/DebugRegisterView.h"

#include <QFontDatabase>
#include <QGridLayout>
#include <QLabel>
#include <cstdio>

#include "core/CpuState.h"
#include "panel/RegisterText.h"

namespace {

std::string Hex(int value, int digits) {
  char text[8];
  std::snprintf(text, sizeof text, "%0*X", digits, value);
  return text;
}

}  // namespace

std::vector<DebugRegisterRow> DebugRegisterRows() {
  const CpuRecord& s = CpuState;
  const int r = (s.rBit7 & 0x80) | (s.r & 0x7F);
  return {
      {"AF", Hex(GetAF(), 4)},
      {"BC", Hex(GetBC(), 4)},
      {"DE", Hex(s.de, 4)},
      {"HL", Hex(s.hl, 4)},
      {"AF'", Hex(s.altAF, 4)},
      {"BC'", Hex(s.altBC, 4)},
      {"DE'", Hex(s.altDE, 4)},
      {"HL'", Hex(s.altHL, 4)},
      {"IX", Hex(s.ix, 4)},
      {"IY", Hex(s.iy, 4)},
      {"SP", Hex(s.sp, 4)},
      {"PC", Hex(s.pc, 4)},
      {"F", FormatFlags(PackFlags())},
      {"F'", FormatFlags(s.altAF & 0xFF)},
      {"I", Hex(s.i, 2)},
      {"R", Hex(r, 2)},
      {"IFF1", std::to_string(s.iff1)},
      {"IFF2", std::to_string(s.iff2)},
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
