// GStreamer's one-time start-up for the media layer, and running a pipeline that works
// ahead to its end; internal to platform/media.
#pragma once

#include <atomic>
#include <cstdint>

typedef struct _GstElement GstElement;

namespace zvmedia {

// Initialises GStreamer once; false when it cannot start (then nothing plays).
bool EnsureGst();

// Sets the pipeline playing and waits for its end of stream; false on an error, or when
// `progress` stays unchanged for StallLimitMs of real time. `enough` ends the wait early
// (true). The pipeline is left to the caller (set it to NULL).
bool RunPipelineToEnd(GstElement* pipeline, const std::atomic<uint64_t>& progress, const std::atomic<bool>& enough);

}  // namespace zvmedia
