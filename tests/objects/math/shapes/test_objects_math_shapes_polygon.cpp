// The polygon and the Bezier curve: modes, keys and lists, the straight control points of
// Init, the pixels of open, closed, filled and shaped figures, moves, the hit region with
// its label band, and a page where a figure without its list is left out.
#include <string>
#include <vector>

#include "objects/math/shapes/ZVDPlayMPolygon.h"
#include "objects/math/shapes/ZVDPolygon.h"
#include "tests/docmodel/xml_fixture.h"
#include "tests/objects/math/shapes/shapes_fixture.h"

namespace test_objects_math_shapes_polygon {

using namespace shapestest;

bool Reddish(uint32_t p) { return (p >> 16) >= 0xC0 && (p & 0xFF) < 0x80; }

void SetPoints(CArray<POINT, POINT&>& list, std::vector<POINT> points)
{
    list.RemoveAll();
    for (POINT& p : points) list.Add(p);
}

TEST(PolygonData, ModesKeysListsAndStamps)
{
    CZVDPolygon polygon;
    CZVDPolygon curve(ZVD_POLY_MODE_CURVE);
    EXPECT_STREQ(polygon.name, "多边形");
    EXPECT_STREQ(curve.name, "曲线");
    EXPECT_EQ(curve.PolyMode, 1u);
    EXPECT_EQ(polygon.TranValue, 128u);
    EXPECT_EQ(polygon.LogFont.lfHeight, -27);
    EXPECT_EQ(mathtest::RowNames(curve),
              (std::vector<std::string>{"SetText", "SetTextColor", "SetFillColor", "SetBkAlpha"}));

    SetPoints(curve.VertexList, {{10, 20}, {-30, 40}});
    SetPoints(curve.ControlPoints, {{1, 2}, {3, 4}, {5, 6}});
    curve.Close = 1;
    curve.Text = "曲线甲";
    const std::string once = SavedRoundTrip(curve);
    EXPECT_NE(once.find("Stamp=\"Zaventa.Curve\" CLSID=\"{D627021D-A8C7-11D6-85D4-00AA006CBFCC}\""), std::string::npos);
    mathtest::ExpectInOrder(once, {"FillColor", "LineColor", "LineMode>0<", "LineWidth>1<", "Close>1<", "PolyMode>1<",
                                   "Transparent>0<", "TranValue>128<", "VertexList", "Vertex X=\"10\" Y=\"20\"",
                                   "Vertex X=\"-30\" Y=\"40\"", "ControlPoints X=\"1\"", "ControlPoints X=\"3\"",
                                   "ControlPoints X=\"5\" Y=\"6\""});
    CZVDPolygon loaded;
    auto doc = xmltest::Parse(once.c_str());
    ASSERT_TRUE(loaded.LoadXML(xmltest::Root(doc)));
    ASSERT_EQ(loaded.VertexList.GetSize(), 2);
    EXPECT_EQ(loaded.VertexList[1].x, -30);
    EXPECT_EQ(loaded.ControlPoints.GetSize(), 3);

    // Any mode but 0 saves as a curve.
    CZVDPolygon odd(5);
    EXPECT_NE(SavedRoundTrip(odd).find("Stamp=\"Zaventa.Curve\""), std::string::npos);
    EXPECT_NE(SavedRoundTrip(polygon).find("Stamp=\"Zaventa.Polygon\" CLSID=\"{D6270217-"), std::string::npos);

    // Without its list the element cannot be loaded; an empty list loads no vertices.
    auto bare = xmltest::Parse("<ZaventaObj><Close>1</Close></ZaventaObj>");
    CZVDPolygon missing;
    EXPECT_ANY_THROW(missing.LoadXML(xmltest::Root(bare)));
    auto empty = xmltest::Parse("<ZaventaObj><VertexList/></ZaventaObj>");
    CZVDPolygon none;
    SetPoints(none.VertexList, {{1, 1}});
    ASSERT_TRUE(none.LoadXML(xmltest::Root(empty)));
    EXPECT_EQ(none.VertexList.GetSize(), 0);
}

struct PolygonTest : ShapeTest {
    CZVDPlayMPolygon* AddPolygon(UINT mode, std::vector<POINT> vertices, const std::function<void(CZVDPolygon&)>& setup = {})
    {
        auto* data = new CZVDPolygon(mode);
        data->Location = RECT{40, 40, 260, 200};
        data->LineColor = RGB(255, 0, 0);
        data->FillColor = RGB(0, 0, 255);
        data->LineWidth = 2;
        SetPoints(data->VertexList, std::move(vertices));
        if (setup) setup(*data);
        return Add<CZVDPlayMPolygon>(data);
    }
};

TEST_F(PolygonTest, OpenClosedAndFilledTriangles)
{
    const std::vector<POINT> triangle = {{50, 190}, {150, 50}, {250, 190}};
    CZVDPlayMPolygon* open = AddPolygon(ZVD_POLY_MODE_POLYGON, triangle, [](CZVDPolygon& d) { d.Transparent = 0; });
    open->Draw(0, 0);
    EXPECT_TRUE(Reddish(ctrl.Pixel(100, 120)));   // the first side
    EXPECT_TRUE(Reddish(ctrl.Pixel(200, 120)));   // the second
    EXPECT_EQ(ctrl.Pixel(150, 190), kWhite);      // no closing side
    EXPECT_EQ(ctrl.Pixel(150, 150), kWhite);      // open figures are never filled

    ctrl.Clear();
    open->GetPolygonData()->Close = 1;
    open->Draw(0, 0);
    EXPECT_TRUE(Reddish(ctrl.Pixel(150, 190)));
    const uint32_t inside = ctrl.Pixel(150, 150);  // alpha 128 over white
    EXPECT_NEAR(static_cast<int>(inside >> 16), 127, 2);
    EXPECT_EQ(inside & 0xFF, 0xFFu);

    // Moved 20 right with the object, label and all.
    ctrl.Clear();
    open->GetPolygonData()->Transparent = 1;
    EXPECT_EQ(Call(open, "OffsetX", {20}), 1);
    open->Tick(30);
    open->Draw(0, 0);
    EXPECT_TRUE(Reddish(ctrl.Pixel(120, 120)));
    EXPECT_EQ(ctrl.Pixel(100, 120), kWhite);
    EXPECT_TRUE(Reddish(ctrl.Pixel(170, 190)));
    EXPECT_TRUE(pmtest::Same(open->GetLabelRect(), RECT{60, 40, 280, 200}));

    // Another mode draws nothing; hidden, nothing either.
    ctrl.Clear();
    open->GetPolygonData()->PolyMode = 5;
    open->Draw(0, 0);
    EXPECT_EQ(ctrl.Ink(RECT{0, 0, 400, 240}).left, 400);
    open->ExecuteMethod("Hide", nullptr);
    EXPECT_EQ(open->Draw(0, 0), 0);
}

TEST_F(PolygonTest, CurvesShapedAndStraight)
{
    // One segment from (50, 150) to (250, 150) pulled up by (50, 50) and (250, 50): its
    // middle is at (150, 75), and nothing lies on the chord.
    CZVDPlayMPolygon* m = AddPolygon(ZVD_POLY_MODE_CURVE, {{50, 150}, {250, 150}},
                                     [](CZVDPolygon& d) { SetPoints(d.ControlPoints, {{50, 50}, {250, 50}}); });
    EXPECT_EQ(m->GetPolygonData()->ControlPoints.GetSize(), 2);  // kept as loaded
    m->Draw(0, 0);
    EXPECT_TRUE(Reddish(ctrl.Pixel(150, 75)));
    EXPECT_EQ(ctrl.Pixel(150, 150), kWhite);
    ExpectNearBox(ctrl.Ink(RECT{0, 0, 400, 240}), RECT{49, 74, 251, 151});

    // Without control points Init makes straight ones (2n - 1 of them), which stay in the
    // data object and are saved.
    ctrl.Clear();
    CZVDPlayMPolygon* straight = AddPolygon(ZVD_POLY_MODE_CURVE, {{50, 150}, {150, 60}, {250, 150}});
    m->ExecuteMethod("Hide", nullptr);
    const auto& cp = straight->GetPolygonData()->ControlPoints;
    ASSERT_EQ(cp.GetSize(), 5);
    const POINT want[] = {{50, 150}, {150, 60}, {150, 60}, {250, 150}, {250, 150}};
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(cp[i].x == want[i].x && cp[i].y == want[i].y) << i;
    straight->Draw(0, 0);
    EXPECT_TRUE(Reddish(ctrl.Pixel(100, 105)));
    EXPECT_TRUE(Reddish(ctrl.Pixel(200, 105)));
    // Closed with one control point short, the closing segment is straight.
    ctrl.Clear();
    straight->GetPolygonData()->Close = 1;
    straight->Draw(0, 0);
    EXPECT_TRUE(Reddish(ctrl.Pixel(150, 150)));
    EXPECT_EQ(ctrl.Pixel(150, 120) & 0xFF, 0xFFu);  // filled in blue at alpha 128
    EXPECT_NE(ctrl.Pixel(150, 120), kWhite);
}

TEST_F(PolygonTest, HitRegionOfOutlineFillAndLabel)
{
    CZVDPlayMPolygon* m = AddPolygon(ZVD_POLY_MODE_POLYGON, {{50, 190}, {150, 50}, {250, 190}});
    const struct {
        int x, y;
        BOOL hit;
    } open[] = {
        {100, 120, 1}, {102, 120, 1}, {110, 120, 0}, {150, 150, 0},
        {150, 190, 1},  // the closing side belongs to the region, drawn or not
        {150, 100, 0},
    };
    for (const auto& c : open) EXPECT_EQ(m->HitTest(c.x, c.y), c.hit) << c.x << "," << c.y;
    m->GetPolygonData()->Close = 1;
    EXPECT_EQ(m->HitTest(150, 150), 1);
    m->GetPolygonData()->Transparent = 1;
    EXPECT_EQ(m->HitTest(150, 150), 0);

    // A label adds its text band across the whole label rectangle at the next frame.
    Run("ExecObjMethod('多边形', 'SetText', '三角')");
    EXPECT_STREQ(m->m_pData->Text, "三角");
    EXPECT_EQ(m->HitTest(150, 120), 1);
    EXPECT_EQ(m->HitTest(45, 120), 1);
    EXPECT_EQ(m->HitTest(150, 60), 0);

    // No vertices: an empty region and nothing drawn, label or not.
    m->GetPolygonData()->VertexList.RemoveAll();
    HRGN none = m->GetClipRegion(0);
    EXPECT_TRUE(pmtest::Rects(none).empty());
    DeleteObject(none);
    ctrl.Clear();
    m->Draw(0, 0);
    EXPECT_EQ(ctrl.Ink(RECT{0, 0, 400, 240}).left, 400);
}

TEST_F(ShapePagesTest, PageLoadsPolygonAndCurveAndLeavesOutOneWithoutItsList)
{
    const std::string objects =
        "<ZaventaObj Stamp=\"Zaventa.Polygon\" name=\"多\"><Location Left=\"0\" Top=\"0\" Right=\"200\" "
        "Bottom=\"200\"/><Close>1</Close><TranValue>255</TranValue><FillColor Red=\"255\" Green=\"0\" Blue=\"0\" "
        "Alpha=\"0\"/><VertexList><Vertex X=\"10\" Y=\"10\"/><Vertex X=\"190\" Y=\"10\"/><Vertex X=\"100\" "
        "Y=\"190\"/></VertexList></ZaventaObj>"
        "<ZaventaObj Stamp=\"Zaventa.Curve\" name=\"曲\"><Location Left=\"200\" Top=\"0\" Right=\"400\" "
        "Bottom=\"200\"/><PolyMode>1</PolyMode><LineWidth>4</LineWidth><LineColor Red=\"0\" Green=\"0\" "
        "Blue=\"255\" Alpha=\"0\"/><VertexList><Vertex X=\"210\" Y=\"100\"/><Vertex X=\"390\" Y=\"100\"/>"
        "</VertexList></ZaventaObj>"
        "<ZaventaObj Stamp=\"Zaventa.Polygon\" name=\"缺\"><Location Left=\"0\" Top=\"0\" Right=\"10\" "
        "Bottom=\"10\"/></ZaventaObj>";
    pagestest::PagesCtrl* c = PlayPage(objects);
    ASSERT_NE(dynamic_cast<CZVDPlayMPolygon*>(c->FindObject("多")), nullptr);
    ASSERT_NE(dynamic_cast<CZVDPlayMPolygon*>(c->FindObject("曲")), nullptr);
    EXPECT_EQ(c->FindObject("缺"), nullptr);
    EXPECT_EQ(BackPixel(c, 100, 60), kRed);
    EXPECT_EQ(BackPixel(c, 300, 100), kBlue);
}

}  // namespace test_objects_math_shapes_polygon
