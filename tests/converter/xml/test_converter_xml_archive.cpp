// The converter's revision of the archive: where it differs from the player's (empty
// strings, string lists rewritten in place, BOOL results, rectangles kept as loaded),
// its extra arrays, and the values it writes for a work file.
#include <gtest/gtest.h>

#include <stdexcept>

#include "converter/xml/XMLSerializers.h"
#include "tests/docmodel/xml_fixture.h"

namespace test_converter_xml_archive {

using xmltest::Parse;
using xmltest::Root;
using xmltest::Xml;

BOOL CountItem(conv::CXMLArchive& ar, IXMLDOMElement*, void* data)
{
    int v = 0;
    ar.ReadInt("V", v, TRUE);
    *static_cast<int*>(data) += v;
    return TRUE;
}

BOOL Failing(conv::CXMLArchive&, IXMLDOMElement*, void*) { throw std::runtime_error("callback failure"); }

TEST(ConvXMLArchive, EmptyStringKeepsTheElementContent)
{
    IXMLDOMDocumentPtr doc = Parse("<r><Old>text</Old></r>");
    conv::CXMLArchive ar;
    ar.SetStoringNode(Root(doc));
    EXPECT_TRUE(ar.WriteString("Old", ""));
    EXPECT_TRUE(ar.WriteString("New", ""));
    EXPECT_EQ(Xml(Root(doc)), "<r><Old>text</Old><New/></r>");
    EXPECT_TRUE(ar.WriteString("Old", "v"));
    EXPECT_TRUE(ar.WriteString("A", "", TRUE));
    EXPECT_EQ(Xml(Root(doc)), "<r A=\"\"><Old>v</Old><New/></r>");
}

TEST(ConvXMLArchive, StringListRewrittenInPlace)
{
    IXMLDOMDocumentPtr doc = Parse(
        "<r><L><ELEMENT0>a</ELEMENT0><ELEMENT1>b</ELEMENT1><ELEMENT2>c</ELEMENT2></L><After/></r>");
    conv::CXMLArchive ar;
    ar.SetStoringNode(Root(doc));
    CStringArray two;
    two.Add("x");
    two.Add("y");
    IXMLDOMElementPtr list = ar.WriteStringArray("L", two);
    ASSERT_TRUE(list);
    EXPECT_EQ(Xml(Root(doc)),
              "<r><L><ELEMENT0>x</ELEMENT0><ELEMENT1>y</ELEMENT1><ELEMENT2>c</ELEMENT2></L><After/></r>");
    ar.WriteStringArray("M", two);
    EXPECT_EQ(Xml(ar.GetNode()->selectSingleNode(_bstr_t("M"))), "<M><ELEMENT0>x</ELEMENT0><ELEMENT1>y</ELEMENT1></M>");

    conv::CXMLArchive in;
    in.SetLoadingNode(Root(doc));
    CStringArray back;
    EXPECT_TRUE(in.ReadStringArray("L", back));
    EXPECT_EQ(back.GetSize(), 3);
}

TEST(ConvXMLArchive, ReadNextElementReportsTheCallback)
{
    IXMLDOMDocumentPtr doc = Parse("<r><I V=\"1\"/><x/><I V=\"2\"/><I V=\"4\"/></r>");
    conv::CXMLArchive ar;
    ar.SetLoadingNode(Root(doc));
    ASSERT_EQ(ar.SelectElements("I"), 3);
    int sum = 0;
    EXPECT_TRUE(ar.ReadNextElement(&sum, CountItem));
    EXPECT_TRUE(ar.ReadNextElement(&sum, CountItem));
    EXPECT_TRUE(ar.ReadNextElement(&sum, CountItem));
    EXPECT_FALSE(ar.ReadNextElement(&sum, CountItem));
    EXPECT_EQ(sum, 7);

    ASSERT_EQ(ar.SelectElements("I"), 3);
    EXPECT_FALSE(ar.ReadNextElement(&sum, Failing));
    EXPECT_FALSE(ar.ReadNextElement(nullptr, CountItem));
    EXPECT_FALSE(ar.ReadNextElement(&sum, nullptr));

    conv::CXMLArchive none;
    none.SetLoadingNode(Root(doc));
    EXPECT_THROW(none.ReadNextElement(&sum, CountItem), _com_error);
}

TEST(ConvXMLArchive, RectangleKeptAsLoaded)
{
    IXMLDOMDocumentPtr doc = Parse("<r><T Top=\"10\" Left=\"50\" Right=\"20\" Bottom=\"5\"/></r>");
    conv::CXMLArchive ar;
    ar.SetLoadingNode(Root(doc));
    RECT rc = {};
    ASSERT_TRUE(ar.SerializeElement("T", &rc, conv::SerializeRect));
    EXPECT_EQ(rc.left, 50);
    EXPECT_EQ(rc.top, 10);
    EXPECT_EQ(rc.right, 20);
    EXPECT_EQ(rc.bottom, 5);
}

TEST(ConvXMLArchive, WorkFileValues)
{
    xmltest::ScopedTZ tz("CST-8");
    IXMLDOMDocumentPtr doc = Parse("<r/>");
    conv::CXMLArchive ar;
    ar.SetStoringNode(Root(doc));
    ar.WriteString("name", "\xB6\xD4\xCF\xF3", TRUE);  // 对象
    ar.WriteInt("InitActive", 0);
    ar.WriteUInt("StayTime", 4294967295u);
    ar.WriteULong("SimpleEventMap", 0x41);
    ar.WriteDouble("Rotate", 0.0);
    ar.WriteDouble("ScaleX", 1.0);
    ar.WriteTime("CreateTime", CTime(2003, 5, 17, 8, 30, 0));
    RECT rc = {1, 2, 3, 4};
    ar.WriteRect("Location", rc);
    POINT pt = {5, 6};
    ar.WritePoint("P", pt, TRUE);
    conv::tagEffectParam effect;
    effect.MainType = 2;
    effect.Speed = 1;
    ar.SerializeElement("EnterEffectParam", &effect, conv::SerializeTransition);
    conv::tagCustomEventInfo ev;
    ev.ScriptAction.Description = "A";
    ev.VariableAction.Description = "B";
    ar.SerializeElement("CustomEvent", &ev, conv::SerializeCustomEvent);
    EXPECT_EQ(xmltest::Attr(Root(doc), "name"), "\xB6\xD4\xCF\xF3");
    Root(doc)->removeAttribute(_bstr_t("name"));
    EXPECT_EQ(Xml(Root(doc)),
              "<r P_X=\"5\" P_Y=\"6\"><InitActive>0</InitActive>"
              "<StayTime>4294967295</StayTime><SimpleEventMap>65</SimpleEventMap><Rotate>0.</Rotate>"
              "<ScaleX>1.</ScaleX><CreateTime>2003-05-17T08:30:00+08:00</CreateTime>"
              "<Location Top=\"2\" Left=\"1\" Right=\"3\" Bottom=\"4\"/>"
              "<EnterEffectParam><MainType>2</MainType><SubType>0</SubType><Speed>1</Speed></EnterEffectParam>"
              "<CustomEvent><Enable>0</Enable><DefineEvent>0</DefineEvent><DefineAction>0</DefineAction>"
              "<Action><Description>B</Description><Script/><VisualControl/><Name/><Express/></Action>"
              "</CustomEvent></r>");
}

TEST(ConvXMLArchive, DWordAndByteArrays)
{
    IXMLDOMDocumentPtr doc = Parse("<r/>");
    conv::CXMLArchive out;
    out.SetStoringNode(Root(doc));
    CDWordArray dw;
    dw.Add(4294967295u);
    dw.Add(7);
    CByteArray bytes;
    bytes.Add(255);
    EXPECT_TRUE(out.WriteDWordArray("D", dw));
    EXPECT_TRUE(out.WriteByteArray("B", bytes));
    EXPECT_EQ(Xml(Root(doc)),
              "<r><D><ELEMENT0>4294967295</ELEMENT0><ELEMENT1>7</ELEMENT1></D><B><ELEMENT0>255</ELEMENT0></B></r>");
    conv::CXMLArchive in;
    in.SetLoadingNode(Root(doc));
    CDWordArray dw2;
    CByteArray b2;
    EXPECT_TRUE(in.ReadDWordArray("D", dw2));
    EXPECT_TRUE(in.ReadByteArray("B", b2));
    ASSERT_EQ(dw2.GetSize(), 2);
    EXPECT_EQ(dw2[0], 4294967295u);
    ASSERT_EQ(b2.GetSize(), 1);
    EXPECT_EQ(b2[0], 255);
}

}  // namespace test_converter_xml_archive
