// The arc, sector and segment: keys with angles held as floats, the end points, the pixels
// of each form filled or not, negative sweeps, moves, and a page holding one of each.
#include <string>
#include <vector>

#include "objects/math/shapes/ZVDArc.h"
#include "objects/math/shapes/ZVDPlayMArc.h"
#include "tests/docmodel/xml_fixture.h"
#include "tests/objects/math/shapes/shapes_fixture.h"

namespace test_objects_math_shapes_arc {

using namespace shapestest;

bool Reddish(uint32_t p) { return (p >> 16) >= 0xC0 && (p & 0xFF) < 0x80 && ((p >> 8) & 0xFF) < 0x80; }
// Blue at alpha 128 over white.
bool HalfBlue(uint32_t p) { return (p & 0xFF) == 0xFF && std::abs(static_cast<int>(p >> 16) - 127) <= 2; }

TEST(ArcData, DefaultsKeysAndFloatAngles)
{
    CZVDArc d;
    EXPECT_STREQ(d.name, "扇形");
    EXPECT_EQ(d.ArcMode, 1u);
    EXPECT_EQ(d.ArcRadii, 50u);
    EXPECT_EQ(d.ArcBeginAngle, 45.0f);
    EXPECT_EQ(d.ArcEndAngle, 135.0f);
    EXPECT_EQ(d.LineColor, 0xFF0000u);
    EXPECT_EQ(mathtest::RowNames(d), (std::vector<std::string>{"SetFillColor", "SetBkAlpha"}));

    d.ArcBeginAngle = 30.1f;
    d.CenterPoint = POINT{120, -7};
    const std::string once = SavedRoundTrip(d);
    EXPECT_NE(once.find("Stamp=\"Zaventa.Arc\" CLSID=\"{D6270240-A8C7-11D6-85D4-00AA006CBFCC}\""), std::string::npos);
    mathtest::ExpectInOrder(once, {"LineWidth>1<", "LineMode>0<", "IsTransparent>0<", "TransValue>128<", "ArcMode>1<",
                                   "ArcRadii>50<", "ArcBeginAngle>30.100000381469727<", "ArcEndAngle>135.<",
                                   "LineColor", "FillColor", "CenterPoint X=\"120\" Y=\"-7\""});

    // Missing angles read 0.0, not the constructor's values.
    auto bare = xmltest::Parse("<ZaventaObj><ArcMode>2</ArcMode></ZaventaObj>");
    CZVDArc loaded;
    ASSERT_TRUE(loaded.LoadXML(xmltest::Root(bare)));
    EXPECT_EQ(loaded.ArcBeginAngle, 0.0f);
    EXPECT_EQ(loaded.ArcEndAngle, 0.0f);
    EXPECT_EQ(loaded.ArcMode, 2u);
    EXPECT_EQ(loaded.ArcRadii, 50u);
}

struct ArcTest : ShapeTest {
    CZVDPlayMArc* AddArc(const std::function<void(CZVDArc&)>& setup = {})
    {
        auto* data = new CZVDArc;
        data->name = "弧";
        data->Location = RECT{40, 40, 160, 160};
        data->CenterPoint = POINT{100, 100};
        data->LineColor = RGB(255, 0, 0);
        data->FillColor = RGB(0, 0, 255);
        data->LineWidth = 3;  // the fill covers the inner half; the outer stays red
        if (setup) setup(*data);
        return Add<CZVDPlayMArc>(data);
    }
};

TEST_F(ArcTest, SectorSegmentAndBareArc)
{
    // A new sector: the quarter disc below the centre, from lower right to lower left.
    CZVDPlayMArc* m = AddArc();
    const POINT pb = m->GetEndPoint(45), pe = m->GetEndPoint(135);
    EXPECT_TRUE(pb.x == 135 && pb.y == 135) << pb.x << "," << pb.y;
    EXPECT_TRUE(pe.x == 64 && pe.y == 135) << pe.x << "," << pe.y;  // -35.36 truncated toward zero
    EXPECT_EQ(m->Draw(0, 0), 2);
    EXPECT_TRUE(HalfBlue(ctrl.Pixel(100, 130))) << std::hex << ctrl.Pixel(100, 130);
    EXPECT_TRUE(Reddish(ctrl.Pixel(100, 151)));   // the arc
    EXPECT_TRUE(Reddish(ctrl.Pixel(119, 117)));   // the lower-right radius
    EXPECT_EQ(ctrl.Pixel(100, 70), kWhite);
    EXPECT_EQ(ctrl.Pixel(130, 100), kWhite);

    // A negative sweep runs counter-clockwise: 45 back to -45 covers the right.
    ctrl.Clear();
    m->GetArcData()->ArcEndAngle = -45;
    m->Draw(0, 0);
    EXPECT_TRUE(HalfBlue(ctrl.Pixel(130, 100)));
    EXPECT_EQ(ctrl.Pixel(100, 130), kWhite);
    EXPECT_TRUE(Reddish(ctrl.Pixel(151, 100)));

    // A segment from 0 to 180: the lower half disc under the diameter.
    ctrl.Clear();
    m->GetArcData()->ArcMode = ZVD_ARC_MODE_SEGMENT;
    m->GetArcData()->ArcBeginAngle = 0;
    m->GetArcData()->ArcEndAngle = 180;
    m->Draw(0, 0);
    EXPECT_TRUE(HalfBlue(ctrl.Pixel(100, 120)));
    EXPECT_TRUE(HalfBlue(ctrl.Pixel(60, 110)));
    EXPECT_TRUE(Reddish(ctrl.Pixel(100, 99)));  // the chord
    EXPECT_FALSE(Reddish(ctrl.Pixel(100, 101)));  // its inner half under the fill
    EXPECT_EQ(ctrl.Pixel(100, 90), kWhite);

    // A bare arc is never filled, even after "SetBkAlpha".
    ctrl.Clear();
    m->GetArcData()->ArcMode = ZVD_ARC_MODE_ARC;
    m->GetArcData()->IsTransparent = 1;
    Run("ExecObjMethod('弧', 'SetBkAlpha', 200)");
    EXPECT_EQ(m->GetArcData()->IsTransparent, 0);
    EXPECT_EQ(m->GetArcData()->TransValue, 200u);
    m->Draw(0, 0);
    EXPECT_EQ(ctrl.Pixel(100, 120), kWhite);
    EXPECT_EQ(ctrl.Pixel(100, 100), kWhite);
    EXPECT_TRUE(Reddish(ctrl.Pixel(100, 151)));
}

TEST_F(ArcTest, MovesEmptyAnglesAndNoRadius)
{
    CZVDPlayMArc* m = AddArc([](CZVDArc& d) { d.TransValue = 255; });
    EXPECT_EQ(Call(m, "OffsetX", {100}), 1);
    m->Tick(30);
    m->Draw(0, 0);
    EXPECT_EQ(ctrl.Pixel(200, 130), kBlue);
    EXPECT_EQ(ctrl.Pixel(100, 130), kWhite);
    const POINT pb = m->GetEndPoint(45);
    EXPECT_TRUE(pb.x == 235 && pb.y == 135);

    for (auto setup : std::vector<std::function<void(CZVDArc&)>>{
             [](CZVDArc& d) { d.ArcBeginAngle = d.ArcEndAngle = 0; d.LineWidth = 0; },
             [](CZVDArc& d) { d.ArcRadii = 0; },
             [](CZVDArc& d) { d.ArcRadii = 4000000000u; d.CenterPoint = POINT{2147483647, -2147483647 - 1}; }}) {
        ctrl.Clear();
        m->ExecuteMethod("Hide", nullptr);
        CZVDPlayMArc* odd = AddArc(setup);
        EXPECT_EQ(odd->Draw(0, 0), 2);
        EXPECT_EQ(ctrl.Count(kBlue, RECT{0, 0, 400, 240}), 0);
        m = odd;
    }
    m->ExecuteMethod("Hide", nullptr);
    EXPECT_EQ(m->Draw(0, 0), 0);
}

TEST_F(ShapePagesTest, PageLoadsAnArc)
{
    const std::string objects =
        "<ZaventaObj Stamp=\"Zaventa.Arc\" name=\"扇\"><Location Left=\"0\" Top=\"0\" Right=\"200\" "
        "Bottom=\"200\"/><TransValue>255</TransValue><ArcMode>1</ArcMode><ArcRadii>80</ArcRadii>"
        "<ArcBeginAngle>180.</ArcBeginAngle><ArcEndAngle>270.</ArcEndAngle><FillColor Red=\"255\" Green=\"0\" "
        "Blue=\"0\" Alpha=\"0\"/><CenterPoint X=\"100\" Y=\"100\"/></ZaventaObj>";
    pagestest::PagesCtrl* c = PlayPage(objects);
    ASSERT_NE(dynamic_cast<CZVDPlayMArc*>(c->FindObject("扇")), nullptr);
    EXPECT_EQ(BackPixel(c, 70, 70), kRed);
    EXPECT_EQ(BackPixel(c, 130, 130), kWhite);
}

}  // namespace test_objects_math_shapes_arc
