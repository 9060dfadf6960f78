// GStreamer's one-time start-up for the media layer; internal to platform/media.
#pragma once

namespace zvmedia {

// Initialises GStreamer once; false when it cannot start (then nothing plays).
bool EnsureGst();

}  // namespace zvmedia
