// A page holding one of every type of the family, played on a control: each loads by its
// stamp (the ruler by its class id), is drawn, and answers the common actions and
// properties from a script.
#include <cmath>
#include <string>

#include "tests/objects/physics/mechanics/mechanics_fixture.h"

namespace test_objects_physics_mechanics_page {

using namespace phytest;
using mechtest::MechPagesTest;

TEST_F(MechPagesTest, PageLoadsEveryTypeAndAnswersScripts)
{
    const struct {
        const char* stamp;
        const char* name;
        RECT loc;
        POINT ink;  // a pixel of the picture
    } objects[] = {
        {"Zaventa.IronCore", "铁芯甲", {0, 0, 130, 60}, {10, 10}},
        {"Zaventa.PhyLoop", "线圈甲", {130, 0, 190, 70}, {140, 7}},
        {"Zaventa.PhyLoopA", "线圈乙", {190, 0, 280, 100}, {200, 90}},
        {"Zaventa.Concave", "凹透镜甲", {280, 0, 340, 70}, {310, 35}},
        {"Zaventa.Convex", "凸透镜甲", {340, 0, 380, 110}, {352, 55}},
        {"Zaventa.HalfConcave", "半凹甲", {0, 70, 60, 140}, {10, 105}},
        {"Zaventa.HalfConvex", "半凸甲", {60, 70, 100, 140}, {70, 105}},
        {"Zaventa.Candle", "蜡烛甲", {100, 70, 130, 160}, {105, 100}},
        {"Zaventa.ArcSlope", "斜坡甲", {130, 100, 260, 170}, {140, 110}},
        {"Zaventa.ConcaveTube", "凹槽甲", {260, 110, 390, 170}, {270, 120}},
        {"Zaventa.RoundTube", "圆槽甲", {0, 160, 170, 250}, {10, 240}},
        {"Zaventa.Conveyor", "传送带甲", {170, 170, 300, 200}, {180, 180}},
        {"Zaventa.Block", "木块甲", {300, 170, 400, 230}, {300, 200}},
        {"Zaventa.WoodenBar", "木棒甲", {170, 200, 300, 210}, {230, 205}},
        {"Zaventa.Lever", "杠杆甲", {0, 250, 220, 300}, {50, 280}},
        {"Zaventa.HookWeight", "钩码甲", {220, 210, 310, 300}, {260, 270}},
        {"Zaventa.SmallBall", "小球甲", {310, 240, 350, 280}, {330, 260}},
        {"Zaventa.Ruler", "直尺甲", {350, 240, 400, 300}, {385, 282}},
        {"Zaventa.SpringScale", "弹簧秤甲", {140, 210, 180, 300}, {150, 250}},
    };
    std::string page;
    for (const auto& o : objects) {
        std::string keys;
        if (std::string(o.stamp) == "Zaventa.Block") keys = "<BlockWidth>100</BlockWidth><BlockHeight>60</BlockHeight>";
        if (std::string(o.stamp) == "Zaventa.WoodenBar")
            keys = "<EndPos1 X=\"175\" Y=\"205\"/><EndPos2 X=\"295\" Y=\"205\"/>";
        if (std::string(o.stamp) == "Zaventa.Lever") keys = "<Pivot X=\"105\" Y=\"30\"/>";
        if (std::string(o.stamp) == "Zaventa.SmallBall") keys = "<Radius>15</Radius>";
        if (std::string(o.stamp) == "Zaventa.Ruler") keys = "<Width>40</Width>";
        if (std::string(o.stamp) == "Zaventa.SpringScale") keys = "<Height>-100</Height>";
        const std::string clsid =
            std::string(o.stamp) == "Zaventa.Ruler" ? "{D627041F-A8C7-11D6-85D4-00AA006CBFCC}" : "";
        page += Obj(std::string(o.stamp) == "Zaventa.Ruler" ? "" : o.stamp, o.name, o.loc, keys, clsid);
    }
    pagestest::PagesCtrl* c = PlayPage(page);
    for (const auto& o : objects) {
        SCOPED_TRACE(o.name);
        CZVDPlayMObject* m = c->FindObject(o.name);
        ASSERT_NE(m, nullptr);
        EXPECT_STREQ(static_cast<CZVDPhysicsObj*>(m->m_pData)->GetTypeInfo().stamp, o.stamp);
        EXPECT_EQ(m->m_nEffectState, ZVD_EFFECT_SHOWN);
        EXPECT_NE(BackPixel(c, o.ink.x, o.ink.y), kWhite);
    }

    ASSERT_EQ(lua_dostring(c->Lua(), "ExecObjMethod('木块甲', 'OffsetY', -150); t = GetObjProp('木块甲', 'Top');"
                                     "w = GetObjProp('铁芯甲', 'Width'); ExecObjMethod('铁芯甲', 'Hide');"
                                     "ExecObjMethod('钩码甲', 'MoveTo', 100, 150)"),
              0);
    EXPECT_EQ(c->LuaGlobal("t"), "20");
    EXPECT_EQ(c->LuaGlobal("w"), "130");
    Steps(2);
    // The block moved up (its geometry followed), the weight went, the core is gone.
    EXPECT_NE(BackPixel(c, 300, 50), kWhite);
    EXPECT_EQ(BackPixel(c, 350, 200), kWhite);
    EXPECT_EQ(BackPixel(c, 260, 270), kWhite);
    EXPECT_NE(BackPixel(c, 125, 180), kWhite);
    EXPECT_EQ(BackPixel(c, 10, 10), kWhite);
}

TEST_F(MechPagesTest, ABlockIsDrawnWholeWhateverRectangleItWasStoredWith)
{
    // Two blocks of 100 x 60 stored with a 10 x 10 rectangle, one turned by 30 degrees:
    // after the page's reset each has the block's rectangle and shows all of its picture.
    const struct {
        const char* name;
        POINT topLeft;
        double rotate;
    } blocks[] = {{"木块甲", {20, 20}, 0}, {"木块乙", {200, 150}, 30}};
    std::string page;
    for (const auto& b : blocks)
        page += Obj("Zaventa.Block", b.name, RECT{b.topLeft.x, b.topLeft.y, b.topLeft.x + 10, b.topLeft.y + 10},
                    "<Rotate>" + std::to_string(b.rotate) + "</Rotate><BlockWidth>100</BlockWidth>"
                    "<BlockHeight>60</BlockHeight>");
    pagestest::PagesCtrl* c = PlayPage(page);
    for (const auto& b : blocks) {
        SCOPED_TRACE(b.name);
        CZVDPlayMObject* m = c->FindObject(b.name);
        ASSERT_NE(m, nullptr);
        const RECT r = *m->GetRect();
        EXPECT_EQ(r.right - r.left, 100);
        EXPECT_EQ(r.bottom - r.top, 60);
        // Near each corner of the turned block, on its inner side.
        const double a = b.rotate * M_PI / 180, cx = b.topLeft.x + 50, cy = b.topLeft.y + 30;
        for (const POINT corner : {POINT{-50, -30}, POINT{50, -30}, POINT{50, 30}, POINT{-50, 30}}) {
            const double x = corner.x * 0.9, y = corner.y * 0.85;
            const int px = static_cast<int>(std::lround(cx + x * std::cos(a) - y * std::sin(a)));
            const int py = static_cast<int>(std::lround(cy + x * std::sin(a) + y * std::cos(a)));
            EXPECT_NE(BackPixel(c, px, py), kWhite) << px << "," << py;
        }
    }
}

}  // namespace test_objects_physics_mechanics_page
