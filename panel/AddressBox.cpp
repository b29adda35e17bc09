#include "panel/AddressBox.h"

#include <QLineEdit>

#include "host/AddressText.h"

std::optional<int> ReadAddressBox(QLineEdit* box) {
  const std::string text = box->text().trimmed().toStdString();
  const std::optional<int> address = ParseAddress(text);
  if (address) {
    box->setStyleSheet(QString());
  } else {
    box->setStyleSheet(QStringLiteral("QLineEdit { color: red; }"));
    QObject::connect(
        box, &QLineEdit::textEdited, box, [box] { box->setStyleSheet(QString()); },
        Qt::SingleShotConnection);
  }
  return address;
}
