#include "platform/media/decoder.h"

#include <gst/app/gstappsink.h>
#include <gst/app/gstappsrc.h>
#include <gst/gst.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstring>

#include "platform/media/gstinit.h"
#include "platform/media/loads.h"

namespace zvmedia {
namespace {

const char kSoundFont[] = "/usr/share/sounds/sf2/TimGM6mb.sf2";
const char kPcmCaps[] = "audio/x-raw,format=S16LE,layout=interleaved,rate=44100,channels=2";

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
    uint64_t maxFrames = kMaxPcmFrames;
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
            const size_t most = static_cast<size_t>(self->maxFrames * kPcmChannels);
            const size_t n = std::min(map.size / sizeof(int16_t), most - pcm.samples.size());
            const size_t at = pcm.samples.size();
            if (pcm.samples.capacity() < at + n)
                pcm.samples.reserve(std::min(most, std::max({at * 2, at + n, size_t{1} << 18})));
            pcm.samples.resize(at + n);
            std::memcpy(pcm.samples.data() + at, map.data, n * sizeof(int16_t));
            gst_buffer_unmap(buffer, &map);
            if (pcm.samples.size() >= most) self->full = true;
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

namespace {

// appsrc, set up and filled by `feed`, through decodebin to 16-bit stereo PCM at 44100 Hz.
template <class Feed>
bool DecodeThrough(Pcm& out, Feed feed, uint64_t maxFrames = kMaxPcmFrames)
{
    ScopedLoad load;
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
    ok = ok && feed(GST_APP_SRC(source));
    gst_app_src_end_of_stream(GST_APP_SRC(source));

    Collector collector{&out, std::min(maxFrames, kMaxPcmFrames)};
    GstAppSinkCallbacks callbacks{};
    callbacks.new_sample = &Collector::NewSample;
    gst_app_sink_set_callbacks(GST_APP_SINK(sink), &callbacks, &collector, nullptr);

    ok = ok && RunPipelineToEnd(pipeline, collector.buffers, collector.full);
    gst_element_set_state(pipeline, GST_STATE_NULL);
    ok = ok && out.Frames() > 0;
    gst_object_unref(pipeline);
    if (!ok) out.samples.clear();
    out.samples.shrink_to_fit();
    return ok;
}

uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t Le32(const uint8_t* p) { return uint32_t{p[0]} | p[1] << 8 | p[2] << 16 | uint32_t{p[3]} << 24; }

// The caps of a WAVEFORMATEX record (the extra bytes after cbSize are the codec's data);
// null for a format this layer does not decode.
GstCaps* CapsOfWaveFormat(const uint8_t* format, size_t size)
{
    if (!format || size < 16) return nullptr;
    const uint16_t tag = Le16(format);
    const int channels = Le16(format + 2);
    const int rate = static_cast<int>(std::min<uint32_t>(Le32(format + 4), 1000000));
    const uint32_t average = Le32(format + 8);
    const int blockAlign = Le16(format + 12);
    const int bits = Le16(format + 14);
    const size_t extra = size >= 18 ? std::min<size_t>(Le16(format + 16), size - 18) : 0;
    if (channels < 1 || channels > 8 || rate < 1) return nullptr;
    GstCaps* caps = nullptr;
    if (tag >= 0x160 && tag <= 0x163) {
        caps = gst_caps_new_simple("audio/x-wma", "wmaversion", G_TYPE_INT, tag - 0x15F, "bitrate", G_TYPE_INT,
                                   static_cast<int>(std::min<uint32_t>(average, 0x0FFFFFFF) * 8), "block_align",
                                   G_TYPE_INT, blockAlign, "depth", G_TYPE_INT, bits, nullptr);
    } else if (tag == 0x55) {
        caps = gst_caps_new_simple("audio/mpeg", "mpegversion", G_TYPE_INT, 1, "layer", G_TYPE_INT, 3, "parsed",
                                   G_TYPE_BOOLEAN, FALSE, nullptr);
    } else if (tag == 1 && (bits == 8 || bits == 16)) {
        caps = gst_caps_new_simple("audio/x-raw", "format", G_TYPE_STRING, bits == 8 ? "U8" : "S16LE", "layout",
                                   G_TYPE_STRING, "interleaved", nullptr);
    }
    if (!caps) return nullptr;
    gst_caps_set_simple(caps, "rate", G_TYPE_INT, rate, "channels", G_TYPE_INT, channels, nullptr);
    if (extra && tag != 1) {
        GstBuffer* data = gst_buffer_new_memdup(format + 18, extra);
        gst_caps_set_simple(caps, "codec_data", GST_TYPE_BUFFER, data, nullptr);
        gst_buffer_unref(data);
    }
    return caps;
}

}  // namespace

bool DecodeSound(const uint8_t* data, size_t size, Pcm& out, uint64_t maxFrames)
{
    out.samples.clear();
    if (!data || size == 0 || maxFrames == 0 || !EnsureGst()) return false;
    size = MidiLength(data, size);
    return DecodeThrough(out, [&](GstAppSrc* source) {
        // The bytes outlive the pipeline: the decode ends before this function returns.
        g_object_set(source, "format", GST_FORMAT_BYTES, nullptr);
        gst_app_src_set_size(source, static_cast<gint64>(size));
        gst_app_src_push_buffer(source, gst_buffer_new_wrapped_full(GST_MEMORY_FLAG_READONLY, const_cast<uint8_t*>(data),
                                                                    size, 0, size, nullptr, nullptr));
        return true;
    }, maxFrames);
}

bool DecodeWaveSamples(const uint8_t* waveFormat, size_t formatSize, const std::vector<CodedSample>& samples, Pcm& out)
{
    out.samples.clear();
    if (samples.empty() || !EnsureGst()) return false;
    GstCaps* caps = CapsOfWaveFormat(waveFormat, formatSize);
    if (!caps) return false;
    const bool ok = DecodeThrough(out, [&](GstAppSrc* source) {
        g_object_set(source, "format", GST_FORMAT_TIME, nullptr);
        gst_app_src_set_caps(source, caps);
        for (const CodedSample& s : samples) {
            if (s.bytes.empty()) continue;
            GstBuffer* buffer = gst_buffer_new_memdup(s.bytes.data(), s.bytes.size());
            if (s.start >= 0) {
                GST_BUFFER_PTS(buffer) = static_cast<GstClockTime>(s.start) * 100;
                if (s.end > s.start) GST_BUFFER_DURATION(buffer) = static_cast<GstClockTime>(s.end - s.start) * 100;
            }
            if (gst_app_src_push_buffer(source, buffer) != GST_FLOW_OK) return false;
        }
        return true;
    });
    gst_caps_unref(caps);
    return ok;
}

}  // namespace zvmedia
