// The apparatus' data: the index, the common rows, defaults, the own keys in save order
// and their round trip, partial and missing keys, and the registry's create functions.
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "docmodel/ObjTypeRegistry.h"
#include "objects/chemistry/ChemTypes.h"
#include "objects/chemistry/ZVDBurets.h"
#include "objects/chemistry/ZVDStraightVessels.h"
#include "tests/objects/chemistry/chem_fixture.h"

namespace test_objects_chemistry_data {

using namespace chemtest;

// Reads the index by casting 0 up to ZVD_CHEM_KIND_COUNT to the kind, so the enumerators must run
// from 0 without gaps. A new kind changes the counts below.
TEST(ChemIndex, FiftyOneTypesWithTheirIdsAndNames)
{
    // Sets, so that a name or id used by two rows counts once and shows as a total below the
    // number of rows.
    std::set<std::string> names;
    std::set<uint32_t> ids;
    for (int k = 0; k < ZVD_CHEM_KIND_COUNT; ++k) {
        const tagChemIndexRow& row = ZVDChemIndex(static_cast<ZVDChemKind>(k));
        names.insert(row.typeName);
        ids.insert(row.classId);
        // Every row names an entry of the registry's table, by name and by id.
        const ZVDTypeEntry* byName = ZVDFindTypeByStamp(row.typeName);
        // Must stop the test here: if the lookups by name and by id both failed, the comparison
        // below would find two null pointers equal and pass.
        ASSERT_NE(byName, nullptr) << row.typeName;
        // Compares addresses, not contents: the name and the id have to lead to the same table
        // entry, so a row that pairs one type's name with another's id fails.
        EXPECT_EQ(byName, ZVDFindTypeByCLSID(ZVDClassId(row.classId))) << row.typeName;
    }
    EXPECT_EQ(names.size(), 51u);
    EXPECT_EQ(ids.size(), 51u);
    EXPECT_STREQ(ZVDChemIndex(ZVD_CHEM_QIPU).defaultName, "启普发生器");
    EXPECT_EQ(ZVDChemIndex(ZVD_CHEM_SPIRIT_LAMP).classId, 0xD6270323u);
    EXPECT_STREQ(ZVDChemIndex(ZVD_CHEM_RUBBER_TUBE).typeName, "Zaventa.RubberTube2");
    // The two pairs of coinciding default names.
    EXPECT_STREQ(ZVDChemIndex(ZVD_CHEM_CLAMP).defaultName, ZVDChemIndex(ZVD_CHEM_TEST_TUBE_RACK).defaultName);
    EXPECT_STREQ(ZVDChemIndex(ZVD_CHEM_GLASS_PIPE).defaultName, ZVDChemIndex(ZVD_CHEM_RAND_GLASS_PIPE).defaultName);
}

// Each type built: its stamp, default name and own keys in save order.
struct TypeCase {
    ZVDChemKind kind;
    const char* defaultName;
    // Fragments expected in the saved XML in this order. Most are bare key names; an entry may run
    // on into the element to pin its value too, as "CircleCount>3" matches the start of
    // <CircleCount>3.
    std::vector<std::string> keys;
    // In COLORREF order, red in the low byte: 0x0000FF is red here, while the same number is blue
    // among the pixel values of the chemistry fixture. Rows that end after their keys take this
    // default and the width below.
    DWORD lineColor = 0x000000;
    int lineWidth = 2;
};

// Keys of a vessel with one liquid and two sizes. The two names go in as given, in save order, so
// h and w need not be a height and a width: the burettes save BuretWidth first and pass it as h.
std::vector<std::string> Straight(const char* h, const char* w)
{
    return {"LineColor", "ReagentColor", "LineWidth", "ReagentTrans", "ReagentHeight", h, w};
}

std::vector<TypeCase> Cases()
{
    // Shared by the separating and the round separating funnel, which save the same ten keys. In
    // each pair the key of the upper liquid comes before the lower one's or follows the plain
    // name, so the order matters.
    const std::vector<std::string> sep = {"LineColor",      "ReagentColor",    "ReagentColorUp",    "LineWidth",
                                          "ReagentTrans",   "ReagentTransUp",  "ReagentHeightUp",   "ReagentHeightDown",
                                          "FunnelHeight",   "FunnelWidth"};
    // The fields are positional, so a row that differs just in line width still has to spell out
    // the colour, as the flame does with 0x000000 before its 1. The values pinned in the key
    // entries are those of a freshly built object.
    return {
        {ZVD_CHEM_BREAKER, "烧杯对象", Straight("BreakerHeight", "BreakerWidth")},
        {ZVD_CHEM_TEST_TUBE, "试管对象", Straight("TestTubeHeight", "TestTubeWidth")},
        {ZVD_CHEM_GRADUATE, "量筒量杯", Straight("GraduateHeight", "GraduateWidth")},
        {ZVD_CHEM_FLUME, "水槽对象", Straight("FlumeHeight", "FlumeWidth")},
        {ZVD_CHEM_FLASK,
         "烧瓶",
         {"LineColor", "ReagentColor", "LineWidth", "ReagentTrans", "Radius", "NeckWidth", "NeckHeight",
          "BottomHeight", "ReagentHeight"}},
        {ZVD_CHEM_DISTILL_FLASK,
         "蒸馏烧瓶",
         {"LineColor", "ReagentColor", "LineWidth", "ReagentTrans", "ReagentHeight", "Radius", "NeckWidth",
          "NeckHeight", "BottomHeight", "MouthHeight"}},
        {ZVD_CHEM_CONTENT_BOTTLE,
         "容量瓶",
         {"LineColor", "ReagentColor", "LineWidth", "ReagentTrans", "ReagentHeight", "BottleRadius", "BottleWidth",
          "BottleHeight"}},
        {ZVD_CHEM_CONE_BOTTLE, "锥形瓶", Straight("BottleHeight", "BottleWidth")},
        {ZVD_CHEM_REAGENT_BOTTLE, "试剂瓶", Straight("BottleHeight", "BottleWidth")},
        {ZVD_CHEM_ACIDIC_BURET, "酸性滴定管", Straight("BuretWidth", "BuretHeight")},
        {ZVD_CHEM_ALKALINE_BURET, "碱性滴定管", Straight("BuretWidth", "BuretHeight")},
        {ZVD_CHEM_BURETTE, "胶头滴管", {"LineColor", "LineWidth", "BuretteWidth"}},
        {ZVD_CHEM_FUNNEL, "漏斗", Straight("FunnelHeight", "FunnelWidth")},
        {ZVD_CHEM_LONG_FUNNEL, "长颈漏斗", Straight("FunnelHeight", "FunnelWidth")},
        {ZVD_CHEM_APART_FUNNEL, "分液漏斗", sep},
        {ZVD_CHEM_ROUND_FUNNEL, "球形分液漏斗", sep},
        {ZVD_CHEM_QIPU,
         "启普发生器",
         {"LineColor", "ReagentColor", "SolidColor", "LineWidth", "ReagentTrans", "SolidTrans", "ReagentHeightUp",
          "ReagentHeightDown", "SolidHeight", "QiPuWidth"}},
        {ZVD_CHEM_BURETTE_STAND, "滴定管架", {"LineColor", "LineWidth", "StandHeight", "StandWidth", "Height"}},
        {ZVD_CHEM_HOB_ESTRADE,
         "铁架台",
         {"LineColor", "LineWidth", "PoleWidth", "PoleHeight", "BottomWidth", "UpHeight", "UpWidth", "DownHeight",
          "DownWidth"}},
        {ZVD_CHEM_TEST_TUBE_RACK,
         "试管夹",
         {"LineColor", "LineWidth", "StandHeight", "StandWidth", "TestTubeRotate", "TestTubeTop", "TestTubeBottom"}},
        {ZVD_CHEM_GLASS_CANAL, "玻璃管", {"LineColor", "LineWidth", "CanalHeight", "CanalWidth"}},
        {ZVD_CHEM_GLASS_PIPE, "玻璃导管", {"LineColor", "LineWidth", "DownHeight", "RightHeight", "PipeWidth"}},
        {ZVD_CHEM_RAND_GLASS_PIPE,
         "玻璃导管",
         {"LineColor", "LineWidth", "DownHeight", "RightHeight", "PipeWidth", "Angle"}},
        {ZVD_CHEM_STREAM_CANAL, "引流管", {"LineColor", "LineWidth", "CanalWidth"}},
        {ZVD_CHEM_GLASS_STICK, "玻璃棒", {"LineColor", "LineWidth", "StickHeight", "StickWidth"}},
        {ZVD_CHEM_GLASS_PLUG, "玻璃塞子", {"LineColor", "LineWidth", "PlugWidth"}},
        {ZVD_CHEM_PLUG, "塞子", {"LineColor", "LineWidth", "PlugWidth", "PlugHeight"}},
        {ZVD_CHEM_GAS_BOTTLE, "集气瓶", {"LineColor", "LineWidth", "BottleHeight", "BottleWidth"}},
        {ZVD_CHEM_USHAPE_BOTTLE,
         "U形瓶",
         {"LineColor", "ReagentColor", "LineWidth", "ReagentTrans", "ReagentHeight", "BottleHeight", "BottleWidth",
          "InsideWidth"}},
        {ZVD_CHEM_CLAMP,
         "试管夹",
         {"LineColor", "ClampColor", "LineWidth", "ClampTrans", "ClampHeight", "ClampWidth"}},
        {ZVD_CHEM_TRIPOD, "三角架", {"LineColor", "LineWidth", "TripodWidth", "TripodHeight"}},
        {ZVD_CHEM_CONDENSE_CANAL,
         "冷凝管",
         {"LineColor", "ReagentColor", "LineWidth", "ReagentTrans", "CanalHeight", "CanalWidth"}},
        {ZVD_CHEM_DRY_CANAL, "干燥管", {"LineColor", "LineWidth", "CanalLeftWidth", "CanalRightWidth", "CanalHeight"}},
        {ZVD_CHEM_FORCEPS, "镊子", {"LineColor", "LineWidth", "ForcepsWidth", "ForcepsHeight"}},
        {ZVD_CHEM_DRUG_TBS, "药匙", {"LineColor", "LineWidth", "TbsHeight"}},
        {ZVD_CHEM_BURN_TBS, "燃烧匙", {"LineColor", "LineWidth", "TbsWidth", "TbsHeight"}},
        {ZVD_CHEM_EVAPORATING_DISH, "蒸发皿", {"LineColor", "LineWidth", "DishWidth"}},
        {ZVD_CHEM_BALANCE,
         "天平",
         {"LineColor", "ReagentColor", "LineWidth", "ReagentTrans", "CursorPos", "BarAngle"}},
        {ZVD_CHEM_POISE, "砝码", {"LineColor", "LineWidth", "PoiseWidth"}},
        {ZVD_CHEM_ATOM,
         "原子结构示意图",
         {"LineColor", "LineWidth", "CircleCount>3", "Num0>17", "Num1>2", "Num2>8", "Num3>7", "Num4>0", "Num5>0",
          "Num6>0"}},
        {ZVD_CHEM_BENZENE, "苯环", {"Rotate", "LineColor", "LineWidth", "State"}},
        {ZVD_CHEM_KEY, "键", {"Rotate", "LineColor", "LineWidth", "State"}},
        {ZVD_CHEM_BRIDGE, "双线桥", {"LineColor", "LineWidth", "State", "BridgeWidth", "BridgeHeight"}},
        {ZVD_CHEM_BLEB, "气泡", {"Rotate", "LineColor", "LineWidth>5"}, 0x0000FF, 5},
        {ZVD_CHEM_BLOB,
         "水滴",
         {"LineColor", "ReagentColor Red=\"0\" Green=\"0\" Blue=\"255\"", "LineWidth", "ReagentTrans>150",
          "BlobWidth", "BlobHeight"}},
        {ZVD_CHEM_SOLID, "固状物", {"LineColor", "ReagentColor", "LineWidth", "ReagentTrans", "SolidHeight", "SolidWidth"}},
        {ZVD_CHEM_ASBESTOS, "石棉网", {"LineColor", "LineWidth", "AsbestosWidth", "AsbestosHeight"}, 0x808080},
        {ZVD_CHEM_FLAME,
         "火焰",
         {"LineColor", "FlameColorOut Red=\"27\" Green=\"224\" Blue=\"224\"",
          "FlameColorIn Red=\"224\" Green=\"224\" Blue=\"27\"",
          "FlameColorCenter Red=\"244\" Green=\"50\" Blue=\"50\"", "LineWidth", "TranValueOut>150",
          "TranValueIn>150", "TranValueCenter>150", "FlameHeight", "FlameWidth", "MoveWidth"},
         0x000000,
         1},
        {ZVD_CHEM_SPIRIT_LAMP,
         "酒精灯",
         {"ScaleX", "ScaleY", "LineColor", "ReagentColor", "LineWidth", "ReagentTrans", "ReagentHeight"}},
        {ZVD_CHEM_THERMOMETER,
         "温度计",
         {"LineColor", "ReagentColor Red=\"255\" Green=\"0\" Blue=\"0\"", "LineWidth", "ReagentTrans",
          "ReagentHeight", "ThermometerWidth", "ThermometerHeight"}},
    };
}

// Saves into a new, empty element each time, so two results can be compared as whole strings with
// nothing left over from an earlier save. The text is copied out before the document is released.
std::string SavedXml(CZVDObjData& d)
{
    auto doc = xmltest::Parse("<ZaventaObj/>");
    EXPECT_TRUE(d.SaveXML(xmltest::Root(doc)));
    return xmltest::Xml(xmltest::Root(doc));
}

// Takes each case through the registry: build by stamp, check the defaults and the property rows,
// save, then load the text into a second object built by class id and save that.
TEST(ChemData, EveryTypeBuiltSavesItsKeysInOrderAndRoundTrips)
{
    // The size check that follows makes a type registered without a row in Cases() fail at once
    // instead of going unnoticed by the loop.
    const std::vector<TypeCase> cases = Cases();
    // The rubber tube and the wire are checked on their own.
    ASSERT_EQ(static_cast<int>(cases.size()) + 2, RegisteredTypeCount());
    // Has to come before the loop: the objects are made by the create functions that this call
    // registers, and without them CreateObjectByStamp returns null.
    ASSERT_EQ(ZVDRegisterChemTypes(), RegisteredTypeCount());
    for (const TypeCase& c : cases) {
        const tagChemIndexRow& row = ZVDChemIndex(c.kind);
        std::unique_ptr<CZVDObjData> made(CreateObjectByStamp(row.typeName));
        // The cast gives null both when nothing was created and when the object is of another
        // family, so one assertion covers the two. The unique_ptr keeps ownership; d is just a
        // view of it.
        auto* d = dynamic_cast<CZVDChemObj*>(made.get());
        ASSERT_NE(d, nullptr) << row.typeName;
        EXPECT_EQ(d->Kind(), c.kind);
        EXPECT_STREQ(d->name, c.defaultName);
        EXPECT_EQ(d->LineColor, c.lineColor) << row.typeName;
        EXPECT_EQ(d->LineWidth, c.lineWidth) << row.typeName;
        EXPECT_TRUE(mathtest::RowNames(*d).empty()) << row.typeName;
        ZVDPropertyRow* props = nullptr;
        int n = 0;
        ASSERT_TRUE(d->GetPropertyTable(&props, &n));
        // Fixes the length before memcmp reads seven rows, which would run past the end of a
        // shorter table.
        ASSERT_EQ(n, 7);
        EXPECT_EQ(std::memcmp(props, g_ZVDCommonProperties, sizeof(ZVDPropertyRow) * 7), 0);
        // The table is handed over as a malloc block that the caller releases; it is a copy, not
        // g_ZVDCommonProperties itself.
        std::free(props);

        // A fresh object writes every own key, colours with all four attributes.
        const std::string xml = SavedXml(*d);
        char clsid[64];
        // The types' ids differ in the first group alone, which is the row's classId in eight
        // upper-case digits: the spirit lamp's 0xD6270323 gives
        // {D6270323-A8C7-11D6-85D4-00AA006CBFCC}.
        std::snprintf(clsid, sizeof(clsid), "CLSID=\"{%08X-A8C7-11D6-85D4-00AA006CBFCC}\"", row.classId);
        EXPECT_NE(xml.find(std::string("Stamp=\"") + row.typeName + "\""), std::string::npos) << xml;
        EXPECT_NE(xml.find(clsid), std::string::npos) << xml;
        mathtest::ExpectInOrder(xml, c.keys);
        char line[96];
        // Splits the COLORREF into its channels: the bubble's 0x0000FF must be saved as Red 255,
        // Green 0, Blue 0. Alpha is the top byte, 0 in all the expected colours. The text stops
        // before the end of the tag, so it does not say what may follow.
        std::snprintf(line, sizeof(line), "<LineColor Red=\"%u\" Green=\"%u\" Blue=\"%u\" Alpha=\"0\"",
                      GetRValue(c.lineColor), GetGValue(c.lineColor), GetBValue(c.lineColor));
        EXPECT_NE(xml.find(line), std::string::npos) << xml;
        // Both tags are part of the search, so that a width of 5 is not found in 50 or 15.
        EXPECT_NE(xml.find("<LineWidth>" + std::to_string(c.lineWidth) + "</LineWidth>"), std::string::npos) << xml;

        // Loaded into another object of the type and saved again: byte for byte the same.
        std::unique_ptr<CZVDObjData> again(CreateObjectByCLSID(ZVDClassId(row.classId)));
        ASSERT_NE(again, nullptr);
        auto doc = xmltest::Parse(xml.c_str());
        ASSERT_TRUE(again->LoadXML(xmltest::Root(doc)));
        EXPECT_EQ(SavedXml(*again), xml) << row.typeName;
    }
    // The create functions are shared by the whole test program, so they are set back to null for
    // the tests that follow; the next line shows that the stamp no longer creates anything.
    UnregisterChemTypes();
    EXPECT_EQ(CreateObjectByStamp("Zaventa.Breaker"), nullptr);
}

TEST(ChemData, KeysReadAndWrittenAsTheyStand)
{
    // Values out of range are kept as they are.
    CZVDBreaker b;
    // Gives each byte its own value, so swapped channels would show: 0x56 is Red 86, 0x34 Green
    // 52, 0x12 Blue 18 and the top byte 0x80 Alpha 128.
    b.LineColor = 0x80123456;
    b.ReagentColor = RGB(0, 255, 0);
    // Does not fit in a byte: cut to eight bits it would be saved as 44. The negative height below
    // likewise shows that the sign is kept.
    b.ReagentTrans = 300;
    b.ReagentHeight = -5;
    b.BreakerHeight = 150;
    b.BreakerWidth = 100;
    b.name = "烧杯甲";
    const std::string xml = SavedRoundTrip(b);
    EXPECT_NE(xml.find("<LineColor Red=\"86\" Green=\"52\" Blue=\"18\" Alpha=\"128\""), std::string::npos) << xml;
    EXPECT_NE(xml.find("<ReagentTrans>300</ReagentTrans>"), std::string::npos);
    EXPECT_NE(xml.find("<ReagentHeight>-5</ReagentHeight>"), std::string::npos);

    // An element without the own keys leaves the defaults, its name replacing the type's;
    // a colour element with one attribute reads the others as 0.
    auto doc = xmltest::Parse("<ZaventaObj name=\"量筒一\"><LineColor Blue=\"255\"/><ReagentTrans></ReagentTrans>"
                              "<GraduateWidth>20</GraduateWidth></ZaventaObj>");
    // Covers three states of a key: ReagentColor and LineWidth are absent and keep their defaults,
    // ReagentTrans is present but empty and reads as 0, and GraduateWidth has a value.
    CZVDGraduate g;
    ASSERT_TRUE(g.LoadXML(xmltest::Root(doc)));
    EXPECT_STREQ(g.name, "量筒一");
    // Blue sits in bits 16 to 23, so Blue="255" alone gives 0x00FF0000. The next line expects the
    // same number for another reason: it is the default of a colour whose element is absent.
    EXPECT_EQ(g.LineColor, 0x00FF0000u);
    EXPECT_EQ(g.ReagentColor, 0xFF0000u);
    EXPECT_EQ(g.ReagentTrans, 0);
    EXPECT_EQ(g.LineWidth, 2);
    EXPECT_EQ(g.GraduateWidth, 20);
    EXPECT_EQ(g.GraduateHeight, 0);

    // Without an element given or kept: FALSE, nothing changed.
    CZVDAcidicBuret a;
    // A marker value: a failed load that cleared or overwrote the field would not leave 7.
    a.BuretWidth = 7;
    EXPECT_FALSE(a.LoadXML(nullptr));
    EXPECT_FALSE(a.SaveXML(nullptr));
    EXPECT_EQ(a.BuretWidth, 7);
    // The kept element serves both ways.
    auto kept = xmltest::Parse("<ZaventaObj><BuretWidth>12</BuretWidth></ZaventaObj>");
    // With XmlNode set, a null argument means this element, so the calls that returned FALSE above
    // now succeed. The load replaces the marker 7 with 12.
    a.XmlNode = xmltest::Root(kept);
    EXPECT_TRUE(a.LoadXML(nullptr));
    EXPECT_EQ(a.BuretWidth, 12);
    a.BuretHeight = 99;
    EXPECT_TRUE(a.SaveXML(nullptr));
    // Looks in the document and not in the object, which shows that the save wrote into the kept
    // element itself: BuretHeight was not there when it was parsed.
    EXPECT_NE(xmltest::Xml(xmltest::Root(kept)).find("<BuretHeight>99</BuretHeight>"), std::string::npos);
}

// A type with a double key, as the test-tube rack has: written in the archive's double
// form, read as 0.0 when missing.
class RackLike : public CZVDChemObj {
public:
    // The kind alone ties the class to the index: the default name and the saved stamp checked
    // below are the rack's, though this class is not the registered one.
    RackLike() : CZVDChemObj(ZVD_CHEM_TEST_TUBE_RACK) {}
    // Not zero on purpose of the missing-key check: 0.0 after a load can then be told from a
    // default left alone.
    double TestTubeRotate = 7.5;

protected:
    // One list serves both directions: the fields go in by reference, to be read on a save and set
    // on a load. The order of the calls is the order of the elements in the XML.
    void ExchangeKeys(CZVDChemKeys& keys) override
    {
        keys.Color("LineColor", LineColor).Int("LineWidth", LineWidth).Double("TestTubeRotate", TestTubeRotate);
    }
};

TEST(ChemData, DoubleKeys)
{
    RackLike r;
    EXPECT_STREQ(r.name, "试管夹");
    // A binary fraction, so -12.25 is held exactly and comes back from its text without rounding.
    r.TestTubeRotate = -12.25;
    const std::string xml = SavedRoundTrip(r);
    EXPECT_NE(xml.find("Stamp=\"Zaventa.TestTubeRack\""), std::string::npos) << xml;
    mathtest::ExpectInOrder(xml, {"LineColor", "LineWidth", "TestTubeRotate>-12.25"});
    auto doc = xmltest::Parse("<ZaventaObj><LineWidth>3</LineWidth></ZaventaObj>");
    RackLike missing;
    ASSERT_TRUE(missing.LoadXML(xmltest::Root(doc)));
    // Unlike the absent colour and line width of the cylinder above, an absent double does not
    // keep its default: 7.5 becomes 0.0. The line width of 3 shows that the load did read the
    // element.
    EXPECT_EQ(missing.TestTubeRotate, 0.0);
    EXPECT_EQ(missing.LineWidth, 3);
}

}  // namespace test_objects_chemistry_data
