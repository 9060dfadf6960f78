// The outlines as laid out from the keys and the rectangle's left and top edges: the
// points and the rectangle each type's geometry gives, the scales' counts, the cached
// angles, and keys that leave the geometry undefined.
#include <cmath>
#include <functional>

#include "objects/chemistry/ZVDBurets.h"
#include "objects/chemistry/ZVDFlasks.h"
#include "objects/chemistry/ZVDFunnels.h"
#include "objects/chemistry/ZVDQiPu.h"
#include "objects/chemistry/ZVDStraightVessels.h"
#include "tests/objects/chemistry/chem_fixture.h"

namespace test_objects_chemistry_geometry {

using namespace chemtest;

// Expectations pair an index into Points() with its pixel, so a list can pick out the corners that
// pin a shape and leave the rest unchecked. The numbers are worked out by hand from the keys, so a
// changed proportion or margin shows up here first.
TEST_F(ChemTest, StraightVesselsAndBottles)
{
    auto* beaker = AddWith<CZVDPlayMBreaker, CZVDBreaker>(100, 50, [](CZVDBreaker& d) {
        d.BreakerWidth = 100;
        d.BreakerHeight = 150;
    });
    // With the edges at (100, 50), the wall runs from y 70 to 220, the full BreakerHeight of 150.
    // The rim starts 20 above it and the rounded bottom ends 10 below, so the rectangle is 180
    // high. Sideways, 10 on either side of the width makes 120.
    ExpectPoints(beaker->Points(), {{0, {100, 60}}, {2, {220, 50}}, {3, {110, 70}}, {5, {110, 220}}, {7, {120, 230}}},
                 "beaker");
    ExpectRect(beaker, RECT{100, 50, 220, 230});

    auto* cone = AddWith<CZVDPlayMConeBottle, CZVDConeBottle>(0, 0, [](CZVDConeBottle& d) {
        d.BottleWidth = 90;
        d.BottleHeight = 100;
    });
    // The neck is a third of the bottle's width, 90 / 3 = 30, centred over a base that runs from x
    // 4 to 94.
    ExpectPoints(cone->Points(), {{0, {34, 4}}, {1, {64, 4}}}, "cone");
    EXPECT_EQ(cone->Points()[8].x, 4);
    EXPECT_EQ(cone->Points()[9].x, 94);
    EXPECT_EQ(cone->m_rcCurrent.right, 98);

    // The test tube's round bottom and the margin below it.
    auto* tube = AddWith<CZVDPlayMTestTube, CZVDTestTube>(0, 0, [](CZVDTestTube& d) {
        d.TestTubeWidth = 20;
        d.TestTubeHeight = 100;
    });
    // The wall ends at y 106. Half the width of 20 for the round bottom and 4 of margin bring the
    // rectangle's bottom to 120.
    ExpectPoints(tube->Points(), {{1, {26, 4}}, {2, {5, 6}}, {3, {25, 6}}, {4, {5, 106}}}, "test tube");
    ExpectRect(tube, RECT{0, 0, 30, 120});
}

TEST_F(ChemTest, MeasuringCylinderScale)
{
    // The marks share what is left of the height after 0.6 of the width: 100 - 12 = 88, or 4
    // pixels for each of 22.
    EXPECT_EQ(CZVDPlayMGraduate::MarkCount(20, 100), 22);  // i = 1, 3, ..., 21
    EXPECT_EQ(CZVDPlayMGraduate::MarkCount(20, 12), 0);    // H no more than 0.6W
    EXPECT_EQ(CZVDPlayMGraduate::MarkCount(0, 100), 0);
    EXPECT_EQ(CZVDPlayMGraduate::MarkCount(-3, 100), 0);
    // A width of 1 under a huge height would ask for billions of marks, so the count stops at the
    // cap and drawing time stays bounded.
    EXPECT_EQ(CZVDPlayMGraduate::MarkCount(1, 2000000000), CZVDPlayMGraduate::kMaxMarks);
    // Ticks need height beyond three widths: 120 - 60 leaves 60 pixels, which hold 6.
    EXPECT_EQ(BuretTickCount(20, 120), 6);
    EXPECT_EQ(BuretTickCount(20, 60), 0);  // H = 3W
    EXPECT_EQ(BuretTickCount(0, 120), 0);
    EXPECT_EQ(BuretTickCount(1, 2000000000), kMaxBuretTicks);

    // The highest mark lies 88 pixels above the inner bottom: ink there, none above it.
    auto* g = AddWith<CZVDPlayMGraduate, CZVDGraduate>(0, 0, [](CZVDGraduate& d) {
        d.GraduateWidth = 20;
        d.GraduateHeight = 100;
        // A thin line keeps neighbouring marks apart; a thick one could spill ink onto the probe
        // that must stay blank.
        d.LineWidth = 1;
    });
    const POINT* P = g->Points();
    Redraw(g);
    const int x = P[4].x - 3;
    EXPECT_TRUE(Ink(ctrl.Pixel(x, P[3].y - 88)));
    // 92 is one 4 pixel step beyond the highest mark, so an extra mark would be caught here.
    EXPECT_FALSE(Ink(ctrl.Pixel(x, P[3].y - 92)));
}

TEST_F(ChemTest, FlasksLayOutTheirBodies)
{
    auto* flask = AddWith<CZVDPlayMFlask, CZVDFlask>(0, 0, [](CZVDFlask& d) {
        d.Radius = 50;
        d.NeckWidth = 20;
        d.NeckHeight = 40;
        d.BottomHeight = 0;
    });
    // A whole circle: the base shrinks to the lowest point, beta about 90 degrees.
    EXPECT_NEAR(flask->Beta, 90.0, 1e-6);
    // The cosine is half the neck over the radius, 10 / 50. The degrees factor differs from 180/pi
    // in the eighth decimal, which shifts this angle by about 9e-8. That is more than the 1e-9
    // tolerance, so the exact literal matters.
    EXPECT_NEAR(flask->Alpha, std::acos(0.2) * 57.29577957855229, 1e-9);
    // The neck foot at y 45 sits sqrt(50² - 10²), about 49, above the centre at y 94. Adding the
    // radius gives 144, where both ends of the zero-length base meet.
    ExpectPoints(flask->Points(), {{4, {44, 45}}, {5, {64, 45}}, {2, {44, 5}}, {6, {54, 144}}, {7, {54, 144}}},
                 "flask");
    ExpectRect(flask, RECT{0, 0, 108, 148});

    // The distilling flask's arm ends no lower than the neck foot less the arm's width.
    auto* distill = AddWith<CZVDPlayMDistillFlask, CZVDDistillFlask>(0, 0, [](CZVDDistillFlask& d) {
        d.Radius = 60;
        d.NeckWidth = 20;
        d.NeckHeight = 30;
        d.BottomHeight = 10;
        d.MouthHeight = 10;
    });
    const POINT* D = distill->Points();
    EXPECT_EQ(D[12].y, D[5].y - 10);
    EXPECT_EQ(D[13].y, D[5].y);
    EXPECT_EQ(D[12].x, static_cast<LONG>(1.3333333333333333 * 60 + D[5].x));
    // The terms come to 140 + 10 + 8 = 158 on paper, but the cast truncates and a sum a hair lower
    // would give 157. The expectation therefore repeats the floating-point arithmetic instead of
    // naming a whole number.
    EXPECT_EQ(distill->m_rcCurrent.right, static_cast<LONG>(2.333333333333333 * 60 + 0.5 * 20 + 4 + 2 + 2.0));

    auto* bottle = AddWith<CZVDPlayMContentBottle, CZVDContentBottle>(0, 0, [](CZVDContentBottle& d) {
        d.BottleRadius = 50;
        d.BottleWidth = 20;
        d.BottleHeight = 90;
    });
    EXPECT_NEAR(bottle->Phi, 78.46, 0.01);
    EXPECT_TRUE(bottle->GeometryValid());

    // A neck wider than the body: no coordinates, nothing drawn, the call still answers 2.
    auto* bad = AddWith<CZVDPlayMFlask, CZVDFlask>(200, 200, [](CZVDFlask& d) {
        d.Radius = 10;
        // Half of this neck over the radius is 20 / 10 = 2, which has no arc cosine.
        d.NeckWidth = 40;
    });
    EXPECT_FALSE(bad->GeometryValid());
    Redraw(bad);
    EXPECT_EQ(bad->Draw(0, 0), 2);
    // A right edge of 0 is how an empty ink search reads. It is checked after both draws, so
    // neither may leave a pixel.
    EXPECT_EQ(ctrl.Ink(RECT{0, 0, 400, 400}).right, 0);
}

TEST_F(ChemTest, BurettesAndDropper)
{
    auto* acid = AddWith<CZVDPlayMAcidicBuret, CZVDAcidicBuret>(0, 0, [](CZVDAcidicBuret& d) {
        d.BuretWidth = 20;
        d.BuretHeight = 120;
    });
    ExpectPoints(acid->Points(),
                 {{0, {4, 4}}, {1, {28, 4}}, {2, {6, 6}}, {4, {6, 126}}, {6, {12, 130}}, {8, {12, 150}},
                  {10, {12, 190}}, {12, {9, 189}}, {13, {12, 201}}, {15, {14, 221}}, {17, {15, 241}}},
                 "acidic");
    ExpectRect(acid, RECT{0, 0, 32, 245});

    auto* alkali = AddWith<CZVDPlayMAlkalineBuret, CZVDAlkalineBuret>(0, 0, [](CZVDAlkalineBuret& d) {
        d.BuretWidth = 20;
        d.BuretHeight = 120;
    });
    ExpectPoints(alkali->Points(),
                 {{0, {4, 0}}, {1, {28, 0}}, {2, {6, 2}}, {4, {4, 122}}, {6, {10, 126}}, {8, {0, 151}}, {13, {34, 136}},
                  {15, {16, 236}}},
                 "alkaline");
    // Unlike the acidic burette, this one has no outer margin: the right and bottom edges equal
    // the x of point 13 and the y of point 15.
    ExpectRect(alkali, RECT{0, 0, 34, 236});

    struct {
        int width, lineWidth;
        std::vector<std::pair<int, POINT>> points;
        RECT rect;
    } droppers[] = {
        {20,
         2,
         {{0, {4, 4}}, {1, {14, 62}}, {2, {34, 62}}, {3, {14, 122}}, {5, {18, 122}}, {6, {30, 122}}, {7, {18, 322}},
          {9, {24, 342}}},
         {0, 0, 48, 346}},
        {7,
         1,
         {{0, {3, 3}}, {1, {6, 23}}, {2, {13, 23}}, {3, {6, 44}}, {5, {7, 44}}, {6, {11, 44}}, {7, {7, 114}},
          {9, {9, 121}}},
         {0, 0, 20, 124}},
    };
    for (const auto& c : droppers) {
        auto* data = new CZVDBurette;
        data->BuretteWidth = c.width;
        data->LineWidth = c.lineWidth;
        auto* m = Add<CZVDPlayMBurette>(data);
        // The second row's odd width exercises truncation: its left wall falls at 3 + 3.5 = 6.5
        // and is stored as 6. The margin is the line width plus 2, so 4 and then 3.
        ExpectPoints(m->Points(), c.points, "dropper");
        ExpectRect(m, c.rect);
        // The arc sine of 1/3 in degrees, the same for both rows because the proportions scale
        // with the width.
        EXPECT_DOUBLE_EQ(m->Angle, 19.471220656739803);
    }
}

TEST_F(ChemTest, FunnelsAndKippsGenerator)
{
    auto* funnel = AddWith<CZVDPlayMFunnel, CZVDFunnel>(0, 0, [](CZVDFunnel& d) {
        d.FunnelWidth = 10;
        d.FunnelHeight = 100;
    });
    // At width 10 the mouth spans 70 and the cone is 40 deep. The stem's left side runs its full
    // 100 to y 144 while the right stops 15 short, which slants the tip.
    ExpectPoints(funnel->Points(), {{0, {4, 4}}, {1, {74, 4}}, {2, {34, 44}}, {3, {44, 44}}, {4, {34, 144}}, {5, {44, 129}}},
                 "funnel");
    ExpectRect(funnel, RECT{0, 0, 78, 148});

    auto* longFunnel = AddWith<CZVDPlayMLongFunnel, CZVDLongFunnel>(0, 0, [](CZVDLongFunnel& d) {
        d.FunnelWidth = 10;
        d.FunnelHeight = 100;
    });
    ExpectPoints(longFunnel->Points(),
                 {{0, {19, 4}}, {1, {49, 4}}, {2, {19, 14}}, {3, {49, 14}}, {4, {4, 9}}, {5, {29, 68}}, {6, {39, 68}},
                  {7, {29, 168}}, {8, {39, 153}}},
                 "long-neck funnel");
    ExpectRect(longFunnel, RECT{0, 0, 68, 172});
    // The arc cosine of 1/6: half the stem, 5, over the bulb's radius of 30.
    EXPECT_DOUBLE_EQ(longFunnel->Angle, 80.40593186501671);

    // The separating funnel starts at the edges whatever the line width.
    for (int lw : {2, 7}) {
        auto* apart = AddWith<CZVDPlayMApartFunnel, CZVDApartFunnel>(0, 0, [lw](CZVDApartFunnel& d) {
            d.FunnelWidth = 10;
            d.FunnelHeight = 60;
            d.LineWidth = lw;
        });
        ExpectPoints(apart->Points(),
                     {{0, {30, 0}},    {2, {35, 30}},   {4, {35, 35}},   {6, {0, 70}},    {7, {90, 70}},   {8, {40, 205}},
                      {10, {40, 220}}, {11, {50, 216}}, {12, {35, 221}}, {13, {55, 214}}, {15, {55, 232}}, {17, {60, 211}},
                      {19, {60, 234}}, {20, {40, 227}}, {21, {50, 230}}, {22, {40, 287}}, {23, {50, 302}}},
                     "separating funnel");
        // No margin is added here, so the lowest tip point, y 302, is also the rectangle's bottom.
        ExpectRect(apart, RECT{0, 0, 90, 302});
    }

    auto* round = AddWith<CZVDPlayMRoundFunnel, CZVDRoundFunnel>(0, 0, [](CZVDRoundFunnel& d) {
        d.FunnelWidth = 10;
        d.FunnelHeight = 60;
    });
    ExpectPoints(round->Points(),
                 {{0, {39, 4}},    {1, {29, 14}},   {5, {34, 24}},   {7, {34, 34}},   {9, {4, 32}},    {10, {39, 111}},
                  {12, {39, 123}}, {13, {49, 119}}, {18, {29, 125}}, {22, {34, 124}}, {23, {54, 117}}, {25, {54, 137}},
                  {26, {55, 114}}, {29, {58, 140}}, {14, {39, 132}}, {16, {39, 192}}, {17, {49, 207}}},
                 "bulb separating funnel");
    ExpectRect(round, RECT{0, 0, 88, 211});
    // The openings above and below the bulb differ in width, hence two angles: half widths of 10
    // and 5 over the radius of 40 give the arc cosines of 1/4 and 1/8.
    EXPECT_DOUBLE_EQ(round->A1, 75.5224879003671);
    EXPECT_DOUBLE_EQ(round->A2, 82.81924431317651);

    auto* kipp = AddWith<CZVDPlayMQiPu, CZVDQiPu>(0, 0, [](CZVDQiPu& d) { d.QiPuWidth = 10; });
    const POINT* K = kipp->Points();
    ExpectPoints(K,
                 {{0, {64, 4}},    {1, {104, 4}},   {2, {64, 9}},    {4, {64, 10}},   {6, {74, 15}},   {7, {94, 15}},
                  {8, {44, 13}},   {9, {74, 91}},   {11, {79, 241}}, {12, {89, 241}}, {13, {69, 91}},  {15, {69, 96}},
                  {17, {44, 93}},  {20, {76, 173}}, {21, {91, 173}}, {41, {4, 173}},  {48, {4, 253}},  {49, {164, 253}}},
                 "Kipp's generator");
    EXPECT_EQ(K[18].x - K[32].x, 80);
    EXPECT_EQ(kipp->m_rcCurrent.bottom, 257);
    EXPECT_EQ(kipp->m_rcCurrent.right, K[18].x + 4);
    // The outlet is turned 45 degrees about the middle globe's centre (84, 133): its
    // flange's corner keeps its distance from it.
    const double r0 = std::hypot(74 - 84.0, 88 - 133.0);
    // Stored points are whole pixels, so the distance of about 46.1 can only be matched to within
    // a pixel.
    EXPECT_NEAR(std::hypot(K[22].x - 84.0, K[22].y - 133.0), r0, 1.0);
    // Distance alone would also hold for an unturned corner or one turned the other way. The right
    // turn takes x to about 108, the opposite one to about 45.
    EXPECT_GT(K[22].x, 74);
}

TEST_F(ChemTest, HugeKeysSaturate)
{
    // Sizes from a file beyond any screen: the outline is held, the rectangle stays ordered.
    auto* beaker = AddWith<CZVDPlayMBreaker, CZVDBreaker>(2147483000, -2147483000, [](CZVDBreaker& d) {
        d.BreakerWidth = 2147483647;
        d.BreakerHeight = 2147483647;
        // Adding any of these sizes to the left edge in plain int arithmetic would overflow, so
        // the sums have to be limited before they become coordinates.
        d.LineWidth = 2147483647;
    });
    EXPECT_LE(beaker->m_rcCurrent.right, 1 << 28);
    EXPECT_GE(beaker->m_rcCurrent.bottom, -(1 << 28));
    EXPECT_EQ(beaker->Draw(0, 0), 2);
    auto* burette = AddWith<CZVDPlayMAlkalineBuret, CZVDAlkalineBuret>(0, 0, [](CZVDAlkalineBuret& d) {
        // The lowest int, written as a subtraction because 2147483648 does not fit an int. It has
        // no positive counterpart, so code that merely flips the sign would overflow.
        d.BuretWidth = -2147483647 - 1;
        d.BuretHeight = 2147483647;
    });
    EXPECT_EQ(burette->Draw(0, 0), 2);
}

}  // namespace test_objects_chemistry_geometry
