// The common object header: what a save writes (and removes), what a load accepts,
// and a full round trip.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "docmodel/ZVDObjData.h"
#include "xml_fixture.h"

namespace test_docmodel_objdata {

using xmltest::Attr;
using xmltest::Parse;
using xmltest::Root;
using xmltest::Xml;

// Collects the tag names of the direct element children in document order, skipping text and other
// node kinds. Attributes and deeper elements do not appear, so comparing the result with a full
// list checks the order and the absence of extra keys at the top level only.
std::vector<std::string> ChildNames(IXMLDOMElement* element)
{
    std::vector<std::string> names;
    IXMLDOMNodeListPtr children = element->GetchildNodes();
    for (long i = 0; i < children->Getlength(); ++i) {
        IXMLDOMNodePtr child = children->Getitem(i);
        // push_back builds its own std::string from the characters within this statement, so names
        // does not depend on the string GetnodeName returned.
        if (child->GetnodeType() == NODE_ELEMENT) names.push_back(static_cast<const char*>(child->GetnodeName()));
    }
    return names;
}

// The name is set, yet it is missing from the expected child list because it is written as an
// attribute of the root. The five listed elements are written even while their values are at the
// defaults.
TEST(ObjData, ConstructedObjectSavesOnlyTheAlwaysWrittenKeys)
{
    auto doc = Parse("<ZaventaObj/>");
    CZVDObjData obj;
    obj.name = "对象1";
    ASSERT_TRUE(obj.SaveXML(Root(doc)));
    EXPECT_EQ(ChildNames(Root(doc)), (std::vector<std::string>{"Location", "ScrollInfo", "Rotate", "ScaleX", "ScaleY"}));
    EXPECT_EQ(Attr(Root(doc), "name"), "对象1");
    // A whole double is written with its point but no digit after it, so 1.0 becomes "1." and the
    // match has to be on that exact text.
    EXPECT_NE(Xml(Root(doc)).find("<ScaleX>1.</ScaleX>"), std::string::npos) << Xml(Root(doc));
}

// Both saves go to the same root element. The second one can only pass by deleting what the first
// one wrote, since a save that merely skipped default values would leave the old elements
// standing.
TEST(ObjData, ResaveRemovesValuesBackAtTheirDefaults)
{
    auto doc = Parse("<ZaventaObj/>");
    CZVDObjData obj;
    obj.InitActive = 0;
    obj.DragEnable = 1;
    obj.Text = "文字";
    obj.LogFont.lfWeight = 700;
    obj.MaterialSource.Add("a.bmp");
    obj.ScrollBlock.Max = 50;
    ASSERT_TRUE(obj.SaveXML(Root(doc)));
    std::string saved = Xml(Root(doc));
    for (const char* key : {"<InitActive>0</InitActive>", "<DragEnable>1</DragEnable>", "<Text>文字</Text>", "<LogFont>",
                            "<MaterialSource>", "<Max>50</Max>"})
        EXPECT_NE(saved.find(key), std::string::npos) << key << " in " << saved;

    CZVDObjData plain;
    ASSERT_TRUE(plain.SaveXML(Root(doc)));
    EXPECT_EQ(ChildNames(Root(doc)), (std::vector<std::string>{"Location", "ScrollInfo", "Rotate", "ScaleX", "ScaleY"}));
    // ChildNames sees only the top level, and ScrollInfo stays in the document, so a stale Max
    // deeper down would pass the check above. Searching the whole text rules that out.
    EXPECT_EQ(Xml(Root(doc)).find("Max"), std::string::npos);
}

TEST(ObjData, LoadRulesOfTheHeader)
{
    // The sides are given swapped on purpose: Left 30 with Right 10 and Top 40 with Bottom 20 must
    // load as left 10, right 30, top 20, bottom 40. The name is given twice, and the attribute
    // wins over the child element.
    auto doc = Parse(
        "<ZaventaObj name=\"attr\"><name>child</name>"
        "<Location Top=\"40\" Left=\"30\" Right=\"10\" Bottom=\"20\"/>"
        "<InitActive>0</InitActive><AniPathBeginAtEnter>7</AniPathBeginAtEnter></ZaventaObj>");
    CZVDObjData obj;
    ASSERT_TRUE(obj.LoadXML(Root(doc)));
    EXPECT_STREQ(obj.name, "attr");
    EXPECT_EQ(obj.Location.left, 10);
    EXPECT_EQ(obj.Location.top, 20);
    EXPECT_EQ(obj.Location.right, 30);
    EXPECT_EQ(obj.Location.bottom, 40);
    EXPECT_EQ(obj.InitActive, 0);
    // The number is kept as read and not reduced to 0 or 1.
    EXPECT_EQ(obj.AniPathBeginAtEnter, 7);
    // Missing doubles are 0.0, not the constructor's 1.0.
    EXPECT_EQ(obj.ScaleX, 0.0);
    EXPECT_EQ(obj.ScaleY, 0.0);

    // With no name attribute, the child element supplies the name.
    auto onlyChild = Parse("<ZaventaObj><name>child</name></ZaventaObj>");
    CZVDObjData second;
    second.LoadXML(Root(onlyChild));
    EXPECT_STREQ(second.name, "child");
    EXPECT_FALSE(second.LoadXML(nullptr));
}

// Seq picks both the slot and the mask bit, and only 0 to 31 are accepted. Here 6 gives 0x40 and
// 31 gives 0x80000000, together 0x80000040; the entries with 32, -1 or no Seq leave no bit behind,
// and the load still succeeds.
TEST(ObjData, SimpleEventsBySeq)
{
    auto doc = Parse(
        "<ZaventaObj>"
        "<SimpleEvent Seq=\"6\"><Script>first</Script></SimpleEvent>"
        "<SimpleEvent Seq=\"6\"><Script>second</Script></SimpleEvent>"
        "<SimpleEvent Seq=\"32\"><Script>too high</Script></SimpleEvent>"
        "<SimpleEvent Seq=\"-1\"><Script>negative</Script></SimpleEvent>"
        "<SimpleEvent><Script>no seq</Script></SimpleEvent>"
        "<SimpleEvent Seq=\"31\"><Script>last slot</Script></SimpleEvent>"
        "</ZaventaObj>");
    CZVDObjData obj;
    ASSERT_TRUE(obj.LoadXML(Root(doc)));
    EXPECT_EQ(obj.SimpleEventDefinedMask, 0x80000040u);
    // The elements say nothing about being enabled, so an event that is defined without such a
    // mark loads as enabled.
    EXPECT_EQ(obj.SimpleEventEnableMask, 0x80000040u);
    // When a Seq is repeated, the later element replaces the earlier one.
    EXPECT_STREQ(obj.SimpleEvents[6].Script, "second");
    EXPECT_STREQ(obj.SimpleEvents[31].Script, "last slot");
    // A missing Seq must not be taken as 0, which would put "no seq" in this slot.
    EXPECT_STREQ(obj.SimpleEvents[0].Script, "");
}

TEST(ObjData, FullRoundTrip)
{
    CZVDObjData a;
    a.name = "甲";
    a.Location = {1, 2, 300, 400};
    a.StartTime = 1500;
    a.StayTime = 4000;
    a.Rotate = 33.5;
    a.ScaleX = 0.5;
    a.ScaleY = 2.0;
    a.DragEnable = 1;
    a.SnapToTarget = 1;
    a.Scrollable = 1;
    a.ScrollName = "滚动条1";
    a.ScrollBlock = {0, -5, 500, 20, 2, 7, 0};
    a.DefaultMtNum = 2;
    // The semicolon belongs to the path. This must come back as one entry, which the size of 2
    // checked after loading confirms.
    a.MaterialSource.Add("OLEBase://lib.zvb;pic\\a.bmp");
    a.MaterialSource.Add("b.png");
    a.ObjectGroup = 3;
    // The top bit is set, so the value exceeds the signed 32-bit maximum and would expose a save
    // or load that goes through a signed number with clamping.
    a.TextColor = 0x80102030;
    a.AniPathObject = "路径1";
    a.AniPathLoop = 2;
    a.AniPathTime = 3000;
    a.AniPathMode = 1;
    a.StartPathAt = 4;
    RECT t1 = {10, 10, 20, 20}, t2 = {30, 30, 60, 50};
    a.TargetRects.AddTail(t1);
    a.TargetRects.AddTail(t2);
    // 0x401 is bits 0 and 10, matching the two SimpleEvents slots filled below.
    a.SimpleEventDefinedMask = a.SimpleEventEnableMask = 0x401;
    a.SimpleEvents[0].Script = "ExecSysMethod(\"Play\")";
    a.SimpleEvents[10].Description = "右键";
    tagKeyEventInfo key;
    key.VisualKey = 65;
    key.Enable = 1;
    key.Defined = 1;
    key.Action.Script = "x = 1";
    a.KeyEvents.AddTail(key);
    tagCustomEventInfo custom;
    // Bits 0 and 16 are set, so cutting the value to 16 bits or to a plain flag would show.
    custom.Enable = 0x10001;
    custom.DefineAction = 1;
    custom.DefineEvent = 1;
    custom.VariableAction.Express = "x > 0";
    custom.ScriptAction.Script = "y = 2";
    a.CustomEvents.AddTail(custom);

    auto doc = Parse("<ZaventaObj/>");
    ASSERT_TRUE(a.SaveXML(Root(doc)));
    CZVDObjData b;
    ASSERT_TRUE(b.LoadXML(Root(doc)));

    EXPECT_STREQ(b.name, a.name);
    // RECT is four LONGs without padding, so comparing bytes is the same as comparing fields.
    EXPECT_EQ(std::memcmp(&b.Location, &a.Location, sizeof(RECT)), 0);
    EXPECT_EQ(b.StartTime, 1500u);
    EXPECT_EQ(b.StayTime, 4000u);
    EXPECT_EQ(b.Rotate, 33.5);
    EXPECT_EQ(b.ScaleX, 0.5);
    EXPECT_EQ(b.ScaleY, 2.0);
    EXPECT_EQ(b.DragEnable, 1);
    EXPECT_EQ(b.SnapToTarget, 1);
    EXPECT_EQ(b.Scrollable, 1);
    EXPECT_STREQ(b.ScrollName.GetString(), a.ScrollName.GetString());
    EXPECT_EQ(b.ScrollBlock.Min, -5);
    EXPECT_EQ(b.ScrollBlock.Max, 500);
    EXPECT_EQ(b.ScrollBlock.Page, 20);
    EXPECT_EQ(b.ScrollBlock.Line, 2);
    EXPECT_EQ(b.ScrollBlock.Pos, 7);
    EXPECT_EQ(b.ScrollBlock.AutoInit, 0);
    EXPECT_EQ(b.DefaultMtNum, 2);
    ASSERT_EQ(b.MaterialSource.GetSize(), 2);
    EXPECT_STREQ(b.MaterialSource[0], a.MaterialSource[0]);
    EXPECT_EQ(b.ObjectGroup, 3);
    EXPECT_EQ(b.TextColor, 0x80102030u);
    EXPECT_STREQ(b.AniPathObject.GetString(), "路径1");
    EXPECT_EQ(b.AniPathLoop, 2);
    EXPECT_EQ(b.AniPathTime, 3000u);
    EXPECT_EQ(b.AniPathMode, 1u);
    EXPECT_EQ(b.StartPathAt, 4);
    ASSERT_EQ(b.TargetRects.GetCount(), 2);
    // The right side of 60 belongs to t2, which shows that the rectangles keep their order.
    EXPECT_EQ(b.TargetRects.GetTail().right, 60);
    EXPECT_EQ(b.SimpleEventDefinedMask, 0x401u);
    EXPECT_STREQ(b.SimpleEvents[0].Script, a.SimpleEvents[0].Script);
    EXPECT_STREQ(b.SimpleEvents[10].Description, "右键");
    ASSERT_EQ(b.KeyEvents.GetCount(), 1);
    EXPECT_EQ(b.KeyEvents.GetHead().VisualKey, 65u);
    EXPECT_STREQ(b.KeyEvents.GetHead().Action.Script, "x = 1");
    ASSERT_EQ(b.CustomEvents.GetCount(), 1);
    EXPECT_EQ(b.CustomEvents.GetHead().Enable, 0x10001u);
    EXPECT_STREQ(b.CustomEvents.GetHead().VariableAction.Express, "x > 0");
    EXPECT_STREQ(b.CustomEvents.GetHead().ScriptAction.Script, "y = 2");
    // The font was not set in this test, so both sides should hold the constructor's bytes. The
    // comparison includes the part of the face name array behind its terminator.
    EXPECT_EQ(std::memcmp(&b.LogFont, &a.LogFont, sizeof(LOGFONT)), 0);

    // Saving the loaded copy gives the same document.
    auto again = Parse("<ZaventaObj/>");
    ASSERT_TRUE(b.SaveXML(Root(again)));
    // Comparing the whole text also covers saved fields that have no check of their own above, as
    // well as the element order.
    EXPECT_EQ(Xml(Root(again)), Xml(Root(doc)));
}

TEST(ObjData, ListsAndMaterialsNeverFilledReadEmpty)
{
    CZVDObjData obj;
    // Reading through a const reference selects the const overloads, so these checks cover access
    // that cannot modify the object.
    const CZVDObjData& read = obj;
    EXPECT_EQ(read.KeyEvents.GetHeadPosition(), nullptr);
    EXPECT_EQ(read.CustomEvents.FindIndex(0), nullptr);
    EXPECT_TRUE(read.TargetRects.IsEmpty());
    EXPECT_THROW(read.KeyEvents.GetHead(), std::out_of_range);
    EXPECT_THROW(obj.TargetRects.GetTail(), std::out_of_range);
    EXPECT_THROW(read.MaterialSource[0], std::out_of_range);
    EXPECT_EQ(read.MaterialSource.GetSize(), 0);

    // A load replaces the material paths, also with none; emptied lists fill again.
    auto with = Parse("<ZaventaObj><MaterialSource><ELEMENT0>图片\\甲.png</ELEMENT0></MaterialSource>"
                      "<TargetRect Left=\"1\" Top=\"2\" Right=\"3\" Bottom=\"4\"/></ZaventaObj>");
    ASSERT_TRUE(obj.LoadXML(Root(with)));
    ASSERT_EQ(obj.MaterialSource.GetSize(), 1);
    EXPECT_STREQ(obj.MaterialSource[0], "图片\\甲.png");
    ASSERT_EQ(obj.TargetRects.GetCount(), 1);
    EXPECT_EQ(obj.TargetRects.GetHead().right, 3);
    auto without = Parse("<ZaventaObj/>");
    // The same object is loaded again, so its one material path has to disappear.
    ASSERT_TRUE(obj.LoadXML(Root(without)));
    EXPECT_EQ(obj.MaterialSource.GetSize(), 0);
    obj.TargetRects.RemoveAll();
    EXPECT_EQ(obj.TargetRects.GetHeadPosition(), nullptr);
    RECT r = {5, 6, 7, 8};
    obj.TargetRects.AddTail(r);
    // GetNext returns the element at pos and moves pos on by reference. After the only element pos
    // becomes null, which is what ends a loop over the list.
    POSITION pos = obj.TargetRects.GetHeadPosition();
    EXPECT_EQ(obj.TargetRects.GetNext(pos).bottom, 8);
    EXPECT_EQ(pos, nullptr);
}

TEST(ObjData, TextsKeptOnlyWhenNotEmptyCopyAsTexts)
{
    tagEffectParam a;
    EXPECT_STREQ(a.EffectName.GetString(), "");
    a.EffectName = "百叶窗";
    tagEffectParam b = a;
    // Emptying a after the copy shows that b holds its own text; the later assignment shows that
    // copying an empty text clears the one already there.
    a.EffectName = "";
    EXPECT_TRUE(a.EffectName.IsEmpty());
    EXPECT_STREQ(b.EffectName.GetString(), "百叶窗");
    EXPECT_TRUE(static_cast<const CString&>(b.EffectName) == "百叶窗");
    b = a;
    EXPECT_EQ(b.EffectName.GetLength(), 0);
}

TEST(ObjData, KeyEventsMaterialsAndTables)
{
    CZVDObjData obj;
    tagKeyEventInfo* found = nullptr;
    EXPECT_FALSE(obj.FindKeyEvent(13, found));
    tagKeyEventInfo k;
    k.VisualKey = 13;
    k.Description = "first";
    obj.KeyEvents.AddTail(k);
    // The list stores a copy, so changing k leaves the first entry alone. Both entries now have
    // key 13, and the search returns the one nearer the head.
    k.Description = "second";
    obj.KeyEvents.AddTail(k);
    ASSERT_TRUE(obj.FindKeyEvent(13, found));
    EXPECT_STREQ(found->Description, "first");

    // m starts non-empty so that the call is seen to clear it. With one path stored, index 1 is
    // just past the end and yields an empty text, while a negative index throws.
    CString m = "x";
    obj.MaterialSource.Add("a");
    obj.GetMaterialSource(m, 1);
    EXPECT_TRUE(m.IsEmpty());
    EXPECT_THROW(obj.GetMaterialSource(m, -1), std::invalid_argument);

    // The pointer is a marker that is never dereferenced. For an empty table the call succeeds,
    // sets the count to 0 and leaves rows untouched, so callers must go by the count and not by
    // the pointer.
    ZVDActionRow* rows = reinterpret_cast<ZVDActionRow*>(0x1);
    int count = -1;
    EXPECT_TRUE(obj.GetActionTable(&rows, &count));
    EXPECT_EQ(count, 0);
    EXPECT_EQ(rows, reinterpret_cast<ZVDActionRow*>(0x1));
    EXPECT_EQ(obj.GetSupportedEvents(), 0x6007C3Fu);
    EXPECT_EQ(obj.CreatePlayModel(), nullptr);
}

}  // namespace test_docmodel_objdata
