// The debugger's go-to boxes: the address typed in one (as host/AddressText.h's ReadAddress
// reads it: hexadecimal, a name, or a name and an offset), or nothing, in which case the
// box's text turns red and its tooltip, shown at once, says why, until it is edited again.
#pragma once

#include <QString>
#include <optional>

class QLineEdit;

std::optional<int> ReadAddressBox(QLineEdit* box);

// What a go-to box accepts, for its tooltip.
QString AddressBoxHint();
