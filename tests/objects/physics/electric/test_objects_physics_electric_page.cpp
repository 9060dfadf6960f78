// A page holding the circuit and magnet apparatus, played on a control: each loads by its
// stamp (one by its class id), is drawn, and answers the common actions and properties
// from a script.
#include <memory>
#include <string>
#include <typeinfo>

#include "objects/physics/electric/PhyElectricTypes.h"
#include "objects/physics/electric/ZVDMagPtr.h"
#include "objects/physics/electric/ZVDMeters.h"
#include "objects/physics/electric/ZVDRheostats.h"
#include "objects/physics/electric/ZVDTXMagnet.h"
#include "tests/objects/physics/electric/electric_fixture.h"
#include "tests/objects/physics/physics_fixture.h"

namespace test_objects_physics_electric_page {

using namespace phytest;
using electrictest::Reddish;

// Saved works always hold the scales; without them an apparatus is drawn at scale 0.
std::string Obj(const std::string& stamp, const std::string& name, RECT r, const std::string& keys = "",
                const std::string& clsid = "")
{
    return ObjXml(stamp, name, r, "<ScaleX>1.</ScaleX><ScaleY>1.</ScaleY>" + keys, clsid);
}

// Registers the electric family for one test at a time: SetUp puts the whole table in, and
// TearDown goes through the same table to take it out again.
class ElectricPagesTest : public PhyPagesTest {
protected:
    // The registered count must match the table's row count, so a row that fails to register shows
    // up here. A fatal failure in SetUp keeps the test body from running, but TearDown still runs.
    void SetUp() override
    {
        PhyPagesTest::SetUp();
        int n = 0;
        PhyElectricTypes(&n);
        ASSERT_EQ(ZVDRegisterPhyElectricTypes(), n);
    }
    void TearDown() override
    {
        // The base is torn down first, while the create functions are still registered; only then
        // does each stamp get a null one.
        PhyPagesTest::TearDown();
        int n = 0;
        const tagPhyElectricType* types = PhyElectricTypes(&n);
        for (int i = 0; i < n; ++i) ZVDRegisterCreateFunction(types[i].stamp, nullptr);
    }
};

TEST_F(ElectricPagesTest, PageLoadsEveryTypeOfTheFamily)
{
    const std::string objects =
        Obj("Zaventa.VMeter", "电压表甲", RECT{0, 0, 220, 220}, "<PointerAngle>20.</PointerAngle>") +
        Obj("Zaventa.RheostatSym", "变阻器甲", RECT{230, 0, 310, 40}) +
        Obj("Zaventa.Varistor", "滑动变阻器甲", RECT{0, 225, 330, 300}, "<Pos>100</Pos>") +
        // A stamp that names no row: the class id decides.
        Obj("Zaventa.NoSuchMeter", "电流表甲", RECT{230, 50, 450, 270}, "", "{D627040A-A8C7-11D6-85D4-00AA006CBFCC}") +
        Obj("Zaventa.GMeter", "电流计甲", RECT{400, 0, 620, 220}) +
        Obj("Zaventa.MagPtr", "小磁针甲", RECT{320, 0, 400, 130}, "<PointerPos X=\"0\" Y=\"-30\"/>") +
        Obj("Zaventa.TXMagnet", "磁铁甲", RECT{330, 275, 400, 300},
            "<FirstPt X=\"340\" Y=\"290\"/><LastPt X=\"396\" Y=\"292\"/><Height>10</Height>");
    pagestest::PagesCtrl* c = PlayPage(objects);
    // The lambdas capture nothing, so they convert to plain function pointers. The casts check the
    // model's class, not just that something loaded under the name; for the ammeter that is the
    // proof that the class id was used.
    struct {
        const char* name;
        bool (*is)(CZVDPlayMObject*);
    } cases[] = {
        {"电压表甲", [](CZVDPlayMObject* m) { return !!dynamic_cast<CZVDPlayMVMeter*>(m); }},
        {"变阻器甲", [](CZVDPlayMObject* m) { return !!dynamic_cast<CZVDPlayMRheostatSym*>(m); }},
        {"滑动变阻器甲", [](CZVDPlayMObject* m) { return !!dynamic_cast<CZVDPlayMVaristor*>(m); }},
        {"电流表甲", [](CZVDPlayMObject* m) { return !!dynamic_cast<CZVDPlayMAmMeter*>(m); }},
        {"电流计甲", [](CZVDPlayMObject* m) { return !!dynamic_cast<CZVDPlayMGMeter*>(m); }},
        {"小磁针甲", [](CZVDPlayMObject* m) { return !!dynamic_cast<CZVDPlayMMagPtr*>(m); }},
        {"磁铁甲", [](CZVDPlayMObject* m) { return !!dynamic_cast<CZVDPlayMTXMagnet*>(m); }},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        CZVDPlayMObject* m = c->FindObject(k.name);
        // Must be fatal, as the next lines dereference the model.
        ASSERT_NE(m, nullptr);
        EXPECT_TRUE(k.is(m));
        EXPECT_EQ(m->m_nEffectState, ZVD_EFFECT_SHOWN);
    }
    // The voltmeter's needle straight up at x 110; the compass needle's north half above
    // its pivot at (360, 40).
    EXPECT_TRUE(Reddish(BackPixel(c, 109, 140)));
    // The needle's vector (0, -30) puts the north tip at (360, 10), so y 25 is halfway along the
    // red half.
    EXPECT_EQ(BackPixel(c, 360, 25), kRed);
    // Halfway between FirstPt and LastPt is x 368, so x 362 is still in the red half.
    EXPECT_EQ(BackPixel(c, 362, 288), kRed);

    // The common actions and properties from a script.
    ASSERT_EQ(lua_dostring(c->Lua(), "ExecObjMethod('电压表甲', 'OffsetX', 50); l = GetObjProp('电压表甲', 'Left');"
                                     "w = GetObjProp('变阻器甲', 'Width'); ExecObjMethod('小磁针甲', 'Hide');"
                                     "ExecObjMethod('磁铁甲', 'SetBkAlpha', 128)"),
              0);
    EXPECT_EQ(c->LuaGlobal("l"), "50");
    // The saved box runs from 230 to 310, hence 80.
    EXPECT_EQ(c->LuaGlobal("w"), "80");
    Steps(2);
    // The needle moved with its object from x 109 to 159, and the old place must be free of it.
    EXPECT_TRUE(Reddish(BackPixel(c, 159, 140)));
    EXPECT_FALSE(Reddish(BackPixel(c, 109, 140)));
    EXPECT_EQ(BackPixel(c, 360, 25), kWhite);
    // Red at alpha 128 over white keeps red at 255 and leaves green and blue at 255 - 128 = 127,
    // or 7F.
    EXPECT_TRUE(pagestest::Near(BackPixel(c, 362, 288), 0xFF7F7F, 3)) << std::hex << BackPixel(c, 362, 288);
}

// The objects carry only a box and the scales, so whatever else a type reads has to cope with its
// key being absent.
TEST_F(ElectricPagesTest, EveryStampOfTheFamilyPlaysWithoutItsKeys)
{
    int n = 0;
    const tagPhyElectricType* types = PhyElectricTypes(&n);
    std::string objects;
    // Each box lies 10 right and 5 down from the one before, so they overlap; the test therefore
    // checks states and types, not pixels.
    for (int i = 0; i < n; ++i)
        objects += Obj(types[i].stamp, "物体" + std::to_string(i), RECT{10 * i, 5 * i, 10 * i + 120, 5 * i + 90});
    pagestest::PagesCtrl* c = PlayPage(objects);
    for (int i = 0; i < n; ++i) {
        SCOPED_TRACE(types[i].stamp);
        CZVDPlayMObject* m = c->FindObject(("物体" + std::to_string(i)).c_str());
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->m_nEffectState, ZVD_EFFECT_SHOWN);
        // A second object from the table's own create function, freed at the end of each pass,
        // serves as the model for the type. Comparing typeid demands the exact class, where a
        // dynamic_cast would also accept a derived one.
        const std::unique_ptr<CZVDObjData> fresh(types[i].create());
        EXPECT_STREQ(m->m_pData->name, ("物体" + std::to_string(i)).c_str());
        EXPECT_EQ(typeid(*m->m_pData), typeid(*fresh));
    }
    Steps(3);
}

}  // namespace test_objects_physics_electric_page
