// A page holding one of every type of the older physics family, played on a control: each
// loads by its stamp (the spring's by its class id when its stamp is spelt "Spring"), is
// drawn, and answers the common actions and properties from a script.
#include <string>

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

namespace test_objects_physics_older_page {

using namespace phytest;

// Puts ten objects on one page, plays it, and looks each one up by name to check its class, its
// shown state and a pixel of its picture. The spring is checked by counting pixels instead. A
// script then moves one object, hides another and reads two properties, and after two steps the
// pixels are checked again. The order matters, because the later checks start from the picture
// proved by the earlier ones.
TEST_F(PhyPagesTest, PageLoadsEveryTypeOfTheFamily)
{
    // The rectangles do not overlap, so in the first round of checks a coloured pixel can be
    // traced to one object.
    const std::string objects =
        ObjXml("Zaventa.PhyPlane", "平面甲", RECT{0, 250, 200, 300}) +
        ObjXml("Zaventa.PhyTriABevel", "斜面甲", RECT{0, 0, 100, 60}) +
        ObjXml("Zaventa.PhyTwoBevel", "交差甲", RECT{100, 0, 200, 60},
            "<BeginPoint X=\"110\" Y=\"50\"/><InterPoint X=\"150\" Y=\"10\"/><EndPoint X=\"190\" Y=\"50\"/>") +
        ObjXml("Zaventa.PhyLitVehcile", "小车甲", RECT{200, 0, 300, 60}) +
        ObjXml("Zaventa.PhyBlocks", "滑轮甲", RECT{300, 0, 400, 240},
            "<Radius><ELEMENT0>40</ELEMENT0><ELEMENT1>20</ELEMENT1></Radius>") +
        ObjXml("Zaventa.PhyAirPump", "气缸甲", RECT{0, 70, 130, 170}) +
        ObjXml("Zaventa.PhySpring", "弹簧甲", RECT{140, 70, 170, 240}, "<Roll>8</Roll>",
            "{D6270406-A8C7-11D6-85D4-00AA006CBFCC}") +
        ObjXml("Zaventa.PhyEleField", "电场甲", RECT{180, 70, 240, 130}) +
        ObjXml("Zaventa.PhyMagField", "磁场甲", RECT{240, 70, 300, 130}) +
        ObjXml("Zaventa.PhyForce", "力甲", RECT{200, 140, 300, 240},
            "<OrgPoint X=\"250\" Y=\"230\"/><MainPoint X=\"250\" Y=\"150\"/><Part1Point X=\"210\" Y=\"190\"/>"
            "<Part2Point X=\"290\" Y=\"190\"/>");
    pagestest::PagesCtrl* c = PlayPage(objects);
    struct {
        const char* name;
        bool (*is)(CZVDPlayMObject*);
        POINT ink;  // a pixel of the picture
    } cases[] = {
        {"平面甲", [](CZVDPlayMObject* m) { return !!dynamic_cast<CPMPhyPlane*>(m); }, {100, 270}},
        {"斜面甲", [](CZVDPlayMObject* m) { return !!dynamic_cast<CPMPhyTriABevel*>(m); }, {20, 45}},
        {"交差甲", [](CZVDPlayMObject* m) { return !!dynamic_cast<CPMPhyTwoBevel*>(m); }, {130, 30}},
        {"小车甲", [](CZVDPlayMObject* m) { return !!dynamic_cast<CPMPhyLitVehicle*>(m); }, {250, 20}},
        {"滑轮甲", [](CZVDPlayMObject* m) { return !!dynamic_cast<CPMPhyBlocks*>(m); }, {330, 71}},
        {"气缸甲", [](CZVDPlayMObject* m) { return !!dynamic_cast<CPMPhyPhyAirPump*>(m); }, {30, 120}},
        {"弹簧甲", [](CZVDPlayMObject* m) { return !!dynamic_cast<CPMPhySpring*>(m); }, {0, 0}},
        {"电场甲", [](CZVDPlayMObject* m) { return !!dynamic_cast<CPMPhyEleField*>(m); }, {200, 74}},
        {"磁场甲", [](CZVDPlayMObject* m) { return !!dynamic_cast<CPMPhyMagField*>(m); }, {270, 74}},
        {"力甲", [](CZVDPlayMObject* m) { return !!dynamic_cast<CPMPhyForce*>(m); }, {250, 190}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        CZVDPlayMObject* m = c->FindObject(k.name);
        // Stops here when the name is not found, as the checks below dereference the pointer.
        ASSERT_NE(m, nullptr);
        EXPECT_TRUE(k.is(m));
        // A new model begins in the waiting state, so this shows that playing the page has brought
        // the object in.
        EXPECT_EQ(m->m_nEffectState, ZVD_EFFECT_SHOWN);
        // An x of 0 means that no pixel is probed; only the spring's row has it.
        if (k.ink.x) {
            // For the two-slope profile, (130, 30) is the middle of the line from (110, 50) to
            // (150, 10).
            EXPECT_NE(BackPixel(c, k.ink.x, k.ink.y), kWhite);
        }
    }
    // The spring came through its class id and drew its coil.
    int spring = 0;
    // Covers the spring's rectangle plus two columns on its right, and ends before the electric
    // field at x = 180, so that no other picture is counted.
    for (int y = 70; y < 240; ++y)
        for (int x = 140; x < 172; ++x) spring += BackPixel(c, x, y) != kWhite;
    EXPECT_GT(spring, 100);

    // The common actions and properties from a script.
    ASSERT_EQ(lua_dostring(c->Lua(), "ExecObjMethod('力甲', 'OffsetX', -100); l = GetObjProp('力甲', 'Left');"
                     "w = GetObjProp('小车甲', 'Width'); ExecObjMethod('斜面甲', 'Hide')"),
              0);
    // The force began at left 200, and 200 - 100 = 100. The property has the new value before any
    // further step is run.
    EXPECT_EQ(c->LuaGlobal("l"), "100");
    // The trolley's rectangle runs from 200 to 300, so its width is 100.
    EXPECT_EQ(c->LuaGlobal("w"), "100");
    Steps(2);
    EXPECT_NE(BackPixel(c, 150, 190), kWhite);
    // This point was on the main arrow from (250, 230) to (250, 150); white means that the picture
    // has left its old place.
    EXPECT_EQ(BackPixel(c, 250, 190), kWhite);
    // Inside the filled slope, where the first round found ink; it is white now because Hide took
    // the object off the page.
    EXPECT_EQ(BackPixel(c, 20, 45), kWhite);
}

}  // namespace test_objects_physics_older_page
