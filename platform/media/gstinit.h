// GStreamer's one-time start-up for the media layer; internal to platform/media.
#pragma once

#include <gst/gst.h>

namespace zvmedia {

// Initialises GStreamer once; false when it cannot start (then nothing plays).
bool EnsureGst();
// The clock new pipelines use (one reference for the caller), or null for GStreamer's.
GstClock* TakePipelineClock();

}  // namespace zvmedia
