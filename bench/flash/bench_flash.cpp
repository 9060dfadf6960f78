// Draws a frame of a SWF movie of 500 gradient-filled curved shapes (circles of four
// curves, each with a linear or radial gradient) at 800 by 600 through the SWF player,
// and in the same run the same paths with bare QPainter calls; prints the CPU time of a
// frame of each and their ratio, in the painting thread's CPU time (the figure as it was
// set) and in the whole process's beside it: Qt's painter fills large spans of gradients
// and textures on threads of its own, which the painting thread's time leaves uncounted.
// Also makes and frees a movie's script machine (of a version 8 movie, and of a version 6
// one), as each movie of a page does, and prints what one takes.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <vector>

#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include "bench/backbuffer.h"
#include "bench/brief.h"
#include "bench/cputime_reporter.h"
#include "platform/flash/avm_vm.h"
#include "platform/flash/swf.h"
#include "platform/flash/swfplayer.h"
#include "tests/platform/flash/swfwriter.h"

namespace {

const int kWidth = 800;
const int kHeight = 600;
const int kShapes = 500;

struct Blob {
    int x, y, r;  // twips
    bool radial;
    uint32_t c1, c2;
};

std::vector<Blob> MakeBlobs()
{
    std::vector<Blob> out;
    unsigned seed = 12345;
    auto next = [&seed](int n) {
        seed = seed * 1103515245u + 12345u;
        return static_cast<int>((seed >> 16) % static_cast<unsigned>(n));
    };
    for (int i = 0; i < kShapes; ++i) {
        int r = (10 + next(40)) * 20;
        out.push_back(Blob{next(kWidth) * 20, next(kHeight) * 20, r, i % 2 == 0,
                           0xFF000000u | static_cast<uint32_t>(next(0xFFFFFF)),
                           0x80000000u | static_cast<uint32_t>(next(0xFFFFFF))});
    }
    return out;
}

const std::vector<Blob>& Blobs()
{
    static const std::vector<Blob> blobs = MakeBlobs();
    return blobs;
}

std::shared_ptr<flash::Movie> MakeMovie()
{
    swftest::Movie m;
    m.width = kWidth * 20, m.height = kHeight * 20;
    m.Background(0xFFFFFFFF);
    uint16_t id = 1;
    for (const Blob& b : Blobs()) {
        swftest::ShapeBuilder s;
        s.Style(0, 1, 0, true, b.x + b.r, b.y);
        s.Curve(0, b.r, -b.r, 0), s.Curve(-b.r, 0, 0, -b.r), s.Curve(0, -b.r, b.r, 0), s.Curve(b.r, 0, 0, b.r);
        s.End();
        double scale = b.r / 16384.0;
        m.Shape(id, {swftest::Fill::Gradient(b.radial ? 0x12 : 0x10, {{0, b.c1}, {255, b.c2}}, scale, b.x, b.y)}, {},
                s);
        m.Place(id, id);
        ++id;
    }
    m.ShowFrame();
    auto bytes = m.Bytes();
    return flash::ReadMovie(bytes.data(), bytes.size(), nullptr);
}

void SwfPlayerFrames(benchmark::State& state)
{
    bench::BackBuffer buffer(kWidth, kHeight);
    flash::Player player(MakeMovie());
    for (auto _ : state) player.Draw(buffer.dc, RECT{0, 0, kWidth, kHeight}, false);
    state.counters["shapes"] = kShapes;
}
void BM_SwfPlayer(benchmark::State& state) { SwfPlayerFrames(state); }
BENCHMARK(BM_SwfPlayer)->Unit(benchmark::kMillisecond)->MinTime(bench::Seconds(2.0));
void BM_SwfPlayerProcess(benchmark::State& state) { SwfPlayerFrames(state); }
BENCHMARK(BM_SwfPlayerProcess)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond)->MinTime(bench::Seconds(2.0));

void BareQPainterFrames(benchmark::State& state)
{
    QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        image.fill(0xFFFFFFFFu);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(0.05, 0.05);
        for (const Blob& b : Blobs()) {
            QPainterPath path;
            const qreal k = 2.0 / 3.0;
            QPointF c(b.x, b.y);
            QPointF pts[4] = {c + QPointF(b.r, 0), c + QPointF(0, b.r), c + QPointF(-b.r, 0), c + QPointF(0, -b.r)};
            QPointF ctl[4] = {c + QPointF(b.r, b.r), c + QPointF(-b.r, b.r), c + QPointF(-b.r, -b.r),
                              c + QPointF(b.r, -b.r)};
            path.moveTo(pts[0]);
            for (int i = 0; i < 4; ++i) {
                QPointF a = pts[i], e = pts[(i + 1) % 4], q = ctl[i];
                path.cubicTo(a + k * (q - a), e + k * (q - e), e);
            }
            path.closeSubpath();
            QGradientStops stops{{0, QColor::fromRgba(b.c1)}, {1, QColor::fromRgba(b.c2)}};
            QBrush brush;
            if (b.radial) {
                QRadialGradient g(c, b.r);
                g.setStops(stops);
                brush = QBrush(g);
            } else {
                QLinearGradient g(c - QPointF(b.r, 0), c + QPointF(b.r, 0));
                g.setStops(stops);
                brush = QBrush(g);
            }
            p.fillPath(path, brush);
        }
    }
    state.counters["shapes"] = kShapes;
}
void BM_BareQPainter(benchmark::State& state) { BareQPainterFrames(state); }
BENCHMARK(BM_BareQPainter)->Unit(benchmark::kMillisecond)->MinTime(bench::Seconds(2.0));
void BM_BareQPainterProcess(benchmark::State& state) { BareQPainterFrames(state); }
BENCHMARK(BM_BareQPainterProcess)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond)->MinTime(bench::Seconds(2.0));

// A movie's script machine made and freed, with its global object and built-in classes.
void BM_ScriptMachine(benchmark::State& state)
{
    const int version = static_cast<int>(state.range(0));
    for (auto _ : state) {
        flash::avm::Vm vm(version, nullptr);
        benchmark::DoNotOptimize(vm.global);
    }
}
BENCHMARK(BM_ScriptMachine)->Arg(8)->Arg(6)->Unit(benchmark::kMicrosecond)->MinTime(bench::Seconds(1.0));

class RatioReporter : public bench::CpuTimeReporter {
public:
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        static const struct {
            const char* player;
            const char* bare;
            const char* clock;
        } kClocks[] = {{"BM_SwfPlayer", "BM_BareQPainter", "the painting thread's CPU"},
                       {"BM_SwfPlayerProcess", "BM_BareQPainterProcess", "the whole process's CPU"}};
        for (const auto& k : kClocks) {
            const auto swf = times_.find(k.player), bare = times_.find(k.bare);
            if (swf == times_.end() || bare == times_.end() || bare->second <= 0) continue;
            printf("a frame of %d gradient shapes, %s: player %.2f ms, bare QPainter %.2f ms\n", kShapes, k.clock,
                   swf->second, bare->second);
            printf("ratio player / bare QPainter, %s: %.3f (goal: at most 1.5)\n", k.clock, swf->second / bare->second);
        }
        const auto machine = machines_.find(8), machine6 = machines_.find(6);
        if (machine != machines_.end() && machine6 != machines_.end())
            printf("a script machine made and freed: %.1f us (of a version 6 movie: %.1f us)\n", machine->second,
                   machine6->second);
    }
    void ReportRuns(const std::vector<Run>& runs) override
    {
        CpuTimeReporter::ReportRuns(runs);
        // The machine's runs by their version (the benchmark's argument).
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration && r.run_name.function_name == "BM_ScriptMachine")
                machines_[std::atoi(r.run_name.args.c_str())] = r.GetAdjustedCPUTime();
    }

private:
    std::map<int, double> machines_;  // microseconds by the movie's version
};

}  // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
