// Frame animations: the data's defaults and keys, the frame clock on the object time
// (half a delay to the first switch, passes, direction, pause and stop), frame selection by
// scripts, frames drawn at natural size or stretched with their key colour, frames that
// cannot be had, downloads of files that end later, and a page playing an animation.
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "docmodel/MaterialBase.h"
#include "docmodel/ObjTypeRegistry.h"
#include "objects/general/frameanim/ZVDCarton.h"
#include "objects/general/frameanim/ZVDPlayMCarton.h"
#include "platform/ui/queue.h"
#include "tests/docmodel/material_fixture.h"
#include "tests/docmodel/xml_fixture.h"
#include "tests/player/pages_fixture.h"
#include "tests/player/playmobject_fixture.h"

namespace test_objects_general_frameanim {

// A binary PPM picture of top-down pixels 0xRRGGBB.
std::string Ppm(int w, int h, const std::vector<uint32_t>& pixels)
{
    std::string out = "P6\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
    for (uint32_t p : pixels) {
        out += static_cast<char>((p >> 16) & 0xFF);
        out += static_cast<char>((p >> 8) & 0xFF);
        out += static_cast<char>(p & 0xFF);
    }
    return out;
}

constexpr uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kWhite = 0xFFFFFF;
constexpr uint32_t kGround = 0x202020;  // the back buffer before drawing
const uint32_t kFrameColours[] = {kRed, kGreen, kBlue};

std::string Solid(uint32_t rgb) { return Ppm(2, 2, {rgb, rgb, rgb, rgb}); }
// White where the key is: top-left and bottom-right.
std::string Keyed() { return Ppm(2, 2, {kWhite, kRed, kGreen, kWhite}); }

void Fill(PLBmp* bmp, uint32_t rgb)
{
    for (int y = 0; y < bmp->GetHeight(); ++y)
        for (int x = 0; x < bmp->GetWidth(); ++x) bmp->SetPixel(x, y, 0xFF000000u | rgb);
}

uint32_t Rgb(PLBmp* bmp, int x, int y) { return bmp->GetPixel(x, y) & 0xFFFFFFu; }

double* Num(double& v) { return &v; }

// Animations on a 100 x 80 back buffer whose frames come from one material library.
class CartonTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_dir = new pagestest::TempFolder;
        s_library = s_dir->Path() + "/Frames.zvb";
        ASSERT_TRUE(mattest::WriteLibrary(s_library, {{"F\\0.ppm", Solid(kRed)},
                                                      {"F\\1.ppm", Solid(kGreen)},
                                                      {"F\\2.ppm", Solid(kBlue)},
                                                      {"F\\Keyed.ppm", Keyed()},
                                                      {"F\\Broken.ppm", "no picture"}}));
    }
    static void TearDownTestSuite()
    {
        CloseMaterialLibraries(GetMaterialLibraryList());
        delete s_dir;
        s_dir = nullptr;
    }

    CartonTest()
    {
        // Library addresses and file paths are absolute already.
        PlayMCtrlLink().ResolvePath = [](CZVOCXPlayerCtrl*, CString&) -> BOOL { return 0; };
        Fill(Back(), kGround);
    }

    static std::string Item(const char* item) { return "OLEBase://" + s_library + ";F\\" + item; }
    static std::vector<std::string> ThreeFrames() { return {Item("0.ppm"), Item("1.ppm"), Item("2.ppm")}; }

    PLBmp* Back() { return ctrl.GetBackBuffer(); }

    // A model of those frames at loc, initialised (initResult tells how that went).
    std::unique_ptr<CZVDPlayMCarton> Make(const std::vector<std::string>& frames, RECT loc = RECT{10, 10, 12, 12},
                                          const std::function<void(CZVDCarton&)>& setup = {})
    {
        auto* data = new CZVDCarton;
        for (const std::string& f : frames) data->MaterialSource.Add(f.c_str());
        data->Location = loc;
        data->SimpleEventEnableMask = 1u << ZVD_EVENT_OBJ_EXIT;
        data->SimpleEvents[ZVD_EVENT_OBJ_EXIT].Script = "exited = (exited or 0) + 1";
        if (setup) setup(*data);
        std::unique_ptr<CZVDPlayMCarton> model(static_cast<CZVDPlayMCarton*>(data->CreatePlayModel()));
        initResult = model->Init(&ctrl);
        return model;
    }

    // Reset and the two ticks that take it in (waiting, entering); the second starts the run.
    static void Enter(CZVDPlayMObject& m, DWORD t = 0)
    {
        m.Reset();
        m.Tick(t);
        m.Tick(t);
    }

    // The frame drawn now, told by its colour at the object's top-left pixel (-1: none).
    int Shown(CZVDPlayMCarton& m)
    {
        Fill(Back(), kGround);
        EXPECT_EQ(m.Draw(0, 0), 2);
        const uint32_t p = Rgb(Back(), m.m_rcCurrent.left, m.m_rcCurrent.top);
        for (int i = 0; i < 3; ++i)
            if (p == kFrameColours[i]) return i;
        return -1;
    }

    // Frames every 30 ms after start up to start + span, each ticked and drawn (a frame
    // asked for is shown by the drawing once it is there); the times at which the frame
    // drawn changed.
    static std::vector<DWORD> Switches(CZVDPlayMCarton& m, DWORD start, DWORD span, std::vector<int>* frames = nullptr)
    {
        std::vector<DWORD> out;
        for (DWORD t = start + 30; t <= start + span; t += 30) {
            const int before = m.m_nCurFrame;
            m.Tick(t);
            m.Draw(t, 0);
            if (m.m_nCurFrame != before) {
                out.push_back(t);
                if (frames) frames->push_back(m.m_nCurFrame);
            }
        }
        return out;
    }

    BOOL Call(CZVDPlayMCarton& m, const char* name, double* arg = nullptr)
    {
        void* args[10] = {arg};
        return m.ExecuteMethod(name, args);
    }

    double Prop(CZVDPlayMCarton& m, const char* name)
    {
        double* v = nullptr;
        if (!m.GetProperty(name, &v)) return -12345.0;
        const double out = *v;
        free(v);
        return out;
    }

    static inline pagestest::TempFolder* s_dir = nullptr;
    static inline std::string s_library;

    pmtest::TestCtrl ctrl;
    pmtest::ScopedLink link;
    BOOL initResult = -1;
};

TEST(CartonData, DefaultsTablesAndRegistration)
{
    CZVDCarton d;
    EXPECT_STREQ(d.name, "帧动画");
    EXPECT_EQ(d.Speed, 100u);
    EXPECT_EQ(d.LoopCount, 0u);
    EXPECT_EQ(d.SizeType, 1u);
    EXPECT_EQ(d.Transparent, 0);
    EXPECT_EQ(d.AutoRun, 1);
    EXPECT_EQ(d.Clipped, 0);

    ZVDActionRow* actions = nullptr;
    ZVDPropertyRow* properties = nullptr;
    int na = -1, np = -1;
    ASSERT_TRUE(d.GetActionTable(&actions, &na));
    ASSERT_TRUE(d.GetPropertyTable(&properties, &np));
    ASSERT_EQ(na, ZVD_COMMON_ACTION_COUNT + 6);
    ASSERT_EQ(np, ZVD_COMMON_PROPERTY_COUNT + 3);
    EXPECT_STREQ(actions[0].Name, "Show");
    EXPECT_STREQ(actions[ZVD_COMMON_ACTION_COUNT - 1].Name, "BeforeObj");
    const struct {
        const char* name;
        const char* caption;
        int args;
    } own[] = {{"Stop", "停止播放", 0},         {"Pause", "暂停播放", 0},  {"Play", "从当前帧开始播放", 0},
               {"PlayOn", "从指定帧开始播放", 1}, {"ShowAt", "显示指定帧", 1}, {"Reverse", "播放反向", 0}};
    for (int i = 0; i < 6; ++i) {
        const ZVDActionRow& row = actions[ZVD_COMMON_ACTION_COUNT + i];
        EXPECT_STREQ(row.Name, own[i].name);
        EXPECT_STREQ(row.Caption, own[i].caption);
        EXPECT_EQ(row.ArgCount, own[i].args);
        EXPECT_EQ(row.ArgTypes[0], ZVD_ARG_NUMBER);
    }
    const char* props[][2] = {{"TotalFrame", "总帧数"}, {"FrameDelay", "每帧停留时间"}, {"Loop", "循环次数"}};
    for (int i = 0; i < 3; ++i) {
        const ZVDPropertyRow& row = properties[ZVD_COMMON_PROPERTY_COUNT + i];
        EXPECT_STREQ(row.Name, props[i][0]);
        EXPECT_STREQ(row.Caption, props[i][1]);
        EXPECT_EQ(row.Type, ZVD_PROP_NUMBER);
    }
    free(actions);
    free(properties);

    EXPECT_EQ(ZVDRegisterFrameAnimTypes(), 1);
    std::unique_ptr<CZVDObjData> byName(CreateObjectByStamp("zaventa.CARTON"));
    std::unique_ptr<CZVDObjData> byId(CreateObjectByCLSID(CLSID_ZVDCarton));
    EXPECT_NE(dynamic_cast<CZVDCarton*>(byName.get()), nullptr);
    EXPECT_NE(dynamic_cast<CZVDCarton*>(byId.get()), nullptr);
    ASSERT_NE(ZVDFindTypeByStamp("Zaventa.Carton"), nullptr);
    EXPECT_EQ(ZVDFindTypeByStamp("Zaventa.Carton")->TypeCode, 10);
    ZVDRegisterCreateFunction("Zaventa.Carton", nullptr);

    std::unique_ptr<CZVDPlayMObject> model(byName->CreatePlayModel());
    EXPECT_NE(dynamic_cast<CZVDPlayMCarton*>(model.get()), nullptr);
    EXPECT_EQ(model->m_pData, byName.get());
    byName.release();  // the model owns it now
}

TEST(CartonData, KeysAreWrittenAfterTheHeaderInOrderAndReadBack)
{
    CZVDCarton d;
    d.AutoRun = 0;
    d.Transparent = 1;
    d.Clipped = 1;
    d.Speed = 4000000000u;
    d.LoopCount = 3;
    d.SizeType = 0;

    IXMLDOMDocumentPtr doc = xmltest::Parse("<ZaventaObj/>");
    IXMLDOMElementPtr root = xmltest::Root(doc);
    EXPECT_FALSE(d.SaveXML(nullptr));
    ASSERT_TRUE(d.SaveXML(root));
    ASSERT_TRUE(d.SaveXML(root));  // a second save leaves no second copy of any key
    EXPECT_EQ(xmltest::Attr(root, "Stamp"), "Zaventa.Carton");
    EXPECT_EQ(xmltest::Attr(root, "CLSID"), "{D6270205-A8C7-11D6-85D4-00AA006CBFCC}");
    const std::string xml = xmltest::Xml(root);
    const std::string tail =
        "<AutoRun>0</AutoRun><Transparent>1</Transparent><Clipped>1</Clipped><Speed>4000000000</Speed>"
        "<LoopCount>3</LoopCount><SizeType>0</SizeType></ZaventaObj>";
    ASSERT_GE(xml.size(), tail.size());
    EXPECT_EQ(xml.substr(xml.size() - tail.size()), tail) << xml;

    CZVDCarton back;
    ASSERT_TRUE(back.LoadXML(root));
    EXPECT_EQ(back.AutoRun, 0);
    EXPECT_EQ(back.Transparent, 1);
    EXPECT_EQ(back.Clipped, 1);
    EXPECT_EQ(back.Speed, 4000000000u);
    EXPECT_EQ(back.LoopCount, 3u);
    EXPECT_EQ(back.SizeType, 0u);

    // Missing keys keep the defaults; without an element the kept one is used.
    CZVDCarton sparse;
    IXMLDOMDocumentPtr doc2 = xmltest::Parse("<ZaventaObj><LoopCount>7</LoopCount></ZaventaObj>");
    EXPECT_FALSE(sparse.LoadXML(nullptr));
    sparse.XmlNode = xmltest::Root(doc2);
    ASSERT_TRUE(sparse.LoadXML(nullptr));
    EXPECT_EQ(sparse.LoopCount, 7u);
    EXPECT_EQ(sparse.Speed, 100u);
    EXPECT_EQ(sparse.SizeType, 1u);
    EXPECT_EQ(sparse.AutoRun, 1);
}

TEST_F(CartonTest, InitLoadsTheFirstFrameOnlyAndSettlesItsSettings)
{
    auto m = Make(ThreeFrames(), RECT{10, 10, 12, 12}, [](CZVDCarton& d) {
        d.Speed = 250;
        d.DefaultMtNum = 3;
    });
    ASSERT_EQ(initResult, 1);
    EXPECT_EQ(m->m_dwFrameCount, 3u);
    ASSERT_EQ(m->m_frames.GetSize(), 3);
    EXPECT_EQ(m->m_frames[0].loaded, 1);  // a library item arrives inside Init
    EXPECT_EQ(m->m_frames[1].loaded, 0);
    EXPECT_EQ(m->m_frames[1].pBmp, nullptr);
    EXPECT_EQ(m->m_frames[2].loaded, 0);
    EXPECT_EQ(m->m_nAwaitedFrame, 0);
    EXPECT_EQ(m->m_nPlayState, ZVD_CARTON_PLAYING);
    EXPECT_EQ(m->m_nEffectState, ZVD_EFFECT_WAITING);
    EXPECT_EQ(m->m_dwFrameDelay, 250u);
    EXPECT_EQ(m->GetCartonData()->LoopCount, 2147483647u);
    EXPECT_EQ(m->GetCartonData()->DefaultMtNum, 0);  // past the frames
    EXPECT_NE(m->m_pMoniker, nullptr);

    // Without AutoRun the frame named first is the one loaded; a negative one counts as
    // past the frames.
    for (int first : {2, -3}) {
        SCOPED_TRACE(first);
        auto s = Make(ThreeFrames(), RECT{10, 10, 12, 12}, [&](CZVDCarton& d) {
            d.AutoRun = 0;
            d.DefaultMtNum = first;
            d.LoopCount = 4;
        });
        ASSERT_EQ(initResult, 1);
        const int expected = first < 0 ? 0 : first;
        EXPECT_EQ(s->GetCartonData()->DefaultMtNum, expected);
        EXPECT_EQ(s->GetCartonData()->LoopCount, 4u);
        EXPECT_EQ(s->m_nPlayState, ZVD_CARTON_STOPPED);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(s->m_frames[i].loaded, i == expected ? 1 : 0) << i;
        Enter(*s);
        EXPECT_EQ(s->m_nCurFrame, expected);
        EXPECT_EQ(Shown(*s), expected);
        EXPECT_TRUE(Switches(*s, 0, 600).empty());  // stopped
    }

    // No frames, or a first frame that cannot be had: the page deletes the object.
    for (const std::vector<std::string>& frames :
         {std::vector<std::string>{}, std::vector<std::string>{Item("None.ppm"), Item("1.ppm")},
          std::vector<std::string>{"OLEBase://" + s_dir->Path() + "/none.zvb;F\\0.ppm"}}) {
        auto f = Make(frames);
        EXPECT_EQ(initResult, 0);
        EXPECT_EQ(Shown(*f), -1);
    }
}

TEST_F(CartonTest, FramesSwitchHalfADelayAfterTheRunStartsThenEveryDelay)
{
    struct Case {
        UINT speed;
        DWORD start;  // object time of the tick that starts the run
        DWORD span;
        std::vector<DWORD> switches;
    } cases[] = {
        // Ticks every 30 ms: the first tick at least 50 ms on, then the first at least 100.
        {100, 0, 600, {60, 180, 300, 420, 540}},
        // The run's stamp works out at 0 here; it must not start the run over.
        {100, 50, 600, {110, 230, 350, 470, 590}},
        {0, 0, 180, {30, 60, 90, 120, 150, 180}},
        {1000, 3000, 600, {3510}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.speed);
        SCOPED_TRACE(c.start);
        auto m = Make(ThreeFrames(), RECT{10, 10, 12, 12}, [&](CZVDCarton& d) { d.Speed = c.speed; });
        Enter(*m, c.start);
        ASSERT_EQ(m->m_nEffectState, ZVD_EFFECT_SHOWN);
        EXPECT_EQ(Shown(*m), 0);
        std::vector<int> frames;
        EXPECT_EQ(Switches(*m, c.start, c.span, &frames), c.switches);
        for (size_t i = 0; i < frames.size(); ++i) EXPECT_EQ(frames[i], static_cast<int>((i + 1) % 3)) << i;
        // Each switch is drawn: dirty on the tick after it, the new frame on the screen.
        EXPECT_EQ(Shown(*m), m->m_nCurFrame);
    }
}

TEST_F(CartonTest, PassesDirectionAndTheEndOfTheLastLoop)
{
    // One pass forward ends on the last frame; "Loop" reads 0 again.
    auto once = Make(ThreeFrames(), RECT{10, 10, 12, 12}, [](CZVDCarton& d) { d.LoopCount = 1; });
    Enter(*once);
    std::vector<int> frames;
    EXPECT_EQ(Switches(*once, 0, 1200, &frames), (std::vector<DWORD>{60, 180}));
    EXPECT_EQ(frames, (std::vector<int>{1, 2}));
    EXPECT_EQ(once->m_nPlayState, ZVD_CARTON_STOPPED);
    EXPECT_EQ(Prop(*once, "Loop"), 0);
    EXPECT_EQ(Shown(*once), 2);

    // Endless, reversed before the first switch: backward from the first frame wraps to the
    // last and counts a pass.
    auto back = Make(ThreeFrames());
    Enter(*back);
    EXPECT_TRUE(Call(*back, "Reverse"));
    EXPECT_EQ(back->m_nDirection, 0);
    frames.clear();
    EXPECT_EQ(Switches(*back, 0, 420, &frames), (std::vector<DWORD>{60, 180, 300, 420}));
    EXPECT_EQ(frames, (std::vector<int>{2, 1, 0, 2}));
    EXPECT_EQ(Prop(*back, "Loop"), 2);
    EXPECT_TRUE(Call(*back, "Reverse"));  // forward again
    frames.clear();
    Switches(*back, 420, 120, &frames);
    EXPECT_EQ(frames, (std::vector<int>{0}));
    EXPECT_EQ(Prop(*back, "Loop"), 3);

    // Two passes backward stop on the first frame.
    auto twice = Make(ThreeFrames(), RECT{10, 10, 12, 12}, [](CZVDCarton& d) { d.LoopCount = 2; });
    Enter(*twice);
    Call(*twice, "Reverse");
    frames.clear();
    Switches(*twice, 0, 2000, &frames);
    EXPECT_EQ(frames, (std::vector<int>{2, 1, 0}));
    EXPECT_EQ(twice->m_nPlayState, ZVD_CARTON_STOPPED);
    EXPECT_EQ(twice->m_nCurFrame, 0);

    // Leaving resets the passes and the direction, and raises the exit event.
    ctrl.Run("exited = 0");
    back->ObjExit();
    EXPECT_EQ(back->m_dwLoopsDone, 0u);
    EXPECT_EQ(back->m_nDirection, 1);
    EXPECT_EQ(back->m_nEffectState, ZVD_EFFECT_GONE);
    EXPECT_FALSE(back->m_bVisible);
    EXPECT_EQ(ctrl.Number("exited"), 1);
}

TEST_F(CartonTest, FramesAdvanceOnlyWhileShownRunningAndPlaying)
{
    // Not entered yet: the page's clock runs but the object waits for its start time.
    auto late = Make(ThreeFrames(), RECT{10, 10, 12, 12}, [](CZVDCarton& d) { d.StartTime = 1000; });
    late->Reset();
    EXPECT_TRUE(Switches(*late, 0, 900).empty());
    EXPECT_EQ(late->m_nEffectState, ZVD_EFFECT_WAITING);
    EXPECT_EQ(Switches(*late, 900, 300), (std::vector<DWORD>{1110}));  // entered at 1020, started at 1050

    auto m = Make(ThreeFrames());
    Enter(*m);
    // Hidden, or the object's clock paused: the frame stays.
    m->ExecuteMethod("Hide", nullptr);
    EXPECT_TRUE(Switches(*m, 0, 300).empty());
    m->ExecuteMethod("Show", nullptr);
    m->m_nClockState = ZVD_CLOCK_PAUSED;
    EXPECT_TRUE(Switches(*m, 300, 300).empty());
    m->m_nClockState = ZVD_CLOCK_RUNNING;
    EXPECT_EQ(Switches(*m, 600, 30), (std::vector<DWORD>{630}));  // long overdue

    // "Pause" toggles playing and paused; the run resumes half a delay on.
    EXPECT_TRUE(Call(*m, "Pause"));
    EXPECT_EQ(m->m_nPlayState, ZVD_CARTON_PAUSED);
    EXPECT_TRUE(Switches(*m, 630, 300).empty());
    Call(*m, "Pause");
    EXPECT_EQ(m->m_nPlayState, ZVD_CARTON_PLAYING);
    EXPECT_EQ(Switches(*m, 930, 180), (std::vector<DWORD>{1020}));  // started at 960

    // "Stop" ends the run where it is; "Play" goes on from that frame.
    EXPECT_TRUE(Call(*m, "Stop"));
    EXPECT_EQ(m->m_nPlayState, ZVD_CARTON_STOPPED);
    const int at = m->m_nCurFrame;
    EXPECT_TRUE(Switches(*m, 1020, 300).empty());
    EXPECT_TRUE(Call(*m, "Play"));
    std::vector<int> frames;
    EXPECT_EQ(Switches(*m, 1320, 90, &frames), (std::vector<DWORD>{1410}));  // started at 1350
    EXPECT_EQ(frames, (std::vector<int>{(at + 1) % 3}));

    // "PlayOn" starts a new run on its frame, however long ago the last switch was.
    double one = 1;
    Call(*m, "ShowAt", Num(one));
    EXPECT_TRUE(Switches(*m, 1410, 3000).empty());
    Call(*m, "PlayOn", Num(one));
    frames.clear();
    EXPECT_EQ(Switches(*m, 4410, 90, &frames), (std::vector<DWORD>{4500}));  // started at 4440
    EXPECT_EQ(frames, (std::vector<int>{1}));

    // "Pause" on a stopped animation leaves it stopped.
    Call(*m, "Stop");
    Call(*m, "Pause");
    EXPECT_EQ(m->m_nPlayState, ZVD_CARTON_STOPPED);

    // A page played again starts the run anew from the first frame.
    Call(*m, "Reverse");
    m->m_dwLoopsDone = 5;
    Enter(*m);
    EXPECT_EQ(m->m_nCurFrame, 0);
    EXPECT_EQ(m->m_nPlayState, ZVD_CARTON_PLAYING);
    EXPECT_EQ(m->m_nDirection, 1);
    EXPECT_EQ(m->m_dwLoopsDone, 0u);
    EXPECT_EQ(Switches(*m, 0, 180), (std::vector<DWORD>{60, 180}));
}

TEST_F(CartonTest, ScriptsSelectFramesByNumber)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* action;
        double number;
        bool given;
        int frame;
        int state;
    } cases[] = {
        {"PlayOn", 0, true, 0, ZVD_CARTON_PLAYING},    {"PlayOn", 1, true, 0, ZVD_CARTON_PLAYING},
        {"PlayOn", 3, true, 2, ZVD_CARTON_PLAYING},    {"PlayOn", 4, true, 0, ZVD_CARTON_PLAYING},
        {"PlayOn", -4, true, 0, ZVD_CARTON_PLAYING},   {"PlayOn", 2.9, true, 1, ZVD_CARTON_PLAYING},
        {"ShowAt", 2, true, 1, ZVD_CARTON_STOPPED},    {"ShowAt", 3, true, 2, ZVD_CARTON_STOPPED},
        {"ShowAt", 1e300, true, 0, ZVD_CARTON_STOPPED}, {"ShowAt", -1e300, true, 0, ZVD_CARTON_STOPPED},
        {"ShowAt", nan, true, 0, ZVD_CARTON_STOPPED},  {"ShowAt", 0, false, 0, ZVD_CARTON_STOPPED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.action) + " " + std::to_string(c.number));
        auto m = Make(ThreeFrames(), RECT{10, 10, 12, 12}, [](CZVDCarton& d) { d.AutoRun = 0; });
        Enter(*m);
        ASSERT_EQ(Shown(*m), 0);
        // From the second frame, so that selecting the first shows a change.
        double two = 2;
        Call(*m, "ShowAt", Num(two));
        ASSERT_EQ(Shown(*m), 1);
        m->Tick(0);  // takes the pending redraw
        double n = c.number;
        EXPECT_TRUE(Call(*m, c.action, c.given ? Num(n) : nullptr));
        EXPECT_EQ(m->m_nPlayState, c.state);
        EXPECT_NE(m->Tick(0) & ZVD_DRAW_DIRTY, 0u);
        EXPECT_EQ(Shown(*m), c.frame);
    }

    // Names are compared exactly; unknown ones are left to others.
    auto m = Make(ThreeFrames());
    EXPECT_FALSE(Call(*m, "stop"));
    EXPECT_FALSE(Call(*m, "Rewind"));
    EXPECT_TRUE(Call(*m, "Hide"));  // a common action
    EXPECT_FALSE(m->m_bVisible);
}

TEST_F(CartonTest, Properties)
{
    auto m = Make(ThreeFrames(), RECT{10, 20, 12, 22}, [](CZVDCarton& d) { d.Speed = 250; });
    EXPECT_EQ(Prop(*m, "TotalFrame"), 3);
    EXPECT_EQ(Prop(*m, "FrameDelay"), 250);
    m->GetCartonData()->Speed = 4000000000u;  // the data's value, unsigned
    EXPECT_EQ(Prop(*m, "FrameDelay"), 4000000000.0);
    m->m_dwLoopsDone = 7;
    EXPECT_EQ(Prop(*m, "Loop"), 7);
    EXPECT_EQ(Prop(*m, "Top"), 20);  // a common one
    EXPECT_EQ(Prop(*m, "totalframe"), -12345.0);
    EXPECT_EQ(Prop(*m, "Speed"), -12345.0);
    EXPECT_FALSE(m->GetProperty("Loop", nullptr));
}

TEST_F(CartonTest, FramesAreDrawnAtNaturalSizeOrStretchedWithinTheClip)
{
    struct Case {
        UINT sizeType;
        RECT loc;
        RECT red;  // where the frame's red ends up; the ground elsewhere
    } cases[] = {
        {0, RECT{10, 10, 12, 12}, RECT{10, 10, 12, 12}},
        {0, RECT{10, 10, 15, 14}, RECT{10, 10, 12, 12}},  // only the frame's own pixels
        {0, RECT{10, 10, 11, 12}, RECT{10, 10, 11, 12}},  // cut to the Location
        {1, RECT{10, 10, 15, 14}, RECT{10, 10, 15, 14}},
        {7, RECT{30, 40, 33, 42}, RECT{30, 40, 33, 42}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(pmtest::Str(c.loc));
        auto m = Make({Item("0.ppm")}, c.loc, [&](CZVDCarton& d) { d.SizeType = c.sizeType; });
        Enter(*m);
        EXPECT_EQ(m->GetDrawFlags(), static_cast<DWORD>(ZVD_DRAW_VISIBLE));
        Fill(Back(), kGround);
        EXPECT_EQ(m->Draw(0, 0), 2);
        for (int y = 5; y < 45; ++y)
            for (int x = 5; x < 40; ++x) {
                const bool in = PtInRect(&c.red, POINT{x, y});
                ASSERT_EQ(Rgb(Back(), x, y), in ? kRed : kGround) << x << "," << y;
            }
    }

    // The device context's clip limits it; the object draws where it has moved to.
    auto m = Make({Item("0.ppm")}, RECT{10, 10, 14, 14});
    Enter(*m);
    m->m_ptPosition = POINT{50, 60};
    m->Tick(0);
    Fill(Back(), kGround);
    HRGN clip = CreateRectRgn(0, 0, 52, 80);
    SelectClipRgn(ctrl.GetBackDC(), clip);
    DeleteObject(clip);
    m->Draw(0, 0);
    SelectClipRgn(ctrl.GetBackDC(), nullptr);
    EXPECT_EQ(Rgb(Back(), 50, 60), kRed);
    EXPECT_EQ(Rgb(Back(), 51, 63), kRed);
    EXPECT_EQ(Rgb(Back(), 52, 60), kGround);
    EXPECT_EQ(Rgb(Back(), 10, 10), kGround);
}

TEST_F(CartonTest, TransparentFramesLeaveOutTheirTopLeftColour)
{
    for (UINT sizeType : {0u, 1u}) {
        SCOPED_TRACE(sizeType);
        auto m = Make({Item("Keyed.ppm")}, RECT{10, 10, 12, 12}, [&](CZVDCarton& d) {
            d.Transparent = 1;
            d.SizeType = sizeType;
        });
        Enter(*m);
        EXPECT_EQ(m->GetDrawFlags(), static_cast<DWORD>(ZVD_DRAW_VISIBLE | ZVD_DRAW_NEEDS_BENEATH));
        Fill(Back(), kGround);
        m->Draw(0, 0);
        EXPECT_EQ(Rgb(Back(), 10, 10), kGround);
        EXPECT_EQ(Rgb(Back(), 11, 10), kRed);
        EXPECT_EQ(Rgb(Back(), 10, 11), kGreen);
        EXPECT_EQ(Rgb(Back(), 11, 11), kGround);
        m->ExecuteMethod("Hide", nullptr);
        EXPECT_EQ(m->GetDrawFlags(), static_cast<DWORD>(ZVD_DRAW_HIDDEN | ZVD_DRAW_NEEDS_BENEATH));
    }
}

TEST_F(CartonTest, AFrameThatIsNoPictureKeepsThePreviousOneOnTheScreen)
{
    auto m = Make({Item("0.ppm"), Item("Broken.ppm"), Item("2.ppm")});
    Enter(*m);
    EXPECT_EQ(Switches(*m, 0, 600), std::vector<DWORD>{});  // it never gets past the broken frame
    EXPECT_EQ(m->m_nCurFrame, 0);
    EXPECT_EQ(m->m_nAwaitedFrame, 1);
    EXPECT_EQ(m->m_frames[1].loaded, 0);
    EXPECT_EQ(m->m_frames[1].pBmp, nullptr);
    EXPECT_EQ(m->m_frames[1].requested, 0);  // asked again at the next switch
    EXPECT_EQ(Shown(*m), 0);

    // Past it by a script: the frame after it is shown.
    double three = 3;
    Call(*m, "PlayOn", Num(three));
    EXPECT_EQ(Shown(*m), 2);
    EXPECT_EQ(m->m_nAwaitedFrame, -1);

    // A broken first frame: Init succeeds (its download started), nothing is drawn.
    auto b = Make({Item("Broken.ppm"), Item("0.ppm")});
    EXPECT_EQ(initResult, 1);
    Enter(*b);
    EXPECT_EQ(Shown(*b), -1);
    EXPECT_EQ(Rgb(Back(), 10, 10), kGround);
}

// Frames from files: their downloads end later, from the message loop.
TEST_F(CartonTest, FileFramesArriveLaterAreAskedForOnceAtATimeAndAgainAfterAFailure)
{
    pagestest::App();
    pagestest::TempFolder dir;
    const std::string f0 = dir.WriteBytes("0.ppm", Solid(kRed));
    const std::string f1 = dir.Path() + "/1.ppm";  // not there yet
    const std::string f2 = dir.WriteBytes("2.ppm", Solid(kBlue));

    auto m = Make({f0, f1, f2}, RECT{10, 10, 12, 12}, [](CZVDCarton& d) { d.AutoRun = 0; });
    ASSERT_EQ(initResult, 1);
    EXPECT_EQ(m->m_frames[0].loaded, 0);
    EXPECT_EQ(m->m_frames[0].requested, 1);
    Enter(*m);
    EXPECT_EQ(Shown(*m), -1);
    m->Tick(30);
    // Its arrival makes the object dirty, though a stopped animation never switches.
    ASSERT_TRUE(pagestest::PumpUntil([&] { return m->m_frames[0].loaded == 1; }));
    EXPECT_NE(m->Tick(60) & ZVD_DRAW_DIRTY, 0u);
    EXPECT_EQ(Shown(*m), 0);

    // Asked for twice while the download runs: one download.
    double two = 2;
    Call(*m, "ShowAt", Num(two));
    IMoniker* first = m->m_pMoniker;
    EXPECT_EQ(m->m_frames[1].requested, 1);
    Call(*m, "ShowAt", Num(two));
    EXPECT_EQ(m->m_pMoniker, first);
    ASSERT_TRUE(pagestest::PumpUntil([&] { return m->m_frames[1].requested == 0; }));
    EXPECT_EQ(m->m_frames[1].loaded, 0);
    EXPECT_EQ(Shown(*m), 0);  // the previous frame stays

    // Once the file is there, asking again brings it.
    dir.WriteBytes("1.ppm", Solid(kGreen));
    m->Tick(90);
    Call(*m, "ShowAt", Num(two));
    EXPECT_NE(m->m_pMoniker, nullptr);
    ASSERT_TRUE(pagestest::PumpUntil([&] { return m->m_frames[1].loaded == 1; }));
    EXPECT_NE(m->Tick(120) & ZVD_DRAW_DIRTY, 0u);
    EXPECT_EQ(Shown(*m), 1);

    // Going away with a download under way: its end calls nobody.
    double three = 3;
    Call(*m, "ShowAt", Num(three));
    m.reset();
    zvui::PumpMessages();
}

// Frame animations of a work, their frames files beside it.
class CartonPageTest : public pagestest::PagesTest {
protected:
    void SetUp() override
    {
        PagesTest::SetUp();
        ZVDRegisterFrameAnimTypes();
    }
    void TearDown() override
    {
        PagesTest::TearDown();
        ZVDRegisterCreateFunction("Zaventa.Carton", nullptr);
    }
    static void Script(pagestest::PagesCtrl* c, const char* chunk)
    {
        const int top = lua_gettop(c->Lua());
        EXPECT_EQ(lua_dostring(c->Lua(), chunk), LUA40_OK) << chunk;
        lua_settop(c->Lua(), top);
    }
};

std::string CartonObj(const std::string& name, RECT loc, const std::vector<std::string>& frames,
                      const std::string& keys)
{
    std::string xml = "<ZaventaObj Stamp=\"Zaventa.Carton\" name=\"" + name + "\"><Location Left=\"" +
                      std::to_string(loc.left) + "\" Top=\"" + std::to_string(loc.top) + "\" Right=\"" +
                      std::to_string(loc.right) + "\" Bottom=\"" + std::to_string(loc.bottom) +
                      "\"/><MaterialSource>";
    for (size_t i = 0; i < frames.size(); ++i)
        xml += "<ELEMENT" + std::to_string(i) + ">" + frames[i] + "</ELEMENT" + std::to_string(i) + ">";
    return xml + "</MaterialSource>" + keys + "</ZaventaObj>";
}

TEST_F(CartonPageTest, APagePlaysItsAnimationAndScriptsDriveIt)
{
    pagestest::TempFolder dir;
    dir.WriteBytes("0.PPM", Solid(kRed));
    dir.WriteBytes("1.ppm", Solid(kGreen));
    dir.WriteBytes("2.ppm", Solid(kBlue));
    const std::vector<std::string> frames = {".\\0.ppm", ".\\1.ppm", ".\\2.ppm"};
    const std::string objects =
        CartonObj("anim", RECT{10, 10, 14, 14}, frames, "<Speed>90</Speed>") +
        CartonObj("still", RECT{100, 100, 104, 104}, frames, "<AutoRun>0</AutoRun><DefaultMtNum>2</DefaultMtNum>") +
        CartonObj("empty", RECT{200, 200, 204, 204}, {}, "");
    pagestest::PagesCtrl* c = NewControl();
    Open(c, dir.WriteWork("w.xzv", pagestest::WorkXml({{"P", pagestest::SolidBackground(0, 0, 128), objects}})));
    Step();
    ASSERT_STREQ(c->CurrentPage(), "P");
    CZVDPlaySceneDoc* page = c->GetCurrentSceneDoc();
    ASSERT_NE(page, nullptr);
    auto* anim = dynamic_cast<CZVDPlayMCarton*>(page->FindObject("anim"));
    auto* still = dynamic_cast<CZVDPlayMCarton*>(page->FindObject("still"));
    ASSERT_NE(anim, nullptr);
    ASSERT_NE(still, nullptr);
    EXPECT_EQ(page->FindObject("empty"), nullptr);  // no frames: deleted

    // The still frame arrives once and is drawn though nothing switches.
    ASSERT_TRUE(pagestest::PumpUntil([&] { return BackPixel(c, 100, 100) == kBlue || (Step(), false); }));
    // The animation goes through its frames in order as they arrive.
    std::vector<uint32_t> seen;
    for (int i = 0; i < 40 && seen.size() < 5; ++i) {
        Step();
        zvui::PumpMessages();
        const uint32_t p = BackPixel(c, 12, 12);
        if (p != 0x000080u && (seen.empty() || seen.back() != p)) seen.push_back(p);
    }
    ASSERT_EQ(seen.size(), 5u);
    const size_t first = seen[0] == kRed ? 0 : seen[0] == kGreen ? 1 : 2;
    for (size_t i = 0; i < seen.size(); ++i) EXPECT_EQ(seen[i], kFrameColours[(first + i) % 3]) << i;

    // Scripts stop it on a frame, read its properties and start it again.
    Script(c, "ExecObjMethod('anim', 'ShowAt', 2)");
    Steps(3);
    EXPECT_EQ(BackPixel(c, 12, 12), kGreen);
    Steps(10);
    EXPECT_EQ(BackPixel(c, 12, 12), kGreen);
    Script(c, "total = GetObjProp('anim', 'TotalFrame'); delay = GetObjProp('anim', 'FrameDelay')");
    EXPECT_EQ(c->LuaGlobal("total"), "3");
    EXPECT_EQ(c->LuaGlobal("delay"), "90");
    Script(c, "ExecObjMethod('anim', 'PlayOn', 3)");
    Step();
    EXPECT_EQ(BackPixel(c, 12, 12), kBlue);
    EXPECT_EQ(anim->m_nPlayState, ZVD_CARTON_PLAYING);
}

}  // namespace test_objects_general_frameanim
