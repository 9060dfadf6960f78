// The circuit and magnet apparatus' data: registry rows, defaults, keys in the saved order,
// the byte-for-byte round trip, the common tables, and what missing keys read as.
#include <climits>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "objects/physics/electric/PhyElectricTypes.h"
#include "objects/physics/electric/ZVDMagPtr.h"
#include "objects/physics/electric/ZVDMeters.h"
#include "objects/physics/electric/ZVDRheostats.h"
#include "objects/physics/electric/ZVDSimplePhyObj.h"
#include "objects/physics/electric/ZVDTXMagnet.h"
#include "objects/physics/electric/ZVDUTube.h"
#include "tests/objects/physics/physics_fixture.h"

namespace test_objects_physics_electric_data {

using namespace phytest;

// Checks the data objects of the circuit and magnet apparatus: how they are registered, what they
// default to and how they are saved and loaded. A table of cases drives the registry and round
// trip tests; each row holds a creator, the stamp, class id and name, the keys in saved order, a
// function that changes the fields and a check of the player type. The change functions set values
// away from the defaults, so that a lost key shows. The remaining tests build objects directly and
// look at single types. Only the registry test fills the shared registry, and it empties it again
// at its end.
void ChangeMeter(CZVDObjData& o)
{
    auto& d = As<CZVDDialMeter>(o);
    d.PointerAngle = 12.625;
    d.LineWidth = -3;
}

// Serves both slider types through their common base. INT_MIN is the lowest int, so the sign and
// all digits must survive the text form.
void ChangeSlider(CZVDObjData& o)
{
    auto& d = As<CZVDSliderObj>(o);
    d.Pos = INT_MIN;
    d.LineWidth = 4;
}

// The table is a local static, built at the first call and shared by reference afterwards, so it
// doesn't depend on the order in which globals of different files are initialised. A new type is
// covered by adding a row here. The bar magnet's row ends with 19 because it has one action beyond
// the common 18.
const std::vector<TypeCase>& Cases()
{
    static const std::vector<TypeCase> cases = {
        {&CZVDAmMeter::Create, "Zaventa.AmMeter", "{D627040A-A8C7-11D6-85D4-00AA006CBFCC}", "安培表",
         {"PointerAngle", "LineWidth"}, ChangeMeter, Is<CZVDPlayMAmMeter>},
        {&CZVDVMeter::Create, "Zaventa.VMeter", "{D627040B-A8C7-11D6-85D4-00AA006CBFCC}", "伏特表",
         {"PointerAngle", "LineWidth"}, ChangeMeter, Is<CZVDPlayMVMeter>},
        {&CZVDGMeter::Create, "Zaventa.GMeter", "{D627040C-A8C7-11D6-85D4-00AA006CBFCC}", "灵敏电流表",
         {"PointerAngle", "LineWidth"}, ChangeMeter, Is<CZVDPlayMGMeter>},
        {&CZVDRheostatSym::Create, "Zaventa.RheostatSym", "{D627041D-A8C7-11D6-85D4-00AA006CBFCC}", "变阻器示意图",
         {"Pos", "LineWidth"}, ChangeSlider, Is<CZVDPlayMRheostatSym>},
        {&CZVDVaristor::Create, "Zaventa.Varistor", "{D627041E-A8C7-11D6-85D4-00AA006CBFCC}", "没动变阻器",
         {"Pos", "LineWidth"}, ChangeSlider, Is<CZVDPlayMVaristor>},
        {&CZVDMagPtr::Create, "Zaventa.MagPtr", "{D627040F-A8C7-11D6-85D4-00AA006CBFCC}", "小磁针",
         {"PointerPos", "Height", "LineWidth", "CenterY"},
         [](CZVDObjData& o) {
             auto& d = As<CZVDMagPtr>(o);
             // The two coordinates take the highest int and a negative number, so that neither
             // range nor sign is lost.
             d.PointerPos = POINT{INT_MAX, -30};
             d.Height = 0;
             d.LineWidth = 2;
             d.CenterY = -7;
         },
         Is<CZVDPlayMMagPtr>},
        {&CZVDTXMagnet::Create, "Zaventa.TXMagnet", "{D6270282-A8C7-11D6-85D4-00AA006CBFCC}", "条形磁铁",
         {"LineWidth", "LineMode", "IsTransparent", "TransValue", "LineColor", "FirstPt", "LastPt", "Height"},
         [](CZVDObjData& o) {
             auto& d = As<CZVDTXMagnet>(o);
             d.LineWidth = 3;
             // Above the highest int, 2147483647: the key has to be written and read as unsigned.
             d.LineMode = 4000000000u;
             d.IsTransparent = 1;
             // Does not fit in a byte and must still come back unchanged.
             d.TransValue = 300;
             d.LineColor = RGB(0x56, 0x34, 0x12);
             d.FirstPt = POINT{10, 40};
             d.LastPt = POINT{-210, INT_MIN};
             d.Height = 30;
         },
         Is<CZVDPlayMTXMagnet>, 19},
        {&CZVDUMagBar::Create, "Zaventa.UMagBar", "{D627040E-A8C7-11D6-85D4-00AA006CBFCC}", "U型磁铁",
         {"LineWidth", "BottleHeight", "BottleWidth", "InsideWidth"},
         [](CZVDObjData& o) {
             auto& d = As<CZVDUMagBar>(o);
             d.LineWidth = 3;
             d.BottleHeight = 101;
             d.BottleWidth = -100;
             d.InsideWidth = 21;
         },
         Is<CZVDPlayMUMagBar>},
        {&CZVDPressure::Create, "Zaventa.Pressure", "{D627040D-A8C7-11D6-85D4-00AA006CBFCC}", "压强计",
         {"LineColor", "ReagentColor", "LineWidth", "ReagentTrans", "ReagentHeightL", "ReagentHeightR", "BottleHeight",
          "BottleWidth", "InsideWidth"},
         [](CZVDObjData& o) {
             auto& d = As<CZVDPressure>(o);
             d.LineColor = RGB(1, 2, 3);
             // The top byte is set, so all four bytes of the colour have to pass through the XML.
             d.ReagentColor = 0x80FF0000;
             d.LineWidth = 1;
             // 0x1C8 is 456, again more than a byte, and must not be cut down.
             d.ReagentTrans = 0x1C8;
             d.ReagentHeightL = 70;
             d.ReagentHeightR = -20;
             d.BottleHeight = 150;
             d.BottleWidth = 100;
             d.InsideWidth = INT_MAX;
         },
         Is<CZVDPlayMPressure>},
        {&CZVDSimplePhyObj::Create<0>, "Zaventa.Battery", "{D6270424-A8C7-11D6-85D4-00AA006CBFCC}", "电池",
         {"ObjType", "LineWidth"}, [](CZVDObjData& o) { As<CZVDSimplePhyObj>(o).LineWidth = 3; },
         Is<CZVDPlayMSimplePhyObj>},
        {&CZVDSimplePhyObj::Create<18>, "Zaventa.Switch", "{D6270436-A8C7-11D6-85D4-00AA006CBFCC}", "开关",
         {"ObjType", "LineWidth"}, [](CZVDObjData& o) { As<CZVDSimplePhyObj>(o).LineWidth = -1; },
         Is<CZVDPlayMSimplePhyObj>},
    };
    return cases;
}

// Hands a null creator to the registry for each stamp. It walks the full type table rather than
// Cases(), which holds just two of the circuit symbols and would leave the others registered.
void UnregisterElectricTypes()
{
    int n = 0;
    const tagPhyElectricType* types = PhyElectricTypes(&n);
    for (int i = 0; i < n; ++i) ZVDRegisterCreateFunction(types[i].stamp, nullptr);
}

TEST(PhyElectricData, RegistryRowsMakeEachClassByStampAndClassId)
{
    int n = 0;
    PhyElectricTypes(&n);
    // Goes on only if each row of the type table was registered, since the lookups below rely on
    // them.
    ASSERT_EQ(ZVDRegisterPhyElectricTypes(), n);
    for (const TypeCase& c : Cases()) {
        SCOPED_TRACE(c.stamp);
        const ZVDTypeEntry* row = ZVDFindTypeByStamp(c.stamp);
        ASSERT_NE(row, nullptr);
        EXPECT_STREQ(row->Group, "物理对象");
        for (CZVDObjData* made : {CreateObjectByStamp(c.stamp), CreateObjectByCLSID(row->ClassId)}) {
            // Creation hands over a raw pointer; the unique_ptr takes it at once, so a failed
            // assertion further down doesn't leak this object.
            std::unique_ptr<CZVDObjData> d(made);
            ASSERT_NE(d, nullptr);
            EXPECT_STREQ(d->name, c.name);
            std::unique_ptr<CZVDObjData> same(c.create());
            const CZVDObjData &a = *d, &b = *same;
            // Through references typeid gives the class of the object itself. That demands the
            // exact class, where a dynamic_cast would also accept a derived one.
            EXPECT_EQ(typeid(a), typeid(b));
        }
    }
    // Every circuit symbol's row makes the one class with its variant.
    for (int v = 0; v < kSimplePhyVariants; ++v) {
        // Covers all variants, not just the two in Cases().
        SCOPED_TRACE(v);
        const ZVDTypeEntry* row = ZVDFindTypeByStamp(CZVDSimplePhyObj::Variant(v)->stamp);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->ClassId, ZVDClassId(CZVDSimplePhyObj::Variant(v)->classId));
        for (CZVDObjData* made : {CreateObjectByStamp(row->TypeName), CreateObjectByCLSID(row->ClassId)}) {
            std::unique_ptr<CZVDObjData> d(made);
            auto* symbol = dynamic_cast<CZVDSimplePhyObj*>(d.get());
            ASSERT_NE(symbol, nullptr);
            // One class serves all the symbols, so its type proves little: ObjType shows whether
            // the row's own creator ran.
            EXPECT_EQ(symbol->ObjType, v);
            EXPECT_STREQ(symbol->name, CZVDSimplePhyObj::Variant(v)->defaultName);
        }
    }
    EXPECT_STREQ(ZVDFindTypeByStamp("Zaventa.Capacitance")->DisplayName, "电容");
    // The sliding rheostat's registry name differs from its default object name.
    EXPECT_STREQ(ZVDFindTypeByStamp("Zaventa.Varistor")->DisplayName, "滑动变阻器");
    // Runs last, as the lookups above need the rows; later tests then start without them.
    UnregisterElectricTypes();
}

TEST(PhyElectricData, KeysInOrderRoundTripByteForByte)
{
    for (const TypeCase& c : Cases()) ExpectRoundTrip(c);
}

// Looks at the bar magnet alone: its defaults, the exact text of its keys and the action it adds
// to the common ones.
TEST(PhyElectricData, BarMagnetKeysAndItsOwnAction)
{
    CZVDTXMagnet d;
    // Red is the low byte of a colour, so 0xFF0000 is pure blue.
    EXPECT_EQ(d.LineColor, 0xFF0000u);
    EXPECT_EQ(d.LineWidth, 1);
    EXPECT_EQ(d.LineMode, 0u);
    EXPECT_EQ(d.IsTransparent, 0);
    EXPECT_EQ(d.TransValue, 255u);
    d.FirstPt = POINT{10, 40};
    d.LastPt = POINT{210, 60};
    d.Height = 30;
    d.LineColor = RGB(0x56, 0x34, 0x12);
    const std::string saved = Saved(d);
    // Searched as one unbroken string, so an extra key between these, or another order, fails the
    // test. The colour bytes 0x56, 0x34 and 0x12 appear in decimal as 86, 52 and 18.
    EXPECT_NE(saved.find("<LineWidth>1</LineWidth><LineMode>0</LineMode><IsTransparent>0</IsTransparent>"
                         "<TransValue>255</TransValue><LineColor Red=\"86\" Green=\"52\" Blue=\"18\" Alpha=\"0\"/>"
                         "<FirstPt X=\"10\" Y=\"40\"/><LastPt X=\"210\" Y=\"60\"/><Height>30</Height>"),
              std::string::npos)
        << saved;

    ZVDActionRow* actions = nullptr;
    int n = 0;
    ASSERT_TRUE(d.GetActionTable(&actions, &n));
    // Must hold before index 18 is read below.
    ASSERT_EQ(n, 19);
    // The common rows come first and must match byte for byte; the magnet's own action follows
    // them at index 18.
    EXPECT_EQ(std::memcmp(actions, g_ZVDCommonActions, sizeof(ZVDActionRow) * 18), 0);
    EXPECT_STREQ(actions[18].Name, "SetBkAlpha");
    EXPECT_STREQ(actions[18].Caption, "设置透明度");
    EXPECT_EQ(actions[18].ArgCount, 1);
    EXPECT_EQ(actions[18].ArgTypes[0], 0);
    // The table is allocated for the caller, who releases it with free, not delete.
    std::free(actions);
}

TEST(PhyElectricData, DefaultsAndMissingKeys)
{
    CZVDVMeter meter;
    // The constructor leaves the header alone.
    EXPECT_EQ(meter.Rotate, 0.0);
    EXPECT_EQ(meter.ScaleX, 1.0);
    EXPECT_EQ(meter.PointerAngle, 0.0);
    EXPECT_EQ(meter.LineWidth, 1);
    meter.PointerAngle = 20;
    const std::string saved = Saved(meter);
    // A whole number is written with a bare point, as "20.", and the exact text matters to the
    // byte-for-byte round trip.
    EXPECT_NE(saved.find("<PointerAngle>20.</PointerAngle><LineWidth>1</LineWidth>"), std::string::npos) << saved;
    // A missing angle reads 0.0 (the left end); a missing width stays at the default.
    CZVDVMeter bare;
    // Both fields are set away from their defaults so that reset and untouched can be told apart:
    // without keys the angle 33 drops to 0.0, while the width stays at 5.
    bare.PointerAngle = 33;
    bare.LineWidth = 5;
    LoadFrom(bare, "");
    EXPECT_EQ(bare.PointerAngle, 0.0);
    EXPECT_EQ(bare.LineWidth, 5);
    CZVDAmMeter beyond;
    LoadFrom(beyond, "<PointerAngle>-10.5</PointerAngle>");
    // An angle below the left end is kept as loaded, not pulled up to 0.
    EXPECT_EQ(beyond.PointerAngle, -10.5);

    CZVDVaristor rheostat;
    EXPECT_EQ(rheostat.Pos, 0);
    EXPECT_EQ(rheostat.LineWidth, 1);
    LoadFrom(rheostat, "<Pos>300</Pos>");
    EXPECT_EQ(rheostat.Pos, 300);
    EXPECT_EQ(rheostat.LineWidth, 1);

    CZVDPressure gauge;
    EXPECT_EQ(gauge.LineColor, 0x000000u);
    EXPECT_EQ(gauge.ReagentColor, 0xFF0000u);
    EXPECT_EQ(gauge.LineWidth, 2);
    EXPECT_EQ(gauge.ReagentTrans, 150);
    CZVDUMagBar magnet;
    EXPECT_EQ(magnet.LineWidth, 2);

    CZVDMagPtr needle;
    EXPECT_EQ(needle.PointerPos.x, -75);
    EXPECT_EQ(needle.PointerPos.y, 0);
    EXPECT_EQ(needle.CenterY, 40);
    EXPECT_EQ(needle.Height, 80);
    EXPECT_EQ(needle.LineWidth, 1);
    // Height and LineWidth are left out on purpose: they must stay at 80 and 1 and still be
    // written, between PointerPos and CenterY, when the needle is saved.
    LoadFrom(needle, "<PointerPos X=\"-50\" Y=\"-30\"/><CenterY>12</CenterY>");
    EXPECT_EQ(needle.PointerPos.x, -50);
    EXPECT_EQ(needle.PointerPos.y, -30);
    EXPECT_EQ(needle.CenterY, 12);
    EXPECT_EQ(needle.Height, 80);
    EXPECT_NE(Saved(needle).find("<PointerPos X=\"-50\" Y=\"-30\"/><Height>80</Height><LineWidth>1</LineWidth>"
                                 "<CenterY>12</CenterY>"),
              std::string::npos);
}

// One class stands for all the circuit symbols, so the stamp has to be worked out from ObjType
// when saving. The test checks design sizes for some variants, then a change of variant by
// loading, then numbers that no variant has.
TEST(PhyElectricData, CircuitSymbolsSaveTheStampOfTheirObjType)
{
    const struct {
        int variant, width, height;
    } sizes[] = {{0, 100, 30}, {6, 40, 40}, {10, 100, 30}, {11, 40, 60}, {12, 60, 60}, {15, 20, 80}, {17, 80, 65},
                 {18, 100, 85}};
    for (const auto& s : sizes) {
        CZVDSimplePhyObj d(s.variant);
        EXPECT_EQ(d.DesignWidth, s.width) << s.variant;
        EXPECT_EQ(d.DesignHeight, s.height) << s.variant;
        EXPECT_EQ(d.LineWidth, 1);
    }
    // Made as a cell, loaded as a voltmeter symbol: saved as one.
    CZVDSimplePhyObj cell(0);
    // Loading replaces the variant given to the constructor, so stamp and class id must follow the
    // loaded 7 and not the original 0.
    LoadFrom(cell, "<ObjType>7</ObjType><LineWidth>2</LineWidth>");
    EXPECT_EQ(cell.ObjType, 7);
    auto doc = xmltest::Parse("<ZaventaObj/>");
    ASSERT_TRUE(cell.SaveXML(xmltest::Root(doc)));
    EXPECT_EQ(xmltest::Attr(xmltest::Root(doc), "Stamp"), "Zaventa.VMeterSym");
    EXPECT_EQ(xmltest::Attr(xmltest::Root(doc), "CLSID"), "{D627042B-A8C7-11D6-85D4-00AA006CBFCC}");
    // Outside 0 to 18: no stamp and an empty class id, then the keys.
    for (int odd : {19, -1}) {
        CZVDSimplePhyObj d(3);
        // Set after construction, so the constructor sees a valid variant and just the saving
        // meets the odd number.
        d.ObjType = odd;
        const std::string saved = Saved(d);
        EXPECT_EQ(saved.find("Stamp="), std::string::npos) << saved;
        // The class id attribute is written even when empty, whereas the stamp is left out
        // altogether.
        EXPECT_NE(saved.find("CLSID=\"\""), std::string::npos) << saved;
        // The odd number itself is saved unchanged, as 19 or -1, with the width after it as usual.
        EXPECT_NE(saved.find("<ObjType>" + std::to_string(odd) + "</ObjType><LineWidth>1</LineWidth>"),
                  std::string::npos);
    }
}

}  // namespace test_objects_physics_electric_data
