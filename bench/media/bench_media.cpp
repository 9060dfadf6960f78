// The media layer's costs: decoding a 60-second MP3 through the layer against a bare
// decodebin ! fakesink pipeline in the same run (goal: a ratio of at most 1.2), and the
// process's CPU per 30 ms frame with a voice playing against a frame with none playing
// (goal: at most 0.1 ms more).
#include <benchmark/benchmark.h>
#include <gst/app/gstappsrc.h>
#include <gst/gst.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <map>
#include <string>
#include <memory>

#include "platform/media/audioout.h"
#include "platform/media/decoder.h"
#include "platform/media/voice.h"
#include "platform/win/clock.h"
#include "tests/platform/media/media_fixture.h"

namespace {

const std::vector<uint8_t>& Mp3()
{
    static std::vector<uint8_t> bytes = zvtest::MakeSound(zvtest::SoundKind::Mp3, 60000);
    return bytes;
}

void DecodeBare(const std::vector<uint8_t>& bytes)
{
    GstElement* pipe = gst_parse_launch("appsrc name=src ! decodebin ! fakesink sync=false", nullptr);
    GstElement* src = gst_bin_get_by_name(GST_BIN(pipe), "src");
    g_object_set(src, "format", GST_FORMAT_BYTES, nullptr);
    gst_app_src_set_size(GST_APP_SRC(src), static_cast<gint64>(bytes.size()));
    gst_app_src_push_buffer(GST_APP_SRC(src),
                            gst_buffer_new_wrapped_full(GST_MEMORY_FLAG_READONLY, const_cast<uint8_t*>(bytes.data()),
                                                        bytes.size(), 0, bytes.size(), nullptr, nullptr));
    gst_app_src_end_of_stream(GST_APP_SRC(src));
    gst_element_set_state(pipe, GST_STATE_PLAYING);
    GstBus* bus = gst_element_get_bus(pipe);
    if (GstMessage* m = gst_bus_timed_pop_filtered(bus, 60 * GST_SECOND,
                                                   static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR)))
        gst_message_unref(m);
    gst_object_unref(bus);
    gst_element_set_state(pipe, GST_STATE_NULL);
    gst_object_unref(src);
    gst_object_unref(pipe);
}

// The CPU time of the whole process (the decoding threads included), in seconds: on a shared
// machine wall time measures the other load as much as the decode.
double ProcessSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Both decodes in each iteration, so that the ratio compares like with like; the least of
// each is kept.
void BM_DecodeMp3LayerAgainstBare(benchmark::State& state)
{
    const std::vector<uint8_t>& bytes = Mp3();
    if (bytes.empty()) {
        state.SkipWithError("no MP3 encoder");
        return;
    }
    double layer = 1e9, bare = 1e9;
    for (auto _ : state) {
        const double t0 = ProcessSeconds();
        zvmedia::Pcm pcm;
        benchmark::DoNotOptimize(zvmedia::DecodeSound(bytes.data(), bytes.size(), pcm));
        const double t1 = ProcessSeconds();
        DecodeBare(bytes);
        const double t2 = ProcessSeconds();
        layer = std::min(layer, t1 - t0);
        bare = std::min(bare, t2 - t1);
    }
    state.counters["layer_ms"] = layer * 1000;
    state.counters["bare_ms"] = bare * 1000;
    state.counters["ratio"] = bare > 0 ? layer / bare : 0;
}
BENCHMARK(BM_DecodeMp3LayerAgainstBare)->Unit(benchmark::kMillisecond)->Iterations(10);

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

}  // namespace

// Prints the two figures the benchmark exists for, as its last lines.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            if (r.run_type != Run::RT_Iteration) continue;
            const std::string name = r.benchmark_name();
            if (name.rfind("BM_DecodeMp3LayerAgainstBare", 0) == 0) {
                const auto ratio = r.counters.find("ratio");
                if (ratio != r.counters.end()) decodeRatio_ = ratio->second.value;
            } else if (name.rfind("BM_FrameWithVoice/", 0) == 0) {
                frame_[name.find("/1/") != std::string::npos] = r.GetAdjustedCPUTime();
            }
        }
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        if (decodeRatio_ > 0)
            std::printf("ratio layer / bare decodebin, CPU time of a 60 s MP3: %.3f (goal: at most 1.2)\n",
                        decodeRatio_);
        if (frame_.size() == 2)
            std::printf("CPU per 30 ms frame with a voice playing: %.1f us more than an empty frame (goal: at most "
                        "100 us)\n",
                        frame_[true] - frame_[false]);
    }

private:
    double decodeRatio_ = 0;
    std::map<bool, double> frame_;  // microseconds, by whether the voice plays
};

int main(int argc, char** argv)
{
    gst_init(nullptr, nullptr);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
