// Draws 1,000 vessel-like figures (lines, arcs and a Bezier lip; a liquid that is the
// vessel's region intersected with a turned band; filled, then outlined, anti-aliased) into
// an 800 by 600 back buffer through the GDI+ layer, and in the same run the same figures
// with bare QPainter calls; prints the CPU time of a frame of each and their ratio (CPU
// time, as shared machines make wall time noisy).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include "bench/backbuffer.h"
#include "bench/brief.h"
#include "bench/cputime_reporter.h"
#include "platform/gdiplus/gdiplus.h"

namespace {

const int kWidth = 800;
const int kHeight = 600;
const int kVessels = 1000;

// One vessel: its rectangle, rotation and liquid level, spread over the buffer.
struct Vessel {
    float x, y, w, h, angle, level;
};

std::vector<Vessel> MakeVessels()
{
    std::vector<Vessel> out;
    unsigned seed = 12345;
    auto next = [&seed](int n) {
        seed = seed * 1103515245u + 12345u;
        return static_cast<int>((seed >> 16) % static_cast<unsigned>(n));
    };
    for (int i = 0; i < kVessels; ++i) {
        const float w = 24.0f + next(24), h = 40.0f + next(30);
        out.push_back(Vessel{static_cast<float>(next(kWidth - 80)), static_cast<float>(next(kHeight - 90)), w, h,
                             static_cast<float>(next(91) - 45), h * (0.2f + next(60) / 100.0f)});
    }
    return out;
}

const std::vector<Vessel>& Vessels()
{
    static const std::vector<Vessel> vessels = MakeVessels();
    return vessels;
}

void DrawVesselGdiplus(HDC dc, const Vessel& v)
{
    using namespace Gdiplus;
    // As a chemistry picture draws itself each frame: every object made and dropped.
    Graphics g(dc);
    Pen pen(Color(255, 0, 0, 128), 2.0f);
    SolidBrush liquid(Color(128, 0, 160, 255));
    const float r = v.w * 0.2f;
    GraphicsPath vessel(FillModeAlternate);
    vessel.AddBezier(v.x - 4, v.y, v.x - 2, v.y + 1, v.x, v.y + 3, v.x, v.y + 6);
    vessel.AddLine(v.x, v.y + 6, v.x, v.y + v.h - r);
    vessel.AddArc(v.x, v.y + v.h - 2 * r, 2 * r, 2 * r, 180.0f, -90.0f);
    vessel.AddLine(v.x + r, v.y + v.h, v.x + v.w - r, v.y + v.h);
    vessel.AddArc(v.x + v.w - 2 * r, v.y + v.h - 2 * r, 2 * r, 2 * r, 90.0f, -90.0f);
    vessel.AddLine(v.x + v.w, v.y + v.h - r, v.x + v.w, v.y + 6);
    vessel.AddBezier(v.x + v.w, v.y + 6, v.x + v.w, v.y + 3, v.x + v.w + 2, v.y + 1, v.x + v.w + 4, v.y);
    vessel.CloseFigure();
    pen.SetLineJoin(LineJoinRound);

    // The liquid band, turned back so that its surface stays level on the screen.
    const float cx = v.x + v.w / 2, cy = v.y + v.h / 2;
    const Point sy(static_cast<INT>(cx), static_cast<INT>(v.y + v.h - v.level));
    Point band[4] = {Point(sy.X - 100, sy.Y), Point(sy.X + 100, sy.Y), Point(sy.X + 100, sy.Y + 120),
                     Point(sy.X - 100, sy.Y + 120)};
    Matrix back;
    back.Translate(static_cast<REAL>(-sy.X), static_cast<REAL>(-sy.Y), MatrixOrderAppend);
    back.Rotate(360 - v.angle, MatrixOrderAppend);
    back.Translate(static_cast<REAL>(sy.X), static_cast<REAL>(sy.Y), MatrixOrderAppend);
    back.TransformPoints(band, 4);
    GraphicsPath bandPath;
    bandPath.AddPolygon(band, 4);
    Region level(&bandPath);
    Region body(&vessel);
    body.Intersect(&level);

    Matrix m;
    m.Translate(-cx, -cy, MatrixOrderAppend);
    m.Rotate(v.angle, MatrixOrderAppend);
    m.Translate(cx, cy, MatrixOrderAppend);
    g.SetTransform(&m);
    g.SetSmoothingMode(SmoothingModeHighQuality);
    g.FillRegion(&liquid, &body);
    g.DrawPath(&pen, &vessel);
}

void DrawVesselQt(QPainter& p, const Vessel& v)
{
    const qreal r = v.w * 0.2;
    QPainterPath vessel;
    vessel.moveTo(v.x - 4, v.y);
    vessel.cubicTo(v.x - 2, v.y + 1, v.x, v.y + 3, v.x, v.y + 6);
    vessel.lineTo(v.x, v.y + v.h - r);
    vessel.arcTo(QRectF(v.x, v.y + v.h - 2 * r, 2 * r, 2 * r), 180, 90);
    vessel.lineTo(v.x + v.w - r, v.y + v.h);
    vessel.arcTo(QRectF(v.x + v.w - 2 * r, v.y + v.h - 2 * r, 2 * r, 2 * r), 270, 90);
    vessel.lineTo(v.x + v.w, v.y + 6);
    vessel.cubicTo(v.x + v.w, v.y + 3, v.x + v.w + 2, v.y + 1, v.x + v.w + 4, v.y);
    vessel.closeSubpath();

    const qreal cx = v.x + v.w / 2, cy = v.y + v.h / 2;
    const QPointF sy(std::trunc(cx), std::trunc(v.y + v.h - v.level));
    QTransform back;
    back.translate(sy.x(), sy.y());
    back.rotate(360 - v.angle);
    back.translate(-sy.x(), -sy.y());
    QPainterPath band;
    band.addPolygon(back.map(QPolygonF(QRectF(sy.x() - 100, sy.y(), 200, 120))));
    const QPainterPath liquid = vessel.intersected(band);

    QTransform t;
    t.translate(cx, cy);
    t.rotate(v.angle);
    t.translate(-cx, -cy);
    p.setTransform(t);
    p.fillPath(liquid, QColor(0, 160, 255, 128));
    QPen pen(QColor(0, 0, 128), 2.0);
    pen.setJoinStyle(Qt::RoundJoin);
    p.strokePath(vessel, pen);
}

void BM_GdiplusLayer(benchmark::State& state)
{
    bench::BackBuffer buffer(kWidth, kHeight);
    for (auto _ : state) {
        buffer.Clear();
        for (const Vessel& v : Vessels()) DrawVesselGdiplus(buffer.dc, v);
    }
    state.counters["vessels"] = kVessels;
}
BENCHMARK(BM_GdiplusLayer)->Unit(benchmark::kMillisecond)->MinTime(bench::Seconds(2.0));

// Bare QPainter on Qt's fastest image format, and on the back buffer's own format
// (straight alpha, which Qt converts pixel by pixel).
void BareQPainter(benchmark::State& state, QImage::Format format)
{
    QImage image(kWidth, kHeight, format);
    for (auto _ : state) {
        image.fill(0xFFFFFFFFu);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        for (const Vessel& v : Vessels()) DrawVesselQt(p, v);
    }
    state.counters["vessels"] = kVessels;
}

void BM_BareQPainter(benchmark::State& state) { BareQPainter(state, QImage::Format_ARGB32_Premultiplied); }
BENCHMARK(BM_BareQPainter)->Unit(benchmark::kMillisecond)->MinTime(bench::Seconds(2.0));

void BM_BareQPainterStraightAlpha(benchmark::State& state) { BareQPainter(state, QImage::Format_ARGB32); }
BENCHMARK(BM_BareQPainterStraightAlpha)->Unit(benchmark::kMillisecond)->MinTime(bench::Seconds(2.0));

class RatioReporter : public bench::CpuTimeReporter {
public:
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        const auto layer = times_.find("BM_GdiplusLayer"), bare = times_.find("BM_BareQPainter");
        if (layer != times_.end() && bare != times_.end() && bare->second > 0) {
            printf("CPU time of a frame of %d vessels: layer %.2f ms, bare QPainter %.2f ms (goal: well inside 30 ms)\n",
                   kVessels, layer->second, bare->second);
            printf("ratio layer / bare QPainter: %.3f (goal: at most 1.5)\n", layer->second / bare->second);
        }
    }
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
