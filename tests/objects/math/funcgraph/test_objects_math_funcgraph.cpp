// The function graph: data keys and the function list in the work file, the scales, the
// sampling of each form with its breaks and bounds, the axes, curves and legend on a back
// buffer, the script actions and animations, and a work whose page animates a graph.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "docmodel/ObjTypeRegistry.h"
#include "objects/math/funcgraph/FuncGraphType.h"
#include "objects/math/funcgraph/ZVDFuncGraphic.h"
#include "objects/math/funcgraph/ZVDPlayMFuncGraphic.h"
#include "platform/gdi/dcobj.h"
#include "platform/ui/CDC.h"
#include "platform/win/clock.h"
#include "tests/docmodel/xml_fixture.h"
#include "tests/objects/math/math_fixture.h"
#include "tests/player/pages_fixture.h"

namespace {

constexpr uint32_t kWhite = 0xFFFFFF, kBlack = 0, kRed = 0xFF0000, kGreen = 0x00C000, kBlue = 0x0000FF;
constexpr DWORD kGreenRef = RGB(0, 0xC0, 0), kBlueRef = RGB(0, 0, 0xFF);

struct Fn {
    int style;
    const char* text;
    double min, max;
    DWORD color = 0;
};

CZVDFuncGraphic* NewGraph(RECT location, const std::vector<Fn>& functions)
{
    auto* d = new CZVDFuncGraphic;
    d->Location = location;
    for (const Fn& fn : functions) {
        tagFunOption f;
        f.Style = fn.style;
        f.funExpress = fn.text;
        f.varMin = fn.min;
        f.varMax = fn.max;
        f.Color = fn.color;
        f.bLegend = 1;
        d->FuctionList.Add(f);
    }
    return d;
}

// A model that owns its data, with scales and points as Init makes them, without a control.
std::unique_ptr<CZVDPlayMFuncGraphic> Sampled(CZVDFuncGraphic* d)
{
    std::unique_ptr<CZVDPlayMFuncGraphic> m(dynamic_cast<CZVDPlayMFuncGraphic*>(d->CreatePlayModel()));
    m->ComputeScales();
    for (INT_PTR i = 0; i < d->FuctionList.GetSize(); ++i) m->BuildCurvePoints(static_cast<int>(i));
    return m;
}

std::vector<_PointData> Points(const CZVDPlayMFuncGraphic& m, int i)
{
    const CPointDataArray* p = m.GetPoints(i);
    std::vector<_PointData> v;
    if (p)
        for (INT_PTR k = 0; k < p->GetSize(); ++k) v.push_back((*p)[k]);
    return v;
}

const _PointData* AtColumn(const std::vector<_PointData>& points, int px)
{
    for (const _PointData& p : points)
        if (p.px == px) return &p;
    return nullptr;
}

// The runs of points the drawing joins: split where the pen is lifted.
std::vector<std::vector<_PointData>> Runs(const std::vector<_PointData>& points, const CZVDFuncGraphic& d)
{
    std::vector<std::vector<_PointData>> runs;
    bool up = true;
    for (size_t k = 0; k < points.size(); ++k) {
        const _PointData& p = points[k];
        if (k > 0 && std::abs(p.px - points[k - 1].px) > 2) up = true;
        if (p.y <= d.YMin || p.y >= d.YMax) {
            up = true;
            continue;
        }
        if (up) runs.emplace_back();
        runs.back().push_back(p);
        up = false;
    }
    return runs;
}

// ---------------------------------------------------------------------------------------
// Data.

TEST(FuncGraphData, DefaultsTablesAndRegistration)
{
    CZVDFuncGraphic d;
    EXPECT_STREQ(d.name, "函数图");
    EXPECT_EQ(d.BackGroundColor, 0xFFFFFFu);
    EXPECT_EQ(d.CoordinateColor, 0xFF0000u);
    EXPECT_EQ(d.Coordinate & d.ShowUnit & d.HaveNote, 1);
    EXPECT_STREQ(d.XUint, "1");
    EXPECT_STREQ(d.YUint, "1");
    EXPECT_EQ(d.XMin, -5.0);
    EXPECT_EQ(d.YMax, 5.0);
    EXPECT_EQ(d.DrawTime, 1000);
    EXPECT_EQ(d.FuctionList.GetSize(), 0);

    EXPECT_EQ(mathtest::RowNames(d),
              (std::vector<std::string>{"SetExpStr", "ShowOrHide", "StartProgressAnimate", "StartXYAnimate"}));
    ZVDActionRow* rows = nullptr;
    int n = 0;
    ASSERT_TRUE(d.GetActionTable(&rows, &n));
    EXPECT_STREQ(rows[18].Caption, "设置函数表达式");
    EXPECT_EQ(rows[18].ArgCount, 3);
    EXPECT_EQ(rows[18].ArgTypes[1], ZVD_ARG_STRING);
    EXPECT_STREQ(rows[20].Caption, "开始过程动画");
    EXPECT_EQ(rows[20].ArgTypes[1], ZVD_ARG_OPTIONAL | ZVD_ARG_NUMBER);
    EXPECT_EQ(rows[21].ArgCount, 4);
    EXPECT_EQ(rows[21].ArgTypes[3], ZVD_ARG_OPTIONAL | ZVD_ARG_NUMBER);
    std::free(rows);
    ZVDPropertyRow* props = nullptr;
    ASSERT_TRUE(d.GetPropertyTable(&props, &n));
    EXPECT_EQ(n, 7);
    std::free(props);

    EXPECT_EQ(ZVDRegisterFuncGraphType(), 1);
    CZVDObjData* made[] = {CreateObjectByStamp("Zaventa.FuncGraphic"), CreateObjectByCLSID(CLSID_ZVDFuncGraphic)};
    for (CZVDObjData* o : made) {
        ASSERT_NE(dynamic_cast<CZVDFuncGraphic*>(o), nullptr);
        std::unique_ptr<CZVDPlayMObject> m(o->CreatePlayModel());
        ASSERT_NE(dynamic_cast<CZVDPlayMFuncGraphic*>(m.get()), nullptr);
        m->Draw(0, 0);  // no control: nothing drawn, nothing breaks
    }
    ZVDRegisterCreateFunction("Zaventa.FuncGraphic", nullptr);
}

TEST(FuncGraphData, SavesKeysAndFunctionsInOrderAndLoadsThemBack)
{
    std::unique_ptr<CZVDFuncGraphic> saved(
        NewGraph(RECT{0, 0, 400, 300}, {{0, "y=x*x", -3, 3, RGB(1, 2, 3)}, {1, "x=cos(t);y=sin(t)", 0, 6.28, 0}}));
    saved->XUint = "p/2";
    saved->Origin = POINT{-7, 9};
    saved->LogicalOrigin = POINT{1, -2};
    saved->YMax = 2.5;
    saved->FuctionList[1].funExpress = "x=t;y=t  ";
    auto doc = xmltest::Parse("<ZaventaObj/>");
    ASSERT_TRUE(saved->SaveXML(xmltest::Root(doc)));
    const std::string xml = xmltest::Xml(xmltest::Root(doc));
    EXPECT_EQ(xmltest::Attr(xmltest::Root(doc), "Stamp"), "Zaventa.FuncGraphic");
    EXPECT_EQ(xmltest::Attr(xmltest::Root(doc), "CLSID"), "{D627021E-A8C7-11D6-85D4-00AA006CBFCC}");
    mathtest::ExpectInOrder(
        xml, {"BackGroundColor Red=\"255\" Green=\"255\" Blue=\"255\"", "Coordinate>1<", "ShowUnit>1<",
              "CoordinateColor Red=\"0\" Green=\"0\" Blue=\"255\"", "Origin X=\"-7\" Y=\"9\"", "XUint>p/2<",
              "YUint>1<", "XMin>-5.<", "XMax>5.<", "Transparent>0<", "HaveNote>1<", "DrawTime>1000<", "YMin>-5.<",
              "YMax>2.5<", "LogicalOrigin X=\"1\" Y=\"-2\"", "FuctionList>", "Function>", "Function>",
              "/FuctionList>"});
    // Each function's five children, "Color" first; the legend flag is not among them.
    EXPECT_NE(xml.find("<Function><Color Red=\"1\" Green=\"2\" Blue=\"3\" Alpha=\"0\"/><Style>0</Style>"
                       "<varMax>3.</varMax><varMin>-3.</varMin><funExpress>y=x*x</funExpress></Function>"),
              std::string::npos)
        << xml;
    EXPECT_NE(xml.find("<Style>1</Style><varMax>6.28</varMax><varMin>0.</varMin><funExpress>x=t;y=t  "
                       "</funExpress></Function>"),
              std::string::npos);
    // An old list's functions are replaced.
    auto old =
        xmltest::Parse("<ZaventaObj><FuctionList><Function><Style>2</Style></Function></FuctionList></ZaventaObj>");
    ASSERT_TRUE(saved->SaveXML(xmltest::Root(old)));
    const std::string rewritten = xmltest::Xml(xmltest::Root(old));
    EXPECT_EQ(rewritten.find("<Style>2<"), std::string::npos);
    EXPECT_NE(rewritten.find("<funExpress>x=t;y=t  <"), std::string::npos);

    CZVDFuncGraphic loaded;
    ASSERT_TRUE(loaded.LoadXML(xmltest::Root(doc)));
    ASSERT_EQ(loaded.FuctionList.GetSize(), 2);
    EXPECT_STREQ(loaded.XUint, "p/2");
    EXPECT_EQ(loaded.Origin.y, 9);
    EXPECT_EQ(loaded.LogicalOrigin.y, -2);
    EXPECT_EQ(loaded.YMax, 2.5);
    EXPECT_EQ(loaded.FuctionList[0].Color, RGB(1, 2, 3));
    EXPECT_EQ(loaded.FuctionList[1].Style, 1);
    EXPECT_EQ(loaded.FuctionList[1].varMax, 6.28);
    EXPECT_STREQ(loaded.FuctionList[1].funExpress, "x=t;y=t  ");
    EXPECT_EQ(loaded.FuctionList[0].bLegend + loaded.FuctionList[1].bLegend, 2);
    auto again = xmltest::Parse("<ZaventaObj/>");
    ASSERT_TRUE(loaded.SaveXML(xmltest::Root(again)));
    EXPECT_EQ(xmltest::Xml(xmltest::Root(again)), xml);
}

TEST(FuncGraphData, SparseElementsReadAsTheFileSays)
{
    // Missing doubles read 0, other keys keep the defaults; a bare "Function" is a black
    // general function with the range 0 to 0 (the colour is not carried over from the
    // one before).
    auto doc = xmltest::Parse(
        "<ZaventaObj><ShowUnit>0</ShowUnit><FuctionList><Function><Color Red=\"9\" Green=\"0\" Blue=\"0\" "
        "Alpha=\"0\"/><Style>1</Style><funExpress>x=t;y=1</funExpress></Function><Function/></FuctionList>"
        "</ZaventaObj>");
    CZVDFuncGraphic d;
    ASSERT_TRUE(d.LoadXML(xmltest::Root(doc)));
    EXPECT_EQ(d.ShowUnit, 0);
    EXPECT_EQ(d.Coordinate, 1);
    EXPECT_STREQ(d.XUint, "1");
    EXPECT_EQ(d.XMin, 0.0);
    EXPECT_EQ(d.XMax, 0.0);
    EXPECT_EQ(d.YMin, 0.0);
    EXPECT_EQ(d.YMax, 0.0);
    ASSERT_EQ(d.FuctionList.GetSize(), 2);
    EXPECT_EQ(d.FuctionList[0].Color, 9u);
    EXPECT_EQ(d.FuctionList[1].Color, 0u);
    EXPECT_EQ(d.FuctionList[1].Style, 0);
    EXPECT_EQ(d.FuctionList[1].varMin, 0.0);
    EXPECT_EQ(d.FuctionList[1].varMax, 0.0);
    EXPECT_STREQ(d.FuctionList[1].funExpress, "");

    // An empty list loads empty; without the list element the load fails for the page.
    auto empty = xmltest::Parse("<ZaventaObj><FuctionList/></ZaventaObj>");
    d.FuctionList.Add(d.FuctionList[0]);
    ASSERT_TRUE(d.LoadXML(xmltest::Root(empty)));
    EXPECT_EQ(d.FuctionList.GetSize(), 0);
    auto none = xmltest::Parse("<ZaventaObj><XMin>-1</XMin></ZaventaObj>");
    EXPECT_THROW(d.LoadXML(xmltest::Root(none)), _com_error);
}

// ---------------------------------------------------------------------------------------
// Scales.

TEST(FuncGraphScales, TicksAreWholePixelsFittedToTheRangeThatNeedsMostRoom)
{
    struct Case {
        const char* what;
        RECT location;
        double xMin, xMax, yMin, yMax;
        const char *xUnit, *yUnit;
        int haveNote, functions;
        double xScale, yScale;
    };
    const double halfPi = 3.1415926 / 2;
    const Case cases[] = {
        // B' = 300 - 9 = 291, oy = 145: min(146 / 5, 145 / 5) = 29.
        {"defaults", {0, 0, 400, 300}, -5, 5, -5, 5, "1", "1", 1, 0, 40, 29},
        {"no legend", {0, 0, 400, 300}, -5, 5, -5, 5, "1", "1", 0, 0, 40, 30},
        // B' = 300 - 36 - 9 = 255, oy = 127: min(128 / 5, 127 / 5) = 25.
        {"three legend rows", {0, 0, 400, 300}, -5, 5, -5, 5, "1", "1", 1, 3, 40, 25},
        {"range needing more room on one side", {0, 0, 400, 300}, -2, 8, -1, 3, "1", "1", 0, 0, 25, 50},
        {"x only left of the origin", {0, 0, 400, 300}, -4, 0, -5, 5, "1", "1", 0, 0, 50, 30},
        {"y only above the origin", {0, 0, 400, 300}, -5, 5, 1, 3, "1", "1", 0, 0, 40, 50},
        {"turned rectangle", {400, 300, 0, 0}, -5, 5, -5, 5, "1", "1", 0, 0, 40, 30},
        {"unit of half pi", {0, 0, 400, 300}, -3.1415926, 3.1415926, -5, 5, "p/2", "2", 0, 0, 100 / halfPi, 30},
        {"units that count as 1", {0, 0, 400, 300}, -5, 5, -5, 5, "0", "1+", 0, 0, 40, 30},
        {"a unit that is not finite", {0, 0, 400, 300}, -5, 5, -5, 5, "exp(1000)", "1", 0, 0, 40, 30},
        {"no extent on the side used", {0, 0, 400, 300}, 0, 0, -5, 0, "1", "1", 0, 0, 0, 30},
    };
    for (const Case& c : cases) {
        std::vector<Fn> fns(c.functions, Fn{0, "y=x", -1, 1});
        CZVDFuncGraphic* d = NewGraph(c.location, fns);
        d->XMin = c.xMin;
        d->XMax = c.xMax;
        d->YMin = c.yMin;
        d->YMax = c.yMax;
        d->XUint = c.xUnit;
        d->YUint = c.yUnit;
        d->HaveNote = c.haveNote;
        auto m = Sampled(d);
        EXPECT_DOUBLE_EQ(m->m_xScale, c.xScale) << c.what;
        EXPECT_DOUBLE_EQ(m->m_yScale, c.yScale) << c.what;
    }
    EXPECT_DOUBLE_EQ(CZVDPlayMFuncGraphic::EvaluateUnit("2*p"), 2 * 3.1415926);
    EXPECT_EQ(CZVDPlayMFuncGraphic::EvaluateUnit("x+1"), 1.0);  // another variable reads 0
}

// ---------------------------------------------------------------------------------------
// Sampling.

TEST(FuncGraphSampling, GeneralFunctionsOnePointPerColumnWithTheirBreaks)
{
    // 400 by 300 at the page's corner without a legend: origin (200, 150), 40 and 30 px.
    const RECT loc = {0, 0, 400, 300};
    auto graph = [&](const char* text, double min, double max) {
        CZVDFuncGraphic* d = NewGraph(loc, {{0, text, min, max}});
        d->HaveNote = 0;
        return Sampled(d);
    };
    {
        auto m = graph("y=x*x", -5, 5);
        const auto p = Points(*m, 0);
        ASSERT_EQ(p.size(), 400u);
        EXPECT_EQ(p[0].px, 0);
        EXPECT_EQ(p[0].x, -5.0);
        EXPECT_EQ(p[0].y, 1000000.0);  // above YMax
        const _PointData* one = AtColumn(p, 240);
        ASSERT_NE(one, nullptr);
        EXPECT_EQ(one->x, 1.0);
        EXPECT_EQ(one->y, 1.0);
        EXPECT_EQ(one->py, 120);
        // Between -sqrt(5) and sqrt(5) only, one run.
        const auto runs = Runs(p, *m->GetGraphData());
        ASSERT_EQ(runs.size(), 1u);
        EXPECT_EQ(runs[0].front().px, 111);
        EXPECT_EQ(runs[0].back().px, 289);
    }
    {
        // 1/x: the column at 0 is left out and the branches are not joined.
        auto m = graph("y=1/x", -3.14, 3.14);
        const auto p = Points(*m, 0);
        EXPECT_EQ(AtColumn(p, 200), nullptr);
        EXPECT_NE(AtColumn(p, 199), nullptr);
        EXPECT_EQ(p.front().px, 75);  // x = -3.125
        EXPECT_EQ(p.back().px, 325);
        const auto runs = Runs(p, *m->GetGraphData());
        ASSERT_EQ(runs.size(), 2u);
        EXPECT_LT(runs[0].back().px, 200);
        EXPECT_GT(runs[1].front().px, 200);
    }
    {
        // TAN: one run per branch, five between -5 and 5.
        auto m = graph("y=TAN(x)", -5, 5);
        EXPECT_EQ(Runs(Points(*m, 0), *m->GetGraphData()).size(), 5u);
    }
    {
        // SQRT below 0 and LN at and below 0 give no point.
        auto m = graph("y=sqrt(x)", -5, 5);
        const auto p = Points(*m, 0);
        EXPECT_EQ(p.front().px, 200);
        EXPECT_EQ(p.size(), 200u);
        auto ln = graph("y=ln(x)", -5, 5);
        const auto q = Points(*ln, 0);
        EXPECT_EQ(q.front().px, 201);
        EXPECT_NEAR(q.front().y, std::log(0.025), 1e-12);
        EXPECT_EQ(Runs(q, *ln->GetGraphData()).size(), 1u);
    }
    {
        // A step function is one point per column; its jumps are joined like the rest.
        auto m = graph("y=floor(x)", -2, 2);
        const auto p = Points(*m, 0);
        EXPECT_EQ(p.size(), 161u);
        EXPECT_EQ(AtColumn(p, 239)->y, 0.0);
        EXPECT_EQ(AtColumn(p, 240)->y, 1.0);
        EXPECT_EQ(Runs(p, *m->GetGraphData()).size(), 1u);
    }
    {
        // A blank inside a name goes; upper case reads as lower case.
        auto m = graph("Y = S IN(X)", -1, 1);
        const auto p = Points(*m, 0);
        EXPECT_EQ(p.size(), 81u);
        EXPECT_NEAR(AtColumn(p, 220)->y, std::sin(0.5), 1e-12);
    }
    {
        // Values that are not numbers are left out like domain errors.
        auto m = graph("y=exp(800*x)-exp(800*x)", -2, 2);
        const auto p = Points(*m, 0);
        EXPECT_GT(p.size(), 60u);
        for (const _PointData& pt : p) EXPECT_EQ(pt.y, 0.0);
    }
    {
        // The logical origin shifts x and y.
        CZVDFuncGraphic* d = NewGraph(loc, {{0, "y=x", -10, 10}});
        d->HaveNote = 0;
        d->LogicalOrigin = POINT{2, 1};
        auto m = Sampled(d);
        const auto p = Points(*m, 0);
        const _PointData* at = AtColumn(p, 240);
        ASSERT_NE(at, nullptr);
        EXPECT_EQ(at->x, 3.0);
        EXPECT_EQ(at->y, 2.0);
        EXPECT_EQ(at->py, 90);
    }
}

TEST(FuncGraphSampling, ParametricAndPolarCurvesStepAboutOnePixel)
{
    const RECT loc = {0, 0, 400, 300};
    auto graph = [&](int style, const char* text, double min, double max) {
        CZVDFuncGraphic* d = NewGraph(loc, {{style, text, min, max}});
        d->HaveNote = 0;
        return Sampled(d);
    };
    // Consecutive points are a pixel apart horizontally (two where truncation of the
    // position rounds one way and then the other), so that the curve is drawn joined.
    auto expectOnePixelSteps = [](const std::vector<_PointData>& p, const char* what) {
        size_t ones = 0;
        for (size_t k = 1; k < p.size(); ++k) {
            const int step = std::abs(p[k].px - p[k - 1].px);
            EXPECT_LE(step, 2) << what << " at " << k;
            ones += step == 1;
        }
        EXPECT_GT(ones, p.size() * 8 / 10) << what;
    };
    {
        auto m = graph(1, "x=cos(t);y=sin(t)", 0, 6.28);
        const auto p = Points(*m, 0);
        ASSERT_GT(p.size(), 150u);
        expectOnePixelSteps(p, "circle");
        int left = 400, right = 0;
        for (const _PointData& pt : p) {
            left = std::min(left, pt.px);
            right = std::max(right, pt.px);
            EXPECT_NEAR(std::hypot(pt.x, pt.y), 1.0, 0.03);
            EXPECT_EQ(pt.py, 150 - static_cast<int>(pt.y * 30));
        }
        EXPECT_LE(left, 161);
        EXPECT_GE(right, 239);
        EXPECT_EQ(Runs(p, *m->GetGraphData()).size(), 1u);
    }
    {
        // A rose of four petals through the origin.
        auto m = graph(2, "r=sin(2*q)", 0, 6.28);
        const auto p = Points(*m, 0);
        ASSERT_GT(p.size(), 150u);
        expectOnePixelSteps(p, "rose");
        for (const _PointData& pt : p) EXPECT_LE(std::hypot(pt.x, pt.y), 1.0 + 0.03);
    }
    {
        // r=q is t*cos(t), t*sin(t): a spiral whose angle is its radius, until it leaves
        // the plot at x = 5.
        auto m = graph(2, "r=q", 0, 6.28);
        const auto p = Points(*m, 0);
        ASSERT_GT(p.size(), 100u);
        EXPECT_EQ(p[0].x, 0.0);
        EXPECT_EQ(p[0].y, 0.0);
        for (const _PointData& pt : p) {
            const double r = std::hypot(pt.x, pt.y);
            if (r > 0.5 && r < 6) {
                EXPECT_NEAR(std::fmod(std::atan2(pt.y, pt.x) + 2 * M_PI, 2 * M_PI), r, 0.06);
            }
            EXPECT_LE(pt.x, 5.0 + 1.0 / 40);  // one pixel past the last x sampled
        }
    }
    {
        // Heads and the ';' that ends a text: "x=...;y=...;" samples as without it.
        auto a = graph(1, "x=t;y=t*t;", -1, 1);
        auto b = graph(1, "x=t;y=t*t", -1, 1);
        EXPECT_EQ(Points(*a, 0).size(), Points(*b, 0).size());
        EXPECT_GT(Points(*a, 0).size(), 70u);
    }
    // Long parameter ranges spend most of their steps off the plot and still draw the part
    // inside it: one point per column of the 400 between x -5 and 5.
    for (const auto& [text, range] : {std::pair<const char*, double>{"x=t;y=t", 5000}, {"x=t;y=sin(t)", 20000}}) {
        auto m = graph(1, text, -range, range);
        const auto p = Points(*m, 0);
        EXPECT_NEAR(static_cast<double>(p.size()), 400, 4) << text;
        if (p.empty()) continue;
        EXPECT_LE(p.front().px, 1) << text;
        EXPECT_GE(p.back().px, 398) << text;
    }
}

TEST(FuncGraphSampling, TextsAndRangesThatGiveNoPoints)
{
    struct Case {
        int style;
        const char* text;
        double min, max;
    };
    const Case none[] = {
        {0, "y=x+", -1, 1},                 // does not parse
        {0, "y=x*x", 1, 1},                 // no range
        {0, "y=x*x", 6, 9},                 // right of XMax
        {0, "y=x*x", -9, -6},               // left of XMin
        {1, "x=cos(t)y=sin(t)", 0, 6.28},   // no ';'
        {1, ";y=t", 0, 1},                  // ';' first
        {1, "x=abs(t);y=t", -1, 1},         // ABS has no derivative
        {1, "x=floor(t);y=t", -1, 1},       // nor FLOOR
        {2, "r=sqrt(q)", 0, 6.28},          // q in SQRT is rewritten: STRT
        {0, "", -1, 1},
        {0, "y", -1, 1},
        {1, "x;y", -1, 1},
        {3, "y=x", -1, 1},                  // a form the graph does not know
    };
    for (const Case& c : none) {
        CZVDFuncGraphic* d = NewGraph(RECT{0, 0, 400, 300}, {{c.style, c.text, c.min, c.max}});
        auto m = Sampled(d);
        EXPECT_EQ(m->BuildCurvePoints(0), -1) << c.text;
        EXPECT_EQ(m->GetPoints(0), nullptr) << c.text;
    }
    auto m = Sampled(NewGraph(RECT{0, 0, 400, 300}, {{0, "y=x", -1, 1}}));
    EXPECT_EQ(m->BuildCurvePoints(1), -1);
    EXPECT_EQ(m->BuildCurvePoints(-1), -1);
    // Without a usable scale nothing is sampled.
    CZVDFuncGraphic* flat = NewGraph(RECT{0, 0, 400, 300}, {{0, "y=x", -1, 1}});
    flat->XMin = flat->XMax = 0;
    EXPECT_EQ(Sampled(flat)->GetPoints(0), nullptr);
}

TEST(FuncGraphSampling, EverySamplingEnds)
{
    struct Case {
        const char* what;
        const char* text;
        double min, max;
    };
    // x jumps however small the step; the curve is off the plot over a huge range; the
    // parameter is so large that a small step does not change it.
    const Case cases[] = {
        {"a conditional", "x=t<0?t-2:t+2;y=t", -1, 1},
        {"a jump through infinity", "x=atan(1/t);y=t", -1, 1},
        {"off the plot", "x=t;y=100", -1e9, 1e9},
        {"huge parameter", "x=sin(t);y=cos(t)", -1e17, 1e17},
    };
    for (const Case& c : cases) {
        CZVDFuncGraphic* d = NewGraph(RECT{0, 0, 400, 300}, {{1, c.text, c.min, c.max}});
        auto m = Sampled(d);
        ASSERT_NE(m->GetPoints(0), nullptr) << c.what;
    }
    // The jump of x is kept and lifts the pen.
    auto jump = Sampled(NewGraph(RECT{0, 0, 400, 300}, {{1, "x=t<0?t-2:t+2;y=t", -1, 1}}));
    const auto runs = Runs(Points(*jump, 0), *jump->GetGraphData());
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].back().px, 120);  // x = -2 at t just below 0
    EXPECT_EQ(runs[1].front().px, 280);
}

TEST(FuncGraphSampling, ParametricSamplesOutsideADomainAreLeftOut)
{
    struct Case {
        const char* what;
        int style;
        const char* text;
        double min, max;
        // What the sampling gives: the points, the first and last, and sums that change
        // with any point moved, added or lost.
        size_t count;
        int firstPx, firstPy, lastPx, lastPy;
        long long sumPx, sumPy;
    };
    const Case cases[] = {
        {"y(t) outside", 1, "x=t;y=sqrt(t)", -1, 1, 40, 200, 150, 239, 124, 8780, 5313},
        {"x(t) outside", 1, "x=sqrt(t);y=t", -1, 1, 41, 200, 150, 240, 124, 9020, 5797},
        {"the slope outside at the first t", 1, "x=sqrt(t*t);y=t", 0, 1, 40, 200, 150, 239, 124, 8780, 5472},
        // 0/0 below t = -0.89 and inf/inf above t = 0.89.
        {"values that are not numbers", 1, "x=t;y=(exp(800*t)-exp(800*t*1.0001))/exp(800*t)", -2, 2,
         73, 164, 149, 235, 151, 14564, 10950},
        {"a polar radius outside", 2, "r=ln(q-3)", 0, 6.28, 210, 355, 162, 246, 152, 55162, 32429},
    };
    for (const Case& c : cases) {
        CZVDFuncGraphic* d = NewGraph(RECT{0, 0, 400, 300}, {{c.style, c.text, c.min, c.max}});
        auto m = Sampled(d);
        const auto p = Points(*m, 0);
        long long sumPx = 0, sumPy = 0;
        for (const _PointData& pt : p) {
            sumPx += pt.px;
            sumPy += pt.py;
        }
        ASSERT_EQ(p.size(), c.count) << c.what;
        EXPECT_EQ(p.front().px, c.firstPx) << c.what;
        EXPECT_EQ(p.front().py, c.firstPy) << c.what;
        EXPECT_EQ(p.back().px, c.lastPx) << c.what;
        EXPECT_EQ(p.back().py, c.lastPy) << c.what;
        EXPECT_EQ(sumPx, c.sumPx) << c.what;
        EXPECT_EQ(sumPy, c.sumPy) << c.what;
    }
}

// ---------------------------------------------------------------------------------------
// Drawing.

class Recorder : public gdi::Recorder {
public:
    void Record(const gdi::DrawCall& call) override { calls.push_back(call); }
    std::vector<gdi::DrawCall> Of(const char* op) const
    {
        std::vector<gdi::DrawCall> r;
        for (const gdi::DrawCall& c : calls)
            if (c.op == op) r.push_back(c);
        return r;
    }
    std::vector<gdi::DrawCall> calls;
};

// A control with a white back buffer of 500 by 400.
class GraphCtrl : public mathtest::BackBufferCtrl {
public:
    GraphCtrl() : BackBufferCtrl(500, 400) {}
    // Pixels of text: grey or black.
    int Dark(RECT area) const
    {
        int n = 0;
        for (int y = area.top; y < area.bottom; ++y)
            for (int x = area.left; x < area.right; ++x) {
                const uint32_t p = Pixel(x, y);
                n += (p & 0xFF) < 0xA0 && ((p >> 8) & 0xFF) < 0xA0 && (p >> 16) < 0xA0;
            }
        return n;
    }
};

struct GraphTest : ::testing::Test {
    zvclock::ScopedManualClock clock{1000};
    GraphCtrl ctrl;

    GraphTest() { pagestest::App(); }

    CZVDPlayMFuncGraphic* Add(CZVDFuncGraphic* data, const char* name = "函数图1")
    {
        data->name = name;
        auto* m = dynamic_cast<CZVDPlayMFuncGraphic*>(data->CreatePlayModel());
        ctrl.page->AddObject(m);
        EXPECT_EQ(m->Init(&ctrl), 1);
        m->Reset();
        m->Tick(0);
        m->Tick(0);
        EXPECT_EQ(m->m_nEffectState, ZVD_EFFECT_SHOWN);
        return m;
    }
    void Redraw(CZVDPlayMObject* m)
    {
        ctrl.Clear();
        EXPECT_EQ(m->Draw(0, 0), 2);
    }
    static BOOL Call(CZVDPlayMObject* m, const char* action, std::vector<double> numbers, const char* text = nullptr,
                     int textAt = -1)
    {
        void* args[10] = {};
        for (size_t i = 0; i < numbers.size() && i < 10; ++i) args[i] = &numbers[i];
        if (textAt >= 0) args[textAt] = const_cast<char*>(text);
        return m->ExecuteMethod(action, args);
    }
    void Run(const std::string& chunk) { ASSERT_EQ(ctrl.Run(chunk), LUA40_OK) << chunk; }
};

TEST_F(GraphTest, AxesTicksLabelsAndArrowheads)
{
    // 400 by 300 at (50, 50), no legend: origin (250, 200), 40 and 30 pixels per tick.
    CZVDFuncGraphic* d = NewGraph(RECT{50, 50, 450, 350}, {});
    d->HaveNote = 0;
    CZVDPlayMFuncGraphic* m = Add(d);
    Recorder log;
    HDC rec = gdi::CreateRecordingDC(&log);
    CDC dc;
    dc.Attach(rec);
    ASSERT_TRUE(m->DrawAxes(&dc));
    std::vector<std::vector<long>> lines;
    for (const gdi::DrawCall& c : log.Of("LineTo")) lines.push_back(c.args);
    ASSERT_GE(lines.size(), 6u);
    EXPECT_EQ(lines[0], (std::vector<long>{50, 200, 450, 200}));
    EXPECT_EQ(lines[1], (std::vector<long>{450, 200, 444, 205}));
    EXPECT_EQ(lines[2], (std::vector<long>{450, 200, 444, 195}));
    EXPECT_EQ(lines[3], (std::vector<long>{250, 350, 250, 50}));
    EXPECT_EQ(lines[4], (std::vector<long>{250, 50, 255, 56}));
    EXPECT_EQ(lines[5], (std::vector<long>{250, 50, 245, 56}));
    std::vector<std::string> texts;
    std::vector<std::vector<long>> at;
    for (const gdi::DrawCall& c : log.Of("TextOut")) {
        texts.push_back(c.text);
        at.push_back({c.args[0], c.args[1]});
    }
    // x: 0, then right and left of the origin in turn; y: below and above in turn.
    ASSERT_GE(texts.size(), 9u);
    EXPECT_EQ(texts[0], "0");
    EXPECT_EQ(at[0], (std::vector<long>{255, 203}));
    EXPECT_EQ(texts[1], "1.");
    EXPECT_EQ(at[1], (std::vector<long>{286, 203}));
    EXPECT_EQ(texts[2], "-1.");
    EXPECT_EQ(at[2], (std::vector<long>{206, 203}));
    EXPECT_EQ(texts[8], "-4.");
    EXPECT_EQ(texts[9], "-1.");  // the first y label, below the axis
    EXPECT_EQ(at[9], (std::vector<long>{252, 226}));
    EXPECT_EQ(texts[10], "1.");
    EXPECT_EQ(at[10], (std::vector<long>{252, 167}));
    EXPECT_EQ(texts.size(), 9u + 8u);  // 4 ticks each way on x, 4 each way on y
    dc.Detach();
    DeleteDC(rec);

    // Half pi as the x unit labels 1.p/2; short y ticks label every second one.
    d->XUint = "p/2";
    d->XMin = -3.1415926;
    d->XMax = 3.1415926;
    d->YUint = "0.25";
    m->ComputeScales();
    Recorder log2;
    rec = gdi::CreateRecordingDC(&log2);
    dc.Attach(rec);
    ASSERT_TRUE(m->DrawAxes(&dc));
    std::vector<std::string> labels;
    for (const gdi::DrawCall& c : log2.Of("TextOut")) labels.push_back(c.text);
    ASSERT_GE(labels.size(), 3u);
    EXPECT_EQ(labels[1], "1.p/2");
    EXPECT_EQ(labels[2], "-1.p/2");
    // y ticks of 7 pixels: labels -2., 2., -4., 4. ... only.
    EXPECT_EQ(std::count(labels.begin(), labels.end(), std::string("-1.")), 0);
    EXPECT_EQ(std::count(labels.begin(), labels.end(), std::string("2.")), 1);
    dc.Detach();
    DeleteDC(rec);
}

TEST_F(GraphTest, DamagedSettingsDrawWhatTheyCanAndEnd)
{
    auto labels = [](CZVDPlayMFuncGraphic* m) {
        Recorder log;
        HDC rec = gdi::CreateRecordingDC(&log);
        CDC dc;
        dc.Attach(rec);
        EXPECT_TRUE(m->DrawAxes(&dc));
        dc.Detach();
        DeleteDC(rec);
        std::vector<std::string> texts;
        for (const gdi::DrawCall& c : log.Of("TextOut")) texts.push_back(c.text);
        return texts;
    };
    // A negative x unit gives a negative tick length: no x ticks (the y axis keeps its own).
    CZVDFuncGraphic* negative = NewGraph(RECT{50, 50, 450, 350}, {{0, "y=x", -5, 5}});
    negative->XUint = "-1";
    negative->HaveNote = 0;
    const auto texts = labels(Add(negative, "负"));
    EXPECT_EQ(std::count(texts.begin(), texts.end(), std::string("0")), 0);
    EXPECT_EQ(texts.size(), 8u);
    // A rectangle as wide as the coordinates go, with a tick per pixel: only the ticks near
    // the view are visited, and the columns sampled are bounded.
    CZVDFuncGraphic* huge = NewGraph(RECT{-2000000000, -2000000000, 2000000000, 2000000000}, {{0, "y=x", -1e9, 1e9}});
    huge->XMin = huge->YMin = -2e9;
    huge->XMax = huge->YMax = 2e9;
    huge->HaveNote = 0;
    CZVDPlayMFuncGraphic* m = Add(huge, "大");
    EXPECT_EQ(m->m_xScale, 1.0);
    EXPECT_EQ(m->m_yScale, 1.0);
    const auto many = labels(m);
    EXPECT_GT(many.size(), 20u);
    EXPECT_LT(many.size(), 2000u);
    ASSERT_NE(m->GetPoints(0), nullptr);
    EXPECT_LE(m->GetPoints(0)->GetSize(), 200000);
    Redraw(m);
}

TEST_F(GraphTest, CurvesAndLegendOnTheBackBuffer)
{
    // With the legend of two rows: B' = 350 - 24 - 9 = 317, oy for the scale 183:
    // min(134 / 5, 133 / 5) = 26 pixels per y unit; the curves use the origin (250, 200).
    CZVDPlayMFuncGraphic* m =
        Add(NewGraph(RECT{50, 50, 450, 350}, {{0, "y=x*x", -5, 5, kGreenRef}, {0, "y=1/x", -5, 5, kBlueRef}}));
    EXPECT_EQ(m->m_yScale, 26);
    Redraw(m);
    // The axes in black, the ticks in red.
    EXPECT_EQ(ctrl.Pixel(100, 200), kBlack);
    EXPECT_EQ(ctrl.Pixel(250, 100), kBlack);
    EXPECT_EQ(ctrl.Pixel(290, 199), kRed);
    EXPECT_EQ(ctrl.Pixel(290, 201), kRed);
    EXPECT_EQ(ctrl.Pixel(251, 226), kRed);
    // y = x * x through (-1, 1) and (+-2, 4).
    EXPECT_EQ(ctrl.Pixel(210, 174), kGreen);
    EXPECT_EQ(ctrl.Pixel(330, 96), kGreen);
    EXPECT_EQ(ctrl.Pixel(170, 96), kGreen);
    // y = 1 / x, drawn after it, through (1, 1) and (-2, -0.5); nothing joins its branches.
    EXPECT_EQ(ctrl.Pixel(290, 174), kBlue);
    EXPECT_EQ(ctrl.Pixel(170, 213), kBlue);
    EXPECT_EQ(ctrl.Count(kBlue, RECT{245, 50, 256, 350}), 0);
    // The legend: two rows from y0 = 322, the lines 2 pixels wide, the text in black.
    EXPECT_EQ(ctrl.Count(kGreen, RECT{55, 330, 65, 335}), 20);
    EXPECT_EQ(ctrl.Count(kBlue, RECT{55, 342, 65, 347}), 20);
    EXPECT_GT(ctrl.Dark(RECT{70, 326, 240, 338}), 20);
    EXPECT_GT(ctrl.Dark(RECT{70, 338, 240, 350}), 20);
    // No curve below the plotting area.
    EXPECT_EQ(ctrl.Count(kGreen, RECT{70, 318, 450, 350}), 0);

    // Hidden functions draw no curve, their legend stays; moved, all follows.
    EXPECT_EQ(Call(m, "showorhide", {1}), 1);
    Redraw(m);
    EXPECT_EQ(ctrl.Count(kGreen, RECT{50, 50, 450, 318}), 0);
    EXPECT_EQ(ctrl.Pixel(60, 332), kGreen);
    EXPECT_EQ(Call(m, "ShowOrHide", {1}), 1);
    EXPECT_EQ(Call(m, "ShowOrHide", {7}), 1);
    EXPECT_EQ(Call(m, "OffsetX", {20}), 1);
    m->Tick(30);
    Redraw(m);
    EXPECT_EQ(ctrl.Pixel(230, 174), kGreen);
    EXPECT_EQ(ctrl.Pixel(120, 200), kBlack);
    EXPECT_EQ(ctrl.Pixel(80, 332), kGreen);
}

TEST_F(GraphTest, ParametricCurveOnItsPixels)
{
    // A circle of radius 2 in a graph without legend: 40 and 30 pixels per unit.
    CZVDFuncGraphic* d = NewGraph(RECT{50, 50, 450, 350}, {{1, "x=2*cos(t);y=2*sin(t)", 0, 6.3, kGreenRef}});
    d->HaveNote = 0;
    d->Coordinate = 0;
    CZVDPlayMFuncGraphic* m = Add(d);
    Redraw(m);
    EXPECT_GT(ctrl.Count(kGreen, RECT{245, 139, 256, 142}), 5);  // top
    EXPECT_GT(ctrl.Count(kGreen, RECT{245, 258, 256, 261}), 5);  // bottom
    EXPECT_GT(ctrl.Count(kGreen, RECT{328, 195, 331, 206}), 4);  // right
    EXPECT_GT(ctrl.Count(kGreen, RECT{169, 195, 172, 206}), 4);  // left
    EXPECT_EQ(ctrl.Count(kGreen, RECT{200, 170, 300, 230}), 0);  // nothing inside
    EXPECT_EQ(ctrl.Count(kBlack, RECT{50, 50, 450, 350}), 0);      // no axes
}

// ---------------------------------------------------------------------------------------
// Actions and animations.

TEST_F(GraphTest, SetExpStrReplacesOrAddsFunctions)
{
    CZVDPlayMFuncGraphic* m = Add(NewGraph(RECT{50, 50, 450, 350}, {{0, "y=x", -5, 5, kGreenRef}}));
    CZVDFuncGraphic* d = m->GetGraphData();
    const size_t before = Points(*m, 0).size();
    // A form outside 1 to 3 changes nothing.
    EXPECT_EQ(Call(m, "SetExpStr", {1, 0, 4}, "y=2", 1), 0);
    EXPECT_STREQ(d->FuctionList[0].funExpress, "y=x");
    // The form is not used for an existing function; its range and colour stay.
    m->m_dwPendingFlags = 0;
    EXPECT_EQ(Call(m, "setexpstr", {1, 0, 2}, "y=2", 1), 1);
    EXPECT_EQ(m->m_dwPendingFlags, static_cast<DWORD>(ZVD_DRAW_DIRTY | ZVD_DRAW_MOVED));
    EXPECT_STREQ(d->FuctionList[0].funExpress, "y=2");
    EXPECT_EQ(d->FuctionList[0].Style, 0);
    EXPECT_EQ(d->FuctionList[0].Color, kGreenRef);
    EXPECT_EQ(Points(*m, 0).size(), before);
    EXPECT_EQ(Points(*m, 0)[0].y, 2.0);
    // A text that does not parse leaves the function without points.
    EXPECT_EQ(Call(m, "SetExpStr", {1, 0, 1}, "y=(", 1), 1);
    EXPECT_EQ(m->GetPoints(0), nullptr);
    Redraw(m);
    EXPECT_EQ(ctrl.Count(kGreen, RECT{50, 50, 450, 318}), 0);
    // A number past the end appends a black function over -3.14 to 3.14, in the legend.
    EXPECT_EQ(Call(m, "SetExpStr", {5, 0, 2}, "x=cos(t);y=sin(t)", 1), 1);
    ASSERT_EQ(d->FuctionList.GetSize(), 2);
    EXPECT_EQ(d->FuctionList[1].Style, 1);
    EXPECT_EQ(d->FuctionList[1].varMin, -3.14);
    EXPECT_EQ(d->FuctionList[1].Color, 0u);
    EXPECT_EQ(d->FuctionList[1].bLegend, 1);
    EXPECT_GT(Points(*m, 1).size(), 100u);
    // Through the binding, with a Chinese object name.
    Run("ExecObjMethod('函数图1', 'SetExpStr', 1, 'y=x*x', 1)");
    EXPECT_STREQ(d->FuctionList[0].funExpress, "y=x*x");
    EXPECT_EQ(Points(*m, 0).size(), 400u);
}

TEST_F(GraphTest, ProgressAnimationRevealsTheCurve)
{
    CZVDFuncGraphic* d = NewGraph(RECT{50, 50, 450, 350}, {{0, "y=x/2", -5, 5, kGreenRef}});
    d->HaveNote = 0;
    CZVDPlayMFuncGraphic* m = Add(d);
    const int n = static_cast<int>(Points(*m, 0).size());
    ASSERT_EQ(n, 400);
    // A duration of 400 is taken as 3000.
    EXPECT_EQ(Call(m, "StartProgressAnimate", {1, 400}), 1);
    ASSERT_EQ(m->m_animations.GetSize(), 1);
    EXPECT_EQ(m->m_animations[0].duration, 3000);
    m->m_dwLastObjectTime = 1000;
    EXPECT_TRUE(m->Tick(1750) & ZVD_DRAW_DIRTY);
    EXPECT_EQ(m->m_animations[0].end, 100);
    Redraw(m);
    EXPECT_GT(ctrl.Count(kGreen, RECT{50, 50, 148, 350}), 50);
    EXPECT_EQ(ctrl.Count(kGreen, RECT{152, 50, 450, 350}), 0);
    m->m_dwLastObjectTime = 1750;
    m->Tick(3250);
    EXPECT_EQ(m->m_animations[0].end, 300);
    m->m_dwLastObjectTime = 3250;
    m->Tick(4000);
    EXPECT_EQ(m->m_animations[0].end, 400);
    EXPECT_EQ(m->m_animations[0].active, 1);
    m->Tick(4030);
    EXPECT_EQ(m->m_animations[0].active, 0);
    Redraw(m);
    EXPECT_GT(ctrl.Count(kGreen, RECT{400, 50, 450, 350}), 20);

    // Backwards from the last point; starting again replaces the record.
    EXPECT_EQ(Call(m, "StartProgressAnimate", {1, 2000, -1}), 1);
    ASSERT_EQ(m->m_animations.GetSize(), 1);
    EXPECT_EQ(m->m_animations[0].start, 400);
    m->m_dwLastObjectTime = 0;
    m->Tick(500);
    EXPECT_EQ(m->m_animations[0].start, 300);
    EXPECT_EQ(m->m_animations[0].end, 400);
    Redraw(m);
    EXPECT_EQ(ctrl.Count(kGreen, RECT{50, 50, 345, 350}), 0);
    EXPECT_GT(ctrl.Count(kGreen, RECT{352, 50, 450, 350}), 20);
    m->Tick(5000);
    EXPECT_EQ(m->m_animations[0].start, 0);
    // A number that names no function starts nothing.
    const INT_PTR running = m->m_animations.GetSize();
    EXPECT_EQ(Call(m, "StartProgressAnimate", {3}), 1);
    EXPECT_EQ(Call(m, "StartProgressAnimate", {0, 2000, -1}), 1);
    EXPECT_EQ(m->m_animations.GetSize(), running);
    // Long durations do not wrap the reveal.
    EXPECT_EQ(Call(m, "StartProgressAnimate", {1, 20000000}), 1);
    m->m_dwLastObjectTime = 0;
    m->Tick(10000000);
    EXPECT_EQ(m->m_animations[0].end, 200);
}

TEST_F(GraphTest, ShiftAnimationGlidesABlueCopy)
{
    // The copy's text by form.
    struct Case {
        int style;
        const char* text;
        double h, v;
        const char* copy;
        int copyStyle;
    };
    const Case texts[] = {
        {0, "y=X*x-x", 2, 1, "y=(x+2.000000)*(x+2.000000)-1*(x+2.000000)+1.000000", 0},
        {0, "y=x", -0.5, 0, "y=(x+-0.500000)+0.000000", 0},
        {1, "x=cos(t);y=sin(t)", 2, 1, "x=(cos(t))+(2.000000);y=sin(t)+1.000000", 1},
        {1, "x=cos(t)", 2, 1, "x=()+(2.000000);y=+1.000000", 1},
        {2, "r=Q", 1, -1, "x=((t)*cos(t))+(1.000000);y=(t)*sin(t)+-1.000000", 1},
        {0, "y=exp(x)", 1, 0, "y=e(x+1.000000)p((x+1.000000))+0.000000", 0},
    };
    for (const Case& c : texts) {
        tagFunOption f;
        f.Style = c.style;
        f.funExpress = c.text;
        int style = -1;
        EXPECT_STREQ(CZVDPlayMFuncGraphic::ShiftedText(f, c.h, c.v, style), c.copy) << c.text;
        EXPECT_EQ(style, c.copyStyle) << c.text;
    }

    CZVDFuncGraphic* d = NewGraph(RECT{50, 50, 450, 350}, {{0, "y=x*x", -5, 5, kGreenRef}});
    d->HaveNote = 0;
    CZVDPlayMFuncGraphic* m = Add(d);
    EXPECT_EQ(Call(m, "StartXYAnimate", {1, 2000, 2, 1}), 1);
    ASSERT_EQ(d->FuctionList.GetSize(), 2);
    EXPECT_EQ(d->FuctionList[1].Color, 0xFF0000u);
    EXPECT_EQ(d->FuctionList[1].bLegend, 0);
    EXPECT_EQ(m->m_animations[0].direction, 1);
    // Halfway the copy's vertex is at (1, 0.5): pixel (290, 185).
    m->m_dwLastObjectTime = 0;
    m->Tick(1000);
    EXPECT_STREQ(d->FuctionList[1].funExpress, "y=(x+-1.000000)*(x+-1.000000)+0.500000");
    EXPECT_EQ(d->FuctionList[1].varMax, 6.0);
    Redraw(m);
    EXPECT_EQ(ctrl.Pixel(290, 185), kBlue);
    EXPECT_EQ(ctrl.Pixel(250, 200), kGreen);  // function 1 stays
    m->m_dwLastObjectTime = 1000;
    m->Tick(1990);
    m->m_dwLastObjectTime = 1990;
    m->Tick(2000);
    EXPECT_EQ(m->m_animations[0].active, 1);
    Redraw(m);
    EXPECT_EQ(ctrl.Pixel(330, 170), kBlue);  // the vertex at (2, 1)
    m->Tick(2030);
    EXPECT_EQ(m->m_animations[0].active, 0);
    // Starting again reuses the slot and the copy starts from the unshifted place.
    EXPECT_EQ(Call(m, "StartXYAnimate", {1, 2000, -2, 0}), 1);
    ASSERT_EQ(d->FuctionList.GetSize(), 2);
    ASSERT_EQ(m->m_animations.GetSize(), 1);
    EXPECT_STREQ(d->FuctionList[1].funExpress, "y=(x+0.000000)*(x+0.000000)+0.000000");
    // A number that names no function changes nothing.
    EXPECT_EQ(Call(m, "StartXYAnimate", {9}), 1);
    EXPECT_EQ(m->m_animations.GetSize(), 1);

    // A parametric copy moves left for a positive dx.
    CZVDFuncGraphic* p = NewGraph(RECT{50, 50, 450, 350}, {{1, "x=cos(t);y=sin(t)", 0, 6.3, kGreenRef}});
    p->HaveNote = 0;
    p->Coordinate = 0;
    CZVDPlayMFuncGraphic* pm = Add(p, "圆");
    Run("ExecObjMethod('圆', 'StartXYAnimate', 1, 1000, 2, 1)");
    ASSERT_EQ(p->FuctionList.GetSize(), 2);
    pm->m_dwLastObjectTime = 0;
    pm->Tick(999);
    Redraw(pm);
    // The copy's circle has its centre near (-2, 1): pixel (170, 170), radius 40 x 30.
    EXPECT_GT(ctrl.Count(kBlue, RECT{128, 120, 212, 220}), 100);
    EXPECT_EQ(ctrl.Count(kBlue, RECT{230, 120, 450, 350}), 0);
}

// ---------------------------------------------------------------------------------------
// A work whose page holds a graph that a script animates.

class GraphPagesTest : public pagestest::PagesTest {
protected:
    void SetUp() override
    {
        PagesTest::SetUp();
        ASSERT_EQ(ZVDRegisterFuncGraphType(), 1);
    }
    void TearDown() override
    {
        PagesTest::TearDown();
        ZVDRegisterCreateFunction("Zaventa.FuncGraphic", nullptr);
    }
    pagestest::TempFolder dir_;
};

TEST_F(GraphPagesTest, ScriptAnimatesTheCurveFrameByFrame)
{
    const std::string objects =
        "<ZaventaObj Stamp=\"Zaventa.FuncGraphic\" name=\"抛物线\"><Location Left=\"0\" Top=\"0\" Right=\"400\" "
        "Bottom=\"300\"/><HaveNote>0</HaveNote><XMin>-5</XMin><XMax>5</XMax><YMin>-5</YMin><YMax>5</YMax>"
        "<FuctionList><Function><Color Red=\"0\" Green=\"192\" Blue=\"0\" Alpha=\"0\"/><Style>0</Style>"
        "<varMax>5</varMax><varMin>-5</varMin><funExpress>y=x*x</funExpress></Function></FuctionList>"
        "</ZaventaObj>"
        "<ZaventaObj Stamp=\"Zaventa.FuncGraphic\" name=\"坏的\"><Location Left=\"0\" Top=\"0\" Right=\"10\" "
        "Bottom=\"10\"/></ZaventaObj>";
    pagestest::PagesCtrl* c = NewControl(RECT{0, 0, 400, 300});
    const std::string path = dir_.WriteWork(
        u8"函数.xzv", pagestest::WorkXml({{"页", pagestest::SolidBackground(255, 255, 255), objects}}, "",
                                       " ScreenWidth=\"400\" ScreenHeight=\"300\""));
    Open(c, text::Utf8ToGbk(path));
    Steps(4);
    ASSERT_NE(dynamic_cast<CZVDPlayMFuncGraphic*>(c->FindObject("抛物线")), nullptr);
    EXPECT_EQ(c->FindObject("坏的"), nullptr);  // no function list: left out
    EXPECT_EQ(BackPixel(c, 200, 150), kGreen);  // the vertex at the origin
    ASSERT_EQ(lua_dostring(c->Lua(), "ExecObjMethod('抛物线', 'StartXYAnimate', 1, 1500, 2, 0)"), LUA40_OK);
    // The copy's vertex (the middle of its blue run on the x axis' row) moves right frame
    // by frame: 30 ms a frame, 80 pixels in 1500 ms.
    std::vector<int> vertex;
    for (int frame = 0; frame < 55; ++frame) {
        Step();
        int first = -1, last = -1;
        for (int x = 150; x <= 330; ++x)
            if (BackPixel(c, x, 150) == kBlue) {
                if (first < 0) first = x;
                last = x;
            }
        if (first >= 0) vertex.push_back((first + last) / 2);
    }
    ASSERT_GT(vertex.size(), 40u);
    for (size_t k = 1; k < vertex.size(); ++k) EXPECT_GE(vertex[k], vertex[k - 1]);
    EXPECT_LE(vertex.front(), 205);
    EXPECT_GE(vertex.back(), 278);
    EXPECT_EQ(BackPixel(c, 200, 150), kGreen);
}

TEST_F(GraphPagesTest, TheSamplePageShowsThreeFunctionsAndAnAnimatedGraph)
{
    pagestest::PagesCtrl* c = NewControl();
    Open(c, pagestest::SampleWork());
    Steps(2);
    c->QueueNavigation(1, "函数图像");
    Steps(3);
    ASSERT_STREQ(c->CurrentPage(), "函数图像");
    auto* three = dynamic_cast<CZVDPlayMFuncGraphic*>(c->GetCurrentSceneDoc()->FindObject("三个函数"));
    auto* animated = dynamic_cast<CZVDPlayMFuncGraphic*>(c->GetCurrentSceneDoc()->FindObject("动画函数图"));
    ASSERT_NE(three, nullptr);
    ASSERT_NE(animated, nullptr);
    ASSERT_EQ(three->GetGraphData()->FuctionList.GetSize(), 3);
    for (int i = 0; i < 3; ++i) {
        ASSERT_NE(three->GetPoints(i), nullptr) << i;
        EXPECT_GT(three->GetPoints(i)->GetSize(), 100) << i;
    }
    // The page's enter event started a reveal and a shifted copy.
    EXPECT_EQ(animated->GetGraphData()->FuctionList.GetSize(), 3);
    EXPECT_EQ(animated->m_animations.GetSize(), 2);
    // The right half changes from frame to frame while the animations run, then stays.
    auto rightHalf = [&] {
        std::vector<uint32_t> pixels;
        for (int y = 70; y < 520; y += 2)
            for (int x = 410; x < 780; x += 2) pixels.push_back(BackPixel(c, x, y));
        return pixels;
    };
    const auto early = rightHalf();
    Steps(20);
    const auto later = rightHalf();
    EXPECT_NE(early, later);
    Steps(100);
    const auto done = rightHalf();
    Steps(5);
    EXPECT_EQ(rightHalf(), done);
}

}  // namespace
