// Play-model base on a page made for the test: z-order actions posted to the page and
// carried out after the frame, and followers fetching their points from path objects
// found on the page by name.
#include <string>

#include "playmobject_fixture.h"
#include "player/ZVDAniPath.h"
#include "player/ZVDPlayMAniPath.h"
#include "player/ZVDPlaySceneDoc.h"

namespace test_player_playmobject_page {

using namespace pmtest;

struct PageTest : ::testing::Test {
    TestCtrl ctrl;
    ScopedLink link;
    CZVDPlaySceneDoc page{&ctrl};

    TestModel* Add(const char* name, RECT rc = RECT{0, 0, 10, 10})
    {
        auto* m = new TestModel(rc);
        m->m_pData->name = name;
        page.AddObject(m);
        return m;
    }
    CZVDPlayMAniPath* AddPath(const char* name, std::initializer_list<POINT> vertices)
    {
        auto* data = new CZVDAniPath;
        data->name = name;
        for (POINT p : vertices) data->VertexList.Add(p);
        auto* model = static_cast<CZVDPlayMAniPath*>(data->CreatePlayModel());
        page.AddObject(model);
        return model;
    }
    std::string Order()
    {
        std::string s;
        CObList& list = page.GetObjectList();
        for (POSITION pos = list.GetHeadPosition(); pos;) {
            auto* m = static_cast<CZVDPlayMObject*>(list.GetNext(pos));
            if (m && !dynamic_cast<CZVDPlayMAniPath*>(m)) s += static_cast<const char*>(*m->GetName());
        }
        return s;
    }
    void RunCommands()
    {
        HRGN pending = CreateRectRgn(0, 0, 0, 0);
        page.RunSceneCommands(pending);
        DeleteObject(pending);
    }
};

TEST_F(PageTest, ZOrderActionsArePostedAndRunAfterTheFrame)
{
    TestModel* a = Add("a");
    TestModel* b = Add("b");
    Add("c");
    char other[] = "c";
    void* args[10] = {other};

    EXPECT_EQ(a->ExecuteMethod("ZTopMost", nullptr), 1);
    EXPECT_EQ(Order(), "abc");  // only posted
    RunCommands();
    EXPECT_EQ(Order(), "bca");

    EXPECT_EQ(a->ExecuteMethod("ZBack1", nullptr), 1);
    EXPECT_EQ(b->ExecuteMethod("BeforeObj", args), 1);  // directly above c
    RunCommands();
    EXPECT_EQ(Order(), "acb");

    EXPECT_EQ(b->ExecuteMethod("ZBottom", nullptr), 1);
    EXPECT_EQ(a->ExecuteMethod("AfterObj", args), 1);  // directly below c
    RunCommands();
    EXPECT_EQ(Order(), "bac");
    EXPECT_EQ(a->ExecuteMethod("ZForward1", nullptr), 1);
    RunCommands();
    EXPECT_EQ(Order(), "bca");
}

TEST_F(PageTest, FollowersFetchTheirPointsFromThePage)
{
    AddPath("line", {{0, 0}, {90, 30}});
    AddPath("other", {{100, 100}, {100, 160}});
    Add("box");
    TestModel* m = new TestModel(RECT{500, 500, 510, 510});
    m->m_pData->name = "follower";
    m->m_pData->AniPathObject = "line";
    m->m_pData->AniPathTime = 90;
    m->m_pData->AniPathLoop = 1;
    m->m_pData->StartPathAt = 1;
    page.AddObject(m);
    m->Reset();
    for (DWORD t = 0; t < 6 * 30; t += 30) m->Tick(t);
    EXPECT_EQ(m->m_pathPoints.GetSize(), 4);
    EXPECT_EQ(m->m_rcCurrent.left, 89);  // the last point of the pass
    EXPECT_EQ(m->m_rcCurrent.top, 29);

    // Another path by name: the points are fetched again and the run goes on.
    char other[] = "other";
    void* args[10] = {other};
    EXPECT_EQ(m->ExecuteMethod("PathAniStart", args), 1);
    EXPECT_EQ(m->m_strPathObject, CString("other"));
    ASSERT_EQ(m->m_pathPoints.GetSize(), 4);
    m->Tick(300);
    EXPECT_EQ(m->m_rcCurrent.left, 100);

    // A name that is no path object is forgotten, and the follower keeps its points.
    char box[] = "box";
    void* boxArgs[10] = {box};
    m->ExecuteMethod("PathAniStart", boxArgs);
    EXPECT_TRUE(m->m_strPathObject.IsEmpty());
    EXPECT_EQ(m->m_pathPoints.GetSize(), 4);
}

}  // namespace test_player_playmobject_page
