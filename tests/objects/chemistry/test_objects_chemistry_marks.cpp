// Formula marks, small drawings and heating apparatus: the own Rotate sharing the common
// element, the outlines each type lays out, their pixels, the random bubbles and peaks
// repeating from the same seed, and moves by script.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "docmodel/ObjTypeRegistry.h"
#include "objects/chemistry/ZVDFormulaMarks.h"
#include "objects/chemistry/ZVDHeating.h"
#include "objects/chemistry/ZVDSmallThings.h"
#include "platform/win/crtrand.h"
#include "tests/objects/chemistry/chem_fixture.h"

namespace test_objects_chemistry_marks {

using namespace chemtest;

struct MarksTest : ChemTest {
    // A shown model of the data in exactly that rectangle.
    template <class Model>
    Model* AddIn(CZVDObjData* data, RECT r)
    {
        auto* m = Add<Model>(data, r.left, r.top);
        data->Location = r;
        m->m_rcCurrent = r;
        m->UpdateGeometry();
        return m;
    }
    // A shown model of a type without a liquid, at (left, top).
    template <class Model, class Data>
    Model* Make(LONG left, LONG top, const std::function<void(Data&)>& setup)
    {
        auto* data = new Data;
        setup(*data);
        return Add<Model>(data, left, top);
    }
    void Move(CZVDPlayMObject* m, const std::string& chunk)
    {
        Run(chunk);
        ctrl.Clear();
        m->Draw(0, m->Tick(30));
    }
    bool InkAt(int x, int y) const { return Ink(ctrl.Pixel(x, y)); }
};

TEST(ChemMarksData, OwnRotateSharesTheCommonElement)
{
    auto doc = xmltest::Parse("<ZaventaObj><Rotate>30</Rotate><State>8</State></ZaventaObj>");
    CZVDKey key;
    ASSERT_TRUE(key.LoadXML(xmltest::Root(doc)));
    EXPECT_EQ(key.OwnRotate, 30.0);
    EXPECT_EQ(key.Rotate, 30.0);
    EXPECT_EQ(key.State, 8);
    // Saved with the own value, in the one element.
    key.OwnRotate = 45;
    auto out = xmltest::Parse("<ZaventaObj/>");
    ASSERT_TRUE(key.SaveXML(xmltest::Root(out)));
    const std::string xml = xmltest::Xml(xmltest::Root(out));
    EXPECT_NE(xml.find("<Rotate>45.</Rotate>"), std::string::npos) << xml;
    EXPECT_EQ(xml.find("<Rotate", xml.find("<Rotate") + 1), std::string::npos) << xml;
    // Without the element both read 0.
    auto none = xmltest::Parse("<ZaventaObj><LineWidth>3</LineWidth></ZaventaObj>");
    CZVDBleb bleb;
    bleb.OwnRotate = 12;
    ASSERT_TRUE(bleb.LoadXML(xmltest::Root(none)));
    EXPECT_EQ(bleb.OwnRotate, 0.0);
    EXPECT_EQ(bleb.LineWidth, 3);
    EXPECT_EQ(bleb.LineColor, 0x0000FFu);
}

TEST_F(MarksTest, AtomScalesToItsRectangle)
{
    auto* data = new CZVDAtom;
    data->name = "氯原子";
    auto* m = AddIn<CZVDPlayMAtom>(data, RECT{100, 100, 300, 200});
    EXPECT_DOUBLE_EQ(CZVDPlayMAtom::Span(3), 5.31);
    EXPECT_EQ(CZVDPlayMAtom::Unit(*data, 200), 36);
    ExpectPoints(m->Points(), {{0, {104, 118}}, {1, {68, 82}}, {2, {28, 42}}, {3, {-15, -1}}}, "atom");
    ExpectRect(m, RECT{100, 100, 300, 200});
    Redraw(m);
    // Nucleus centre (140, 154); shells of radius 72, 111, 154, only their right parts.
    EXPECT_TRUE(InkAt(104, 154));
    EXPECT_TRUE(InkAt(212, 154));
    EXPECT_TRUE(InkAt(293, 153));
    EXPECT_FALSE(InkAt(68, 154));
    EXPECT_FALSE(InkAt(140, 82));
    // The digits as outlines: "+17" in the nucleus, "2" right of it.
    EXPECT_GT(ctrl.Ink(RECT{106, 136, 170, 175}).right, 0);
    EXPECT_GT(ctrl.Ink(RECT{178, 136, 208, 175}).right, 0);

    // No shells (or a negative count): the nucleus only, of radius 96 now, its top at 58 and
    // nothing above it; more than six: six.
    for (int n : {0, -2}) {
        data->CircleCount = n;
        m->UpdateGeometry();
        Redraw(m);
        EXPECT_EQ(m->Points()[0].y, 58);
        EXPECT_TRUE(InkAt(104, 154)) << n;
        EXPECT_TRUE(InkAt(200, 58)) << n;
        EXPECT_GE(ctrl.Ink(RECT{0, 0, 400, 400}).top, 56) << n;
    }
    data->CircleCount = 99;
    m->UpdateGeometry();
    EXPECT_EQ(CZVDPlayMAtom::Shells(*data), 6);
    EXPECT_EQ(m->Draw(0, 0), 2);

    // Moved by a script: drawn 50 pixels further right.
    data->CircleCount = 3;
    Move(m, "ExecObjMethod('氯原子', 'OffsetX', 50)");
    EXPECT_EQ(m->Points()[0].x, 154);
    EXPECT_TRUE(InkAt(262, 154));
    EXPECT_FALSE(InkAt(104, 154));

    // Turned a quarter turn about the rectangle's centre (250, 150): the shells follow one
    // another downward.
    auto* turned = new CZVDAtom;
    turned->Rotate = 90;
    m->ExecuteMethod("Hide", nullptr);
    auto* t = AddIn<CZVDPlayMAtom>(turned, RECT{100, 100, 300, 200});
    EXPECT_EQ(t->m_dAngle, 90.0);
    Redraw(t);
    EXPECT_TRUE(InkAt(196, 54));   // the nucleus' left end, from (104, 154)
    EXPECT_TRUE(InkAt(196, 162));  // shell 1's right end, from (212, 154)
    EXPECT_TRUE(InkAt(197, 243));  // shell 3's, from (293, 153)
    EXPECT_FALSE(InkAt(104, 154));
    t->ExecuteMethod("Hide", nullptr);

    // A rectangle too narrow for a unit: drawn without a failure.
    auto* tiny = AddIn<CZVDPlayMAtom>(new CZVDAtom, RECT{0, 0, 5, 5});
    EXPECT_LE(CZVDPlayMAtom::Unit(*tiny->GetData(), 5), 0);
    EXPECT_EQ(tiny->Draw(0, 0), 2);
}

TEST_F(MarksTest, BenzeneRingStates)
{
    auto* data = new CZVDBenzene;
    auto* m = AddIn<CZVDPlayMBenzene>(data, RECT{0, 0, 100, 100});
    ExpectPoints(m->Points(),
                 {{0, {50, 4}},
                  {1, {4, 37}},
                  {2, {96, 37}},
                  {3, {4, 70}},
                  {4, {96, 70}},
                  {5, {50, 96}},
                  {6, {50, 14}},
                  {7, {16, 37}},
                  {8, {83, 37}},
                  {9, {16, 70}},
                  {10, {83, 70}},
                  {11, {50, 86}}},
                 "ring");
    ExpectRect(m, RECT{0, 0, 100, 100});
    // Probes: the left edge, then the inner lines along the upper left, left, lower left, lower
    // right, right and upper right edges.
    const POINT probes[] = {{4, 53}, {33, 25}, {16, 53}, {33, 78}, {66, 78}, {83, 53}, {66, 25}};
    const char* want[] = {"1101010", "1000000", "0101010", "0001010", "0001000", "0101000", "1101000",
                          "1010101", "1000101", "0000101", "0000100", "0000000", "1000000", "0000000"};
    for (int s = 0; s < 14; ++s) {
        data->State = s;
        Redraw(m);
        for (int k = 0; k < 7; ++k)
            EXPECT_EQ(InkAt(probes[k].x, probes[k].y), want[s][k] == '1') << "state " << s << " probe " << k;
        EXPECT_TRUE(InkAt(50, 96)) << s;  // the other five edges always
        EXPECT_TRUE(InkAt(96, 53)) << s;
    }
    // State 1's ellipse in the box (12, 20, 75, 60).
    data->State = 1;
    Redraw(m);
    EXPECT_TRUE(InkAt(12, 50));
    EXPECT_TRUE(InkAt(50, 20));
    EXPECT_TRUE(InkAt(50, 80));
    EXPECT_FALSE(InkAt(50, 50));
}

TEST_F(MarksTest, BondStatesAndOwnRotate)
{
    auto* data = new CZVDKey;
    auto* m = AddIn<CZVDPlayMKey>(data, RECT{0, 0, 90, 90});
    const struct {
        int state;
        std::vector<POINT> ink, blank;
    } cases[] = {
        {0, {{45, 45}, {2, 45}}, {{45, 30}, {45, 60}}},
        {8, {{45, 30}, {45, 45}, {45, 60}}, {{45, 38}}},
        {4, {{20, 30}, {70, 60}}, {{45, 45}}},
        {1, {{45, 10}}, {{30, 10}}},
        {9, {{30, 10}, {45, 10}, {60, 10}}, {{38, 10}}},
        {2, {{45, 45}, {60, 30}}, {{30, 30}, {80, 10}}},
        {3, {{45, 45}, {30, 30}}, {{60, 30}}},
        {10, {{45, 45}, {30, 30}, {60, 60}}, {{20, 20}}},  // x + y = 60, 90 and 120
        {11, {{45, 45}, {60, 30}, {30, 60}}, {{20, 40}}},
        {12, {}, {{45, 45}, {45, 30}, {30, 45}}},
    };
    for (const auto& c : cases) {
        data->State = c.state;
        Redraw(m);
        for (const POINT& p : c.ink) EXPECT_TRUE(InkAt(p.x, p.y)) << c.state << " at " << p.x << "," << p.y;
        for (const POINT& p : c.blank) EXPECT_FALSE(InkAt(p.x, p.y)) << c.state << " at " << p.x << "," << p.y;
    }
    if (HasFailure()) return;

    // Its own Rotate turns it: a horizontal bond turned 90 stands upright.
    auto doc = xmltest::Parse(
        "<ZaventaObj "
        "name=\"键一\"><Rotate>90</Rotate><State>0</State></ZaventaObj>");
    auto* turned = new CZVDKey;
    ASSERT_TRUE(turned->LoadXML(xmltest::Root(doc)));
    m->ExecuteMethod("Hide", nullptr);
    auto* t = AddIn<CZVDPlayMKey>(turned, RECT{100, 100, 190, 190});
    EXPECT_EQ(t->m_dAngle, 90.0);
    turned->Rotate = 0;  // the common field does not turn it
    Redraw(t);
    EXPECT_TRUE(InkAt(145, 110));
    EXPECT_FALSE(InkAt(110, 145));
}

TEST_F(MarksTest, BridgeStates)
{
    auto* data = new CZVDBridge;
    data->BridgeWidth = 100;
    data->BridgeHeight = 20;
    auto* m = Add<CZVDPlayMBridge>(data);
    ExpectRect(m, RECT{0, 0, 108, 28});
    ExpectPoints(m->Points(), {{0, {4, 4}}, {1, {104, 4}}, {2, {4, 24}}, {3, {104, 24}}}, "bridge");
    // Bar on top or bottom; the arrowhead's stroke 3 pixels from its tip, either side.
    const struct {
        int state;
        int barY;
        POINT arrow[2];
    } cases[] = {
        {0, 4, {{101, 21}, {107, 21}}},
        {1, 4, {{1, 21}, {7, 21}}},
        {2, 24, {{1, 7}, {7, 7}}},
        {3, 24, {{101, 7}, {107, 7}}},
    };
    for (const auto& c : cases) {
        data->State = c.state;
        Redraw(m);
        EXPECT_TRUE(InkAt(54, c.barY)) << c.state;
        EXPECT_FALSE(InkAt(54, 28 - c.barY)) << c.state;
        for (const POINT& p : c.arrow) EXPECT_TRUE(InkAt(p.x, p.y)) << c.state;
    }
    data->State = 4;
    Redraw(m);
    EXPECT_TRUE(InkAt(4, 14));
    EXPECT_TRUE(InkAt(104, 14));
    EXPECT_FALSE(InkAt(54, 4));
    EXPECT_FALSE(InkAt(54, 24));
    EXPECT_FALSE(InkAt(101, 21));
}

TEST_F(MarksTest, BubblesRepeatFromTheSeedAndMoveWithTheObject)
{
    auto bubbles = [this](unsigned seed, RECT r) {
        CrtSrand(seed);
        auto* data = new CZVDBleb;
        data->name = "气泡甲";
        auto* m = AddIn<CZVDPlayMBleb>(data, r);
        m->ExecuteMethod("Hide", nullptr);
        return m;
    };
    auto points = [](const CZVDPlayMBleb* m) { return std::vector<POINT>(m->Points(), m->Points() + 7); };
    auto same = [](const std::vector<POINT>& a, const std::vector<POINT>& b) {
        for (size_t i = 0; i < a.size(); ++i)
            if (a[i].x != b[i].x || a[i].y != b[i].y) return false;
        return true;
    };
    // Two runs from the same seed lay out the same bubbles.
    const std::vector<POINT> first = points(bubbles(5, RECT{0, 0, 100, 100}));
    EXPECT_TRUE(same(first, points(bubbles(5, RECT{0, 0, 100, 100}))));
    EXPECT_FALSE(same(first, points(bubbles(6, RECT{0, 0, 100, 100}))));
    // The squares (side 2w) lie inside the rectangle inset by w.
    for (const POINT& p : first) {
        EXPECT_GE(p.x, 5);
        EXPECT_LT(p.x, 85);
        EXPECT_GE(p.y, 5);
        EXPECT_LT(p.y, 85);
    }
    // An empty range puts them all at the inset corner.
    for (const POINT& p : points(bubbles(5, RECT{0, 0, 20, 20}))) {
        EXPECT_EQ(p.x, 5);
        EXPECT_EQ(p.y, 5);
    }

    CrtSrand(9);
    auto* m = AddIn<CZVDPlayMBleb>(new CZVDBleb, RECT{0, 0, 100, 100});
    m->m_pData->name = "气泡乙";
    Redraw(m);
    const POINT p0 = m->Points()[0];
    EXPECT_EQ(ctrl.Pixel(p0.x + 5, p0.y + 5), 0xFF0000u);  // filled red
    const std::vector<POINT> before = points(m);
    Run("ExecObjMethod('气泡乙', 'Hide')");
    m->Tick(10);
    Run("ExecObjMethod('气泡乙', 'Show')");
    m->Draw(0, m->Tick(20));
    EXPECT_TRUE(same(before, points(m)));
    Move(m, "ExecObjMethod('气泡乙', 'OffsetX', 200)");
    EXPECT_FALSE(same(before, points(m)));
    for (const POINT& p : points(m)) EXPECT_GE(p.x, 205);
    EXPECT_EQ(ctrl.Ink(RECT{0, 0, 200, 400}).right, 0);
}

TEST_F(MarksTest, DropSolidAndGauze)
{
    auto* drop = AddWith<CZVDPlayMBlob, CZVDBlob>(0, 0, [](CZVDBlob& d) {
        d.BlobWidth = 20;
        d.BlobHeight = 50;
    });
    ExpectPoints(drop->Points(),
                 {{0, {10, 0}},
                  {1, {0, 30}},
                  {2, {10, 30}},
                  {3, {20, 30}},
                  {4, {0, 40}},
                  {5, {20, 40}},
                  {6, {0, 50}},
                  {7, {20, 50}}},
                 "drop");
    ExpectRect(drop, RECT{0, 0, 20, 50});
    Redraw(drop);
    EXPECT_EQ(ctrl.Pixel(10, 40), kBlue);
    EXPECT_EQ(ctrl.Pixel(3, 10), kWhite);
    drop->ExecuteMethod("Hide", nullptr);

    CrtSrand(3);
    auto* solid = AddWith<CZVDPlayMSolid, CZVDSolid>(0, 0, [](CZVDSolid& d) {
        d.SolidWidth = 100;
        d.SolidHeight = 30;
    });
    const POINT* S = solid->Points();
    EXPECT_EQ(S[0].x, 4);
    EXPECT_EQ(S[0].y, 34);
    for (int k = 1; k <= 10; ++k) {
        EXPECT_EQ(S[k].x - S[k - 1].x, 9);
        EXPECT_GE(S[k].y, 0);
        EXPECT_LT(S[k].y, 30);
    }
    EXPECT_EQ(S[11].x - S[10].x, 10);
    ExpectRect(solid, RECT{0, 0, 108, 38});
    Redraw(solid);
    EXPECT_GT(ctrl.Count(kBlue, RECT{0, 0, 110, 40}),
              100);                     // the hatch's foreground
    solid->GetData()->SolidHeight = 0;  // every peak on the top line
    solid->UpdateGeometry();
    for (int k = 1; k <= 10; ++k) EXPECT_EQ(S[k].y, 0);
    solid->ExecuteMethod("Hide", nullptr);

    auto* gauze = Make<CZVDPlayMAsbestos, CZVDAsbestos>(0, 0, [](CZVDAsbestos& d) {
        d.AsbestosWidth = 200;
        d.AsbestosHeight = 12;
    });
    ExpectRect(gauze, RECT{0, 0, 200, 12});
    Redraw(gauze);
    // Teeth 3 deep, low points at x 5, 15, ...: above them the top stays clear.
    EXPECT_EQ(ctrl.Pixel(100, 8), ctrl.Pixel(50, 8));
    EXPECT_NE(ctrl.Pixel(50, 8), kWhite);
    EXPECT_EQ(ctrl.Pixel(15, 1), kWhite);
    EXPECT_NE(ctrl.Pixel(10, 1), kWhite);
    EXPECT_EQ(ctrl.Ink(RECT{0, 14, 400, 400}).right, 0);
}

TEST_F(MarksTest, FlameZones)
{
    auto* m = Make<CZVDPlayMFlame, CZVDFlame>(0, 0, [](CZVDFlame& d) {
        d.FlameWidth = 40;
        d.FlameHeight = 100;
        d.MoveWidth = 20;
        d.TranValueOut = d.TranValueIn = d.TranValueCenter = 255;
    });
    ExpectRect(m, RECT{0, 0, 46, 106});
    ExpectPoints(m->Points(),
                 {{0, {23, 3}},
                  {1, {3, 63}},
                  {3, {43, 63}},
                  {4, {3, 83}},
                  {6, {3, 103}},
                  {8, {20, 50}},
                  {9, {10, 80}},
                  {11, {30, 80}},
                  {13, {30, 90}},
                  {14, {10, 100}},
                  {16, {20, 75}},
                  {17, {15, 90}},
                  {19, {25, 90}},
                  {22, {15, 100}}},
                 "flame");
    Redraw(m);
    EXPECT_EQ(ctrl.Pixel(38, 85), 0x1BE0E0u);  // outer
    EXPECT_EQ(ctrl.Pixel(13, 85), 0xE0E01Bu);  // inner
    EXPECT_EQ(ctrl.Pixel(20, 96), 0xF43232u);  // core
    EXPECT_EQ(ctrl.Pixel(45, 50), kWhite);

    // The tip over the left side with no lean, over the right side at the full width.
    m->GetData()->MoveWidth = 0;
    m->UpdateGeometry();
    EXPECT_EQ(m->Points()[0].x, 3);
    m->GetData()->MoveWidth = 40;
    m->UpdateGeometry();
    EXPECT_EQ(m->Points()[0].x, 43);
}

TEST_F(MarksTest, SpiritLampAlcoholStaysLevel)
{
    auto* data = new CZVDSpiritLamp;
    data->ScaleX = data->ScaleY = 0.5;
    data->ReagentTrans = 255;
    data->ReagentHeight = 100;
    auto* m = AddIn<CZVDPlayMSpiritLamp>(data, RECT{0, 0, 290, 240});
    // The level point (231, 301) at half scale about the corner.
    EXPECT_EQ(m->Points()[0].y, 151);
    ExpectRect(m, RECT{0, 0, 290, 240});
    Redraw(m);
    EXPECT_EQ(ctrl.Pixel(77, 177), kBlue);  // design (146, 346)
    EXPECT_EQ(ctrl.Pixel(77, 129),
              kWhite);           // design (146, 250), above the surface
    EXPECT_TRUE(InkAt(14, 96));  // the shoulder's left end, design (21, 184)
    EXPECT_EQ(ctrl.Ink(RECT{0, 0, 400, 400}).bottom <= 224, true);

    // Tilted 30 degrees: the surface still runs level on screen.
    data->Rotate = 30;
    m->UpdateGeometry();
    Redraw(m);
    auto firstBlue = [this](int x) {
        for (int y = 0; y < 300; ++y)
            if (ctrl.Pixel(x, y) == kBlue) return y;
        return -1;
    };
    const int left = firstBlue(120), right = firstBlue(160);
    EXPECT_GT(left, 0);
    EXPECT_NEAR(left, right, 1);
    EXPECT_NEAR(left, m->Points()[0].y, 1);
}

TEST_F(MarksTest, ThermometerColumn)
{
    EXPECT_EQ(CZVDPlayMThermometer::MarkCount(10, 100), 14);
    EXPECT_EQ(CZVDPlayMThermometer::MarkCount(10, 30), 0);
    EXPECT_EQ(CZVDPlayMThermometer::MarkCount(0, 30), CZVDPlayMThermometer::kMaxMarks);
    EXPECT_EQ(CZVDPlayMThermometer::MarkCount(0, 0), 0);
    auto* m = AddWith<CZVDPlayMThermometer, CZVDThermometer>(0, 0, [](CZVDThermometer& d) {
        d.ThermometerWidth = 10;
        d.ThermometerHeight = 100;
        d.ReagentColor = 0xFF0000;  // blue, for the tests' probes
        d.ReagentHeight = 50;
    });
    ExpectPoints(m->Points(), {{0, {4, 4}}, {1, {9, 22}}, {2, {19, 22}}, {3, {9, 122}}, {4, {19, 122}}, {5, {4, 120}}},
                 "thermometer");
    ExpectRect(m, RECT{0, 0, 28, 164});
    Redraw(m);
    EXPECT_EQ(ctrl.Pixel(16, 111), kBlue);
    EXPECT_EQ(ctrl.Pixel(16, 108), kWhite);
    EXPECT_EQ(ctrl.Pixel(14, 140), kBlue);  // the bulb
    EXPECT_TRUE(InkAt(11, 52));             // the top mark
    EXPECT_FALSE(InkAt(11, 47));
    EXPECT_FALSE(InkAt(17, 52));  // marks on the left side only

    for (int h : {0, -10}) {
        m->GetData()->ReagentHeight = h;
        Redraw(m);
        EXPECT_EQ(BlueIn(RECT{0, 0, 400, 400}), 0) << h;
    }
    m->GetData()->ReagentHeight = 100000;
    Redraw(m);
    EXPECT_EQ(ctrl.Pixel(14, 10), kBlue);  // the head
    EXPECT_EQ(ctrl.Pixel(14, 150), kBlue);

    // Turned a quarter turn about its centre (214, 182) the column still runs from the bulb
    // along the tube: the bulb on the left, the surface (y 210 upright) at x 186.
    m->ExecuteMethod("Hide", nullptr);
    auto* turned = AddWith<CZVDPlayMThermometer, CZVDThermometer>(200, 100, [](CZVDThermometer& d) {
        d.ThermometerWidth = 10;
        d.ThermometerHeight = 100;
        d.ReagentColor = 0xFF0000;
        d.ReagentHeight = 50;
        d.Rotate = 90;
    });
    Redraw(turned);
    EXPECT_EQ(ctrl.Pixel(156, 182), kBlue);
    EXPECT_EQ(ctrl.Pixel(181, 182), kBlue);
    EXPECT_EQ(ctrl.Pixel(191, 182), kWhite);
    EXPECT_EQ(ctrl.Pixel(214, 140), kWhite);  // where the upright tube stood
}

TEST_F(MarksTest, HugeAndNegativeKeysDrawWithoutFailure)
{
    const int big = 2147483647, low = -2147483647 - 1;
    auto draws = [this](CZVDPlayMChemObj* m) {
        EXPECT_EQ(m->Draw(0, ZVD_DRAW_MOVED), 2);
        EXPECT_LE(m->m_rcCurrent.right, 1 << 28);
        EXPECT_GE(m->m_rcCurrent.bottom, -(1 << 28));
        m->ExecuteMethod("Hide", nullptr);
    };
    for (int v : {big, low, 0}) {
        draws(Make<CZVDPlayMBridge, CZVDBridge>(0, 0, [v](CZVDBridge& d) { d.BridgeWidth = d.BridgeHeight = v; }));
        draws(Make<CZVDPlayMAsbestos, CZVDAsbestos>(0, 0, [v](CZVDAsbestos& d) {
            d.AsbestosWidth = v;
            d.AsbestosHeight = v;
        }));
        draws(Make<CZVDPlayMFlame, CZVDFlame>(0, 0, [v](CZVDFlame& d) {
            d.FlameWidth = d.FlameHeight = d.MoveWidth = v;
            d.LineWidth = v;
        }));
        draws(Make<CZVDPlayMBlob, CZVDBlob>(0, 0, [v](CZVDBlob& d) { d.BlobWidth = d.BlobHeight = v; }));
        draws(Make<CZVDPlayMSolid, CZVDSolid>(0, 0, [v](CZVDSolid& d) { d.SolidWidth = d.SolidHeight = v; }));
        draws(Make<CZVDPlayMThermometer, CZVDThermometer>(
            0, 0, [v](CZVDThermometer& d) { d.ThermometerWidth = d.ThermometerHeight = d.ReagentHeight = v; }));
        draws(Make<CZVDPlayMSpiritLamp, CZVDSpiritLamp>(0, 0, [v](CZVDSpiritLamp& d) {
            d.ReagentHeight = d.LineWidth = v;
            d.ScaleX = d.ScaleY = v;
        }));
        auto* atom = new CZVDAtom;
        atom->LineWidth = v;
        atom->Num[0] = v;
        draws(AddIn<CZVDPlayMAtom>(atom, RECT{0, 0, 400, 300}));
        // A huge rectangle, which the diagram keeps: digits of a huge em size.
        auto* huge = AddIn<CZVDPlayMAtom>(new CZVDAtom, RECT{-2000000000, -2000000000, 2000000000, 2000000000});
        EXPECT_EQ(huge->Draw(0, ZVD_DRAW_MOVED), 2);
        huge->ExecuteMethod("Hide", nullptr);
        auto* bleb = new CZVDBleb;
        bleb->LineWidth = v;
        draws(AddIn<CZVDPlayMBleb>(bleb, RECT{0, 0, 100, 100}));
    }
}

// A work's page with one of every apparatus type registered, each as a fresh object saves
// itself: none is dropped.
TEST_F(ChemPagesTest, PageLoadsEveryRegisteredType)
{
    int count = 0;
    const tagChemType* types = ChemTypes(&count);
    std::string objects;
    for (int i = 0; i < count; ++i) {
        std::unique_ptr<CZVDObjData> d(CreateObjectByStamp(ZVDChemIndex(types[i].kind).typeName));
        ASSERT_NE(d, nullptr);
        d->name = ("仪器" + std::to_string(i)).c_str();
        d->Location = RECT{10 * i, 20, 10 * i + 80, 100};
        auto doc = xmltest::Parse("<ZaventaObj/>");
        ASSERT_TRUE(d->SaveXML(xmltest::Root(doc)));
        objects += xmltest::Xml(xmltest::Root(doc));
    }
    pagestest::PagesCtrl* c = PlayPage(objects);
    for (int i = 0; i < count; ++i) {
        CZVDPlayMObject* m = c->FindObject(("仪器" + std::to_string(i)).c_str());
        ASSERT_NE(m, nullptr) << ZVDChemIndex(types[i].kind).typeName;
        auto* data = dynamic_cast<CZVDChemObj*>(m->m_pData);
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(data->Kind(), types[i].kind);
        EXPECT_EQ(m->m_nEffectState, ZVD_EFFECT_SHOWN) << ZVDChemIndex(types[i].kind).typeName;
    }
}

}  // namespace test_objects_chemistry_marks
