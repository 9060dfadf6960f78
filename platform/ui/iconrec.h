// Internal to platform/ui: what an icon or cursor handle points to. System cursors are a
// Qt shape; icons are a picture with alpha (transparent where the mask was set).
#pragma once

#include <QImage>
#include <Qt>

#include "platform/win/types.h"

struct HICON__ {
    WORD id = 0;
    Qt::CursorShape shape = Qt::ArrowCursor;
    QImage image;         // ARGB32; null for a system cursor
    bool owned = false;   // made for the caller, who destroys it; shared icons stay
    int hotX = 0;
    int hotY = 0;
};

namespace zvui {
namespace detail {

// An icon handle that is live (a shared resource icon or one made and not destroyed).
bool IsIcon(HICON icon);

}  // namespace detail
}  // namespace zvui
