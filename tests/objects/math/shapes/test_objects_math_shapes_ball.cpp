// The sphere: keys, the cut geometry, the pixels of the body, the dashed back of the
// equator, the cut faces under and over the body, fills switched by actions, and a page.
#include <string>
#include <vector>

#include "objects/math/shapes/ZVDBall.h"
#include "objects/math/shapes/ZVDPlayMBall.h"
#include "tests/docmodel/xml_fixture.h"
#include "tests/objects/math/shapes/shapes_fixture.h"

namespace test_objects_math_shapes_ball {

using namespace shapestest;

uint32_t Red(uint32_t p) { return p >> 16; }
uint32_t Green(uint32_t p) { return (p >> 8) & 0xFF; }
uint32_t Blue(uint32_t p) { return p & 0xFF; }
// Blue at alpha 128 over white.
bool HalfBlue(uint32_t p) { return Blue(p) == 0xFF && Red(p) >= 0x7C && Red(p) <= 0x82; }
bool Line(uint32_t p) { return Blue(p) >= 0xC0 && Red(p) < 0x40; }

TEST(BallData, DefaultsAndKeys)
{
    CZVDBall d;
    EXPECT_STREQ(d.name, "球体");
    EXPECT_EQ(d.BallRadii, 120u);
    EXPECT_EQ(d.EllispeScale, 0.3);
    EXPECT_EQ(d.FillColor, 0xFF0000u);
    EXPECT_EQ(d.FillColor2, 0x00FFFFu);
    EXPECT_EQ(mathtest::RowNames(d), (std::vector<std::string>{"SetFillColor", "SetBkAlpha"}));
    d.ToTop = 30;
    d.CenterPoint = POINT{7, 8};
    const std::string once = SavedRoundTrip(d);
    EXPECT_NE(once.find("Stamp=\"Zaventa.Ball\" CLSID=\"{D6270249-A8C7-11D6-85D4-00AA006CBFCC}\""), std::string::npos);
    mathtest::ExpectInOrder(once, {"LineWidth>1<", "LineMode", "IsTransparent", "TransValue>128<", "BallRadii>120<",
                                   "ToTop>30<", "ToDown>0<", "EllispeScale>0.3<", "LineColor", "FillColor Red",
                                   "FillColor2 Red=\"255\" Green=\"255\" Blue=\"0\"", "CenterPoint X=\"7\" Y=\"8\""});
    auto bare = xmltest::Parse("<ZaventaObj/>");
    CZVDBall loaded;
    ASSERT_TRUE(loaded.LoadXML(xmltest::Root(bare)));
    EXPECT_EQ(loaded.EllispeScale, 0.0);  // a missing double reads 0
}

struct BallTest : ShapeTest {
    CZVDPlayMBall* AddBall(const std::function<void(CZVDBall&)>& setup = {})
    {
        auto* data = new CZVDBall;
        data->name = "球";
        data->Location = RECT{80, 0, 320, 240};
        data->CenterPoint = POINT{200, 125};
        data->LineWidth = 3;
        if (setup) setup(*data);
        return Add<CZVDPlayMBall>(data);
    }
};

TEST_F(BallTest, GeometryOfCuts)
{
    CZVDPlayMBall* m = AddBall([](CZVDBall& d) { d.ToTop = 30; });
    tagBallGeometry g = m->GetGeometry();
    // The top cut 90 above the centre, half-width 79, 18 high; the arcs start 48.59
    // degrees above the horizontal.
    EXPECT_TRUE(g.top.X == 121 && g.top.Y == 26 && g.top.Width == 158 && g.top.Height == 18)
        << g.top.X << "," << g.top.Y << "," << g.top.Width << "," << g.top.Height;
    EXPECT_NEAR(g.rightStart, 360 - 48.59, 0.01);
    EXPECT_NEAR(g.leftStart, 90, 0.01);
    EXPECT_NEAR(g.sweep, 48.59 + 90, 0.01);
    EXPECT_TRUE(g.equatorShown);
    EXPECT_EQ(g.equator.Height, 72);

    m->GetBallData()->ToTop = 160;  // below the centre
    g = m->GetGeometry();
    EXPECT_FALSE(g.equatorShown);
    EXPECT_EQ(g.top.Height, 24);  // 2 x trunc(40 x 0.3)
    EXPECT_EQ(g.top.Y, 125 + 40 - 12);

    m->GetBallData()->ToTop = 0;
    m->GetBallData()->ToDown = 0;
    g = m->GetGeometry();
    EXPECT_NEAR(g.rightStart, 270, 0.01);
    EXPECT_NEAR(g.leftStart, 90, 0.01);
    EXPECT_NEAR(g.sweep, 180, 0.01);
    // Out of range keys give a drawable, bounded figure.
    m->GetBallData()->BallRadii = 0;
    m->GetBallData()->ToTop = 4000000000u;
    g = m->GetGeometry();
    EXPECT_EQ(g.circle.Width, 0);
    EXPECT_EQ(m->Draw(0, 0), 2);
}

TEST_F(BallTest, BodyEquatorAndCutFaces)
{
    CZVDPlayMBall* m = AddBall([](CZVDBall& d) { d.BallRadii = 100; });
    m->Draw(0, 0);
    EXPECT_TRUE(HalfBlue(ctrl.Pixel(200, 60))) << std::hex << ctrl.Pixel(200, 60);
    EXPECT_TRUE(Line(ctrl.Pixel(301, 125)));  // the outer half of the side arc
    EXPECT_EQ(ctrl.Pixel(200, 20), kWhite);
    // The equator (30 high): solid in front, dashed behind.
    for (int x = 185; x <= 215; ++x) EXPECT_TRUE(Line(ctrl.Pixel(x, 155))) << x;
    int line = 0, gap = 0;
    for (int x = 180; x <= 220; ++x) (Line(ctrl.Pixel(x, 95)) ? line : gap) += 1;
    EXPECT_GT(line, 0);
    EXPECT_GT(gap, 0);
    EXPECT_EQ(ctrl.Count(0xFFFF00, RECT{0, 0, 400, 240}), 0);

    // A top cut: its front half only yellow, its back half under the body colour; the
    // circle above the cut is gone.
    ctrl.Clear();
    m->GetBallData()->ToTop = 30;
    m->Draw(0, 0);
    const uint32_t front = ctrl.Pixel(200, 57), back = ctrl.Pixel(200, 49);
    EXPECT_TRUE(Red(front) >= 0xF0 && Green(front) >= 0xF0 && Blue(front) < 0xA0) << std::hex << front;
    EXPECT_TRUE(Blue(back) > Red(back) && Green(back) > 0x60) << std::hex << back;
    EXPECT_EQ(ctrl.Pixel(200, 27), kWhite);

    // No fills; then "SetBkAlpha" brings both back, and "SetFillColor" changes the body only.
    ctrl.Clear();
    m->GetBallData()->IsTransparent = 1;
    m->Draw(0, 0);
    EXPECT_EQ(ctrl.Pixel(200, 100), kWhite);
    EXPECT_EQ(ctrl.Pixel(200, 57), kWhite);
    Run("ExecObjMethod('球', 'SetBkAlpha', 255); ExecObjMethod('球', 'SetFillColor', RGB(255, 0, 0))");
    ctrl.Clear();
    m->Draw(0, 0);
    EXPECT_EQ(ctrl.Pixel(200, 100), kRed);
    EXPECT_EQ(ctrl.Pixel(200, 57), 0xFFFF00u);

    // A bottom cut is drawn under the body fill, solid in front.
    ctrl.Clear();
    m->GetBallData()->ToTop = 0;
    m->GetBallData()->ToDown = 60;
    m->GetBallData()->TransValue = 128;
    m->Draw(0, 0);
    const RECT ink = ctrl.Ink(RECT{0, 0, 400, 240});
    EXPECT_NEAR(ink.bottom, 125 + 40 + 18 + 2, 2);  // the front of the bottom ellipse
    m->ExecuteMethod("Hide", nullptr);
    EXPECT_EQ(m->Draw(0, 0), 0);
}

TEST_F(ShapePagesTest, PageLoadsASphere)
{
    const std::string objects =
        "<ZaventaObj Stamp=\"Zaventa.Ball\" name=\"球\"><Location Left=\"0\" Top=\"0\" Right=\"200\" "
        "Bottom=\"200\"/><TransValue>255</TransValue><BallRadii>80</BallRadii><EllispeScale>0.3</EllispeScale>"
        "<FillColor Red=\"255\" Green=\"0\" Blue=\"0\" Alpha=\"0\"/><CenterPoint X=\"100\" Y=\"100\"/></ZaventaObj>";
    pagestest::PagesCtrl* c = PlayPage(objects);
    ASSERT_NE(dynamic_cast<CZVDPlayMBall*>(c->FindObject("球")), nullptr);
    EXPECT_EQ(BackPixel(c, 100, 60), kRed);
    EXPECT_EQ(BackPixel(c, 30, 30), kWhite);
}

}  // namespace test_objects_math_shapes_ball
