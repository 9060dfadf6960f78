#include "platform/media/voice.h"

#include <gst/app/gstappsrc.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/media/gstinit.h"

namespace zvmedia {
namespace {

constexpr size_t kChunk = 64 * 1024;
// Bounds on waiting for GStreamer's own threads (decoding up to the first sample, a seek
// settling); they never depend on media time.
constexpr GstClockTime kSettleTimeout = 5 * GST_SECOND;
const char kQuitMessage[] = "zv-voice-quit";

}  // namespace

struct Voice::Impl {
    std::vector<uint8_t> bytes;
    uint64_t readOffset = 0;  // appsrc's, on the streaming thread

    GstElement* pipeline = nullptr;
    GstElement* source = nullptr;
    GstElement* convert = nullptr;
    GstElement* volume = nullptr;
    std::thread busThread;

    mutable std::mutex lock;
    mutable std::condition_variable changed;
    bool prepared = false;
    bool playing = false;
    bool ended = false;
    uint32_t plays = 1;
    uint32_t completed = 0;
    uint64_t startNs = 0;
    uint64_t durationNs = 0;
    uint64_t lastPositionNs = 0;
    double gain = 1.0;

    static void NeedData(GstAppSrc* src, guint, gpointer user)
    {
        Impl* self = static_cast<Impl*>(user);
        const uint64_t size = self->bytes.size();
        if (self->readOffset >= size) {
            gst_app_src_end_of_stream(src);
            return;
        }
        const size_t n = static_cast<size_t>(std::min<uint64_t>(kChunk, size - self->readOffset));
        GstBuffer* buffer = gst_buffer_new_memdup(self->bytes.data() + self->readOffset, n);
        GST_BUFFER_OFFSET(buffer) = self->readOffset;
        self->readOffset += n;
        gst_app_src_push_buffer(src, buffer);
    }

    static gboolean SeekData(GstAppSrc*, guint64 offset, gpointer user)
    {
        Impl* self = static_cast<Impl*>(user);
        if (offset > self->bytes.size()) return FALSE;
        self->readOffset = offset;
        return TRUE;
    }

    // The first audio stream decodebin finds goes on to the converter; others stay unlinked.
    static void PadAdded(GstElement*, GstPad* pad, gpointer user)
    {
        Impl* self = static_cast<Impl*>(user);
        GstCaps* caps = gst_pad_get_current_caps(pad);
        if (!caps) caps = gst_pad_query_caps(pad, nullptr);
        const bool audio = caps && gst_caps_get_size(caps) > 0 &&
                           g_str_has_prefix(gst_structure_get_name(gst_caps_get_structure(caps, 0)), "audio/");
        if (caps) gst_caps_unref(caps);
        if (!audio) return;
        GstPad* sink = gst_element_get_static_pad(self->convert, "sink");
        if (!gst_pad_is_linked(sink)) gst_pad_link(pad, sink);
        gst_object_unref(sink);
    }

    bool Build()
    {
        pipeline = gst_pipeline_new(nullptr);
        source = gst_element_factory_make("appsrc", nullptr);
        GstElement* decode = gst_element_factory_make("decodebin", nullptr);
        convert = gst_element_factory_make("audioconvert", nullptr);
        GstElement* resample = gst_element_factory_make("audioresample", nullptr);
        volume = gst_element_factory_make("volume", nullptr);
        GstElement* sink = gst_element_factory_make("fakesink", nullptr);
        if (!pipeline || !source || !decode || !convert || !resample || !volume || !sink) {
            for (GstElement* e : {source, decode, convert, resample, volume, sink})
                if (e) gst_object_unref(gst_object_ref_sink(e));
            return false;
        }
        gst_bin_add_many(GST_BIN(pipeline), source, decode, convert, resample, volume, sink, nullptr);
        if (!gst_element_link(source, decode) || !gst_element_link_many(convert, resample, volume, sink, nullptr))
            return false;
        g_object_set(sink, "sync", TRUE, nullptr);
        g_object_set(volume, "volume", gain, nullptr);
        g_object_set(source, "stream-type", GST_APP_STREAM_TYPE_RANDOM_ACCESS, "format", GST_FORMAT_BYTES, nullptr);
        gst_app_src_set_size(GST_APP_SRC(source), static_cast<gint64>(bytes.size()));
        GstAppSrcCallbacks callbacks{};
        callbacks.need_data = &Impl::NeedData;
        callbacks.seek_data = &Impl::SeekData;
        gst_app_src_set_callbacks(GST_APP_SRC(source), &callbacks, this, nullptr);
        g_signal_connect(decode, "pad-added", G_CALLBACK(&Impl::PadAdded), this);
        if (GstClock* clock = TakePipelineClock()) {
            gst_pipeline_use_clock(GST_PIPELINE(pipeline), clock);
            gst_object_unref(clock);
        }
        return true;
    }

    bool Settle()
    {
        return gst_element_get_state(pipeline, nullptr, nullptr, kSettleTimeout) == GST_STATE_CHANGE_SUCCESS;
    }

    bool SeekTo(uint64_t ns)
    {
        return gst_element_seek_simple(pipeline, GST_FORMAT_TIME,
                                       static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE),
                                       static_cast<gint64>(ns));
    }

    // Runs on the bus thread: ends of plays and errors.
    void WatchBus()
    {
        GstBus* bus = gst_element_get_bus(pipeline);
        for (;;) {
            GstMessage* message = gst_bus_timed_pop(bus, GST_CLOCK_TIME_NONE);
            if (!message) continue;
            bool quit = false;
            switch (GST_MESSAGE_TYPE(message)) {
            case GST_MESSAGE_APPLICATION:
                quit = gst_message_has_name(message, kQuitMessage);
                break;
            case GST_MESSAGE_EOS: {
                std::unique_lock<std::mutex> hold(lock);
                if (playing && (plays == kEndless || completed + 1 < plays)) {
                    // The play counts once the next one runs, so the media clock that
                    // drives it is not moved on before the restart takes its time.
                    const uint64_t start = startNs;
                    hold.unlock();
                    SeekTo(start);
                    Settle();
                    hold.lock();
                    ++completed;
                } else {
                    ++completed;
                    ended = true;
                    playing = false;
                    lastPositionNs = durationNs;
                }
                changed.notify_all();
                break;
            }
            case GST_MESSAGE_ERROR: {
                std::lock_guard<std::mutex> hold(lock);
                ended = true;
                playing = false;
                changed.notify_all();
                break;
            }
            default:
                break;
            }
            gst_message_unref(message);
            if (quit) break;
        }
        gst_object_unref(bus);
    }
};

Voice::Voice(std::vector<uint8_t> bytes) : impl_(new Impl) { impl_->bytes = std::move(bytes); }

Voice::~Voice()
{
    if (!impl_->pipeline) return;
    // The bus drops messages once the pipeline is down, so the watcher is told first.
    if (impl_->busThread.joinable()) {
        {
            std::lock_guard<std::mutex> hold(impl_->lock);
            impl_->playing = false;
        }
        GstBus* bus = gst_element_get_bus(impl_->pipeline);
        gst_bus_post(bus, gst_message_new_application(nullptr, gst_structure_new_empty(kQuitMessage)));
        gst_object_unref(bus);
        impl_->busThread.join();
    }
    gst_element_set_state(impl_->pipeline, GST_STATE_NULL);
    gst_object_unref(impl_->pipeline);
}

bool Voice::Prepare()
{
    if (impl_->prepared) return true;
    if (impl_->pipeline || impl_->bytes.empty() || !EnsureGst()) return false;
    if (!impl_->Build() || gst_element_set_state(impl_->pipeline, GST_STATE_PAUSED) == GST_STATE_CHANGE_FAILURE ||
        !impl_->Settle()) {
        if (impl_->pipeline) gst_element_set_state(impl_->pipeline, GST_STATE_NULL);
        return false;
    }
    gint64 duration = 0;
    if (gst_element_query_duration(impl_->pipeline, GST_FORMAT_TIME, &duration) && duration > 0)
        impl_->durationNs = static_cast<uint64_t>(duration);
    impl_->prepared = true;
    impl_->busThread = std::thread([this] { impl_->WatchBus(); });
    return true;
}

bool Voice::IsPrepared() const { return impl_->prepared; }

void Voice::Play()
{
    if (!impl_->prepared) return;
    bool restart = false;
    {
        std::lock_guard<std::mutex> hold(impl_->lock);
        restart = impl_->ended;
        impl_->ended = false;
        impl_->completed = 0;
        impl_->playing = true;
    }
    // A sound that has ended plays again from its start point.
    if (restart) {
        impl_->SeekTo(impl_->startNs);
        impl_->Settle();
    }
    gst_element_set_state(impl_->pipeline, GST_STATE_PLAYING);
}

void Voice::Pause()
{
    if (!impl_->prepared) return;
    const uint64_t position = PositionMs() * GST_MSECOND;
    {
        std::lock_guard<std::mutex> hold(impl_->lock);
        impl_->lastPositionNs = position;
        impl_->playing = false;
    }
    gst_element_set_state(impl_->pipeline, GST_STATE_PAUSED);
    impl_->Settle();
}

bool Voice::IsPlaying() const
{
    std::lock_guard<std::mutex> hold(impl_->lock);
    return impl_->playing;
}

bool Voice::Seek(uint64_t ms, bool asStartPoint)
{
    if (!impl_->prepared) return false;
    const uint64_t ns = ms * GST_MSECOND;
    if (impl_->durationNs && ns > impl_->durationNs) return false;
    {
        std::lock_guard<std::mutex> hold(impl_->lock);
        if (asStartPoint) impl_->startNs = ns;
        impl_->ended = false;
        impl_->lastPositionNs = ns;
    }
    const bool ok = impl_->SeekTo(ns);
    impl_->Settle();
    return ok;
}

void Voice::SetPlays(uint32_t plays)
{
    std::lock_guard<std::mutex> hold(impl_->lock);
    impl_->plays = plays ? plays : 1;
}

uint64_t Voice::PositionMs() const
{
    if (!impl_->prepared) return 0;
    {
        std::lock_guard<std::mutex> hold(impl_->lock);
        if (impl_->ended) return impl_->durationNs / GST_MSECOND;
        // A paused sink reports its prerolled sample's end, not where playing stopped.
        if (!impl_->playing) return impl_->lastPositionNs / GST_MSECOND;
    }
    gint64 position = 0;
    if (gst_element_query_position(impl_->pipeline, GST_FORMAT_TIME, &position) && position >= 0) {
        uint64_t ns = static_cast<uint64_t>(position);
        if (impl_->durationNs) ns = std::min(ns, impl_->durationNs);
        return ns / GST_MSECOND;
    }
    return impl_->lastPositionNs / GST_MSECOND;
}

uint64_t Voice::DurationMs() const
{
    // Some parsers learn the length only once they have read on.
    gint64 duration = 0;
    if (!impl_->durationNs && impl_->prepared &&
        gst_element_query_duration(impl_->pipeline, GST_FORMAT_TIME, &duration) && duration > 0)
        impl_->durationNs = static_cast<uint64_t>(duration);
    return impl_->durationNs / GST_MSECOND;
}

void Voice::SetGain(double gain)
{
    gain = std::max(0.0, std::min(gain, 10.0));
    impl_->gain = gain;
    if (impl_->volume) g_object_set(impl_->volume, "volume", gain, nullptr);
}

double Voice::Gain() const { return impl_->gain; }

uint32_t Voice::CompletedPlays() const
{
    std::lock_guard<std::mutex> hold(impl_->lock);
    return impl_->completed;
}

bool Voice::HasEnded() const
{
    std::lock_guard<std::mutex> hold(impl_->lock);
    return impl_->ended;
}

bool Voice::WaitForCompletedPlays(uint32_t plays, uint32_t timeoutMs) const
{
    std::unique_lock<std::mutex> hold(impl_->lock);
    return impl_->changed.wait_for(hold, std::chrono::milliseconds(timeoutMs),
                                   [&] { return impl_->completed >= plays || impl_->ended; }) &&
           impl_->completed >= plays;
}

}  // namespace zvmedia
