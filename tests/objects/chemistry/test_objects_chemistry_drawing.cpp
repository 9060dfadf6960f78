// The apparatus drawn on a back buffer: the liquid band at empty, part and full, level on
// screen when the vessel is turned, the layered and hatched fills, the dropper's tint and
// the burette's grey tap; a vessel changed between frames drawn as a new one; the draw
// skeleton (hidden, flags, moves by script) and hit testing.
#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "objects/chemistry/ZVDBurets.h"
#include "objects/chemistry/ZVDFlasks.h"
#include "objects/chemistry/ZVDFunnels.h"
#include "objects/chemistry/ZVDQiPu.h"
#include "objects/chemistry/ZVDStraightVessels.h"
#include "tests/objects/chemistry/chem_fixture.h"

namespace test_objects_chemistry_drawing {

using namespace chemtest;

constexpr uint32_t kRed = 0xFF0000;

struct BeakerTest : ChemTest {
    CZVDPlayMBreaker* beaker = nullptr;
    void SetUp() override
    {
        beaker = AddWith<CZVDPlayMBreaker, CZVDBreaker>(100, 50, [](CZVDBreaker& d) {
            d.name = "烧杯甲";
            d.BreakerWidth = 100;
            d.BreakerHeight = 150;
        });
    }
    void Level(int rh)
    {
        beaker->GetData()->ReagentHeight = rh;
        Redraw(beaker);
    }
};

TEST_F(BeakerTest, LiquidEmptyPartAndFull)
{
    Level(80);  // the surface 80 pixels above the bottom, at y = 150
    EXPECT_EQ(ctrl.Pixel(160, 160), kBlue);
    EXPECT_EQ(ctrl.Pixel(115, 222), kBlue);  // into the rounded corner
    EXPECT_EQ(ctrl.Pixel(160, 145), kWhite);
    EXPECT_TRUE(Ink(ctrl.Pixel(160, 230)));   // the bottom
    EXPECT_TRUE(Ink(ctrl.Pixel(110, 100)));   // the left wall, above the liquid
    EXPECT_EQ(ctrl.Pixel(230, 160), kWhite);  // outside
    EXPECT_EQ(ctrl.Pixel(105, 160), kWhite);
    const int part = BlueIn(RECT{100, 50, 220, 231});

    Level(0);
    EXPECT_EQ(BlueIn(RECT{0, 0, 400, 400}), 0);
    Level(-20);
    EXPECT_EQ(BlueIn(RECT{0, 0, 400, 400}), 0);

    // Above the rim: the whole vessel, the spout included, and nothing outside it.
    Level(1000);
    EXPECT_EQ(ctrl.Pixel(160, 56), kBlue);
    EXPECT_EQ(ctrl.Pixel(106, 63), kBlue);  // inside the spout
    EXPECT_EQ(ctrl.Pixel(160, 46), kWhite);
    EXPECT_GT(BlueIn(RECT{100, 50, 220, 231}), part);
    EXPECT_EQ(BlueIn(RECT{0, 0, 400, 400}), BlueIn(RECT{100, 50, 220, 231}));

    // Half transparent: the blend of blue over white.
    beaker->GetData()->ReagentTrans = 150 + 256;  // only the low 8 bits count
    Level(80);
    const uint32_t p = ctrl.Pixel(160, 160);
    EXPECT_NEAR(static_cast<int>(p >> 16), 105, 2);
    EXPECT_EQ(p & 0xFF, 0xFFu);
}

TEST_F(BeakerTest, TurnedVesselKeepsItsSurfaceLevel)
{
    // A quarter turn about the rectangle's centre (160, 140): the beaker lies on its side,
    // bottom to the left; the level point (160, 150) turns to (150, 140) and the surface
    // is the screen's horizontal line through it.
    beaker->GetData()->Rotate = 90;
    beaker->m_dAngle = 90;
    Level(80);
    EXPECT_EQ(ctrl.Pixel(120, 170), kBlue);
    EXPECT_EQ(ctrl.Pixel(200, 170), kBlue);
    EXPECT_EQ(ctrl.Pixel(120, 134), kWhite);
    EXPECT_EQ(ctrl.Pixel(200, 134), kWhite);
    EXPECT_TRUE(Ink(ctrl.Pixel(70, 140)));  // the bottom, now on the left
    EXPECT_EQ(ctrl.Pixel(160, 60), kWhite);  // where the upright beaker stood
    // Its ink lies within the turned box.
    const RECT ink = ctrl.Ink(RECT{0, 0, 400, 400});
    EXPECT_GE(ink.left, 68);
    EXPECT_LE(ink.right, 252);
    EXPECT_GE(ink.top, 78);
    EXPECT_LE(ink.bottom, 203);

    // Tilted 30 degrees the surface still runs level: the liquid starts on the same row
    // on both sides of the level point.
    beaker->GetData()->Rotate = 30;
    beaker->m_dAngle = 30;
    Level(60);
    auto firstBlue = [this](int x) {
        for (int y = 60; y < 300; ++y)
            if (ctrl.Pixel(x, y) == kBlue) return y;
        return -1;
    };
    const int left = firstBlue(130), right = firstBlue(185);
    EXPECT_GT(left, 140);
    EXPECT_NEAR(left, right, 1);
}

TEST_F(BeakerTest, SkeletonMovesAndHitTesting)
{
    Level(80);
    EXPECT_EQ(beaker->GetDrawFlags(), 6u);
    EXPECT_EQ(beaker->HitTest(160, 140), 1);
    EXPECT_EQ(beaker->HitTest(219, 229), 1);
    EXPECT_EQ(beaker->HitTest(221, 140), 0);  // the rectangle follows the outline, not Location
    EXPECT_EQ(beaker->HitTest(160, 232), 0);

    // Moved by a script: the rectangle, the outline and the liquid move on the next frame.
    Run("ExecObjMethod('烧杯甲', 'OffsetX', 30)");
    const DWORD flags = beaker->Tick(30);
    EXPECT_TRUE(flags & ZVD_DRAW_MOVED);
    ctrl.Clear();
    EXPECT_EQ(beaker->Draw(0, flags), 2);
    EXPECT_EQ(beaker->m_rcCurrent.left, 130);
    EXPECT_EQ(beaker->m_rcCurrent.right, 250);
    EXPECT_EQ(beaker->Points()[7].x, 150);
    EXPECT_EQ(ctrl.Pixel(240, 160), kBlue);
    EXPECT_EQ(ctrl.Pixel(115, 160), kWhite);
    EXPECT_EQ(beaker->HitTest(245, 140), 1);
    EXPECT_EQ(beaker->HitTest(120, 140), 0);
    double* v = nullptr;
    ASSERT_TRUE(beaker->GetProperty("Left", &v));
    EXPECT_EQ(*v, 130);
    std::free(v);

    beaker->ExecuteMethod("Hide", nullptr);
    EXPECT_EQ(beaker->GetDrawFlags(), 12u);
    ctrl.Clear();
    EXPECT_EQ(beaker->Draw(0, 0), 0);
    EXPECT_EQ(ctrl.Ink(RECT{0, 0, 400, 400}).right, 0);
    EXPECT_EQ(beaker->HitTest(245, 140), 0);
}

// A vessel kind: its name, and a vessel of it made with a liquid level.
struct VesselCase {
    const char* what;
    std::function<CZVDPlayMObject*(ChemTest&, int)> make;
};

template <class Model, class Data>
VesselCase Vessel(const char* what, std::function<void(Data&)> sizes)
{
    return VesselCase{what, [sizes](ChemTest& t, int level) -> CZVDPlayMObject* {
                          return t.AddWith<Model, Data>(20, 20, [&](Data& d) {
                              sizes(d);
                              d.ReagentHeight = level;
                          });
                      }};
}

// Every one-liquid vessel kind at a size that shows its liquid.
const std::vector<VesselCase>& Vessels()
{
    static const std::vector<VesselCase> vessels = {
        Vessel<CZVDPlayMBreaker, CZVDBreaker>("beaker", [](CZVDBreaker& d) { d.BreakerWidth = 100, d.BreakerHeight = 150; }),
        Vessel<CZVDPlayMTestTube, CZVDTestTube>("test tube",
                                                [](CZVDTestTube& d) { d.TestTubeWidth = 30, d.TestTubeHeight = 200; }),
        Vessel<CZVDPlayMGraduate, CZVDGraduate>("cylinder",
                                                [](CZVDGraduate& d) { d.GraduateWidth = 40, d.GraduateHeight = 200; }),
        Vessel<CZVDPlayMFlume, CZVDFlume>("trough", [](CZVDFlume& d) { d.FlumeWidth = 200, d.FlumeHeight = 80; }),
        Vessel<CZVDPlayMFlask, CZVDFlask>("flask",
                                          [](CZVDFlask& d) {
                                              d.Radius = 60, d.NeckWidth = 20, d.NeckHeight = 60, d.BottomHeight = 10;
                                          }),
        Vessel<CZVDPlayMDistillFlask, CZVDDistillFlask>("distilling flask",
                                                        [](CZVDDistillFlask& d) {
                                                            d.Radius = 60, d.NeckWidth = 20, d.NeckHeight = 60;
                                                            d.BottomHeight = 10, d.MouthHeight = 8;
                                                        }),
        Vessel<CZVDPlayMContentBottle, CZVDContentBottle>("volumetric flask",
                                                          [](CZVDContentBottle& d) {
                                                              d.BottleRadius = 50, d.BottleWidth = 16;
                                                              d.BottleHeight = 120;
                                                          }),
        Vessel<CZVDPlayMConeBottle, CZVDConeBottle>("conical flask",
                                                    [](CZVDConeBottle& d) { d.BottleWidth = 120, d.BottleHeight = 120; }),
        Vessel<CZVDPlayMReagentBottle, CZVDReagentBottle>(
            "reagent bottle", [](CZVDReagentBottle& d) { d.BottleWidth = 100, d.BottleHeight = 120; }),
        Vessel<CZVDPlayMAcidicBuret, CZVDAcidicBuret>("acidic burette",
                                                      [](CZVDAcidicBuret& d) { d.BuretWidth = 20, d.BuretHeight = 200; }),
        Vessel<CZVDPlayMAlkalineBuret, CZVDAlkalineBuret>(
            "alkaline burette", [](CZVDAlkalineBuret& d) { d.BuretWidth = 20, d.BuretHeight = 200; }),
        Vessel<CZVDPlayMFunnel, CZVDFunnel>("funnel", [](CZVDFunnel& d) { d.FunnelWidth = 12, d.FunnelHeight = 100; }),
        Vessel<CZVDPlayMLongFunnel, CZVDLongFunnel>("long-neck funnel",
                                                    [](CZVDLongFunnel& d) { d.FunnelWidth = 12, d.FunnelHeight = 100; }),
    };
    return vessels;
}

// The vessel of that name in Vessels().
const VesselCase& VesselNamed(const std::string& what)
{
    for (const VesselCase& c : Vessels())
        if (what == c.what) return c;
    throw std::invalid_argument("no vessel " + what);
}

// Every one-liquid vessel: empty at level 0, fuller at a higher level, the liquid inside
// its rectangle.
TEST_F(ChemTest, EveryVesselFillsFromItsBottom)
{
    for (const VesselCase& c : Vessels()) {
        int blue[3] = {};
        const int levels[3] = {0, 60, 100000};
        for (int i = 0; i < 3; ++i) {
            CZVDPlayMObject* m = c.make(*this, levels[i]);
            Redraw(m);
            blue[i] = BlueIn(RECT{0, 0, 400, 400});
            EXPECT_EQ(blue[i], BlueIn(m->m_rcCurrent)) << c.what;
            m->ExecuteMethod("Hide", nullptr);
        }
        EXPECT_EQ(blue[0], 0) << c.what;
        EXPECT_GT(blue[1], 0) << c.what;
        EXPECT_GT(blue[2], blue[1]) << c.what;
    }
}

// A vessel drawn, changed and drawn again draws what a vessel made with the change draws:
// what the model keeps of its liquid from frame to frame follows its level, turn, place
// and liquid.
TEST_F(ChemTest, ChangedVesselsDrawAsNewOnes)
{
    const VesselCase kinds[] = {VesselNamed("beaker"), VesselNamed("test tube"), VesselNamed("cylinder"),
                                VesselNamed("conical flask"), VesselNamed("flask")};
    auto vessel = [](CZVDPlayMObject& m) -> CZVDChemVessel& { return *dynamic_cast<CZVDChemVessel*>(m.m_pData); };
    auto turn = [&vessel](CZVDPlayMObject& m, double degrees) {
        vessel(m).Rotate = degrees;
        m.m_dAngle = degrees;
    };
    struct Change {
        const char* what;
        std::function<void(CZVDPlayMObject&)> apply;
    };
    // A flask lays out its surface with its outline.
    auto level = [&vessel](CZVDPlayMObject& m, int height) {
        vessel(m).ReagentHeight = height;
        dynamic_cast<CZVDPlayMChemObj&>(m).UpdateGeometry();
    };
    const Change changes[] = {
        {"lower level", [&](CZVDPlayMObject& m) { level(m, 25); }},
        {"level above the rim", [&](CZVDPlayMObject& m) { level(m, 100000); }},
        {"turned", [&](CZVDPlayMObject& m) { turn(m, 25); }},
        {"turned the other way", [&](CZVDPlayMObject& m) { turn(m, -40); }},
        {"another liquid",
         [&](CZVDPlayMObject& m) {
             vessel(m).ReagentColor = RGB(255, 0, 0);
             vessel(m).ReagentTrans = 120;
         }},
        {"moved down",
         [](CZVDPlayMObject& m) {
             double by = 23;
             void* args[] = {&by};
             m.ExecuteMethod("OffsetY", args);
         }},
    };
    auto drawn = [this](CZVDPlayMObject* m) {
        const DWORD flags = m->Tick(30);
        ctrl.Clear();
        m->Draw(0, flags);
        std::vector<uint32_t> pixels;
        for (int y = 0; y < 400; ++y)
            for (int x = 0; x < 400; ++x) pixels.push_back(ctrl.Pixel(x, y));
        return pixels;
    };
    for (const VesselCase& kind : kinds)
        for (const Change& change : changes) {
            SCOPED_TRACE(std::string(kind.what) + ", " + change.what);
            CZVDPlayMObject* kept = kind.make(*this, 60);
            const std::vector<uint32_t> before = drawn(kept);
            change.apply(*kept);
            const std::vector<uint32_t> again = drawn(kept);
            kept->ExecuteMethod("Hide", nullptr);
            CZVDPlayMObject* fresh = kind.make(*this, 60);
            change.apply(*fresh);
            EXPECT_EQ(again, drawn(fresh));
            EXPECT_NE(again, before);
            fresh->ExecuteMethod("Hide", nullptr);
        }

    // A flask's flat bottom raised as far as its level is lowered keeps the surface where it
    // was: the same band below it, another outline.
    auto flatter = [&level](CZVDPlayMObject& m) {
        dynamic_cast<CZVDFlask&>(*m.m_pData).BottomHeight = 30;
        level(m, 40);
    };
    CZVDPlayMObject* kept = kinds[4].make(*this, 60);
    const std::vector<uint32_t> before = drawn(kept);
    flatter(*kept);
    const std::vector<uint32_t> again = drawn(kept);
    kept->ExecuteMethod("Hide", nullptr);
    CZVDPlayMObject* fresh = kinds[4].make(*this, 60);
    flatter(*fresh);
    EXPECT_EQ(again, drawn(fresh));
    EXPECT_NE(again, before);
}

TEST_F(ChemTest, AcidicBuretteTapIsGreyOverItsOutline)
{
    auto* m = AddWith<CZVDPlayMAcidicBuret, CZVDAcidicBuret>(0, 0, [](CZVDAcidicBuret& d) {
        d.BuretWidth = 20;
        d.BuretHeight = 120;
        d.ReagentHeight = 50;  // from the neck's foot at y = 150: the surface at y = 100
    });
    Redraw(m);
    EXPECT_EQ(ctrl.Pixel(15, 195), 0x969696u);  // the bulge
    EXPECT_EQ(ctrl.Pixel(15, 210), 0x969696u);  // the tip
    EXPECT_EQ(ctrl.Pixel(16, 110), kBlue);
    EXPECT_EQ(ctrl.Pixel(24, 90), kWhite);
    EXPECT_TRUE(Ink(ctrl.Pixel(9, 126 - 10)));  // the first tick, 10 pixels up the tube
    EXPECT_EQ(ctrl.Pixel(20, 126 - 10), kBlue);  // past the tick's right end

    // The alkaline burette's tap key is grey, its liquid measured from the tip point.
    ctrl.Clear();
    m->ExecuteMethod("Hide", nullptr);
    auto* a = AddWith<CZVDPlayMAlkalineBuret, CZVDAlkalineBuret>(100, 0, [](CZVDAlkalineBuret& d) {
        d.BuretWidth = 20;
        d.BuretHeight = 120;
        d.ReagentHeight = 186;  // the surface at y = 50
    });
    a->Draw(0, 0);
    EXPECT_EQ(ctrl.Pixel(116, 151), 0x969696u);
    EXPECT_EQ(ctrl.Pixel(116, 60), kBlue);
    EXPECT_EQ(ctrl.Pixel(120, 40), kWhite);
}

TEST_F(ChemTest, DropperBulbTintedWithTheLineColour)
{
    auto* data = new CZVDBurette;
    data->BuretteWidth = 20;
    data->LineColor = RGB(255, 0, 0);
    auto* m = Add<CZVDPlayMBurette>(data);
    Redraw(m);
    const uint32_t tint = ctrl.Pixel(24, 34);  // the bulb's centre
    EXPECT_EQ(tint >> 16, 0xFFu);
    EXPECT_NEAR(static_cast<int>((tint >> 8) & 0xFF), 105, 2);
    EXPECT_NEAR(static_cast<int>(tint & 0xFF), 105, 2);
    EXPECT_EQ(ctrl.Pixel(24, 90), tint);     // the neck
    EXPECT_EQ(ctrl.Pixel(24, 200), kWhite);  // the tube is not filled
    EXPECT_EQ(ctrl.Pixel(18, 200), kRed);    // its wall, opaque red
    EXPECT_EQ(ctrl.Pixel(24, 4), kRed);      // the bulb's top
}

TEST_F(ChemTest, SeparatingFunnelsHoldTwoLayers)
{
    auto* m = AddWith<CZVDPlayMApartFunnel, CZVDApartFunnel>(0, 0, [](CZVDApartFunnel& d) {
        d.FunnelWidth = 10;
        d.FunnelHeight = 60;
        d.ReagentTransUp = 255;
        d.ReagentHeightDown = 30;  // the lower surface at 220 - 30
        d.ReagentHeightUp = 40;    // the upper one 40 above it
    });
    Redraw(m);
    EXPECT_EQ(ctrl.Pixel(45, 200), kBlue);
    EXPECT_EQ(ctrl.Pixel(45, 180), kRed);
    EXPECT_EQ(ctrl.Pixel(45, 155), kRed);
    EXPECT_EQ(ctrl.Pixel(45, 145), kWhite);

    // No upper layer: only the lower colour.
    m->GetData()->ReagentHeightUp = 0;
    Redraw(m);
    EXPECT_EQ(ctrl.Count(kRed, RECT{0, 0, 400, 400}), 0);
    EXPECT_EQ(ctrl.Pixel(45, 200), kBlue);
    // No lower layer: the upper colour 30 pixels deep above the reference bottom.
    m->GetData()->ReagentHeightUp = 30;
    m->GetData()->ReagentHeightDown = 0;
    Redraw(m);
    EXPECT_EQ(ctrl.Count(kBlue, RECT{0, 0, 400, 400}), 0);
    EXPECT_EQ(ctrl.Pixel(45, 200), kRed);
    EXPECT_EQ(ctrl.Pixel(45, 186), kWhite);

    ctrl.Clear();
    m->ExecuteMethod("Hide", nullptr);
    auto* r = AddWith<CZVDPlayMRoundFunnel, CZVDRoundFunnel>(100, 0, [](CZVDRoundFunnel& d) {
        d.FunnelWidth = 10;
        d.FunnelHeight = 60;
        d.ReagentTransUp = 255;
        d.ReagentHeightDown = 40;  // from y = 123: the lower surface at 83
        d.ReagentHeightUp = 20;
    });
    r->Draw(0, 0);
    EXPECT_EQ(ctrl.Pixel(144, 95), kBlue);
    EXPECT_EQ(ctrl.Pixel(144, 70), kRed);
    EXPECT_EQ(ctrl.Pixel(144, 55), kWhite);
    EXPECT_TRUE(Ink(ctrl.Pixel(144, 4)));  // the stopper's knob
}

TEST_F(ChemTest, TiltedSeparatingFunnelsKeepTheirUpperLayer)
{
    // The upper layer is the xor of two liquid regions that share the funnel's outline. Each
    // layout is drawn twice: with both layers, and with the lower surface far below the
    // funnel and the upper one where it was. The liquid (either colour) of the first must
    // cover exactly the pixels of the second, the upper colour included.
    constexpr long long kFar = 100000;
    int layouts = 0, wrong = 0;
    for (int w = 8; w <= 14; ++w) {
        auto* m = AddWith<CZVDPlayMApartFunnel, CZVDApartFunnel>(130, 20, [w](CZVDApartFunnel& d) {
            d.FunnelWidth = w;
            d.FunnelHeight = 20;
            d.ReagentTransUp = 255;
        });
        CZVDApartFunnel* d = static_cast<CZVDApartFunnel*>(m->GetData());
        for (int turn = -60; turn <= 60; ++turn) {
            ++layouts;
            d->Rotate = turn;
            m->m_dAngle = turn;
            d->ReagentHeightDown = 3 * w;
            d->ReagentHeightUp = 4 * w;
            Redraw(m);
            std::vector<uint8_t> both(400 * 400);
            int upper = 0;
            for (int y = 0; y < 400; ++y)
                for (int x = 0; x < 400; ++x) {
                    const uint32_t p = ctrl.Pixel(x, y);
                    both[y * 400 + x] = p == kRed || p == kBlue;
                    upper += p == kRed;
                }
            d->ReagentHeightDown = static_cast<int>(-kFar);
            d->ReagentHeightUp = static_cast<int>(7 * w + kFar);
            Redraw(m);
            int differ = 0;
            for (int y = 0; y < 400; ++y)
                for (int x = 0; x < 400; ++x) differ += both[y * 400 + x] != (ctrl.Pixel(x, y) == kRed);
            if (differ > 0 || upper == 0) {
                ++wrong;
                ADD_FAILURE() << "w " << w << ", turn " << turn << ": " << differ << " pixels differ, " << upper
                              << " of the upper layer";
            }
        }
        m->ExecuteMethod("Hide", nullptr);
    }
    EXPECT_EQ(wrong, 0) << "of " << layouts << " layouts";
}

TEST_F(ChemTest, KippsGeneratorLiquidsAndSolid)
{
    auto* m = AddWith<CZVDPlayMQiPu, CZVDQiPu>(0, 0, [](CZVDQiPu& d) {
        d.QiPuWidth = 10;
        d.SolidTrans = 255;
        d.SolidHeight = 30;        // the solid's top at 173 - 30
        d.ReagentHeightDown = 60;  // the lower liquid's surface at 253 - 60
    });
    Redraw(m);
    EXPECT_EQ(ctrl.Pixel(40, 230), kBlue);   // the lower bulb
    EXPECT_EQ(ctrl.Pixel(84, 185), kWhite);  // above its surface
    EXPECT_EQ(ctrl.Pixel(110, 50), kWhite);  // the upper globe is empty
    int solid = 0;
    for (int y = 150; y < 170; ++y)
        for (int x = 95; x < 110; ++x) solid += ctrl.Pixel(x, y) != kWhite;
    EXPECT_GT(solid, 100);
    EXPECT_EQ(ctrl.Pixel(105, 115), kWhite);  // the middle globe above the solid

    // A lower liquid above the bulb rises into the middle globe, around the stem.
    m->GetData()->ReagentHeightDown = 100;
    m->GetData()->ReagentHeightUp = 200;  // the upper liquid's surface at 241 - 200
    Redraw(m);
    EXPECT_EQ(ctrl.Pixel(65, 160), kBlue);
    EXPECT_EQ(ctrl.Pixel(84, 60), kBlue);    // the upper globe
    EXPECT_EQ(ctrl.Pixel(84, 200), kBlue);   // the long stem
    EXPECT_EQ(ctrl.Pixel(84, 30), kWhite);
}

}  // namespace test_objects_chemistry_drawing
