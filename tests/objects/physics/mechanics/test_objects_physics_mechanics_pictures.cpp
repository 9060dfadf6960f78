// The pictures at chosen pixels: each type at its defaults and at other sizes, a few
// scaled or turned; the wooden block's geometry following its rectangle.
#include <functional>
#include <memory>

#include "objects/physics/mechanics/ZVDBlocks.h"
#include "objects/physics/mechanics/ZVDCoils.h"
#include "objects/physics/mechanics/ZVDLenses.h"
#include "objects/physics/mechanics/ZVDRulers.h"
#include "objects/physics/mechanics/ZVDSlopes.h"
#include "tests/objects/physics/mechanics/mechanics_fixture.h"

namespace test_objects_physics_mechanics_pictures {

using namespace phytest;

constexpr RECT kAll = {0, 0, 400, 240};

// The grey at half opacity over the white page.
bool Grey(uint32_t p)
{
    const uint32_t r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
    return r == g && g == b && r >= 0xB0 && r <= 0xC8;
}

struct MechTest : shapestest::ShapeTest {
    // The data object at loc with its setup applied, shown.
    template <class Model, class Data>
    Model* Show(RECT loc, const std::function<void(Data&)>& setup = {})
    {
        auto* d = new Data;
        d->Location = loc;
        if (setup) setup(*d);
        return Add<Model>(d);
    }
    // Some ink within a pixel of pt: where a thin stroke's anti-aliasing may land.
    bool InkNear(POINT pt) const
    {
        for (int y = pt.y - 1; y <= pt.y + 1; ++y)
            for (int x = pt.x - 1; x <= pt.x + 1; ++x)
                if (Inked(ctrl.Pixel(x, y))) return true;
        return false;
    }
    // Pixels that must be grey fill ('g'), white ('w'), ink ('k'), ink near ('n') or red.
    void Expect(std::initializer_list<std::pair<POINT, char>> pixels)
    {
        for (const auto& [pt, kind] : pixels) {
            const uint32_t p = ctrl.Pixel(pt.x, pt.y);
            SCOPED_TRACE(testing::Message() << "(" << pt.x << ", " << pt.y << ") " << std::hex << p);
            switch (kind) {
            case 'g': EXPECT_TRUE(Grey(p)); break;
            case 'w': EXPECT_EQ(p, kWhite); break;
            case 'k': EXPECT_TRUE(Inked(p)); break;
            case 'n': EXPECT_TRUE(InkNear(pt)); break;
            default: EXPECT_EQ(p, kRed); break;
            }
        }
    }
};

const RECT kLoc = {0, 0, 200, 150};

TEST_F(MechTest, IronCoreRingAndWindow)
{
    Show<CZVDPlayMIronCore, CZVDIronCore>(kLoc)->Draw(0, 0);
    shapestest::ExpectNearBox(ctrl.Ink(kAll), RECT{5, 5, 125, 55});
    Expect({{{15, 10}, 'g'}, {{65, 30}, 'w'}, {{25, 30}, 'k'}, {{105, 30}, 'k'}, {{65, 15}, 'k'}});
    // An odd difference still starts the window at x 25; a window wider than the core
    // reaches out of it, and each rectangle's part outside the other is filled.
    ctrl.Clear();
    Show<CZVDPlayMIronCore, CZVDIronCore>(kLoc, [](CZVDIronCore& d) {
        d.WidthOuter = 101;
        d.WidthInner = 60;
    })->Draw(0, 0);
    Expect({{{23, 30}, 'g'}, {{28, 30}, 'w'}, {{84, 30}, 'w'}, {{88, 30}, 'g'}});
    ctrl.Clear();
    Show<CZVDPlayMIronCore, CZVDIronCore>(RECT{40, 0, 240, 150}, [](CZVDIronCore& d) {
        d.WidthOuter = 101;
        d.WidthInner = 160;
    })->Draw(0, 0);
    // The window starts at x -24: 40 - 24 = 16 on the page.
    EXPECT_NEAR(ctrl.Ink(kAll).left, 16, 1);
    Expect({{{20, 30}, 'g'}, {{60, 30}, 'w'}, {{60, 10}, 'g'}});
}

TEST_F(MechTest, CoilsFollowTheirSizes)
{
    const struct {
        int height;
        LONG bottom;
    } helices[] = {{60, 65}, {130, 135}};
    for (const auto& c : helices) {
        ctrl.Clear();
        Show<CZVDPlayMPhyLoop, CZVDPhyLoop>(kLoc, [&](CZVDPhyLoop& d) { d.Height = c.height; })->Draw(0, 0);
        shapestest::ExpectNearBox(ctrl.Ink(kAll), RECT{5, 7, 56, c.bottom});
        // The turns' right side at x 55; each turn leaves a gap where it meets the next at x 25.
        Expect({{{5, 7}, 'n'}, {{55, c.height / 2}, 'n'}, {{40, c.height + 5}, 'n'}});
    }
    const struct {
        int width;
        int lead;   // x of the right lead
        int turns;  // winding lines crossing y 30
    } formers[] = {{80, 75, 6}, {20, 15, 0}, {36, 35, 2}};
    for (const auto& c : formers) {
        SCOPED_TRACE(c.width);
        ctrl.Clear();
        Show<CZVDPlayMPhyLoopA, CZVDPhyLoopA>(kLoc, [&](CZVDPhyLoopA& d) { d.Width = c.width; })->Draw(0, 0);
        // Below the former only the leads and their arrows.
        Expect({{{c.lead, 88}, 'k'}, {{10, 88}, 'k'}, {{c.lead - 3, 88}, 'w'}});
        int crossings = 0;
        bool inside = false;
        for (int x = 6; x < c.lead - 1; ++x) {
            const bool ink = Inked(ctrl.Pixel(x, 35));
            crossings += ink && !inside;
            inside = ink;
        }
        EXPECT_EQ(crossings, c.turns);
    }
}

TEST_F(MechTest, LensesAndCandle)
{
    // Concave: the faces curve in to x 17 and 42 at the middle.
    Show<CZVDPlayMConcave, CZVDConcave>(kLoc)->Draw(0, 0);
    Expect({{{30, 35}, 'g'}, {{12, 35}, 'w'}, {{47, 35}, 'w'}, {{30, 7}, 'g'}, {{8, 7}, 'w'}, {{52, 7}, 'w'}});
    shapestest::ExpectNearBox(ctrl.Ink(kAll), RECT{5, 5, 55, 65});
    // Convex lenses draw the same for every Width.
    for (int width : {0, 300}) {
        ctrl.Clear();
        Show<CZVDPlayMConvex, CZVDConvex>(kLoc, [&](CZVDConvex& d) { d.Width = width; })->Draw(0, 0);
        shapestest::ExpectNearBox(ctrl.Ink(kAll), RECT{5, 5, 30, 105});
        ctrl.Clear();
        Show<CZVDPlayMHalfConvex, CZVDHalfConvex>(kLoc, [&](CZVDHalfConvex& d) { d.Width = width; })->Draw(0, 0);
        shapestest::ExpectNearBox(ctrl.Ink(kAll), RECT{5, 5, 30, 65});
        Expect({{{15, 35}, 'g'}});
    }
    // Half concave: flat back at x 5, the face curving in to x 30.
    ctrl.Clear();
    Show<CZVDPlayMHalfConcave, CZVDHalfConcave>(kLoc)->Draw(0, 0);
    Expect({{{20, 35}, 'g'}, {{35, 35}, 'w'}, {{40, 7}, 'g'}, {{52, 7}, 'w'}, {{5, 35}, 'n'}});
    // The candle runs from the wick's tip at 10 to H + 20.
    for (int h : {60, 100}) {
        ctrl.Clear();
        Show<CZVDPlayMCandle, CZVDCandle>(kLoc, [&](CZVDCandle& d) { d.Height = h; })->Draw(0, 0);
        shapestest::ExpectNearBox(ctrl.Ink(kAll), RECT{5, 10, 20, h + 20});
        Expect({{{12, h / 2}, 'w'}, {{12, 20}, 'k'}});
    }
}

TEST_F(MechTest, SlopesGroovesAndConveyor)
{
    // The curve's centre takes its x from Height: the top steps down between x 45 and 65.
    Show<CZVDPlayMArcSlope, CZVDArcSlope>(kLoc)->Draw(0, 0);
    shapestest::ExpectNearBox(ctrl.Ink(kAll), RECT{5, 5, 125, 65});
    Expect({{{20, 10}, 'g'}, {{100, 15}, 'w'}, {{100, 40}, 'g'}, {{63, 8}, 'w'}, {{47, 22}, 'g'}});
    ctrl.Clear();
    Show<CZVDPlayMConcaveTube, CZVDConcaveTube>(kLoc)->Draw(0, 0);
    shapestest::ExpectNearBox(ctrl.Ink(kAll), RECT{5, 5, 125, 55});
    Expect({{{15, 10}, 'g'}, {{65, 20}, 'w'}, {{65, 45}, 'g'}, {{110, 10}, 'g'}});
    // The round groove's size follows from Diameter and Thickeness alone.
    ctrl.Clear();
    Show<CZVDPlayMRoundTube, CZVDRoundTube>(kLoc)->Draw(0, 0);
    shapestest::ExpectNearBox(ctrl.Ink(kAll), RECT{5, 5, 165, 85});
    Expect({{{85, 30}, 'w'}, {{85, 75}, 'g'}, {{15, 10}, 'g'}, {{155, 10}, 'g'}});
    // Overlapping wheels leave their lens unfilled, both outlines drawn.
    ctrl.Clear();
    Show<CZVDPlayMConveyor, CZVDConveyor>(kLoc, [](CZVDConveyor& d) {
        d.WheelDia = 40;
        d.BeltLen = 20;
    })->Draw(0, 0);
    Expect({{{35, 25}, 'w'}, {{12, 25}, 'g'}, {{58, 25}, 'g'}, {{25, 25}, 'k'}, {{45, 25}, 'k'}});
    ctrl.Clear();
    Show<CZVDPlayMConveyor, CZVDConveyor>(kLoc)->Draw(0, 0);
    shapestest::ExpectNearBox(ctrl.Ink(kAll), RECT{5, 5, 125, 25});
    Expect({{{60, 5}, 'k'}, {{60, 25}, 'k'}, {{60, 15}, 'w'}, {{15, 15}, 'g'}});
}

TEST_F(MechTest, BlockTakesItsSizeAndFollowsMovesOnlyWhenTold)
{
    CZVDPlayMBlock* m = Show<CZVDPlayMBlock, CZVDBlock>(RECT{20, 30, 300, 200}, [](CZVDBlock& d) {
        d.BlockWidth = 90;
        d.BlockHeight = 60;
        d.ScaleX = 2;
    });
    // The points from Init stay while the page's reset gives the rectangle back its saved size.
    EXPECT_EQ(m->BR.x, 110);
    EXPECT_EQ(m->BR.y, 90);
    EXPECT_EQ(m->L1.y, 50);
    EXPECT_EQ(m->L2.y, 70);
    EXPECT_EQ(m->T1.x, 50);
    EXPECT_EQ(m->B2.x, 80);
    m->Draw(0, ZVD_DRAW_MOVED);
    // Not scaled: the bounds are the block's.
    RECT b;
    m->GetBoundingRect(&b);
    EXPECT_TRUE(pmtest::Same(b, RECT{20, 30, 110, 90})) << pmtest::Str(b);
    shapestest::ExpectNearBox(ctrl.Ink(kAll), RECT{19, 29, 111, 91});
    // Colour alpha 0 still gives an opaque outline and a fill at 150 over white; the grain
    // runs from the bottom-left to the top-right.
    EXPECT_EQ(ctrl.Pixel(20, 60), kBlack);
    const uint32_t fill = ctrl.Pixel(95, 45);
    EXPECT_NEAR(fill & 0xFF, 255 - 150, 3);
    EXPECT_TRUE(Inked(ctrl.Pixel(65, 60)));

    // Moved without the flag: drawn where it was; with it: at the new place, resized.
    m->m_rcCurrent = RECT{200, 100, 210, 110};
    ctrl.Clear();
    m->Draw(0, 0);
    shapestest::ExpectNearBox(ctrl.Ink(kAll), RECT{19, 29, 111, 91});
    ctrl.Clear();
    m->Draw(0, ZVD_DRAW_MOVED);
    EXPECT_TRUE(pmtest::Same(m->m_rcCurrent, RECT{200, 100, 290, 160}));
    shapestest::ExpectNearBox(ctrl.Ink(kAll), RECT{199, 99, 291, 161});
    // A quarter turn about its centre (245, 130).
    m->m_pData->Rotate = 90;
    ctrl.Clear();
    m->Draw(0, 0);
    shapestest::ExpectNearBox(ctrl.Ink(kAll), RECT{214, 84, 276, 176});
    m->ExecuteMethod("Hide", nullptr);
    EXPECT_EQ(m->Draw(0, ZVD_DRAW_MOVED), 0);
}

TEST_F(MechTest, BarLeverAndWeight)
{
    // The bar's ends are page points, less the saved top-left.
    Show<CZVDPlayMWoodenBar, CZVDWoodenBar>(RECT{10, 10, 200, 100}, [](CZVDWoodenBar& d) {
        d.EndPos1 = POINT{30, 60};
        d.EndPos2 = POINT{160, 60};
    })->Draw(0, 0);
    shapestest::ExpectNearBox(ctrl.Ink(kAll), RECT{30, 58, 160, 62});
    // Upright too: the exchange keeps the strip from crossing itself.
    ctrl.Clear();
    Show<CZVDPlayMWoodenBar, CZVDWoodenBar>(RECT{0, 0, 200, 100}, [](CZVDWoodenBar& d) {
        d.EndPos1 = POINT{50, 10};
        d.EndPos2 = POINT{50, 90};
    })->Draw(0, 0);
    shapestest::ExpectNearBox(ctrl.Ink(kAll), RECT{48, 10, 52, 90});
    Expect({{{50, 50}, 'g'}});

    // Lever: the beam at the fulcrum's height from x 5 to 205, the support under it.
    ctrl.Clear();
    Show<CZVDPlayMLever, CZVDLever>(RECT{0, 0, 220, 60})->Draw(0, 0);
    shapestest::ExpectNearBox(ctrl.Ink(kAll), RECT{5, 38, 205, 56});
    Expect({{{50, 40}, 'g'}, {{50, 38}, 'k'}, {{105, 46}, 'w'}, {{70, 50}, 'w'}, {{96, 45}, 'k'}, {{92, 52}, 'k'}});
    // An end at the fulcrum collapses there: the beam runs from x 5 to 105 only.
    ctrl.Clear();
    Show<CZVDPlayMLever, CZVDLever>(RECT{0, 0, 220, 60}, [](CZVDLever& d) { d.EndPos2 = POINT{0, 0}; })->Draw(0, 0);
    Expect({{{60, 40}, 'n'}, {{160, 40}, 'w'}});

    // Hooked weight: the hook open between its bottom and its left side.
    for (double sx : {1.0, 2.0}) {
        ctrl.Clear();
        Show<CZVDPlayMHookWeight, CZVDHookWeight>(kLoc, [&](CZVDHookWeight& d) { d.ScaleX = sx; })->Draw(0, 0);
        shapestest::ExpectNearBox(ctrl.Ink(kAll), RECT{static_cast<LONG>(5 * sx), 4, static_cast<LONG>(85 * sx + sx - 1), 85});
        Expect({{{static_cast<LONG>(45 * sx), 55}, 'g'}, {{static_cast<LONG>(55 * sx), 15}, 'k'},
                {{static_cast<LONG>(45 * sx), 5}, 'k'}, {{static_cast<LONG>(38 * sx), 22}, 'w'}});
    }
}

TEST_F(MechTest, SmallBallCentredWithHighlight)
{
    Show<CZVDPlayMSmallBall, CZVDSmallBall>(RECT{10, 10, 110, 110}, [](CZVDSmallBall& d) { d.LineWidth = 3; })
        ->Draw(0, 0);
    shapestest::ExpectNearBox(ctrl.Ink(kAll), RECT{9, 9, 111, 111});
    Expect({{{40, 60}, 'g'}, {{82, 82}, 'w'}, {{60, 110}, 'k'}});
    // The ball ignores the rectangle's size; a transparent fill leaves the page white.
    ctrl.Clear();
    Show<CZVDPlayMSmallBall, CZVDSmallBall>(RECT{0, 0, 200, 100}, [](CZVDSmallBall& d) {
        d.Radius = 20;
        d.FillColor = 0;
    })->Draw(0, 0);
    shapestest::ExpectNearBox(ctrl.Ink(kAll), RECT{80, 30, 120, 70});
    Expect({{{90, 50}, 'w'}, {{80, 50}, 'k'}});
}

TEST_F(MechTest, RulerGraduations)
{
    const struct {
        int width;
        int numbers;  // red numbers 0, 1, ... under the long marks
    } cases[] = {{80, 4}, {81, 4}, {10, 1}, {9, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        ctrl.Clear();
        Show<CZVDPlayMRuler, CZVDRuler>(kLoc, [&](CZVDRuler& d) { d.Width = c.width; })->Draw(0, 0);
        Expect({{{c.width, 40}, 'g'}, {{c.width + 7, 20}, 'w'}});
        for (int n = 0; n < 5; ++n) {
            int red = 0;
            for (int y = 35; y < 50; ++y)
                for (int x = 10 + 20 * n; x < 20 + 20 * n; ++x)
                    red += (ctrl.Pixel(x, y) >> 16) > 0xC0 && (ctrl.Pixel(x, y) & 0xFF) < 0x80;
            EXPECT_EQ(red > 3, n < c.numbers) << n;
        }
        if (c.width < 10) {
            Expect({{{10, 20}, 'g'}});
            continue;
        }
        Expect({{{15, 33}, 'k'}});
        if (c.width != 80) continue;
        // Long marks every 20, middle ones every 10, short ones between.
        Expect({{{35, 33}, 'k'}, {{25, 28}, 'k'}, {{25, 32}, 'g'}, {{17, 23}, 'k'}, {{17, 27}, 'g'}, {{75, 28}, 'k'}});
    }
}

TEST_F(MechTest, SpringScalePointerFollowsItsExtension)
{
    for (int e : {0, 20, -10}) {
        SCOPED_TRACE(e);
        ctrl.Clear();
        Show<CZVDPlayMSpringScale, CZVDSpringScale>(kLoc, [&](CZVDSpringScale& d) {
            d.Height = e;
            d.LineWidth = 3;
        })->Draw(0, 0);
        Expect({{{18, e + 40}, 'r'}, {{17, e + 200}, 'k'}});
        EXPECT_NEAR(ctrl.Ink(kAll).bottom, e + 214, 2);
    }
}

// Sizes from a work that would ask for a billion turns or graduations: the count drawn is
// bounded, the start of the picture is as usual and the right lead goes off the page.
TEST_F(MechTest, HugeSizesDrawABoundedPicture)
{
    CZVDPlayMObject* coil =
        Show<CZVDPlayMPhyLoopA, CZVDPhyLoopA>(kLoc, [](CZVDPhyLoopA& d) { d.Width = 2147483647; });
    CZVDPlayMObject* ruler =
        Show<CZVDPlayMRuler, CZVDRuler>(RECT{0, 120, 400, 200}, [](CZVDRuler& d) { d.Width = 2147483647; });
    EXPECT_EQ(coil->Draw(0, 0), 2);
    EXPECT_EQ(ruler->Draw(0, 0), 2);
    Expect({{{10, 88}, 'k'}, {{20, 88}, 'w'}, {{35, 150}, 'n'}, {{395, 150}, 'n'}, {{203, 20}, 'n'}});
}

}  // namespace test_objects_physics_mechanics_pictures
