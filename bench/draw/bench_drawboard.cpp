// A drawing board's 20,000 lines, each up to the board's size, drawn as the board draws them
// onto its canvas (a board-sized transparent bitmap: one path and one DrawPath a line,
// high-quality smoothing) and the canvas then shown on an 800 by 600 back buffer, through
// the GDI+ layer; and in the same run the same lines with bare QPainter calls. Prints the
// CPU time of each, the process's (Qt's helper threads included), and their ratio.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include "bench/backbuffer.h"
#include "bench/brief.h"
#include "bench/cputime_reporter.h"
#include "platform/gdiplus/gdiplus.h"

namespace {

const int kWidth = 800;
const int kHeight = 600;

struct Line {
    float x1, y1, x2, y2;
};

const std::vector<Line>& Lines()
{
    static const std::vector<Line> lines = [] {
        std::vector<Line> out;
        unsigned seed = 12345;
        auto next = [&seed](int n) {
            seed = seed * 1103515245u + 12345u;
            return static_cast<float>((seed >> 16) % static_cast<unsigned>(n));
        };
        const int count = static_cast<int>(bench::Size(20000, 200));
        for (int i = 0; i < count; ++i) out.push_back(Line{next(kWidth), next(kHeight), next(kWidth), next(kHeight)});
        return out;
    }();
    return lines;
}

void BM_BoardThroughLayer(benchmark::State& state)
{
    using namespace Gdiplus;
    bench::BackBuffer buffer(kWidth, kHeight);
    Pen pen(Color(255, 0, 0, 128), 1.0f);
    for (auto _ : state) {
        buffer.Clear();
        Bitmap canvas(kWidth, kHeight, PixelFormat32bppPARGB);
        {
            Graphics graphics(&canvas);
            graphics.SetSmoothingMode(SmoothingModeHighQuality);
            for (const Line& l : Lines()) {
                GraphicsPath path;
                path.AddLine(l.x1, l.y1, l.x2, l.y2);
                graphics.DrawPath(&pen, &path);
            }
        }
        Graphics shown(buffer.dc);
        shown.SetSmoothingMode(SmoothingModeHighQuality);
        shown.SetInterpolationMode(InterpolationModeNearestNeighbor);
        shown.DrawImage(&canvas, 0, 0);
    }
    state.counters["lines"] = static_cast<double>(Lines().size());
}
BENCHMARK(BM_BoardThroughLayer)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->MinTime(bench::Seconds(2.0));

void BM_BareQPainter(benchmark::State& state)
{
    QImage buffer(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    const QPen pen(QColor(0, 0, 128), 1.0);
    for (auto _ : state) {
        buffer.fill(0xFFFFFFFFu);
        QImage canvas(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
        canvas.fill(0);
        {
            QPainter p(&canvas);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(pen);
            for (const Line& l : Lines()) p.drawLine(QPointF(l.x1, l.y1), QPointF(l.x2, l.y2));
        }
        QPainter shown(&buffer);
        shown.drawImage(0, 0, canvas);
    }
    state.counters["lines"] = static_cast<double>(Lines().size());
}
BENCHMARK(BM_BareQPainter)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->MinTime(bench::Seconds(2.0));

}  // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);
    return bench::RunWithRatios(
        argc, argv, {{"BM_BoardThroughLayer", "BM_BareQPainter", "board through the layer / bare QPainter", "at most 1.5"}});
}
