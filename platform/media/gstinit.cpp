#include "platform/media/gstinit.h"

#include <gst/gst.h>

namespace zvmedia {

bool EnsureGst()
{
    static const bool ok = gst_init_check(nullptr, nullptr, nullptr);
    return ok;
}

}  // namespace zvmedia
