// The type registry: lookups by name and by class id over all 160 rows.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "docmodel/ObjTypeRegistry.h"
#include "docmodel/ZVDTables.h"

namespace test_docmodel_registry {

// One expected row of the type table, kept apart from the real table so that the two can be
// compared.
struct Row {
    // Counts from 1 and equals the row's position in kRows plus one. RegisterAll relies on that
    // when it pairs kRows[i - 1] with the function numbered i.
    int index;
    const char* name;
    // The first 32 bits of the class id. ZVDClassId builds the whole id from this number, so the
    // rows need to hold nothing else of it.
    uint32_t data1;
};

// The rows stand in table order with no gaps in their numbers. Rows 82 and 122 are the same type,
// with equal name and equal class id; a new row must go in at its table position, and the counts
// in the uniqueness test change with it.
const Row kRows[] = {
    {1, "Zaventa.Label", 0xD627020B},
    {2, "Zaventa.Edit", 0xD6270219},
    {3, "Zaventa.RTFEdit", 0xD6270211},
    {4, "Zaventa.Image", 0xD627020A},
    {5, "Zaventa.MetaFile", 0xD627020C},
    {6, "Zaventa.Carton", 0xD6270205},
    {7, "Zaventa.Button", 0xD6270202},
    {8, "Zaventa.DrawPanel", 0xD6270206},
    {9, "Zaventa.Flash", 0xD6270207},
    {10, "Zaventa.Movie", 0xD627020D},
    {11, "Zaventa.PolyHotspot", 0xD6270210},
    {12, "Zaventa.RectHotspot", 0xD6270212},
    {13, "Zaventa.ScrollBar", 0xD6270213},
    {14, "Zaventa.Sound", 0xD6270214},
    {15, "Zaventa.Mp3", 0xD627020E},
    {16, "Zaventa.Timer", 0xD6270215},
    {17, "Zaventa.QTMovie", 0xD6270220},
    {18, "Zaventa.Animate", 0xD6270221},
    {19, "Zaventa.Flic", 0xD6270208},
    {20, "Zaventa.Gif", 0xD6270209},
    {21, "Zaventa.OLE", 0xD627020F},
    {22, "Zaventa.AniPath", 0xD627021F},
    {23, "Zaventa.3DText", 0xD6270200},
    {24, "Zaventa.Line", 0xD6270216},
    {25, "Zaventa.Polygon", 0xD6270217},
    {26, "Zaventa.Rect", 0xD6270218},
    {27, "Zaventa.RoundRect", 0xD627021A},
    {28, "Zaventa.Ellipse", 0xD627021B},
    {29, "Zaventa.Circle", 0xD627021C},
    {30, "Zaventa.Curve", 0xD627021D},
    {31, "Zaventa.FuncGraphic", 0xD627021E},
    {32, "Zaventa.Point", 0xD627023E},
    {33, "Zaventa.Curve2", 0xD627023F},
    {34, "Zaventa.Arc", 0xD6270240},
    {35, "Zaventa.Angle", 0xD6270241},
    {36, "Zaventa.AngleAngle", 0xD6270248},
    {37, "Zaventa.Column", 0xD6270242},
    {38, "Zaventa.Taper", 0xD6270243},
    {39, "Zaventa.Tai", 0xD6270244},
    {40, "Zaventa.Cube", 0xD6270245},
    {41, "Zaventa.CubeTaper", 0xD6270246},
    {42, "Zaventa.CubeTai", 0xD6270247},
    {43, "Zaventa.Ball", 0xD6270249},
    {44, "Zaventa.Parall", 0xD6270280},
    {45, "Zaventa.ZPolygon", 0xD6270281},
    {46, "Zaventa.RadioButton", 0xD6270204},
    {47, "Zaventa.CheckButton", 0xD6270203},
    {48, "Zaventa.QFillIn", 0xD627023B},
    {49, "Zaventa.QChoice1", 0xD627023C},
    {50, "Zaventa.QChoiceN", 0xD627023D},
    {51, "Zaventa.Flask", 0xD6270222},
    {52, "Zaventa.DistillFlask", 0xD6270223},
    {53, "Zaventa.TestTube", 0xD6270224},
    {54, "Zaventa.Breaker", 0xD6270225},
    {55, "Zaventa.Flume", 0xD6270226},
    {56, "Zaventa.ReagentBottle", 0xD6270227},
    {57, "Zaventa.ConeBottle", 0xD6270228},
    {58, "Zaventa.UShapeBottle", 0xD6270229},
    {59, "Zaventa.ContentBottle", 0xD627022A},
    {60, "Zaventa.Graduate", 0xD627022C},
    {61, "Zaventa.LongFunnel", 0xD627022D},
    {62, "Zaventa.Funnel", 0xD627022E},
    {63, "Zaventa.RoundFunnel", 0xD627022F},
    {64, "Zaventa.ApartFunnel", 0xD6270230},
    {65, "Zaventa.AcidicBuret", 0xD6270231},
    {66, "Zaventa.AlkalineBuret", 0xD6270232},
    {67, "Zaventa.Thermometer", 0xD6270233},
    {68, "Zaventa.QiPu", 0xD6270234},
    {69, "Zaventa.Balance", 0xD6270235},
    {70, "Zaventa.GasBottle", 0xD6270236},
    {71, "Zaventa.GlassCanal", 0xD6270237},
    {72, "Zaventa.DryCanal", 0xD6270238},
    {73, "Zaventa.CondenseCanal", 0xD6270239},
    {74, "Zaventa.HobEstrade", 0xD627023A},
    {75, "Zaventa.GlassPipe", 0xD6270250},
    {76, "Zaventa.RandGlassPipe", 0xD6270251},
    {77, "Zaventa.StreamCanal", 0xD6270252},
    {78, "Zaventa.Plug", 0xD6270253},
    {79, "Zaventa.GlassPlug", 0xD6270254},
    {80, "Zaventa.Burette", 0xD6270255},
    {81, "Zaventa.BurnTbs", 0xD6270256},
    {82, "Zaventa.Block", 0xD6270257},
    {83, "Zaventa.GlassStick", 0xD6270258},
    {84, "Zaventa.Asbestos", 0xD6270259},
    {85, "Zaventa.EvaporatingDish", 0xD627025A},
    {86, "Zaventa.DrugTbs", 0xD627025B},
    {87, "Zaventa.Blob", 0xD627025C},
    {88, "Zaventa.Flame", 0xD627025D},
    {89, "Zaventa.Tripod", 0xD627025E},
    {90, "Zaventa.Forceps", 0xD627025F},
    {91, "Zaventa.Poise", 0xD6270260},
    {92, "Zaventa.Clamp", 0xD6270261},
    {93, "Zaventa.RubberTube2", 0xD6270262},
    {94, "Zaventa.Bleb", 0xD6270263},
    {95, "Zaventa.Benzene", 0xD6270264},
    {96, "Zaventa.Key", 0xD6270265},
    {97, "Zaventa.Atom", 0xD6270266},
    {98, "Zaventa.Bridge", 0xD6270267},
    {99, "Zaventa.Solid", 0xD6270268},
    {100, "Zaventa.SpiritLamp", 0xD6270323},
    {101, "Zaventa.BuretteStand", 0xD627026A},
    {102, "Zaventa.TestTubeRack", 0xD627026B},
    {103, "Zaventa.PhyPlane", 0xD6270400},
    {104, "Zaventa.PhyTriABevel", 0xD6270401},
    {105, "Zaventa.PhyTwoBevel", 0xD6270402},
    {106, "Zaventa.PhyLitVehcile", 0xD6270403},
    {107, "Zaventa.PhyBlocks", 0xD6270404},
    {108, "Zaventa.PhyAirPump", 0xD6270405},
    {109, "Zaventa.PhySping", 0xD6270406},
    {110, "Zaventa.PhyEleField", 0xD6270407},
    {111, "Zaventa.PhyMagField", 0xD6270408},
    {112, "Zaventa.PhyForce", 0xD6270409},
    {113, "Zaventa.AmMeter", 0xD627040A},
    {114, "Zaventa.VMeter", 0xD627040B},
    {115, "Zaventa.GMeter", 0xD627040C},
    {116, "Zaventa.Pressure", 0xD627040D},
    {117, "Zaventa.UMagBar", 0xD627040E},
    {118, "Zaventa.TXMagnet", 0xD6270282},
    {119, "Zaventa.MagPtr", 0xD627040F},
    {120, "Zaventa.Lever", 0xD6270410},
    {121, "Zaventa.WoodenBar", 0xD6270411},
    {122, "Zaventa.Block", 0xD6270257},
    {123, "Zaventa.SmallBall", 0xD6270412},
    {124, "Zaventa.Conveyor", 0xD6270413},
    {125, "Zaventa.RoundTube", 0xD6270414},
    {126, "Zaventa.ConcaveTube", 0xD6270415},
    {127, "Zaventa.ArcSlope", 0xD6270416},
    {128, "Zaventa.SpringScale", 0xD6270417},
    {129, "Zaventa.HookWeight", 0xD6270418},
    {130, "Zaventa.IronCore", 0xD6270419},
    {131, "Zaventa.PhyLoop", 0xD627041A},
    {132, "Zaventa.PhyLoopA", 0xD627041B},
    {133, "Zaventa.Resistance", 0xD627041C},
    {134, "Zaventa.RheostatSym", 0xD627041D},
    {135, "Zaventa.Varistor", 0xD627041E},
    {136, "Zaventa.Ruler", 0xD627041F},
    {137, "Zaventa.HalfConcave", 0xD6270420},
    {138, "Zaventa.Concave", 0xD6270421},
    {139, "Zaventa.HalfConvex", 0xD6270422},
    {140, "Zaventa.Convex", 0xD6270423},
    {141, "Zaventa.Battery", 0xD6270424},
    {142, "Zaventa.Batteries", 0xD6270425},
    {143, "Zaventa.Wire", 0xD6270426},
    {144, "Zaventa.Capacitance", 0xD6270427},
    {145, "Zaventa.SwitchSym", 0xD6270428},
    {146, "Zaventa.BiSwitchSym", 0xD6270429},
    {147, "Zaventa.AmMeterSym", 0xD627042A},
    {148, "Zaventa.VMeterSym", 0xD627042B},
    {149, "Zaventa.DCMotorSym", 0xD627042C},
    {150, "Zaventa.ACMotorSym", 0xD627042D},
    {151, "Zaventa.BobSym", 0xD627042E},
    {152, "Zaventa.Eathing", 0xD627042F},
    {153, "Zaventa.Speaker", 0xD6270430},
    {154, "Zaventa.Electron", 0xD6270431},
    {155, "Zaventa.Proton", 0xD6270432},
    {156, "Zaventa.ConvexSym", 0xD6270433},
    {157, "Zaventa.ConcaveSym", 0xD6270434},
    {158, "Zaventa.Bob", 0xD6270435},
    {159, "Zaventa.Switch", 0xD6270436},
    {160, "Zaventa.Candle", 0xD6270437},
};

// Distinct addresses stand for the objects each row's create function makes.
char g_made[ZVD_TYPE_ENTRY_COUNT + 1];
// A create function that makes no object. Its result is an address used as a tag, N bytes into
// g_made, so it must not be dereferenced or deleted.
template <int N>
CZVDObjData* Make()
{
    // N runs from 1 to ZVD_TYPE_ENTRY_COUNT, which is why g_made has one byte more than there are
    // rows. Byte 0 is left without a function.
    return reinterpret_cast<CZVDObjData*>(&g_made[N]);
}

// Undoes Make: the function for row 28 returns g_made + 28, and the subtraction gives 28 again.
// The argument must come from Make; a null result has to be tested before it gets here.
int IndexOf(CZVDObjData* obj) { return static_cast<int>(reinterpret_cast<char*>(obj) - g_made); }

// The sequence deduced here runs from 0 to 159, and N + 1 turns it into the functions Make<1> to
// Make<160>, so that fns[i - 1] belongs to row i.
template <int... N>
void RegisterAll(std::integer_sequence<int, N...>)
{
    // Registering by name fills every row of that name, so later rows of a repeated
    // name (the block) end up with the later function; register in reverse so the
    // first row's function wins and the test can tell rows apart.
    ZVDCreateFn fns[] = {Make<N + 1>...};
    // Worked through for the block: at i = 122 both of its rows receive Make<122>, and at i = 82
    // both are overwritten with Make<82>. Counting upwards would leave 122 in both, and the
    // expected 82 in the lookup test would fail.
    for (int i = ZVD_TYPE_ENTRY_COUNT; i >= 1; --i) ZVDRegisterCreateFunction(kRows[i - 1].name, fns[i - 1]);
}

// Tests that need filled rows use this fixture. The functions are stored in the registry itself,
// not in the fixture object, so they stay in place after the suite has run.
class Registry : public ::testing::Test {
protected:
    // Runs once before the first test of the suite, which is enough because the tests of this
    // fixture only look rows up.
    static void SetUpTestSuite() { RegisterAll(std::make_integer_sequence<int, ZVD_TYPE_ENTRY_COUNT>()); }
};

// Checks the static contents of each row first, then that both lookups lead to that row's create
// function. The tag address returned tells which row's function ran.
TEST_F(Registry, EveryRowIsFoundByNameAndByClassId)
{
    // Without equal counts the loop below could pass while rows of the real table went unchecked.
    ASSERT_EQ(sizeof(kRows) / sizeof(kRows[0]), static_cast<size_t>(ZVD_TYPE_ENTRY_COUNT));
    // The table is indexed with the same numbers as kRows, from 1, so table[1] is the label.
    const ZVDTypeEntry* table = ZVDGetTypeTable();
    for (const Row& r : kRows) {
        SCOPED_TRACE(r.name);
        EXPECT_STREQ(table[r.index].TypeName, r.name);
        EXPECT_EQ(table[r.index].ClassId, ZVDClassId(r.data1));
        // The block is listed twice; both lookups stop at its first row.
        int expected = std::strcmp(r.name, "Zaventa.Block") == 0 ? 82 : r.index;
        // For row 122 the result is 82, since the search by name and the search by class id both
        // meet row 82 first and both rows hold its function.
        EXPECT_EQ(IndexOf(CreateObjectByStamp(r.name)), expected);
        EXPECT_EQ(IndexOf(CreateObjectByCLSID(ZVDClassId(r.data1))), expected);
    }
}

// Works on kRows alone. It says something about the real table because the test above compares the
// two row by row.
TEST_F(Registry, NamesAndClassIdsAreUniqueExceptTheBlock)
{
    std::set<std::string> names;
    std::set<uint32_t> ids;
    for (const Row& r : kRows) {
        names.insert(r.name);
        ids.insert(r.data1);
    }
    // 160 rows less the one repeated block. A second repeated name would lower this count to 158,
    // and a repeated class id would do the same to the next one.
    EXPECT_EQ(names.size(), 159u);
    EXPECT_EQ(ids.size(), 159u);
}

// The stored spelling is mixed case, so lower and upper case both have to be matched without
// regard to it.
TEST_F(Registry, NameLookupIgnoresCase)
{
    EXPECT_EQ(IndexOf(CreateObjectByStamp("zaventa.label")), 1);
    EXPECT_EQ(IndexOf(CreateObjectByStamp("ZAVENTA.LABEL")), 1);
    EXPECT_EQ(IndexOf(CreateObjectByStamp("ZAVENTA.TAI")), 39);
}

// A failed lookup is reported by a null pointer, for an empty or null name as well as for a name
// or class id that has no row.
TEST_F(Registry, UnknownNamesCreateNothing)
{
    EXPECT_EQ(CreateObjectByStamp(""), nullptr);
    EXPECT_EQ(CreateObjectByStamp(nullptr), nullptr);
    EXPECT_EQ(CreateObjectByStamp("Zaventa.Retort"), nullptr);
    // This spelling has no row of its own, so the lookup by name does not find the ellipse. The
    // next test shows the way that does.
    EXPECT_EQ(CreateObjectByStamp("Zaventa.Ellispe"), nullptr);
    EXPECT_EQ(CreateObjectByCLSID(GUID_NULL), nullptr);
    EXPECT_EQ(CreateObjectByCLSID(ZVDClassId(0xD6279999)), nullptr);
}

TEST_F(Registry, MisspelledEllipseComesThroughItsClassId)
{
    // An ellipse is saved with the stamp "Zaventa.Ellispe"; its class id is the ellipse row's.
    CLSID id;
    // The first group of the text is the data1 of row 28, and the remaining groups are the part
    // ZVDClassId supplies for the whole table.
    ASSERT_TRUE(GuidFromString("{D627021B-A8C7-11D6-85D4-00AA006CBFCC}", &id));
    EXPECT_EQ(IndexOf(CreateObjectByCLSID(id)), 28);
}

// Uses no fixture, so it may run before or after the rows are filled. It therefore sets the state
// it needs itself and puts back what it found.
TEST(RegistryUnregistered, RowWithoutFamilyCreatesNothing)
{
    // A fresh name lookup of a row whose family registered nothing yields none.
    const ZVDTypeEntry* e = ZVDFindTypeByStamp("Zaventa.Candle");
    ASSERT_NE(e, nullptr);
    // May be null if nothing has registered yet; restoring null is then the right outcome too.
    ZVDCreateFn saved = e->pfnCreate;
    // The row stays in the table, but its function is gone. Creation has to notice that and return
    // null instead of calling it.
    ZVDRegisterCreateFunction("Zaventa.Candle", nullptr);
    EXPECT_EQ(CreateObjectByStamp("Zaventa.Candle"), nullptr);
    // The registry is shared by the whole process, so a row left empty would break a later lookup
    // of the candle. The check above is an EXPECT, which lets a failure still get here.
    ZVDRegisterCreateFunction("Zaventa.Candle", saved);
}

// CopyTableRows is used for two row types, actions and properties. It returns the rows in a new
// array and their number through the last argument.
TEST(Tables, CommonRowsAndCopies)
{
    ZVDActionRow* actions = nullptr;
    // Starts at a value no copy can yield, so the check below shows that the call wrote the count.
    int count = -1;
    ASSERT_TRUE(CopyTableRows(g_ZVDCommonActions, &actions, &count));
    // The static table has a closing row at index 18. The copy holds indexes 0 to 17, so BeforeObj
    // is its last row.
    ASSERT_EQ(count, 18);
    EXPECT_STREQ(actions[0].Name, "Show");
    EXPECT_STREQ(actions[17].Name, "BeforeObj");
    EXPECT_STREQ(actions[6].Name, "PathAniStart");
    EXPECT_EQ(actions[6].ArgCount, 1);
    // An argument type is a set of flags: the kind of value combined with a mark that the argument
    // may be left out.
    EXPECT_EQ(actions[6].ArgTypes[0], ZVD_ARG_OPTIONAL | ZVD_ARG_STRING);
    EXPECT_EQ(actions[11].ArgCount, 2);
    // Slots from ArgCount onwards are zero; with two arguments the first unused slot is index 2.
    EXPECT_EQ(actions[11].ArgTypes[2], 0);
    EXPECT_STREQ(actions[5].Caption, "进入/退出反转");
    for (int i = 0; i < count; ++i) EXPECT_STRNE(actions[i].Name, "Dummy");
    // The copy belongs to the caller and is released with free, not with delete.
    free(actions);

    ZVDPropertyRow* props = nullptr;
    ASSERT_TRUE(CopyTableRows(g_ZVDCommonProperties, &props, &count));
    ASSERT_EQ(count, 7);
    EXPECT_STREQ(props[6].Name, "DragDropResult");
    EXPECT_EQ(props[6].Type, ZVD_PROP_NUMBER);
    free(props);

    // The closing row exists in the static table but is never handed out.
    EXPECT_STREQ(g_ZVDCommonActions[18].Name, "Dummy");
    EXPECT_STREQ(g_ZVDCommonActions[18].Caption, "用于填充，没有意义");
}

}  // namespace test_docmodel_registry
