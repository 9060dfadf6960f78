// The free curve: keys and its point list, the spline open and closed with its fill, moves
// by the normalised corner, too few points, and a page where a curve without its list is
// left out.
#include <string>
#include <vector>

#include "objects/math/shapes/ZVDCurve.h"
#include "objects/math/shapes/ZVDPlayMCurve.h"
#include "tests/docmodel/xml_fixture.h"
#include "tests/objects/math/shapes/shapes_fixture.h"

namespace test_objects_math_shapes_curve {

using namespace shapestest;

// Checks the free curve from its saved point list to the drawn spline. Data tests save and reload
// lists of different lengths; drawing tests give a list to a model and probe the picture, with a
// Tick between a move and the next Draw. Closing the curve decides whether it can be filled at
// all, and a list that is too short draws nothing yet leaves the object visible. The page test
// relies on the load failure that the data test establishes for a missing list.
bool Bluish(uint32_t p) { return (p & 0xFF) >= 0xC0 && (p >> 16) < 0x80; }

// Empties the list first, so the curve ends up with exactly the given points whatever it held
// before.
void SetPoints(CZVDCurve& d, std::vector<POINT> points)
{
    d.PointList.RemoveAll();
    for (POINT& p : points) d.PointList.Add(p);
}

TEST(CurveData, KeysAndPointList)
{
    CZVDCurve d;
    EXPECT_STREQ(d.name, "曲线");
    EXPECT_EQ(d.LineColor, 0xFF0000u);
    EXPECT_EQ(d.IsClose, 0);
    EXPECT_EQ(mathtest::RowNames(d), (std::vector<std::string>{"SetFillColor", "SetBkAlpha"}));
    // The negative coordinate shows that the sign survives saving and loading.
    SetPoints(d, {{1, 2}, {3, 4}, {-5, 6}});
    const std::string once = SavedRoundTrip(d);
    EXPECT_NE(once.find("Stamp=\"Zaventa.Curve2\" CLSID=\"{D627023F-A8C7-11D6-85D4-00AA006CBFCC}\""), std::string::npos);
    mathtest::ExpectInOrder(once, {"LineWidth>1<", "LineMode>0<", "IsClose>0<", "IsTransparent>0<", "TransValue>128<",
                                   "LineColor", "FillColor", "PointList", "Point X=\"1\" Y=\"2\"",
                                   "Point X=\"3\" Y=\"4\"", "Point X=\"-5\" Y=\"6\""});

    // Saving again into an element that holds other points replaces them.
    auto doc = xmltest::Parse("<ZaventaObj><PointList><Point X=\"9\" Y=\"9\"/><Point X=\"8\" Y=\"8\"/>"
                              "<Point X=\"7\" Y=\"7\"/><Point X=\"6\" Y=\"6\"/></PointList></ZaventaObj>");
    CZVDCurve loaded;
    ASSERT_TRUE(loaded.LoadXML(xmltest::Root(doc)));
    ASSERT_EQ(loaded.PointList.GetSize(), 4);
    EXPECT_EQ(loaded.PointList[3].x, 6);
    // The element holds four points and the curve three, so a save that merely overwrote entries
    // from the front would leave the fourth behind.
    ASSERT_TRUE(d.SaveXML(xmltest::Root(doc)));
    const std::string again = xmltest::Xml(xmltest::Root(doc));
    EXPECT_EQ(again.find("X=\"9\""), std::string::npos) << again;
    ASSERT_TRUE(loaded.LoadXML(xmltest::Root(doc)));
    // The object already held four points before this second load. A count of 3 rather than 7
    // shows that loading replaces the list instead of adding to it.
    ASSERT_EQ(loaded.PointList.GetSize(), 3);
    EXPECT_EQ(loaded.PointList[2].x, -5);

    auto bare = xmltest::Parse("<ZaventaObj><IsClose>1</IsClose></ZaventaObj>");
    CZVDCurve missing;
    // The point list is required: without it the load throws, although the other keys absent here
    // are not what the curve depends on.
    EXPECT_ANY_THROW(missing.LoadXML(xmltest::Root(bare)));
}

struct CurveTest : ShapeTest {
    // The fill is red and the line keeps its default blue, so Bluish can tell the outline from the
    // inside. Curves are open unless the setup closes them.
    CZVDPlayMCurve* AddCurve(std::vector<POINT> points, const std::function<void(CZVDCurve&)>& setup = {})
    {
        auto* data = new CZVDCurve;
        data->name = "自由";
        data->Location = RECT{40, 40, 240, 200};
        data->FillColor = RGB(255, 0, 0);
        data->LineWidth = 2;
        SetPoints(*data, std::move(points));
        if (setup) setup(*data);
        return Add<CZVDPlayMCurve>(data);
    }
};

TEST_F(CurveTest, OpenAndClosedSplines)
{
    // Four points of a square: the closed spline bulges out past its sides.
    const std::vector<POINT> square = {{100, 60}, {180, 60}, {180, 140}, {100, 140}};
    CZVDPlayMCurve* m = AddCurve(square, [](CZVDCurve& d) { d.IsClose = 1; });
    EXPECT_EQ(m->Draw(0, 0), 2);
    const uint32_t inside = ctrl.Pixel(140, 100);  // red at alpha 128
    // White under alpha 128 keeps 255 x 127 / 255 = 127 of its blue, while red stays full.
    EXPECT_NEAR(static_cast<int>(inside & 0xFF), 127, 2);
    EXPECT_EQ(inside >> 16, 0xFFu);
    EXPECT_TRUE(Bluish(ctrl.Pixel(100, 60)));  // the spline passes through the points
    EXPECT_TRUE(Bluish(ctrl.Pixel(180, 140)));
    const RECT ink = ctrl.Ink(RECT{0, 0, 400, 240});
    // The left and right stretches bulge 10 pixels past the square, to about x = 90 and x = 190.
    // Straight sides with this 2-pixel line would end near 99 and 181.
    EXPECT_LT(ink.left, 99);
    EXPECT_GT(ink.right, 182);

    // Open: never filled, whatever "SetBkAlpha" says; no closing stretch.
    ctrl.Clear();
    m->GetCurveData()->IsClose = 0;
    // On a closed curve this would turn on an opaque fill; here the open state takes precedence.
    Run("ExecObjMethod('自由', 'SetBkAlpha', 255)");
    m->Draw(0, 0);
    EXPECT_EQ(ctrl.Pixel(140, 100), kWhite);
    EXPECT_TRUE(Bluish(ctrl.Pixel(190, 100)));  // the middle stretch bulges out to x = 190
    EXPECT_EQ(ctrl.Pixel(100, 100), kWhite);

    // "MoveTo" moves every point by the same amount at the next frame.
    ctrl.Clear();
    // MoveTo takes the new centre. The rectangle's centre was (140, 120), so the shift is 100 to
    // the right, and the first point goes from (100, 60) to (200, 60).
    EXPECT_EQ(Call(m, "MoveTo", {240, 120}), 1);  // centre (240, 120): top-left (140, 40)
    m->Tick(30);
    const std::vector<Gdiplus::Point> moved = m->GetScreenPoints();
    ASSERT_EQ(moved.size(), 4u);
    EXPECT_EQ(moved[0].X, 200);
    EXPECT_EQ(moved[0].Y, 60);
    m->Draw(0, 0);
    EXPECT_TRUE(Bluish(ctrl.Pixel(200, 60)));
    EXPECT_EQ(ctrl.Pixel(100, 60), kWhite);
}

TEST_F(CurveTest, TooFewPointsDrawNothing)
{
    const struct {
        std::vector<POINT> points;
        int close;
    } cases[] = {{{}, 0}, {{{50, 50}}, 0}, {{{50, 50}, {90, 90}}, 1}, {{}, 1}};
    for (const auto& c : cases) {
        ctrl.Clear();
        CZVDPlayMCurve* m = AddCurve(c.points, [&](CZVDCurve& d) { d.IsClose = c.close; });
        EXPECT_EQ(m->Draw(0, 0), 2);
        // With no ink in the area the box's left edge stays at the area's right edge, 400.
        EXPECT_EQ(ctrl.Ink(RECT{0, 0, 400, 240}).left, 400);
        m->ExecuteMethod("Hide", nullptr);
        EXPECT_EQ(m->Draw(0, 0), 0);
    }
}

TEST_F(ShapePagesTest, PageLoadsACurveAndLeavesOutOneWithoutItsList)
{
    const std::string objects =
        "<ZaventaObj Stamp=\"Zaventa.Curve2\" name=\"曲1\"><Location Left=\"0\" Top=\"0\" Right=\"200\" "
        "Bottom=\"200\"/><IsClose>1</IsClose><TransValue>255</TransValue><FillColor Red=\"255\" Green=\"0\" "
        "Blue=\"0\" Alpha=\"0\"/><PointList><Point X=\"20\" Y=\"20\"/><Point X=\"180\" Y=\"20\"/>"
        "<Point X=\"100\" Y=\"180\"/></PointList></ZaventaObj>"
        "<ZaventaObj Stamp=\"Zaventa.Curve2\" name=\"曲2\"><Location Left=\"0\" Top=\"0\" Right=\"10\" "
        "Bottom=\"10\"/></ZaventaObj>";
    pagestest::PagesCtrl* c = PlayPage(objects);
    ASSERT_NE(dynamic_cast<CZVDPlayMCurve*>(c->FindObject("曲1")), nullptr);
    // The failed load costs the page this one object; the curve before it is still there.
    EXPECT_EQ(c->FindObject("曲2"), nullptr);
    EXPECT_EQ(BackPixel(c, 100, 70), kRed);
}

}  // namespace test_objects_math_shapes_curve
