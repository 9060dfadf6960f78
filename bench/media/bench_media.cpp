// The media layer's costs: decoding a 60-second MP3 through the layer against a bare
// decodebin ! fakesink pipeline in the same run (goal: a ratio of at most 1.2), and the
// process's CPU per 30 ms frame with a voice playing against a frame with none playing
// (goal: at most 0.1 ms more).
#include <benchmark/benchmark.h>
#include <gst/app/gstappsrc.h>
#include <gst/gst.h>

#include <algorithm>
#include <chrono>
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

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Both decodes in each iteration, so that the ratio compares like with like; the fastest
// of each is kept, the figure least disturbed by other load on the machine.
void BM_DecodeMp3LayerAgainstBare(benchmark::State& state)
{
    const std::vector<uint8_t>& bytes = Mp3();
    if (bytes.empty()) {
        state.SkipWithError("no MP3 encoder");
        return;
    }
    double layer = 1e9, bare = 1e9;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        zvmedia::Pcm pcm;
        benchmark::DoNotOptimize(zvmedia::DecodeSound(bytes.data(), bytes.size(), pcm));
        auto t1 = std::chrono::steady_clock::now();
        DecodeBare(bytes);
        auto t2 = std::chrono::steady_clock::now();
        layer = std::min(layer, Seconds(t1 - t0));
        bare = std::min(bare, Seconds(t2 - t1));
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

int main(int argc, char** argv)
{
    gst_init(nullptr, nullptr);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
