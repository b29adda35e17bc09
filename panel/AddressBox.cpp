/*
 * Reads an address out of a line edit and shows a failed reading in the box itself.
 * ReadAddressBox() works on any QLineEdit; its red text and error tooltip stay until the next edit
 * or the next successful reading. TAddressBox adds the placeholder, the hint and the selection on
 * focus.
 */
#include "panel/AddressBox.h"

#include <QFocusEvent>
#include <QLineEdit>
#include <QTimer>
#include <QToolTip>

#include "host/examine/AddressText.h"

TAddressBox::TAddressBox(QWidget* parent) : QLineEdit(parent) {
  setPlaceholderText(QStringLiteral("address"));
  setToolTip(AddressBoxHint());
}

void TAddressBox::focusInEvent(QFocusEvent* event) {
  QLineEdit::focusInEvent(event);
  // A click gives the focus before the press itself puts the cursor where it was clicked,
  // so the text is selected once the press has been handled.
  QTimer::singleShot(0, this, [this] {
    // The focus may have moved on before the timer fires.
    if (hasFocus()) selectAll();
  });
}

QString AddressBoxHint() {
  return QStringLiteral(
      "A hexadecimal address (C0B5), a name from the symbol files (GameLoop), or a name plus "
      "or minus a hexadecimal offset (GameLoop+11)");
}

std::optional<int> ReadAddressBox(QLineEdit* box) {
  const AddressReading reading = ReadAddress(box->text().trimmed().toStdString());
  if (reading.address) {
    box->setStyleSheet(QString());
    box->setToolTip(AddressBoxHint());
  } else {
    const QString error = QString::fromStdString(reading.error);
    box->setStyleSheet(QStringLiteral("QLineEdit { color: red; }"));
    box->setToolTip(error);
    QToolTip::showText(box->mapToGlobal(QPoint(0, box->height())), error, box);
    // textEdited comes from the user's typing, not from setText(), and the connection removes
    // itself after firing once.
    QObject::connect(
        box, &QLineEdit::textEdited, box,
        [box] {
          box->setStyleSheet(QString());
          box->setToolTip(AddressBoxHint());
        },
        Qt::SingleShotConnection);
  }
  return reading.address;
}
