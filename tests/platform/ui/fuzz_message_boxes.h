// Message boxes of the fuzz targets: each answered at once with its refusing button
// (OK where that is the only one), without a line on the error output or a log entry
// kept for the process's life.
#pragma once

#include "platform/ui/messagebox.h"

namespace fuzzboxes {

inline int Refuse(const zvui::MessageBoxRecord& box)
{
    switch (box.type & 0xF) {
    case MB_OK: return IDOK;
    case MB_ABORTRETRYIGNORE: return IDABORT;
    case MB_YESNO: return IDNO;
    default: return IDCANCEL;
    }
}

// Once before the first input.
inline void Quiet() { zvui::SetMessageBoxHandler(Refuse); }

// After each input.
inline void Forget() { zvui::TakeMessageBoxLog(); }

}  // namespace fuzzboxes
