// The circuit and magnet apparatus' pictures at chosen pixels: the meters' needles at both
// ends and the middle of the scale, scaled and turned; the rheostats' sliders; the compass
// needle's halves and how they follow its key.
#include <algorithm>
#include <cmath>
#include <string>

#include "objects/physics/electric/ZVDMagPtr.h"
#include "objects/physics/electric/ZVDMeters.h"
#include "objects/physics/electric/ZVDRheostats.h"
#include "objects/physics/electric/ZVDSimplePhyObj.h"
#include "objects/physics/electric/ZVDTXMagnet.h"
#include "objects/physics/electric/ZVDUTube.h"
#include "tests/objects/physics/electric/electric_fixture.h"
#include "tests/objects/physics/physics_fixture.h"

namespace test_objects_physics_electric_pictures {

using namespace phytest;
using electrictest::Reddish;

constexpr uint32_t kBlue = 0x0000FF;

struct ElectricTest : shapestest::ShapeTest {
    template <class Data, class Model>
    Model* Show(RECT loc, const std::function<void(Data&)>& setup = {}, double rotate = 0, double sx = 1)
    {
        auto* d = new Data;
        d->Location = loc;
        d->Rotate = rotate;
        d->ScaleX = sx;
        if (setup) setup(*d);
        return Add<Model>(d);
    }
    // A circuit symbol made as a cell, showing the symbol of objType.
    CZVDPlayMSimplePhyObj* ShowSymbol(RECT loc, int objType, int lineWidth = 1)
    {
        auto* d = new CZVDSimplePhyObj(0);
        d->Location = loc;
        d->ObjType = objType;
        d->LineWidth = lineWidth;
        return Add<CZVDPlayMSimplePhyObj>(d);
    }
    // The box of the reddish pixels within the area.
    RECT RedBox(RECT area) const
    {
        RECT box = {area.right, area.bottom, area.left, area.top};
        for (int y = area.top; y < area.bottom; ++y)
            for (int x = area.left; x < area.right; ++x)
                if (Reddish(ctrl.Pixel(x, y))) {
                    box.left = std::min<LONG>(box.left, x);
                    box.top = std::min<LONG>(box.top, y);
                    box.right = std::max<LONG>(box.right, x + 1);
                    box.bottom = std::max<LONG>(box.bottom, y + 1);
                }
        return box;
    }
};

template <class Data, class Model>
void ExpectNeedle(ElectricTest& t, DialKind kind, double angle, double sx)
{
    SCOPED_TRACE("angle " + std::to_string(angle) + " scale " + std::to_string(sx));
    t.ctrl.Clear();
    Model* m = t.Show<Data, Model>(RECT{0, 0, 220, 220}, [&](Data& d) { d.PointerAngle = angle; }, 0, sx);
    EXPECT_EQ(m->Draw(0, 0), 2);
    double tx = 0, ty = 0;
    CZVDPlayMDialMeter::NeedleTip(kind, angle, &tx, &ty);
    // Between y 90 and 150 the only red is the needle, from its base at (110, 160) to the tip.
    const auto xAt = [&](double y) { return sx * (110 + (tx - 110) * (160 - y) / (160 - ty)); };
    const RECT seen = t.RedBox(RECT{0, 90, 400, 150});
    EXPECT_NEAR(seen.left, std::min(xAt(90), xAt(150)), 2.5);
    EXPECT_NEAR(seen.right, std::max(xAt(90), xAt(150)), 2.5);
    EXPECT_EQ(seen.top, 90);
    EXPECT_EQ(seen.bottom, 150);
    m->ExecuteMethod("Hide", nullptr);
}

TEST_F(ElectricTest, MeterNeedlesFollowTheAngle)
{
    double x = 0, y = 0;
    CZVDPlayMDialMeter::NeedleTip(DialKind::Ammeter, 0, &x, &y);
    EXPECT_NEAR(x, 29.49, 0.01);
    EXPECT_NEAR(y, 50.08, 0.01);
    CZVDPlayMDialMeter::NeedleTip(DialKind::Voltmeter, 20, &x, &y);
    EXPECT_NEAR(x, 110, 1e-3);
    EXPECT_NEAR(y, 30, 1e-3);
    CZVDPlayMDialMeter::NeedleTip(DialKind::Galvanometer, 40, &x, &y);
    EXPECT_NEAR(x, 110 + 85.51, 0.01);
    for (double angle : {0.0, 20.0, 40.0, -10.0, 50.0}) {
        ExpectNeedle<CZVDVMeter, CZVDPlayMVMeter>(*this, DialKind::Voltmeter, angle, 1);
        ExpectNeedle<CZVDAmMeter, CZVDPlayMAmMeter>(*this, DialKind::Ammeter, angle, 1);
    }
    ExpectNeedle<CZVDGMeter, CZVDPlayMGMeter>(*this, DialKind::Galvanometer, 20, 1);
    ExpectNeedle<CZVDVMeter, CZVDPlayMVMeter>(*this, DialKind::Voltmeter, 10, 1.5);
}

TEST_F(ElectricTest, MeterCaseOffsetAndTurningCentre)
{
    // The ammeter's case lies 5 units further right and down.
    auto* volt = Show<CZVDVMeter, CZVDPlayMVMeter>(RECT{0, 0, 200, 100});
    volt->Draw(0, 0);
    EXPECT_TRUE(Inked(ctrl.Pixel(0, 110)));
    volt->ExecuteMethod("Hide", nullptr);
    ctrl.Clear();
    auto* am = Show<CZVDAmMeter, CZVDPlayMAmMeter>(RECT{0, 0, 200, 100});
    am->Draw(0, 0);
    EXPECT_FALSE(Inked(ctrl.Pixel(1, 110)));
    EXPECT_TRUE(Inked(ctrl.Pixel(5, 110)));

    float cx = 0, cy = 0;
    volt->GetTurningCentre(&cx, &cy);
    EXPECT_FLOAT_EQ(cx, 100);
    EXPECT_FLOAT_EQ(cy, 50);
    // The ammeter turns about (110, 110) scaled, whatever its size.
    am->m_pData->ScaleX = 2;
    am->GetTurningCentre(&cx, &cy);
    EXPECT_FLOAT_EQ(cx, 220);
    EXPECT_FLOAT_EQ(cy, 110);
    am->ExecuteMethod("Hide", nullptr);
    EXPECT_EQ(am->Draw(0, 0), 0);

    // A quarter turn about (110, 110): (x, y) lands on (220 - y, x). The needle at 20
    // runs from (110, 160) to (115, 35), so design rows 90 to 150 become columns 70 to 130.
    ctrl.Clear();
    auto* turned =
        Show<CZVDAmMeter, CZVDPlayMAmMeter>(RECT{0, 0, 300, 100}, [](CZVDAmMeter& d) { d.PointerAngle = 20; }, 90);
    turned->Draw(0, 0);
    const RECT seen = RedBox(RECT{70, 0, 130, 240});
    EXPECT_EQ(seen.left, 70);
    EXPECT_EQ(seen.right, 130);
    EXPECT_NEAR(seen.top, 110, 1.5);
    EXPECT_NEAR(seen.bottom, 113, 1.5);
}

TEST_F(ElectricTest, RheostatSlidersMoveWithPos)
{
    for (int pos : {0, 20, -30, 60}) {
        SCOPED_TRACE(pos);
        ctrl.Clear();
        auto* sym = Show<CZVDRheostatSym, CZVDPlayMRheostatSym>(RECT{100, 0, 180, 40},
                                                                [&](CZVDRheostatSym& d) { d.Pos = pos; });
        sym->Draw(0, 0);
        // The slider's stem between the bar and the arrow head, at x 125 + Pos.
        const RECT stem = ctrl.Ink(RECT{0, 7, 400, 11});
        EXPECT_NEAR((stem.left + stem.right) / 2.0, 125 + pos, 1);
        // The "Ω" stays on the body.
        EXPECT_GT(RedBox(RECT{130, 14, 150, 32}).right, 130);
        sym->ExecuteMethod("Hide", nullptr);
    }
    for (int pos : {0, 20, 150}) {
        for (double sx : {1.0, 2.0}) {
            SCOPED_TRACE(std::to_string(pos) + " " + std::to_string(sx));
            ctrl.Clear();
            auto* r = Show<CZVDVaristor, CZVDPlayMVaristor>(RECT{0, 0, 330, 90},
                                                            [&](CZVDVaristor& d) { d.Pos = pos; }, 0, sx);
            r->Draw(0, 0);
            // The contact, from x 59 + Pos to 61 + Pos, reaches down below the clamp onto the coil.
            if (sx * (61 + pos) < 400) {
                const RECT contact = ctrl.Ink(RECT{static_cast<LONG>(sx * 46), 24, static_cast<LONG>(std::min(400.0, sx * 265)), 27});
                // The outline adds half the scaled pen on each side.
                EXPECT_NEAR(contact.left, sx * (59 + pos), sx);
                EXPECT_NEAR(contact.right, sx * (61 + pos), sx);
            }
            r->ExecuteMethod("Hide", nullptr);
        }
    }
}

TEST_F(ElectricTest, CompassNeedleFollowsPointerPos)
{
    auto* m = Show<CZVDMagPtr, CZVDPlayMMagPtr>(RECT{0, 0, 230, 200}, [](CZVDMagPtr& d) {
        d.PointerPos = POINT{-50, -30};
    });
    const tagNeedlePoints n = m->GetNeedle();
    EXPECT_EQ(n.centre.x, 115);
    EXPECT_EQ(n.centre.y, 40);
    EXPECT_EQ(n.north.x, 65);
    EXPECT_EQ(n.north.y, 10);
    EXPECT_EQ(n.south.x, 165);
    EXPECT_EQ(n.south.y, 70);
    const POINT lo = n.base1.x < n.base2.x ? n.base1 : n.base2, hi = n.base1.x < n.base2.x ? n.base2 : n.base1;
    EXPECT_EQ(lo.x, 110);
    EXPECT_EQ(lo.y, 49);
    EXPECT_EQ(hi.x, 120);
    EXPECT_EQ(hi.y, 31);
    EXPECT_EQ(m->Draw(0, 0), 2);
    // The north half red, the south half blue, the stand below the pivot.
    EXPECT_EQ(ctrl.Pixel(98, 30), kRed);
    EXPECT_EQ(ctrl.Pixel(131, 50), kBlue);
    EXPECT_TRUE(Inked(ctrl.Pixel(115, 100)));
    EXPECT_TRUE(Inked(ctrl.Pixel(115, 120)));

    // Turned round by its key, the colours swap on the next draw.
    static_cast<CZVDMagPtr*>(m->m_pData)->PointerPos = POINT{50, 30};
    ctrl.Clear();
    m->Draw(0, 0);
    EXPECT_EQ(ctrl.Pixel(98, 30), kBlue);
    EXPECT_EQ(ctrl.Pixel(131, 50), kRed);

    // A zero vector collapses both halves onto the pivot; the stand is still drawn.
    static_cast<CZVDMagPtr*>(m->m_pData)->PointerPos = POINT{0, 0};
    ctrl.Clear();
    EXPECT_EQ(m->Draw(0, 0), 2);
    EXPECT_TRUE(Inked(ctrl.Pixel(115, 100)));
    EXPECT_EQ(ctrl.Pixel(98, 30), kWhite);
}

TEST_F(ElectricTest, CircuitSymbolsAtChosenPixels)
{
    constexpr uint32_t kBrass = 0xE0B200;
    const struct {
        int objType;
        POINT at;
        uint32_t colour;  // 1: any ink
    } cases[] = {
        {7, {5, 25}, 1},         // the meter symbol's circle
        {12, {25, 35}, kBlack},  // the loudspeaker's filled coil
        {10, {55, 20}, 1},       // the lamp symbol's cross
        {17, {45, 66}, kBrass},  // the lamp holder
        {18, {50, 80}, kBrass},  // the knife switch's base
        {18, {34, 57}, kBlack},  // its hinge
        {18, {35, 70}, kWhite},  // a post
        {3, {38, 22}, kSilver},  // the resistor's half-grey body
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.objType);
        ctrl.Clear();
        auto* m = ShowSymbol(RECT{0, 0, 110, 90}, c.objType);
        EXPECT_EQ(m->Draw(0, 0), 2);
        if (c.colour == 1)
            EXPECT_TRUE(Inked(ctrl.Pixel(c.at.x, c.at.y)));
        else
            EXPECT_TRUE(pagestest::Near(ctrl.Pixel(c.at.x, c.at.y), c.colour, 2)) << std::hex << ctrl.Pixel(c.at.x, c.at.y);
        m->ExecuteMethod("Hide", nullptr);
    }
    // The meter symbol's letter is red; the resistor's "Ω" too.
    ctrl.Clear();
    auto* meter = ShowSymbol(RECT{0, 0, 50, 50}, 7);
    meter->Draw(0, 0);
    EXPECT_GT(RedBox(RECT{5, 5, 45, 45}).right, 10);
    meter->ExecuteMethod("Hide", nullptr);

    // LineWidth 3: the cell's heavy plate is 6 wide about x 45.
    ctrl.Clear();
    auto* cell = ShowSymbol(RECT{0, 0, 110, 30}, 0, 3);
    cell->Draw(0, 0);
    const RECT plate = ctrl.Ink(RECT{30, 6, 52, 8});
    EXPECT_NEAR(plate.left, 42, 1);
    EXPECT_NEAR(plate.right, 48, 1);
    cell->ExecuteMethod("Hide", nullptr);

    // No such symbol: nothing drawn, still 2.
    ctrl.Clear();
    auto* none = ShowSymbol(RECT{0, 0, 110, 90}, 19);
    EXPECT_EQ(none->Draw(0, 0), 2);
    EXPECT_EQ(ctrl.Ink(RECT{0, 0, 400, 240}).left, 400);
}

TEST_F(ElectricTest, BarMagnetFacesAlphaAndOutline)
{
    const auto setup = [](CZVDTXMagnet& d) {
        d.FirstPt = POINT{10, 40};
        d.LastPt = POINT{210, 60};
        d.Height = 30;
    };
    auto* m = Show<CZVDTXMagnet, CZVDPlayMTXMagnet>(RECT{-10, 10, 230, 60}, setup);
    EXPECT_EQ(m->Draw(0, 0), 2);
    // The top faces from (10, 10) to (230, 30), dark red then dark blue; the sides below.
    EXPECT_EQ(ctrl.Pixel(60, 20), 0x7F0000u);
    EXPECT_EQ(ctrl.Pixel(170, 20), 0x00007Fu);
    EXPECT_EQ(ctrl.Pixel(40, 45), kRed);
    EXPECT_EQ(ctrl.Pixel(150, 45), kBlue);
    // "N" near the LastPt end at (185, 39), "S" near the other at (-5, 39).
    EXPECT_GT(ctrl.Count(kBlack, RECT{185, 39, 200, 58}), 0);
    EXPECT_GT(ctrl.Count(kBlack, RECT{0, 39, 12, 58}), 0);

    // Moved right by 50, the bar follows.
    const RECT at = m->m_rcCurrent;
    m->m_rcCurrent = RECT{at.left + 50, at.top, at.right + 50, at.bottom};
    ctrl.Clear();
    m->Draw(0, 0);
    EXPECT_EQ(ctrl.Pixel(140, 45), kRed);
    EXPECT_EQ(ctrl.Pixel(20, 45), kWhite);
    m->m_rcCurrent = at;

    auto& d = static_cast<CZVDTXMagnet&>(*m->m_pData);
    const struct {
        double arg;
        UINT alpha;
    } alphas[] = {{128, 128}, {300, 44}, {-1, 255}, {128.9, 128}};
    for (const auto& a : alphas) {
        SCOPED_TRACE(a.arg);
        d.IsTransparent = 1;
        EXPECT_EQ(ShapeTest::Call(m, "SetBkAlpha", {a.arg}), 1);
        EXPECT_EQ(d.TransValue, a.alpha);
        EXPECT_EQ(d.IsTransparent, 0);
        ctrl.Clear();
        m->Draw(0, 0);
        const uint32_t p = ctrl.Pixel(40, 45);
        EXPECT_NEAR(static_cast<int>(p & 0xFF), 255 - static_cast<int>(a.alpha), 2);
        EXPECT_EQ(p >> 16, 0xFFu);
    }
    EXPECT_EQ(ShapeTest::Call(m, "setbkalpha", {1}), 0);

    // Outline mode: the base's front edge along y 40 in the line colour, faces empty.
    d.IsTransparent = 1;
    d.LineWidth = 3;
    d.LineColor = RGB(0x56, 0x34, 0x12);
    ctrl.Clear();
    m->Draw(0, 0);
    EXPECT_EQ(ctrl.Pixel(100, 40), 0x563412u);
    EXPECT_EQ(ctrl.Pixel(40, 45), kWhite);
}

TEST_F(ElectricTest, UMagnetArmsSplitAtHalfTheObject)
{
    const auto setup = [](CZVDUMagBar& d) {
        d.BottleWidth = 100;
        d.BottleHeight = 150;
        d.InsideWidth = 40;
    };
    auto* m = Show<CZVDUMagBar, CZVDPlayMUMagBar>(RECT{0, 0, 100, 200}, setup);
    EXPECT_EQ(m->m_pt[0].x, 30);
    EXPECT_EQ(m->m_pt[1].x, 70);
    EXPECT_EQ(m->m_pt[7].y, 150);
    EXPECT_EQ(m->Draw(0, 0), 2);
    EXPECT_EQ(ctrl.Pixel(15, 100), kRed);
    EXPECT_EQ(ctrl.Pixel(85, 100), kBlue);
    EXPECT_EQ(ctrl.Pixel(75, 185), kBlue);
    EXPECT_EQ(ctrl.Pixel(50, 100), kWhite);  // the gap between the arms
    m->ExecuteMethod("Hide", nullptr);
    // A Location wider than the U moves the split right: more of the U is red.
    ctrl.Clear();
    auto* wide = Show<CZVDUMagBar, CZVDPlayMUMagBar>(RECT{0, 0, 160, 200}, setup);
    wide->Draw(0, 0);
    EXPECT_EQ(ctrl.Pixel(75, 185), kRed);
    EXPECT_EQ(ctrl.Pixel(85, 100), kBlue);
    // Doubled in width the picture doubles too, the split with it.
    wide->ExecuteMethod("Hide", nullptr);
    ctrl.Clear();
    auto* twice = Show<CZVDUMagBar, CZVDPlayMUMagBar>(RECT{0, 0, 100, 200}, setup, 0, 2);
    twice->Draw(0, ZVD_DRAW_MOVED);  // the size follows the scale once moved
    EXPECT_EQ(twice->m_rcCurrent.right, 200);
    EXPECT_EQ(ctrl.Pixel(30, 100), kRed);
    EXPECT_EQ(ctrl.Pixel(170, 100), kBlue);
}

// An odd inside width: the inner arc's box starts at Hb - I / 2 truncated as a whole (101 - 10.5
// gives 90), so the bend's inner edge is at 90 + 21 = 111 below the arc centre column. The magnet
// and the gauge share the outline.
TEST_F(ElectricTest, UTubeInnerArcOfOddWidthStartsAtTheTruncatedRow)
{
    const auto firstInked = [&](int x) {
        for (int y = 95; y < 140; ++y)
            if (ctrl.Pixel(x, y) != kWhite) return y;
        return -1;
    };
    const auto magnet = [](CZVDUMagBar& d) {
        d.BottleWidth = 61;
        d.BottleHeight = 101;
        d.InsideWidth = 21;
        d.LineWidth = 2;
    };
    auto* m = Show<CZVDUMagBar, CZVDPlayMUMagBar>(RECT{0, 0, 61, 140}, magnet);
    m->Draw(0, 0);
    EXPECT_EQ(firstInked(30), 110);  // pen 2 wide around row 111
    m->ExecuteMethod("Hide", nullptr);

    ctrl.Clear();
    auto* g = Show<CZVDPressure, CZVDPlayMPressure>(RECT{0, 0, 61, 140}, [](CZVDPressure& d) {
        d.BottleWidth = 61;
        d.BottleHeight = 101;
        d.InsideWidth = 21;
        d.ReagentHeightL = d.ReagentHeightR = -100;  // no liquid in view
    });
    g->Draw(0, 0);
    EXPECT_EQ(firstInked(30), 110);
}

TEST_F(ElectricTest, PressureGaugeLevelsArePageRows)
{
    constexpr uint32_t kLiquid = 0x6969FF;  // blue at alpha 150 over white
    const auto setup = [](CZVDPressure& d) {
        d.BottleWidth = 100;
        d.BottleHeight = 150;
        d.InsideWidth = 40;
        d.ReagentHeightL = 40;
        d.ReagentHeightR = 70;
    };
    auto* m = Show<CZVDPressure, CZVDPlayMPressure>(RECT{0, 0, 100, 200}, setup);
    EXPECT_EQ(m->Draw(0, 0), 2);
    // The left surface at y 160, the right one at 130.
    EXPECT_TRUE(pagestest::Near(ctrl.Pixel(15, 170), kLiquid, 3)) << std::hex << ctrl.Pixel(15, 170);
    EXPECT_EQ(ctrl.Pixel(15, 150), kWhite);
    EXPECT_TRUE(pagestest::Near(ctrl.Pixel(85, 140), kLiquid, 3));
    EXPECT_EQ(ctrl.Pixel(85, 120), kWhite);
    EXPECT_TRUE(pagestest::Near(ctrl.Pixel(45, 190), kLiquid, 3));  // the bend is full
    m->ExecuteMethod("Hide", nullptr);

    // Placed 50 lower, the surface stays at page row 160.
    ctrl.Clear();
    auto* lower = Show<CZVDPressure, CZVDPlayMPressure>(RECT{0, 50, 100, 250}, setup);
    lower->Draw(0, 0);
    EXPECT_TRUE(pagestest::Near(ctrl.Pixel(15, 165), kLiquid, 3));
    EXPECT_EQ(ctrl.Pixel(15, 155), kWhite);
    lower->ExecuteMethod("Hide", nullptr);

    // Turned by 30 degrees, both surfaces stay on row 160.
    ctrl.Clear();
    auto* turned = Show<CZVDPressure, CZVDPlayMPressure>(RECT{100, 0, 200, 200}, [&](CZVDPressure& d) {
        setup(d);
        d.ReagentHeightR = 40;
    }, 30);
    turned->Draw(0, 0);
    int wet = 0;
    for (int x = 0; x < 400; ++x) wet += pagestest::Near(ctrl.Pixel(x, 161), kLiquid, 3);
    EXPECT_GT(wet, 10);
    for (int x = 0; x < 400; ++x) EXPECT_FALSE(pagestest::Near(ctrl.Pixel(x, 158), kLiquid, 3)) << x;
    turned->ExecuteMethod("Hide", nullptr);

    // The liquid's alpha is the lowest byte of ReagentTrans.
    ctrl.Clear();
    auto* red = Show<CZVDPressure, CZVDPlayMPressure>(RECT{0, 0, 100, 200}, [&](CZVDPressure& d) {
        setup(d);
        d.ReagentTrans = 0x1C8;
        d.ReagentColor = RGB(255, 0, 0);
    });
    red->Draw(0, 0);
    EXPECT_TRUE(pagestest::Near(ctrl.Pixel(15, 170), 0xFF3737, 3)) << std::hex << ctrl.Pixel(15, 170);
}

}  // namespace test_objects_physics_electric_pictures
