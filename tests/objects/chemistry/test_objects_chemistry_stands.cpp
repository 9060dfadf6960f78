// The stands: each type's outline from its keys and the rectangle's left and top edges, the
// burette clamp placed by the scale and "Height", the iron stand's filled lower clamp and
// the rack's jaws turned half round from each other and tilted, and turning by Rotate.
#include <algorithm>
#include <cstdlib>

#include "objects/chemistry/ZVDChemPainter.h"
#include "objects/chemistry/ZVDClampTripod.h"
#include "objects/chemistry/ZVDStands.h"
#include "tests/objects/chemistry/chem_fixture.h"

namespace test_objects_chemistry_stands {

using namespace chemtest;

// A black fill at a partial alpha over white.
bool Grey(uint32_t p, int alpha)
{
    const int want = 255 - alpha;
    const int r = static_cast<int>(p >> 16), g = static_cast<int>((p >> 8) & 0xFF), b = static_cast<int>(p & 0xFF);
    return r == g && g == b && std::abs(r - want) <= 2;
}

void ExpectRect(const CZVDPlayMObject* m, RECT want)
{
    EXPECT_EQ(m->m_rcCurrent.left, want.left);
    EXPECT_EQ(m->m_rcCurrent.top, want.top);
    EXPECT_EQ(m->m_rcCurrent.right, want.right);
    EXPECT_EQ(m->m_rcCurrent.bottom, want.bottom);
}

struct StandTest : ChemTest {
    // The box of the jaws' fill within the area, give or take the outline's width.
    void ExpectGreyBox(RECT area, RECT want)
    {
        RECT box = {area.right, area.bottom, area.left, area.top};
        for (LONG y = area.top; y < area.bottom; ++y)
            for (LONG x = area.left; x < area.right; ++x)
                if (Grey(ctrl.Pixel(x, y), 100)) {
                    box = RECT{std::min(box.left, x), std::min(box.top, y), std::max(box.right, x + 1),
                               std::max(box.bottom, y + 1)};
                }
        EXPECT_NEAR(box.left, want.left, 2);
        EXPECT_NEAR(box.top, want.top, 2);
        EXPECT_NEAR(box.right, want.right, 2);
        EXPECT_NEAR(box.bottom, want.bottom, 2);
    }
};

template <class Model, class Data>
Model* AddStand(ChemTest& t, const std::function<void(Data&)>& setup)
{
    auto* data = new Data;
    data->name = "铁架台甲";
    setup(*data);
    return t.Add<Model>(data, 100, 50);
}

TEST_F(ChemTest, BuretteStandRodFootAndClamp)
{
    auto* m = AddStand<CZVDPlayMBuretteStand, CZVDBuretteStand>(*this, [](CZVDBuretteStand& d) {
        d.StandWidth = 200;
        d.StandHeight = 300;
        d.Height = 120;
    });
    ExpectPoints(m->Points(), {{0, {184, 54}}, {1, {192, 354}}, {2, {120, 360}}, {3, {280, 366}}, {4, {300, 354}}},
                 "burette stand");
    ExpectRect(m, RECT{100, 50, 304, 370});
    double x = 0, y = 0;
    m->ClampPoint(116, 207, x, y);
    EXPECT_DOUBLE_EQ(x, 216);
    EXPECT_DOUBLE_EQ(y, 157);

    Redraw(m);
    EXPECT_TRUE(Ink(ctrl.Pixel(184, 80)));  // the rod's sides, hollow
    EXPECT_TRUE(Ink(ctrl.Pixel(192, 80)));
    EXPECT_EQ(ctrl.Pixel(188, 80), kWhite);
    EXPECT_TRUE(Ink(ctrl.Pixel(200, 360)));  // the foot's inner line
    EXPECT_TRUE(Ink(ctrl.Pixel(216, 157)));  // the wing screw
    EXPECT_TRUE(Ink(ctrl.Pixel(600 - 116 + 100, 157)));  // and its mirror image

    // The clamp follows the scale, not the foot's width; the pen keeps its width.
    m->m_pData->ScaleX = 0.5;
    m->ClampPoint(116, 207, x, y);
    EXPECT_DOUBLE_EQ(x, 158);
    Redraw(m);
    EXPECT_TRUE(Ink(ctrl.Pixel(158, 157)));

    // Turned by 90 degrees about the centre (202, 210): the rod lies across at y 192 and 200.
    m->m_pData->ScaleX = 1;
    m->m_pData->Rotate = 90;
    Redraw(m);
    EXPECT_TRUE(Ink(ctrl.Pixel(300, 192)));
    EXPECT_TRUE(Ink(ctrl.Pixel(300, 200)));
    EXPECT_EQ(ctrl.Pixel(300, 196), kWhite);
    EXPECT_EQ(ctrl.Pixel(184, 80), kWhite);
}

TEST_F(ChemTest, IronStandClampsAndFilledLowerClamp)
{
    auto* m = AddStand<CZVDPlayMHobEstrade, CZVDHobEstrade>(*this, [](CZVDHobEstrade& d) {
        d.PoleWidth = 10;
        d.PoleHeight = 300;
        d.BottomWidth = 200;
        d.UpHeight = 20;
        d.DownHeight = 30;
    });
    // The upper clamp below the base, the lower one above it.
    ExpectPoints(m->Points(),
                 {{0, {154, 54}},
                  {1, {164, 354}},
                  {2, {149, 359}},
                  {3, {169, 364}},
                  {4, {104, 369}},
                  {5, {354, 369}},
                  {10, {94, 439}},
                  {11, {164, 444}},
                  {16, {94, 324}},
                  {17, {164, 319}},
                  {18, {214, 329}},
                  {14, {151, 321}},
                  {15, {166, 331}}},
                 "iron stand");
    ExpectRect(m, RECT{100, 50, 358, 373});
    // Hit testing follows the rectangle the outline gave.
    EXPECT_EQ(m->HitTest(356, 371), 1);
    EXPECT_EQ(m->HitTest(359, 200), 0);

    // Raised into view: the lower clamp filled at alpha 150, the upper one only outlined.
    m->GetData()->UpHeight = 120;
    m->GetData()->UpWidth = 100;
    m->UpdateGeometry();
    Redraw(m);
    EXPECT_TRUE(Grey(ctrl.Pixel(190, 324), 150));
    EXPECT_EQ(ctrl.Pixel(290, 341), kWhite);
    EXPECT_TRUE(Ink(ctrl.Pixel(264, 345)));  // the upper jaw's left side at x 264
    EXPECT_TRUE(Ink(ctrl.Pixel(154, 200)));
}

TEST_F(StandTest, TestTubeRackJawsTurnedAndTilted)
{
    auto* m = AddStand<CZVDPlayMTestTubeRack, CZVDTestTubeRack>(*this, [](CZVDTestTubeRack& d) {
        d.StandWidth = 200;
        d.StandHeight = 300;
        d.TestTubeTop = 100;
        d.TestTubeBottom = 200;
    });
    const POINT* P = m->Points();
    ExpectPoints(P, {{0, {184, 54}}, {1, {192, 354}}, {2, {180, 358}}, {3, {196, 364}}, {4, {120, 370}}, {6, {300, 370}}},
                 "rack");
    ExpectRect(m, RECT{100, 50, 304, 374});
    const POINT* J = P + CZVDPlayMTestTubeRack::kLowerJaw;
    const POINT* K = P + CZVDPlayMTestTubeRack::kUpperJaw;
    ExpectPoints(J, {{0, {176, 238}}, {3, {200, 238}}, {4, {172, 246}}, {6, {184, 246}}, {7, {192, 246}}, {11, {204, 254}}},
                 "lower jaw");
    // The upper jaw is the lower one turned half round about (188, 204).
    for (int n = 0; n < 12; ++n) {
        EXPECT_EQ(K[n].x, 376 - J[n].x) << n;
        EXPECT_EQ(K[n].y, 408 - J[n].y) << n;
    }

    Redraw(m);
    EXPECT_TRUE(Grey(ctrl.Pixel(200, 250), 100));  // the lower jaw's bar
    EXPECT_TRUE(Grey(ctrl.Pixel(176, 158), 100));  // the upper jaw's
    const RECT lowerArea = {140, 215, 240, 290}, upperArea = {140, 120, 240, 200};
    ExpectGreyBox(lowerArea, RECT{172, 238, 205, 255});
    ExpectGreyBox(upperArea, RECT{172, 154, 205, 171});

    // Tilted by 90 degrees, each about the middle of its inner edge, (188, 246) and (188, 162).
    m->GetData()->TestTubeRotate = 90;
    Redraw(m);
    ExpectGreyBox(lowerArea, RECT{180, 230, 197, 263});
    ExpectGreyBox(upperArea, RECT{180, 146, 197, 179});
}

TEST_F(ChemTest, TestTubeClampBody)
{
    auto* m = AddStand<CZVDPlayMClamp, CZVDClamp>(*this, [](CZVDClamp& d) {
        d.ClampHeight = 60;
        d.ClampWidth = 200;
        d.ClampTrans = 77 + 256;
        d.ClampColor = RGB(0x66, 0x55, 0x44);
    });
    // The body (104, 66) (116, 50) (796, 50) (796, 114) (584, 114) (584, 126) (104, 126).
    ExpectPoints(m->Points(), {{0, {104, 66}}, {1, {404, 126}}, {2, {584, 114}}, {3, {116, 50}}, {4, {416, 50}}, {5, {796, 114}}},
                 "clamp");
    ExpectRect(m, RECT{100, 50, 800, 130});
    EXPECT_EQ(CZVDChemPainter::Argb(m->GetData()->ClampTrans, m->GetData()->ClampColor).GetValue(), 0x4D665544u);

    // Opaque, so that the body's colour is exact between the edges.
    m->GetData()->ClampTrans = 255;
    Redraw(m);
    EXPECT_EQ(ctrl.Pixel(300, 100), 0x665544u);
    EXPECT_TRUE(Ink(ctrl.Pixel(300, 66)));  // the front face's top edge
    EXPECT_TRUE(Ink(ctrl.Pixel(404, 100)));  // the crease
    EXPECT_EQ(ctrl.Pixel(300, 140), kWhite);
}

TEST_F(ChemTest, TripodRingAndLegs)
{
    auto* m = AddStand<CZVDPlayMTripod, CZVDTripod>(*this, [](CZVDTripod& d) {
        d.TripodWidth = 10;
        d.TripodHeight = 50;
    });
    ExpectPoints(m->Points(), {{0, {144, 54}}, {1, {144, 64}}, {2, {144, 164}}, {3, {144, 114}}}, "tripod");
    ExpectRect(m, RECT{100, 50, 338, 168});
    Redraw(m);
    // Black at alpha 100 inside the ring and the legs' feet, white between the legs.
    EXPECT_TRUE(Grey(ctrl.Pixel(200, 59), 100));
    EXPECT_TRUE(Grey(ctrl.Pixel(109, 162), 100));
    EXPECT_TRUE(Grey(ctrl.Pixel(329, 162), 100));
    EXPECT_TRUE(Grey(ctrl.Pixel(219, 110), 100));
    EXPECT_EQ(ctrl.Pixel(219, 130), kWhite);
    EXPECT_EQ(ctrl.Pixel(150, 120), kWhite);
}

}  // namespace test_objects_chemistry_stands
