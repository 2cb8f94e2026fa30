#pragma once
// A failed expectation on one of the window's named states prints its number, as the
// status table and the dialogs know it, instead of the raw byte.
#include <ostream>

#include "StatusTable.h"

inline void PrintTo(EStatus status, std::ostream* os) {
    *os << "status " << static_cast<int>(status);
}
