// The older physics family's pictures at chosen pixels: each type at its layout, sizes and
// turns, the shared slots (Init, draw flags, bounds and hit testing), the common actions
// moving the pictures that keep page points, and values that must not hang or fail.
#include <climits>
#include <cstdint>
#include <functional>
#include <string>

#include "objects/physics/older/DTPhyAirPump.h"
#include "objects/physics/older/DTPhyBlocks.h"
#include "objects/physics/older/DTPhyEleField.h"
#include "objects/physics/older/DTPhyForce.h"
#include "objects/physics/older/DTPhyLitVehcile.h"
#include "objects/physics/older/DTPhyMagField.h"
#include "objects/physics/older/DTPhyPlane.h"
#include "objects/physics/older/DTPhySpring.h"
#include "objects/physics/older/DTPhyTriABevel.h"
#include "objects/physics/older/DTPhyTwoBevel.h"
#include "objects/physics/older/PMPhyBlocks.h"
#include "objects/physics/older/PMPhyEleField.h"
#include "objects/physics/older/PMPhyForce.h"
#include "objects/physics/older/PMPhyLitVehicle.h"
#include "objects/physics/older/PMPhyMagField.h"
#include "objects/physics/older/PMPhyPhyAirPump.h"
#include "objects/physics/older/PMPhyPlane.h"
#include "objects/physics/older/PMPhySpring.h"
#include "objects/physics/older/PMPhyTriABevel.h"
#include "objects/physics/older/PMPhyTwoBevel.h"
#include "tests/objects/physics/physics_fixture.h"

namespace test_objects_physics_older_pictures {

using namespace phytest;

constexpr RECT kAll = {0, 0, 400, 240};

struct PhyPictureTest : shapestest::ShapeTest {
    // A shown model of a new data object of the class at the location.
    template <class Model, class Data>
    Model* Show(RECT loc, const std::function<void(Data&)>& setup = {})
    {
        auto* d = new Data;
        d->Location = loc;
        d->Rotate = 0;
        if (setup) setup(*d);
        return Add<Model>(d);
    }
    bool InkAt(int x, int y) const { return Inked(ctrl.Pixel(x, y)); }
    bool WhiteAt(int x, int y) const { return ctrl.Pixel(x, y) == kWhite; }
    // The number of pixels in the area whose red is high and green and blue low.
    int RedIn(RECT area) const
    {
        int n = 0;
        for (int y = area.top; y < area.bottom; ++y)
            for (int x = area.left; x < area.right; ++x) {
                const uint32_t p = ctrl.Pixel(x, y);
                n += (p >> 16) > 0xC0 && ((p >> 8) & 0xFF) < 0x60 && (p & 0xFF) < 0x60;
            }
        return n;
    }
};

void ExpectBoxWithin(const RECT& ink, const RECT& want, int slack)
{
    EXPECT_NEAR(ink.left, want.left, slack) << pmtest::Str(ink);
    EXPECT_NEAR(ink.top, want.top, slack) << pmtest::Str(ink);
    EXPECT_NEAR(ink.right, want.right, slack) << pmtest::Str(ink);
    EXPECT_NEAR(ink.bottom, want.bottom, slack) << pmtest::Str(ink);
}

TEST_F(PhyPictureTest, SharedSlotsFlagsBoundsAndHitTesting)
{
    auto* m = Show<CPMPhyLitVehicle, CDTPhyLitVehcile>(RECT{100, 50, 300, 150}, [](CDTPhyLitVehcile& d) {
        d.Rotate = 90;
    });
    // Init took the angle from Rotate; the bounds are the turned rectangle widened by 2.
    EXPECT_EQ(m->m_dAngle, 90.0);
    EXPECT_EQ(m->GetDrawFlags(), 6u);
    RECT b;
    m->GetBoundingRect(&b);
    ExpectBoxWithin(b, RECT{148, -2, 252, 202}, 1);
    EXPECT_TRUE(m->HitTest(160, 10));
    EXPECT_FALSE(m->HitTest(110, 100));  // inside the unturned rectangle only
    m->ExecuteMethod("Hide", nullptr);
    EXPECT_EQ(m->GetDrawFlags(), 12u);
    EXPECT_FALSE(m->HitTest(200, 100));
    // The scale does not apply to this family.
    m->ExecuteMethod("Show", nullptr);
    m->m_pData->Rotate = 0;
    m->m_pData->ScaleX = 3;
    m->m_dAngle = 0;
    m->GetBoundingRect(&b);
    EXPECT_TRUE(pmtest::Same(b, RECT{100, 50, 300, 150})) << pmtest::Str(b);
    EXPECT_EQ(m->Draw(0, 0), 2);
    EXPECT_LE(ctrl.Ink(kAll).right, 300);

    // A new model waits to enter.
    auto* fresh = dynamic_cast<CPMPhyLitVehicle*>((new CDTPhyLitVehcile)->CreatePlayModel());
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->Init(&ctrl), 1);
    EXPECT_EQ(fresh->m_nEffectState, ZVD_EFFECT_WAITING);
    delete fresh;
}

TEST_F(PhyPictureTest, GroundPlaneBlockHatchingAndLowRectangle)
{
    // Inset by 3 + 2: block 25..215 by 25..105, hatching 105..115 every 10 from x = 35.
    auto* m = Show<CPMPhyPlane, CDTPhyPlane>(RECT{20, 20, 220, 120});
    EXPECT_TRUE(pmtest::Same(m->GetWorkRect(), RECT{25, 25, 215, 115}));
    EXPECT_EQ(m->Draw(0, 0), 2);
    EXPECT_EQ(ctrl.Pixel(100, 60), kSilver);
    EXPECT_TRUE(InkAt(100, 25));
    EXPECT_TRUE(InkAt(25, 60));
    // The stroke from (45, 105) to (35, 115) crosses y = 110 at x = 40; the next at 50.
    EXPECT_TRUE(InkAt(40, 110));
    EXPECT_TRUE(WhiteAt(45, 110));
    EXPECT_TRUE(InkAt(50, 110));
    EXPECT_TRUE(InkAt(210, 110));  // the last stroke, from x = 215
    ExpectBoxWithin(ctrl.Ink(kAll), RECT{23, 23, 217, 117}, 2);

    // Too low for the block: the top line and the hatching only.
    ctrl.Clear();
    auto* low = Show<CPMPhyPlane, CDTPhyPlane>(RECT{20, 150, 220, 170});
    low->Draw(0, 0);
    EXPECT_TRUE(InkAt(100, 155));
    EXPECT_EQ(ctrl.Count(kSilver, kAll), 0);
    EXPECT_TRUE(InkAt(40, 160));

    // A quarter turn about the centre (120, 70): (100, 60) goes to (130, 50), the hatching at
    // (200, 110) to (80, 150).
    ctrl.Clear();
    low->ExecuteMethod("Hide", nullptr);
    m->m_pData->Rotate = 90;
    m->Draw(0, 0);
    EXPECT_EQ(ctrl.Pixel(130, 50), kSilver);
    EXPECT_TRUE(InkAt(80, 150));
    EXPECT_TRUE(WhiteAt(40, 110));
}

TEST_F(PhyPictureTest, TriangleSlopeLeftAndRightWithItsAngle)
{
    auto* m = Show<CPMPhyTriABevel, CDTPhyTriABevel>(RECT{20, 20, 220, 120});
    m->Draw(0, 0);
    // Apex (25, 25) over the vertical side; the hypotenuse runs to (215, 115).
    EXPECT_EQ(ctrl.Pixel(50, 100), kSilver);
    EXPECT_TRUE(WhiteAt(200, 40));
    EXPECT_TRUE(InkAt(25, 70));
    EXPECT_TRUE(InkAt(120, 70));  // on the hypotenuse, y = 25 + 90 * 95 / 190
    // The label sits left of the lower right corner, from y = 95.
    EXPECT_GT(RedIn(RECT{120, 95, 216, 114}), 10);
    EXPECT_EQ(RedIn(RECT{0, 0, 119, 240}), 0);

    ctrl.Clear();
    m->ExecuteMethod("Hide", nullptr);
    auto* right = Show<CPMPhyTriABevel, CDTPhyTriABevel>(RECT{20, 20, 220, 120}, [](CDTPhyTriABevel& d) {
        d.bLeft = 0;
        d.FillColor = RGB(0, 0, 255);
    });
    right->Draw(0, 0);
    EXPECT_EQ(ctrl.Pixel(200, 100), 0x0000FFu);
    EXPECT_TRUE(WhiteAt(40, 40));
    EXPECT_GT(RedIn(RECT{25, 95, 100, 114}), 10);
    EXPECT_EQ(RedIn(RECT{121, 0, 400, 240}), 0);

    // A rectangle at most 10 wide draws "0.0" and does not fail.
    ctrl.Clear();
    right->ExecuteMethod("Hide", nullptr);
    auto* narrow = Show<CPMPhyTriABevel, CDTPhyTriABevel>(RECT{300, 100, 308, 200});
    EXPECT_EQ(narrow->Draw(0, 0), 2);
    EXPECT_GT(RedIn(kAll), 0);
}

TEST_F(PhyPictureTest, TwoSlopeProfileHatchedLabelledAndMoved)
{
    auto* m = Show<CPMPhyTwoBevel, CDTPhyTwoBevel>(RECT{0, 0, 200, 150}, [](CDTPhyTwoBevel& d) {
        d.BeginPoint = POINT{20, 120};
        d.InterPoint = POINT{100, 40};
        d.EndPoint = POINT{180, 120};
    });
    m->Draw(0, 0);
    EXPECT_TRUE(InkAt(60, 80));
    EXPECT_TRUE(InkAt(140, 80));
    // A hill: the hatching points into it (right of the rising slope, left of the falling
    // one), never out of it.
    // A stroke from the slope at (53.3, 86.7) 10 to the right; the one from the other slope
    // at (146.7, 86.7) 10 to the left.
    EXPECT_LT(ctrl.Ink(RECT{56, 85, 62, 89}).left, 62);
    EXPECT_LT(ctrl.Ink(RECT{138, 85, 144, 89}).left, 144);
    EXPECT_EQ(ctrl.Ink(RECT{20, 40, 40, 80}).left, 40);
    EXPECT_EQ(ctrl.Ink(RECT{160, 40, 180, 80}).left, 180);
    // The right angle at the top, printed in red above the vertex from (95, 20).
    EXPECT_GT(RedIn(RECT{95, 20, 150, 40}), 10);
    const RECT before = ctrl.Ink(kAll);

    // The common action moves the profile and its label.
    ShapeTest::Call(m, "OffsetX", {20});
    m->Tick(0);
    ctrl.Clear();
    m->Draw(0, 0);
    const RECT after = ctrl.Ink(kAll);
    EXPECT_EQ(after.left, before.left + 20);
    EXPECT_EQ(after.right, before.right + 20);
    EXPECT_EQ(after.top, before.top);

    // A slope of no length: the lines, no hatching or label, no failure.
    ctrl.Clear();
    m->GetData()->EndPoint = m->GetData()->InterPoint;
    EXPECT_EQ(m->Draw(0, 0), 2);
    EXPECT_EQ(RedIn(kAll), 0);
}

TEST_F(PhyPictureTest, TrolleyBodyOnTwoWheels)
{
    // Inset by 4: 24..136 by 24..96; a = 112 / 6 = 18, the body down to 78, wheels 18 across.
    auto* m = Show<CPMPhyLitVehicle, CDTPhyLitVehcile>(RECT{20, 20, 140, 100});
    m->Draw(0, 0);
    EXPECT_EQ(ctrl.Pixel(80, 50), kSilver);
    EXPECT_TRUE(InkAt(80, 78));
    EXPECT_EQ(ctrl.Pixel(51, 87), kSilver);
    EXPECT_EQ(ctrl.Pixel(105, 87), kSilver);
    EXPECT_TRUE(WhiteAt(78, 87));
    EXPECT_TRUE(WhiteAt(30, 90));
    ExpectBoxWithin(ctrl.Ink(kAll), RECT{23, 23, 137, 97}, 1);

    // Twice the size: every measure doubles.
    ctrl.Clear();
    m->ExecuteMethod("Hide", nullptr);
    Show<CPMPhyLitVehicle, CDTPhyLitVehcile>(RECT{20, 20, 244, 164})->Draw(0, 0);
    // 24..240 by 24..160; a = 36, body to 124, left wheel (60, 124, 36, 36).
    EXPECT_EQ(ctrl.Pixel(78, 142), kSilver);
    EXPECT_TRUE(InkAt(100, 124));
    ExpectBoxWithin(ctrl.Ink(kAll), RECT{23, 23, 241, 161}, 1);
}

TEST_F(PhyPictureTest, PulleyStackAsLaidOut)
{
    // Radii 40, 20, 10 with hooks: pulleys at T + 21..101, T + 104..144, T + 147..167 and
    // a bar 3 wide from T + 16, 159 long.
    auto* m = Show<CPMPhyBlocks, CDTPhyBlocks>(RECT{100, 10, 200, 230});
    EXPECT_EQ(m->Draw(0, 0), 2);
    EXPECT_EQ(ctrl.Pixel(130, 71), kSilver);
    EXPECT_TRUE(InkAt(150, 31));   // top of the first pulley
    EXPECT_TRUE(InkAt(150, 111));  // its bottom
    EXPECT_EQ(ctrl.Pixel(138, 134), kSilver);
    EXPECT_EQ(ctrl.Pixel(144, 167), kSilver);
    EXPECT_TRUE(WhiteAt(120, 113));
    EXPECT_TRUE(InkAt(150, 100));  // the bar over the pulley
    EXPECT_TRUE(InkAt(150, 14));   // the top hook
    EXPECT_TRUE(InkAt(156, 191));  // the bottom hook, from the bar's end at 185
    ExpectBoxWithin(ctrl.Ink(kAll), RECT{109, 13, 191, 198}, 2);

    // Without hooks everything moves up by 12.
    ctrl.Clear();
    m->GetData()->bClawed = 0;
    m->Draw(0, 0);
    EXPECT_EQ(ctrl.Pixel(130, 59), kSilver);
    ExpectBoxWithin(ctrl.Ink(kAll), RECT{109, 13, 191, 174}, 2);  // no hook below the bar

    // No pulleys: nothing, and 0.
    ctrl.Clear();
    m->GetData()->Radius.RemoveAll();
    EXPECT_EQ(m->Draw(0, 0), 0);
    EXPECT_EQ(ctrl.Ink(kAll).left, 400);
}

TEST_F(PhyPictureTest, AirCylinderFromTheCornerWithHalfTransparentAir)
{
    auto* m = Show<CPMPhyPhyAirPump, CDTPhyAirPump>(RECT{20, 20, 300, 200});
    m->Draw(0, 0);
    // P = 7: the closed end at x = 27, the walls at y = 27 and 107, the piston at x = 77,
    // the rod at y = 67 out to x = 127.
    const uint32_t air = ctrl.Pixel(50, 60);
    EXPECT_NEAR(static_cast<int>(air >> 16), 0x80, 2);
    EXPECT_EQ((air >> 8) & 0xFF, 0xFFu);
    EXPECT_TRUE(InkAt(110, 67));
    EXPECT_TRUE(InkAt(120, 27));
    EXPECT_TRUE(InkAt(120, 107));
    EXPECT_TRUE(WhiteAt(100, 60));
    const RECT ink = ctrl.Ink(kAll);
    ExpectBoxWithin(ink, RECT{24, 24, 128, 110}, 1);

    // A bigger rectangle draws the same cylinder; only the turning centre moves.
    ctrl.Clear();
    m->m_rcCurrent = RECT{20, 20, 390, 230};
    m->Draw(0, 0);
    EXPECT_TRUE(pmtest::Same(ctrl.Ink(kAll), ink));
    // Turned a half turn about (205, 125): the rod now runs left from (333, 183).
    ctrl.Clear();
    m->m_pData->Rotate = 180;
    m->Draw(0, 0);
    EXPECT_TRUE(InkAt(300, 183));
    EXPECT_TRUE(WhiteAt(110, 67));
}

TEST_F(PhyPictureTest, SpringCoilHooksAndTurns)
{
    // Inset by 4: 104..136 by 24..216, w = 32, t = 34, hooks 12 across at x = 113; 20 turns
    // of pitch 7.6 from y = 40.2.
    auto* m = Show<CPMPhySpring, CDTPhySpring>(RECT{100, 20, 140, 220});
    m->Draw(0, 0);
    EXPECT_TRUE(InkAt(119, 40));   // the upper stem
    EXPECT_TRUE(InkAt(113, 30));   // the top hook's left side
    ExpectBoxWithin(ctrl.Ink(kAll), RECT{101, 23, 138, 217}, 2);
    const int full = ctrl.Count(kBlack, kAll);

    // One or two turns: the first and the last arc only.
    for (UINT roll : {1u, 2u}) {
        ctrl.Clear();
        m->GetData()->Roll = roll;
        EXPECT_EQ(m->Draw(0, 0), 2);
        EXPECT_LT(ctrl.Count(kBlack, kAll), full);
    }
    // No turns: the top hook and stem.
    ctrl.Clear();
    m->GetData()->Roll = 0;
    EXPECT_EQ(m->Draw(0, 0), 2);
    EXPECT_LE(ctrl.Ink(kAll).bottom, 46);
    // Turns beyond counting and a rectangle turned over: drawn, in bounded time.
    m->GetData()->Roll = 4000000000u;
    EXPECT_EQ(m->Draw(0, 0), 2);
    m->m_rcCurrent = RECT{140, 220, 100, 20};
    EXPECT_EQ(m->Draw(0, 0), 2);
}

TEST_F(PhyPictureTest, ElectricFieldPlatesAndLines)
{
    // 100 by 100 at (50, 50), W = 2: plates 4 thick at y = 54 and 146; lines 11, 30, 49, 68
    // and 87 from the left edge.
    auto* m = Show<CPMPhyEleField, CDTPhyEleField>(RECT{50, 50, 150, 150});
    m->Draw(0, 0);
    EXPECT_EQ(ctrl.Pixel(90, 53), kBlack);
    EXPECT_TRUE(InkAt(90, 55));
    EXPECT_TRUE(WhiteAt(90, 58));
    EXPECT_TRUE(InkAt(90, 146));
    for (int x : {61, 80, 99, 118, 137}) {
        EXPECT_TRUE(ctrl.Pixel(x, 100) != kWhite) << x;
        EXPECT_TRUE(WhiteAt(x + 9, 100)) << x;
    }
    EXPECT_TRUE(WhiteAt(143, 100));
    // Heads up: the strokes from (61, 56) back to (57, 64) and (65, 64).
    EXPECT_FALSE(WhiteAt(58, 62));
    EXPECT_FALSE(WhiteAt(64, 62));
    EXPECT_TRUE(WhiteAt(58, 138));

    ctrl.Clear();
    m->GetData()->bArrowUp = 0;
    m->Draw(0, 0);
    EXPECT_FALSE(WhiteAt(58, 138));
    EXPECT_TRUE(WhiteAt(58, 62));

    // Too narrow for a line: the plates only.
    ctrl.Clear();
    m->m_rcCurrent = RECT{50, 50, 63, 150};
    m->Draw(0, 0);
    EXPECT_TRUE(WhiteAt(58, 100));
    EXPECT_FALSE(WhiteAt(58, 54));
}

TEST_F(PhyPictureTest, MagneticFieldGridOfCirclesOrCrosses)
{
    // 100 by 100 at (50, 50), W = 2: the boundary on the inset rectangle, 25 symbols at 13,
    // 32, 51, 70 and 89 from the corner.
    auto* m = Show<CPMPhyMagField, CDTPhyMagField>(RECT{50, 50, 150, 150});
    m->Draw(0, 0);
    EXPECT_FALSE(WhiteAt(100, 54));
    EXPECT_FALSE(WhiteAt(54, 100));
    const int at[] = {63, 82, 101, 120, 139};
    int symbols = 0;
    for (int x : at)
        for (int y : at) symbols += !WhiteAt(x + 1, y + 1);
    EXPECT_EQ(symbols, 25);
    EXPECT_TRUE(WhiteAt(73, 73));
    EXPECT_TRUE(WhiteAt(148, 148));

    // Crosses centred on the grid points, half-size 4.
    ctrl.Clear();
    m->GetData()->bArrowOut = 0;
    m->Draw(0, 0);
    EXPECT_FALSE(WhiteAt(61, 61));
    EXPECT_FALSE(WhiteAt(65, 61));
    EXPECT_FALSE(WhiteAt(61, 65));
    EXPECT_TRUE(WhiteAt(63, 58));

    // No room for a symbol: the boundary alone. A negative width draws in bounded time.
    ctrl.Clear();
    m->m_rcCurrent = RECT{50, 50, 65, 150};
    m->Draw(0, 0);
    EXPECT_TRUE(WhiteAt(57, 63));
    m->GetData()->LineWidth = -7;
    m->m_rcCurrent = RECT{-100000, -100000, 100000, 100000};
    EXPECT_EQ(m->Draw(0, 0), 2);
}

TEST_F(PhyPictureTest, ForceArrowsMoveWithTheObject)
{
    auto* m = Show<CPMPhyForce, CDTPhyForce>(RECT{0, 0, 300, 220});
    m->Draw(0, 0);
    // The main force straight up from (200, 200) to (200, 100), its head 8 long and wide.
    EXPECT_EQ(ctrl.Pixel(200, 150), kBlack);
    EXPECT_TRUE(WhiteAt(200, 96));
    EXPECT_FALSE(WhiteAt(198, 104));
    EXPECT_FALSE(WhiteAt(202, 104));
    // The components to (124, 150) and (286, 150).
    EXPECT_FALSE(WhiteAt(162, 175));
    EXPECT_FALSE(WhiteAt(243, 175));

    // Saved at (100, 100), now at (150, 100): everything 50 further right.
    ctrl.Clear();
    m->m_pData->Location = RECT{100, 100, 400, 320};
    m->m_rcCurrent = RECT{150, 100, 450, 320};
    m->GetData()->MainColor = RGB(255, 0, 0);
    m->Draw(0, 0);
    EXPECT_EQ(ctrl.Pixel(250, 150), kRed);
    EXPECT_TRUE(WhiteAt(200, 150));
    EXPECT_EQ(ctrl.Pixel(212, 175) & 0xFF0000u, 0u);  // a component, in black
}

TEST_F(PhyPictureTest, AQuarterTurnTurnsEveryPictureAboutItsCentre)
{
    // Each picture in the square (150, 70)..(250, 170): turned by 90 degrees about (200, 120)
    // its ink lands where the unturned ink's box goes, (x, y) to (320 - y, x - 80).
    const RECT loc = {150, 70, 250, 170};
    const std::function<CZVDPlayMObject*()> make[] = {
        [&] { return Show<CPMPhyPlane, CDTPhyPlane>(loc); },
        [&] { return Show<CPMPhyTriABevel, CDTPhyTriABevel>(loc); },
        [&] {
            return Show<CPMPhyTwoBevel, CDTPhyTwoBevel>(loc, [](CDTPhyTwoBevel& d) {
                d.BeginPoint = POINT{160, 160};
                d.InterPoint = POINT{200, 100};
                d.EndPoint = POINT{240, 160};
            });
        },
        [&] { return Show<CPMPhyLitVehicle, CDTPhyLitVehcile>(loc); },
        [&] {
            return Show<CPMPhyBlocks, CDTPhyBlocks>(loc, [](CDTPhyBlocks& d) {
                d.Radius.SetSize(2);
                d.Radius[0] = 20;
                d.Radius[1] = 10;
            });
        },
        [&] {
            return Show<CPMPhyPhyAirPump, CDTPhyAirPump>(loc, [](CDTPhyAirPump& d) {
                d.Heigth = 60;
                d.AirLen = d.HandleLen = 30;
                d.EdgeLen = 80;
            });
        },
        [&] { return Show<CPMPhySpring, CDTPhySpring>(loc, [](CDTPhySpring& d) { d.Roll = 5; }); },
        [&] { return Show<CPMPhyEleField, CDTPhyEleField>(loc); },
        [&] { return Show<CPMPhyMagField, CDTPhyMagField>(loc); },
        [&] {
            return Show<CPMPhyForce, CDTPhyForce>(loc, [](CDTPhyForce& d) {
                d.OrgPoint = POINT{200, 160};
                d.MainPoint = POINT{200, 80};
                d.Part1Point = POINT{160, 120};
                d.Part2Point = POINT{240, 120};
            });
        },
    };
    for (const auto& m : make) {
        ctrl.Clear();
        CZVDPlayMObject* model = m();
        SCOPED_TRACE(static_cast<const char*>(model->m_pData->name));
        model->Draw(0, 0);
        const RECT flat = ctrl.Ink(kAll);
        ctrl.Clear();
        model->m_pData->Rotate = 90;
        model->Draw(0, 0);
        ExpectBoxWithin(ctrl.Ink(kAll), RECT{320 - flat.bottom, flat.left - 80, 320 - flat.top, flat.right - 80}, 2);
        model->ExecuteMethod("Hide", nullptr);
    }
}

}  // namespace test_objects_physics_older_pictures
