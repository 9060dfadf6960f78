/*
 * Starts GStreamer on first use and drives a pipeline until it ends, fails, stalls or is no longer
 * needed. The waiting thread alternates between the pipeline's bus and two atomics that are
 * expected to change while it waits.
 */
#include "platform/media/gstinit.h"

#include <gst/gst.h>

#include <chrono>

#include "platform/media/decoder.h"

namespace zvmedia {

bool EnsureGst()
{
    static const bool ok = gst_init_check(nullptr, nullptr, nullptr);
    return ok;
}

bool RunPipelineToEnd(GstElement* pipeline, const std::atomic<uint64_t>& progress, const std::atomic<bool>& enough)
{
    constexpr GstClockTime kPullSlice = 50 * GST_MSECOND;
    if (gst_element_set_state(pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) return false;
    GstBus* bus = gst_element_get_bus(pipeline);
    // The bound is real time: it is about GStreamer's threads, not about media time.
    using Steady = std::chrono::steady_clock;
    // The time of the last change seen in `progress`, not of the start, so a long run is fine as
    // long as it keeps moving.
    Steady::time_point moved = Steady::now();
    uint64_t seen = progress.load();
    bool ok = true;
    for (;;) {
        GstMessage* m = gst_bus_timed_pop_filtered(bus, kPullSlice,
                                                   static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
        // A bus message is looked at before `enough`, so an error popped in the same round still
        // gives false.
        if (m) {
            ok = GST_MESSAGE_TYPE(m) == GST_MESSAGE_EOS;
            gst_message_unref(m);
            break;
        }
        if (enough) break;
        const uint64_t now = progress.load();
        if (now != seen) {
            seen = now;
            moved = Steady::now();
        } else if (Steady::now() - moved > std::chrono::milliseconds(StallLimitMs())) {
            ok = false;
            break;
        }
    }
    gst_object_unref(bus);
    return ok;
}

}  // namespace zvmedia
