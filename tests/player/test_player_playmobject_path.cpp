// Path animation: the points a path object hands out (polyline and curve routines), the
// follower's steps, passes and events, the path actions, and the path object's XML.
#include <cmath>
#include <vector>

#include "../docmodel/xml_fixture.h"
#include "playmobject_fixture.h"
#include "player/ZVDAniPath.h"
#include "player/ZVDPlayMAniPath.h"

namespace test_player_playmobject_path {

using namespace pmtest;

using Points = std::vector<POINT>;

std::string Str(const Points& points)
{
    std::string s;
    for (const POINT& p : points) s += "(" + std::to_string(p.x) + "," + std::to_string(p.y) + ")";
    return s;
}

struct PathTest : ::testing::Test {
    TestCtrl ctrl;
    ScopedLink link;

    // A path object with those vertices and control points, as page loading makes it.
    static CZVDPlayMAniPath* MakePath(const Points& vertices, const Points& controls = {})
    {
        auto* data = new CZVDAniPath;
        for (POINT p : vertices) data->VertexList.Add(p);
        for (POINT p : controls) data->ControlPoints.Add(p);
        return static_cast<CZVDPlayMAniPath*>(data->CreatePlayModel());
    }
    // The points a follower with those settings gets.
    Points PointsFor(CZVDPlayMAniPath* path, UINT time, UINT mode, int startAt, POINT at = {0, 0})
    {
        TestModel follower(RECT{at.x, at.y, at.x + 10, at.y + 10});
        follower.m_pData->AniPathTime = time;
        follower.m_pData->AniPathMode = mode;
        follower.m_pData->StartPathAt = startAt;
        follower.Init(&ctrl);
        CArray<POINT, POINT&> out;
        path->GetPathPoints(&follower, out);
        return Points(out.GetData(), out.GetData() + out.GetSize());
    }
};

TEST_F(PathTest, PolylinePoints)
{
    struct Case {
        Points vertices;
        UINT time;
        int startAt;
        POINT at;
        Points expected;
    } cases[] = {
        // Frames per segment 3.0000002, step 0.33333331: the last vertex is never reached.
        {{{0, 0}, {90, 30}}, 90, 1, {0, 0}, {{0, 0}, {29, 9}, {59, 19}, {89, 29}}},
        {{{0, 0}, {100, 0}}, 100, 1, {0, 0}, {{0, 0}, {29, 0}, {59, 0}, {89, 0}}},
        // Every segment gets the same frames whatever its length; truncation towards zero.
        {{{0, 0}, {60, -60}, {0, -30}}, 200, 1, {0, 0},
         {{0, 0}, {17, -17}, {35, -35}, {53, -53}, {42, -51}, {24, -42}, {6, -33}}},
        // A vertical segment is shifted one pixel to the right, and the next starts there.
        {{{0, 0}, {0, 30}, {30, 60}}, 120, 1, {0, 0}, {{0, 0}, {0, 15}, {1, 30}, {15, 45}, {30, 60}}},
        // Shorter than a frame per segment: only the start.
        {{{0, 0}, {50, 50}, {90, 0}}, 59, 1, {0, 0}, {{0, 0}}},
        // Relative: the path starts where the follower stood.
        {{{10, 10}, {100, 40}}, 90, 0, {200, 100}, {{200, 100}, {229, 109}, {259, 119}, {289, 129}}},
        {{{10, 10}, {100, 40}}, 90, 2, {200, 100}, {{200, 100}, {229, 109}, {259, 119}, {289, 129}}},
        // Fewer than two vertices give nothing.
        {{{5, 5}}, 3000, 1, {0, 0}, {}},
        {{}, 3000, 1, {0, 0}, {}},
    };
    for (const Case& c : cases) {
        CZVDPlayMAniPath* path = MakePath(c.vertices);
        const Points got = PointsFor(path, c.time, 0, c.startAt, c.at);
        EXPECT_EQ(Str(got), Str(c.expected)) << "time " << c.time;
        delete path;
    }

    // Coordinates at the ends of the int range stay in it (a vertical segment there too).
    CZVDPlayMAniPath* edge = MakePath({{2147483647, 0}, {2147483647, -2147483647}, {-2147483647, 5}});
    for (const Points& got : {PointsFor(edge, 300, 0, 1), PointsFor(edge, 300, 0, 0, POINT{-2147483647, 0}),
                              PointsFor(edge, 300, 1, 1)})
        EXPECT_GE(got.size(), 2u);
    delete edge;
    CZVDPlayMAniPath* wild = MakePath({{2147483647, 0}, {-2147483647, 5}}, {{-2147483647, 2147483647}, {0, -2147483647}});
    EXPECT_GE(PointsFor(wild, 3000, 1, 0, POINT{2147483000, 2147483000}).size(), 2u);
    delete wild;
}

TEST_F(PathTest, CurvePointsByTheirProperties)
{
    // A quarter-round arch: curve mode walks it at equal spacing.
    CZVDPlayMAniPath* arch = MakePath({{0, 0}, {100, 0}}, {{0, -80}, {100, -80}});
    const Points walk = PointsFor(arch, 1500, 1, 1);  // 50 frames
    ASSERT_GE(walk.size(), 50u);
    ASSERT_LE(walk.size(), 53u);
    EXPECT_EQ(walk.front().x, 0);
    EXPECT_EQ(walk.front().y, 0);
    EXPECT_EQ(walk.back().x, 100);
    EXPECT_EQ(walk.back().y, 0);
    double length = 0;
    for (size_t i = 1; i < walk.size(); ++i) length += std::hypot(walk[i].x - walk[i - 1].x, walk[i].y - walk[i - 1].y);
    const double spacing = length / 50;
    for (size_t i = 1; i + 1 < walk.size(); ++i) {
        const double d = std::hypot(walk[i].x - walk[i - 1].x, walk[i].y - walk[i - 1].y);
        EXPECT_NEAR(d, spacing, 2.0) << i;
    }
    auto minY = walk[0].y;
    for (const POINT& p : walk) minY = std::min(minY, p.y);
    EXPECT_LT(minY, -55);  // it followed the curve, not the chord

    // Under 30 ms: only the two ends. Relative (StartPathAt 0) moves them.
    EXPECT_EQ(Str(PointsFor(arch, 29, 1, 1)), "(0,0)(100,0)");
    EXPECT_EQ(Str(PointsFor(arch, 0, 1, 0, POINT{7, 8})), "(7,8)(107,8)");

    // A path of no length does not walk for ever.
    CZVDPlayMAniPath* dot = MakePath({{5, 5}, {5, 5}}, {{5, 5}, {5, 5}});
    EXPECT_EQ(Str(PointsFor(dot, 3000, 1, 1)), "(5,5)(5,5)");

    // Too few control points for the segments: the straight lines, as without curves.
    CZVDPlayMAniPath* half = MakePath({{0, 0}, {90, 30}, {0, 60}}, {{10, 10}, {20, 20}});
    EXPECT_EQ(Str(PointsFor(half, 180, 1, 1)), Str(PointsFor(half, 180, 0, 1)));
    EXPECT_EQ(PointsFor(half, 180, 1, 1).size(), 7u);
    delete arch;
    delete dot;
    delete half;
}

// ---------------------------------------------------------------------------------------
// The follower.

struct FollowTest : PathTest {
    TestModel m{RECT{500, 500, 510, 510}};
    FollowTest()
    {
        m.m_pData->AniPathObject = "path";
        EventScript(ZVD_EVENT_PATH_START, "starts = (starts or 0) + 1");
        EventScript(ZVD_EVENT_PATH_END, "ends = (ends or 0) + 1");
    }
    void EventScript(int event, const char* script)
    {
        m.m_pData->SimpleEventEnableMask |= 1u << event;
        m.m_pData->SimpleEvents[event].Script = script;
    }
    // Inits the follower with three points ready (as if fetched) and lets it enter.
    void Enter(int loop, UINT style)
    {
        m.m_pData->AniPathLoop = loop;
        m.m_pData->AniPathStyle = style;
        m.Init(&ctrl);
        for (POINT p : {POINT{0, 0}, POINT{10, 0}, POINT{20, 0}}) m.m_pathPoints.Add(p);
        m.Reset();
        m.Tick(0);  // waiting -> entering
    }
    // Ticks and the left edge after each.
    std::vector<int> Run(int ticks)
    {
        std::vector<int> xs;
        for (int i = 0; i < ticks; ++i) {
            m.Tick(30 * i);
            xs.push_back(m.m_rcCurrent.left);
        }
        return xs;
    }
};

TEST_F(FollowTest, RestartModeOnePass)
{
    Enter(1, 0);
    EXPECT_EQ(Run(5), (std::vector<int>{0, 10, 20, 20, 20}));  // enters at p0, rests on p2
    EXPECT_EQ(ctrl.Number("starts"), 1);
    EXPECT_EQ(ctrl.Number("ends"), 1);
    EXPECT_EQ(m.m_bPathIdle, 1);
}

TEST_F(FollowTest, BackAndForthShowsTheTurningPointTwice)
{
    Enter(2, 1);
    EXPECT_EQ(Run(7), (std::vector<int>{0, 10, 20, 20, 10, 10, 10}));
    EXPECT_EQ(ctrl.Number("ends"), 1);
}

TEST_F(FollowTest, BackAndForthThreePasses)
{
    Enter(3, 1);
    EXPECT_EQ(Run(10), (std::vector<int>{0, 10, 20, 20, 10, 0, 10, 20, 20, 20}));
    EXPECT_EQ(ctrl.Number("starts"), 1);
    EXPECT_EQ(ctrl.Number("ends"), 1);
}

TEST_F(FollowTest, LoopZeroRunsWithoutEnd)
{
    Enter(0, 0);
    EXPECT_EQ(m.m_nAniPathLoop, static_cast<int>(ZVD_UNLIMITED));
    Run(3000);
    EXPECT_EQ(ctrl.Number("ends"), -12345);
    EXPECT_EQ(m.m_nPathPass, 1001);
    EXPECT_EQ(ctrl.Number("starts"), 1);
}

TEST_F(FollowTest, NoStartAtEnterAndAPausedClock)
{
    m.m_pData->AniPathBeginAtEnter = 0;
    Enter(1, 0);
    Run(3);
    EXPECT_EQ(m.m_rcCurrent.left, 500);
    EXPECT_EQ(m.m_bPathRunning, 0);

    zvclock::ScopedManualClock clock(0);
    m.StartPathAnimation();
    m.TogglePause();
    Run(3);
    EXPECT_EQ(m.m_rcCurrent.left, 500);  // a paused clock does not step the path
    m.TogglePause();
    EXPECT_EQ(Run(1), (std::vector<int>{0}));
}

TEST_F(FollowTest, StopStartAndResetActions)
{
    Enter(1, 0);
    Run(2);  // on p1, index 2
    EXPECT_EQ(m.ExecuteMethod("PathAniStop", nullptr), 1);
    double dx = 3;
    void* args[10] = {&dx};
    m.ExecuteMethod("OffsetX", args);  // a stopped path no longer holds the object
    EXPECT_EQ(Run(1), (std::vector<int>{13}));

    // Started again it goes on where it stopped (the points stay: no page names them anew).
    EXPECT_EQ(m.ExecuteMethod("PathAniStart", nullptr), 1);
    m.ExecuteMethod("OffsetX", args);  // ignored while it runs
    EXPECT_EQ(Run(2), (std::vector<int>{20, 20}));
    EXPECT_EQ(ctrl.Number("ends"), 1);
    EXPECT_EQ(m.m_nPathPass, 2);

    // Started after its last pass it runs one more pass from where the index stands.
    m.ExecuteMethod("PathAniStart", nullptr);
    EXPECT_EQ(m.m_nPathPass, 1);
    EXPECT_EQ(Run(3), (std::vector<int>{0, 10, 20}));

    EXPECT_EQ(m.ExecuteMethod("PathAniReset", nullptr), 1);
    EXPECT_EQ(m.m_nPathIndex, 0);
    EXPECT_EQ(m.m_bPathRunning, 0);
    EXPECT_EQ(m.m_bPathIdle, 0);
    EXPECT_EQ(Run(1), (std::vector<int>{500}));
}

// ---------------------------------------------------------------------------------------
// The path object's data.

TEST(AniPathData, LoadAndSave)
{
    using namespace xmltest;
    auto doc = Parse(
        "<ZaventaObj Stamp=\"Zaventa.AniPath\"><name>p1</name><PathMode>3</PathMode>"
        "<VertexList><Vertex X=\"1\" Y=\"2\"/><ControlPoints X=\"5\" Y=\"6\"/><Vertex X=\"3\" Y=\"4\"/>"
        "<ControlPoints X=\"7\" Y=\"8\"/></VertexList></ZaventaObj>");
    CZVDAniPath path;
    EXPECT_STREQ(path.name, "路径动画");
    EXPECT_EQ(path.SimpleEventEnableMask, 0u);
    POINT stale = {9, 9};
    path.VertexList.Add(stale);
    ASSERT_TRUE(path.LoadXML(Root(doc)));
    EXPECT_STREQ(path.name, "p1");
    EXPECT_EQ(path.PathMode, 3u);
    ASSERT_EQ(path.VertexList.GetSize(), 2);  // emptied first
    EXPECT_EQ(path.VertexList[1].x, 3);
    ASSERT_EQ(path.ControlPoints.GetSize(), 2);
    EXPECT_EQ(path.ControlPoints[1].y, 8);

    auto out = Parse("<ZaventaObj/>");
    ASSERT_TRUE(path.SaveXML(Root(out)));
    EXPECT_EQ(Attr(Root(out), "Stamp"), "Zaventa.AniPath");
    EXPECT_EQ(Attr(Root(out), "CLSID"), "{D627021F-A8C7-11D6-85D4-00AA006CBFCC}");
    CZVDAniPath back;
    ASSERT_TRUE(back.LoadXML(Root(out)));
    EXPECT_EQ(back.PathMode, 3u);
    ASSERT_EQ(back.VertexList.GetSize(), 2);
    EXPECT_EQ(back.VertexList[0].y, 2);
    ASSERT_EQ(back.ControlPoints.GetSize(), 2);
    EXPECT_EQ(back.ControlPoints[0].x, 5);

    // Without "VertexList" both lists end empty; with no element at all nothing loads.
    auto bare = Parse("<ZaventaObj/>");
    ASSERT_TRUE(back.LoadXML(Root(bare)));
    EXPECT_EQ(back.VertexList.GetSize(), 0);
    EXPECT_EQ(back.ControlPoints.GetSize(), 0);
    EXPECT_FALSE(back.LoadXML(nullptr));
    EXPECT_FALSE(back.SaveXML(nullptr));
    back.XmlNode = Root(doc);
    EXPECT_TRUE(back.LoadXML(nullptr));
    EXPECT_EQ(back.VertexList.GetSize(), 2);
}

}  // namespace test_player_playmobject_path
