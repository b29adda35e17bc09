// The debugger's go-to boxes: the address typed in one (as host/AddressText.h reads it), or
// nothing, in which case the box's text turns red until it is edited again.
#pragma once

#include <optional>

class QLineEdit;

std::optional<int> ReadAddressBox(QLineEdit* box);
