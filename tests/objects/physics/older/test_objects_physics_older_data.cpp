// The older physics family's data: registry rows, defaults, keys in the saved order, the
// byte-for-byte round trip, the common tables, and what missing or odd keys read as.
#include <climits>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "objects/physics/older/DTPhyAirPump.h"
#include "objects/physics/older/DTPhyBlocks.h"
#include "objects/physics/older/DTPhyEleField.h"
#include "objects/physics/older/DTPhyForce.h"
#include "objects/physics/older/DTPhyLitVehcile.h"
#include "objects/physics/older/DTPhyMagField.h"
#include "objects/physics/older/DTPhyPlane.h"
#include "objects/physics/older/DTPhySpring.h"
#include "objects/physics/older/DTPhyTriABevel.h"
#include "objects/physics/older/DTPhyTwoBevel.h"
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

namespace test_objects_physics_older_data {

using namespace phytest;

// Holds a table with one row for each of the ten types: a factory, the saved stamp, the class id,
// the default name, the keys in saved order, a function that fills an object with test values, and
// a check for the play model's class. The registry and round-trip tests loop over this table, so a
// type added here is covered by both. The tests of defaults and of missing or odd keys build their
// objects directly instead. Only the registry test registers and unregisters the family itself.
const std::vector<TypeCase>& Cases()
{
    // Built on the first call and kept for the whole run, so the returned reference stays valid
    // and the tests share one table.
    static const std::vector<TypeCase> cases = {
        {&CDTPhyPlane::Create, "Zaventa.PhyPlane", "{D6270400-A8C7-11D6-85D4-00AA006CBFCC}", "平面",
         {"LineColor", "FillColor", "LineWidth"},
         [](CZVDObjData& o) {
             auto& d = As<CDTPhyPlane>(o);
             // Four different bytes, the top one included: red 4, green 3, blue 2 and 1 above
             // them. A swapped or dropped byte would change the value.
             d.LineColor = 0x01020304;
             d.FillColor = RGB(9, 8, 7);
             // A negative width has to come back with its sign.
             d.LineWidth = -4;
         },
         Is<CPMPhyPlane>},
        {&CDTPhyTriABevel::Create, "Zaventa.PhyTriABevel", "{D6270401-A8C7-11D6-85D4-00AA006CBFCC}", "三角斜面",
         {"LineWidth", "LineColor", "FillColor", "bLeft"},
         [](CZVDObjData& o) {
             auto& d = As<CDTPhyTriABevel>(o);
             d.LineWidth = 7;
             d.LineColor = RGB(1, 2, 3);
             // Only the top byte is set, so the value differs from plain black only by that byte.
             d.FillColor = 0xFF000000;
             d.bLeft = 0;
         },
         Is<CPMPhyTriABevel>},
        {&CDTPhyTwoBevel::Create, "Zaventa.PhyTwoBevel", "{D6270402-A8C7-11D6-85D4-00AA006CBFCC}", "交差斜面",
         {"BeginPoint", "InterPoint", "EndPoint", "LineWidth", "LineColor"},
         [](CZVDObjData& o) {
             auto& d = As<CDTPhyTwoBevel>(o);
             d.BeginPoint = POINT{10, 100};
             d.InterPoint = POINT{-60, 20};
             // The two ends of the int range, where a narrower or unsigned conversion would lose
             // the value.
             d.EndPoint = POINT{INT_MAX, INT_MIN};
             d.LineWidth = 3;
             d.LineColor = RGB(0, 0, 255);
         },
         Is<CPMPhyTwoBevel>},
        {&CDTPhyLitVehcile::Create, "Zaventa.PhyLitVehcile", "{D6270403-A8C7-11D6-85D4-00AA006CBFCC}", "物理小车",
         {"LineWidth", "LineColor", "FillColor"},
         [](CZVDObjData& o) {
             auto& d = As<CDTPhyLitVehcile>(o);
             d.LineWidth = 1;
             d.LineColor = RGB(5, 5, 5);
             d.FillColor = RGB(6, 6, 6);
         },
         Is<CPMPhyLitVehicle>},
        {&CDTPhyBlocks::Create, "Zaventa.PhyBlocks", "{D6270404-A8C7-11D6-85D4-00AA006CBFCC}", "滑轮组",
         {"Radius", "LineWidth", "LineColor", "BlockColor", "bClawed"},
         [](CZVDObjData& o) {
             auto& d = As<CDTPhyBlocks>(o);
             // The constructor makes three radii; two here show that the count follows the array
             // and not the default.
             d.Radius.SetSize(2);
             // Above INT_MAX (2147483647), so the radius must be written and read as unsigned.
             d.Radius[0] = 4000000000u;
             d.Radius[1] = 7;
             d.LineWidth = 4;
             d.LineColor = RGB(1, 1, 1);
             d.BlockColor = RGB(2, 2, 2);
             d.bClawed = 0;
         },
         Is<CPMPhyBlocks>},
        {&CDTPhyAirPump::Create, "Zaventa.PhyAirPump", "{D6270405-A8C7-11D6-85D4-00AA006CBFCC}", "物理气缸",
         {"LineWidth", "Heigth", "AirLen", "HandleLen", "EdgeLen", "LineColor", "AirColor"},
         [](CZVDObjData& o) {
             auto& d = As<CDTPhyAirPump>(o);
             d.LineWidth = 3;
             // This is 2^32 - 10, the value that the text "-10" also reads as in
             // MissingAndOddKeys.
             d.Heigth = 4294967286u;
             d.AirLen = 1;
             d.HandleLen = 2;
             d.EdgeLen = 3;
             d.LineColor = RGB(3, 3, 3);
             d.AirColor = RGB(4, 4, 4);
         },
         Is<CPMPhyPhyAirPump>},
        {&CDTPhySpring::Create, "Zaventa.PhySping", "{D6270406-A8C7-11D6-85D4-00AA006CBFCC}", "弹簧",
         {"LineWidth", "Roll", "LineColor"},
         [](CZVDObjData& o) {
             auto& d = As<CDTPhySpring>(o);
             d.LineWidth = 1;
             d.Roll = 3;
             d.LineColor = RGB(200, 0, 0);
         },
         Is<CPMPhySpring>},
        {&CDTPhyEleField::Create, "Zaventa.PhyEleField", "{D6270407-A8C7-11D6-85D4-00AA006CBFCC}", "物理电场",
         {"LineWidth", "LineColor", "FieldColor", "bArrowUp"},
         [](CZVDObjData& o) {
             auto& d = As<CDTPhyEleField>(o);
             d.LineWidth = 5;
             d.LineColor = RGB(1, 0, 0);
             d.FieldColor = RGB(0, 1, 0);
             d.bArrowUp = 0;
         },
         Is<CPMPhyEleField>},
        {&CDTPhyMagField::Create, "Zaventa.PhyMagField", "{D6270408-A8C7-11D6-85D4-00AA006CBFCC}", "物理磁场",
         {"LineWidth", "LineColor", "FieldColor", "bArrowOut"},
         [](CZVDObjData& o) {
             auto& d = As<CDTPhyMagField>(o);
             d.LineWidth = 6;
             d.LineColor = RGB(0, 0, 1);
             d.FieldColor = RGB(0, 2, 0);
             d.bArrowOut = 0;
         },
         Is<CPMPhyMagField>},
        {&CDTPhyForce::Create, "Zaventa.PhyForce", "{D6270409-A8C7-11D6-85D4-00AA006CBFCC}", "力",
         {"LineWidth", "ForceType", "OrgPoint", "MainPoint", "Part1Point", "Part2Point", "MainColor", "PartColor"},
         [](CZVDObjData& o) {
             auto& d = As<CDTPhyForce>(o);
             d.LineWidth = 3;
             d.ForceType = -2;
             // The four points carry the numbers 1 to 8 without a repeat, so exchanged points or
             // exchanged x and y show up.
             d.OrgPoint = POINT{1, 2};
             d.MainPoint = POINT{3, 4};
             d.Part1Point = POINT{5, 6};
             d.Part2Point = POINT{7, 8};
             d.MainColor = RGB(255, 0, 0);
             d.PartColor = RGB(0, 0, 255);
         },
         Is<CPMPhyForce>},
    };
    return cases;
}

TEST(PhyOlderData, RegistryRowsMakeEachClassByStampAndClassId)
{
    // The result is the number of types registered and must match the rows of Cases(). The lookups
    // below depend on this call having run.
    ASSERT_EQ(ZVDRegisterPhyOlderTypes(), 10);
    for (const TypeCase& c : Cases()) {
        SCOPED_TRACE(c.stamp);
        const ZVDTypeEntry* row = ZVDFindTypeByStamp(c.stamp);
        // Leaves the test on failure, since row is dereferenced right after.
        ASSERT_NE(row, nullptr);
        EXPECT_STREQ(row->Group, "物理对象");
        // Creates the object in both ways, by the stamp of the case and by the class id taken from
        // the registry row, and puts both through the same checks.
        for (CZVDObjData* made : {CreateObjectByStamp(c.stamp), CreateObjectByCLSID(row->ClassId)}) {
            // The create functions return a raw pointer that the caller owns; the smart pointer
            // deletes it on every path, a failed assertion included.
            std::unique_ptr<CZVDObjData> d(made);
            ASSERT_NE(d, nullptr);
            EXPECT_STREQ(d->name, c.name);
            std::unique_ptr<CZVDObjData> same(c.create());
            // References to the objects make typeid give the class actually created; applied to
            // the base pointers it would compare the same static type every time.
            const CZVDObjData &a = *d, &b = *same;
            EXPECT_EQ(typeid(a), typeid(b));
        }
    }
    // The spring's class is saved as "PhySping"; its own name is no stamp.
    EXPECT_EQ(CreateObjectByStamp("Zaventa.PhySpring"), nullptr);
    // The registry's display name has the group prefix, while the name given to a new object is
    // "力" alone.
    EXPECT_STREQ(ZVDFindTypeByStamp("Zaventa.PhyForce")->DisplayName, "物理: 力");
    // Removes the rows again, so that tests running later do not find this family already
    // registered.
    UnregisterOlderTypes();
}

TEST(PhyOlderData, KeysInOrderRoundTripByteForByte)
{
    for (const TypeCase& c : Cases()) ExpectRoundTrip(c);
}

// Nothing is loaded here, so each value comes from construction alone. MissingAndOddKeys relies on
// several of them to tell a kept default from a value that was read.
TEST(PhyOlderData, DefaultsOfTheConstructors)
{
    CDTPhyPlane plane;
    EXPECT_EQ(plane.LineWidth, 3);
    EXPECT_EQ(plane.FillColor, 0xC0C0C0u);
    CDTPhyTwoBevel bevel;
    // Colours hold red in the lowest byte, so 0x0000FF is pure red and not blue.
    EXPECT_EQ(bevel.LabelColor, 0x0000FFu);
    EXPECT_EQ(bevel.InterPoint.x, 0);
    CDTPhyBlocks blocks;
    // The size is asserted first because the next lines index the array.
    ASSERT_EQ(blocks.Radius.GetSize(), 3);
    EXPECT_EQ(blocks.Radius[0], 40u);
    EXPECT_EQ(blocks.Radius[2], 10u);
    CDTPhyAirPump pump;
    // The pump's constructor sets 1.0, unlike the force below, which keeps 0.0. Loading without
    // the key resets it, as MissingAndOddKeys shows.
    EXPECT_EQ(pump.Rotate, 1.0);
    EXPECT_EQ(pump.Heigth, 80u);
    EXPECT_EQ(pump.AirColor, 0x00FF00u);
    EXPECT_EQ(pump.LineWidth, 5);
    CDTPhySpring spring;
    EXPECT_EQ(spring.Roll, 20u);
    CDTPhyEleField ele;
    EXPECT_EQ(ele.FieldColor, 0x008000u);
    EXPECT_EQ(ele.bArrowUp, 1);
    CDTPhyForce force;
    EXPECT_EQ(force.OrgPoint.x, 200);
    EXPECT_EQ(force.MainPoint.y, 100);
    EXPECT_EQ(force.Part1Point.x, 124);
    EXPECT_EQ(force.Part2Point.x, 286);
    EXPECT_EQ(force.ForceType, 0);
    // The header's defaults stay.
    EXPECT_EQ(force.Rotate, 0.0);
    EXPECT_EQ(force.ScaleX, 1.0);
}

TEST(PhyOlderData, MissingAndOddKeys)
{
    // No "Radius": no pulleys, and none written back.
    CDTPhyBlocks none;
    LoadFrom(none, "<LineWidth>3</LineWidth>");
    // The three radii from the constructor are gone: loading replaces the array even when its key
    // is absent.
    EXPECT_EQ(none.Radius.GetSize(), 0);
    EXPECT_EQ(none.LineWidth, 3);
    EXPECT_EQ(Saved(none).find("Radius"), std::string::npos);
    // Radii up to the first missing index.
    CDTPhyBlocks gap;
    LoadFrom(gap, "<Radius><ELEMENT0>30</ELEMENT0><ELEMENT1>15</ELEMENT1><ELEMENT3>5</ELEMENT3></Radius>");
    // Reading stops at the absent ELEMENT2, so ELEMENT3 with its 5 is never reached and two radii
    // remain.
    ASSERT_EQ(gap.Radius.GetSize(), 2);
    EXPECT_EQ(gap.Radius[1], 15u);
    // Saving writes just the radii that were read, so the 5 behind the gap is lost after a load
    // and a save.
    EXPECT_NE(Saved(gap).find("<Radius><ELEMENT0>30</ELEMENT0><ELEMENT1>15</ELEMENT1></Radius>"), std::string::npos);

    // A missing point keeps the default; a point without "Y" keeps the old y.
    CDTPhyForce force;
    // MainPoint starts as (200, 100). Only X is given, so it becomes (7, 100), while OrgPoint has
    // no key and stays (200, 200).
    LoadFrom(force, "<MainPoint X=\"7\"/><LineWidth>abc</LineWidth>");
    EXPECT_EQ(force.OrgPoint.x, 200);
    EXPECT_EQ(force.OrgPoint.y, 200);
    EXPECT_EQ(force.MainPoint.x, 7);
    EXPECT_EQ(force.MainPoint.y, 100);
    EXPECT_EQ(force.LineWidth, 0);  // not a number

    // "Rotate" reads 0.0 when missing, whatever the constructor set.
    CDTPhyAirPump pump;
    LoadFrom(pump, "<Heigth>-10</Heigth>");
    EXPECT_EQ(pump.Rotate, 0.0);
    // The minus sign wraps in the unsigned field: 4294967296 - 10 = 4294967286.
    EXPECT_EQ(pump.Heigth, 4294967286u);
    CDTPhyAirPump turned;
    // A number ending in its decimal point still reads as 1.0, which differs from the 0.0 of a
    // missing key.
    LoadFrom(turned, "<Rotate>1.</Rotate>");
    EXPECT_EQ(turned.Rotate, 1.0);
    // A missing Heigth keeps the constructor's 80, whereas a missing Rotate does not keep its
    // default.
    EXPECT_EQ(turned.Heigth, 80u);

    // A colour with only "Red" reads the others as 0.
    CDTPhyMagField mag;
    LoadFrom(mag, "<FieldColor Red=\"255\"/>");
    // The missing parts do not keep the green of the default field colour; the whole value is
    // rebuilt, with red in the low byte.
    EXPECT_EQ(mag.FieldColor, 0x000000FFu);

    // The label colour of the profile is never saved or read.
    CDTPhyTwoBevel bevel;
    // Green differs both from the constructor's red and from the black loaded below, so either
    // kind of overwriting would be noticed.
    bevel.LabelColor = RGB(0, 255, 0);
    EXPECT_EQ(Saved(bevel).find("LabelColor"), std::string::npos);
    LoadFrom(bevel, "<LabelColor Red=\"0\" Green=\"0\" Blue=\"0\" Alpha=\"0\"/>");
    EXPECT_EQ(bevel.LabelColor, RGB(0, 255, 0));
}

}  // namespace test_objects_physics_older_data
