#include "platform/media/moviedecoder.h"

#include <gst/app/gstappsink.h>
#include <gst/app/gstappsrc.h>
#include <gst/base/gsttypefindhelper.h>
#include <gst/gst.h>
#include <gst/video/video.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>

#include "platform/com/objidl.h"
#include "platform/media/decoder.h"
#include "platform/media/gstinit.h"
#include "platform/media/loads.h"
#include "platform/picture/plbudget.h"

namespace zvmedia {
namespace {

// The decoder's frames as it gives them (any raw video in system memory videoconvert
// takes): each is turned into B G R x once, straight into the caller's bits as it is shown.
const char kFrameCaps[] = GST_VIDEO_CAPS_MAKE(GST_VIDEO_FORMATS_ALL);
constexpr guint kReadChunk = 65536;
constexpr guint kAheadFrames = 4;
constexpr GstClockTime kMoviePullSlice = 50 * GST_MSECOND;
constexpr ULONG kTypeFindBytes = 4096;

// videoconvert's settings (its defaults), so that a frame gets the pixels that element gave
// it; the picture is converted at its own size into the top left w by h pixels.
GstStructure* ConverterConfig(int w, int h)
{
    return gst_structure_new(
        "zvmovie", GST_VIDEO_CONVERTER_OPT_RESAMPLER_METHOD, GST_TYPE_VIDEO_RESAMPLER_METHOD,
        GST_VIDEO_RESAMPLER_METHOD_LINEAR, GST_VIDEO_RESAMPLER_OPT_MAX_TAPS, G_TYPE_INT, 2,
        GST_VIDEO_RESAMPLER_OPT_ENVELOPE, G_TYPE_DOUBLE, 2.0, GST_VIDEO_RESAMPLER_OPT_SHARPNESS, G_TYPE_DOUBLE, 1.0,
        GST_VIDEO_RESAMPLER_OPT_SHARPEN, G_TYPE_DOUBLE, 0.0, GST_VIDEO_CONVERTER_OPT_SRC_WIDTH, G_TYPE_INT, w,
        GST_VIDEO_CONVERTER_OPT_SRC_HEIGHT, G_TYPE_INT, h, GST_VIDEO_CONVERTER_OPT_DEST_X, G_TYPE_INT, 0,
        GST_VIDEO_CONVERTER_OPT_DEST_Y, G_TYPE_INT, 0, GST_VIDEO_CONVERTER_OPT_DEST_WIDTH, G_TYPE_INT, w,
        GST_VIDEO_CONVERTER_OPT_DEST_HEIGHT, G_TYPE_INT, h, GST_VIDEO_CONVERTER_OPT_DITHER_METHOD,
        GST_TYPE_VIDEO_DITHER_METHOD, GST_VIDEO_DITHER_BAYER, GST_VIDEO_CONVERTER_OPT_DITHER_QUANTIZATION, G_TYPE_UINT,
        1u, GST_VIDEO_CONVERTER_OPT_CHROMA_RESAMPLER_METHOD,
        GST_TYPE_VIDEO_RESAMPLER_METHOD, GST_VIDEO_RESAMPLER_METHOD_LINEAR, GST_VIDEO_CONVERTER_OPT_ALPHA_MODE,
        GST_TYPE_VIDEO_ALPHA_MODE, GST_VIDEO_ALPHA_MODE_COPY, GST_VIDEO_CONVERTER_OPT_ALPHA_VALUE, G_TYPE_DOUBLE, 1.0,
        GST_VIDEO_CONVERTER_OPT_CHROMA_MODE, GST_TYPE_VIDEO_CHROMA_MODE, GST_VIDEO_CHROMA_MODE_FULL,
        GST_VIDEO_CONVERTER_OPT_MATRIX_MODE, GST_TYPE_VIDEO_MATRIX_MODE, GST_VIDEO_MATRIX_MODE_FULL,
        GST_VIDEO_CONVERTER_OPT_GAMMA_MODE, GST_TYPE_VIDEO_GAMMA_MODE, GST_VIDEO_GAMMA_MODE_NONE,
        GST_VIDEO_CONVERTER_OPT_PRIMARIES_MODE, GST_TYPE_VIDEO_PRIMARIES_MODE, GST_VIDEO_PRIMARIES_MODE_NONE,
        GST_VIDEO_CONVERTER_OPT_THREADS, G_TYPE_UINT, 1u, nullptr);
}

}  // namespace

// The movie's bytes for appsrc, read from the stream on GStreamer's streaming thread.
struct MovieSource {
    IStream* stream = nullptr;
    uint64_t size = 0;
    uint64_t at = 0;
    std::mutex lock;

    static void NeedData(GstAppSrc* src, guint length, gpointer user)
    {
        MovieSource* self = static_cast<MovieSource*>(user);
        std::lock_guard<std::mutex> hold(self->lock);
        if (self->at >= self->size) {
            gst_app_src_end_of_stream(src);
            return;
        }
        const guint want = static_cast<guint>(
            std::min<uint64_t>(length > 0 && length < (1u << 24) ? length : kReadChunk, self->size - self->at));
        GstBuffer* buffer = gst_buffer_new_allocate(nullptr, want, nullptr);
        GstMapInfo map;
        ULONG got = 0;
        if (buffer && gst_buffer_map(buffer, &map, GST_MAP_WRITE)) {
            LARGE_INTEGER to;
            to.QuadPart = static_cast<LONGLONG>(self->at);
            if (SUCCEEDED(self->stream->Seek(to, STREAM_SEEK_SET, nullptr)))
                self->stream->Read(map.data, want, &got);
            gst_buffer_unmap(buffer, &map);
        }
        if (!buffer || got == 0) {
            if (buffer) gst_buffer_unref(buffer);
            gst_app_src_end_of_stream(src);
            return;
        }
        gst_buffer_set_size(buffer, got);
        GST_BUFFER_OFFSET(buffer) = self->at;
        self->at += got;
        gst_app_src_push_buffer(src, buffer);
    }
    static gboolean SeekData(GstAppSrc*, guint64 offset, gpointer user)
    {
        MovieSource* self = static_cast<MovieSource*>(user);
        std::lock_guard<std::mutex> hold(self->lock);
        if (offset > self->size) return FALSE;
        self->at = offset;
        return TRUE;
    }
};

struct MovieFrame {
    GstSample* sample = nullptr;
    uint64_t serial = 0;     // a freed sample's address can come back: frames are told apart by this
    GstClockTime start = 0;  // stream time
    GstClockTime end = 0;

    MovieFrame() = default;
    MovieFrame(const MovieFrame&) = delete;
    MovieFrame& operator=(const MovieFrame&) = delete;
    ~MovieFrame() { Reset(); }
    void Reset()
    {
        if (sample) gst_sample_unref(sample);
        sample = nullptr;
    }
    void MoveFrom(MovieFrame& other)
    {
        Reset();
        sample = other.sample;
        serial = other.serial;
        start = other.start;
        end = other.end;
        other.sample = nullptr;
    }
};

struct MovieDecoder::Impl {
    MovieSource source;
    GstElement* pipeline = nullptr;
    GstElement* sink = nullptr;
    GstElement* discard = nullptr;
    GstBus* bus = nullptr;
    std::atomic<bool> video{false};
    std::atomic<bool> audio{false};
    std::atomic<bool> padsDone{false};
    bool pushed = false;  // the source pushes its bytes in order rather than being pulled from
    bool failed = false;
    bool eos = false;
    int width = 0;
    int height = 0;
    GstClockTime frameSpan = 40 * GST_MSECOND;
    uint64_t durationMs = 0;
    MovieFrame current;
    MovieFrame next;
    // The frames the sink holds ahead, the current and the next one, and the caller's copy,
    // in the budget of the work playing when the decoder was made.
    PLBudgetShare pictures;
    uint64_t taken = 0;   // frames taken from the sink
    uint64_t copied = 0;  // serial of the frame in the caller's bits
    GstClockTime asked = 0;  // the time FrameAt was last asked for
    // Turns frames of the caps it was made for into the caller's pixels.
    GstVideoConverter* converter = nullptr;
    GstCaps* converterCaps = nullptr;
    GstVideoInfo frameInfo{};
    GstVideoInfo pixelInfo{};

    ~Impl()
    {
        current.Reset();
        next.Reset();
        if (converter) gst_video_converter_free(converter);
        if (converterCaps) gst_caps_unref(converterCaps);
        if (pipeline) {
            gst_element_set_state(pipeline, GST_STATE_NULL);
            gst_object_unref(pipeline);
        }
        if (bus) gst_object_unref(bus);
        if (source.stream) source.stream->Release();
    }

    // Video goes to the frames' sink; sound stays encoded (the movie's voice decodes it on
    // its own) and is dropped here.
    static void PadAdded(GstElement*, GstPad* pad, gpointer user)
    {
        Impl* self = static_cast<Impl*>(user);
        GstCaps* caps = gst_pad_get_current_caps(pad);
        if (!caps) caps = gst_pad_query_caps(pad, nullptr);
        const char* name = caps && gst_caps_get_size(caps) > 0
                               ? gst_structure_get_name(gst_caps_get_structure(caps, 0))
                               : "";
        GstElement* to = nullptr;
        if (g_str_has_prefix(name, "video/x-raw")) {
            self->video = true;
            to = self->sink;
        } else if (g_str_has_prefix(name, "audio/")) {
            self->audio = true;
            to = self->discard;
        }
        if (caps) gst_caps_unref(caps);
        if (!to) return;
        GstPad* sinkPad = gst_element_get_static_pad(to, "sink");
        if (sinkPad && !gst_pad_is_linked(sinkPad)) gst_pad_link(pad, sinkPad);
        if (sinkPad) gst_object_unref(sinkPad);
    }
    static void NoMorePads(GstElement*, gpointer user) { static_cast<Impl*>(user)->padsDone = true; }
    // Sound is not decoded here.
    static gboolean AutoplugContinue(GstElement*, GstPad*, GstCaps* caps, gpointer)
    {
        if (gst_caps_get_size(caps) == 0) return TRUE;
        return !g_str_has_prefix(gst_structure_get_name(gst_caps_get_structure(caps, 0)), "audio/");
    }

    // An error on the bus fails the decoder; EOS is seen by the sink.
    void CheckBus()
    {
        while (GstMessage* m = gst_bus_pop_filtered(bus, GST_MESSAGE_ERROR)) {
            failed = true;
            gst_message_unref(m);
        }
    }

    bool WaitForPads()
    {
        using Steady = std::chrono::steady_clock;
        const auto limit = Steady::now() + std::chrono::milliseconds(StallLimitMs());
        while (!padsDone && !failed) {
            if (GstMessage* m = gst_bus_timed_pop_filtered(bus, kMoviePullSlice, GST_MESSAGE_ERROR)) {
                failed = true;
                gst_message_unref(m);
            }
            if (Steady::now() > limit) failed = true;
        }
        return !failed;
    }

    // The next frame from the decoder into next; false at the end or on a failure.
    bool Pull()
    {
        using Steady = std::chrono::steady_clock;
        const auto limit = Steady::now() + std::chrono::milliseconds(StallLimitMs());
        while (!failed && !eos) {
            GstSample* sample = gst_app_sink_try_pull_sample(GST_APP_SINK(sink), kMoviePullSlice);
            if (sample) {
                Take(sample);
                return true;
            }
            if (gst_app_sink_is_eos(GST_APP_SINK(sink))) eos = true;
            CheckBus();
            if (Steady::now() > limit) failed = true;
        }
        return false;
    }

    void Take(GstSample* sample)
    {
        GstBuffer* buffer = gst_sample_get_buffer(sample);
        const GstSegment* segment = gst_sample_get_segment(sample);
        GstClockTime pts = buffer ? GST_BUFFER_PTS(buffer) : GST_CLOCK_TIME_NONE;
        if (GST_CLOCK_TIME_IS_VALID(pts) && segment) {
            const guint64 stream = gst_segment_to_stream_time(segment, GST_FORMAT_TIME, pts);
            if (GST_CLOCK_TIME_IS_VALID(stream)) pts = stream;
        }
        if (!GST_CLOCK_TIME_IS_VALID(pts)) pts = current.sample ? current.end : 0;
        GstClockTime span = buffer && GST_BUFFER_DURATION_IS_VALID(buffer) ? GST_BUFFER_DURATION(buffer) : frameSpan;
        if (span == 0) span = frameSpan;
        next.Reset();
        next.sample = sample;
        next.serial = ++taken;
        next.start = pts;
        next.end = pts + span;
    }

    // Frames of before a flushing seek or a restart can still reach the sink; a new
    // pipeline reading from the start cannot give any.
    bool Rewind()
    {
        current.Reset();
        next.Reset();
        copied = 0;
        asked = 0;
        eos = false;
        padsDone = false;
        gst_element_set_state(pipeline, GST_STATE_NULL);
        gst_object_unref(pipeline);
        gst_object_unref(bus);
        pipeline = nullptr;
        bus = nullptr;
        source.at = 0;
        return Start();
    }

    bool Start();

    // The converter for frames of these caps, made again when they change; none when they
    // are not raw video or it cannot be made.
    GstVideoConverter* ConverterFor(GstCaps* caps)
    {
        if (converterCaps && (caps == converterCaps || gst_caps_is_equal(caps, converterCaps))) return converter;
        if (converter) gst_video_converter_free(converter);
        converter = nullptr;
        gst_caps_replace(&converterCaps, caps);
        if (!gst_video_info_from_caps(&frameInfo, caps)) return nullptr;
        gst_video_info_set_interlaced_format(&pixelInfo, GST_VIDEO_FORMAT_BGRx,
                                             GST_VIDEO_INFO_INTERLACE_MODE(&frameInfo), static_cast<guint>(width),
                                             static_cast<guint>(height));
        GST_VIDEO_INFO_FPS_N(&pixelInfo) = GST_VIDEO_INFO_FPS_N(&frameInfo);
        GST_VIDEO_INFO_FPS_D(&pixelInfo) = GST_VIDEO_INFO_FPS_D(&frameInfo);
        GST_VIDEO_INFO_PAR_N(&pixelInfo) = GST_VIDEO_INFO_PAR_N(&frameInfo);
        GST_VIDEO_INFO_PAR_D(&pixelInfo) = GST_VIDEO_INFO_PAR_D(&frameInfo);
        // A frame of another size than the first: what of it fits, unscaled.
        converter = gst_video_converter_new(&frameInfo, &pixelInfo,
                                            ConverterConfig(std::min(width, GST_VIDEO_INFO_WIDTH(&frameInfo)),
                                                            std::min(height, GST_VIDEO_INFO_HEIGHT(&frameInfo))));
        return converter;
    }

    // The frame into the caller's bits (height rows of pitch bytes, a negative pitch going
    // up from bits), unless they hold it already. A frame that cannot be converted fails
    // the decoder (false).
    bool Copy(const MovieFrame& f, uint8_t* bits, int pitch)
    {
        if (!f.sample || f.serial == copied || !bits) return true;
        GstBuffer* buffer = gst_sample_get_buffer(f.sample);
        GstCaps* caps = gst_sample_get_caps(f.sample);
        GstVideoConverter* to = caps ? ConverterFor(caps) : nullptr;
        if (!to) {
            failed = true;
            return false;
        }
        GstVideoFrame in;
        if (!buffer || !gst_video_frame_map(&in, &frameInfo, buffer, GST_MAP_READ)) return true;
        GstVideoFrame out{};
        out.info = pixelInfo;
        GST_VIDEO_INFO_PLANE_STRIDE(&out.info, 0) = pitch;
        out.flags = in.flags;
        out.data[0] = bits;
        gst_video_converter_frame(to, &in, &out);
        gst_video_frame_unmap(&in);
        copied = f.serial;
        return true;
    }
};

bool MovieDecoder::Impl::Start()
{
    pipeline = gst_pipeline_new(nullptr);
    GstElement* src = gst_element_factory_make("appsrc", nullptr);
    GstElement* decode = gst_element_factory_make("decodebin", nullptr);
    sink = gst_element_factory_make("appsink", nullptr);
    discard = gst_element_factory_make("fakesink", nullptr);
    if (!pipeline || !src || !decode || !sink || !discard) {
        for (GstElement* e : {src, decode, sink, discard})
            if (e) gst_object_unref(gst_object_ref_sink(e));
        sink = discard = nullptr;
        return false;
    }
    gst_bin_add_many(GST_BIN(pipeline), src, decode, sink, discard, nullptr);
    bool ok = gst_element_link(src, decode);
    GstCaps* caps = gst_caps_from_string(kFrameCaps);
    g_object_set(sink, "caps", caps, nullptr);
    gst_caps_unref(caps);
    g_object_set(sink, "sync", FALSE, "max-buffers", kAheadFrames, "drop", FALSE, "qos", FALSE, nullptr);
    g_object_set(discard, "sync", FALSE, "async", FALSE, nullptr);
    g_object_set(src, "format", GST_FORMAT_BYTES, "stream-type",
                 pushed ? GST_APP_STREAM_TYPE_SEEKABLE : GST_APP_STREAM_TYPE_RANDOM_ACCESS, "blocksize", kReadChunk,
                 nullptr);
    gst_app_src_set_size(GST_APP_SRC(src), static_cast<gint64>(source.size));
    GstAppSrcCallbacks callbacks{};
    callbacks.need_data = &MovieSource::NeedData;
    callbacks.seek_data = &MovieSource::SeekData;
    gst_app_src_set_callbacks(GST_APP_SRC(src), &callbacks, &source, nullptr);
    g_signal_connect(decode, "pad-added", G_CALLBACK(&Impl::PadAdded), this);
    g_signal_connect(decode, "no-more-pads", G_CALLBACK(&Impl::NoMorePads), this);
    g_signal_connect(decode, "autoplug-continue", G_CALLBACK(&Impl::AutoplugContinue), nullptr);
    bus = gst_element_get_bus(pipeline);

    if (ok) ok = gst_element_set_state(pipeline, GST_STATE_PLAYING) != GST_STATE_CHANGE_FAILURE;
    ok = ok && WaitForPads() && (video || audio);
    if (ok && video) {
        ok = Pull();
        GstVideoInfo info;
        GstCaps* frameCaps = ok ? gst_sample_get_caps(next.sample) : nullptr;
        ok = frameCaps && gst_video_info_from_caps(&info, frameCaps) && GST_VIDEO_INFO_WIDTH(&info) > 0 &&
             GST_VIDEO_INFO_HEIGHT(&info) > 0;
        if (ok) {
            width = GST_VIDEO_INFO_WIDTH(&info);
            height = GST_VIDEO_INFO_HEIGHT(&info);
            // The frames ahead, the current and the next one as they come, and the caller's pixels.
            const long long pixels = 4LL * width * height;
            const long long frame = std::max(static_cast<long long>(GST_VIDEO_INFO_SIZE(&info)), pixels);
            ok = pictures.Hold((kAheadFrames + 2) * frame + pixels) && ConverterFor(frameCaps);
            if (GST_VIDEO_INFO_FPS_N(&info) > 0 && GST_VIDEO_INFO_FPS_D(&info) > 0)
                frameSpan = gst_util_uint64_scale(GST_SECOND, GST_VIDEO_INFO_FPS_D(&info), GST_VIDEO_INFO_FPS_N(&info));
        }
    }
    if (ok) {
        gint64 duration = 0;
        if (gst_element_query_duration(pipeline, GST_FORMAT_TIME, &duration) && duration > 0)
            durationMs = static_cast<uint64_t>(duration) / GST_MSECOND;
    }
    return ok;
}

namespace {

// An MPEG program stream is pushed to its demuxer: pulling, the demuxer takes the first
// pack whose clock a PES packet follows as the start, and a movie whose first pack opens
// with its system header loses the frames stamped before the second pack.
bool IsProgramStream(IStream* stream)
{
    uint8_t head[kTypeFindBytes];
    ULONG got = 0;
    LARGE_INTEGER zero{};
    if (FAILED(stream->Seek(zero, STREAM_SEEK_SET, nullptr)) || FAILED(stream->Read(head, sizeof(head), &got)) ||
        got == 0)
        return false;
    GstCaps* caps = gst_type_find_helper_for_data(nullptr, head, got, nullptr);
    if (!caps) return false;
    gboolean system = FALSE;
    const GstStructure* s = gst_caps_get_size(caps) > 0 ? gst_caps_get_structure(caps, 0) : nullptr;
    const bool ps = s && gst_structure_has_name(s, "video/mpeg") &&
                    gst_structure_get_boolean(s, "systemstream", &system) && system;
    gst_caps_unref(caps);
    return ps;
}

}  // namespace

MovieDecoder::MovieDecoder() : impl_(std::make_unique<Impl>()) {}

MovieDecoder::~MovieDecoder() = default;

bool MovieDecoder::Open(IStream* stream)
{
    if (!stream || impl_->pipeline || !EnsureGst()) return false;
    ScopedLoad load;
    Impl& d = *impl_;
    STATSTG st{};
    if (FAILED(stream->Stat(&st, STATFLAG_NONAME)) || st.cbSize.QuadPart == 0) return false;
    stream->AddRef();
    d.source.stream = stream;
    d.source.size = st.cbSize.QuadPart;
    d.pushed = IsProgramStream(stream);

    const bool ok = d.Start();
    if (!ok) {
        d.video = false;
        d.audio = false;
        if (d.pipeline) gst_element_set_state(d.pipeline, GST_STATE_NULL);
    }
    return ok;
}

bool MovieDecoder::HasVideo() const { return impl_->video && impl_->width > 0; }
bool MovieDecoder::HasAudio() const { return impl_->audio; }
int MovieDecoder::Width() const { return impl_->width; }
int MovieDecoder::Height() const { return impl_->height; }
uint64_t MovieDecoder::DurationMs() const { return impl_->durationMs; }

MovieDecoder::Result MovieDecoder::FrameAt(uint64_t ms, uint8_t* bits, int stride)
{
    Impl& d = *impl_;
    if (!HasVideo() || d.failed) return Result::End;
    const GstClockTime t = ms * GST_MSECOND;
    // Only going back rewinds: a first frame that starts late stands until its time.
    if (d.current.sample && t < d.current.start && t < d.asked) {
        ScopedLoad load;
        if (!d.Rewind()) return Result::End;
    }
    d.asked = t;
    for (;;) {
        if (!d.next.sample && !d.Pull()) break;
        if (d.next.start > t && d.current.sample) break;
        d.current.MoveFrom(d.next);
        if (d.current.start > t) break;  // before the first frame: that frame
    }
    if (!d.Copy(d.current, bits, stride) || !d.current.sample) return Result::End;
    return !d.next.sample && t >= d.current.end ? Result::End : Result::Frame;
}

}  // namespace zvmedia
