// Animated pictures: the data's defaults, type names and keys (defaults removed), the
// decoder chosen by the material's content, frames advanced by their own delay on the
// object clock and stretched onto the object, the script actions, materials that give no
// animation, and a page playing one.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "docmodel/MaterialBase.h"
#include "docmodel/ObjTypeRegistry.h"
#include "objects/general/animpic/PLAnimFLIC.h"
#include "objects/general/animpic/PLAnimGif.h"
#include "objects/general/animpic/ZVDAnimate.h"
#include "objects/general/animpic/ZVDPlayMAnimate.h"
#include "tests/docmodel/material_fixture.h"
#include "tests/docmodel/xml_fixture.h"
#include "tests/objects/general/animpic/animpic_files.h"
#include "tests/player/pages_fixture.h"
#include "tests/player/playmobject_fixture.h"
#include "platform/ui/clockdriver.h"
#include "platform/ui/queue.h"

namespace test_animpic_object {

using namespace animtest;

constexpr uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kWhite = 0xFFFFFF;
constexpr uint32_t kGround = 0x202020;

// Two 4 x 4 frames, red for 100 ms and green for 200 ms; the green one has a white
// top-left pixel for the key colour.
std::string TwoFrameGif()
{
    GifFrame a, b;
    a.width = b.width = 4;
    a.height = b.height = 4;
    a.delay = 10;
    b.delay = 20;
    a.pixels.assign(16, 1);
    b.pixels.assign(16, 2);
    b.pixels[0] = 0;
    return Gif(4, 4, {kWhite, kRed, kGreen}, 0, {a, b});
}

// A red frame for 100 ms, then one whose left half is the key colour (white, as its
// top-left pixel) and whose right half is green, for 200 ms.
std::string RedThenHalfGreenGif()
{
    GifFrame a, b;
    a.width = b.width = 4;
    a.height = b.height = 4;
    a.delay = 10;
    b.delay = 20;
    a.pixels.assign(16, 1);
    a.pixels[0] = 0;
    for (int i = 0; i < 16; ++i) b.pixels.push_back(i % 4 < 2 ? 0 : 2);
    return Gif(4, 4, {kWhite, kRed, kGreen}, 0, {a, b});
}

std::string BlueFli(unsigned speed)
{
    std::string pal;
    Put16(pal, 1);
    pal += Bytes({0, 1, 0, 0, 63});
    return Flic(0xAF11, 1, 2, 2, speed, FlicChunk(0xF1FA, 2, 0, FlicSub(11, pal) + FlicSub(16, std::string(4, '\0'))));
}

uint32_t Rgb(PLBmp* bmp, int x, int y)
{
    return bmp->GetPixel(x, y) & 0xFFFFFFu;
}

void Fill(PLBmp* bmp, uint32_t rgb)
{
    for (int y = 0; y < bmp->GetHeight(); ++y)
        for (int x = 0; x < bmp->GetWidth(); ++x) bmp->SetPixel(x, y, 0xFF000000u | rgb);
}

class AnimateTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_dir = new pagestest::TempFolder;
        s_library = s_dir->Path() + "/Anim.zvb";
        ASSERT_TRUE(mattest::WriteLibrary(s_library, {
                                                         {"A\\two.gif", TwoFrameGif()},
                                                         {"A\\blue.fli", BlueFli(7)},
                                                         {"A\\tga.fli", BlueFli(8)},  // passes for a TGA picture
                                                         {"A\\still.ppm", "P6\n1 1\n255\n\xFF\x01\x01"},
                                                         {"A\\broken.gif", TwoFrameGif().substr(0, 30)},
                                                     }));
    }
    static void TearDownTestSuite()
    {
        CloseMaterialLibraries(GetMaterialLibraryList());
        delete s_dir;
        s_dir = nullptr;
    }

    AnimateTest()
    {
        PlayMCtrlLink().ResolvePath = [](CZVOCXPlayerCtrl*, CString&) -> BOOL { return 0; };
        Fill(Back(), kGround);
    }

    static std::string Item(const char* item) { return "OLEBase://" + s_library + ";A\\" + item; }
    PLBmp* Back() { return ctrl.GetBackBuffer(); }

    // A model of the material at 10,10 - 14,14, initialised, made under a type name.
    std::unique_ptr<CZVDPlayMAnimate> Make(const std::string& material, BOOL transparent = 0,
                                           const char* typeName = "Zaventa.Animate", bool settle = true)
    {
        ZVDRegisterAnimPicTypes();
        auto* data = dynamic_cast<CZVDAnimate*>(CreateObjectByStamp(typeName));
        EXPECT_NE(data, nullptr);
        if (!data) return nullptr;
        if (!material.empty()) data->MaterialSource.Add(material.c_str());
        data->Location = RECT{10, 10, 14, 14};
        data->Transparent = transparent;
        std::unique_ptr<CZVDPlayMAnimate> model(static_cast<CZVDPlayMAnimate*>(data->CreatePlayModel()));
        initResult = model->Init(&ctrl);
        if (settle) Settle();
        return model;
    }

    // What is decoded off the frame's thread, handed over, as a frame step waits for it.
    static void Settle() { EXPECT_TRUE(zvui::SettleLoads(60000)); }

    static DWORD Tick(CZVDPlayMObject& m, DWORD t)
    {
        Settle();
        return m.Tick(t);
    }

    // Reset and the ticks that take it in.
    static void Enter(CZVDPlayMObject& m, DWORD t = 0)
    {
        m.Reset();
        Tick(m, t);
        Tick(m, t);
    }

    uint32_t Shown(CZVDPlayMAnimate& m, int dx = 1, int dy = 1)
    {
        Fill(Back(), kGround);
        EXPECT_EQ(m.Draw(0, 0), 2);
        return Rgb(Back(), 10 + dx, 10 + dy);
    }

    BOOL Call(CZVDPlayMAnimate& m, const char* name)
    {
        void* args[10] = {};
        return m.ExecuteMethod(name, args);
    }

    static inline pagestest::TempFolder* s_dir = nullptr;
    static inline std::string s_library;
    pmtest::TestCtrl ctrl;
    pmtest::ScopedLink link;
    BOOL initResult = -1;
};

TEST(AnimateData, DefaultsTablesAndTypeNames)
{
    CZVDAnimate d;
    EXPECT_STREQ(d.name, "动画");
    EXPECT_EQ(d.Loop, 0u);
    EXPECT_EQ(d.SizeStyle, 0u);
    EXPECT_EQ(d.Transparent, 1);
    ZVDActionRow* actions = nullptr;
    ZVDPropertyRow* properties = nullptr;
    int na = -1, np = -1;
    ASSERT_TRUE(d.GetActionTable(&actions, &na));
    ASSERT_TRUE(d.GetPropertyTable(&properties, &np));
    ASSERT_EQ(na, ZVD_COMMON_ACTION_COUNT + 3);
    EXPECT_EQ(np, ZVD_COMMON_PROPERTY_COUNT);
    const char* own[][2] = {{"Pause", "暂停播放"}, {"Stop", "停止播放"}, {"Play", "开始播放"}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_STREQ(actions[ZVD_COMMON_ACTION_COUNT + i].Name, own[i][0]);
        EXPECT_STREQ(actions[ZVD_COMMON_ACTION_COUNT + i].Caption, own[i][1]);
        EXPECT_EQ(actions[ZVD_COMMON_ACTION_COUNT + i].ArgCount, 0);
    }
    free(actions);
    free(properties);

    EXPECT_EQ(ZVDRegisterAnimPicTypes(), 1);
    for (const char* name : {"Zaventa.Animate", "zaventa.FLIC", "Zaventa.Gif"}) {
        SCOPED_TRACE(name);
        std::unique_ptr<CZVDObjData> made(CreateObjectByStamp(name));
        ASSERT_NE(dynamic_cast<CZVDAnimate*>(made.get()), nullptr);
        ASSERT_NE(ZVDFindTypeByStamp(name), nullptr);
        EXPECT_EQ(ZVDFindTypeByStamp(name)->TypeCode, 7);
        std::unique_ptr<CZVDPlayMObject> model(made->CreatePlayModel());
        EXPECT_NE(dynamic_cast<CZVDPlayMAnimate*>(model.get()), nullptr);
        made.release();  // the model owns it now
    }
}

TEST(AnimateData, KeysDifferingFromTheirDefaultsAreWrittenOthersRemoved)
{
    ZVDRegisterAnimPicTypes();
    std::unique_ptr<CZVDObjData> made(CreateObjectByStamp("Zaventa.Gif"));
    auto* d = dynamic_cast<CZVDAnimate*>(made.get());
    ASSERT_NE(d, nullptr);
    d->Loop = 3;
    d->SizeStyle = 4000000000u;
    d->Transparent = 0;
    IXMLDOMDocumentPtr doc = xmltest::Parse("<ZaventaObj/>");
    IXMLDOMElementPtr root = xmltest::Root(doc);
    ASSERT_TRUE(d->SaveXML(root));
    ASSERT_TRUE(d->SaveXML(root));
    EXPECT_EQ(xmltest::Attr(root, "Stamp"), "Zaventa.Animate");
    EXPECT_EQ(xmltest::Attr(root, "CLSID"), "{D6270221-A8C7-11D6-85D4-00AA006CBFCC}");
    const std::string tail = "<Loop>3</Loop><SizeStyle>4000000000</SizeStyle><Transparent>0</Transparent></ZaventaObj>";
    const std::string xml = xmltest::Xml(root);
    ASSERT_GE(xml.size(), tail.size());
    EXPECT_EQ(xml.substr(xml.size() - tail.size()), tail) << xml;
    CZVDAnimate back;
    ASSERT_TRUE(back.LoadXML(root));
    EXPECT_EQ(back.Loop, 3u);
    EXPECT_EQ(back.SizeStyle, 4000000000u);
    EXPECT_EQ(back.Transparent, 0);

    // Back to the defaults (any non-zero Transparent is one): the elements go.
    d->Loop = 0;
    d->SizeStyle = 0;
    d->Transparent = 5;
    ASSERT_TRUE(d->SaveXML(root));
    const std::string cleared = xmltest::Xml(root);
    for (const char* key : {"<Loop", "<SizeStyle", "<Transparent"})
        EXPECT_EQ(cleared.find(key), std::string::npos) << cleared;
    CZVDAnimate sparse;
    sparse.Transparent = 0;
    ASSERT_TRUE(sparse.LoadXML(root));
    EXPECT_EQ(sparse.Transparent, 0);  // a missing key keeps what was there
}

TEST_F(AnimateTest, TheContentChoosesTheDecoderWhateverTheTypeName)
{
    auto gif = Make(Item("two.gif"), 0, "Zaventa.Flic");
    ASSERT_EQ(initResult, 1);
    EXPECT_NE(dynamic_cast<PLAnimGif*>(gif->m_pAnim), nullptr);  // arrived inside Init, decoded off the thread
    EXPECT_EQ(gif->m_nEffectState, ZVD_EFFECT_WAITING);
    EXPECT_NE(gif->m_pMoniker, nullptr);
    auto fli = Make(Item("blue.fli"), 0, "Zaventa.Gif");
    ASSERT_EQ(initResult, 1);
    EXPECT_NE(dynamic_cast<PLAnimFLIC*>(fli->m_pAnim), nullptr);
    // An FLI decodes its first frame once its own delay has passed; stretched, solid blue.
    Enter(*fli);
    EXPECT_EQ(fli->m_pAnim->GetFrameDelay(), 100u);
    Tick(*fli, 99);
    EXPECT_EQ(Shown(*fli), 0u);  // the frame bitmap, still black
    Tick(*fli, 100);
    EXPECT_EQ(Shown(*fli, 0, 0), kBlue);
    EXPECT_EQ(Shown(*fli, 3, 3), kBlue);

    // Materials that give no animation leave an invisible object: a picture, a damaged
    // GIF, and a small FLI whose header passes for a TGA picture first.
    for (const char* item : {"still.ppm", "broken.gif", "tga.fli"}) {
        SCOPED_TRACE(item);
        auto m = Make(Item(item));
        EXPECT_EQ(initResult, 1);
        EXPECT_EQ(m->m_pAnim, nullptr);
        m->Reset();
        EXPECT_EQ(Tick(*m, 0), ZVD_DRAW_HIDDEN);
        EXPECT_EQ(Shown(*m), kGround);
    }
    // No material, or one that cannot be found: Init fails.
    Make("");
    EXPECT_EQ(initResult, 0);
    auto missing = Make(Item("none.gif"));
    EXPECT_EQ(missing->m_pAnim, nullptr);
}

TEST_F(AnimateTest, FramesFollowTheirOwnDelaysAndAreStretchedWithTheKey)
{
    auto m = Make(Item("two.gif"));
    ASSERT_NE(m->m_pAnim, nullptr);
    Enter(*m);
    ASSERT_EQ(m->m_nEffectState, ZVD_EFFECT_SHOWN);
    // The first tick (at 0) decoded the first frame; the object is dirty every frame while shown.
    EXPECT_NE(Tick(*m, 10) & ZVD_DRAW_DIRTY, 0u);
    EXPECT_EQ(Shown(*m, 0, 0), kRed);
    EXPECT_EQ(Shown(*m, 3, 3), kRed);
    Tick(*m, 99);
    EXPECT_EQ(Shown(*m), kRed);
    Tick(*m, 100);  // 100 ms after the last advance
    EXPECT_EQ(Shown(*m, 3, 3), kGreen);
    EXPECT_EQ(Shown(*m, 0, 0), kWhite);
    Tick(*m, 299);
    EXPECT_EQ(Shown(*m, 3, 3), kGreen);
    Tick(*m, 300);
    EXPECT_EQ(Shown(*m, 3, 3), kRed);
    EXPECT_TRUE(m->NeedsRepaint(4));

    // With the key, the top-left pixel's colour is left out.
    auto keyed = Make(Item("two.gif"), 1);
    Enter(*keyed);
    Tick(*keyed, 100);
    EXPECT_EQ(Shown(*keyed, 0, 0), kGround);
    EXPECT_EQ(Shown(*keyed, 3, 3), kGreen);
}

// A large GIF is decoded off the frame's thread a frame ahead; each frame still comes at the
// object time its delay says (the stamp taken at each advance), and the file loops.
TEST_F(AnimateTest, ALargeGifsFramesComeAtTheirTimesDecodedAhead)
{
    constexpr int kW = 900, kH = 600;
    const int delays[] = {5, 12, 3, 20};  // hundredths of a second
    std::vector<GifFrame> frames(4);
    for (int i = 0; i < 4; ++i) {
        frames[i].width = kW;
        frames[i].height = kH;
        frames[i].delay = delays[i];
        frames[i].pixels.assign(static_cast<size_t>(kW) * kH, static_cast<uint8_t>(i));
        // A stripe of the next colour, so that no two frames' pixels are alike.
        for (int x = 0; x < kW; ++x) frames[i].pixels[x] = static_cast<uint8_t>((i + 1) % 4);
    }
    pagestest::TempFolder dir;
    const std::string library = dir.Path() + "/Big.zvb";
    ASSERT_TRUE(mattest::WriteLibrary(library, {{"A\\大图动画.gif", Gif(kW, kH, {kRed, kGreen, kBlue, kWhite}, 0, frames)}}));
    auto m = Make("OLEBase://" + library + ";A\\大图动画.gif", 0, "Zaventa.Animate", false);
    ASSERT_NE(m, nullptr);
    // Until the frame's thread hears that the opening is done the object is loading: the
    // frame's thread neither waits nor decodes.
    m->Reset();
    EXPECT_EQ(m->m_pAnim, nullptr);
    EXPECT_EQ(m->Tick(0), ZVD_DRAW_HIDDEN);
    EXPECT_EQ(m->ShownFrame(), nullptr);
    Enter(*m);  // the first tick, at 0, shows the first frame
    ASSERT_NE(dynamic_cast<PLAnimGif*>(m->m_pAnim), nullptr);
    EXPECT_EQ(Shown(*m, 2, 2), kRed);
    const struct {
        DWORD t;
        uint32_t shown;
    } steps[] = {{0, kRed},    {49, kRed},   {50, kGreen}, {169, kGreen}, {170, kBlue}, {199, kBlue},
                 {200, kWhite}, {399, kWhite}, {400, kRed},  {449, kRed},   {450, kGreen},
                 // A late tick shows the next frame then, and times the one after from it.
                 {700, kBlue}, {729, kBlue},  {730, kWhite}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.t);
        Tick(*m, step.t);
        EXPECT_EQ(Shown(*m, 2, 2), step.shown);
        ASSERT_NE(m->ShownFrame(), nullptr);
        EXPECT_EQ(m->ShownFrame()->GetWidth(), kW);
    }
    // The next frame, due at 930, is not taken before the frame's thread has heard it is
    // ready: the frame before stays, and it comes with the first tick after.
    m->Tick(930);
    EXPECT_EQ(Shown(*m, 2, 2), kWhite);
    Tick(*m, 931);
    EXPECT_EQ(Shown(*m, 2, 2), kRed);
}

TEST_F(AnimateTest, StopHoldsTheFramePlayContinuesFromIt)
{
    auto m = Make(Item("two.gif"));
    Enter(*m);
    Tick(*m, 100);
    ASSERT_EQ(Shown(*m, 3, 3), kGreen);
    m->m_dwPendingFlags = 0;
    EXPECT_TRUE(Call(*m, "stop"));
    EXPECT_EQ(m->m_nClockState, ZVD_CLOCK_PAUSED);
    EXPECT_NE(m->m_dwPendingFlags & ZVD_DRAW_DIRTY, 0u);
    // "Pause" on a paused clock changes nothing; "Play" resumes where it stood.
    EXPECT_TRUE(Call(*m, "Pause"));
    EXPECT_EQ(m->m_nClockState, ZVD_CLOCK_PAUSED);
    EXPECT_TRUE(Call(*m, "PLAY"));
    EXPECT_EQ(m->m_nClockState, ZVD_CLOCK_RUNNING);
    EXPECT_TRUE(Call(*m, "Play"));
    EXPECT_EQ(m->m_nClockState, ZVD_CLOCK_RUNNING);
    EXPECT_TRUE(Call(*m, "pause"));
    EXPECT_EQ(m->m_nClockState, ZVD_CLOCK_PAUSED);
    EXPECT_FALSE(Call(*m, "Rewind"));
}

class AnimatePageTest : public pagestest::PagesTest {
protected:
    void SetUp() override
    {
        PagesTest::SetUp();
        ZVDRegisterAnimPicTypes();
    }
};

TEST_F(AnimatePageTest, APageLoadsAndPlaysItsAnimation)
{
    pagestest::TempFolder dir;
    dir.WriteBytes("Two.GIF", TwoFrameGif());
    const std::string objects =
        "<ZaventaObj Stamp=\"Zaventa.Gif\" name=\"anim\"><Location Left=\"10\" Top=\"10\" Right=\"14\" "
        "Bottom=\"14\"/><MaterialSource><ELEMENT0>.\\two.gif</ELEMENT0></MaterialSource>"
        "<Transparent>0</Transparent><Loop>2</Loop></ZaventaObj>"
        "<ZaventaObj Stamp=\"Zaventa.Animate\" name=\"empty\"><Location Left=\"0\" Top=\"0\" Right=\"4\" "
        "Bottom=\"4\"/></ZaventaObj>";
    pagestest::PagesCtrl* c = NewControl();
    Open(c, dir.WriteWork("w.xzv", pagestest::WorkXml({{"P", pagestest::SolidBackground(0, 0, 128), objects}})));
    Step();
    CZVDPlaySceneDoc* page = c->GetCurrentSceneDoc();
    ASSERT_NE(page, nullptr);
    auto* anim = dynamic_cast<CZVDPlayMAnimate*>(page->FindObject("anim"));
    ASSERT_NE(anim, nullptr);
    EXPECT_EQ(page->FindObject("empty"), nullptr);  // no material: deleted
    EXPECT_EQ(anim->GetAnimateData()->Loop, 2u);
    // Both frames come by in turn.
    bool red = false, green = false;
    for (int i = 0; i < 60 && !(red && green); ++i) {
        Step();
        zvui::PumpMessages();
        const uint32_t p = BackPixel(c, 12, 12);
        red = red || p == kRed;
        green = green || p == kGreen;
    }
    EXPECT_TRUE(red);
    EXPECT_TRUE(green);

    // A script stops it on the frame shown: the page's object time stands still, and the
    // frame with it; "play" goes on from there.
    auto script = [&](const char* chunk) {
        const int top = lua_gettop(c->Lua());
        EXPECT_EQ(lua_dostring(c->Lua(), chunk), LUA40_OK) << chunk;
        lua_settop(c->Lua(), top);
    };
    script("ExecObjMethod('anim', 'Stop')");
    Step();
    const uint32_t held = BackPixel(c, 12, 12);
    for (int i = 0; i < 30; ++i) {
        Step();
        EXPECT_EQ(BackPixel(c, 12, 12), held) << i;
    }
    script("ExecObjMethod('anim', 'Play')");
    bool moved = false;
    for (int i = 0; i < 30 && !moved; ++i) {
        Step();
        moved = BackPixel(c, 12, 12) != held;
    }
    EXPECT_TRUE(moved);
}

TEST_F(AnimatePageTest, TheKeyColourShowsThePageNotEarlierFrames)
{
    // Under the default key-colour transparency, where a frame has the key colour the page
    // shows through: frame after frame, never what an earlier frame painted there. (The
    // 4 x 4 frames are stretched smoothly to 40 x 40; the pixels read are those that take
    // one source pixel alone.)
    pagestest::TempFolder dir;
    dir.WriteBytes(u8"半绿.gif", RedThenHalfGreenGif());
    const std::string objects =
        "<ZaventaObj Stamp=\"Zaventa.Gif\" name=\"动画甲\"><Location Left=\"10\" Top=\"10\" Right=\"50\" "
        "Bottom=\"50\"/><MaterialSource><ELEMENT0>.\\半绿.gif</ELEMENT0></MaterialSource></ZaventaObj>";
    pagestest::PagesCtrl* c = NewControl();
    Open(c, dir.WriteWork("w.xzv", pagestest::WorkXml({{"页", pagestest::SolidBackground(0, 0, 128), objects}})));
    constexpr uint32_t kPage = 0x000080;
    int reds = 0, greens = 0;
    for (int i = 0; i < 40; ++i) {
        Step();
        const uint32_t right = BackPixel(c, 40, 30);
        if (right == kRed) {
            ++reds;
            EXPECT_EQ(BackPixel(c, 20, 30), kRed) << i;
        } else if (right == kGreen) {
            ++greens;
            EXPECT_EQ(BackPixel(c, 20, 30), kPage) << i;
            EXPECT_EQ(BackPixel(c, 10, 40), kPage) << i;
        }
        EXPECT_EQ(BackPixel(c, 10, 10), kPage) << i;
    }
    EXPECT_GT(reds, 0);
    EXPECT_GT(greens, 0);
}

// Every animated picture on a page takes what its decoded frames hold from the work's one
// budget: with room for two of eight on the same GIF, two play and the others show
// nothing, and the page goes on.
TEST_F(AnimatePageTest, AnimationsTakeTheirFramesFromTheWorksBudget)
{
    constexpr int kSide = 128, kFrames = 16;
    std::vector<GifFrame> frames(kFrames);
    for (int i = 0; i < kFrames; ++i) {
        frames[i].width = frames[i].height = kSide;
        frames[i].pixels.assign(kSide * kSide, static_cast<uint8_t>(1 + i % 2));
        frames[i].delay = 2;
        frames[i].disposal = 3;  // the canvas before it is kept to be restored
    }
    pagestest::TempFolder dir;
    const std::string gif = Gif(kSide, kSide, {kWhite, kRed, kGreen}, 0, frames);
    dir.WriteBytes(u8"大动画.gif", gif);
    // The image read last, the frame bitmap, the canvas kept for restoring, and the frames
    // shown and ready.
    constexpr long long kEach = (1 + 4 + 4 + 8) * kSide * kSide;
    std::string objects;
    for (int i = 0; i < 8; ++i)
        objects += "<ZaventaObj Stamp=\"Zaventa.Gif\" name=\"a" + std::to_string(i) + "\"><Location Left=\"" +
                   std::to_string(i * 30) + "\" Top=\"10\" Right=\"" + std::to_string(i * 30 + 20) +
                   "\" Bottom=\"30\"/><MaterialSource><ELEMENT0>.\\大动画.gif</ELEMENT0></MaterialSource>"
                   "<Transparent>0</Transparent></ZaventaObj>";
    pagestest::PagesCtrl* c = NewControl();
    c->SetPictureBudget(kEach * 5 / 2);
    Open(c, dir.WriteWork("w.xzv", pagestest::WorkXml({{"页", pagestest::SolidBackground(0, 0, 128), objects}})));
    Steps(20);
    // The frames the last step started decoding, in.
    ASSERT_TRUE(zvui::SettleLoads(60000));
    CZVDPlaySceneDoc* page = c->GetCurrentSceneDoc();
    ASSERT_NE(page, nullptr);
    const std::shared_ptr<PLPictureBudget> budget = c->GetPictureBudget();
    int playing = 0;
    for (int i = 0; i < 8; ++i) {
        auto* anim = dynamic_cast<CZVDPlayMAnimate*>(page->FindObject(("a" + std::to_string(i)).c_str()));
        ASSERT_NE(anim, nullptr) << i;
        const uint32_t shown = BackPixel(c, i * 30 + 10, 20);
        if (anim->m_pAnim) {
            ++playing;
            EXPECT_TRUE(shown == kRed || shown == kGreen) << i;
        } else {
            EXPECT_EQ(shown, 0x000080u) << i;
        }
    }
    EXPECT_EQ(playing, 2);
    // Each that plays keeps its file's bytes too, charged as they were read, and the work
    // keeps the file once (the bytes of one that plays, or a copy of its own).
    const long long played = kEach * 5 / 2 - playing * (kEach + static_cast<long long>(gif.size()));
    EXPECT_LE(budget->Left(), played);
    EXPECT_GE(budget->Left(), played - static_cast<long long>(gif.size()));
    Steps(10);
    EXPECT_EQ(c->GetCurrentSceneDoc(), page);
}

}  // namespace test_animpic_object
