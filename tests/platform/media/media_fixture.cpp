/*
 * Makes media files for tests by running GStreamer pipelines into a temporary file and reading
 * that back, and writes MIDI files byte by byte without GStreamer. Movie frames carry their number
 * as black and white bars, which a reader here turns back into the number after decoding. A
 * decoder that swallows its input can be registered to imitate a pipeline that hangs; it is picked
 * for bytes that begin with a magic string. Failure to make a sound or movie shows as an empty
 * vector, so callers test for that before using the bytes.
 */
#include "tests/platform/media/media_fixture.h"

#include <gst/app/gstappsrc.h>
#include <gst/gst.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace zvtest {
namespace {

// A file that cannot be opened gives the same empty vector as an empty file.
std::vector<uint8_t> ReadAll(const std::string& path)
{
    std::vector<uint8_t> out;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        uint8_t chunk[65536];
        size_t n;
        while ((n = std::fread(chunk, 1, sizeof(chunk), f)) > 0) out.insert(out.end(), chunk, chunk + n);
        std::fclose(f);
    }
    return out;
}

// Lets the makers return empty for a missing plugin before a pipeline is built. The lookup returns
// a reference, which is dropped again.
bool HasElement(const char* name)
{
    GstElementFactory* f = gst_element_factory_find(name);
    if (!f) return false;
    gst_object_unref(f);
    return true;
}

// Writes the low bytes of v, highest first, as MIDI wants its numbers: 480 in 2 bytes gives 01 E0.
void Put(std::vector<uint8_t>& out, uint32_t v, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// MIDI's variable length form: groups of 7 bits, highest first, with bit 7 set on all but the
// last. They are split off lowest first into b and emitted backwards: 480 gives 60 and 03, written
// as 83 60. Zero still gives one byte, and five hold any 32-bit value.
void PutVarLen(std::vector<uint8_t>& out, uint32_t v)
{
    uint8_t b[5];
    int n = 0;
    do {
        b[n++] = static_cast<uint8_t>(v & 0x7F);
        v >>= 7;
    } while (v);
    while (n > 1) out.push_back(static_cast<uint8_t>(b[--n] | 0x80));
    out.push_back(b[0]);
}

// Waits at most 60 seconds; a timeout gives no message and counts as failure, like an error. The
// caller keeps its reference to the pipeline.
bool RunToEnd(GstElement* pipe)
{
    gst_element_set_state(pipe, GST_STATE_PLAYING);
    GstBus* bus = gst_element_get_bus(pipe);
    GstMessage* m = gst_bus_timed_pop_filtered(bus, 60 * GST_SECOND,
                                               static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
    const bool ok = m && GST_MESSAGE_TYPE(m) == GST_MESSAGE_EOS;
    if (m) gst_message_unref(m);
    gst_object_unref(bus);
    // Stopping the pipeline makes filesink close its file, so the callers can read it complete
    // afterwards.
    gst_element_set_state(pipe, GST_STATE_NULL);
    return ok;
}

// libav's video encoders move their output 1000 hours on in a segment of their own; asfmux
// reads buffer times as they stand, so its video would lie hours after its sound. The
// muxer gets the video's running time in a segment from 0 instead.
GstPadProbeReturn ToRunningTime(GstPad*, GstPadProbeInfo* info, gpointer user)
{
    auto* segment = static_cast<GstSegment*>(user);
    if (GST_PAD_PROBE_INFO_TYPE(info) & GST_PAD_PROBE_TYPE_BUFFER) {
        GstBuffer* buffer = gst_buffer_make_writable(gst_pad_probe_info_get_buffer(info));
        // With a segment starting at 1000 hours, a time of 1000 hours and 40 ms becomes 40 ms.
        if (GST_BUFFER_PTS_IS_VALID(buffer))
            GST_BUFFER_PTS(buffer) = gst_segment_to_running_time(segment, GST_FORMAT_TIME, GST_BUFFER_PTS(buffer));
        if (GST_BUFFER_DTS_IS_VALID(buffer))
            GST_BUFFER_DTS(buffer) = gst_segment_to_running_time(segment, GST_FORMAT_TIME, GST_BUFFER_DTS(buffer));
        // Making the buffer writable may have replaced it by a copy and used up the old reference,
        // so the probe must be given the result.
        GST_PAD_PROBE_INFO_DATA(info) = buffer;
    } else if (GstEvent* event = gst_pad_probe_info_get_event(info); GST_EVENT_TYPE(event) == GST_EVENT_SEGMENT) {
        // The encoder's segment is kept before its event is replaced, since the buffers that
        // follow are converted by it. The old event is released here because the new one takes its
        // place in the probe.
        gst_event_copy_segment(event, segment);
        GstSegment fresh;
        gst_segment_init(&fresh, GST_FORMAT_TIME);
        gst_event_unref(event);
        GST_PAD_PROBE_INFO_DATA(info) = gst_event_new_segment(&fresh);
    }
    return GST_PAD_PROBE_OK;
}

constexpr char kStallMagic[] = "ZVSTALL!";
// Leaves out the terminating zero, so 8 bytes are compared and written.
constexpr guint kStallMagicSize = sizeof(kStallMagic) - 1;

// The caps must be the type FindStall suggests; that match is what gets the element chosen for the
// bytes.
GstStaticPadTemplate g_stallSink =
    GST_STATIC_PAD_TEMPLATE("sink", GST_PAD_SINK, GST_PAD_ALWAYS, GST_STATIC_CAPS("application/x-zvstall"));
// Promising raw audio makes the element look like a way to sound, though no data is ever pushed
// from this pad.
GstStaticPadTemplate g_stallSrc = GST_STATIC_PAD_TEMPLATE("src", GST_PAD_SRC, GST_PAD_ALWAYS, GST_STATIC_CAPS("audio/x-raw"));

// A chain function owns its buffer and must release it. Returning OK keeps upstream sending as if
// all went well.
GstFlowReturn SwallowBuffer(GstPad*, GstObject*, GstBuffer* buffer)
{
    gst_buffer_unref(buffer);
    return GST_FLOW_OK;
}

// End of stream is swallowed too, so nothing downstream learns that the input is over; TRUE
// reports the event as handled.
gboolean SwallowEvent(GstPad*, GstObject*, GstEvent* event)
{
    gst_event_unref(event);
    return TRUE;
}

void InitStall(GTypeInstance* instance, gpointer)
{
    GstElement* element = GST_ELEMENT(instance);
    GstPad* sink = gst_pad_new_from_static_template(&g_stallSink, "sink");
    gst_pad_set_chain_function(sink, &SwallowBuffer);
    gst_pad_set_event_function(sink, &SwallowEvent);
    gst_element_add_pad(element, sink);
    gst_element_add_pad(element, gst_pad_new_from_static_template(&g_stallSrc, "src"));
}

// Autoplugging judges a factory by its class data, before any instance exists: the pad templates
// and the "Codec/Decoder/Audio" class must therefore be set here.
void InitStallClass(gpointer klass, gpointer)
{
    GstElementClass* element = GST_ELEMENT_CLASS(klass);
    gst_element_class_add_static_pad_template(element, &g_stallSink);
    gst_element_class_add_static_pad_template(element, &g_stallSrc);
    gst_element_class_set_static_metadata(element, "Stall", "Codec/Decoder/Audio", "Takes everything, gives nothing",
                                          "tests");
}

// The peek gives null when fewer than 8 bytes are there. The maximum probability lets this type
// win over weaker guesses.
void FindStall(GstTypeFind* find, gpointer)
{
    const guint8* head = gst_type_find_peek(find, 0, kStallMagicSize);
    if (head && std::memcmp(head, kStallMagic, kStallMagicSize) == 0)
        gst_type_find_suggest_empty_simple(find, GST_TYPE_FIND_MAXIMUM, "application/x-zvstall");
}

}  // namespace

// The magic is followed by 0x55 up to 4096 bytes.
std::vector<uint8_t> StallingBytes()
{
    std::vector<uint8_t> out(kStallMagic, kStallMagic + kStallMagicSize);
    out.resize(4096, 0x55);
    return out;
}

// The static result makes registration run once per process, as a GType name cannot be registered
// twice; later calls return the first outcome.
bool RegisterStallingDecoder()
{
    static const bool registered = [] {
        if (!gst_init_check(nullptr, nullptr, nullptr)) return false;
        GTypeQuery query;
        g_type_query(GST_TYPE_ELEMENT, &query);
        // The type adds no fields of its own, so it takes the class and instance sizes of
        // GstElement as queried.
        const GTypeInfo info{static_cast<guint16>(query.class_size), nullptr, nullptr, &InitStallClass, nullptr,
                             nullptr, static_cast<guint16>(query.instance_size), 0, &InitStall, nullptr};
        const GType type = g_type_register_static(GST_TYPE_ELEMENT, "ZvStallDecoder", &info, GTypeFlags{});
        return gst_element_register(nullptr, "zvstalldecoder", GST_RANK_PRIMARY + 100, type) &&
               gst_type_find_register(nullptr, "zvstall", GST_RANK_PRIMARY + 100, &FindStall, nullptr, nullptr, nullptr,
                                      nullptr);
    }();
    return registered;
}

// The tone is generated at 44100 Hz stereo in 10 ms buffers, 70 of them for 700 ms, and only then
// converted to the format asked for. MIDI needs no GStreamer and leaves first.
std::vector<uint8_t> MakeSound(SoundKind kind, uint32_t ms, int rate, int channels)
{
    if (kind == SoundKind::Midi) return MakeMidi(ms, 1);
    if (!gst_init_check(nullptr, nullptr, nullptr)) return {};
    const char* encoder = nullptr;
    switch (kind) {
    case SoundKind::Wav: encoder = "wavenc"; break;
    case SoundKind::Mp3: encoder = "lamemp3enc target=bitrate bitrate=128 cbr=true"; break;
    case SoundKind::Wma: encoder = "avenc_wmav2 ! asfmux"; break;
    case SoundKind::Midi: break;
    }
    for (const char* needed : {"audiotestsrc", kind == SoundKind::Wav ? "wavenc" : kind == SoundKind::Mp3 ? "lamemp3enc" : "asfmux",
                               kind == SoundKind::Wma ? "avenc_wmav2" : "audioconvert"})
        if (!HasElement(needed)) return {};
    // mkstemp creates the file to claim a unique name; filesink then opens it by that name, so the
    // descriptor is not needed.
    char name[] = "/tmp/zvtoneXXXXXX";
    const int fd = mkstemp(name);
    if (fd < 0) return {};
    close(fd);
    // 441 frames a buffer: 10 ms each.
    std::string line = "audiotestsrc num-buffers=" + std::to_string(ms / 10) +
                       " samplesperbuffer=441 freq=440 volume=0.5 ! audio/x-raw,rate=44100,channels=2 ! "
                       "audioconvert ! ";
    // Resampling comes after the source, so the buffer count still gives the right length at other
    // rates.
    if (rate != 44100 || channels != 2)
        line += "audioresample ! audio/x-raw,rate=" + std::to_string(rate) + ",channels=" + std::to_string(channels) +
                " ! ";
    line += std::string(encoder) + " ! filesink location=" + name;
    std::vector<uint8_t> out;
    if (GstElement* pipe = gst_parse_launch(line.c_str(), nullptr)) {
        const bool ok = RunToEnd(pipe);
        gst_object_unref(pipe);
        // After an error or timeout the file may be incomplete, so it is not returned.
        if (ok) out = ReadAll(name);
    }
    std::remove(name);
    return out;
}

// Builds the pipeline, queues every frame and the end of stream in appsrc, and only then runs it.
// The queue thus holds the whole movie uncompressed: 64 by 48 takes 12288 bytes a frame.
std::vector<uint8_t> MakeMovie(MovieKind kind, int frames, bool sound, int width, int height, MoviePicture picture)
{
    if (!gst_init_check(nullptr, nullptr, nullptr)) return {};
    const char* encoder = "";
    const char* mux = "";
    const char* audio = "";
    switch (kind) {
    case MovieKind::Mpeg1: encoder = "mpeg2enc"; mux = "mpegpsmux"; audio = "lamemp3enc ! mpegaudioparse"; break;
    case MovieKind::Mpeg1Video: encoder = "mpeg2enc"; mux = "identity"; break;
    case MovieKind::Avi: encoder = "avenc_mpeg4"; mux = "avimux"; audio = "lamemp3enc"; break;
    case MovieKind::Wmv: encoder = "avenc_wmv2"; mux = "asfmux"; audio = "avenc_wmav2"; break;
    case MovieKind::Mov: encoder = "jpegenc"; mux = "qtmux"; audio = "lamemp3enc"; break;
    }
    // Mpeg1Video has no audio branch, so asking it for sound gives an empty result.
    if (sound && !*audio) return {};
    for (const char* needed : {"appsrc", "videoconvert", "mpegvideoparse", encoder, mux})
        if (!HasElement(needed)) return {};
    char name[] = "/tmp/zvmovieXXXXXX";
    const int fd = mkstemp(name);
    if (fd < 0) return {};
    close(fd);
    // MPEG-1 (format 0) from the MPEG encoder; libav's refuses GStreamer's time base.
    const std::string options =
        kind == MovieKind::Mpeg1 || kind == MovieKind::Mpeg1Video ? " format=0 ! mpegvideoparse" : "";
    std::string line = std::string("appsrc name=src format=time ! videoconvert ! ") + encoder + " name=enc" + options +
                       " ! " + mux + " name=mux ! filesink location=" + name;
    // The tone matches the picture's length: 25 frames of 40 ms need 100 buffers of 10 ms.
    if (sound)
        line += " audiotestsrc num-buffers=" + std::to_string(frames * kMovieFrameMs / 10) +
                " samplesperbuffer=441 freq=440 volume=0.5 ! audio/x-raw,rate=44100,channels=2 ! audioconvert ! " +
                audio + " ! mux.";
    std::vector<uint8_t> out;
    GstElement* pipe = gst_parse_launch(line.c_str(), nullptr);
    if (!pipe) return {};
    // The probe writes to this local from a streaming thread. It must outlive the pipeline, which
    // is stopped and released before the function returns.
    GstSegment segment;
    gst_segment_init(&segment, GST_FORMAT_TIME);
    GstElement* enc = gst_bin_get_by_name(GST_BIN(pipe), "enc");
    GstPad* encoded = gst_element_get_static_pad(enc, "src");
    // Set before the pipeline starts, so that the encoder's first segment event passes through the
    // probe ahead of the buffers it applies to.
    gst_pad_add_probe(encoded, static_cast<GstPadProbeType>(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM),
                      &ToRunningTime, &segment, nullptr);
    gst_object_unref(encoded);
    gst_object_unref(enc);
    GstElement* src = gst_bin_get_by_name(GST_BIN(pipe), "src");
    GstCaps* caps = gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, "BGRx", "width", G_TYPE_INT,
                                        width, "height", G_TYPE_INT, height, "framerate",
                                        GST_TYPE_FRACTION, 1000 / kMovieFrameMs, 1, nullptr);
    gst_app_src_set_caps(GST_APP_SRC(src), caps);
    gst_caps_unref(caps);
    const int bar = width / 8;
    for (int n = 0; n < frames; ++n) {
        GstBuffer* buffer = gst_buffer_new_allocate(nullptr, static_cast<gsize>(width) * height * 4, nullptr);
        GstMapInfo map;
        gst_buffer_map(buffer, &map, GST_MAP_WRITE);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                uint8_t* p = map.data + (static_cast<size_t>(y) * width + x) * 4;
                if (picture == MoviePicture::Bars) {
                    // Bar 0 shows bit 7. At width 64 a bar is 8 pixels, so frame 5 (00000101) is
                    // white at x 40 to 47 and 56 to 63. Frame numbers repeat after 255.
                    p[0] = p[1] = p[2] = (n >> (7 - x / bar)) & 1 ? 255 : 0;
                } else {
                    // The sharp edges come from wrapping at 256: in frame 0, blue is 252 at x 28
                    // and 5 at x 29.
                    p[0] = static_cast<uint8_t>(9 * x + 8 * n);
                    p[1] = static_cast<uint8_t>(11 * y + 3 * n);
                    p[2] = static_cast<uint8_t>(5 * (x + y) + 128 - 5 * n);
                }
                p[3] = 255;
            }
        gst_buffer_unmap(buffer, &map);
        GST_BUFFER_PTS(buffer) = static_cast<GstClockTime>(n) * kMovieFrameMs * GST_MSECOND;
        GST_BUFFER_DURATION(buffer) = kMovieFrameMs * GST_MSECOND;
        // appsrc takes over the buffer's reference, so it is not released here.
        gst_app_src_push_buffer(GST_APP_SRC(src), buffer);
    }
    gst_app_src_end_of_stream(GST_APP_SRC(src));
    gst_object_unref(src);
    const bool ok = RunToEnd(pipe);
    gst_object_unref(pipe);
    if (ok) out = ReadAll(name);
    std::remove(name);
    return out;
}

int ReadFrameNumber(const uint8_t* bits, int stride, int x, int y, int width, int height)
{
    int n = 0;
    for (int i = 0; i < 8; ++i) {
        // The middle of bar i, away from edges blurred by coding or scaling: width 64 gives 4, 12
        // and so on to 60.
        const int px = x + (2 * i + 1) * width / 16;
        const int py = y + height / 2;
        const uint8_t* p = bits + static_cast<ptrdiff_t>(py) * stride + px * 4;
        const int level = (p[0] + p[1] + p[2]) / 3;
        // Lossy coding shifts black and white, so levels up to 80 count as black and from 176 as
        // white; one bar in between rejects the whole picture.
        if (level > 80 && level < 176) return -1;
        n = n << 1 | (level >= 176 ? 1 : 0);
    }
    return n;
}

// The track is built first because its length stands before it in the file. A note of 700 ms lasts
// 700 * 480 / 500 = 672 ticks.
std::vector<uint8_t> MakeMidi(uint32_t ms, int notes)
{
    constexpr uint32_t kDivision = 480;  // ticks a quarter note; 500 ms a quarter
    const uint32_t ticks = ms * kDivision / 500;
    std::vector<uint8_t> track;
    track.insert(track.end(), {0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20});  // tempo 500000 us
    track.insert(track.end(), {0x00, 0xC0, 0x00});                          // piano
    for (int i = 0; i < notes; ++i) {
        // Keys go 60, 64, 68 and round again, so neighbouring notes differ.
        const uint8_t key = static_cast<uint8_t>(60 + 4 * (i % 3));
        track.push_back(0x00);
        track.insert(track.end(), {0x90, key, 0x64});
        // The delay before the note's release is its length; the next note starts with delay 0, so
        // there is no gap.
        PutVarLen(track, ticks);
        track.insert(track.end(), {0x80, key, 0x40});
    }
    // The end-of-track event counts towards the track's length, so it must be added before the
    // size is written.
    track.insert(track.end(), {0x00, 0xFF, 0x2F, 0x00});
    std::vector<uint8_t> out = {'M', 'T', 'h', 'd'};
    // The header holds 6 bytes: format 0, one track, and the ticks in a quarter note.
    Put(out, 6, 4);
    Put(out, 0, 2);
    Put(out, 1, 2);
    Put(out, kDivision, 2);
    out.insert(out.end(), {'M', 'T', 'r', 'k'});
    Put(out, static_cast<uint32_t>(track.size()), 4);
    out.insert(out.end(), track.begin(), track.end());
    return out;
}

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose stands first so that the file is closed even after a short write; its result also
    // catches data that fails to reach the file on the last flush.
    return std::fclose(f) == 0 && ok;
}

TempDir::TempDir()
{
    char pattern[] = "/tmp/zvmediaXXXXXX";
    // mkdtemp fills in the pattern with the name it made. If it fails, path() stays empty.
    if (mkdtemp(pattern)) path_ = pattern;
}

TempDir::~TempDir()
{
    // The error code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
}

}  // namespace zvtest
