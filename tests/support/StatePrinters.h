#pragma once
// A failed expectation on one of the window's named states prints its number, as the
// status table and the dialogs know it, instead of its raw bytes.
#include <ostream>

#include "DialogLogic.h"
#include "StatusTable.h"

inline void PrintTo(EStatus status, std::ostream* os) {
    *os << "status " << static_cast<int>(status);
}

inline void PrintTo(EModalResult result, std::ostream* os) {
    *os << "modal result " << static_cast<int>(result);
}

inline void PrintTo(EMessageStyle style, std::ostream* os) {
    *os << "message box style " << static_cast<int>(style);
}
