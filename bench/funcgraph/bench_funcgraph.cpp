// A function graph of 4 general functions 800 pixels wide: each frame samples every
// function from its text (one value per pixel column) and draws the curves into an 800 by
// 600 back buffer. In the same run the yardstick does the same job with muparser (the same
// formulas built from their text and evaluated at the same x values) and bare QPainter
// (the same polylines, aliased, one pixel wide). Prints the CPU time of a frame of each
// and their ratio, for a set of formulas with points outside their domain and for one
// defined everywhere; the whole graph (axes, labels and legend too) is timed beside them.
#include <benchmark/benchmark.h>
#include <muParser.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include "bench/backbuffer.h"
#include "bench/brief.h"
#include "bench/cputime_reporter.h"
#include "objects/math/funcgraph/ZVDFuncGraphic.h"
#include "objects/math/funcgraph/ZVDPlayMFuncGraphic.h"
#include "platform/gdi/font.h"
#include "platform/ui/CDC.h"

namespace {

const int kWidth = 800;
const int kHeight = 600;
const double kRange = 5;  // x and y from -5 to 5

struct Formula {
    const char* engine;    // as typed in the graph
    const char* muparser;  // the same in muparser's syntax
    DWORD color;
};

const int kFunctions = 4;

struct FormulaSet {
    const char* name;
    Formula formulas[kFunctions];
};

const FormulaSet kSets[] = {
    // A wave, a parabola, a pole and a root undefined on a fifth of the columns: breaks and
    // values out of range. The engine reports each point outside a domain by an exception.
    {"domain",
     {{"y=2*sin(2*x)", "2*sin(2*x)", RGB(255, 0, 0)},
      {"y=x*x/4-2", "x*x/4-2", RGB(0, 128, 0)},
      {"y=1/x", "1/x", RGB(0, 0, 255)},
      {"y=sqrt(16-x*x)-1", "sqrt(16-x*x)-1", RGB(200, 0, 200)}}},
    // Defined at every column.
    {"defined",
     {{"y=2*sin(2*x)", "2*sin(2*x)", RGB(255, 0, 0)},
      {"y=x*x/4-2", "x*x/4-2", RGB(0, 128, 0)},
      {"y=x*x*x/20-x", "x*x*x/20-x", RGB(0, 0, 255)},
      {"y=sqrt(x*x+1)-3", "sqrt(x*x+1)-3", RGB(200, 0, 200)}}},
};

// The graph over the whole buffer; with axes and legend or curves alone.
std::unique_ptr<CZVDPlayMFuncGraphic> MakeGraph(const FormulaSet& set, bool whole)
{
    auto* d = new CZVDFuncGraphic;
    d->Location = RECT{0, 0, kWidth, kHeight};
    d->XMin = d->YMin = -kRange;
    d->XMax = d->YMax = kRange;
    d->Coordinate = whole;
    d->HaveNote = whole;
    for (const Formula& f : set.formulas) {
        tagFunOption o;
        o.funExpress = f.engine;
        o.varMin = -kRange;
        o.varMax = kRange;
        o.Color = f.color;
        o.bLegend = 1;
        d->FuctionList.Add(o);
    }
    std::unique_ptr<CZVDPlayMFuncGraphic> m(dynamic_cast<CZVDPlayMFuncGraphic*>(d->CreatePlayModel()));
    m->m_rcCurrent = d->Location;
    m->m_visible.SetSize(d->FuctionList.GetSize());
    for (INT_PTR i = 0; i < m->m_visible.GetSize(); ++i) m->m_visible[i] = 1;
    m->ComputeScales();
    return m;
}

size_t PointCount(const CZVDPlayMFuncGraphic& m)
{
    size_t n = 0;
    for (int i = 0; i < kFunctions; ++i)
        if (const CPointDataArray* p = m.GetPoints(i)) n += static_cast<size_t>(p->GetSize());
    return n;
}

void GraphFrame(benchmark::State& state, const FormulaSet* set, bool whole)
{
    bench::BackBuffer buffer(kWidth, kHeight);
    auto m = MakeGraph(*set, whole);
    CDC dc;
    dc.Attach(buffer.dc);
    for (auto _ : state) {
        for (int i = 0; i < kFunctions; ++i) m->BuildCurvePoints(i);
        buffer.Clear();
        m->DrawGraph(&dc);
    }
    dc.Detach();
    state.counters["points"] = static_cast<double>(PointCount(*m));
}

void Graph(benchmark::State& state, const FormulaSet* set) { GraphFrame(state, set, false); }
void GraphWithAxesAndLegend(benchmark::State& state, const FormulaSet* set) { GraphFrame(state, set, true); }

// The yardstick: muparser at the graph's x values, the graph's positions and breaks, and
// one QPainter polyline per unbroken run.
void MuParserAndQPainter(benchmark::State& state, const FormulaSet* set)
{
    auto m = MakeGraph(*set, false);
    const double xScale = m->m_xScale, yScale = m->m_yScale;
    const int ox = kWidth / 2, oy = kHeight / 2;
    // Qt's fastest format for drawing.
    QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    std::vector<QPoint> run;
    run.reserve(kWidth);
    size_t points = 0;
    for (auto _ : state) {
        image.fill(0xFFFFFFFFu);
        QPainter p(&image);
        points = 0;
        for (const Formula& f : set->formulas) {
            double x = 0;
            mu::Parser parser;
            parser.DefineVar("x", &x);
            parser.SetExpr(f.muparser);
            p.setPen(QPen(QColor(GetRValue(f.color), GetGValue(f.color), GetBValue(f.color)), 0));
            run.clear();
            int previous = -10;
            for (int px = 0; px < kWidth; ++px) {
                x = (px - ox) / xScale;
                const double y = parser.Eval();
                if (!std::isfinite(y)) continue;
                ++points;
                const bool inside = y > -kRange && y < kRange;
                if (!inside || px - previous > 2) {
                    if (run.size() > 1) p.drawPolyline(run.data(), static_cast<int>(run.size()));
                    run.clear();
                }
                previous = px;
                if (inside) run.push_back(QPoint(px, oy - static_cast<int>(y * yScale)));
            }
            if (run.size() > 1) p.drawPolyline(run.data(), static_cast<int>(run.size()));
        }
    }
    state.counters["points"] = static_cast<double>(points);
}

class RatioReporter : public bench::CpuTimeReporter {
public:
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        for (const FormulaSet& set : kSets) {
            const std::string name = set.name;
            const auto graph = times_.find("graph/" + name), whole = times_.find("graph-axes-legend/" + name),
                       bare = times_.find("muparser-qpainter/" + name);
            if (graph == times_.end() || bare == times_.end() || bare->second <= 0) continue;
            std::printf("%s: CPU time of a frame of %d functions over %d pixels: graph %.1f us, muparser + QPainter "
                        "%.1f us",
                        set.name, kFunctions, kWidth, graph->second, bare->second);
            if (whole != times_.end()) std::printf(", whole graph with axes and legend %.1f us", whole->second);
            std::printf("\n%s: ratio graph / (muparser + QPainter): %.3f (goal: at most 1.5)\n", set.name,
                        graph->second / bare->second);
        }
    }
};

}  // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 0);
    gdi::PrepareFontMap();
    QGuiApplication app(argc, argv);
    for (const FormulaSet& set : kSets) {
        const std::string name = set.name;
        benchmark::RegisterBenchmark(("graph/" + name).c_str(), Graph, &set)
            ->Unit(benchmark::kMicrosecond)
            ->MinTime(bench::Seconds(2.0));
        benchmark::RegisterBenchmark(("muparser-qpainter/" + name).c_str(), MuParserAndQPainter, &set)
            ->Unit(benchmark::kMicrosecond)
            ->MinTime(bench::Seconds(2.0));
        benchmark::RegisterBenchmark(("graph-axes-legend/" + name).c_str(), GraphWithAxesAndLegend, &set)
            ->Unit(benchmark::kMicrosecond)
            ->MinTime(bench::Seconds(2.0));
    }
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
