/*
 * Reads an ASF file whole and offers its streams as compressed samples with times, durations and
 * flags. OpenStream goes in a fixed order: the header gives the streams and their formats, the
 * packets are checked against the object sizes they declare, and a GStreamer pipeline then fills
 * the sample lists. Afterwards the reader only moves cursors over those lists: SetRange places
 * them and GetNextSample advances them. A stream gives samples only after SetReadStreamSamples has
 * set it to compressed. The reader's lock guards the list and the cursors.
 */
#include <gst/app/gstappsink.h>
#include <gst/app/gstappsrc.h>
#include <gst/gst.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "platform/com/comobject.h"
#include "platform/media/gstinit.h"
#include "platform/media/loads.h"
#include "platform/media/wmsdk.h"

// Media types and format blocks: the values of the wave and video formats' own GUIDs.
const GUID WMMEDIATYPE_Audio = {0x73647561, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
const GUID WMMEDIATYPE_Video = {0x73646976, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
const GUID WMFORMAT_WaveFormatEx = {0x05589F81, 0xC356, 0x11CE, {0xBF, 0x01, 0x00, 0xAA, 0x00, 0x55, 0x59, 0x5A}};
const GUID WMFORMAT_VideoInfo = {0x05589F80, 0xC356, 0x11CE, {0xBF, 0x01, 0x00, 0xAA, 0x00, 0x55, 0x59, 0x5A}};
// Ids of this layer's interfaces.
const IID IID_IWMSyncReader = {0x5A7D2C03, 0x3E6B, 0x4F11, {0x9C, 0x20, 0x6D, 0x55, 0x03, 0x00, 0x00, 0x01}};
const IID IID_IWMProfile = {0x5A7D2C03, 0x3E6B, 0x4F11, {0x9C, 0x20, 0x6D, 0x55, 0x03, 0x00, 0x00, 0x02}};
const IID IID_IWMStreamConfig = {0x5A7D2C03, 0x3E6B, 0x4F11, {0x9C, 0x20, 0x6D, 0x55, 0x03, 0x00, 0x00, 0x03}};
const IID IID_IWMMediaProps = {0x5A7D2C03, 0x3E6B, 0x4F11, {0x9C, 0x20, 0x6D, 0x55, 0x03, 0x00, 0x00, 0x04}};
const IID IID_INSSBuffer = {0x5A7D2C03, 0x3E6B, 0x4F11, {0x9C, 0x20, 0x6D, 0x55, 0x03, 0x00, 0x00, 0x05}};

namespace zvmedia {
namespace {

constexpr uint64_t kMaxAsfBytes = 256u << 20;
constexpr HRESULT kBufferTooSmall = static_cast<HRESULT>(0x8007007Au);

// ASF object ids as they are stored (little-endian GUIDs).
const uint8_t kAsfHeader[16] = {0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                                0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
const uint8_t kAsfData[16] = {0x36, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                              0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
const uint8_t kAsfFileProperties[16] = {0xA1, 0xDC, 0xAB, 0x8C, 0x47, 0xA9, 0xCF, 0x11,
                                        0x8E, 0xE4, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65};
const uint8_t kAsfStreamProperties[16] = {0x91, 0x07, 0xDC, 0xB7, 0xB7, 0xA9, 0xCF, 0x11,
                                          0x8E, 0xE6, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65};
const uint8_t kAsfAudioMedia[16] = {0x40, 0x9E, 0x69, 0xF8, 0x4D, 0x5B, 0xCF, 0x11,
                                    0xA8, 0xFD, 0x00, 0x80, 0x5F, 0x5C, 0x44, 0x2B};
const uint8_t kAsfVideoMedia[16] = {0xC0, 0xEF, 0x19, 0xBC, 0x4D, 0x5B, 0xCF, 0x11,
                                    0xA8, 0xFD, 0x00, 0x80, 0x5F, 0x5C, 0x44, 0x2B};

uint16_t AsfLe16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
// The top byte is widened before its shift: as an int, a value from 0x80 up would run into the
// sign bit.
uint32_t AsfLe32(const uint8_t* p) { return uint32_t{p[0]} | p[1] << 8 | p[2] << 16 | uint32_t{p[3]} << 24; }
uint64_t AsfLe64(const uint8_t* p) { return uint64_t{AsfLe32(p)} | uint64_t{AsfLe32(p + 4)} << 32; }
void PutLe32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// A subtype of the wave and FOURCC families: the tag or code in the first field.
GUID SubtypeOf(uint32_t code)
{
    // The wave and FOURCC subtypes differ from the audio type in the first field alone, so tag
    // 0x0161 gives 00000161 followed by the same remaining fields.
    GUID g = WMMEDIATYPE_Audio;
    g.Data1 = code;
    return g;
}

struct WmSample {
    std::vector<uint8_t> bytes;
    // Time and duration are in units of 100 nanoseconds; NewSample converts them from the
    // pipeline's nanoseconds.
    QWORD time = 0;
    QWORD duration = 0;
    DWORD flags = 0;
};

struct WmStream {
    WORD number = 0;
    bool audio = false;
    WM_MEDIA_TYPE type{};
    std::vector<uint8_t> format;
    std::vector<WmSample> samples;
    // Size of the largest sample, kept up to date as samples arrive and answered by
    // GetMaxStreamSampleSize.
    DWORD maxSize = 0;
    // Reading state, under the reader's lock.
    size_t next = 0;
    // False until SetReadStreamSamples sets it; GetNextSample gives nothing from the stream before
    // that.
    bool compressed = false;
};

// Where the packets are: the size of the header object, the fixed packet size of the file
// properties (0 when none is given) and whether the file is a broadcast.
struct AsfLayout {
    uint64_t headerSize = 0;
    uint32_t packetSize = 0;
    bool broadcast = false;
};

// The streams of an ASF header object in their order; false for data that is no ASF
// file, a header that does not fit the data, or a data object that the data cut short.
bool ParseAsfHeader(const std::vector<uint8_t>& bytes, AsfLayout& layout, std::vector<WmStream>& streams)
{
    const size_t size = bytes.size();
    const uint8_t* d = bytes.data();
    // The header object's own fields take 30 bytes, and the objects inside it begin right after
    // them.
    if (size < 30 || std::memcmp(d, kAsfHeader, 16) != 0) return false;
    const uint64_t headerSize = AsfLe64(d + 16);
    if (headerSize < 30 || headerSize > size) return false;
    uint64_t at = 30;
    // Each inner object opens with a 16-byte id and an 8-byte size; a tail too short for both ends
    // the walk.
    while (at + 24 <= headerSize) {
        const uint8_t* o = d + at;
        const uint64_t objectSize = AsfLe64(o + 16);
        // The lower bound makes the walk move forward, since a size of 0 would repeat the same
        // object without end. The upper bound is a subtraction because a sum with a huge 64-bit
        // size could wrap.
        if (objectSize < 24 || objectSize > headerSize - at) return false;
        if (std::memcmp(o, kAsfFileProperties, 16) == 0 && objectSize >= 104) {
            // The demultiplexer takes the last one; packets of one size only.
            const uint32_t least = AsfLe32(o + 92);
            // Offsets 92 and 96 hold the smallest and largest packet size. When they differ the
            // size stays 0, and MediaObjectsFitThePackets then refuses the file.
            layout.packetSize = least == AsfLe32(o + 96) ? least : 0;
            layout.broadcast = (AsfLe32(o + 88) & 1) != 0;
        }
        if (std::memcmp(o, kAsfStreamProperties, 16) == 0) {
            // The fixed fields take 78 bytes and the stream's own format data follows. This test
            // also keeps the subtraction two lines down from wrapping.
            if (objectSize < 78) return false;
            const uint32_t specific = AsfLe32(o + 64);
            if (specific > objectSize - 78) return false;
            const uint8_t* t = o + 78;
            WmStream s;
            // The low seven bits are the stream number; the other bits of the field are flags.
            s.number = AsfLe16(o + 72) & 0x7F;
            if (std::memcmp(o + 24, kAsfAudioMedia, 16) == 0) {
                if (specific < 16) return false;
                // The count of extra bytes is cut to what is really there: with 28 bytes of format
                // data and a count of 40, 10 are taken. Data of 16 or 17 bytes has no complete
                // count, so there are none.
                const size_t extra = specific >= 18 ? std::min<size_t>(AsfLe16(t + 16), specific - 18) : 0;
                s.audio = true;
                s.format.assign(t, t + std::min<size_t>(specific, 18));
                // A 16-byte wave format is filled up with zeros to the 18 bytes of a WAVEFORMATEX,
                // and the count written next is the one that was checked.
                s.format.resize(18, 0);
                s.format[16] = static_cast<uint8_t>(extra);
                s.format[17] = static_cast<uint8_t>(extra >> 8);
                s.format.insert(s.format.end(), t + 18, t + 18 + extra);
                s.type.majortype = WMMEDIATYPE_Audio;
                s.type.subtype = SubtypeOf(AsfLe16(t));
                s.type.bFixedSizeSamples = TRUE;
                // Offset 12 is the block alignment, the size of one indivisible piece of the
                // audio.
                s.type.lSampleSize = AsfLe16(t + 12);
                s.type.formattype = WMFORMAT_WaveFormatEx;
            } else if (std::memcmp(o + 24, kAsfVideoMedia, 16) == 0) {
                // Width, height, a reserved byte, the size of the bitmap header that follows.
                if (specific < 11 + 40) return false;
                // The declared size of the bitmap header is cut to the data present, and fewer
                // than the 40 bytes of a BITMAPINFOHEADER are refused.
                const size_t bitmap = std::min<size_t>(AsfLe16(t + 9), specific - 11);
                if (bitmap < 40) return false;
                const uint8_t* bih = t + 11;
                const uint32_t width = AsfLe32(bih + 4);
                const uint32_t height = AsfLe32(bih + 8);
                // VIDEOINFOHEADER: source and target rectangles, rates, frame time, bitmap header.
                s.format.assign(48, 0);
                // Right and bottom of the source rectangle lie at 8 and 12, those of the target at
                // 24 and 28. The rest stays 0, so both rectangles cover the whole picture from its
                // corner.
                PutLe32(s.format.data() + 8, width);
                PutLe32(s.format.data() + 12, height);
                PutLe32(s.format.data() + 24, width);
                PutLe32(s.format.data() + 28, height);
                s.format.insert(s.format.end(), bih, bih + bitmap);
                s.type.majortype = WMMEDIATYPE_Video;
                // Offset 16 of the bitmap header is its compression code, which becomes the first
                // field of the subtype.
                s.type.subtype = SubtypeOf(AsfLe32(bih + 16));
                s.type.bTemporalCompression = TRUE;
                s.type.formattype = WMFORMAT_VideoInfo;
            } else {
                // The continue skips the common step at the end of the loop, so the walk has to be
                // moved on here.
                at += objectSize;
                continue;  // script or other streams are not offered
            }
            s.type.cbFormat = static_cast<ULONG>(s.format.size());
            streams.push_back(std::move(s));
        }
        at += objectSize;
    }
    // The data object follows the header; its size says where the data ends.
    if (headerSize + 50 > size || std::memcmp(d + headerSize, kAsfData, 16) != 0) return false;
    const uint64_t dataSize = AsfLe64(d + headerSize + 16);
    if (dataSize > size - headerSize) return false;
    layout.headerSize = headerSize;
    return !streams.empty();
}

// A length field of a packet (0, 1, 2 or 4 bytes by the 2-bit type at the shift);
// all ones when the packet ends before it, which every length check then fails.
uint32_t AsfVarLength(unsigned types, unsigned shift, const uint8_t*& p, size_t& left)
{
    static const size_t kBytes[4] = {0, 1, 2, 4};
    // Types 0x10 with shift 3 give 2, a field of two bytes. Type 0 takes no bytes and reads as 0.
    const size_t n = kBytes[(types >> shift) & 3];
    if (left < n) return ~uint32_t{0};
    const uint32_t v = n == 0 ? 0 : n == 1 ? p[0] : n == 2 ? AsfLe16(p) : AsfLe32(p);
    p += n;
    left -= n;
    return v;
}

// Walks the data packets as the demultiplexer reads them and adds up the sizes of the
// media objects their payloads begin: the demultiplexer allocates each one whole when
// its first fragment arrives. Every byte of a media object is carried by a payload, so
// in a well-formed file the objects together fit in the packets; false otherwise, and for a
// file without one packet size or with a second file's header among its packets (the
// demultiplexer would start over with that header).
bool MediaObjectsFitThePackets(const std::vector<uint8_t>& bytes, const AsfLayout& layout)
{
    const size_t size = bytes.size();
    const uint32_t packetSize = layout.packetSize;
    if (packetSize == 0) return false;
    const uint8_t* d = bytes.data();
    const size_t first = layout.headerSize + 50;
    // A broadcast's count is not relied on: 0 makes the walk go on to the end of the data.
    const uint64_t counted = layout.broadcast ? 0 : AsfLe64(d + layout.headerSize + 40);
    uint64_t objects = 0, carried = 0, n = 0;
    size_t at = first;
    // Each continue below still steps to the next packet. The break stops at a short remainder, so
    // at does not pass size and size - at cannot wrap.
    for (;; at += packetSize, ++n) {
        // Tested before the break, so a second header standing right after the last counted packet
        // is found as well.
        if (size - at >= 16 && std::memcmp(d + at, kAsfHeader, 16) == 0) return false;
        if (size - at < packetSize || (counted != 0 && n >= counted)) break;
        // Whole packets are counted, their own headers and any packet skipped below included, so
        // this is an upper bound for the bytes that payloads can carry.
        carried += packetSize;
        const uint8_t* p = d + at;
        size_t left = packetSize;
        if (left < 8) continue;
        if (p[0] & 0x80) {  // error correction data
            // One flag byte and then the data: 0x82 has no length type bits and a low part of 2,
            // so 3 bytes are skipped.
            const size_t skip = 1 + ((p[0] & 0x60) ? 2 : (p[0] & 0x0F));
            if (left <= skip + 8) continue;
            p += skip;
            left -= skip;
        }
        const unsigned flags = p[0], properties = p[1];
        p += 2;
        left -= 2;
        // The three fields lie in this order and each read moves p, so the sequence has to be read
        // although its value is dropped.
        const uint32_t length = AsfVarLength(flags, 5, p, left);
        AsfVarLength(flags, 1, p, left);  // sequence
        const uint32_t padding = AsfVarLength(flags, 3, p, left);
        if (left < 6) continue;
        p += 6;  // send time and duration
        left -= 6;
        if (padding == ~uint32_t{0} || left < padding) continue;
        left -= padding;
        // A packet may state a length below the fixed size without giving any padding. With
        // packets of 3200 and a length of 3000, the last 200 bytes are filler and are taken off.
        if (length != 0 && padding == 0 && length < packetSize) {
            if (left < packetSize - length) continue;
            left -= packetSize - length;
        }
        // A packet without the multiple payload flag holds one payload with no length field; -1
        // makes it take all that is left.
        int payloads = 1, lengthType = -1;
        if (flags & 1) {
            if (left < 1) continue;
            // One byte holds both: the low six bits count the payloads and the top two give the
            // width of their length fields.
            payloads = p[0] & 0x3F;
            lengthType = p[0] >> 6;
            ++p;
            --left;
        }
        for (int i = 0; i < payloads; ++i) {
            if (left < 1) break;
            ++p;  // stream number
            --left;
            AsfVarLength(properties, 4, p, left);  // media object number
            const uint32_t offset = AsfVarLength(properties, 2, p, left);
            const uint32_t replicated = AsfVarLength(properties, 0, p, left);
            if (left < replicated) break;
            // The replicated data opens with the size of the whole media object; with fewer than 8
            // bytes the size counts as unknown and adds nothing.
            const uint32_t objectSize = replicated >= 8 ? AsfLe32(p) : 0;
            p += replicated;
            left -= replicated;
            if (left == 0) break;
            const uint32_t payloadLength = lengthType >= 0 ? AsfVarLength(lengthType, 0, p, left) : left;
            if (left < payloadLength) break;
            // An object is added once, at its first fragment. One of 10000 bytes begun by a
            // payload of 3000 adds 10000, its fragments at later offsets add nothing, and neither
            // does an object that lies whole in one payload.
            if (replicated >= 8 && offset == 0 && payloadLength != 0 && objectSize != payloadLength)
                objects += objectSize;
            p += payloadLength;
            left -= payloadLength;
        }
    }
    // Two packets of 3200 carry at most 6400 bytes, so a single object declared as 1000000 fails
    // here before anything is allocated for it.
    return objects <= carried;
}

// The demultiplexer's pads carry "audio_N" or "video_N": the N-th stream of that kind.
struct Demux {
    // Taps point at elements of this list, so it must not grow or shrink while the pipeline runs.
    std::vector<WmStream>* streams;
    GstElement* pipeline;
    // Guards the taps and the sample lists, which the callbacks change from the pipeline's
    // threads.
    std::mutex lock;
    std::atomic<uint64_t> buffers{0};
    std::atomic<bool> enough{false};

    struct Tap {
        Demux* demux;
        WmStream* stream;
    };
    // Held by pointer because each sink's callback keeps the address of its Tap, which must stay
    // put when the vector grows.
    std::vector<std::unique_ptr<Tap>> taps;

    WmStream* StreamOfPad(const char* name)
    {
        const bool audio = g_str_has_prefix(name, "audio_");
        if (!audio && !g_str_has_prefix(name, "video_")) return nullptr;
        // Both prefixes are six characters long, so the number starts at the same place.
        const long n = std::strtol(name + 6, nullptr, 10);
        long seen = 0;
        // The counter moves only on streams of the wanted kind: with audio, video, audio in the
        // header, audio_1 is the third element.
        for (WmStream& s : *streams)
            if (s.audio == audio && seen++ == n) return &s;
        return nullptr;
    }

    static void PadAdded(GstElement*, GstPad* pad, gpointer user)
    {
        Demux* self = static_cast<Demux*>(user);
        gchar* name = gst_pad_get_name(pad);
        WmStream* stream = self->StreamOfPad(name);
        g_free(name);
        // A pad that matches no stream still gets a sink, so its data is swallowed instead of
        // meeting an unlinked pad.
        GstElement* sink = gst_element_factory_make(stream ? "appsink" : "fakesink", nullptr);
        if (!sink) return;
        // Without sync, buffers arrive as fast as they are split rather than at their playing
        // times; without async, a sink added late does not hold up the pipeline's change of state.
        g_object_set(sink, "sync", FALSE, "async", FALSE, nullptr);
        if (stream) {
            std::lock_guard<std::mutex> hold(self->lock);
            self->taps.push_back(std::make_unique<Tap>(Tap{self, stream}));
            GstAppSinkCallbacks callbacks{};
            callbacks.new_sample = &Demux::NewSample;
            gst_app_sink_set_callbacks(GST_APP_SINK(sink), &callbacks, self->taps.back().get(), nullptr);
        }
        // The sink joins the pipeline before it is linked, since linked elements need a common
        // parent. The pipeline owns it from here on.
        gst_bin_add(GST_BIN(self->pipeline), sink);
        GstPad* sinkPad = gst_element_get_static_pad(sink, "sink");
        gst_pad_link(pad, sinkPad);
        gst_object_unref(sinkPad);
        // A sink added to a pipeline already under way does not follow its state by itself;
        // without this step it would refuse the data.
        gst_element_sync_state_with_parent(sink);
    }

    static GstFlowReturn NewSample(GstAppSink* sink, gpointer user)
    {
        Tap* tap = static_cast<Tap*>(user);
        GstSample* sample = gst_app_sink_pull_sample(sink);
        if (!sample) return GST_FLOW_ERROR;
        GstBuffer* buffer = gst_sample_get_buffer(sample);
        GstMapInfo map;
        if (buffer && gst_buffer_map(buffer, &map, GST_MAP_READ)) {
            WmSample s;
            // Copied, because the mapped memory is valid only until the buffer is unmapped.
            s.bytes.assign(map.data, map.data + map.size);
            gst_buffer_unmap(buffer, &map);
            // The decoding time stands in when there is no presentation time. Nanoseconds divided
            // by 100 make one second 10000000; a buffer with neither time gets 0.
            const GstClockTime t = GST_BUFFER_PTS_IS_VALID(buffer) ? GST_BUFFER_PTS(buffer) : GST_BUFFER_DTS(buffer);
            s.time = GST_CLOCK_TIME_IS_VALID(t) ? t / 100 : 0;
            s.duration = GST_BUFFER_DURATION_IS_VALID(buffer) ? GST_BUFFER_DURATION(buffer) / 100 : 0;
            // A buffer that does not depend on earlier ones is a clean point, the kind of place
            // SetRange looks for.
            s.flags = GST_BUFFER_FLAG_IS_SET(buffer, GST_BUFFER_FLAG_DELTA_UNIT) ? 0 : WM_SF_CLEANPOINT;
            if (GST_BUFFER_FLAG_IS_SET(buffer, GST_BUFFER_FLAG_DISCONT)) s.flags |= WM_SF_DISCONTINUITY;
            std::lock_guard<std::mutex> hold(tap->demux->lock);
            WmStream& to = *tap->stream;
            to.maxSize = std::max<DWORD>(to.maxSize, static_cast<DWORD>(s.bytes.size()));
            to.samples.push_back(std::move(s));
        }
        gst_sample_unref(sample);
        ++tap->demux->buffers;
        return GST_FLOW_OK;
    }
};

// Splits the data into the streams' samples; false when the demultiplexer fails or stalls.
bool DemuxAsf(const std::vector<uint8_t>& bytes, std::vector<WmStream>& streams)
{
    if (!EnsureGst()) return false;
    ScopedLoad load;
    Demux demux;
    demux.streams = &streams;
    demux.pipeline = gst_pipeline_new(nullptr);
    GstElement* source = gst_element_factory_make("appsrc", nullptr);
    GstElement* parse = gst_element_factory_make("asfdemux", nullptr);
    if (!demux.pipeline || !source || !parse) {
        // These elements are not in the pipeline yet and still have a floating reference; sinking
        // it first makes the unref free them properly.
        for (GstElement* e : {source, parse})
            if (e) gst_object_unref(gst_object_ref_sink(e));
        if (demux.pipeline) gst_object_unref(demux.pipeline);
        return false;
    }
    gst_bin_add_many(GST_BIN(demux.pipeline), source, parse, nullptr);
    bool ok = gst_element_link(source, parse);
    // Connected before the pipeline starts, because the demultiplexer adds its pads only once it
    // has read the header.
    g_signal_connect(parse, "pad-added", G_CALLBACK(&Demux::PadAdded), &demux);
    g_object_set(source, "format", GST_FORMAT_BYTES, nullptr);
    gst_app_src_set_size(GST_APP_SRC(source), static_cast<gint64>(bytes.size()));
    // The bytes outlive the pipeline: it ends before this function returns.
    gst_app_src_push_buffer(GST_APP_SRC(source),
                            gst_buffer_new_wrapped_full(GST_MEMORY_FLAG_READONLY, const_cast<uint8_t*>(bytes.data()),
                                                        bytes.size(), 0, bytes.size(), nullptr, nullptr));
    // The one buffer is the whole file; without this mark the pipeline would wait for more data.
    gst_app_src_end_of_stream(GST_APP_SRC(source));
    ok = ok && RunPipelineToEnd(demux.pipeline, demux.buffers, demux.enough);
    // Stopping the pipeline ends its threads, so no callback can reach demux or the streams
    // afterwards, and the pass over the samples below needs no lock.
    gst_element_set_state(demux.pipeline, GST_STATE_NULL);
    gst_object_unref(demux.pipeline);
    // A sample without a duration lasts until the next one of its stream.
    for (WmStream& s : streams)
        for (size_t i = 0; i + 1 < s.samples.size(); ++i)
            if (s.samples[i].duration == 0 && s.samples[i + 1].time > s.samples[i].time)
                s.samples[i].duration = s.samples[i + 1].time - s.samples[i].time;
    return ok;
}

// One sample's bytes as an object of their own. It holds a copy, so it stays valid after Close and
// further reads; the pointers it gives out last as long as the object does.
class WmBuffer : public ComObject<INSSBuffer> {
public:
    explicit WmBuffer(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}
    HRESULT GetLength(DWORD* pdwLength) override
    {
        if (!pdwLength) return E_POINTER;
        *pdwLength = static_cast<DWORD>(bytes_.size());
        return S_OK;
    }
    HRESULT GetBuffer(BYTE** ppdwBuffer) override
    {
        if (!ppdwBuffer) return E_POINTER;
        *ppdwBuffer = bytes_.data();
        return S_OK;
    }
    HRESULT GetBufferAndLength(BYTE** ppdwBuffer, DWORD* pdwLength) override
    {
        if (!ppdwBuffer || !pdwLength) return E_POINTER;
        *ppdwBuffer = bytes_.data();
        *pdwLength = static_cast<DWORD>(bytes_.size());
        return S_OK;
    }

private:
    std::vector<uint8_t> bytes_;
};

// A stream's configuration and media properties; it keeps the reader's streams alive.
class WmStreamConfig : public ComObject2<IWMStreamConfig, IWMMediaProps> {
public:
    // The index is not checked here; GetStream and GetStreamByNumber pass only one that lies in
    // the list.
    WmStreamConfig(std::shared_ptr<std::vector<WmStream>> streams, size_t index)
        : streams_(std::move(streams)), s_((*streams_)[index])
    {
    }
    HRESULT GetStreamType(GUID* pguidStreamType) override { return GetType(pguidStreamType); }
    HRESULT GetStreamNumber(WORD* pwStreamNum) override
    {
        if (!pwStreamNum) return E_POINTER;
        *pwStreamNum = s_.number;
        return S_OK;
    }
    HRESULT GetType(GUID* pguidType) override
    {
        if (!pguidType) return E_POINTER;
        *pguidType = s_.type.majortype;
        return S_OK;
    }
    HRESULT GetMediaType(WM_MEDIA_TYPE* pType, DWORD* pcbType) override
    {
        if (!pcbType) return E_POINTER;
        // The format block is placed directly behind the structure, so both are counted: audio
        // without extra bytes needs 18 on top, video with a 40-byte bitmap header 88.
        const DWORD need = static_cast<DWORD>(sizeof(WM_MEDIA_TYPE) + s_.format.size());
        // A null pType only asks for the size, so a caller can call twice: once to learn it, once
        // with a buffer that large.
        if (!pType) {
            *pcbType = need;
            return S_OK;
        }
        // Nothing is written to a buffer that is too small; the caller gets the needed size back
        // along with the error.
        if (*pcbType < need) {
            *pcbType = need;
            return kBufferTooSmall;
        }
        *pType = s_.type;
        pType->pUnk = nullptr;
        // Points into the caller's own buffer, so the structure and the format block behind it
        // have to be kept together.
        pType->pbFormat = reinterpret_cast<BYTE*>(pType + 1);
        if (!s_.format.empty()) std::memcpy(pType->pbFormat, s_.format.data(), s_.format.size());
        return S_OK;
    }

private:
    ~WmStreamConfig() override = default;
    std::shared_ptr<std::vector<WmStream>> streams_;
    // Refers into the list that streams_ keeps alive. It must stay declared after streams_, since
    // members are initialised in that order and the constructor reaches this one through it.
    const WmStream& s_;
};

class WmSyncReader : public ComObject2<IWMSyncReader, IWMProfile> {
public:
    HRESULT OpenStream(IStream* pStream) override
    {
        if (!pStream) return E_POINTER;
        std::lock_guard<std::mutex> hold(lock_);
        // An open reader takes no second stream until Close.
        if (streams_) return E_UNEXPECTED;
        std::vector<uint8_t> bytes;
        LARGE_INTEGER zero{};
        if (FAILED(pStream->Seek(zero, STREAM_SEEK_SET, nullptr))) return E_FAIL;
        uint8_t chunk[65536];
        for (;;) {
            ULONG got = 0;
            const HRESULT hr = pStream->Read(chunk, sizeof(chunk), &got);
            if (FAILED(hr)) return hr;
            if (got == 0) break;
            bytes.insert(bytes.end(), chunk, chunk + got);
            // Tested after each chunk, so the buffer passes the limit by less than one chunk
            // before the read is given up.
            if (bytes.size() > kMaxAsfBytes) return E_OUTOFMEMORY;
        }
        auto streams = std::make_shared<std::vector<WmStream>>();
        AsfLayout layout;
        if (!ParseAsfHeader(bytes, layout, *streams)) return E_FAIL;
        // Has to come before DemuxAsf, since the demultiplexer allocates by the sizes that are
        // checked here.
        if (!MediaObjectsFitThePackets(bytes, layout)) return WM_E_INVALID_SIZES;
        if (!DemuxAsf(bytes, *streams)) return E_FAIL;
        // Set only after all steps have succeeded, so a failed call leaves the reader closed and
        // ready for another try.
        streams_ = std::move(streams);
        return S_OK;
    }
    HRESULT Close() override
    {
        std::lock_guard<std::mutex> hold(lock_);
        // Only the reader's share is dropped; configurations handed out earlier still hold the
        // list.
        streams_.reset();
        end_ = ~QWORD{0};
        return S_OK;
    }
    HRESULT SetRange(QWORD cnsStartTime, LONGLONG cnsDuration) override
    {
        if (cnsDuration < 0) return E_INVALIDARG;
        std::lock_guard<std::mutex> hold(lock_);
        if (!streams_) return E_UNEXPECTED;
        for (WmStream& s : *streams_) {
            s.next = 0;
            // Finds the last clean point at or before the start, so that decoding can begin there.
            // With clean points at 0, 5 and 10 seconds a start of 7 goes back to 5, and the
            // samples between 5 and 7 are given out too. Without a clean point the stream begins
            // at its first sample.
            for (size_t i = 0; i < s.samples.size() && s.samples[i].time <= cnsStartTime; ++i)
                if (s.samples[i].flags & WM_SF_CLEANPOINT) s.next = i;
        }
        // A duration of 0 means up to the end of the file. The end itself is outside the range:
        // GetNextSample stops at a sample whose time equals it.
        end_ = cnsDuration > 0 ? cnsStartTime + static_cast<QWORD>(cnsDuration) : ~QWORD{0};
        return S_OK;
    }
    HRESULT GetNextSample(WORD wStreamNum, INSSBuffer** ppSample, QWORD* pcnsSampleTime, QWORD* pcnsDuration,
                          DWORD* pdwFlags, DWORD* pdwOutputNum, WORD* pwStreamNum) override
    {
        if (!ppSample || !pcnsSampleTime || !pcnsDuration || !pdwFlags) return E_POINTER;
        *ppSample = nullptr;
        std::lock_guard<std::mutex> hold(lock_);
        if (!streams_) return E_UNEXPECTED;
        WmStream* from = nullptr;
        size_t index = 0;
        // With stream number 0 this picks the earliest next sample among all compressed streams;
        // with a number it looks at that stream alone and answers its particular errors on the
        // spot.
        for (size_t i = 0; i < streams_->size(); ++i) {
            WmStream& s = (*streams_)[i];
            if (wStreamNum != 0 && s.number != wStreamNum) continue;
            if (!s.compressed) {
                if (wStreamNum != 0) return E_NOTIMPL;  // decoded output is not offered
                continue;
            }
            if (s.next >= s.samples.size() || s.samples[s.next].time >= end_) {
                if (wStreamNum != 0) return NS_E_NO_MORE_SAMPLES;
                continue;
            }
            // With audio due at 300 and video at 200 the video sample goes first. The comparison
            // is strict, so on equal times the stream that comes first in the header wins.
            if (!from || s.samples[s.next].time < from->samples[from->next].time) {
                from = &s;
                index = i;
            }
            if (wStreamNum != 0) break;
        }
        // A stream found by its number has already been chosen or answered for inside the loop, so
        // nothing chosen here means that no stream has that number.
        if (!from) return wStreamNum != 0 ? E_INVALIDARG : NS_E_NO_MORE_SAMPLES;
        const WmSample& s = from->samples[from->next];
        WmBuffer* buffer = new (std::nothrow) WmBuffer(s.bytes);
        if (!buffer) return E_OUTOFMEMORY;
        // The cursor moves only once the buffer exists, so running out of memory loses no sample.
        ++from->next;
        *ppSample = buffer;
        *pcnsSampleTime = s.time;
        *pcnsDuration = s.duration;
        *pdwFlags = s.flags;
        // The output number is the zero-based place in the list, while the stream number is the
        // file's own; the two can differ.
        if (pdwOutputNum) *pdwOutputNum = static_cast<DWORD>(index);
        if (pwStreamNum) *pwStreamNum = from->number;
        return S_OK;
    }
    HRESULT SetReadStreamSamples(WORD wStreamNum, BOOL fCompressed) override
    {
        std::lock_guard<std::mutex> hold(lock_);
        WmStream* s = Find(wStreamNum);
        // Find gives null both for a closed reader and for an unknown number; the list tells the
        // two apart.
        if (!s) return streams_ ? E_INVALIDARG : E_UNEXPECTED;
        s->compressed = fCompressed != FALSE;
        return S_OK;
    }
    HRESULT GetMaxStreamSampleSize(WORD wStream, DWORD* pcbMax) override
    {
        if (!pcbMax) return E_POINTER;
        std::lock_guard<std::mutex> hold(lock_);
        WmStream* s = Find(wStream);
        if (!s) return streams_ ? E_INVALIDARG : E_UNEXPECTED;
        *pcbMax = s->maxSize;
        return S_OK;
    }

    HRESULT GetStreamCount(DWORD* pcStreams) override
    {
        if (!pcStreams) return E_POINTER;
        std::lock_guard<std::mutex> hold(lock_);
        if (!streams_) return E_UNEXPECTED;
        *pcStreams = static_cast<DWORD>(streams_->size());
        return S_OK;
    }
    HRESULT GetStream(DWORD dwStreamIndex, IWMStreamConfig** ppConfig) override
    {
        if (!ppConfig) return E_POINTER;
        *ppConfig = nullptr;
        std::lock_guard<std::mutex> hold(lock_);
        if (!streams_) return E_UNEXPECTED;
        // This index counts places in the header from 0; GetStreamByNumber takes the file's own
        // number instead.
        if (dwStreamIndex >= streams_->size()) return E_INVALIDARG;
        *ppConfig = new (std::nothrow) WmStreamConfig(streams_, dwStreamIndex);
        return *ppConfig ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT GetStreamByNumber(WORD wStreamNum, IWMStreamConfig** ppConfig) override
    {
        if (!ppConfig) return E_POINTER;
        *ppConfig = nullptr;
        std::lock_guard<std::mutex> hold(lock_);
        if (!streams_) return E_UNEXPECTED;
        for (size_t i = 0; i < streams_->size(); ++i) {
            if ((*streams_)[i].number != wStreamNum) continue;
            *ppConfig = new (std::nothrow) WmStreamConfig(streams_, i);
            return *ppConfig ? S_OK : E_OUTOFMEMORY;
        }
        return E_INVALIDARG;
    }

private:
    ~WmSyncReader() override = default;
    // Callers already hold lock_, which is not recursive, so it must not be taken again here. The
    // result points into the list and is good only under that lock.
    WmStream* Find(WORD number)
    {
        if (streams_)
            for (WmStream& s : *streams_)
                if (s.number == number) return &s;
        return nullptr;
    }

    std::mutex lock_;
    // Null while the reader is closed. Shared, so that a stream configuration can outlive Close
    // and the reader itself.
    std::shared_ptr<std::vector<WmStream>> streams_;
    QWORD end_ = ~QWORD{0};
};

}  // namespace
}  // namespace zvmedia

HRESULT WMCreateSyncReader(IUnknown*, DWORD, IWMSyncReader** ppSyncReader)
{
    if (!ppSyncReader) return E_POINTER;
    *ppSyncReader = new (std::nothrow) zvmedia::WmSyncReader;
    return *ppSyncReader ? S_OK : E_OUTOFMEMORY;
}
