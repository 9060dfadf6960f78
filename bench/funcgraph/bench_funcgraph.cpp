// A function graph of 4 general functions 800 pixels wide: each frame samples every
// function from its text (one value per pixel column) and draws the curves into an 800 by
// 600 back buffer. In the same run the yardstick does the same job with muparser (the same
// formulas built from their text and evaluated at the same x values) and bare QPainter
// (the same polylines, aliased, one pixel wide). Prints the CPU time of a frame of each
// and their ratio, for a set of formulas with points outside their domain and for one
// defined everywhere; the whole graph (axes, labels and legend too) is timed beside them.
// The three take turns of a few dozen frames, so that the machine's drift weighs on each alike.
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
#include "bench/turns.h"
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

// A frame of the graph: every function sampled from its text, the buffer cleared, the
// graph drawn.
class GraphJob {
public:
    GraphJob(const FormulaSet& set, bool whole) : buffer_(kWidth, kHeight), m_(MakeGraph(set, whole))
    {
        dc_.Attach(buffer_.dc);
    }
    ~GraphJob() { dc_.Detach(); }
    void Frame()
    {
        for (int i = 0; i < kFunctions; ++i) m_->BuildCurvePoints(i);
        buffer_.Clear();
        m_->DrawGraph(&dc_);
    }
    size_t Points() const { return PointCount(*m_); }

private:
    bench::BackBuffer buffer_;
    std::unique_ptr<CZVDPlayMFuncGraphic> m_;
    CDC dc_;
};

// The yardstick's frame: muparser at the graph's x values, the graph's positions and
// breaks, and one QPainter polyline per unbroken run.
class BareJob {
public:
    explicit BareJob(const FormulaSet& set) : set_(set)
    {
        auto m = MakeGraph(set, false);
        xScale_ = m->m_xScale, yScale_ = m->m_yScale;
        run_.reserve(kWidth);
    }
    void Frame()
    {
        const int ox = kWidth / 2, oy = kHeight / 2;
        image_.fill(0xFFFFFFFFu);
        QPainter p(&image_);
        points_ = 0;
        for (const Formula& f : set_.formulas) {
            double x = 0;
            mu::Parser parser;
            parser.DefineVar("x", &x);
            parser.SetExpr(f.muparser);
            p.setPen(QPen(QColor(GetRValue(f.color), GetGValue(f.color), GetBValue(f.color)), 0));
            run_.clear();
            int previous = -10;
            for (int px = 0; px < kWidth; ++px) {
                x = (px - ox) / xScale_;
                const double y = parser.Eval();
                if (!std::isfinite(y)) continue;
                ++points_;
                const bool inside = y > -kRange && y < kRange;
                if (!inside || px - previous > 2) {
                    if (run_.size() > 1) p.drawPolyline(run_.data(), static_cast<int>(run_.size()));
                    run_.clear();
                }
                previous = px;
                if (inside) run_.push_back(QPoint(px, oy - static_cast<int>(y * yScale_)));
            }
            if (run_.size() > 1) p.drawPolyline(run_.data(), static_cast<int>(run_.size()));
        }
    }
    size_t Points() const { return points_; }

private:
    const FormulaSet& set_;
    double xScale_ = 1, yScale_ = 1;
    // Qt's fastest format for drawing.
    QImage image_{kWidth, kHeight, QImage::Format_ARGB32_Premultiplied};
    std::vector<QPoint> run_;
    size_t points_ = 0;
};

// Frames of each job in a turn.
constexpr int kFramesInTurn = 40;

// The graph, the yardstick and the whole graph with axes and legend, in turns (bench::Turns).
void FramesInTurn(benchmark::State& state, const FormulaSet* set)
{
    GraphJob graph(*set, false), whole(*set, true);
    BareJob bare(*set);
    bench::Turns turns(3, kFramesInTurn);
    for (auto _ : state) {
        turns.Take(0, [&] { graph.Frame(); });
        turns.Take(1, [&] { bare.Frame(); });
        turns.Take(2, [&] { whole.Frame(); });
    }
    state.counters["graph_us"] = turns.PerRun(0, state) * 1e6;
    state.counters["bare_us"] = turns.PerRun(1, state) * 1e6;
    state.counters["whole_us"] = turns.PerRun(2, state) * 1e6;
    state.counters["points"] = static_cast<double>(graph.Points());
    state.counters["bare_points"] = static_cast<double>(bare.Points());
}

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            if (r.run_type != Run::RT_Iteration) continue;
            std::map<std::string, double>& c = counters_[r.run_name.function_name];
            for (const auto& [name, counter] : r.counters) c[name] = counter.value;
        }
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        for (const FormulaSet& set : kSets) {
            const auto found = counters_.find(std::string("in-turn/") + set.name);
            if (found == counters_.end()) continue;
            const std::map<std::string, double>& c = found->second;
            const double graph = c.count("graph_us") ? c.at("graph_us") : 0;
            const double bare = c.count("bare_us") ? c.at("bare_us") : 0;
            const double whole = c.count("whole_us") ? c.at("whole_us") : 0;
            if (bare <= 0) continue;
            std::printf("%s: CPU time of a frame of %d functions over %d pixels: graph %.1f us, muparser + QPainter "
                        "%.1f us, whole graph with axes and legend %.1f us (in turns of %d frames)\n",
                        set.name, kFunctions, kWidth, graph, bare, whole, kFramesInTurn);
            std::printf("%s: ratio graph / (muparser + QPainter): %.3f (goal: at most 1.5)\n", set.name, graph / bare);
        }
    }

private:
    std::map<std::string, std::map<std::string, double>> counters_;
};

}  // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 0);
    gdi::PrepareFontMap();
    QGuiApplication app(argc, argv);
    for (const FormulaSet& set : kSets)
        benchmark::RegisterBenchmark((std::string("in-turn/") + set.name).c_str(), FramesInTurn, &set)
            ->Unit(benchmark::kMicrosecond)
            ->MinTime(bench::Seconds(6.0));
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
