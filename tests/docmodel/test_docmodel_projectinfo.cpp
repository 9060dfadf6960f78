// The work header and the page header: defaults, load rules and the page object.
#include <gtest/gtest.h>

#include "docmodel/ProjectInfo.h"
#include "xml_fixture.h"

namespace test_docmodel_projectinfo {

using xmltest::Parse;
using xmltest::Root;

// A key that is absent leaves the value the constructor gave, and each key stands for itself:
// ScreenWidth is given and read as 1024, while ScreenHeight beside it keeps 600.
TEST(ProjectInfo, KeepsDefaultsForMissingKeys)
{
    auto doc = Parse("<ProjectInfo ScreenWidth=\"1024\"><SceneTreeNodeList/></ProjectInfo>");
    CProjectInfo info;
    // Copied before the load, because the default creation time is set at construction and has no
    // fixed value to compare with. The test needs only that loading leaves it alone.
    CTime built = info.CreateTime;
    ASSERT_TRUE(info.LoadXML(Root(doc)));
    EXPECT_EQ(info.ScreenWidth, 1024u);
    EXPECT_EQ(info.ScreenHeight, 600u);
    EXPECT_EQ(info.Version, 3u);
    EXPECT_STREQ(info.StartScene, "页面1");
    EXPECT_EQ(info.CreateTime.GetTime(), built.GetTime());
    EXPECT_EQ(info.PageTree.GetCount(), 0);
}

// Covers both places a header value can come from, attributes of the root and child elements, and
// the page list below it.
TEST(ProjectInfo, ReadsEveryKeyAndThePageTreeInOrder)
{
    auto doc = Parse(
        "<ProjectInfo VERSION=\"4\" ProjectName=\"化学\" ScreenWidth=\"640\" ScreenHeight=\"480\">"
        "<BackGroundSound>bk.mid</BackGroundSound><StartScene>封面</StartScene><Description>d</Description>"
        "<SceneTreeNodeList><SceneTreeNode Level=\"0\" SceneName=\"封面\"/>"
        "<SceneTreeNode Level=\"1\" SceneName=\"第一节\"/><SceneTreeNode Level=\"1\" SceneName=\"第二节\"/>"
        "</SceneTreeNodeList></ProjectInfo>");
    CProjectInfo info;
    ASSERT_TRUE(info.LoadXML(Root(doc)));
    EXPECT_EQ(info.Version, 4u);
    EXPECT_STREQ(info.ProjectName, "化学");
    EXPECT_EQ(info.ScreenWidth, 640u);
    EXPECT_EQ(info.ScreenHeight, 480u);
    EXPECT_STREQ(info.BackGroundSound, "bk.mid");
    EXPECT_STREQ(info.StartScene, "封面");
    ASSERT_EQ(info.PageTree.GetCount(), 3);
    POSITION pos = info.PageTree.GetHeadPosition();
    const char* names[] = {"封面", "第一节", "第二节"};
    // The list is flat: depth is held by Level alone, so the two pages at level 1 belong under the
    // page at level 0 that precedes them.
    int levels[] = {0, 1, 1};
    // GetNext hands out the current node and moves pos on, and pos becomes null after the tail.
    // The count asserted above keeps i inside the two three-item arrays.
    for (int i = 0; pos; ++i) {
        tagTreeNodeInfo& node = info.PageTree.GetNext(pos);
        EXPECT_STREQ(node.SceneName, names[i]);
        EXPECT_EQ(node.Level, levels[i]);
    }
}

TEST(ProjectInfo, HeaderWithoutPageListLoadsWithAnEmptyTree)
{
    auto doc = Parse("<ProjectInfo ProjectName=\"x\"/>");
    CProjectInfo info;
    ASSERT_TRUE(info.LoadXML(Root(doc)));
    EXPECT_STREQ(info.ProjectName, "x");
    EXPECT_EQ(info.PageTree.GetCount(), 0);
    CProjectInfo none;
    // Called without an element, the load has nothing to read and reports failure. That differs
    // from a header without a page list, which loads.
    EXPECT_FALSE(none.LoadXML());
}

TEST(SceneInfo, DefaultsWithoutGridKeys)
{
    auto doc = Parse("<SceneInfo><SceneName>页面2</SceneName></SceneInfo>");
    CSceneInfo info;
    ASSERT_TRUE(info.LoadXML(Root(doc)));
    EXPECT_STREQ(info.SceneName, "页面2");
    EXPECT_EQ(info.ShowGrid, 1);
    EXPECT_EQ(info.GridInterval, 20u);
    EXPECT_EQ(info.GridUnit, 0u);
    EXPECT_EQ(info.GridColor, 0xC0C0C0u);
    EXPECT_EQ(info.BkColor1, 0xFFFFFFu);
    EXPECT_EQ(info.ColorFillStyle, 4u);
    EXPECT_EQ(info.EnterEffectParam.Speed, 1u);
}

TEST(SceneInfo, ReadsColoursEffectAndEvents)
{
    auto doc = Parse(
        "<SceneInfo><BkColor1 Red=\"1\" Green=\"2\" Blue=\"3\" Alpha=\"0\"/><BGSelected>1</BGSelected>"
        "<BGImage>OLEBase://a.zvb;bg.jpg</BGImage><BGStyle>2</BGStyle><EnterEffect>1</EnterEffect>"
        "<EnterEffectParam><MainType>3</MainType><SubType>1</SubType><Speed>10</Speed></EnterEffectParam>"
        "<SimpleEventMap>0</SimpleEventMap>"
        "<SimpleEvent Seq=\"6\"><Script>x = 1</Script></SimpleEvent>"
        "<SimpleEvent Seq=\"40\"><Script>nowhere</Script></SimpleEvent>"
        "<KeyEvent><VisualKey>32</VisualKey><Action><Script>k()</Script></Action></KeyEvent>"
        "<CustomEvent><Enable>1</Enable><Action><Express>x &gt; 0</Express><Script>y()</Script></Action></CustomEvent>"
        "</SceneInfo>");
    CSceneInfo info;
    ASSERT_TRUE(info.LoadXML(Root(doc)));
    // Red sits in the lowest byte: 1 + (2 << 8) + (3 << 16) = 0x030201.
    EXPECT_EQ(info.BkColor1, 0x030201u);
    EXPECT_EQ(info.BGSelected, 1);
    EXPECT_EQ(info.BGStyle, 2u);
    EXPECT_EQ(info.EnterEffectParam.MainType, 3u);
    EXPECT_EQ(info.EnterEffectParam.Speed, 10u);
    // The map stored in the file is 0, yet the loaded one has the bit of the event found: Seq 6
    // gives 1 << 6 = 0x40. Seq 40 lies outside the map and adds no bit.
    EXPECT_EQ(info.SimpleEventMap, 0x40u);
    EXPECT_EQ(info.SimpleEventEnableMask, 0x40u);
    EXPECT_STREQ(info.SimpleEvents[6].Script, "x = 1");
    ASSERT_EQ(info.KeyEvents.GetCount(), 1);
    EXPECT_EQ(info.KeyEvents.GetHead().VisualKey, 32u);
    // Integers the file leaves out of a record start at zero.
    EXPECT_EQ(info.KeyEvents.GetHead().Enable, 0);
    ASSERT_EQ(info.CustomEvents.GetCount(), 1);
    EXPECT_EQ(info.CustomEvents.GetHead().DefineEvent, 0);

    // The caller owns the page object. Only EXPECT checks follow, so a failed one still reaches
    // the delete.
    CZVDObjData* page = info.CreatePageObject();
    EXPECT_EQ(page->SimpleEventDefinedMask, 0x40u);
    EXPECT_EQ(page->SimpleEventEnableMask, 0x40u);
    EXPECT_STREQ(page->SimpleEvents[6].Script, "x = 1");
    EXPECT_EQ(page->KeyEvents.GetCount(), 1);
    // The file holds the condition as "x &gt; 0"; the parser has turned the entity back into ">"
    // before the record is filled.
    EXPECT_STREQ(page->CustomEvents.GetHead().VariableAction.Express, "x > 0");
    delete page;
}

}  // namespace test_docmodel_projectinfo
