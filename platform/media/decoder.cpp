#include "platform/media/decoder.h"

#include <gst/app/gstappsink.h>
#include <gst/app/gstappsrc.h>
#include <gst/gst.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>

#include "platform/media/gstinit.h"
#include "platform/media/loads.h"

namespace zvmedia {
namespace {

const char kSoundFont[] = "/usr/share/sounds/sf2/TimGM6mb.sf2";
const char kPcmCaps[] = "audio/x-raw,format=S16LE,layout=interleaved,rate=44100,channels=2";
constexpr GstClockTime kPullSlice = 50 * GST_MSECOND;

std::atomic<uint32_t> g_stallLimitMs{10000};

struct Chain {
    GstElement* convert = nullptr;
};

// The first audio stream decodebin finds goes on to the converter; others stay unlinked.
void PadAdded(GstElement*, GstPad* pad, gpointer user)
{
    Chain* chain = static_cast<Chain*>(user);
    GstCaps* caps = gst_pad_get_current_caps(pad);
    if (!caps) caps = gst_pad_query_caps(pad, nullptr);
    const bool audio = caps && gst_caps_get_size(caps) > 0 &&
                       g_str_has_prefix(gst_structure_get_name(gst_caps_get_structure(caps, 0)), "audio/");
    if (caps) gst_caps_unref(caps);
    if (!audio) return;
    GstPad* sink = gst_element_get_static_pad(chain->convert, "sink");
    if (!gst_pad_is_linked(sink)) gst_pad_link(pad, sink);
    gst_object_unref(sink);
}

// MIDI goes through fluidsynth with the General MIDI font the system packages; the
// other MIDI synthesiser has no patches here and is never chosen.
int SkipOtherSynths(GstElement*, GstPad*, GstCaps*, GstElementFactory* factory, gpointer)
{
    enum { kTry = 0, kSkip = 2 };  // GstAutoplugSelectResult
    return std::strcmp(GST_OBJECT_NAME(factory), "wildmididec") == 0 ? kSkip : kTry;
}

void ElementAdded(GstBin*, GstBin*, GstElement* element, gpointer)
{
    GstElementFactory* f = gst_element_get_factory(element);
    if (!f || std::strcmp(GST_OBJECT_NAME(f), "fluiddec") != 0) return;
    struct stat st;
    if (stat(kSoundFont, &st) == 0) g_object_set(element, "soundfont", kSoundFont, nullptr);
    g_object_set(element, "synth-gain", 1.0, nullptr);
}

// Takes the decoded samples on the streaming thread, so that no buffer waits for
// another thread on its way.
struct Collector {
    Pcm* out;
    std::atomic<uint64_t> buffers{0};
    std::atomic<bool> full{false};

    static GstFlowReturn NewSample(GstAppSink* sink, gpointer user)
    {
        Collector* self = static_cast<Collector*>(user);
        GstSample* sample = gst_app_sink_pull_sample(sink);
        if (!sample) return GST_FLOW_ERROR;
        GstBuffer* buffer = gst_sample_get_buffer(sample);
        GstMapInfo map;
        if (buffer && gst_buffer_map(buffer, &map, GST_MAP_READ)) {
            Pcm& pcm = *self->out;
            const size_t room = static_cast<size_t>(kMaxPcmFrames * kPcmChannels - pcm.samples.size());
            const size_t n = std::min(map.size / sizeof(int16_t), room);
            const size_t at = pcm.samples.size();
            if (pcm.samples.capacity() < at + n) pcm.samples.reserve(std::max({at * 2, at + n, size_t{1} << 18}));
            pcm.samples.resize(at + n);
            std::memcpy(pcm.samples.data() + at, map.data, n * sizeof(int16_t));
            gst_buffer_unmap(buffer, &map);
            if (pcm.samples.size() >= kMaxPcmFrames * kPcmChannels) self->full = true;
        }
        gst_sample_unref(sample);
        ++self->buffers;
        return self->full ? GST_FLOW_EOS : GST_FLOW_OK;
    }
};

uint32_t Be32(const uint8_t* p) { return uint32_t{p[0]} << 24 | p[1] << 16 | p[2] << 8 | p[3]; }

// A standard MIDI file ends with its last track as the header counts them: bytes after it
// (a material library's item trailer) would fail the parser.
size_t MidiLength(const uint8_t* data, size_t size)
{
    if (size < 14 || std::memcmp(data, "MThd", 4) != 0) return size;
    const uint64_t headerLength = Be32(data + 4);
    const uint32_t tracks = uint32_t{data[10]} << 8 | data[11];
    uint64_t at = 8 + headerLength;
    for (uint32_t i = 0; i < tracks && at + 8 <= size; ++i) at += 8 + uint64_t{Be32(data + at + 4)};
    return at < size ? static_cast<size_t>(at) : size;
}

}  // namespace

uint32_t StallLimitMs() { return g_stallLimitMs.load(); }

void SetStallLimitMs(uint32_t ms) { g_stallLimitMs = ms; }

bool DecodeSound(const uint8_t* data, size_t size, Pcm& out)
{
    out.samples.clear();
    if (!data || size == 0 || !EnsureGst()) return false;
    ScopedLoad load;
    size = MidiLength(data, size);

    GstElement* pipeline = gst_pipeline_new(nullptr);
    GstElement* source = gst_element_factory_make("appsrc", nullptr);
    GstElement* decode = gst_element_factory_make("decodebin", nullptr);
    Chain chain;
    chain.convert = gst_element_factory_make("audioconvert", nullptr);
    GstElement* resample = gst_element_factory_make("audioresample", nullptr);
    GstElement* sink = gst_element_factory_make("appsink", nullptr);
    if (!pipeline || !source || !decode || !chain.convert || !resample || !sink) {
        for (GstElement* e : {source, decode, chain.convert, resample, sink})
            if (e) gst_object_unref(gst_object_ref_sink(e));
        if (pipeline) gst_object_unref(pipeline);
        return false;
    }
    gst_bin_add_many(GST_BIN(pipeline), source, decode, chain.convert, resample, sink, nullptr);
    GstCaps* caps = gst_caps_from_string(kPcmCaps);
    bool ok = gst_element_link(source, decode) && gst_element_link(chain.convert, resample) &&
              gst_element_link_filtered(resample, sink, caps);
    gst_caps_unref(caps);
    g_object_set(sink, "sync", FALSE, "max-buffers", 64u, nullptr);
    // Plain rounding to 16 bits: dither noise would cost more than the decoding.
    gst_util_set_object_arg(G_OBJECT(chain.convert), "dithering", "none");
    g_signal_connect(decode, "pad-added", G_CALLBACK(&PadAdded), &chain);
    g_signal_connect(decode, "autoplug-select", G_CALLBACK(&SkipOtherSynths), nullptr);
    g_signal_connect(pipeline, "deep-element-added", G_CALLBACK(&ElementAdded), nullptr);
    // The bytes outlive the pipeline: the decode ends before this function returns.
    g_object_set(source, "format", GST_FORMAT_BYTES, nullptr);
    gst_app_src_set_size(GST_APP_SRC(source), static_cast<gint64>(size));
    gst_app_src_push_buffer(GST_APP_SRC(source),
                            gst_buffer_new_wrapped_full(GST_MEMORY_FLAG_READONLY, const_cast<uint8_t*>(data), size,
                                                        0, size, nullptr, nullptr));
    gst_app_src_end_of_stream(GST_APP_SRC(source));

    Collector collector{&out};
    GstAppSinkCallbacks callbacks{};
    callbacks.new_sample = &Collector::NewSample;
    gst_app_sink_set_callbacks(GST_APP_SINK(sink), &callbacks, &collector, nullptr);

    GstBus* bus = gst_element_get_bus(pipeline);
    if (ok) ok = gst_element_set_state(pipeline, GST_STATE_PLAYING) != GST_STATE_CHANGE_FAILURE;
    // The bound is real time: it is about GStreamer's threads, not about media time.
    using Steady = std::chrono::steady_clock;
    Steady::time_point progress = Steady::now();
    uint64_t seen = 0;
    bool ended = false;
    while (ok && !ended) {
        GstMessage* m = gst_bus_timed_pop_filtered(bus, kPullSlice,
                                                   static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
        if (m) {
            ended = GST_MESSAGE_TYPE(m) == GST_MESSAGE_EOS;
            ok = ended;
            gst_message_unref(m);
            continue;
        }
        if (collector.full) break;
        const uint64_t now = collector.buffers.load();
        if (now != seen) {
            seen = now;
            progress = Steady::now();
        } else if (Steady::now() - progress > std::chrono::milliseconds(g_stallLimitMs.load())) {
            ok = false;
        }
    }
    gst_element_set_state(pipeline, GST_STATE_NULL);
    ok = ok && out.Frames() > 0;
    gst_object_unref(bus);
    gst_object_unref(pipeline);
    if (!ok) out.samples.clear();
    out.samples.shrink_to_fit();
    return ok;
}

}  // namespace zvmedia
