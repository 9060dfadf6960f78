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
// 16-bit samples of any rate and channels: a decoder's own output in the player's sample format.
const char kSamplesCaps[] = "audio/x-raw,format=S16LE,layout=interleaved";

// How bytes reach the player's samples: through decodebin and a conversion; MPEG audio
// straight to mpg123 and the conversion; or MPEG audio whose first frame is in the
// player's rate and channels to mpg123 alone.
enum class Route { Any, Mpeg, MpegAsIs };

std::atomic<uint32_t> g_stallLimitMs{10000};

// The first audio stream decodebin finds goes on to the converter; others stay unlinked.
void PadAdded(GstElement*, GstPad* pad, gpointer user)
{
    GstElement* convert = static_cast<GstElement*>(user);
    GstCaps* caps = gst_pad_get_current_caps(pad);
    if (!caps) caps = gst_pad_query_caps(pad, nullptr);
    const bool audio = caps && gst_caps_get_size(caps) > 0 &&
                       g_str_has_prefix(gst_structure_get_name(gst_caps_get_structure(caps, 0)), "audio/");
    if (caps) gst_caps_unref(caps);
    if (!audio) return;
    GstPad* sink = gst_element_get_static_pad(convert, "sink");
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

// MPEG audio goes to mpg123 first where it is installed: it decodes an MP3 in about half the
// CPU of the decoder ranked with it, and gives the 16-bit interleaved samples the player
// keeps without a conversion. The others stay after it, should it fail. The list is
// decodebin's own, put in order where it lies.
GValueArray* DecodersInOrder(GstElement*, GstPad*, GstCaps*, GValueArray* factories, gpointer)
{
    for (guint i = 1; factories && i < factories->n_values; ++i) {
        auto* factory = static_cast<GstElementFactory*>(g_value_get_object(&factories->values[i]));
        if (!factory || std::strcmp(GST_OBJECT_NAME(factory), "mpg123audiodec") != 0) continue;
        std::rotate(factories->values, factories->values + i, factories->values + i + 1);
        break;
    }
    return nullptr;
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
// another thread on its way; without out it only counts them. The samples are kept in
// blocks while they come and put together in out once at the end: growing one buffer
// would copy them over and over. The first block is made as long as the stream says it is
// (a little more), as it starts or once it is full, so that a sound that keeps to that is
// moved into out, not copied.
struct Collector {
    Pcm* out = nullptr;
    GstAppSink* sink = nullptr;  // asked for the stream's length
    uint64_t maxFrames = kMaxPcmFrames;
    uint64_t samples = 0;  // taken so far (streaming thread only)
    std::atomic<uint64_t> buffers{0};
    std::atomic<bool> full{false};
    std::atomic<bool> refused{false};  // the budget had no room for more
    // Where nothing converts the samples (the sink takes any rate and channels), whether
    // they came in another rate or channels than the player's: then what was taken is not
    // the sound, which must be decoded again.
    bool checkFormat = false;
    bool otherFormat = false;
    std::vector<std::vector<int16_t>> blocks;
    size_t blockCapacity = 0;  // of all blocks, held in out's share
    bool lengthened = false;   // the first block was made as long as the stream, or could not be

    static constexpr size_t kBlockSamples = size_t{1} << 17;
    // The most the first block takes on a stream's word: a stream that claims more than
    // three minutes holds no more of the budget until its samples come.
    static constexpr size_t kMostToldSamples = size_t{1} << 24;

    uint64_t Frames() const { return samples / kPcmChannels; }

    // The samples the stream's length tells now (a 64th more, for the decoder's padding),
    // at most those wanted; 0 when it tells none.
    size_t ToldSamples() const
    {
        gint64 ns = -1;
        if (!sink || !gst_element_query_duration(GST_ELEMENT(sink), GST_FORMAT_TIME, &ns) || ns <= 0) return 0;
        const uint64_t told = gst_util_uint64_scale(static_cast<guint64>(ns), kPcmRate, GST_SECOND) * kPcmChannels;
        return static_cast<size_t>(std::min<uint64_t>({told + told / 64, maxFrames * kPcmChannels, kMostToldSamples}));
    }

    // The first block, full, made as long as the stream says it is when it says so and
    // the budget has room: what it holds is copied once, early.
    void Lengthen(size_t more)
    {
        lengthened = true;
        std::vector<int16_t>& first = blocks.front();
        const size_t told = ToldSamples();
        if (told < first.size() + more ||
            !out->share.Hold(static_cast<long long>((told + first.capacity()) * sizeof(int16_t))))
            return;
        std::vector<int16_t> longer;
        longer.reserve(told);
        longer.insert(longer.end(), first.begin(), first.end());
        first.swap(longer);
        blockCapacity = first.capacity();
        out->share.Hold(static_cast<long long>(blockCapacity * sizeof(int16_t)));
    }

    // False (nothing taken) when the budget has no room for them.
    bool Take(const int16_t* in, size_t n)
    {
        size_t room = blocks.empty() ? 0 : blocks.back().capacity() - blocks.back().size();
        if (room < n && blocks.size() == 1 && !lengthened) {
            Lengthen(n - room);
            room = blocks.back().capacity() - blocks.back().size();
        }
        if (room < n) {
            // A whole block when the budget has it, else room for these samples alone.
            size_t block = std::max({n - room, kBlockSamples, blocks.empty() ? ToldSamples() : 0});
            if (!out->share.Hold(static_cast<long long>((blockCapacity + block) * sizeof(int16_t)))) {
                block = n - room;
                if (!out->share.Hold(static_cast<long long>((blockCapacity + block) * sizeof(int16_t)))) return false;
            }
            // What the last block has room for goes there, the rest into the new one.
            if (room > 0) blocks.back().insert(blocks.back().end(), in, in + room);
            in += room;
            n -= room;
            blocks.emplace_back();
            blocks.back().reserve(block);
            blockCapacity += block;
        }
        blocks.back().insert(blocks.back().end(), in, in + n);
        return true;
    }

    // Puts the blocks together in out, whose share then holds just them.
    void Gather()
    {
        if (!out || blocks.empty()) return;
        if (out->samples.empty() && blocks.size() == 1) {
            out->samples = std::move(blocks.front());
            blocks.clear();
            blockCapacity = 0;
            out->share.Hold(static_cast<long long>(out->samples.capacity() * sizeof(int16_t)));
            return;
        }
        size_t total = out->samples.size();
        for (const auto& b : blocks) total += b.size();
        out->samples.reserve(total);
        for (const auto& b : blocks) out->samples.insert(out->samples.end(), b.begin(), b.end());
        blocks.clear();
        blockCapacity = 0;
        out->share.Hold(static_cast<long long>(out->samples.capacity() * sizeof(int16_t)));
    }

    // Back to nothing taken, for the sound to be decoded again.
    void Restart()
    {
        blocks.clear();
        blockCapacity = 0;
        lengthened = false;
        samples = 0;
        buffers = 0;
        full = false;
        otherFormat = false;
        if (out) out->share.Hold(static_cast<long long>(out->samples.capacity() * sizeof(int16_t)));
    }

    // Whether caps are the player's rate and channels.
    static bool PlayerFormat(GstCaps* caps)
    {
        const GstStructure* s = caps && gst_caps_get_size(caps) > 0 ? gst_caps_get_structure(caps, 0) : nullptr;
        int rate = 0, channels = 0;
        return s && gst_structure_get_int(s, "rate", &rate) && gst_structure_get_int(s, "channels", &channels) &&
               rate == static_cast<int>(kPcmRate) && channels == static_cast<int>(kPcmChannels);
    }

    // The samples of one buffer; false when no more are wanted.
    bool TakeBuffer(GstBuffer* buffer)
    {
        GstMapInfo map;
        if (!otherFormat && buffer && gst_buffer_map(buffer, &map, GST_MAP_READ)) {
            const uint64_t most = maxFrames * kPcmChannels;
            const size_t n = static_cast<size_t>(std::min<uint64_t>(map.size / sizeof(int16_t), most - samples));
            if (out && n > 0 && !Take(reinterpret_cast<const int16_t*>(map.data), n)) refused = true;
            samples += n;
            gst_buffer_unmap(buffer, &map);
            if (samples >= most || refused) full = true;
        }
        ++buffers;
        return !full;
    }

    // Takes each decoded buffer at the sink's pad, where it arrives, and keeps it from the
    // sink, which would queue it and wrap it in a sample only to hand it back; the sink
    // answers for the stream's caps, length and end. A sink that takes any rate and
    // channels has its caps read here too, before any buffer of them comes.
    static GstPadProbeReturn Arrived(GstPad*, GstPadProbeInfo* info, gpointer user)
    {
        Collector* self = static_cast<Collector*>(user);
        if (info->type & GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM) {
            GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
            if (self->checkFormat && GST_EVENT_TYPE(event) == GST_EVENT_CAPS) {
                GstCaps* caps = nullptr;
                gst_event_parse_caps(event, &caps);
                if (!PlayerFormat(caps)) self->otherFormat = self->full = true;
            }
            return GST_PAD_PROBE_OK;
        }
        bool more = true;
        if (info->type & GST_PAD_PROBE_TYPE_BUFFER) {
            GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
            more = self->TakeBuffer(buffer);
            gst_buffer_unref(buffer);
        } else if (info->type & GST_PAD_PROBE_TYPE_BUFFER_LIST) {
            GstBufferList* list = GST_PAD_PROBE_INFO_BUFFER_LIST(info);
            for (guint i = 0; more && i < gst_buffer_list_length(list); ++i)
                more = self->TakeBuffer(gst_buffer_list_get(list, i));
            gst_buffer_list_unref(list);
        }
        GST_PAD_PROBE_INFO_DATA(info) = nullptr;
        GST_PAD_PROBE_INFO_FLOW_RETURN(info) = more ? GST_FLOW_OK : GST_FLOW_EOS;
        return GST_PAD_PROBE_HANDLED;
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

// MPEG audio, as its first frame's header tells after any ID3v2 tag: layer I to III, a
// bitrate from the table (not free format) and a known sampling rate; with playerFormat,
// whether that frame is MPEG-1 at 44100 Hz in two channels.
bool MpegAudio(const uint8_t* data, size_t size, bool* playerFormat = nullptr)
{
    size_t at = 0;
    if (size >= 10 && std::memcmp(data, "ID3", 3) == 0) {
        for (int i = 6; i < 10; ++i)
            if (data[i] & 0x80) return false;
        at = 10 + (size_t{data[6]} << 21 | size_t{data[7]} << 14 | size_t{data[8]} << 7 | data[9]);
        if (data[5] & 0x10) at += 10;  // a footer
    }
    if (at > size || size - at < 4) return false;
    const uint8_t* h = data + at;
    const int version = h[1] >> 3 & 3, layer = h[1] >> 1 & 3, bitrate = h[2] >> 4, rate = h[2] >> 2 & 3;
    const int mode = h[3] >> 6;
    if (playerFormat) *playerFormat = version == 3 && rate == 0 && mode != 3;
    return h[0] == 0xFF && (h[1] & 0xE0) == 0xE0 && version != 1 && layer != 0 && bitrate != 0 && bitrate != 15 &&
           rate != 3;
}

}  // namespace

uint32_t StallLimitMs() { return g_stallLimitMs.load(); }

void SetStallLimitMs(uint32_t ms) { g_stallLimitMs = ms; }

// appsrc through decodebin to 16-bit stereo PCM at 44100 Hz in an appsink.
struct PcmStream::Pipeline {
    GstElement* pipeline = nullptr;
    GstElement* source = nullptr;
    GstElement* sink = nullptr;

    Pipeline() = default;
    Pipeline(const Pipeline&) = delete;
    Pipeline& operator=(const Pipeline&) = delete;
    ~Pipeline() { Close(); }

    // The sink holds at most maxBuffers decoded buffers; the decoder waits while it is full.
    // MPEG audio goes straight to mpg123 where it is installed (decodebin's own choice for
    // it, without its type finding and plugging); anything else, or MPEG audio without
    // mpg123, through decodebin. MPEG audio in the player's rate and channels goes from
    // mpg123 to the sink as it is: the sink takes 16-bit samples of any rate then, and a
    // stream that turns out otherwise is the collector's to notice.
    bool Build(guint maxBuffers, Route route = Route::Any)
    {
        pipeline = gst_pipeline_new(nullptr);
        source = gst_element_factory_make("appsrc", nullptr);
        GstElement* parse = route != Route::Any ? gst_element_factory_make("mpegaudioparse", nullptr) : nullptr;
        GstElement* mpg123 = parse ? gst_element_factory_make("mpg123audiodec", nullptr) : nullptr;
        const bool direct = parse && mpg123;
        if (!direct) {
            for (GstElement* e : {parse, mpg123})
                if (e) gst_object_unref(gst_object_ref_sink(e));
            parse = mpg123 = nullptr;
        }
        const bool asIs = direct && route == Route::MpegAsIs;
        GstElement* decode = direct ? nullptr : gst_element_factory_make("decodebin", nullptr);
        GstElement* convert = asIs ? nullptr : gst_element_factory_make("audioconvert", nullptr);
        GstElement* resample = asIs ? nullptr : gst_element_factory_make("audioresample", nullptr);
        sink = gst_element_factory_make("appsink", nullptr);
        if (!pipeline || !source || !(direct || decode) || !(asIs || (convert && resample)) || !sink) {
            for (GstElement* e : {source, parse, mpg123, decode, convert, resample, sink})
                if (e) gst_object_unref(gst_object_ref_sink(e));
            if (pipeline) gst_object_unref(pipeline);
            pipeline = source = sink = nullptr;
            return false;
        }
        gst_bin_add_many(GST_BIN(pipeline), source, sink, nullptr);
        if (!asIs) gst_bin_add_many(GST_BIN(pipeline), convert, resample, nullptr);
        bool ok = true;
        if (direct) {
            gst_bin_add_many(GST_BIN(pipeline), parse, mpg123, nullptr);
            GstCaps* mpeg = gst_caps_from_string("audio/mpeg,mpegversion=(int)1");
            gst_app_src_set_caps(GST_APP_SRC(source), mpeg);
            gst_caps_unref(mpeg);
            ok = gst_element_link_many(source, parse, mpg123, asIs ? sink : convert, nullptr);
        } else {
            gst_bin_add(GST_BIN(pipeline), decode);
            ok = gst_element_link(source, decode);
        }
        // The sink's own caps, rather than a filter before it: one element less for every buffer.
        GstCaps* caps = gst_caps_from_string(asIs ? kSamplesCaps : kPcmCaps);
        gst_app_sink_set_caps(GST_APP_SINK(sink), caps);
        gst_caps_unref(caps);
        ok = ok && (asIs || (gst_element_link(convert, resample) && gst_element_link(resample, sink)));
        g_object_set(sink, "sync", FALSE, "max-buffers", maxBuffers, nullptr);
        // Plain rounding to 16 bits: dither noise would cost more than the decoding.
        if (convert) gst_util_set_object_arg(G_OBJECT(convert), "dithering", "none");
        if (decode) {
            g_signal_connect(decode, "pad-added", G_CALLBACK(&PadAdded), convert);
            g_signal_connect(decode, "autoplug-select", G_CALLBACK(&SkipOtherSynths), nullptr);
            g_signal_connect(decode, "autoplug-sort", G_CALLBACK(&DecodersInOrder), nullptr);
            g_signal_connect(pipeline, "deep-element-added", G_CALLBACK(&ElementAdded), nullptr);
        }
        return ok;
    }

    void Close()
    {
        if (!pipeline) return;
        gst_element_set_state(pipeline, GST_STATE_NULL);
        gst_object_unref(pipeline);
        pipeline = source = sink = nullptr;
    }
};

namespace {

// Sets the decoding up and fills appsrc by `feed`, then runs it to its end into the
// collector; false when the pipeline fails. With durationNs, what the pipeline tells of
// the stream's length there (-1: nothing).
template <class Feed>
bool DecodeThrough(Collector& collector, Feed feed, int64_t* durationNs = nullptr, Route route = Route::Any)
{
    ScopedLoad load;
    PcmStream::Pipeline p;
    bool ok = p.Build(64, route);
    if (!p.pipeline) return false;
    ok = ok && feed(GST_APP_SRC(p.source));
    gst_app_src_end_of_stream(GST_APP_SRC(p.source));

    collector.maxFrames = std::min(collector.maxFrames, kMaxPcmFrames);
    collector.sink = GST_APP_SINK(p.sink);
    collector.checkFormat = route == Route::MpegAsIs;
    GstPad* pad = gst_element_get_static_pad(p.sink, "sink");
    gst_pad_add_probe(pad,
                      static_cast<GstPadProbeType>(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_BUFFER_LIST |
                                                   GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM),
                      &Collector::Arrived, &collector, nullptr);
    gst_object_unref(pad);

    ok = ok && RunPipelineToEnd(p.pipeline, collector.buffers, collector.full);
    if (durationNs) {
        gint64 d = -1;
        *durationNs = ok && gst_element_query_duration(p.pipeline, GST_FORMAT_TIME, &d) ? d : -1;
    }
    p.Close();
    if (!collector.otherFormat) collector.Gather();
    return ok && !collector.refused;
}

// Bytes through DecodeThrough; MPEG audio straight to mpg123 first (as it is when its first
// frame is in the player's format, again through the conversion when a frame is not) and,
// should that decode nothing, through decodebin as any other.
template <class Feed>
bool DecodeBytes(Collector& collector, const uint8_t* data, size_t size, Feed feed, int64_t* durationNs = nullptr)
{
    bool playerFormat = false;
    if (MpegAudio(data, size, &playerFormat)) {
        bool ok = DecodeThrough(collector, feed, durationNs, playerFormat ? Route::MpegAsIs : Route::Mpeg);
        if (collector.otherFormat) {
            collector.Restart();
            ok = DecodeThrough(collector, feed, durationNs, Route::Mpeg);
        }
        if (ok || collector.samples > 0 || collector.refused) return ok;
        collector.Restart();
    }
    return DecodeThrough(collector, feed, durationNs);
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

namespace {

// A feed of bytes in memory that outlive the decode (it ends before the caller returns).
auto BytesFeed(const uint8_t* data, size_t size)
{
    return [data, size](GstAppSrc* source) {
        g_object_set(source, "format", GST_FORMAT_BYTES, nullptr);
        gst_app_src_set_size(source, static_cast<gint64>(size));
        gst_app_src_push_buffer(source, gst_buffer_new_wrapped_full(GST_MEMORY_FLAG_READONLY, const_cast<uint8_t*>(data),
                                                                    size, 0, size, nullptr, nullptr));
        return true;
    };
}

// What the collector took, or nothing when the decode failed.
bool Kept(bool ok, Pcm& out)
{
    ok = ok && out.Frames() > 0;
    if (!ok) out.samples.clear();
    out.Shrink();
    return ok;
}

}  // namespace

bool DecodeSound(const uint8_t* data, size_t size, Pcm& out, uint64_t maxFrames)
{
    out.samples.clear();
    if (!data || size == 0 || maxFrames == 0 || !EnsureGst()) return false;
    size = MidiLength(data, size);
    Collector collector;
    collector.out = &out;
    collector.maxFrames = maxFrames;
    return Kept(DecodeBytes(collector, data, size, BytesFeed(data, size)), out);
}

namespace {

// Frames decoded to learn a sound's length.
constexpr uint64_t kLengthProbeFrames = kPcmRate;

// The length a wave file's header tells (its data over its bytes a second, at the output
// rate), whatever its samples' format; 0 when it tells none.
uint64_t WaveLengthFrames(const uint8_t* b, size_t size)
{
    if (size < 12 || std::memcmp(b, "RIFF", 4) != 0 || std::memcmp(b + 8, "WAVE", 4) != 0) return 0;
    uint32_t perSecond = 0;
    for (uint64_t at = 12; at + 8 <= size;) {
        const uint32_t chunk = Le32(b + at + 4);
        if (std::memcmp(b + at, "fmt ", 4) == 0 && chunk >= 16 && at + 8 + 16 <= size) {
            perSecond = Le32(b + at + 8 + 8);
        } else if (std::memcmp(b + at, "data", 4) == 0) {
            const uint64_t bytes = std::min<uint64_t>(chunk, size - (at + 8));
            return perSecond ? bytes * kPcmRate / perSecond : 0;
        }
        at += 8 + static_cast<uint64_t>(chunk) + (chunk & 1);
    }
    return 0;
}

}  // namespace

bool DecodeSoundHead(const uint8_t* data, size_t size, Pcm& out, uint64_t keepFrames, uint64_t* length)
{
    out.samples.clear();
    *length = 0;
    if (!data || size == 0 || keepFrames == 0 || !EnsureGst()) return false;
    size = MidiLength(data, size);
    // A second's decoding tells the length of most formats: a sound that is longer than
    // the head is not decoded here at all (its stream decodes what plays, as it plays).
    uint64_t told = WaveLengthFrames(data, size);
    if (told > keepFrames) {
        *length = std::min(told, kMaxPcmFrames);
        return true;
    }
    if (keepFrames > kLengthProbeFrames) {
        Collector probe;
        probe.maxFrames = kLengthProbeFrames;
        int64_t durationNs = -1;
        if (DecodeBytes(probe, data, size, BytesFeed(data, size), &durationNs) && probe.full && durationNs > 0)
            told = gst_util_uint64_scale(static_cast<guint64>(durationNs), kPcmRate, GST_SECOND);
        if (told > keepFrames) {
            *length = std::min(told, kMaxPcmFrames);
            return true;
        }
    }
    Collector head;
    head.out = &out;
    head.maxFrames = keepFrames;
    int64_t durationNs = -1;
    if (!Kept(DecodeBytes(head, data, size, BytesFeed(data, size), &durationNs), out)) return false;
    if (!head.full) {
        *length = out.Frames();
        return true;
    }
    // Longer than the head: its length as the format tells it, else counted.
    uint64_t frames = 0;
    if (durationNs > 0) {
        frames = gst_util_uint64_scale(static_cast<guint64>(durationNs), kPcmRate, GST_SECOND);
    } else {
        Collector count;
        if (DecodeBytes(count, data, size, BytesFeed(data, size))) frames = count.Frames();
    }
    *length = std::min(std::max(frames, out.Frames()), kMaxPcmFrames);
    return true;
}

bool DecodeWaveSamples(const uint8_t* waveFormat, size_t formatSize, const std::vector<CodedSample>& samples, Pcm& out)
{
    out.samples.clear();
    if (samples.empty() || !EnsureGst()) return false;
    GstCaps* caps = CapsOfWaveFormat(waveFormat, formatSize);
    if (!caps) return false;
    Collector collector;
    collector.out = &out;
    const bool ok = DecodeThrough(collector, [&](GstAppSrc* source) {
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
    return Kept(ok, out);
}

PcmStream::PcmStream(std::shared_ptr<const std::vector<uint8_t>> bytes, uint64_t length,
                     std::shared_ptr<PLPictureBudget> budget)
    : bytes_(std::move(bytes)), length_(std::min(length, kMaxPcmFrames))
{
    if (bytes_) size_ = MidiLength(bytes_->data(), bytes_->size());
    window_.share.Reset(std::move(budget));
}

// The pipeline goes before the bytes it reads.
PcmStream::~PcmStream() { pipeline_.reset(); }

bool PcmStream::Restart()
{
    pipeline_.reset();
    window_.samples.clear();
    decoded_ = 0;
    ended_ = true;
    if (!size_ || !EnsureGst()) return false;
    auto p = std::make_unique<Pipeline>();
    // A few buffers ahead of what has been asked for, no more.
    if (!p->Build(8) || !BytesFeed(bytes_->data(), size_)(GST_APP_SRC(p->source))) return false;
    gst_app_src_end_of_stream(GST_APP_SRC(p->source));
    if (gst_element_set_state(p->pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) return false;
    pipeline_ = std::move(p);
    ended_ = false;
    return true;
}

namespace {

// The sink's next buffer; null at its end, on an error, or after StallLimitMs of real time
// without one (a bound on GStreamer's threads, never a media time).
GstSample* PullDecoded(GstElement* pipeline, GstElement* sink)
{
    constexpr GstClockTime kSlice = 50 * GST_MSECOND;
    using Steady = std::chrono::steady_clock;
    const Steady::time_point since = Steady::now();
    GstBus* bus = gst_element_get_bus(pipeline);
    GstSample* sample = nullptr;
    while (!sample && !gst_app_sink_is_eos(GST_APP_SINK(sink))) {
        sample = gst_app_sink_try_pull_sample(GST_APP_SINK(sink), kSlice);
        if (sample) break;
        if (GstMessage* m = gst_bus_pop_filtered(bus, GST_MESSAGE_ERROR)) {
            gst_message_unref(m);
            break;
        }
        if (Steady::now() - since > std::chrono::milliseconds(StallLimitMs())) break;
    }
    gst_object_unref(bus);
    return sample;
}

}  // namespace

const int16_t* PcmStream::Read(uint64_t frame, uint64_t most, uint64_t* run)
{
    *run = 0;
    if (frame >= length_ || most == 0) return nullptr;
    const uint64_t start = decoded_ - window_.Frames();
    if (!pipeline_ || frame < start) {
        if (!Restart()) return nullptr;
    } else if (frame > start) {
        // What was played past goes.
        const uint64_t drop = std::min(frame - start, window_.Frames());
        window_.samples.erase(window_.samples.begin(), window_.samples.begin() + static_cast<ptrdiff_t>(drop * kPcmChannels));
    }
    while (decoded_ <= frame) {
        if (ended_) return nullptr;
        GstSample* sample = PullDecoded(pipeline_->pipeline, pipeline_->sink);
        if (!sample) {
            ended_ = true;
            return nullptr;
        }
        GstBuffer* buffer = gst_sample_get_buffer(sample);
        GstMapInfo map;
        bool room = true;
        if (buffer && gst_buffer_map(buffer, &map, GST_MAP_READ)) {
            const uint64_t n = map.size / (kPcmChannels * sizeof(int16_t));
            if (decoded_ + n > frame) {
                const uint64_t skip = frame > decoded_ ? frame - decoded_ : 0;
                if (skip) window_.samples.clear();
                const auto* in = reinterpret_cast<const int16_t*>(map.data) + skip * kPcmChannels;
                room = window_.Append(in, static_cast<size_t>((n - skip) * kPcmChannels));
            }
            decoded_ += n;
            gst_buffer_unmap(buffer, &map);
        }
        gst_sample_unref(sample);
        if (!room) {
            // Without room in the budget the stream gives nothing more until it starts over.
            pipeline_.reset();
            window_.samples.clear();
            return nullptr;
        }
    }
    const uint64_t at = frame - (decoded_ - window_.Frames());
    *run = std::min(most, decoded_ - frame);
    return window_.samples.data() + at * kPcmChannels;
}

bool Pcm::Append(const int16_t* in, size_t n, size_t most)
{
    const size_t at = samples.size();
    if (samples.capacity() < at + n) {
        const size_t capacity = std::max(std::min({std::max(at + at / 2, size_t{1} << 16), most}), at + n);
        if (!share.Hold(static_cast<long long>(capacity * sizeof(int16_t)))) {
            // Room for the samples themselves may still be left.
            if (!share.Hold(static_cast<long long>((at + n) * sizeof(int16_t)))) return false;
            samples.reserve(at + n);
        } else {
            samples.reserve(capacity);
        }
    }
    samples.insert(samples.end(), in, in + n);
    return true;
}

bool Pcm::Resize(uint64_t frames)
{
    const size_t n = static_cast<size_t>(frames * kPcmChannels);
    if (n > samples.capacity()) {
        if (!share.Hold(static_cast<long long>(n * sizeof(int16_t)))) return false;
        samples.reserve(n);
    }
    samples.resize(n);
    return true;
}

void Pcm::Shrink()
{
    // Room for a 32nd more is kept: a copy of all the samples costs more than it holds.
    if (samples.capacity() - samples.size() > samples.size() / 32) samples.shrink_to_fit();
    share.Hold(static_cast<long long>(samples.capacity() * sizeof(int16_t)));
}

}  // namespace zvmedia
