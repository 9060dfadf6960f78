// Draws a page of 100 chemistry apparatus with liquids (beakers, conical flasks and test
// tubes, turned up to 45 degrees either way, at different levels) through their play models
// into an 800 by 600 back buffer, and in the same run the same outlines and liquid bands
// with bare QPainter calls; prints the CPU time of a frame of each and their ratio.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <type_traits>
#include <vector>

#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include "bench/brief.h"
#include "bench/cputime_reporter.h"
#include "objects/chemistry/ZVDFlasks.h"
#include "objects/chemistry/ZVDStraightVessels.h"
#include "platform/gdi/dcobj.h"
#include "platform/gdi/font.h"
#include "platform/ui/application.h"
#include "player/ZVOCXPlayerCtrl.h"

namespace {

// Times two ways of drawing one shared page of apparatus. ThePage builds the page on first use:
// Place makes each model and attaches it to the page's BufferCtrl. BM_ChemModels has the models
// draw themselves, while BM_BareQPainter reads the same models' points and rectangles through
// Outline and LevelPoint, so both work from one geometry. RatioReporter then looks up both times
// by benchmark name. The benchmarks run only after main has prepared the font map and created the
// application, so the page is built after them too.
const int kWidth = 800;
const int kHeight = 600;
const int kApparatus = 100;

// A control with nothing but its back buffer.
class BufferCtrl : public CZVOCXPlayerCtrl {
public:
    BufferCtrl()
    {
        m_rcView = RECT{0, 0, kWidth, kHeight};
        CreateBackBuffer();
    }
    ~BufferCtrl() override { DeleteBackBuffer(); }
    // Opaque white.
    void Clear()
    {
        // Rows are reached one by one through Line, so nothing here depends on how they are
        // ordered or spaced in memory. Each must hold at least kWidth pixels.
        gdi::Surface* s = gdi::DcOf(GetBackDC())->Target();
        for (int y = 0; y < kHeight; ++y) std::fill_n(s->Line(y), kWidth, 0xFFFFFFFFu);
    }
};

// The models are given the address of ctrl in Place, so a Page must stay where it was built while
// they are in use.
struct Page {
    BufferCtrl ctrl;
    std::vector<std::unique_ptr<CZVDPlayMChemObj>> models;
};

// Model has to be the class that Data's CreatePlayModel really makes: the dynamic_cast gives null
// for any other, and the result is used at once.
template <class Data, class Model>
void Place(Page& page, int left, int top, int w, int h, double angle, int level)
{
    auto* d = new Data;
    d->Location = RECT{left, top, left + 10, top + 10};
    d->Rotate = angle;
    d->ReagentHeight = level;
    d->ReagentColor = RGB(0, 160, 255);
    if constexpr (std::is_same_v<Data, CZVDBreaker>) {
        d->BreakerWidth = w, d->BreakerHeight = h;
    } else if constexpr (std::is_same_v<Data, CZVDConeBottle>) {
        d->BottleWidth = w, d->BottleHeight = h;
    } else {
        // Only the tube halves the width it is given: 30 to 59 becomes 15 to 29.
        d->TestTubeWidth = w / 2, d->TestTubeHeight = h;
    }
    std::unique_ptr<CZVDPlayMChemObj> m(dynamic_cast<Model*>(d->CreatePlayModel()));
    m->Init(&page.ctrl);
    m->Reset();
    m->m_bVisible = TRUE;
    page.models.push_back(std::move(m));
}

Page& ThePage()
{
    // Held by a pointer that is not deleted, so no destructor of the control or the models runs at
    // exit.
    static Page* page = [] {
        auto* p = new Page;
        // The fixed seed gives the same page on every run, which keeps results comparable. Adding,
        // dropping or reordering a call of next changes all the values drawn after it.
        unsigned seed = 12345;
        auto next = [&seed](int n) {
            seed = seed * 1103515245u + 12345u;
            return static_cast<int>((seed >> 16) % static_cast<unsigned>(n));
        };
        for (int i = 0; i < kApparatus; ++i) {
            const int w = 30 + next(30), h = 40 + next(40), x = next(kWidth - 90), y = next(kHeight - 100);
            const double angle = next(91) - 45;
            // Integer arithmetic keeps the level between a fifth and four fifths of the height: h
            // = 40 with a draw of 0 gives 40 * 20 / 100 = 8, and h = 79 with 59 gives 62.
            const int level = h * (20 + next(60)) / 100;
            if (i % 3 == 0)
                Place<CZVDBreaker, CZVDPlayMBreaker>(*p, x, y, w, h, angle, level);
            else if (i % 3 == 1)
                Place<CZVDConeBottle, CZVDPlayMConeBottle>(*p, x, y, w, h, angle, level);
            else
                Place<CZVDTestTube, CZVDPlayMTestTube>(*p, x, y, w, h, angle, level);
        }
        return p;
    }();
    return *page;
}

void BM_ChemModels(benchmark::State& state)
{
    // Fetched before the loop, so building the page is not timed.
    Page& page = ThePage();
    for (auto _ : state) {
        page.ctrl.Clear();
        for (const auto& m : page.models) m->Draw(0, 0);
    }
    state.counters["apparatus"] = kApparatus;
}
BENCHMARK(BM_ChemModels)->Unit(benchmark::kMillisecond)->MinTime(bench::Seconds(2.0));

// The same outline from the cached points, as QPainter draws it (its arcs turn the other
// way round from GDI+'s).
QPainterPath Outline(const CZVDPlayMChemObj& model)
{
    QPainterPath path;
    auto line = [&path](const POINT& p) { path.lineTo(p.x, p.y); };
    auto arc = [&path](double x, double y, double w, double h, double start, double sweep) {
        path.arcTo(QRectF(x, y, w, h), -start, -sweep);
    };
    if (const auto* b = dynamic_cast<const CZVDPlayMBreaker*>(&model)) {
        const POINT* P = b->Points();
        const double W = b->GetData()->BreakerWidth, c = std::trunc(0.2 * W);
        path.moveTo(P[0].x, P[0].y);
        for (int i : {1, 2, 4, 6}) line(P[i]);
        // Centred level with P[6] and running from the right side to the bottom. Truncation can
        // move it by a pixel: with W = 42 and P[6].x = 100, the left is 91 and c is 8, so the
        // right side is 99. arcTo bridges such a gap with a straight line.
        arc(std::trunc(P[6].x - 0.2 * W), std::trunc(P[6].y - 0.1 * W), c, c, 0, 90);
        line(P[8]);
        line(P[7]);
        arc(P[5].x, std::trunc(P[5].y - 0.1 * W), c, c, 90, 90);
        line(P[5]);
        line(P[3]);
    } else if (const auto* f = dynamic_cast<const CZVDPlayMConeBottle*>(&model)) {
        const POINT* P = f->Points();
        path.moveTo(P[2].x, P[2].y);
        // Points 2 and 3 come up twice: the path first goes round 2, 0, 1, 3 and back to 2, then
        // down one side of the body and up the other.
        for (int i : {0, 1, 3, 2, 4, 6, 8, 10, 11, 9, 7, 5, 3}) line(P[i]);
    } else if (const auto* t = dynamic_cast<const CZVDPlayMTestTube*>(&model)) {
        const POINT* P = t->Points();
        const double W = t->GetData()->TestTubeWidth;
        path.moveTo(P[2].x, P[2].y);
        for (int i : {0, 1, 3, 2, 4}) line(P[i]);
        // The negative sweep takes the arc from the left side through the bottom to the right,
        // which makes the round end.
        arc(P[4].x, std::trunc(P[4].y - 0.5 * W), W, W, 180, -180);
        line(P[5]);
        line(P[3]);
    }
    path.closeSubpath();
    return path;
}

// The level point of each type.
QPointF LevelPoint(const CZVDPlayMChemObj& model)
{
    // The liquid's surface passes through the returned point, in coordinates where the vessel is
    // not yet turned.
    const auto* d = dynamic_cast<const CZVDChemVessel*>(model.m_pData);
    if (const auto* b = dynamic_cast<const CZVDPlayMBreaker*>(&model))
        return QPointF(std::trunc(b->Points()[0].x + 0.6000000000000001 * b->GetData()->BreakerWidth),
                       b->Points()[7].y - d->ReagentHeight);
    if (const auto* f = dynamic_cast<const CZVDPlayMConeBottle*>(&model))
        return QPointF(std::trunc((f->Points()[8].x + f->Points()[9].x) * 0.5), f->Points()[10].y - d->ReagentHeight);
    const auto* t = dynamic_cast<const CZVDPlayMTestTube*>(&model);
    return QPointF(std::trunc(t->Points()[0].x - t->GetData()->LineWidth - 2 + 0.7000000000000001 * t->GetData()->TestTubeWidth),
                   t->m_rcCurrent.bottom - d->ReagentHeight);
}

void BM_BareQPainter(benchmark::State& state)
{
    Page& page = ThePage();
    QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        image.fill(0xFFFFFFFFu);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        for (const auto& m : page.models) {
            const RECT& r = m->m_rcCurrent;
            const double angle = m->m_pData->Rotate;
            const QPainterPath vessel = Outline(*m);
            const QPointF at = LevelPoint(*m);
            // No two points of the rectangle are farther apart than its diagonal, so the band
            // still spans the vessel when turned. A 30 by 40 rectangle gives 50 + 2 = 52, a band
            // 104 wide and 52 deep.
            const double reach = std::hypot(r.right - r.left, r.bottom - r.top) + 2;
            QTransform back;
            back.translate(at.x(), at.y());
            // QTransform applies the last call first: the point moves to the origin, turns, and
            // moves back. An angle of 30 gives 330 here, which the 30 of the later transform
            // cancels, leaving the surface level on screen.
            back.rotate(360 - angle);
            back.translate(-at.x(), -at.y());
            QPainterPath band;
            band.addPolygon(back.map(QPolygonF(QRectF(at.x() - reach, at.y(), 2 * reach, reach))));
            const QPainterPath liquid = vessel.intersected(band);
            const double cx = (r.left + r.right) * 0.5, cy = (r.top + r.bottom) * 0.5;
            QTransform t;
            t.translate(cx, cy);
            t.rotate(angle);
            t.translate(-cx, -cy);
            p.setTransform(t);
            // Set after the transform, so the clip turns with the vessel. It replaces the previous
            // vessel's clip.
            p.setClipRect(QRect(r.left - 40, r.top - 40, r.right - r.left + 80, r.bottom - r.top + 80));
            p.fillPath(liquid, QColor(255, 160, 0, 150));
            QPen pen(QColor(0, 0, 0), 2.0);
            pen.setJoinStyle(Qt::RoundJoin);
            p.strokePath(vessel, pen);
        }
    }
    state.counters["apparatus"] = kApparatus;
}
BENCHMARK(BM_BareQPainter)->Unit(benchmark::kMillisecond)->MinTime(bench::Seconds(2.0));

class RatioReporter : public bench::CpuTimeReporter {
public:
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        const auto models = times_.find("BM_ChemModels"), bare = times_.find("BM_BareQPainter");
        // A benchmark filter can leave out either time, and then no ratio is printed.
        if (models != times_.end() && bare != times_.end() && bare->second > 0) {
            std::printf("CPU time of a frame of %d apparatus: play models %.2f ms, bare QPainter %.2f ms (goal: "
                        "within 30 ms)\n",
                        kApparatus, models->second, bare->second);
            std::printf("ratio play models / bare QPainter: %.3f (goal: at most 1.5)\n", models->second / bare->second);
        }
    }
};

}  // namespace

int main(int argc, char** argv)
{
    // Has to come before the application object, as Qt picks its platform plugin when that is
    // constructed. A value already set is kept.
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 0);
    gdi::PrepareFontMap();
    static zvui::Application* app = new zvui::Application;
    (void)app;
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
