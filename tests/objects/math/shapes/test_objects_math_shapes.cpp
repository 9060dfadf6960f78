// The math figures' frame, the line and the point: data defaults and XML keys, action and
// property rows, the shared actions, arrowhead geometry, the pixels of marks and dots on a
// small back buffer, the line's hit region, scripts through the binding, and a work whose
// page holds both figures played on a control.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <typeinfo>
#include <vector>

#include "docmodel/ObjTypeRegistry.h"
#include "objects/math/shapes/MathShapeTypes.h"
#include "objects/math/shapes/ZVDLine.h"
#include "objects/math/shapes/ZVDPlayMLine.h"
#include "objects/math/shapes/ZVDPlayMPoint.h"
#include "objects/math/shapes/ZVDPoint.h"
#include "platform/gdi/fill.h"
#include "platform/gdi/region.h"
#include "platform/win/clock.h"
#include "tests/docmodel/xml_fixture.h"
#include "tests/objects/math/math_fixture.h"
#include "tests/objects/math/shapes/shapes_fixture.h"
#include "tests/player/pages_fixture.h"
#include "tests/player/playmobject_fixture.h"
#include "tests/player/script_fixture.h"

namespace test_objects_math_shapes {

using namespace shapestest;

// ---------------------------------------------------------------------------------------
// Data.

TEST(MathShapeData, TablesDefaultsAndRegistration)
{
    CZVDLine line;
    EXPECT_STREQ(line.name, "直线");
    EXPECT_EQ(line.LineColor, 0u);
    EXPECT_EQ(line.LineWidth, 1);
    EXPECT_EQ(line.LineMode | line.BegineMode | line.EndMode, 0u);
    EXPECT_EQ(line.BeginPoint.x | line.BeginPoint.y | line.EndPoint.x | line.EndPoint.y, 0);
    EXPECT_EQ(mathtest::RowNames(line), (std::vector<std::string>{"SetPoint1", "SetPoint2", "SetLineColor"}));
    ZVDActionRow* rows = nullptr;
    int n = 0;
    ASSERT_TRUE(line.GetActionTable(&rows, &n));
    EXPECT_STREQ(rows[18].Caption, "设置直线起点");
    EXPECT_EQ(rows[18].ArgCount, 2);
    EXPECT_STREQ(rows[20].Caption, "改变直线颜色");
    EXPECT_EQ(rows[20].ArgTypes[0], ZVD_ARG_COLOR);
    std::free(rows);
    ZVDPropertyRow* props = nullptr;
    ASSERT_TRUE(line.GetPropertyTable(&props, &n));
    ASSERT_EQ(n, 5);
    const char* names[] = {"X1", "Y1", "X2", "Y2", "DragDropResult"};
    for (int i = 0; i < 5; ++i) EXPECT_STREQ(props[i].Name, names[i]);
    EXPECT_STREQ(props[3].Caption, "终点的Y坐标");
    std::free(props);

    CZVDPoint point;
    EXPECT_STREQ(point.name, "点");
    EXPECT_STREQ(point.Text, "A");
    EXPECT_EQ(point.HaveLabel, 1);
    EXPECT_EQ(point.Color, 0u);
    EXPECT_EQ(mathtest::RowNames(point), (std::vector<std::string>{"SetText", "SetFillColor"}));
    ASSERT_TRUE(point.GetActionTable(&rows, &n));
    EXPECT_STREQ(rows[18].Caption, "设置文字");
    EXPECT_EQ(rows[18].ArgTypes[0], ZVD_ARG_STRING);
    EXPECT_STREQ(rows[19].Caption, "设置填充颜色");
    EXPECT_EQ(rows[19].ArgTypes[0], ZVD_ARG_COLOR);
    std::free(rows);
    ASSERT_TRUE(point.GetPropertyTable(&props, &n));
    ASSERT_EQ(n, 7);
    EXPECT_EQ(std::memcmp(props, g_ZVDCommonProperties, sizeof(ZVDPropertyRow) * 7), 0);
    std::free(props);

    EXPECT_EQ(ZVDRegisterMathShapeTypes(), RegisteredTypeCount());
    CZVDObjData* made[] = {CreateObjectByStamp("zaventa.line"), CreateObjectByCLSID(CLSID_ZVDLine),
                           CreateObjectByStamp("Zaventa.Point"), CreateObjectByCLSID(CLSID_ZVDPoint)};
    EXPECT_NE(dynamic_cast<CZVDLine*>(made[0]), nullptr);
    EXPECT_NE(dynamic_cast<CZVDLine*>(made[1]), nullptr);
    EXPECT_NE(dynamic_cast<CZVDPoint*>(made[2]), nullptr);
    EXPECT_NE(dynamic_cast<CZVDPoint*>(made[3]), nullptr);
    for (CZVDObjData* d : made) {
        CZVDPlayMObject* m = d ? d->CreatePlayModel() : nullptr;  // owns the data from here
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->m_pData, d);
        // Without a control nothing is drawn and nothing breaks.
        EXPECT_EQ(m->GetDrawFlags() & ZVD_DRAW_NEEDS_BENEATH, ZVD_DRAW_NEEDS_BENEATH);
        m->Draw(0, 0);
        DeleteObject(m->GetClipRegion(0));
        delete m;
    }
    UnregisterMathShapeTypes();
}

TEST(MathShapeData, LineXmlKeysInOrderAndRoundTrip)
{
    auto doc = xmltest::Parse("<ZaventaObj/>");
    CZVDLine fresh;
    ASSERT_TRUE(fresh.SaveXML(xmltest::Root(doc)));
    EXPECT_EQ(xmltest::Attr(xmltest::Root(doc), "Stamp"), "Zaventa.Line");
    EXPECT_EQ(xmltest::Attr(xmltest::Root(doc), "CLSID"), "{D6270216-A8C7-11D6-85D4-00AA006CBFCC}");
    const std::string plain = xmltest::Xml(xmltest::Root(doc));
    mathtest::ExpectInOrder(plain, {"BeginPoint X=\"0\" Y=\"0\"", "EndPoint", "LineColor Red=\"0\" Green=\"0\" Blue=\"0\" Alpha=\"0\"",
                          "LineMode>0<", "LineWidth>1<", "BegineMode>0<", "EndMode>0<"});

    CZVDLine saved;
    saved.BeginPoint = POINT{-5, 7};
    saved.EndPoint = POINT{300, 2147483647};
    saved.LineColor = 0x80FF0102;  // the alpha byte is kept
    saved.LineMode = 3;
    saved.LineWidth = -2;
    saved.BegineMode = 1;
    saved.EndMode = 2;
    auto doc2 = xmltest::Parse("<ZaventaObj/>");
    ASSERT_TRUE(saved.SaveXML(xmltest::Root(doc2)));
    const std::string once = xmltest::Xml(xmltest::Root(doc2));
    EXPECT_NE(once.find("<LineColor Red=\"2\" Green=\"1\" Blue=\"255\" Alpha=\"128\""), std::string::npos) << once;
    CZVDLine loaded;
    ASSERT_TRUE(loaded.LoadXML(xmltest::Root(doc2)));
    EXPECT_EQ(loaded.BeginPoint.x, -5);
    EXPECT_EQ(loaded.BeginPoint.y, 7);
    EXPECT_EQ(loaded.EndPoint.y, 2147483647);
    EXPECT_EQ(loaded.LineColor, 0x80FF0102u);
    EXPECT_EQ(loaded.LineMode, 3u);
    EXPECT_EQ(loaded.LineWidth, -2);
    EXPECT_EQ(loaded.BegineMode, 1u);
    EXPECT_EQ(loaded.EndMode, 2u);
    auto doc3 = xmltest::Parse("<ZaventaObj/>");
    ASSERT_TRUE(loaded.SaveXML(xmltest::Root(doc3)));
    EXPECT_EQ(xmltest::Xml(xmltest::Root(doc3)), once);

    // Keys a file leaves out keep the constructor's values; the kept element serves
    // when none is given, and with neither nothing is read.
    auto sparse = xmltest::Parse("<ZaventaObj><EndMode>1</EndMode><Bogus>x</Bogus></ZaventaObj>");
    CZVDLine partial;
    EXPECT_FALSE(partial.LoadXML(nullptr));
    EXPECT_FALSE(partial.SaveXML(nullptr));
    partial.XmlNode = xmltest::Root(sparse);
    ASSERT_TRUE(partial.LoadXML(nullptr));
    EXPECT_EQ(partial.EndMode, 1u);
    EXPECT_EQ(partial.LineWidth, 1);
    EXPECT_STREQ(partial.name, "直线");
}

TEST(MathShapeData, PointXmlColourIsAPlainNumber)
{
    CZVDPoint saved;
    saved.Color = RGB(0, 0, 255);
    saved.HaveLabel = 0;
    saved.Text = "B";
    auto doc = xmltest::Parse("<ZaventaObj/>");
    ASSERT_TRUE(saved.SaveXML(xmltest::Root(doc)));
    const std::string xml = xmltest::Xml(xmltest::Root(doc));
    EXPECT_EQ(xmltest::Attr(xmltest::Root(doc), "Stamp"), "Zaventa.Point");
    EXPECT_EQ(xmltest::Attr(xmltest::Root(doc), "CLSID"), "{D627023E-A8C7-11D6-85D4-00AA006CBFCC}");
    mathtest::ExpectInOrder(xml, {"HaveLabel>0<", "Color>16711680<"});

    CZVDPoint loaded;
    ASSERT_TRUE(loaded.LoadXML(xmltest::Root(doc)));
    EXPECT_EQ(loaded.Color, 16711680u);
    EXPECT_EQ(loaded.HaveLabel, 0);
    EXPECT_STREQ(loaded.Text, "B");

    auto bare = xmltest::Parse("<ZaventaObj><Color>4294967295</Color></ZaventaObj>");
    CZVDPoint big;
    ASSERT_TRUE(big.LoadXML(xmltest::Root(bare)));
    EXPECT_EQ(big.Color, 4294967295u);
    EXPECT_EQ(big.HaveLabel, 1);
    EXPECT_STREQ(big.Text, "A");
}

// ---------------------------------------------------------------------------------------
// The frame: shared actions, pen and fill colours, the turn about the centre, the label.

// A figure with every shared action, drawing only its label.
class FrameData : public CZVDMathObj {
public:
    FrameData() { SetLabelDefaults(); }
    DWORD FillColor = 0xFFFFFF;
    UINT Alpha = 128;
    int NoFill = 1;

protected:
    void SaveStamp(CXMLArchive& ar) override { WriteTypeStamp(ar, "Zaventa.Test", CLSID_ZVDLine); }
    void LoadKeys(CXMLArchive& ar) override { ExchangeColor(ar, "FillColor", FillColor); }
    void SaveKeys(CXMLArchive& ar) override { ExchangeColor(ar, "FillColor", FillColor); }
};

class FrameModel : public CZVDPlayMMathObj {
public:
    FrameModel()
    {
        m_pData = new FrameData;
        m_pData->Location = RECT{20, 20, 220, 120};
    }
    FrameData* Data() const { return static_cast<FrameData*>(m_pData); }
    int Draw(DWORD, DWORD) override
    {
        // The figure would turn; the label does not.
        auto g = BeginGraphics();
        if (!g) return 2;
        RotateAbout(*g, GetDrawRect(), m_dAngle);
        DrawLabelText(*g, GetDrawRect());
        return 2;
    }
    using CZVDPlayMMathObj::BeginGraphics;

protected:
    BOOL ExecuteOwnMethod(const CString& name, void** args) override
    {
        tagMathActionKeys keys;
        keys.text = &m_pData->Text;
        keys.textColor = &m_pData->TextColor;
        keys.fillColor = &Data()->FillColor;
        keys.alpha = &Data()->Alpha;
        keys.noFill = &Data()->NoFill;
        return ExecuteSharedAction(name, args, keys);
    }
};

TEST_F(ShapeTest, SharedActionsChangeTheDataAndAskForARedraw)
{
    FrameModel m;
    ASSERT_EQ(m.Init(&ctrl), 1);
    EXPECT_EQ(m.m_nEffectState, ZVD_EFFECT_WAITING);
    EXPECT_EQ(m.m_pData->LogFont.lfHeight, -27);
    EXPECT_STREQ(m.m_pData->LogFont.lfFaceName, "宋体");
    EXPECT_EQ(m.m_pData->LogFont.lfCharSet, 1);

    const struct {
        const char* action;
        double value;
        UINT alpha;
        DWORD fill;
    } cases[] = {
        {"SetBkAlpha", 300, 44, 0xFFFFFF},  {"SetBkAlpha", -1, 255, 0xFFFFFF},
        {"SetBkAlpha", 0, 0, 0xFFFFFF},     {"SetBkAlpha", 1e300, 0, 0xFFFFFF},
        {"SetFillColor", 255, 128, 255},    {"SetFillColor", 16711680.9, 128, 0xFF0000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.action) + " " + std::to_string(c.value));
        m.Data()->Alpha = 128;
        m.Data()->FillColor = 0xFFFFFF;
        m.Data()->NoFill = 1;
        m.m_dwPendingFlags = 0;
        EXPECT_EQ(Call(&m, c.action, {c.value}), 1);
        EXPECT_EQ(m.Data()->Alpha, c.alpha);
        EXPECT_EQ(m.Data()->FillColor, c.fill);
        EXPECT_EQ(m.Data()->NoFill, std::string(c.action) == "SetBkAlpha" ? 0 : 1);
        EXPECT_EQ(m.m_dwPendingFlags, static_cast<DWORD>(ZVD_DRAW_DIRTY));
    }
    m.m_dwPendingFlags = 0;
    EXPECT_EQ(Call(&m, "SetTextColor", {RGB(1, 2, 3)}), 1);
    EXPECT_EQ(m.m_pData->TextColor, RGB(1, 2, 3));
    char text[] = "三角形";
    void* args[10] = {text};
    EXPECT_EQ(m.ExecuteMethod("SetText", args), 1);
    EXPECT_STREQ(m.m_pData->Text, "三角形");
    EXPECT_EQ(m.m_dwPendingFlags, static_cast<DWORD>(ZVD_DRAW_DIRTY));

    // Names are exact; the common actions are the base's; a missing argument is harmless.
    EXPECT_EQ(Call(&m, "setbkalpha", {1}), 0);
    EXPECT_EQ(m.ExecuteMethod("Nothing", nullptr), 0);
    EXPECT_EQ(m.ExecuteMethod("SetBkAlpha", nullptr), 1);
    EXPECT_EQ(m.ExecuteMethod("SetText", nullptr), 1);
    m.Reset();
    EXPECT_EQ(m.ExecuteMethod("Hide", nullptr), 1);
    EXPECT_EQ(m.m_bVisible, 0);
    EXPECT_EQ(m.GetDrawFlags(), static_cast<DWORD>(ZVD_DRAW_HIDDEN | ZVD_DRAW_NEEDS_BENEATH));

    EXPECT_EQ(CZVDPlayMMathObj::PenArgb(0x7F332211), 0xFF112233u);
    EXPECT_EQ(CZVDPlayMMathObj::FillArgb(300, RGB(255, 0, 0)), 0x2CFF0000u);
}

TEST_F(ShapeTest, TurnAboutTheIntegerCentreAndUprightLabel)
{
    FrameModel m;
    ASSERT_EQ(m.Init(&ctrl), 1);
    auto g = m.BeginGraphics();
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->GetPageUnit(), Gdiplus::UnitPixel);
    EXPECT_EQ(g->GetSmoothingMode(), Gdiplus::SmoothingModeHighQuality);
    // Centre (50, 30) of (0, 0, 101, 61); a quarter turn clockwise on the screen takes
    // the right of the centre below it and the top to the right.
    CZVDPlayMMathObj::RotateAbout(*g, RECT{0, 0, 101, 61}, 90);
    Gdiplus::PointF p[] = {Gdiplus::PointF(100, 30), Gdiplus::PointF(50, 0)};
    g->TransformPoints(Gdiplus::CoordinateSpaceDevice, Gdiplus::CoordinateSpaceWorld, p, 2);
    EXPECT_NEAR(p[0].X, 50, 1e-3);
    EXPECT_NEAR(p[0].Y, 80, 1e-3);
    EXPECT_NEAR(p[1].X, 80, 1e-3);
    EXPECT_NEAR(p[1].Y, 30, 1e-3);
    g.reset();

    // The label is centred in its rectangle both ways, whatever the object's angle.
    m.m_pData->Text = "AB";
    m.m_pData->TextColor = RGB(255, 0, 0);
    m.Draw(0, 0);
    const RECT ink = ctrl.Ink(RECT{0, 0, 400, 240});
    ASSERT_LT(ink.left, ink.right);
    EXPECT_GE(ink.left, 20);
    EXPECT_LE(ink.right, 220);
    EXPECT_NEAR((ink.left + ink.right) / 2.0, 120, 3);
    EXPECT_NEAR((ink.top + ink.bottom) / 2.0, 70, 6);
    ctrl.Clear();
    m.m_dAngle = 45;
    m.Draw(0, 0);
    const RECT turned = ctrl.Ink(RECT{0, 0, 400, 240});
    EXPECT_TRUE(pmtest::Same(turned, ink)) << pmtest::Str(turned) << " " << pmtest::Str(ink);
}

// ---------------------------------------------------------------------------------------
// Line.

TEST(LineGeometry, ArrowHeads)
{
    EXPECT_EQ(CZVDPlayMLine::MarkSize(2), 4);
    EXPECT_EQ(CZVDPlayMLine::MarkSize(-7), 4);
    EXPECT_EQ(CZVDPlayMLine::MarkSize(10), 10);
    const struct {
        POINT p, q;
        int s;
        POINT tip, c1, c2;
    } cases[] = {
        {{300, 100}, {100, 100}, 4, {308, 100}, {292, 105}, {292, 95}},
        {{100, 100}, {300, 100}, 4, {92, 100}, {108, 95}, {108, 105}},
        {{50, 50}, {50, 10}, 5, {50, 60}, {44, 40}, {56, 40}},
        // Diagonal: 2s along is (7.07, 7.07), s + 1 across is (3.54, -3.54), rounded.
        {{0, 0}, {30, 30}, 5, {-7, -7}, {11, 3}, {3, 11}},
        // Shorter than the arrowhead: the tip still points away from the other end.
        {{10, 10}, {12, 10}, 4, {2, 10}, {18, 5}, {18, 15}},
    };
    for (const auto& c : cases) {
        POINT out[3];
        ASSERT_TRUE(CZVDPlayMLine::ArrowHead(c.p, c.q, c.s, out));
        EXPECT_EQ(out[0].x, c.tip.x);
        EXPECT_EQ(out[0].y, c.tip.y);
        EXPECT_EQ(out[1].x, c.c1.x);
        EXPECT_EQ(out[1].y, c.c1.y);
        EXPECT_EQ(out[2].x, c.c2.x);
        EXPECT_EQ(out[2].y, c.c2.y);
    }
    // A line of no length has no direction and no arrowhead.
    POINT out[3];
    EXPECT_FALSE(CZVDPlayMLine::ArrowHead(POINT{5, 5}, POINT{5, 5}, 4, out));
}

TEST_F(ShapeTest, LineDrawsMarksAndSegment)
{
    CZVDPlayMLine* m = AddLine(POINT{100, 100}, POINT{300, 100}, RECT{90, 80, 320, 120}, [](CZVDLine& d) {
        d.EndMode = ZVD_LINE_END_ARROW;
        d.LineWidth = 2;
        d.LineColor = RGB(255, 0, 0) | 0xFF000000u;  // no drawing uses the alpha byte
    });
    EXPECT_EQ(m->Draw(0, 0), 2);
    // The segment, and the arrowhead from (292, 95)-(292, 105) to the tip at (308, 100).
    EXPECT_EQ(ctrl.Pixel(200, 100), kRed);
    EXPECT_EQ(ctrl.Pixel(200, 96), kWhite);
    EXPECT_EQ(ctrl.Pixel(304, 100), kRed);
    EXPECT_EQ(ctrl.Pixel(293, 97), kRed);
    EXPECT_EQ(ctrl.Pixel(293, 103), kRed);
    EXPECT_EQ(ctrl.Pixel(310, 100), kWhite);
    EXPECT_EQ(ctrl.Pixel(292, 93), kWhite);
    EXPECT_EQ(ctrl.Pixel(99, 96), kWhite);  // no mark at the first end

    // A dot of radius LineWidth at the first end; the segment lies over it.
    ctrl.Clear();
    CZVDLine* d = m->GetLineData();
    d->BegineMode = ZVD_LINE_END_DOT;
    d->EndMode = ZVD_LINE_END_NONE;
    d->LineWidth = 10;
    d->LineColor = RGB(0, 0, 255);
    m->Draw(0, 0);
    EXPECT_EQ(ctrl.Pixel(100, 92), kBlue);
    EXPECT_EQ(ctrl.Pixel(93, 100), kBlue);
    EXPECT_EQ(ctrl.Pixel(100, 108), kBlue);
    EXPECT_EQ(ctrl.Pixel(92, 92), kWhite);
    EXPECT_EQ(ctrl.Pixel(100, 112), kWhite);
    EXPECT_EQ(ctrl.Pixel(302, 100), kWhite);  // no mark at the second end
    const RECT ink = ctrl.Ink(RECT{0, 0, 400, 240});
    EXPECT_EQ(ink.left, 90);
    EXPECT_EQ(ink.top, 90);
    EXPECT_EQ(ink.bottom, 110);

    // An arrowhead on a line of no length draws nothing and breaks nothing.
    ctrl.Clear();
    d->BeginPoint = d->EndPoint = POINT{50, 50};
    d->BegineMode = d->EndMode = ZVD_LINE_END_ARROW;
    d->LineWidth = 2147483647;
    m->Draw(0, 0);
    DeleteObject(m->GetClipRegion(0));
}

TEST_F(ShapeTest, LineIsHitNearItsSegmentAndMarksOnly)
{
    CZVDPlayMLine* m = AddLine(POINT{100, 100}, POINT{300, 100}, RECT{90, 80, 320, 120}, [](CZVDLine& d) {
        d.EndMode = ZVD_LINE_END_ARROW;
        d.BegineMode = ZVD_LINE_END_DOT;
        d.LineWidth = 2;
    });
    const struct {
        int x, y;
        BOOL hit;
    } cases[] = {
        {200, 100, 1}, {200, 98, 1},  {200, 101, 1}, {200, 103, 0}, {200, 96, 0},
        {306, 100, 1}, {294, 96, 1},  {290, 112, 0}, {97, 97, 1},   {95, 100, 0},
        {100, 85, 0},  {315, 100, 0}, {400, 100, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(m->HitTest(c.x, c.y), c.hit) << c.x << "," << c.y;

    // Moved 50 right, the region follows; a Location moved out of the view gives none.
    EXPECT_EQ(Call(m, "OffsetX", {50}), 1);
    m->Tick(30);
    EXPECT_EQ(m->HitTest(200, 100), 1);
    EXPECT_EQ(m->HitTest(140, 100), 0);
    EXPECT_EQ(m->HitTest(356, 100), 1);
    EXPECT_EQ(Call(m, "OffsetY", {500}), 1);
    m->Tick(60);
    HRGN none = m->GetClipRegion(0);
    EXPECT_TRUE(pmtest::Rects(none).empty());
    DeleteObject(none);
    m->ExecuteMethod("Hide", nullptr);
    EXPECT_EQ(m->HitTest(200, 100), 0);
}

// A far end point: the region is what lies in the view, and is hit as before there.
TEST_F(ShapeTest, LineToAFarPointKeepsItsRegionInTheView)
{
    CZVDPlayMLine* m = AddLine(POINT{100, 100}, POINT{2000000, -2000000}, RECT{90, 80, 320, 120});
    HRGN region = m->GetClipRegion(0);
    RECT box;
    ASSERT_EQ(GetRgnBox(region, &box), COMPLEXREGION);
    const RECT view = ctrl.GetViewRect();
    EXPECT_GE(box.top, 0);
    EXPECT_LE(box.right, view.right - view.left);
    DeleteObject(region);
    EXPECT_EQ(m->HitTest(110, 90), 1);
    EXPECT_EQ(m->HitTest(115, 100), 0);
}

TEST_F(ShapeTest, LineEndsFollowMovesAndActions)
{
    CZVDPlayMLine* m = AddLine(POINT{100, 100}, POINT{300, 120}, RECT{90, 80, 320, 140});
    EXPECT_EQ(Prop(m, "X1"), 100);
    EXPECT_EQ(Prop(m, "y2"), 120);
    // The properties follow the moving corner at once, the drawing at the next frame.
    EXPECT_EQ(Call(m, "OffsetX", {50}), 1);
    EXPECT_EQ(Prop(m, "X1"), 150);
    EXPECT_EQ(Prop(m, "X2"), 350);
    EXPECT_EQ(Prop(m, "Y1"), 100);
    POINT a, b;
    m->GetEnds(a, b);
    EXPECT_EQ(a.x, 100);
    m->Tick(30);
    m->GetEnds(a, b);
    EXPECT_EQ(a.x, 150);

    // New ends are in the loaded layout, shown moved by the same amount.
    m->m_dwPendingFlags = 0;
    EXPECT_EQ(Call(m, "SetPoint1", {0.9, -0.9}), 1);
    EXPECT_EQ(m->m_dwPendingFlags, static_cast<DWORD>(ZVD_DRAW_DIRTY | ZVD_DRAW_MOVED));
    EXPECT_EQ(m->GetLineData()->BeginPoint.x, 0);
    EXPECT_EQ(m->GetLineData()->BeginPoint.y, 0);
    m->GetEnds(a, b);
    EXPECT_EQ(a.x, 50);
    EXPECT_EQ(a.y, 0);
    EXPECT_EQ(Prop(m, "X1"), 50);
    EXPECT_EQ(Call(m, "SetPoint2", {1e300, std::nan("")}), 1);
    EXPECT_EQ(m->GetLineData()->EndPoint.x, 0);
    EXPECT_EQ(m->GetLineData()->EndPoint.y, 0);
    m->m_dwPendingFlags = 0;
    EXPECT_EQ(Call(m, "SetLineColor", {RGB(0, 0, 255)}), 1);
    EXPECT_EQ(m->GetLineData()->LineColor, 0xFF0000u);
    EXPECT_EQ(m->m_dwPendingFlags, static_cast<DWORD>(ZVD_DRAW_DIRTY));
    EXPECT_EQ(Call(m, "SetPoint1", {}), 1);
    EXPECT_EQ(Call(m, "SetText", {}), 0);
    EXPECT_EQ(Prop(m, "Nothing"), -12345);

    // Through the binding: "Left" is not a property of the line.
    Run("x = GetObjProp('线', 'X2'); l = GetObjProp('线', 'Left');"
        "ExecObjMethod('线', 'SetLineColor', RGB(255, 0, 0)); ExecObjMethod('线', 'SetPoint2', 10, 20)");
    EXPECT_EQ(ctrl.Global("x"), "50");
    EXPECT_EQ(ctrl.Global("l"), "nil");
    EXPECT_EQ(m->GetLineData()->LineColor, 255u);
    EXPECT_EQ(m->GetLineData()->EndPoint.x, 10);
    EXPECT_EQ(m->GetLineData()->EndPoint.y, 20);
}

// ---------------------------------------------------------------------------------------
// Point.

TEST_F(ShapeTest, PointDrawsItsDotAndLabel)
{
    CZVDPlayMPoint* m = AddPoint(RECT{100, 100, 160, 160}, [](CZVDPoint& d) { d.Color = RGB(255, 0, 0); });
    int x, y, size;
    ASSERT_TRUE(m->GetDotBox(x, y, size));
    EXPECT_EQ(x, 120);
    EXPECT_EQ(y, 110);
    EXPECT_EQ(size, 20);
    EXPECT_EQ(m->Draw(0, 0), 2);
    // A circle of diameter 20 centred at (130, 120).
    ExpectNearBox(ctrl.Ink(RECT{90, 90, 170, 135}), RECT{120, 110, 140, 130});
    EXPECT_EQ(ctrl.Pixel(130, 120), kRed);
    EXPECT_EQ(ctrl.Pixel(124, 114), kRed);
    EXPECT_EQ(ctrl.Pixel(121, 111), kWhite);
    // The label "A" in black in the band from 138 to 160, centred at 130.
    const RECT label = ctrl.Ink(RECT{90, 131, 170, 200});
    ASSERT_LT(label.left, label.right);
    EXPECT_GE(label.top, 138);
    EXPECT_LE(label.bottom, 160);
    EXPECT_NEAR((label.left + label.right) / 2.0, 130, 3);

    // "SetText" changes the label and reports a move; "SetFillColor" the dot's colour.
    m->m_dwPendingFlags = 0;
    Run("ExecObjMethod('点', 'SetText', 'WWW'); ExecObjMethod('点', 'SetFillColor', RGB(0, 0, 255))");
    EXPECT_STREQ(m->m_pData->Text, "WWW");
    EXPECT_EQ(m->GetPointData()->Color, 0xFF0000u);
    EXPECT_EQ(m->m_dwPendingFlags, static_cast<DWORD>(ZVD_DRAW_DIRTY | ZVD_DRAW_MOVED));
    ctrl.Clear();
    m->Draw(0, 0);
    EXPECT_EQ(ctrl.Pixel(130, 120), kBlue);
    const RECT wider = ctrl.Ink(RECT{90, 131, 170, 200});
    EXPECT_GT(wider.right - wider.left, label.right - label.left);

    // Without a label only the dot; moved, both follow; hidden, nothing.
    ctrl.Clear();
    m->GetPointData()->HaveLabel = 0;
    EXPECT_EQ(Call(m, "MoveTo", {230, 130}), 1);  // centre (230, 130): rectangle (200, 100)
    m->Tick(30);
    m->Draw(0, 0);
    ExpectNearBox(ctrl.Ink(RECT{0, 0, 400, 240}), RECT{220, 110, 240, 130});
    ctrl.Clear();
    m->ExecuteMethod("Hide", nullptr);
    EXPECT_EQ(m->Draw(0, 0), 0);
    EXPECT_EQ(ctrl.Ink(RECT{0, 0, 400, 240}).left, 400);
    EXPECT_EQ(Call(m, "SetBkAlpha", {1}), 0);
    EXPECT_EQ(Call(m, "SetTextColor", {1}), 0);
}

TEST_F(ShapeTest, NarrowPointHasNoDot)
{
    for (LONG width : {40L, 39L, 0L, -30L}) {
        CZVDPlayMPoint* m = AddPoint(RECT{50, 50, 50 + width, 110});
        int x, y, size;
        EXPECT_FALSE(m->GetDotBox(x, y, size)) << width;
        ctrl.Clear();
        m->GetPointData()->HaveLabel = 0;
        EXPECT_EQ(m->Draw(0, 0), 2);
        EXPECT_EQ(ctrl.Ink(RECT{0, 0, 400, 240}).left, 400) << width;
    }
}

// ---------------------------------------------------------------------------------------
// A work whose page holds a line and a point, played on a control.

TEST_F(ShapePagesTest, PageLoadsLineAndPoint)
{
    const std::string objects =
        "<ZaventaObj Stamp=\"Zaventa.Line\" name=\"线1\"><Location Left=\"40\" Top=\"40\" Right=\"260\" "
        "Bottom=\"80\"/><BeginPoint X=\"50\" Y=\"60\"/><EndPoint X=\"250\" Y=\"60\"/>"
        "<LineColor Red=\"255\" Green=\"0\" Blue=\"0\" Alpha=\"0\"/><LineWidth>3</LineWidth><EndMode>1</EndMode>"
        "</ZaventaObj>"
        "<ZaventaObj CLSID=\"{D627023E-A8C7-11D6-85D4-00AA006CBFCC}\" name=\"点1\"><Location Left=\"100\" "
        "Top=\"150\" Right=\"160\" Bottom=\"210\"/><Color>16711680</Color><HaveLabel>0</HaveLabel>"
                "</ZaventaObj>";
    pagestest::PagesCtrl* c = PlayPage(objects);
    ASSERT_NE(dynamic_cast<CZVDPlayMLine*>(c->FindObject("线1")), nullptr);
    ASSERT_NE(dynamic_cast<CZVDPlayMPoint*>(c->FindObject("点1")), nullptr);
    // A script moves the line 20 down; its old place is repainted.
    ASSERT_EQ(lua_dostring(c->Lua(), "ExecObjMethod('线1', 'OffsetY', 20)"), LUA40_OK);
    Steps(2);
    EXPECT_EQ(BackPixel(c, 150, 80), kRed);
    EXPECT_EQ(BackPixel(c, 150, 60), kWhite);
    EXPECT_EQ(BackPixel(c, 256, 80), kRed);  // the arrowhead beyond the second end
    EXPECT_EQ(BackPixel(c, 130, 170), kBlue);
    EXPECT_EQ(BackPixel(c, 130, 205), kWhite);
}

using namespace shapestest;

// One object of every figure type on one page: none is left out, and each gets the play
// model of its type's data class.
TEST_F(ShapePagesTest, PageLoadsOneObjectOfEveryFigureType)
{
    int n = 0;
    const tagMathShapeType* types = MathShapeTypes(&n);
    ASSERT_EQ(n, 21);  // every type name of the figure rows (the function graph registers on its own)
    std::string objects;
    for (int i = 0; i < n; ++i) {
        // The types with a list need its container; an empty one will do.
        objects += std::string("<ZaventaObj Stamp=\"") + types[i].typeName + "\" name=\"图" + std::to_string(i) +
                   "\"><Location Left=\"10\" Top=\"10\" Right=\"110\" Bottom=\"110\"/><VertexList/><PointList/>"
                   "</ZaventaObj>";
    }
    pagestest::PagesCtrl* c = PlayPage(objects);
    for (int i = 0; i < n; ++i) {
        CZVDPlayMObject* m = c->FindObject(("图" + std::to_string(i)).c_str());
        ASSERT_NE(m, nullptr) << types[i].typeName;
        CZVDObjData* fresh = types[i].create();
        CZVDPlayMObject* model = fresh->CreatePlayModel();
        EXPECT_EQ(typeid(*m), typeid(*model)) << types[i].typeName;
        delete model;
    }
}

using namespace shapestest;

// The sample work's geometry page: every figure on it loads and draws inside its place.
TEST_F(ShapePagesTest, TheSampleGeometryPageShowsAFigureOfEachKind)
{
    pagestest::PagesCtrl* c = NewControl();
    Open(c, pagestest::SampleWork());
    Steps(2);
    c->QueueNavigation(1, "几何图形");
    Steps(3);
    ASSERT_STREQ(c->CurrentPage(), "几何图形");
    const char* names[] = {"线段", "点A",   "多边形", "折线曲线", "矩形", "椭圆", "平行四边形", "正六边形",
                           "三角形", "角", "扇形",  "闭合曲线", "球",   "圆锥", "长方体"};
    for (const char* name : names) {
        CZVDPlayMObject* m = c->GetCurrentSceneDoc()->FindObject(name);
        ASSERT_NE(m, nullptr) << name;
        // Something of the figure is drawn inside its rectangle.
        const RECT r = *m->GetRect();
        bool drawn = false;
        for (int y = r.top; y < r.bottom && !drawn; y += 2)
            for (int x = r.left; x < r.right && !drawn; x += 2) drawn = BackPixel(c, x, y) != kWhite;
        EXPECT_TRUE(drawn) << name;
    }
}

}  // namespace test_objects_math_shapes
