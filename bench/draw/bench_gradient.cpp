// Path gradients filling a whole 800 by 600 view with a brush made for the fill, as a page
// paints its radial background: through the GDI+ layer, and in the same run the same view
// filled with a bare QPainter radial gradient, the yardstick. The view is a bitmap of the
// screen's kind (rows top-down); the rows ending in BottomUp fill a DIB section stored
// bottom-up instead, as the page's back buffer is.
//   BM_EllipseGradient     centre colour to surround colour on an ellipse 1.42 times the
//                          view, anti-aliased (the radial page background).
//   BM_StarGradient        the same fill on a twelve-pointed star of curves (a boundary that
//                          is no ellipse, with many edges after flattening).
//   BM_OneColourGradient   the radial background of one colour (an old work's white page).
//   BM_BareRadialGradient  QPainter's radial gradient over the same view.
//   BM_StarAgainstOutline  in each pass BM_StarGradient's fill on either surface, then
//                          QPainter filling what it fills (the view cut to the star,
//                          anti-aliased) with a picture made beforehand: the part of the
//                          star's fill that is Qt's, whatever the colours cost. The least of
//                          each is kept, as their difference is the figure. The passes run
//                          on one of Qt's pooled threads, where Qt fills its spans itself.
// Goal: a fresh gradient of a full view within a few milliseconds (at most 5 ms CPU), the
// star's as a page fills it included (the whole process's CPU, Qt's pooled threads that it
// hands spans to counted). Beside it, BM_StarAgainstOutline's figures show where the star's
// time goes: QPainter's own anti-aliased fill of its outline (912 edges once flattened),
// which any fill of that star pays, and the gradient's part on top of it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QSemaphore>
#include <QThreadPool>

#include "bench/backbuffer.h"
#include "bench/brief.h"
#include "bench/cputime_reporter.h"
#include "platform/gdi/dcobj.h"
#include "platform/gdiplus/gdiplus.h"

namespace {

const int kWidth = 800;
const int kHeight = 600;
const double kScale = 1.42;

// The page paints its background into a fresh back buffer, which is not opaque; a fill makes
// the bench's one opaque but for its edge, so a pixel of it is made clear before each fill
// for the layer to take it as the page's.
HDC Fresh(bench::BackBuffer& buffer)
{
    gdi::DcOf(buffer.dc)->Target()->Line(0)[0] = 0;
    return buffer.dc;
}

// The whole view filled by a path gradient of the path, from its centre to its edge.
void FillPathGradient(HDC dc, const Gdiplus::GraphicsPath& path, const Gdiplus::Color& centre,
                      const Gdiplus::Color& surround)
{
    using namespace Gdiplus;
    Graphics graphics(dc);
    PathGradientBrush brush(&path);
    brush.SetCenterColor(centre);
    INT count = 1;
    brush.SetSurroundColors(&surround, &count);
    graphics.SetSmoothingMode(SmoothingModeAntiAlias);
    graphics.FillRectangle(&brush, Rect(0, 0, kWidth, kHeight));
}

void FillEllipseGradient(HDC dc, const Gdiplus::Color& centre, const Gdiplus::Color& surround)
{
    const Gdiplus::REAL w = static_cast<Gdiplus::REAL>(kWidth * kScale), h = static_cast<Gdiplus::REAL>(kHeight * kScale);
    Gdiplus::GraphicsPath path;
    path.AddEllipse((kWidth - w) / 2, (kHeight - h) / 2, w, h);
    FillPathGradient(dc, path, centre, surround);
}

void BM_EllipseGradient(benchmark::State& state)
{
    bench::BackBuffer buffer(kWidth, kHeight);
    for (auto _ : state) FillEllipseGradient(buffer.dc, Gdiplus::Color(255, 255, 255, 200), Gdiplus::Color(255, 40, 90, 160));
}
BENCHMARK(BM_EllipseGradient)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond)->MinTime(bench::Seconds(1.0));

void BM_EllipseGradientBottomUp(benchmark::State& state)
{
    bench::BackBuffer buffer(kWidth, kHeight, true);
    for (auto _ : state) FillEllipseGradient(Fresh(buffer), Gdiplus::Color(255, 255, 255, 200), Gdiplus::Color(255, 40, 90, 160));
}
BENCHMARK(BM_EllipseGradientBottomUp)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond)->MinTime(bench::Seconds(1.0));

void BM_OneColourGradient(benchmark::State& state)
{
    bench::BackBuffer buffer(kWidth, kHeight);
    const Gdiplus::Color white(255, 255, 255, 255);
    for (auto _ : state) FillEllipseGradient(buffer.dc, white, white);
}
BENCHMARK(BM_OneColourGradient)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond)->MinTime(bench::Seconds(1.0));

// Twelve points, each side a curve bulging outwards.
std::vector<Gdiplus::Point> StarPoints()
{
    std::vector<Gdiplus::Point> points;
    const int tips = 12;
    const double cx = kWidth / 2.0, cy = kHeight / 2.0;
    for (int i = 0; i < tips * 2; ++i) {
        const double a = 3.14159265358979 * i / tips, r = i % 2 ? 180 : 520;
        points.emplace_back(static_cast<INT>(cx + r * std::cos(a)), static_cast<INT>(cy + r * std::sin(a)));
    }
    return points;
}

void FillStarGradient(HDC dc, const std::vector<Gdiplus::Point>& points)
{
    Gdiplus::GraphicsPath path;
    path.AddClosedCurve(points.data(), static_cast<INT>(points.size()));
    FillPathGradient(dc, path, Gdiplus::Color(255, 250, 240, 120), Gdiplus::Color(255, 120, 20, 90));
}

void BM_StarGradient(benchmark::State& state)
{
    bench::BackBuffer buffer(kWidth, kHeight);
    const std::vector<Gdiplus::Point> points = StarPoints();
    for (auto _ : state) FillStarGradient(buffer.dc, points);
}
BENCHMARK(BM_StarGradient)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond)->MinTime(bench::Seconds(1.0));

void BM_StarGradientBottomUp(benchmark::State& state)
{
    bench::BackBuffer buffer(kWidth, kHeight, true);
    const std::vector<Gdiplus::Point> points = StarPoints();
    for (auto _ : state) FillStarGradient(Fresh(buffer), points);
}
BENCHMARK(BM_StarGradientBottomUp)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond)->MinTime(bench::Seconds(1.0));

void BM_BareRadialGradient(benchmark::State& state)
{
    QImage image(kWidth, kHeight, QImage::Format_ARGB32);
    for (auto _ : state) {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        QRadialGradient g(kWidth / 2.0, kHeight / 2.0, kWidth * kScale / 2);
        g.setColorAt(0, QColor(255, 255, 200));
        g.setColorAt(1, QColor(40, 90, 160));
        p.fillRect(QRectF(0, 0, kWidth, kHeight), QBrush(g));
    }
}
BENCHMARK(BM_BareRadialGradient)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond)->MinTime(bench::Seconds(1.0));

// The CPU time of the whole process (Qt's pooled threads included), in seconds.
double ProcessSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

void BM_StarAgainstOutline(benchmark::State& state)
{
    bench::BackBuffer buffer(kWidth, kHeight);
    bench::BackBuffer page(kWidth, kHeight, true);
    const std::vector<Gdiplus::Point> points = StarPoints();
    Gdiplus::GraphicsPath star;
    star.AddClosedCurve(points.data(), static_cast<INT>(points.size()));
    QPainterPath view;
    view.addRect(QRectF(0, 0, kWidth, kHeight));
    const QPainterPath outline = star.ToQt();
    QImage picture(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    picture.fill(QColor(200, 120, 90));
    QImage image(kWidth, kHeight, QImage::Format_ARGB32);
    image.fill(Qt::white);
    double gradient = 1e9, bottomUp = 1e9, qt = 1e9;
    QThreadPool& pool = *QThreadPool::globalInstance();
    for (auto _ : state) {
        QSemaphore done;
        pool.start([&] {
            const double t0 = ProcessSeconds();
            FillStarGradient(buffer.dc, points);
            const double t1 = ProcessSeconds();
            FillStarGradient(Fresh(page), points);
            const double t2 = ProcessSeconds();
            {
                QPainter p(&image);
                p.setRenderHint(QPainter::Antialiasing);
                p.fillPath(view.intersected(outline), QBrush(picture));
            }
            const double t3 = ProcessSeconds();
            gradient = std::min(gradient, t1 - t0);
            bottomUp = std::min(bottomUp, t2 - t1);
            qt = std::min(qt, t3 - t2);
            done.release();
        });
        done.acquire();
    }
    state.counters["star_ms"] = gradient * 1000;
    state.counters["star_bottom_up_ms"] = bottomUp * 1000;
    state.counters["outline_ms"] = qt * 1000;
}
BENCHMARK(BM_StarAgainstOutline)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond)->Iterations(bench::Times(200));

class GradientReporter : public bench::CpuTimeReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        CpuTimeReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            if (r.run_type != Run::RT_Iteration) continue;
            const auto star = r.counters.find("star_ms"), outline = r.counters.find("outline_ms");
            const auto bottomUp = r.counters.find("star_bottom_up_ms");
            if (star != r.counters.end() && outline != r.counters.end() && bottomUp != r.counters.end()) {
                starLeast_ = star->second.value;
                bottomUpLeast_ = bottomUp->second.value;
                outlineLeast_ = outline->second.value;
            }
        }
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        const double bare = Time("BM_BareRadialGradient");
        for (const char* name : {"BM_EllipseGradient", "BM_EllipseGradientBottomUp", "BM_StarGradient",
                                 "BM_StarGradientBottomUp", "BM_OneColourGradient"}) {
            const double t = Time(name);
            if (t <= 0) continue;
            std::printf("%s of a full view: %.2f ms CPU (goal: at most 5 ms)", name + 3, t);
            if (bare > 0) std::printf(", %.1f times a bare QPainter radial gradient (%.2f ms)", t / bare, bare);
            std::printf("\n");
        }
        if (starLeast_ > 0 && outlineLeast_ > 0) {
            std::printf("beside it, StarGradient on one of Qt's pooled threads, where Qt fills its spans itself "
                        "(least): %.2f ms CPU, BottomUp %.2f ms\n",
                        starLeast_, bottomUpLeast_);
            std::printf("of that, QPainter's own fill of its outline with a ready picture (least): %.2f ms; the "
                        "gradient's part %.2f ms, BottomUp %.2f ms\n",
                        outlineLeast_, starLeast_ - outlineLeast_, bottomUpLeast_ - outlineLeast_);
        }
    }

private:
    double Time(const char* name) const
    {
        const auto it = times_.find(name);
        return it == times_.end() ? 0 : it->second;
    }

    double starLeast_ = 0, bottomUpLeast_ = 0, outlineLeast_ = 0;  // ms, BM_StarAgainstOutline's
};

}  // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    GradientReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
