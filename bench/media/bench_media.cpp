// The media layer's costs: decoding a 60-second MP3 through the layer against a bare
// pipeline of the decoder the layer runs, mpg123, into a fakesink, in rounds with it
// (bench/rounds.h; goal: a ratio of at most 1.2; beside it the yardstick as the goal was set,
// a bare decodebin ! fakesink, whose own first choice is libav's decoder at about twice
// mpg123's CPU, and the same bare mpg123 into the player's 16-bit stereo), the
// process's CPU per 30 ms frame with a voice playing against a frame with none playing
// (goal: at most 0.1 ms more), decoding a 640 by 480 MPEG-1 movie through the layer against
// a bare decodebin ! appsink pipeline (goal: at most 1.2; beside it the same bare pipeline
// copying each frame into a surface, which a decode that converts every frame ahead pays on
// top of the yardstick; the layer converts each frame it shows straight into the surface),
// and presenting one movie frame
// into the back buffer against one full-frame copy of the same size (goal: at most 1.5).
#include <benchmark/benchmark.h>
#include <gst/app/gstappsink.h>
#include <gst/app/gstappsrc.h>
#include <gst/gst.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "bench/backbuffer.h"
#include "bench/brief.h"
#include "bench/rounds.h"
#include "platform/gdi/blit.h"
#include "platform/media/audioout.h"
#include "platform/media/decoder.h"
#include "platform/media/moviedecoder.h"
#include "platform/media/voice.h"
#include "platform/storage/memstream.h"
#include "platform/win/clock.h"
#include "player/Blit.h"
#include "tests/platform/media/media_fixture.h"

namespace {

const std::vector<uint8_t>& Mp3()
{
    static std::vector<uint8_t> bytes = zvtest::MakeSound(zvtest::SoundKind::Mp3, 60000);
    return bytes;
}

// A pipeline of the line whose appsrc "src" holds the bytes, playing.
GstElement* PlayBytes(const char* line, const std::vector<uint8_t>& bytes)
{
    GstElement* pipe = gst_parse_launch(line, nullptr);
    GstElement* src = gst_bin_get_by_name(GST_BIN(pipe), "src");
    g_object_set(src, "format", GST_FORMAT_BYTES, nullptr);
    gst_app_src_set_size(GST_APP_SRC(src), static_cast<gint64>(bytes.size()));
    gst_app_src_push_buffer(GST_APP_SRC(src),
                            gst_buffer_new_wrapped_full(GST_MEMORY_FLAG_READONLY, const_cast<uint8_t*>(bytes.data()),
                                                        bytes.size(), 0, bytes.size(), nullptr, nullptr));
    gst_app_src_end_of_stream(GST_APP_SRC(src));
    gst_object_unref(src);
    gst_element_set_state(pipe, GST_STATE_PLAYING);
    return pipe;
}

void Finish(GstElement* pipe)
{
    gst_element_set_state(pipe, GST_STATE_NULL);
    gst_object_unref(pipe);
}

void DecodeBare(const std::vector<uint8_t>& bytes, const char* line = "appsrc name=src ! decodebin ! fakesink sync=false")
{
    GstElement* pipe = PlayBytes(line, bytes);
    GstBus* bus = gst_element_get_bus(pipe);
    if (GstMessage* m = gst_bus_timed_pop_filtered(bus, 60 * GST_SECOND,
                                                   static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR)))
        gst_message_unref(m);
    gst_object_unref(bus);
    Finish(pipe);
}

// The CPU time of the whole process (the decoding threads included), in seconds: on a shared
// machine wall time measures the other load as much as the decode.
double ProcessSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The decodes in rounds (bench::Rounds), each timed by the process's CPU: each round gives
// the layer's ratio to the bare decode, and with a floor, that of a bare decode into what the
// layer delivers too; the medians are the figures.
template <class Layer, class Bare>
void LayerAgainstBare(benchmark::State& state, Layer layerDecode, Bare bareDecode,
                      const std::function<void()>& floorDecode = nullptr)
{
    bench::Rounds rounds(floorDecode ? 3 : 2);
    for (auto _ : state) {
        if (floorDecode)
            rounds.Take(ProcessSeconds, {layerDecode, bareDecode, floorDecode});
        else
            rounds.Take(ProcessSeconds, {layerDecode, bareDecode});
    }
    state.counters["layer_ms"] = rounds.Time(0).median * 1000;
    state.counters["bare_ms"] = rounds.Time(1).median * 1000;
    rounds.Counters(state, "ratio", 0, 1);
    if (floorDecode) {
        const bench::Spread floor = rounds.Ratio(2, 1);
        state.counters["floor_ratio"] = floor.median;
        state.counters["floor_ratio_low"] = floor.low;
        state.counters["floor_ratio_high"] = floor.high;
    }
}

void BM_DecodeMp3LayerAgainstBare(benchmark::State& state)
{
    const std::vector<uint8_t>& bytes = Mp3();
    if (bytes.empty()) {
        state.SkipWithError("no MP3 encoder");
        return;
    }
    if (GstElementFactory* mpg123 = gst_element_factory_find("mpg123audiodec")) {
        gst_object_unref(mpg123);
    } else {
        state.SkipWithError("no mpg123 decoder");
        return;
    }
    // The layer, the bare decode of the decoder it runs (the yardstick), decodebin bare (the
    // yardstick as the goal was set, when decodebin's choice was the layer's too) and the
    // decoder the layer runs bare into the player's samples.
    bench::Rounds rounds(4);
    for (auto _ : state) {
        rounds.Take(ProcessSeconds,
                    {[&] {
                         zvmedia::Pcm pcm;
                         benchmark::DoNotOptimize(zvmedia::DecodeSound(bytes.data(), bytes.size(), pcm));
                     },
                     [&] { DecodeBare(bytes, "appsrc name=src ! mpegaudioparse ! mpg123audiodec ! fakesink sync=false"); },
                     [&] { DecodeBare(bytes); },
                     [&] {
                         DecodeBare(bytes, "appsrc name=src ! mpegaudioparse ! mpg123audiodec ! audioconvert "
                                           "dithering=none ! audioresample ! "
                                           "audio/x-raw,format=S16LE,layout=interleaved,rate=44100,channels=2 ! "
                                           "fakesink sync=false");
                     }});
    }
    state.counters["layer_ms"] = rounds.Time(0).median * 1000;
    state.counters["bare_ms"] = rounds.Time(1).median * 1000;
    rounds.Counters(state, "decodebin_ratio", 0, 2);
    rounds.Counters(state, "floor_ratio", 3, 1);
    rounds.Counters(state, "ratio", 0, 1);
}
BENCHMARK(BM_DecodeMp3LayerAgainstBare)->Unit(benchmark::kMillisecond)->Iterations(bench::Times(30));

// One frame: the clock moves 30 ms and the output thread has fed every sink up to it.
// Arg 1: a voice plays; arg 0: it is held (an empty frame tick).
void BM_FrameWithVoice(benchmark::State& state)
{
    zvclock::ScopedManualClock clock(0);
    zvmedia::Voice voice(zvtest::MakeSound(zvtest::SoundKind::Wav, 2000));
    if (!voice.Prepare()) {
        state.SkipWithError("no sound");
        return;
    }
    voice.Start(0, zvmedia::Voice::kEndless);
    if (!state.range(0)) voice.Hold();
    for (auto _ : state) {
        clock.Advance(30);
        benchmark::DoNotOptimize(zvmedia::SyncOutput());
    }
}
BENCHMARK(BM_FrameWithVoice)->Arg(0)->Arg(1)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);

constexpr int kMovieWidth = 640, kMovieHeight = 480;
constexpr int kMovieFrames = 100;

const std::vector<uint8_t>& Mpeg1()
{
    static std::vector<uint8_t> bytes =
        zvtest::MakeMovie(zvtest::MovieKind::Mpeg1, kMovieFrames, false, kMovieWidth, kMovieHeight);
    return bytes;
}

// Every frame into 32-bit pixels, as the layer delivers them.
// The bare pipeline; with a surface, each frame copied into it (the floor of a decode that
// converts every frame ahead).
int DecodeMovieBare(const std::vector<uint8_t>& bytes, std::vector<uint8_t>* surface = nullptr)
{
    GstElement* pipe = PlayBytes(
        "appsrc name=src ! decodebin ! videoconvert ! video/x-raw,format=BGRx ! appsink name=sink sync=false", bytes);
    GstElement* sink = gst_bin_get_by_name(GST_BIN(pipe), "sink");
    int frames = 0;
    while (GstSample* sample = gst_app_sink_try_pull_sample(GST_APP_SINK(sink), 10 * GST_SECOND)) {
        ++frames;
        GstMapInfo map;
        GstBuffer* buffer = gst_sample_get_buffer(sample);
        if (surface && buffer && gst_buffer_map(buffer, &map, GST_MAP_READ)) {
            std::memcpy(surface->data(), map.data, std::min(surface->size(), static_cast<size_t>(map.size)));
            gst_buffer_unmap(buffer, &map);
        }
        gst_sample_unref(sample);
    }
    gst_object_unref(sink);
    Finish(pipe);
    return frames;
}

// The layer asked for each frame's time in turn, into a surface's pixels.
void DecodeMovieLayer(const std::vector<uint8_t>& bytes, std::vector<uint8_t>& surface)
{
    IStream* stream = SHCreateMemStream(bytes.data(), static_cast<UINT>(bytes.size()));
    zvmedia::MovieDecoder decoder;
    if (decoder.Open(stream)) {
        for (uint64_t ms = 0; decoder.FrameAt(ms, surface.data(), kMovieWidth * 4) == zvmedia::MovieDecoder::Result::Frame;
             ms += zvtest::kMovieFrameMs) {
        }
    }
    stream->Release();
}

void BM_DecodeMovieLayerAgainstBare(benchmark::State& state)
{
    const std::vector<uint8_t>& bytes = Mpeg1();
    if (bytes.empty()) {
        state.SkipWithError("no MPEG-1 encoder");
        return;
    }
    std::vector<uint8_t> surface(static_cast<size_t>(kMovieWidth) * kMovieHeight * 4);
    LayerAgainstBare(
        state, [&] { DecodeMovieLayer(bytes, surface); }, [&] { benchmark::DoNotOptimize(DecodeMovieBare(bytes)); },
        [&] { benchmark::DoNotOptimize(DecodeMovieBare(bytes, &surface)); });
}
BENCHMARK(BM_DecodeMovieLayerAgainstBare)->Unit(benchmark::kMillisecond)->Iterations(bench::Times(15));

// The movie object's present: COLORONCOLOR StretchBlt of its 32-bit surface onto the back
// buffer at the same size; against the player's plain copy of a frame of that size. Every
// side's pixels are written first, as a decoded frame and a drawn page are: memory never
// written reads as the system's one page of zeros, which no frame of a movie is. The row as
// it stood, on such memory, is taken beside it.
struct PresentSides {
    bench::BackBuffer back{kMovieWidth, kMovieHeight}, surface{kMovieWidth, kMovieHeight};
    PLWinBmp from, to;
    double present = 1e9, copy = 1e9;

    explicit PresentSides(bool written)
    {
        from.Create(kMovieWidth, kMovieHeight, 32, FALSE);
        to.Create(kMovieWidth, kMovieHeight, 32, FALSE);
        SetStretchBltMode(back.dc, COLORONCOLOR);
        if (!written) return;
        back.Clear();
        surface.Clear();
        for (PLWinBmp* bmp : {&from, &to})
            for (int y = 0; y < kMovieHeight; ++y)
                std::memset(bmp->GetLineArray()[y], 0xFF, static_cast<size_t>(kMovieWidth) * 4);
    }
    void Round()
    {
        const double t0 = ProcessSeconds();
        StretchBlt(back.dc, 0, 0, kMovieWidth, kMovieHeight, surface.dc, 0, 0, kMovieWidth, kMovieHeight, SRCCOPY);
        const double t1 = ProcessSeconds();
        BlitBitmap(&to, 0, 0, &from, nullptr, FALSE, 0, nullptr, 0);
        const double t2 = ProcessSeconds();
        benchmark::ClobberMemory();
        present = std::min(present, t1 - t0);
        copy = std::min(copy, t2 - t1);
    }
    double Ratio() const { return copy > 0 ? present / copy : 0; }
};

void BM_PresentMovieFrameAgainstCopy(benchmark::State& state)
{
    PresentSides written(true), unwritten(false);
    for (auto _ : state) {
        written.Round();
        unwritten.Round();
    }
    state.counters["present_us"] = written.present * 1e6;
    state.counters["copy_us"] = written.copy * 1e6;
    state.counters["ratio"] = written.Ratio();
    state.counters["unwritten_ratio"] = unwritten.Ratio();
}
BENCHMARK(BM_PresentMovieFrameAgainstCopy)->Unit(benchmark::kMicrosecond)->Iterations(bench::Times(200));

// Prints the figures the benchmark exists for, as its last lines.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            if (r.run_type != Run::RT_Iteration) continue;
            const std::string name = r.benchmark_name();
            for (const auto& [counter, value] : r.counters) counters_[name.substr(0, name.find('/'))][counter] = value.value;
            if (name.rfind("BM_FrameWithVoice/", 0) == 0)
                frame_[name.find("/1/") != std::string::npos] = r.GetAdjustedCPUTime();
        }
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        static const struct {
            const char* benchmark;
            const char* counter;
            const char* line;
            const char* after;
        } kLines[] = {
            {"BM_DecodeMp3LayerAgainstBare", "ratio",
             "ratio layer / bare mpg123 (the decoder the layer runs), CPU time of a 60 s MP3", "goal: at most 1.2"},
            {"BM_DecodeMp3LayerAgainstBare", "decodebin_ratio",
             "beside it, the line as it was set: ratio layer / bare decodebin (libav's decoder, its first choice)",
             "goal: at most 1.2"},
            {"BM_DecodeMp3LayerAgainstBare", "floor_ratio",
             "of it, mpg123 bare into the player's 16-bit stereo at 44100 Hz / bare mpg123",
             "the floor of any decode into the player's samples"},
            {"BM_DecodeMovieLayerAgainstBare", "ratio", "ratio layer / bare decodebin, CPU time of a 640x480 MPEG-1 movie",
             "goal: at most 1.2"},
            {"BM_DecodeMovieLayerAgainstBare", "floor_ratio",
             "beside it, a bare decodebin copying each frame into a surface / bare decodebin",
             "the floor of a decode that converts every frame ahead"},
            {"BM_PresentMovieFrameAgainstCopy", "ratio", "ratio presenting a movie frame / a full-frame copy",
             "goal: at most 1.5"},
            {"BM_PresentMovieFrameAgainstCopy", "unwritten_ratio",
             "beside it, the line as it stood, every side's pixels never written (the system's page of zeros)",
             "no goal: no frame of a movie is such memory"},
        };
        // The goal leaves the layer a fifth over a pipeline that delivers nothing; the floor
        // beside it is the decode the layer runs, bare (a movie's: copying each frame, which
        // the layer converts straight into its surface instead).
        for (const auto& l : kLines) {
            const auto b = counters_.find(l.benchmark);
            if (b == counters_.end()) continue;
            const auto& c = b->second;
            const auto value = c.find(l.counter);
            if (value == c.end() || value->second <= 0) continue;
            const auto low = c.find(std::string(l.counter) + "_low"), high = c.find(std::string(l.counter) + "_high");
            const auto rounds = c.find("rounds");
            if (low != c.end() && high != c.end() && rounds != c.end())
                std::printf("%s: %.3f (median of %.0f rounds, each %.3f-%.3f; %s)\n", l.line, value->second,
                            rounds->second, low->second, high->second, l.after);
            else
                std::printf("%s: %.3f (%s)\n", l.line, value->second, l.after);
        }
        if (frame_.size() == 2)
            std::printf("CPU per 30 ms frame with a voice playing: %.1f us more than an empty frame (goal: at most "
                        "100 us)\n",
                        frame_[true] - frame_[false]);
    }

private:
    std::map<std::string, std::map<std::string, double>> counters_;  // by benchmark, then counter
    std::map<bool, double> frame_;                                    // microseconds, by whether the voice plays
};

}  // namespace

int main(int argc, char** argv)
{
    gst_init(nullptr, nullptr);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
