// 3D text data: defaults, rows, every key through the file and back, keys a file leaves
// out, and the registry row.
#include <gtest/gtest.h>

#include <memory>

#include "docmodel/ObjTypeRegistry.h"
#include "objects/general/text3d/ZVD3DText.h"
#include "tests/docmodel/xml_fixture.h"

namespace test_objects_general_text3d_data {

// Checks a freshly built object field by field, then the two tables it hands out, then the ways
// the registry can create it. The expected numbers are what an object keeps when its file leaves a
// key out, so changing a default changes how such files look.
TEST(Text3DData, DefaultsAndTables)
{
    CZVD3DText d;
    EXPECT_STREQ(d.name, "3D文字");
    EXPECT_STREQ(d.Text, "3D文字");
    // A negative lfHeight asks for a character height of 100 units, while a positive one would
    // mean the cell height.
    EXPECT_EQ(d.LogFont.lfHeight, -100);
    EXPECT_EQ(d.LogFont.lfWeight, 400);
    EXPECT_EQ(d.LogFont.lfCharSet, 1);
    EXPECT_EQ(d.LogFont.lfOutPrecision, 4);
    EXPECT_EQ(d.LogFont.lfQuality, 4);
    EXPECT_EQ(d.LogFont.lfPitchAndFamily, 1);
    EXPECT_STREQ(d.LogFont.lfFaceName, "宋体");
    // Nonzero gives filled polygon glyphs and 0 gives line outlines; Extent below is the depth of
    // the glyphs.
    EXPECT_EQ(d.TextMode, 1u);
    EXPECT_FLOAT_EQ(d.Extent, 0.2f);
    EXPECT_FLOAT_EQ(d.InitPosition[0], -1.5f);
    EXPECT_FLOAT_EQ(d.InitPosition[2], -1.5f);
    EXPECT_FLOAT_EQ(d.InitPosition[3], 1);
    EXPECT_FLOAT_EQ(d.InitScale[1], 1);
    EXPECT_TRUE(d.Transparent);
    EXPECT_FLOAT_EQ(d.BGColor[3], 1);
    EXPECT_FLOAT_EQ(d.MatShininess, 80);
    EXPECT_FLOAT_EQ(d.Light0InitColor[1], 179 / 255.0f);
    EXPECT_FLOAT_EQ(d.Light0InitPosition[2], 1);
    // In OpenGL a cutoff of 180 means no cone, so light 1 shines in all directions until a
    // narrower angle is set. The W of 1 in its position makes it a positional light, which a spot
    // cone needs.
    EXPECT_FLOAT_EQ(d.Light1Cutoff, 180);
    EXPECT_FLOAT_EQ(d.Light1InitPosition[3], 1);
    EXPECT_FLOAT_EQ(d.Light1InitDirection[2], -1);
    EXPECT_FLOAT_EQ(d.Ambient[1], 252 / 255.0f);
    EXPECT_EQ(d.SimpleEventEnableMask, 0u);
    EXPECT_EQ(d.SimpleEventDefinedMask, 0u);

    ZVDActionRow* actions = nullptr;
    ZVDPropertyRow* properties = nullptr;
    int na = -1, np = -1;
    ASSERT_TRUE(d.GetActionTable(&actions, &na));
    ASSERT_TRUE(d.GetPropertyTable(&properties, &np));
    // The type's own row comes after the common ones, so it is read at na - 1. The count is
    // asserted because a wrong one would make that index meaningless.
    ASSERT_EQ(na, ZVD_COMMON_ACTION_COUNT + 1);
    ASSERT_EQ(np, ZVD_COMMON_PROPERTY_COUNT + 1);
    EXPECT_STREQ(actions[na - 1].Name, "SetText");
    EXPECT_STREQ(actions[na - 1].Caption, "更改显示文字");
    EXPECT_EQ(actions[na - 1].ArgCount, 1);
    EXPECT_EQ(actions[na - 1].ArgTypes[0], ZVD_ARG_STRING);
    EXPECT_STREQ(properties[np - 1].Name, "Text");
    EXPECT_STREQ(properties[np - 1].Caption, "文字内容");
    EXPECT_EQ(properties[np - 1].Type, ZVD_PROP_STRING);
    // The caller owns both tables and releases them with free, not delete.
    free(actions);
    free(properties);

    // Registration has to come before the lookups below.
    EXPECT_EQ(ZVDRegister3DTextTypes(), 1);
    // The lower-case stamp is deliberate: lookup by stamp ignores case.
    std::unique_ptr<CZVDObjData> byName(CreateObjectByStamp("zaventa.3dtext"));
    std::unique_ptr<CZVDObjData> byId(CreateObjectByCLSID(CLSID_ZVD3DText));
    EXPECT_NE(dynamic_cast<CZVD3DText*>(byName.get()), nullptr);
    EXPECT_NE(dynamic_cast<CZVD3DText*>(byId.get()), nullptr);
    ASSERT_NE(ZVDFindTypeByStamp("Zaventa.3DText"), nullptr);
    EXPECT_EQ(ZVDFindTypeByStamp("Zaventa.3DText")->TypeCode, 30);
    ZVDRegisterCreateFunction("Zaventa.3DText", nullptr);
}

// Sets fields to values unlike their defaults, saves them, checks the XML text, then loads it into
// a second object. The fractions are mostly exact in binary, so a difference after loading comes
// from the file format and not from decimal rounding.
TEST(Text3DData, EveryKeyTravelsInFileOrder)
{
    CZVD3DText d;
    d.Text = "立体";
    d.TextMode = 0;
    d.Extent = 0.75f;
    d.DeltaPosition[0] = 0.25f;
    d.DeltaPosition[3] = 2;
    d.InitScale[2] = 3;
    d.DeltaRotation[1] = 3;
    d.Transparent = 0;
    d.BGColor[0] = 0;
    // 0.5 * 255 = 127.5 is written as 128, so this one value does not come back unchanged.
    d.BGColor[1] = 0.5f;
    d.AniTexture = 7;
    d.DeltaMatEmission[2] = 0.125f;
    d.MatShininess = 20;
    d.Light0DeltaPosition[1] = -0.5f;
    d.EnableLight1 = 1;
    d.Light1InitColor[0] = 1;
    d.Light1DeltaColor[1] = 0.0625f;
    d.Light1DeltaDirection[0] = 0.5f;
    d.Ambient[3] = 0.5f;
    // Not in the file.
    d.Light1Cutoff = 45;
    d.Light0DeltaColor[0] = 1;

    IXMLDOMDocumentPtr doc = xmltest::Parse("<ZaventaObj/>");
    IXMLDOMElementPtr root = xmltest::Root(doc);
    EXPECT_FALSE(d.SaveXML(nullptr));
    ASSERT_TRUE(d.SaveXML(root));
    EXPECT_EQ(xmltest::Attr(root, "Stamp"), "Zaventa.3DText");
    EXPECT_EQ(xmltest::Attr(root, "CLSID"), "{D6270200-A8C7-11D6-85D4-00AA006CBFCC}");
    // The own keys follow the header in this order, the header's LogFont reused.
    const char* order[] = {"TextMode", "Extent", "InitPosition", "DeltaPosition", "InitScale", "DeltaScale",
                           "InitRotation", "DeltaRotation", "Transparent", "BGColor", "AniTexture",
                           "InitMatEmission", "DeltaMatEmission", "MatShininess", "Light0InitColor",
                           "Light0DeltaPosition", "EnableLight1", "Light1InitColor", "Light1DeltaColor",
                           "Light1InitDirection", "Light1DeltaDirection", "Ambient"};
    const std::string xml = xmltest::Xml(root);
    size_t at = 0;
    for (const char* key : order) {
        // Each search starts at the previous hit, so a key that stands only earlier in the text is
        // not found and the order is enforced.
        const size_t found = xml.find(std::string("<") + key, at);
        ASSERT_NE(found, std::string::npos) << key;
        at = found;
    }
    // The first and last hits coincide only when there is no second LogFont.
    EXPECT_EQ(xml.find("<LogFont"), xml.rfind("<LogFont"));
    EXPECT_NE(xml.find("<BGColor Red=\"0\" Green=\"128\" Blue=\"255\" Alpha=\"255\""), std::string::npos) << xml;
    EXPECT_EQ(xml.find("Cutoff"), std::string::npos);

    // A new object starts from defaults, so a changed value here must have been read from the XML.
    CZVD3DText back;
    ASSERT_TRUE(back.LoadXML(root));
    EXPECT_STREQ(back.Text, "立体");
    EXPECT_EQ(back.TextMode, 0u);
    EXPECT_FLOAT_EQ(back.Extent, 0.75f);
    EXPECT_FLOAT_EQ(back.DeltaPosition[0], 0.25f);
    EXPECT_FLOAT_EQ(back.DeltaPosition[3], 2);
    EXPECT_FLOAT_EQ(back.InitScale[2], 3);
    EXPECT_FLOAT_EQ(back.DeltaRotation[1], 3);
    EXPECT_FALSE(back.Transparent);
    EXPECT_FLOAT_EQ(back.BGColor[0], 0);
    // Loading divides the stored byte by 255, giving about 0.502 instead of 0.5.
    EXPECT_FLOAT_EQ(back.BGColor[1], 128 / 255.0f);
    EXPECT_FLOAT_EQ(back.BGColor[2], 1);
    EXPECT_EQ(back.AniTexture, 7);
    EXPECT_FLOAT_EQ(back.DeltaMatEmission[2], 0.125f);
    EXPECT_FLOAT_EQ(back.MatShininess, 20);
    EXPECT_FLOAT_EQ(back.Light0DeltaPosition[1], -0.5f);
    EXPECT_TRUE(back.EnableLight1);
    EXPECT_FLOAT_EQ(back.Light1InitColor[0], 1);
    // The colour steps do not go through bytes: 0.0625 would have become 16 / 255, about 0.0627.
    EXPECT_FLOAT_EQ(back.Light1DeltaColor[1], 0.0625f);
    EXPECT_FLOAT_EQ(back.Light1DeltaDirection[0], 0.5f);
    EXPECT_FLOAT_EQ(back.Ambient[3], 0.5f);
    // This and the next line expect the defaults 180 and 0, not the 45 and 1 set before saving.
    EXPECT_FLOAT_EQ(back.Light1Cutoff, 180);
    EXPECT_FLOAT_EQ(back.Light0DeltaColor[0], 0);

    // A file without the own keys keeps every default.
    IXMLDOMDocumentPtr bare = xmltest::Parse("<ZaventaObj><Text>x</Text></ZaventaObj>");
    // Another new object is needed, since back already holds loaded values that would hide a lost
    // default.
    CZVD3DText fresh;
    ASSERT_TRUE(fresh.LoadXML(xmltest::Root(bare)));
    EXPECT_FLOAT_EQ(fresh.Extent, 0.2f);
    EXPECT_FLOAT_EQ(fresh.MatShininess, 80);
    EXPECT_FLOAT_EQ(fresh.InitPosition[0], -1.5f);
    EXPECT_FLOAT_EQ(fresh.BGColor[1], 1);
    EXPECT_TRUE(fresh.Transparent);
}

}  // namespace test_objects_general_text3d_data
