// The glass tubes: each outline from its keys and the rectangle's left and top edges, the
// free pipe's leg at several angles, the drawn walls at chosen pixels, and the glass rod's
// doubled right side.
#include "objects/chemistry/ZVDCondensers.h"
#include "objects/chemistry/ZVDGlassTubes.h"
#include "tests/objects/chemistry/chem_fixture.h"

namespace test_objects_chemistry_glass {

using namespace chemtest;

template <class Model, class Data>
Model* AddGlass(ChemTest& t, const std::function<void(Data&)>& setup)
{
    auto* data = new Data;
    data->name = "玻璃";
    setup(*data);
    return t.Add<Model>(data, 100, 50);
}

void ExpectEnd(const CZVDPlayMObject* m, LONG right, LONG bottom, const char* what)
{
    EXPECT_EQ(m->m_rcCurrent.left, 100) << what;
    EXPECT_EQ(m->m_rcCurrent.top, 50) << what;
    EXPECT_EQ(m->m_rcCurrent.right, right) << what;
    EXPECT_EQ(m->m_rcCurrent.bottom, bottom) << what;
}

TEST_F(ChemTest, GlassTubeAndDeliveryPipe)
{
    auto* tube = AddGlass<CZVDPlayMGlassCanal, CZVDGlassCanal>(*this, [](CZVDGlassCanal& d) {
        d.CanalHeight = 40;
        d.CanalWidth = 200;
    });
    ExpectPoints(tube->Points(),
                 {{0, {104, 54}}, {1, {108, 58}}, {2, {104, 94}}, {3, {108, 90}}, {4, {308, 58}}, {5, {312, 54}},
                  {6, {308, 90}}, {7, {312, 94}}},
                 "glass tube");
    ExpectEnd(tube, 316, 98, "glass tube");
    Redraw(tube);
    EXPECT_TRUE(Ink(ctrl.Pixel(200, 58)));  // the body's top and bottom
    EXPECT_TRUE(Ink(ctrl.Pixel(200, 90)));
    EXPECT_EQ(ctrl.Pixel(200, 74), kWhite);
    EXPECT_EQ(ctrl.Pixel(200, 54), kWhite);  // no line across the rims' tops

    auto* pipe = AddGlass<CZVDPlayMGlassPipe, CZVDGlassPipe>(*this, [](CZVDGlassPipe& d) {
        d.PipeWidth = 20;
        d.DownHeight = 120;
        d.RightHeight = 150;
    });
    ExpectPoints(pipe->Points(),
                 {{0, {274, 54}}, {1, {274, 74}}, {2, {104, 194}}, {3, {124, 194}}, {4, {104, 54}}, {5, {124, 74}}},
                 "delivery pipe");
    ExpectEnd(pipe, 278, 198, "delivery pipe");
    Redraw(pipe);
    EXPECT_TRUE(Ink(ctrl.Pixel(200, 54)));  // the arm's walls
    EXPECT_TRUE(Ink(ctrl.Pixel(200, 74)));
    EXPECT_TRUE(Ink(ctrl.Pixel(104, 150)));  // the leg's walls
    EXPECT_TRUE(Ink(ctrl.Pixel(124, 150)));
    EXPECT_EQ(ctrl.Pixel(114, 150), kWhite);
    EXPECT_EQ(ctrl.Pixel(104, 54), kWhite);  // the outer elbow is rounded
}

TEST_F(ChemTest, FreePipeLegFollowsItsAngle)
{
    const struct {
        double angle;
        std::vector<std::pair<int, POINT>> points;
        LONG right, bottom;
    } cases[] = {
        // Straight down: the delivery pipe's shape.
        {90, {{0, {124, 54}}, {2, {124, 74}}, {4, {104, 74}}, {5, {104, 194}}, {6, {124, 194}}, {7, {104, 54}}}, 278, 198},
        // Down-left: the bend moves right to leave room for the leg.
        {120, {{0, {181, 54}}, {2, {181, 74}}, {5, {103, 167}}, {6, {121, 177}}}, 335, 181},
        // Along the arm.
        {0, {{2, {124, 74}}, {6, {244, 74}}, {4, {124, 94}}, {5, {244, 94}}}, 278, 98},
    };
    for (const auto& c : cases) {
        auto* m = AddGlass<CZVDPlayMRandGlassPipe, CZVDRandGlassPipe>(*this, [&](CZVDRandGlassPipe& d) {
            d.PipeWidth = 20;
            d.DownHeight = 120;
            d.RightHeight = 150;
            d.Angle = c.angle;
        });
        ExpectPoints(m->Points(), c.points, "free pipe");
        ExpectEnd(m, c.right, c.bottom, "free pipe");
    }

    // The leg at 90 degrees drawn: both walls, the outer bend round about P2.
    auto* m = AddGlass<CZVDPlayMRandGlassPipe, CZVDRandGlassPipe>(*this, [](CZVDRandGlassPipe& d) {
        d.PipeWidth = 20;
        d.DownHeight = 120;
        d.RightHeight = 150;
        d.Angle = 90;
    });
    Redraw(m);
    EXPECT_TRUE(Ink(ctrl.Pixel(104, 150)));
    EXPECT_TRUE(Ink(ctrl.Pixel(124, 150)));
    EXPECT_TRUE(Ink(ctrl.Pixel(200, 54)));
    EXPECT_TRUE(Ink(ctrl.Pixel(110, 60)));  // on the bend, radius 20 about (124, 74)
    EXPECT_EQ(ctrl.Pixel(104, 54), kWhite);
}

TEST_F(ChemTest, DrainTubeAndGlassRod)
{
    auto* drain = AddGlass<CZVDPlayMStreamCanal, CZVDStreamCanal>(*this, [](CZVDStreamCanal& d) { d.CanalWidth = 40; });
    ExpectPoints(drain->Points(), {{0, {104, 94}}, {1, {144, 50}}, {5, {144, 60}}, {7, {224, 140}}, {10, {214, 254}}},
                 "drain tube");
    ExpectEnd(drain, 268, 258, "drain tube");
    Redraw(drain);
    EXPECT_TRUE(Ink(ctrl.Pixel(184, 100)));  // the upper wall from (144, 60) to (224, 140)
    EXPECT_TRUE(Ink(ctrl.Pixel(214, 253)));  // the tip

    auto* rod = AddGlass<CZVDPlayMGlassStick, CZVDGlassStick>(*this, [](CZVDGlassStick& d) {
        d.StickWidth = 8;
        d.StickHeight = 200;
    });
    ExpectEnd(rod, 116, 258, "glass rod");
    Redraw(rod);
    // The left side at x 104 is 2 wide, the right at x 112 twice as wide.
    const RECT leftSide = ctrl.Ink(RECT{96, 150, 108, 151}), rightSide = ctrl.Ink(RECT{109, 150, 122, 151});
    EXPECT_EQ(rightSide.right - rightSide.left, leftSide.right - leftSide.left + 2);
    EXPECT_LE(leftSide.left, 103);
    EXPECT_GE(rightSide.right, 114);
}

TEST_F(ChemTest, CondenserJacketFilledAroundTheInnerTube)
{
    auto* m = AddGlass<CZVDPlayMCondenseCanal, CZVDCondenseCanal>(*this, [](CZVDCondenseCanal& d) {
        d.CanalHeight = 10;
        d.CanalWidth = 100;
        d.ReagentColor = RGB(0, 0, 255);
        d.ReagentTrans = 255;
    });
    ExpectPoints(m->Points(),
                 {{0, {104, 74}}, {1, {134, 79}}, {4, {134, 84}}, {5, {384, 84}}, {8, {424, 84}}, {11, {454, 94}},
                  {12, {389, 74}}, {13, {404, 74}}, {16, {134, 64}}, {18, {164, 54}}, {23, {284, 114}}, {27, {254, 124}}},
                 "condenser");
    ExpectEnd(m, 458, 128, "condenser");
    Redraw(m);
    EXPECT_TRUE(Liquid(ctrl.Pixel(200, 72)));  // the jacket above and below the tube
    EXPECT_TRUE(Liquid(ctrl.Pixel(200, 105)));
    EXPECT_EQ(ctrl.Pixel(200, 89), kWhite);  // the tube's bore
    EXPECT_EQ(ctrl.Pixel(330, 89), kWhite);  // the tube beyond the jacket
    EXPECT_TRUE(Ink(ctrl.Pixel(330, 84)));
    EXPECT_FALSE(Liquid(ctrl.Pixel(135, 65)));  // the rounded corner

    // Half units truncate.
    m->GetData()->CanalHeight = 7;
    m->UpdateGeometry();
    EXPECT_EQ(m->Points()[1].y, m->Points()[0].y + 3);
    EXPECT_EQ(m->Points()[4].y, m->Points()[1].y + 3);
}

TEST_F(ChemTest, DryingTubeBulbBetweenTwoTubes)
{
    auto* m = AddGlass<CZVDPlayMDryCanal, CZVDDryCanal>(*this, [](CZVDDryCanal& d) {
        d.CanalHeight = 10;
        d.CanalLeftWidth = 60;
        d.CanalRightWidth = 80;
    });
    ExpectPoints(m->Points(), {{0, {104, 94}}, {4, {109, 99}}, {5, {169, 99}}, {8, {167, 54}}, {9, {286, 109}}, {10, {366, 109}}, {12, {376, 119}}},
                 "drying tube");
    ExpectEnd(m, 380, 178, "drying tube");
    EXPECT_NEAR(m->LeftAngle() + 180, 194.48, 0.01);
    EXPECT_NEAR(m->RightAngle(), 4.78, 0.01);
    Redraw(m);
    EXPECT_TRUE(Ink(ctrl.Pixel(227, 54)));   // the bulb's top and bottom
    EXPECT_TRUE(Ink(ctrl.Pixel(227, 174)));
    EXPECT_EQ(ctrl.Pixel(227, 114), kWhite);
    EXPECT_TRUE(Ink(ctrl.Pixel(140, 99)));  // the left tube's walls
    EXPECT_TRUE(Ink(ctrl.Pixel(140, 129)));
    EXPECT_TRUE(Ink(ctrl.Pixel(371, 114)));  // the slanted end
}

}  // namespace test_objects_chemistry_glass
