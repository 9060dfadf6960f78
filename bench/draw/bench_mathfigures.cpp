// A page of 200 math figures of mixed kinds (lines, points, polygons, polylines, rectangles,
// ellipses, parallelograms, regular hexagons, triangles, angles, sectors, closed curves,
// balls, cones and cuboids) loaded from their XML and drawn by their play models into the
// control's 800 by 600 back buffer, against the same outlines filled and stroked with bare
// QPainter in the same run; prints the CPU time of a frame of each, and their ratio taken in
// rounds of one frame of each (BM_FiguresAgainstBare, the process's CPU time: Qt hands big
// fills to its pooled threads, and a shared machine's drift weighs on both sides alike).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include "bench/brief.h"
#include "bench/cputime_reporter.h"
#include "bench/rounds.h"
#include "docmodel/ObjTypeRegistry.h"
#include "objects/math/shapes/MathShapeTypes.h"
#include "platform/gdi/dcobj.h"
#include "platform/gdi/gdi.h"
#include "platform/ui/application.h"
#include "platform/xml/xmldom.h"
#include "player/ZVDPlayMObject.h"
#include "player/ZVOCXPlayerCtrl.h"

namespace {

// The control's view, the row fills in Clear() and the bare side's QImage take their size from
// these two, so both sides paint the same number of pixels.
const int kWidth = 800;
const int kHeight = 600;
const int kFigures = 200;
// FigureXml and DrawFigureQt switch on 0 to 13 and leave 14 to default, so a larger count without
// new cases just adds cuboids. With 200 figures, kinds 0 to 4 come up 14 times and the others 13
// times.
const int kKinds = 15;
const int kBox = 140;  // each figure stays inside a box of this size at its place

// A control with a back buffer and nothing else.
class BufferControl : public CZVOCXPlayerCtrl {
public:
    // Activates in place on an 800 by 600 rectangle, then sets the view rectangle, and only then
    // asks for the back buffer. Returns false if the activation or the buffer fails.
    bool Create()
    {
        RECT rc{0, 0, kWidth, kHeight};
        if (FAILED(DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, nullptr, 0, nullptr, &rc))) return false;
        m_rcView = ComputeViewRect(m_rcWindow, kWidth, kHeight);
        return CreateBackBuffer() != FALSE;
    }
};

std::string P(const char* tag, int x, int y)
{
    return std::string("<") + tag + " X=\"" + std::to_string(x) + "\" Y=\"" + std::to_string(y) + "\"/>";
}

// Alpha is written as 0 for each fill, while the matching QColor on the bare side is opaque.
std::string Fill(int r, int g, int b)
{
    return "<FillColor Red=\"" + std::to_string(r) + "\" Green=\"" + std::to_string(g) + "\" Blue=\"" +
           std::to_string(b) + "\" Alpha=\"0\"/>";
}

// The figure of a kind inside the box at (x, y), as a work file holds it.
std::string FigureXml(int kind, int x, int y)
{
    std::string stamp, keys;
    // Location defaults to the whole box; only the point narrows it, to 60 by 60 around the box's
    // middle at (70, 70), where the bare side puts its disc.
    int l = x, t = y, r = x + kBox, b = y + kBox;
    switch (kind) {
    case 0:
        stamp = "Line";
        keys = P("BeginPoint", x + 10, y + 130) + P("EndPoint", x + 130, y + 10) + "<LineWidth>3</LineWidth>";
        break;
    case 1:
        stamp = "Point";
        l = x + 40, t = y + 40, r = x + 100, b = y + 100;
        keys = "<Color>255</Color><HaveLabel>0</HaveLabel>";
        break;
    case 2:
        stamp = "Polygon";
        keys = "<Close>1</Close><TranValue>255</TranValue>" + Fill(255, 200, 0) + "<VertexList>" +
               P("Vertex", x + 10, y + 130) + P("Vertex", x + 30, y + 20) + P("Vertex", x + 100, y + 10) +
               P("Vertex", x + 130, y + 80) + P("Vertex", x + 80, y + 130) + "</VertexList>";
        break;
    case 3:
        stamp = "Curve";
        keys = "<PolyMode>1</PolyMode><LineWidth>3</LineWidth><VertexList>" + P("Vertex", x + 5, y + 120) +
               P("Vertex", x + 45, y + 20) + P("Vertex", x + 85, y + 120) + P("Vertex", x + 130, y + 20) +
               "</VertexList>";
        break;
    case 4:
        stamp = "Rect";
        // No corner points are written for this kind or the ellipse, so Location is the only
        // geometry in their XML.
        keys = Fill(0, 160, 0) + "<TransValue>255</TransValue><Shape>0</Shape>";
        break;
    case 5:
        stamp = "Ellipse";
        keys = Fill(0, 128, 255) + "<TransValue>255</TransValue><Shape>2</Shape>";
        break;
    case 6:
        stamp = "Parall";
        // The centre and two corners fix the shape, the other two being their mirror images: (130,
        // 30) through (70, 70) gives (10, 110), and (100, 110) gives (40, 30), the corners the
        // bare side lists.
        keys = "<TransValue>255</TransValue>" + Fill(255, 120, 0) + P("CenterPt", x + 70, y + 70) +
               P("TopRight", x + 130, y + 30) + P("BottomRight", x + 100, y + 110);
        break;
    case 7:
        stamp = "ZPolygon";
        // One corner is given and no centre. The bare side takes the box's middle, (70, 70), which
        // puts (130, 70) at radius 60 and angle 0.
        keys = "<TransValue>255</TransValue>" + Fill(160, 0, 200) + "<SideNum>6</SideNum>" +
               P("FirstPt", x + 130, y + 70);
        break;
    case 8:
        stamp = "Angle";
        keys = "<TransValue>255</TransValue>" + Fill(255, 0, 0) + P("Vertex1", x + 10, y + 130) +
               P("Vertex2", x + 130, y + 130) + P("Vertex3", x + 40, y + 10);
        break;
    case 9:
        stamp = "AngleAngle";
        keys = "<LineWidth>3</LineWidth>" + P("Vertex1", x + 120, y + 15) + P("Vertex2", x + 15, y + 120) +
               P("Vertex3", x + 130, y + 120);
        break;
    case 10:
        stamp = "Arc";
        keys = "<TransValue>255</TransValue><ArcMode>1</ArcMode><ArcRadii>60</ArcRadii><ArcBeginAngle>30."
               "</ArcBeginAngle><ArcEndAngle>300.</ArcEndAngle>" +
               Fill(255, 80, 160) + P("CenterPoint", x + 70, y + 70);
        break;
    case 11:
        stamp = "Curve2";
        keys = "<IsClose>1</IsClose><TransValue>255</TransValue>" + Fill(0, 200, 200) + "<PointList>" +
               P("Point", x + 10, y + 30) + P("Point", x + 120, y + 15) + P("Point", x + 110, y + 120) +
               P("Point", x + 30, y + 100) + "</PointList>";
        break;
    case 12:
        stamp = "Ball";
        keys = "<TransValue>255</TransValue><BallRadii>60</BallRadii><EllispeScale>0.3</EllispeScale>" +
               Fill(255, 60, 60) + P("CenterPoint", x + 70, y + 70);
        break;
    case 13:
        stamp = "Taper";
        // Zero top radii bring the solid to a point at TopDot, which makes it a cone.
        keys = "<TransValue>255</TransValue><ColumnMode>1</ColumnMode>" + P("TopDot", x + 70, y + 10) +
               P("DownDot", x + 70, y + 115) +
               "<TopRadiiX>0</TopRadiiX><TopRadiiY>0</TopRadiiY><DownRadiiX>55</DownRadiiX><DownRadiiY>14</DownRadiiY>";
        break;
    default:
        stamp = "Cube";
        // The bare front face follows from these numbers: 80 wide and 60 high, with the middle of
        // its lower edge at (60, 120), so it spans 20 to 100 across and 60 to 120 down.
        keys = "<TransValue>255</TransValue><CubeMode>0</CubeMode><CubeLength>80</CubeLength><CubeWidth>50"
               "</CubeWidth><CubeHeigth>60</CubeHeigth>" +
               P("CengterPoint", x + 60, y + 120) +
               "<FirstPointX>40</FirstPointX><FirstPointY>8</FirstPointY><RakeScale>0.55</RakeScale>";
        break;
    }
    return "<ZaventaObj Stamp=\"Zaventa." + stamp + "\"><Location Left=\"" + std::to_string(l) + "\" Top=\"" +
           std::to_string(t) + "\" Right=\"" + std::to_string(r) + "\" Bottom=\"" + std::to_string(b) + "\"/>" +
           keys + "</ZaventaObj>";
}

// x and y are the top left corner of the figure's box, not its centre.
struct Placed {
    int kind, x, y;
};

// The seed is fixed, so each run lays out the same page and times from different runs can be
// compared.
std::vector<Placed> MakePlaces()
{
    std::vector<Placed> out;
    unsigned seed = 4321;
    // A linear congruential generator on unsigned arithmetic, where wrapping is well defined. The
    // result comes from bit 16 upwards because the low bits of such a generator repeat after short
    // periods. It lies in 0 to n - 1, so n must be positive.
    auto next = [&seed](int n) {
        seed = seed * 1103515245u + 12345u;
        return static_cast<int>((seed >> 16) % static_cast<unsigned>(n));
    };
    // Braces evaluate left to right, so x is drawn before y; the arguments of a plain call would
    // have no fixed order. x is at most 659 and y at most 459, so a box ends by (799, 599), inside
    // the page.
    for (int i = 0; i < kFigures; ++i) out.push_back(Placed{i % kKinds, next(kWidth - kBox), next(kHeight - kBox)});
    return out;
}

const std::vector<Placed>& Places()
{
    // Built on the first call and then shared, so the models and the bare painter work from one
    // list in one order, which also settles which figure covers which.
    static const std::vector<Placed> places = MakePlaces();
    return places;
}

struct Page {
    BufferControl* control = nullptr;
    std::vector<std::unique_ptr<CZVDPlayMObject>> models;

    // The shape types must be registered before the loop, since CreateObjectByStamp looks them up
    // by stamp. Each figure then goes through the same steps: parse, create by stamp, load, make
    // the play model, Init, Reset. Any failure ends the program, so a page with figures missing is
    // not timed.
    Page()
    {
        gdi::PrepareFontMap();
        ZVDRegisterMathShapeTypes();
        control = new BufferControl;
        if (!control->Create()) Fail("the control could not be made");
        for (const Placed& p : Places()) {
            IXMLDOMDocumentPtr doc(CLSID_DOMDocument);
            if (doc->loadXML(_bstr_t(FigureXml(p.kind, p.x, p.y).c_str())) != VARIANT_TRUE) Fail("bad figure XML");
            IXMLDOMElementPtr element = doc->GetdocumentElement();
            _variant_t stamp = element->getAttribute(_bstr_t("Stamp"));
            std::unique_ptr<CZVDObjData> data(CreateObjectByStamp(static_cast<const char*>(_bstr_t(stamp))));
            if (!data) Fail("a figure type is not registered");
            data->LoadXML(element);
            std::unique_ptr<CZVDPlayMObject> model(data->CreatePlayModel());
            if (!model) Fail("a figure has no play model");
            // The model was made from this data and goes on living in the page; without the
            // release the unique_ptr would free the data at the end of this pass.
            data.release();
            if (!model->Init(control)) Fail("a figure did not start");
            model->Reset();
            models.push_back(std::move(model));
        }
    }
    [[noreturn]] static void Fail(const char* what)
    {
        std::fprintf(stderr, "bench_mathfigures: %s\n", what);
        std::exit(1);
    }
    // Fills with opaque white, one row at a time through Line(y), so nothing here depends on rows
    // lying next to each other in memory.
    void Clear()
    {
        gdi::Surface* s = gdi::DcOf(control->GetBackDC())->Target();
        for (int y = 0; y < kHeight; ++y) std::fill_n(s->Line(y), kWidth, 0xFFFFFFFFu);
    }
};

Page& ThePage()
{
    // Made on first use and deliberately kept until the process ends: no destructor of the page,
    // its models or its control runs after main's Application has gone.
    static Page* page = new Page;
    return *page;
}

void BM_Figures(benchmark::State& state)
{
    // Fetched before the timed loop, so loading the figures is not counted in a frame.
    Page& page = ThePage();
    for (auto _ : state) {
        // The clearing is timed, as image.fill is on the bare side.
        page.Clear();
        for (auto& m : page.models) m->Draw(0, 0);
    }
    state.counters["figures"] = kFigures;
}
BENCHMARK(BM_Figures)->Unit(benchmark::kMillisecond)->MinTime(bench::Seconds(2.0));

// ---------------------------------------------------------------------------------------
// The same outlines with bare QPainter.

QPolygonF Poly(std::initializer_list<QPointF> points) { return QPolygonF(QList<QPointF>(points)); }

// The fill goes first so that the blue outline lies on top of it. An invalid colour gives an
// outline only.
void FillAndStroke(QPainter& p, const QPainterPath& path, QColor fill, qreal width = 1)
{
    if (fill.isValid()) p.fillPath(path, fill);
    p.strokePath(path, QPen(QColor(0, 0, 255), width));
}

void DrawFigureQt(QPainter& p, const Placed& f)
{
    const qreal x = f.x, y = f.y;
    QPainterPath path;
    switch (f.kind) {
    case 0: {
        path.moveTo(x + 10, y + 130);
        path.lineTo(x + 130, y + 10);
        p.strokePath(path, QPen(Qt::black, 3));
        break;
    }
    case 1:
        path.addEllipse(QPointF(x + 70, y + 70), 8, 8);
        p.fillPath(path, QColor(255, 0, 0));
        break;
    case 2:
        path.addPolygon(
            Poly({{x + 10, y + 130}, {x + 30, y + 20}, {x + 100, y + 10}, {x + 130, y + 80}, {x + 80, y + 130}}));
        path.closeSubpath();
        FillAndStroke(p, path, QColor(255, 200, 0));
        break;
    case 3:
        path.addPolygon(Poly({{x + 5, y + 120}, {x + 45, y + 20}, {x + 85, y + 120}, {x + 130, y + 20}}));
        p.strokePath(path, QPen(Qt::black, 3));
        break;
    case 4:
        path.addRect(QRectF(x + 3, y + 3, kBox - 6, kBox - 6));
        FillAndStroke(p, path, QColor(0, 160, 0));
        break;
    case 5:
        path.addEllipse(QRectF(x + 3, y + 3, kBox - 6, kBox - 6));
        FillAndStroke(p, path, QColor(0, 128, 255));
        break;
    case 6:
        path.addPolygon(Poly({{x + 40, y + 30}, {x + 130, y + 30}, {x + 100, y + 110}, {x + 10, y + 110}}));
        path.closeSubpath();
        FillAndStroke(p, path, QColor(255, 120, 0));
        break;
    case 7: {
        QPolygonF hexagon;
        // The corners lie 60 degrees apart, starting at (130, 70), the FirstPt of the XML.
        for (int k = 0; k < 6; ++k)
            hexagon << QPointF(x + 70 + 60 * std::cos(k * M_PI / 3), y + 70 + 60 * std::sin(k * M_PI / 3));
        path.addPolygon(hexagon);
        path.closeSubpath();
        FillAndStroke(p, path, QColor(160, 0, 200));
        break;
    }
    case 8:
        path.addPolygon(Poly({{x + 10, y + 130}, {x + 130, y + 130}, {x + 40, y + 10}}));
        path.closeSubpath();
        FillAndStroke(p, path, QColor(255, 0, 0));
        break;
    case 9:
        // The path stays open, so only the two arms meeting at (15, 120) are stroked.
        path.addPolygon(Poly({{x + 120, y + 15}, {x + 15, y + 120}, {x + 130, y + 120}}));
        p.strokePath(path, QPen(QColor(0, 0, 255), 3));
        break;
    case 10:
        path.moveTo(x + 70, y + 70);
        // Qt counts angles counterclockwise, so the XML's 30 to 300 becomes a start of -30 and a
        // sweep of -270. arcTo first draws a line from the centre to the start of the arc, and
        // closeSubpath adds the other radius.
        path.arcTo(QRectF(x + 10, y + 10, 120, 120), -30, -270);
        path.closeSubpath();
        FillAndStroke(p, path, QColor(255, 80, 160));
        break;
    case 11:
        path.moveTo(x + 10, y + 30);
        // Four cubics join the XML's four points in order and return to the first; their control
        // points are fixed by hand.
        path.cubicTo(x + 50, y + 10, x + 90, y + 10, x + 120, y + 15);
        path.cubicTo(x + 135, y + 50, x + 125, y + 100, x + 110, y + 120);
        path.cubicTo(x + 80, y + 125, x + 50, y + 115, x + 30, y + 100);
        path.cubicTo(x + 15, y + 80, x + 5, y + 55, x + 10, y + 30);
        FillAndStroke(p, path, QColor(0, 200, 200));
        break;
    case 12: {
        path.addEllipse(QPointF(x + 70, y + 70), 60, 60);
        FillAndStroke(p, path, QColor(255, 60, 60));
        QPainterPath equator;
        // Half the equator's height is 60 * 0.3 = 18, hence a box 36 high from y + 52. Going 180
        // degrees counterclockwise from the left end draws the lower half.
        equator.arcMoveTo(QRectF(x + 10, y + 52, 120, 36), 180);
        equator.arcTo(QRectF(x + 10, y + 52, 120, 36), 180, 180);
        p.strokePath(equator, QPen(QColor(0, 0, 255), 1));
        break;
    }
    case 13: {
        path.moveTo(x + 70, y + 10);
        path.lineTo(x + 125, y + 115);
        // The box is twice the base radii, 110 by 28, centred on DownDot. The negative sweep runs
        // from the right end through the bottom to the left, and closing the path returns to the
        // tip.
        path.arcTo(QRectF(x + 15, y + 101, 110, 28), 0, -180);
        path.closeSubpath();
        FillAndStroke(p, path, QColor(0, 0, 255));
        break;
    }
    default: {
        const QPolygonF front = Poly({{x + 20, y + 120}, {x + 100, y + 120}, {x + 100, y + 60}, {x + 20, y + 60}});
        const QPolygonF top = Poly({{x + 20, y + 60}, {x + 100, y + 60}, {x + 128, y + 32}, {x + 48, y + 32}});
        const QPolygonF side = Poly({{x + 100, y + 120}, {x + 128, y + 92}, {x + 128, y + 32}, {x + 100, y + 60}});
        // Each face has its own path, so it is filled and outlined before the next one, and a
        // later face paints over the edge it shares.
        for (const QPolygonF& face : {front, top, side}) {
            QPainterPath facePath;
            facePath.addPolygon(face);
            facePath.closeSubpath();
            FillAndStroke(p, facePath, QColor(0, 0, 255));
        }
        break;
    }
    }
}

void BM_BareQPainter(benchmark::State& state)
{
    QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        image.fill(0xFFFFFFFFu);
        // Made anew in each pass, so starting and ending the painter counts as part of the frame.
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        for (const Placed& f : Places()) DrawFigureQt(p, f);
    }
    state.counters["figures"] = kFigures;
}
BENCHMARK(BM_BareQPainter)->Unit(benchmark::kMillisecond)->MinTime(bench::Seconds(2.0));

void BM_FiguresAgainstBare(benchmark::State& state)
{
    Page& page = ThePage();
    QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    // Must do the same work as the loop body of BM_Figures, as the next lambda must for
    // BM_BareQPainter, or the ratio and the separate times describe different frames.
    auto figures = [&] {
        page.Clear();
        for (auto& m : page.models) m->Draw(0, 0);
    };
    auto bare = [&] {
        image.fill(0xFFFFFFFFu);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        for (const Placed& f : Places()) DrawFigureQt(p, f);
    };
    bench::Rounds rounds(2);
    // The order in this list sets the indices passed to Counters: 0 is the play models and 1 the
    // bare painter. Swapping them would turn the ratio upside down.
    for (auto _ : state) rounds.Take(bench::ProcessSeconds, {figures, bare});
    rounds.Counters(state, "figures_over_bare", 0, 1);
}
// The count is fixed, so the ratio rests on 60 rounds however fast the machine is.
BENCHMARK(BM_FiguresAgainstBare)->Unit(benchmark::kMillisecond)->Iterations(60);

class RatioReporter : public bench::CpuTimeReporter {
public:
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        // Looked up by function name, so a renamed benchmark has to be renamed here too. If a
        // filter left either one out, the summary line is skipped.
        const auto figures = times_.find("BM_Figures"), bare = times_.find("BM_BareQPainter");
        if (figures != times_.end() && bare != times_.end() && bare->second > 0) {
            std::printf("CPU time of a frame of %d math figures: play models %.2f ms, bare QPainter %.2f ms\n",
                        kFigures, figures->second, bare->second);
        }
    }
};

}  // namespace

int main(int argc, char** argv)
{
    // Qt picks its platform plugin when the application object is made, so this must come first.
    // Offscreen lets the program run without a display, and a value already in the environment is
    // kept.
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 0);
    zvui::Application app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // The first two strings must match the benchmark's name and the counter name given in
    // BM_FiguresAgainstBare.
    bench::RoundsReporter<RatioReporter> reporter(
        {{"BM_FiguresAgainstBare", "figures_over_bare", "play models / bare QPainter (CPU time)", "at most 1.5"}});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
