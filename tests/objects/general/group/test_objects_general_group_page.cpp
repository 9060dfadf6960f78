// Run-time groups on a playing page: objects with a group number gathered into one group
// where the first of them was loaded, frames that draw exactly the queued members, keys,
// page events and scripts reaching the members through the group, and the page ending
// with every member deleted once.
#include "objects/general/group/ZVDPlayMGroup.h"
#include "tests/player/pages_fixture.h"
#include "tests/player/pages_objects.h"

namespace test_objects_general_group_page {

using namespace pagestest;

std::string Object(const std::string& name, const std::string& attributes, int left, int top, int right, int bottom,
                   int group = 0)
{
    const std::string children =
        group ? "<ObjectGroup>" + std::to_string(group) + "</ObjectGroup>" : std::string();
    return "<ZaventaObj Stamp=\"Zaventa.Label\" name=\"" + name + "\" " + attributes + "><Location Top=\"" +
           std::to_string(top) + "\" Left=\"" + std::to_string(left) + "\" Right=\"" + std::to_string(right) +
           "\" Bottom=\"" + std::to_string(bottom) + "\"/>" + children + "</ZaventaObj>";
}

std::string Order(CZVDPlaySceneDoc* doc)
{
    std::string names;
    for (POSITION pos = doc->GetObjectList().GetHeadPosition(); pos;) {
        names += static_cast<const char*>(*static_cast<CZVDPlayMObject*>(doc->GetObjectList().GetNext(pos))->GetName());
        names += " ";
    }
    return names;
}

std::string Members(CZVDPlayMGroup* group)
{
    std::string names;
    for (POSITION pos = group->GetMembers().GetHeadPosition(); pos;) {
        auto* member = static_cast<CZVDPlayMObject*>(group->GetMembers().GetNext(pos));
        names += static_cast<const char*>(*member->GetName());
        names += member->m_pParentGroup == group ? " " : "(not linked) ";
    }
    return names;
}

class GroupPageTest : public PagesTest {
protected:
    void SetUp() override
    {
        PagesTest::SetUp();
        ZVDRegisterCreateFunction("Zaventa.Label", &CTestData::Create);
        ZVDRegisterGroupTypes();
        Log().clear();
        CTestData::s_live = 0;
    }
    void TearDown() override
    {
        PagesTest::TearDown();
        SceneGroupLink() = tagSceneGroupLink();
        ZVDRegisterCreateFunction("Zaventa.Label", nullptr);
    }

    PagesCtrl* PlayPage(const std::string& objects)
    {
        PagesCtrl* c = NewControl();
        const std::string path = dir_.WriteWork("w.xzv", WorkXml({{"P", SolidBackground(255, 255, 255), objects}}));
        Open(c, path);
        Step();
        EXPECT_STREQ(c->CurrentPage(), "P");
        return c;
    }

    TempFolder dir_;
};

TEST_F(GroupPageTest, GroupedObjectsPlayThroughOneGroupInTheirOrder)
{
    // a, c and d form group 3, standing where a was loaded; e alone forms group 5. Only a
    // and d are queued for drawing; c's clip would refuse, but it is never queued.
    PagesCtrl* c = PlayPage(Object("a", "Result=\"7\" Color=\"FF0000\"", 0, 0, 20, 20, 3) +
                            Object("b", "Result=\"8\" Color=\"0000FF\"", 100, 0, 120, 20) +
                            Object("c", "Result=\"3\" Clip=\"0\" Color=\"00FF00\"", 30, 0, 50, 20, 3) +
                            Object("d", "Result=\"6\" Color=\"00FF00\" Handles=\"11\"", 60, 0, 80, 20, 3) +
                            Object("e", "Result=\"0\" Handles=\"11\"", 90, 0, 95, 20, 5));
    CZVDPlaySceneDoc* doc = c->GetCurrentSceneDoc();
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(Order(doc), "组对象3 b 组对象5 ");
    auto* group = dynamic_cast<CZVDPlayMGroup*>(doc->FindObject("组对象3"));
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(Members(group), "a c d ");
    EXPECT_EQ(group->m_pCtrl, c);
    EXPECT_EQ(group->m_pPage, doc);
    EXPECT_EQ(doc->FindObject("d"), group->GetMembers().GetTail());
    auto* five = dynamic_cast<CZVDPlayMGroup*>(doc->FindObject("组对象5"));
    ASSERT_NE(five, nullptr);
    EXPECT_EQ(Members(five), "e ");

    // A frame: the page asks the group, the group its members from last to first, and
    // exactly the queued members are clipped and drawn, bottom to top.
    Log().clear();
    Step();
    EXPECT_EQ(Calls("U:"), (std::vector<std::string>{"U:e", "U:b", "U:d", "U:c", "U:a"}));
    EXPECT_EQ(Calls("C:"), (std::vector<std::string>{"C:a", "C:d", "C:b"}));
    EXPECT_EQ(Calls("R:"), (std::vector<std::string>{"R:a", "R:d", "R:b"}));
    EXPECT_EQ(BackPixel(c, 10, 10), 0xFF0000u);
    EXPECT_EQ(BackPixel(c, 70, 10), 0x00FF00u);
    EXPECT_EQ(BackPixel(c, 110, 10), 0x0000FFu);
    EXPECT_EQ(BackPixel(c, 40, 10), 0xFFFFFFu);  // c was not queued
    EXPECT_EQ(BackPixel(c, 92, 10), 0xFFFFFFu);

    // The any-key event nobody on the page scripted: group 3 offers it to a, c, then d,
    // who takes it; the objects above are not asked.
    Log().clear();
    EXPECT_TRUE(doc->FireEvent(ZVD_PAGE_EVENT_ANYKEY));
    EXPECT_EQ(Calls("Event"), (std::vector<std::string>{"Event11:a", "Event11:c", "Event11:d"}));
    // A key reaches every member of every group, whoever takes it.
    Log().clear();
    doc->HandleKeyEvent(11);
    EXPECT_EQ(Calls("Key"), (std::vector<std::string>{"Key11:a", "Key11:c", "Key11:d", "Key11:b", "Key11:e"}));

    // Pausing the page pauses the members.
    Log().clear();
    doc->TogglePause();
    EXPECT_EQ(Calls("Pause:"), (std::vector<std::string>{"Pause:a", "Pause:c", "Pause:d", "Pause:b", "Pause:e"}));
    doc->TogglePause();
}

TEST_F(GroupPageTest, ScriptsMoveAndHideTheGroupsMembers)
{
    PagesCtrl* c = PlayPage(Object("a", "", 0, 0, 20, 20, 2) + Object("b", "", 30, 0, 50, 20, 2) +
                            Object("z", "", 60, 0, 80, 20));
    CZVDPlaySceneDoc* doc = c->GetCurrentSceneDoc();
    ASSERT_NE(doc, nullptr);
    CZVDPlayMObject* a = doc->FindObject("a");
    CZVDPlayMObject* b = doc->FindObject("b");
    CZVDPlayMObject* z = doc->FindObject("z");
    ASSERT_TRUE(a && b && z);
    const LONG ax = a->m_ptPosition.x, bx = b->m_ptPosition.x, zx = z->m_ptPosition.x;
    a->m_bVisible = b->m_bVisible = 1;
    ASSERT_EQ(lua_dostring(c->Lua(), "ExecObjMethod('组对象2', 'OffsetX', 5) ExecObjMethod('组对象2', 'Hide')"),
              LUA40_OK);
    EXPECT_EQ(a->m_ptPosition.x, ax + 5);
    EXPECT_EQ(b->m_ptPosition.x, bx + 5);
    EXPECT_EQ(z->m_ptPosition.x, zx);
    EXPECT_EQ(a->m_bVisible, 0);
    EXPECT_EQ(b->m_bVisible, 0);
}

TEST_F(GroupPageTest, LeavingThePageStopsAndDeletesEveryMemberOnce)
{
    PagesCtrl* c = NewControl();
    c->PrepareView(800, 600);
    IXMLDOMDocumentPtr xml(CLSID_DOMDocument);
    const std::string page = "<ZaventaScene name=\"P\"><SceneInfo/>" + Object("a", "", 0, 0, 1, 1, 4) +
                             Object("b", "", 0, 0, 1, 1, 4) + Object("c", "", 0, 0, 1, 1, -4) + "</ZaventaScene>";
    ASSERT_EQ(xml->loadXML(_bstr_t(page.c_str())), VARIANT_TRUE);
    {
        CZVDPlaySceneDoc doc(c);
        ASSERT_TRUE(doc.LoadXML(xml->GetdocumentElement()));
        // Any number but 0 is a group, negative ones too.
        EXPECT_EQ(Order(&doc), "组对象4 组对象-4 ");
        EXPECT_EQ(CTestData::s_live, 3);
        Log().clear();
        doc.End();
        EXPECT_EQ(Calls("Stop:"), (std::vector<std::string>{"Stop:a", "Stop:b", "Stop:c"}));
        // Loading again replaces the groups and their members.
        ASSERT_TRUE(doc.LoadXML(xml->GetdocumentElement()));
        EXPECT_EQ(CTestData::s_live, 3);
    }
    EXPECT_EQ(CTestData::s_live, 0);
}

}  // namespace test_objects_general_group_page
