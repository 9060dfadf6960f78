// Cost of the frame loop when nothing changes: one idle frame of an 800 by 600 view (the
// multimedia tick wakes the present thread, its present request is served, the frame tick
// composes a page that draws nothing), measured as CPU time of the whole process, against
// one full-view BitBlt of the back buffer to the window in the same run. The ratio is taken
// in rounds of a number of each (bench/rounds.h). Goal: the idle frame costs at most 1.5
// times the copy.
#include <cstdio>
#include <map>
#include <set>
#include <string>

#include <benchmark/benchmark.h>

#include "bench/brief.h"
#include "bench/frame_driver.h"
#include "bench/rounds.h"
#include "platform/gdi/gdi.h"
#include "platform/ui/application.h"
#include "platform/ui/paint.h"

namespace {

const int kWidth = 800;
const int kHeight = 600;

struct Fixture {
    std::unique_ptr<zvclock::ScopedManualClock> clock;
    bench::IdleControl* control = nullptr;

    Fixture()
    {
        gdi::PrepareFontMap();
        static zvui::Application* app = new zvui::Application;
        (void)app;
        clock = std::make_unique<zvclock::ScopedManualClock>(0);
        control = new bench::IdleControl;
        if (!control->Create(kWidth, kHeight)) {
            std::fprintf(stderr, "bench_frame: the control window could not be created\n");
            std::exit(1);
        }
        zvui::PumpMessages();
    }
};

Fixture& F()
{
    static Fixture* f = new Fixture;
    return *f;
}

void BM_IdleFrame(benchmark::State& state)
{
    Fixture& f = F();
    for (auto _ : state) bench::FrameStep(f.clock->clock());
}
BENCHMARK(BM_IdleFrame)->MeasureProcessCPUTime()->UseRealTime();

void BM_FullViewBitBlt(benchmark::State& state)
{
    Fixture& f = F();
    HWND hwnd = f.control->GetSafeHwnd();
    HDC back = f.control->GetBackDC();
    HDC dc = GetDC(hwnd);
    for (auto _ : state) BitBlt(dc, 0, 0, kWidth, kHeight, back, 0, 0, SRCCOPY);
    ReleaseDC(hwnd, dc);
}
BENCHMARK(BM_FullViewBitBlt)->MeasureProcessCPUTime()->UseRealTime();

// Idle frames against full-view copies in rounds of kEach of each (a shared machine's drift
// weighs on both alike). One benchmark after the other the ratio read 1.23 and 1.51 in two
// full runs of every benchmark, the second beside other load.
void BM_IdleFrameAgainstBitBlt(benchmark::State& state)
{
    Fixture& f = F();
    HWND hwnd = f.control->GetSafeHwnd();
    HDC back = f.control->GetBackDC();
    HDC dc = GetDC(hwnd);
    const int kEach = 200;
    auto frames = [&] {
        for (int i = 0; i < kEach; ++i) bench::FrameStep(f.clock->clock());
    };
    auto copies = [&] {
        for (int i = 0; i < kEach; ++i) BitBlt(dc, 0, 0, kWidth, kHeight, back, 0, 0, SRCCOPY);
    };
    bench::Rounds rounds(2);
    for (auto _ : state) rounds.Take(bench::ProcessSeconds, {frames, copies});
    ReleaseDC(hwnd, dc);
    rounds.Counters(state, "frame_over_blit", 0, 1);
}
BENCHMARK(BM_IdleFrameAgainstBitBlt)->Unit(benchmark::kMillisecond)->Iterations(bench::Times(40));

// Keeps the CPU time per iteration of each benchmark for the ratio at the end: the median
// when repetitions are asked for, else the one run.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> cpu;
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs) {
            const std::string& name = r.run_name.function_name;
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median")
                cpu[name] = r.GetAdjustedCPUTime();
            else if (r.run_type == Run::RT_Iteration && r.iterations > 0 && !medians_.count(name))
                cpu[name] = r.GetAdjustedCPUTime();
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median") medians_.insert(name);
        }
        ConsoleReporter::ReportRuns(runs);
    }

private:
    std::set<std::string> medians_;
};

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    bench::RoundsReporter<RatioReporter> reporter(
        {{"BM_IdleFrameAgainstBitBlt", "frame_over_blit", "idle frame / full-view BitBlt (CPU time)", "at most 1.5"}});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto frame = reporter.cpu.find("BM_IdleFrame");
    auto blit = reporter.cpu.find("BM_FullViewBitBlt");
    if (frame != reporter.cpu.end() && blit != reporter.cpu.end() && blit->second > 0)
        std::printf("idle frame / full-view BitBlt, one benchmark after the other: %.2f (reported)\n",
                    frame->second / blit->second);
    F().control->Close(OLECLOSE_NOSAVE);
    F().control->Release();
    benchmark::Shutdown();
    return 0;
}
