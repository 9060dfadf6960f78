// The data side of the coil, optics, mechanics and measuring apparatus: registry rows by
// stamp and class id, default names, every key saved in the type's order, missing keys
// keeping their defaults, and a byte-for-byte round trip with other values.
#include <cstdlib>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "objects/physics/mechanics/ZVDBlocks.h"
#include "objects/physics/mechanics/ZVDCoils.h"
#include "objects/physics/mechanics/ZVDLenses.h"
#include "objects/physics/mechanics/ZVDRulers.h"
#include "objects/physics/mechanics/ZVDSlopes.h"
#include "tests/objects/physics/mechanics/mechanics_fixture.h"

namespace test_objects_physics_mechanics_data {

using namespace phytest;

struct TypeCase {
    ZVDCreateFn create;
    const char* clsid;
    const char* name;      // the default object name
    std::string defaults;  // the own keys a new object saves
    std::string changed;   // other values for every key, in the same order
};

std::string Pt(const char* key, int x, int y)
{
    return "<" + std::string(key) + " X=\"" + std::to_string(x) + "\" Y=\"" + std::to_string(y) + "\"/>";
}

const std::vector<TypeCase>& Cases()
{
    static const std::vector<TypeCase> cases = {
        {CZVDIronCore::Create, "{D6270419-A8C7-11D6-85D4-00AA006CBFCC}", "铁芯",
         "<WidthOuter>120</WidthOuter><HeightOuter>50</HeightOuter><WidthInner>80</WidthInner>"
         "<HeightInner>30</HeightInner><LineWidth>1</LineWidth>",
         "<WidthOuter>101</WidthOuter><HeightOuter>-7</HeightOuter><WidthInner>160</WidthInner>"
         "<HeightInner>0</HeightInner><LineWidth>3</LineWidth>"},
        {CZVDPhyLoop::Create, "{D627041A-A8C7-11D6-85D4-00AA006CBFCC}", "线圈A",
         "<Height>60</Height><LineWidth>1</LineWidth>", "<Height>130</Height><LineWidth>2</LineWidth>"},
        {CZVDPhyLoopA::Create, "{D627041B-A8C7-11D6-85D4-00AA006CBFCC}", "线圈",
         "<Width>80</Width><Height>60</Height><LineWidth>1</LineWidth>",
         "<Width>20</Width><Height>-5</Height><LineWidth>4</LineWidth>"},
        {CZVDConcave::Create, "{D6270421-A8C7-11D6-85D4-00AA006CBFCC}", "凹透镜",
         "<Thickness>25</Thickness><Width>50</Width><Height>60</Height><LineWidth>1</LineWidth>",
         "<Thickness>70</Thickness><Width>40</Width><Height>90</Height><LineWidth>2</LineWidth>"},
        {CZVDConvex::Create, "{D6270423-A8C7-11D6-85D4-00AA006CBFCC}", "凸透镜",
         "<Thickness>25</Thickness><Width>0</Width><Height>100</Height><LineWidth>1</LineWidth>",
         "<Thickness>30</Thickness><Width>77</Width><Height>80</Height><LineWidth>2</LineWidth>"},
        {CZVDHalfConcave::Create, "{D6270420-A8C7-11D6-85D4-00AA006CBFCC}", "半凹透镜",
         "<Thickness>25</Thickness><Width>50</Width><Height>60</Height><LineWidth>1</LineWidth>",
         "<Thickness>10</Thickness><Width>45</Width><Height>61</Height><LineWidth>2</LineWidth>"},
        {CZVDHalfConvex::Create, "{D6270422-A8C7-11D6-85D4-00AA006CBFCC}", "半凸透镜",
         "<Thickness>25</Thickness><Width>0</Width><Height>60</Height><LineWidth>1</LineWidth>",
         "<Thickness>15</Thickness><Width>-9</Width><Height>70</Height><LineWidth>2</LineWidth>"},
        {CZVDCandle::Create, "{D6270437-A8C7-11D6-85D4-00AA006CBFCC}", "蜡烛",
         "<Height>60</Height><LineWidth>1</LineWidth>", "<Height>-20</Height><LineWidth>5</LineWidth>"},
        {CZVDArcSlope::Create, "{D6270416-A8C7-11D6-85D4-00AA006CBFCC}", "圆弧斜坡",
         "<Diameter>40</Diameter><Width>120</Width><Height>60</Height><LineWidth>1</LineWidth>",
         "<Diameter>41</Diameter><Width>100</Width><Height>50</Height><LineWidth>2</LineWidth>"},
        {CZVDConcaveTube::Create, "{D6270415-A8C7-11D6-85D4-00AA006CBFCC}", "凹槽",
         "<WidthOuter>120</WidthOuter><HeightOuter>50</HeightOuter><WidthInner>80</WidthInner>"
         "<HeightInner>30</HeightInner><LineWidth>1</LineWidth>",
         "<WidthOuter>90</WidthOuter><HeightOuter>40</HeightOuter><WidthInner>31</WidthInner>"
         "<HeightInner>20</HeightInner><LineWidth>2</LineWidth>"},
        {CZVDRoundTube::Create, "{D6270414-A8C7-11D6-85D4-00AA006CBFCC}", "圆槽",
         "<Diameter>120</Diameter><Thickeness>20</Thickeness><LineWidth>1</LineWidth>",
         "<Diameter>61</Diameter><Thickeness>-3</Thickeness><LineWidth>2</LineWidth>"},
        {CZVDConveyor::Create, "{D6270413-A8C7-11D6-85D4-00AA006CBFCC}", "传送带",
         "<WheelDia>20</WheelDia><BeltLen>100</BeltLen><LineWidth>1</LineWidth>",
         "<WheelDia>30</WheelDia><BeltLen>10</BeltLen><LineWidth>2</LineWidth>"},
        {CZVDBlock::Create, "{D6270257-A8C7-11D6-85D4-00AA006CBFCC}", "木块",
         "<LineColor Red=\"0\" Green=\"0\" Blue=\"0\" Alpha=\"0\"/><LineWidth>2</LineWidth>"
         "<BlockWidth>80</BlockWidth><BlockHeight>40</BlockHeight>",
         "<LineColor Red=\"200\" Green=\"100\" Blue=\"50\" Alpha=\"255\"/><LineWidth>3</LineWidth>"
         "<BlockWidth>33</BlockWidth><BlockHeight>-4</BlockHeight>"},
        {CZVDWoodenBar::Create, "{D6270411-A8C7-11D6-85D4-00AA006CBFCC}", "木棒",
         Pt("EndPos1", 0, 5) + Pt("EndPos2", 150, 5) + "<LineWidth>1</LineWidth>",
         Pt("EndPos1", -10, 40) + Pt("EndPos2", 7, 7) + "<LineWidth>2</LineWidth>"},
        {CZVDLever::Create, "{D6270410-A8C7-11D6-85D4-00AA006CBFCC}", "杠杆",
         Pt("EndPos1", -100, 0) + Pt("EndPos2", 100, 0) + Pt("Pivot", 105, 40) + "<LineWidth>1</LineWidth>",
         Pt("EndPos1", -50, -20) + Pt("EndPos2", 0, 0) + Pt("Pivot", 60, 30) + "<LineWidth>2</LineWidth>"},
        {CZVDHookWeight::Create, "{D6270418-A8C7-11D6-85D4-00AA006CBFCC}", "钩码",
         "<Width>80</Width><Height>60</Height><LineWidth>1</LineWidth>",
         "<Width>31</Width><Height>20</Height><LineWidth>2</LineWidth>"},
        {CZVDSmallBall::Create, "{D6270412-A8C7-11D6-85D4-00AA006CBFCC}", "物理小球",
         "<Radius>50</Radius><FillColor>2155905152</FillColor><LineWidth>1</LineWidth>",
         "<Radius>12</Radius><FillColor>4294901760</FillColor><LineWidth>3</LineWidth>"},
        {CZVDRuler::Create, "{D627041F-A8C7-11D6-85D4-00AA006CBFCC}", "直尺",
         "<Width>80</Width><Height>40</Height><LineWidth>1</LineWidth>",
         "<Width>81</Width><Height>30</Height><LineWidth>2</LineWidth>"},
        {CZVDSpringScale::Create, "{D6270417-A8C7-11D6-85D4-00AA006CBFCC}", "弹簧秤",
         "<Height>0</Height><LineWidth>1</LineWidth>", "<Height>-25</Height><LineWidth>2</LineWidth>"},
    };
    return cases;
}

const tagPhyTypeInfo& InfoOf(CZVDObjData& d) { return static_cast<CZVDPhysicsObj&>(d).GetTypeInfo(); }

TEST(PhyMechanicsData, EveryTypeHasACaseAndARegistryRow)
{
    int n = 0;
    PhyMechanicsTypes(&n);
    ASSERT_EQ(static_cast<size_t>(n), Cases().size());
    ASSERT_EQ(ZVDRegisterPhyMechanicsTypes(), mechtest::kRowsFilled);
    for (const TypeCase& c : Cases()) {
        std::unique_ptr<CZVDObjData> fresh(c.create());
        const char* stamp = InfoOf(*fresh).stamp;
        SCOPED_TRACE(stamp);
        const ZVDTypeEntry* row = ZVDFindTypeByStamp(stamp);
        ASSERT_NE(row, nullptr);
        EXPECT_STREQ(row->Group, std::string(stamp) == "Zaventa.Block" ? "化学对象" : "物理对象");
        for (CZVDObjData* made : {CreateObjectByStamp(stamp), CreateObjectByCLSID(row->ClassId)}) {
            std::unique_ptr<CZVDObjData> d(made);
            ASSERT_NE(d, nullptr);
            EXPECT_STREQ(d->name, c.name);
            const CZVDObjData &a = *d, &b = *fresh;
            EXPECT_EQ(typeid(a), typeid(b));
        }
        // The play model is of the paired class and owns the data.
        std::unique_ptr<CZVDPlayMObject> model(fresh->CreatePlayModel());
        ASSERT_NE(model, nullptr);
        EXPECT_EQ(model->m_pData, fresh.get());
        model->m_pData = nullptr;
    }
    // Both of the block's rows make the block.
    int blocks = 0;
    const ZVDTypeEntry* table = ZVDGetTypeTable();
    for (int i = 1; i <= ZVD_TYPE_ENTRY_COUNT; ++i) {
        if (!table[i].TypeName || std::string(table[i].TypeName) != "Zaventa.Block") continue;
        ++blocks;
        std::unique_ptr<CZVDObjData> d(table[i].pfnCreate());
        EXPECT_NE(dynamic_cast<CZVDBlock*>(d.get()), nullptr);
    }
    EXPECT_EQ(blocks, 2);
    mechtest::UnregisterMechanicsTypes();
    EXPECT_EQ(CreateObjectByStamp("Zaventa.Ruler"), nullptr);
}

TEST(PhyMechanicsData, KeysInOrderDefaultsAndRoundTrip)
{
    for (const TypeCase& c : Cases()) {
        std::unique_ptr<CZVDObjData> fresh(c.create());
        SCOPED_TRACE(InfoOf(*fresh).stamp);
        auto doc = xmltest::Parse("<ZaventaObj/>");
        ASSERT_TRUE(fresh->SaveXML(xmltest::Root(doc)));
        EXPECT_EQ(xmltest::Attr(xmltest::Root(doc), "Stamp"), InfoOf(*fresh).stamp);
        EXPECT_EQ(xmltest::Attr(xmltest::Root(doc), "CLSID"), c.clsid);
        const std::string saved = xmltest::Xml(xmltest::Root(doc));
        EXPECT_NE(saved.find(c.defaults + "</ZaventaObj>"), std::string::npos) << saved;

        // Every key read back, under a Chinese object name; the second save is the first.
        std::unique_ptr<CZVDObjData> loaded(c.create());
        LoadFrom(*loaded, "<name>甲物体</name>" + c.changed);
        const std::string once = Saved(*loaded);
        EXPECT_NE(once.find(c.changed + "</ZaventaObj>"), std::string::npos) << once;
        EXPECT_STREQ(loaded->name, "甲物体");
        std::unique_ptr<CZVDObjData> again(c.create());
        auto doc2 = xmltest::Parse(once.c_str());
        ASSERT_TRUE(again->LoadXML(xmltest::Root(doc2)));
        EXPECT_EQ(Saved(*again), once);

        // A work without the keys keeps the defaults.
        std::unique_ptr<CZVDObjData> bare(c.create());
        LoadFrom(*bare, "");
        EXPECT_NE(Saved(*bare).find(c.defaults), std::string::npos);
        EXPECT_FALSE(bare->LoadXML(nullptr));
        EXPECT_FALSE(bare->SaveXML(nullptr));
    }
}

TEST(PhyMechanicsData, CommonTables)
{
    for (const TypeCase& c : Cases()) {
        std::unique_ptr<CZVDObjData> d(c.create());
        SCOPED_TRACE(InfoOf(*d).stamp);
        EXPECT_TRUE(mathtest::RowNames(*d).empty());
        ZVDPropertyRow* props = nullptr;
        int n = 0;
        ASSERT_TRUE(d->GetPropertyTable(&props, &n));
        EXPECT_EQ(n, 7);
        std::free(props);
    }
}

}  // namespace test_objects_physics_mechanics_data
