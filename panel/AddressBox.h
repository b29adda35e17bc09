// The debugger's go-to boxes: the address typed in one (as host/examine/AddressText.h's ReadAddress
// reads it: hexadecimal, a name, or a name and an offset), or nothing, in which case the
// box's text turns red and its tooltip, shown at once, says why, until it is edited again.
//
// TAddressBox is such a box: it selects its whole text whenever it takes the focus (a click,
// Tab, Ctrl+G), so that what is typed replaces the old address instead of adding to it.
#pragma once

#include <QLineEdit>
#include <QString>
#include <optional>

class TAddressBox : public QLineEdit {
 public:
  explicit TAddressBox(QWidget* parent = nullptr);

 protected:
  void focusInEvent(QFocusEvent* event) override;
};

std::optional<int> ReadAddressBox(QLineEdit* box);

// What a go-to box accepts, for its tooltip.
QString AddressBoxHint();
