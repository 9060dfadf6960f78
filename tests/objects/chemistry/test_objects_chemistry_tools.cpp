// The forceps, the spoons and the evaporating dish: each outline from its keys and the
// rectangle's left and top edges, and the fills at chosen pixels.
#include <cstdlib>

#include "objects/chemistry/ZVDBalance.h"
#include "objects/chemistry/ZVDTools.h"
#include "tests/objects/chemistry/chem_fixture.h"

namespace test_objects_chemistry_tools {

using namespace chemtest;

struct ToolTest : ChemTest {
    template <class Model, class Data>
    Model* AddTool(const std::function<void(Data&)>& setup)
    {
        auto* data = new Data;
        data->name = "工具";
        data->LineColor = RGB(0, 0, 255);
        setup(*data);
        return Add<Model>(data, 100, 50);
    }
    void ExpectEnd(const CZVDPlayMObject* m, LONG right, LONG bottom)
    {
        EXPECT_EQ(m->m_rcCurrent.right, right);
        EXPECT_EQ(m->m_rcCurrent.bottom, bottom);
    }
};

// Blue at alpha 100 and 150 over white.
constexpr uint32_t kBlue100 = 0x9B9BFF, kBlue150 = 0x6969FF;

bool Near(uint32_t got, uint32_t want)
{
    for (int shift = 0; shift < 24; shift += 8)
        if (std::abs(static_cast<int>((got >> shift) & 0xFF) - static_cast<int>((want >> shift) & 0xFF)) > 2) return false;
    return true;
}

TEST_F(ToolTest, ForcepsHingeArmsAndTips)
{
    auto* m = AddTool<CZVDPlayMForceps, CZVDForceps>([](CZVDForceps& d) {
        d.ForcepsWidth = 20;
        d.ForcepsHeight = 100;
    });
    ExpectPoints(m->Points(), {{0, {104, 54}}, {1, {134, 69}}, {2, {109, 149}}, {3, {109, 229}}, {4, {104, 329}}}, "forceps");
    ExpectEnd(m, 138, 333);
    Redraw(m);
    EXPECT_TRUE(Near(ctrl.Pixel(119, 62), kBlue100));   // the hinge
    EXPECT_TRUE(Near(ctrl.Pixel(119, 149 + 20), kBlue100));  // the narrow part
    EXPECT_TRUE(Near(ctrl.Pixel(119, 300), kBlue100));  // the tips
    EXPECT_EQ(ctrl.Pixel(100, 200), kWhite);
}

TEST_F(ToolTest, MedicineSpoonRimBowlAndHandle)
{
    auto* m = AddTool<CZVDPlayMDrugTbs, CZVDDrugTbs>([](CZVDDrugTbs& d) { d.TbsHeight = 10; });
    ExpectPoints(m->Points(), {{0, {104, 54}}, {1, {204, 64}}, {2, {504, 74}}}, "spoon");
    ExpectEnd(m, 508, 98);
    Redraw(m);
    EXPECT_TRUE(Near(ctrl.Pixel(154, 80), kBlue100));  // the bowl below the rim
    EXPECT_TRUE(Near(ctrl.Pixel(300, 69), kBlue100));  // the handle
    EXPECT_EQ(ctrl.Pixel(154, 60), kWhite);            // the far half of the rim is not filled
    EXPECT_EQ(ctrl.Pixel(154, 54) & 0xFFFF00u, 0u);    // its outline
}

TEST_F(ToolTest, CombustionSpoonRodOnTheCupsRim)
{
    auto* m = AddTool<CZVDPlayMBurnTbs, CZVDBurnTbs>([](CZVDBurnTbs& d) {
        d.TbsWidth = 8;
        d.TbsHeight = 100;
    });
    ExpectPoints(m->Points(), {{0, {104, 54}}, {1, {112, 154}}}, "combustion spoon");
    ExpectEnd(m, 188, 198);
    Redraw(m);
    EXPECT_TRUE(Near(ctrl.Pixel(108, 100), kBlue150));  // the filled rod
    EXPECT_EQ(ctrl.Pixel(144, 170), kWhite);            // the cup is outlined only
    EXPECT_EQ(ctrl.Pixel(144, 194) & 0xFFFF00u, 0u);    // its bottom
    EXPECT_EQ(ctrl.Pixel(144, 154) & 0xFFFF00u, 0u);    // the line across its top
}

TEST_F(ToolTest, EvaporatingDishBowlAndLip)
{
    auto* m = AddTool<CZVDPlayMEvaporatingDish, CZVDEvaporatingDish>([](CZVDEvaporatingDish& d) { d.DishWidth = 100; });
    EXPECT_NEAR(m->LipAngle(), 82.0928, 0.001);
    ExpectPoints(m->Points(), {{0, {104, 54}}, {1, {104, 29}}, {2, {109, 79}}}, "dish");
    ExpectEnd(m, 208, 108);
    Redraw(m);
    EXPECT_TRUE(Near(ctrl.Pixel(154, 90), kBlue100));  // the bowl
    EXPECT_EQ(ctrl.Pixel(154, 60), kWhite);            // above the rim's near half
    EXPECT_EQ(ctrl.Pixel(154, 54) & 0xFFFF00u, 0u);    // the rim's far half
    EXPECT_EQ(ctrl.Pixel(154, 110), kWhite);
}

TEST_F(ToolTest, BalancePansFollowTheBeamsTilt)
{
    auto* m = AddTool<CZVDPlayMBalance, CZVDBalance>([](CZVDBalance& d) {
        d.LineColor = RGB(0, 0, 0);
        d.CursorPos = 0;
    });
    // The rectangle stays the base's.
    EXPECT_EQ(m->m_rcCurrent.right, 110);
    EXPECT_EQ(m->m_rcCurrent.bottom, 60);
    EXPECT_EQ(m->GetDrawFlags() & ZVD_DRAW_NEEDS_BENEATH, ZVD_DRAW_NEEDS_BENEATH);
    Redraw(m);
    const uint32_t body = 0x7B7BC0;
    EXPECT_TRUE(Ink(ctrl.Pixel(160, 110)));  // the left plate's top (100, 110, 120, 20)
    EXPECT_TRUE(Ink(ctrl.Pixel(370, 110)));  // the right plate's
    EXPECT_EQ(ctrl.Pixel(160, 120), kWhite);  // the plate is white
    EXPECT_EQ(ctrl.Pixel(260, 280), body);    // the stand's foot
    EXPECT_EQ(ctrl.Pixel(192, 213), body);    // the rider (187, 203, 10, 20)
    EXPECT_EQ(ctrl.Pixel(160, 92), kWhite);
    EXPECT_EQ(ctrl.Pixel(370, 128), kWhite);

    // Tilted by 10 degrees: the left pan up and the right one down by about 18 units; the
    // rider moves along the bar.
    m->GetData()->BarAngle = 10;
    m->GetData()->CursorPos = 100;
    Redraw(m);
    EXPECT_TRUE(Ink(ctrl.Pixel(160, 92)));
    EXPECT_TRUE(Ink(ctrl.Pixel(370, 128)));
    EXPECT_NE(ctrl.Pixel(192, 213), body);

    m->m_pData->ScaleX = 0.5;
    m->m_pData->ScaleY = 2;
    EXPECT_EQ(m->PivotOffset().x, 84);
    EXPECT_EQ(m->PivotOffset().y, 196);
    m->ExecuteMethod("Hide", nullptr);
    EXPECT_EQ(m->Draw(0, 0), 0);
}

TEST_F(ToolTest, WeightKnobNeckAndBlock)
{
    auto* m = AddTool<CZVDPlayMPoise, CZVDPoise>([](CZVDPoise& d) { d.PoiseWidth = 40; });
    ExpectPoints(m->Points(), {{0, {164, 54}}, {1, {184, 128}}, {2, {104, 188}}, {3, {304, 388}}}, "weight");
    ExpectEnd(m, 308, 392);
    Redraw(m);
    EXPECT_TRUE(Near(ctrl.Pixel(204, 94), kBlue100));   // inside the knob's ring
    EXPECT_TRUE(Near(ctrl.Pixel(204, 160), kBlue100));  // the neck
    EXPECT_TRUE(Near(ctrl.Pixel(200, 300), kBlue100));  // the block
    EXPECT_EQ(ctrl.Pixel(150, 160), kWhite);
}

}  // namespace test_objects_chemistry_tools
