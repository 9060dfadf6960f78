#include "tests/platform/media/media_fixture.h"

#include <gst/gst.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace zvtest {
namespace {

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

bool HasElement(const char* name)
{
    GstElementFactory* f = gst_element_factory_find(name);
    if (!f) return false;
    gst_object_unref(f);
    return true;
}

void Put(std::vector<uint8_t>& out, uint32_t v, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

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

}  // namespace

std::vector<uint8_t> MakeSound(SoundKind kind, uint32_t ms)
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
    char name[] = "/tmp/zvtoneXXXXXX";
    const int fd = mkstemp(name);
    if (fd < 0) return {};
    close(fd);
    // 441 frames a buffer: 10 ms each.
    const std::string line = "audiotestsrc num-buffers=" + std::to_string(ms / 10) +
                             " samplesperbuffer=441 freq=440 volume=0.5 ! audio/x-raw,rate=44100,channels=2 ! "
                             "audioconvert ! " + encoder + " ! filesink location=" + name;
    std::vector<uint8_t> out;
    if (GstElement* pipe = gst_parse_launch(line.c_str(), nullptr)) {
        gst_element_set_state(pipe, GST_STATE_PLAYING);
        GstBus* bus = gst_element_get_bus(pipe);
        GstMessage* m = gst_bus_timed_pop_filtered(bus, 30 * GST_SECOND,
                                                   static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
        const bool ok = m && GST_MESSAGE_TYPE(m) == GST_MESSAGE_EOS;
        if (m) gst_message_unref(m);
        gst_object_unref(bus);
        gst_element_set_state(pipe, GST_STATE_NULL);
        gst_object_unref(pipe);
        if (ok) out = ReadAll(name);
    }
    std::remove(name);
    return out;
}

std::vector<uint8_t> MakeMidi(uint32_t ms, int notes)
{
    constexpr uint32_t kDivision = 480;  // ticks a quarter note; 500 ms a quarter
    const uint32_t ticks = ms * kDivision / 500;
    std::vector<uint8_t> track;
    track.insert(track.end(), {0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20});  // tempo 500000 us
    track.insert(track.end(), {0x00, 0xC0, 0x00});                          // piano
    for (int i = 0; i < notes; ++i) {
        const uint8_t key = static_cast<uint8_t>(60 + 4 * (i % 3));
        track.push_back(0x00);
        track.insert(track.end(), {0x90, key, 0x64});
        PutVarLen(track, ticks);
        track.insert(track.end(), {0x80, key, 0x40});
    }
    track.insert(track.end(), {0x00, 0xFF, 0x2F, 0x00});
    std::vector<uint8_t> out = {'M', 'T', 'h', 'd'};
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
    return std::fclose(f) == 0 && ok;
}

TempDir::TempDir()
{
    char pattern[] = "/tmp/zvmediaXXXXXX";
    if (mkdtemp(pattern)) path_ = pattern;
}

TempDir::~TempDir()
{
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
}

}  // namespace zvtest
