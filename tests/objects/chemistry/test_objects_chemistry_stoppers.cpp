// The stoppers, the gas bottle and the U-tube: each outline from its keys and the
// rectangle's left and top edges, the glass stopper's whole sevenths, the stopper's
// translucent fill, and the U-tube's liquid level on screen when turned.
#include "objects/chemistry/ZVDGasBottles.h"
#include "objects/chemistry/ZVDStoppers.h"
#include "tests/objects/chemistry/chem_fixture.h"

namespace test_objects_chemistry_stoppers {

using namespace chemtest;

template <class Model, class Data>
Model* AddAt(ChemTest& t, const std::function<void(Data&)>& setup)
{
    auto* data = new Data;
    data->name = "塞子甲";
    setup(*data);
    return t.Add<Model>(data, 100, 50);
}

void ExpectEnd(const CZVDPlayMObject* m, LONG right, LONG bottom)
{
    EXPECT_EQ(m->m_rcCurrent.right, right);
    EXPECT_EQ(m->m_rcCurrent.bottom, bottom);
}

TEST_F(ChemTest, GlassStopperInWholeSevenths)
{
    auto* m = AddAt<CZVDPlayMGlassPlug, CZVDGlassPlug>(*this, [](CZVDGlassPlug& d) { d.PlugWidth = 70; });
    ExpectPoints(m->Points(),
                 {{0, {134, 54}}, {1, {119, 64}}, {2, {104, 104}}, {3, {174, 104}}, {4, {114, 114}}, {5, {164, 114}},
                  {6, {114, 94}}, {7, {164, 94}}, {8, {124, 144}}, {9, {154, 144}}},
                 "glass stopper 70");
    ExpectEnd(m, 178, 148);
    Redraw(m);
    EXPECT_TRUE(Ink(ctrl.Pixel(139, 54)));   // the knob's top
    EXPECT_TRUE(Ink(ctrl.Pixel(139, 64)));   // the handle's top
    EXPECT_TRUE(Ink(ctrl.Pixel(139, 104)));  // the line across the flange
    EXPECT_TRUE(Ink(ctrl.Pixel(139, 144)));  // the stem's foot
    EXPECT_EQ(ctrl.Pixel(139, 124), kWhite);

    m->GetData()->PlugWidth = 50;
    m->UpdateGeometry();
    ExpectPoints(m->Points(), {{0, {125, 54}}, {1, {115, 61}}, {2, {104, 89}}, {5, {146, 96}}, {8, {118, 117}}},
                 "glass stopper 50");
}

TEST_F(ChemTest, StopperFilledOverItsOutline)
{
    auto* m = AddAt<CZVDPlayMPlug, CZVDPlug>(*this, [](CZVDPlug& d) {
        d.PlugWidth = 60;
        d.PlugHeight = 40;
        d.LineColor = RGB(0, 0, 255);
    });
    ExpectPoints(m->Points(), {{0, {104, 54}}, {1, {164, 54}}, {2, {119, 94}}, {3, {149, 94}}}, "stopper");
    ExpectEnd(m, 168, 98);
    Redraw(m);
    // Blue at alpha 100 over white inside; the outline blue.
    EXPECT_EQ(ctrl.Pixel(134, 74), 0x9B9BFFu);
    EXPECT_EQ(ctrl.Pixel(134, 54) & 0xFFFF00u, 0u);
    EXPECT_EQ(ctrl.Pixel(134, 100), kWhite);
}

TEST_F(ChemTest, GasBottleRimNeckAndRoundedBody)
{
    auto* m = AddAt<CZVDPlayMGasBottle, CZVDGasBottle>(*this, [](CZVDGasBottle& d) {
        d.BottleWidth = 100;
        d.BottleHeight = 150;
    });
    ExpectPoints(m->Points(),
                 {{0, {124, 54}}, {1, {184, 54}}, {2, {124, 56}}, {3, {184, 56}}, {4, {104, 76}}, {5, {204, 76}},
                  {6, {104, 226}}, {7, {204, 226}}},
                 "gas bottle");
    ExpectEnd(m, 208, 230);
    Redraw(m);
    EXPECT_TRUE(Ink(ctrl.Pixel(124, 66)));  // the neck
    EXPECT_TRUE(Ink(ctrl.Pixel(184, 66)));
    EXPECT_TRUE(Ink(ctrl.Pixel(104, 150)));  // the body's sides and bottom
    EXPECT_TRUE(Ink(ctrl.Pixel(204, 150)));
    EXPECT_TRUE(Ink(ctrl.Pixel(154, 226)));
    EXPECT_EQ(ctrl.Pixel(104, 226), kWhite);  // rounded corners
    EXPECT_EQ(ctrl.Pixel(204, 76), kWhite);
    EXPECT_EQ(ctrl.Pixel(154, 150), kWhite);
}

TEST_F(ChemTest, UTubeLiquidLevelOnScreen)
{
    auto* m = AddWith<CZVDPlayMUShapeBottle, CZVDUShapeBottle>(100, 50, [](CZVDUShapeBottle& d) {
        d.BottleWidth = 100;
        d.InsideWidth = 60;
        d.BottleHeight = 120;
        d.ReagentHeight = 60;
    });
    ExpectPoints(m->Points(), {{0, {124, 54}}, {1, {184, 54}}, {2, {124, 174}}, {3, {184, 174}}, {4, {104, 54}}, {7, {204, 174}}},
                 "U-tube");
    ExpectEnd(m, 208, 228);
    Redraw(m);
    // Both arms and the bend up to y 164; nothing between the arms.
    EXPECT_TRUE(Liquid(ctrl.Pixel(114, 170)));
    EXPECT_TRUE(Liquid(ctrl.Pixel(194, 170)));
    EXPECT_TRUE(Liquid(ctrl.Pixel(154, 215)));
    EXPECT_EQ(ctrl.Pixel(114, 160), kWhite);
    EXPECT_EQ(ctrl.Pixel(154, 170), kWhite);

    // On its side about (154, 139): the right arm lies below the surface, the left above.
    m->m_pData->Rotate = 90;
    Redraw(m);
    EXPECT_TRUE(Liquid(ctrl.Pixel(200, 179)));
    EXPECT_EQ(ctrl.Pixel(200, 99), kWhite);
    EXPECT_FALSE(Liquid(ctrl.Pixel(75, 130)));  // in the bend, above and below the surface
    EXPECT_TRUE(Liquid(ctrl.Pixel(75, 145)));
}

}  // namespace test_objects_chemistry_stoppers
