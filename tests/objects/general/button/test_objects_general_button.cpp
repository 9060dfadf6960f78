// Push buttons: the data's defaults, rows and keys; the raised and pressed faces pixel for
// pixel; the face picture from a material library or a file, and pictures that cannot be
// had; the caption on one line; the mouse, the actions and the "Text" property; a page
// that loads buttons and passes them a click.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "docmodel/MaterialBase.h"
#include "docmodel/ObjTypeRegistry.h"
#include "objects/general/button/ZVDButton.h"
#include "objects/general/button/ZVDPlayMButton.h"
#include "platform/gdi/font.h"
#include "tests/docmodel/material_fixture.h"
#include "tests/docmodel/xml_fixture.h"
#include "tests/player/pages_fixture.h"
#include "tests/player/playmobject_fixture.h"

namespace test_objects_general_button {

// The classic scheme's button face, highlight and shadow, and the back buffer's ground.
constexpr uint32_t kFace = 0xD4D0C8, kLight = 0xFFFFFF, kDark = 0x808080, kGround = 0x204060;
constexpr uint32_t kRed = 0xFF0000, kBlue = 0x0000FF;

// A binary PPM picture of 0xRRGGBB pixels, top row first.
std::string Ppm(int w, int h, const std::vector<uint32_t>& pixels)
{
    // For Halves the header is 11 bytes and the 8 pixels are 24, which makes 35 in all.
    std::string out = "P6\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
    for (uint32_t p : pixels) {
        out += static_cast<char>((p >> 16) & 0xFF);
        out += static_cast<char>((p >> 8) & 0xFF);
        out += static_cast<char>(p & 0xFF);
    }
    return out;
}

// Left half red, right half blue.
std::string Halves() { return Ppm(4, 2, {kRed, kRed, kBlue, kBlue, kRed, kRed, kBlue, kBlue}); }

// The top byte is masked off so that colours compare equal whatever the buffer keeps there.
uint32_t Rgb(PLBmp* bmp, int x, int y) { return bmp->GetPixel(x, y) & 0xFFFFFFu; }

// Models on a 100 x 80 back buffer; face pictures come from one material library.
class ButtonTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        pagestest::App();
        s_dir = new pagestest::TempFolder;
        s_library = s_dir->Path() + "/faces.zvb";
        // Cutting the second picture to 17 bytes keeps the 11-byte header and two of its eight
        // pixels, so its size can be read but its pixel data runs out.
        ASSERT_TRUE(mattest::WriteLibrary(
            s_library, {{"Pic\\Halves.ppm", Halves()}, {"Pic\\Broken.ppm", Halves().substr(0, 17)}}));
        // The same picture as a loose file, which the tests reach by a plain path instead of a
        // library item.
        s_dir->WriteBytes("halves.ppm", Halves());
    }
    static void TearDownTestSuite()
    {
        // Libraries that the tests opened are closed first, while the folder object that holds
        // their file still exists.
        CloseMaterialLibraries(GetMaterialLibraryList());
        delete s_dir;
        s_dir = nullptr;
    }

    // The members are constructed before this body runs, so Ground can already reach the back
    // buffer through ctrl.
    ButtonTest()
    {
        // Material paths are absolute already.
        PlayMCtrlLink().ResolvePath = [](CZVOCXPlayerCtrl*, CString&) -> BOOL { return 0; };
        Ground();
    }

    // The part before the semicolon is the library's file, the part after it the item inside, such
    // as Pic\Halves.ppm.
    static std::string Item(const char* item) { return "OLEBase://" + s_library + ";" + item; }

    PLBmp* Back() { return ctrl.GetBackBuffer(); }
    // Tests call this before a draw so that a pixel still reading kGround afterwards is one the
    // button did not touch. The top byte set here is ignored by Rgb.
    void Ground()
    {
        for (int y = 0; y < Back()->GetHeight(); ++y)
            for (int x = 0; x < Back()->GetWidth(); ++x) Back()->SetPixel(x, y, 0xFF000000u | kGround);
    }

    // An initialised model of a button at loc without caption unless setup gives one.
    std::unique_ptr<CZVDPlayMButton> Make(RECT loc, const std::string& material = "",
                                          const std::function<void(CZVDButton&)>& setup = {})
    {
        // The data is not deleted here because the play model takes it over and frees it with
        // itself.
        auto* data = new CZVDButton;
        data->Location = loc;
        // A new button has a default caption, whose glyphs would disturb the pixel checks. The
        // setup function runs after this and after the material is added, so it can replace
        // either.
        data->Text.Empty();
        if (!material.empty()) data->MaterialSource.Add(material.c_str());
        if (setup) setup(*data);
        std::unique_ptr<CZVDPlayMButton> model(static_cast<CZVDPlayMButton*>(data->CreatePlayModel()));
        // Init's result is kept in the fixture because the return value is already taken by the
        // model; it belongs to the latest Make call.
        initResult = model->Init(&ctrl);
        return model;
    }

    // Reset and the two ticks that take a waiting button in (waiting, entering).
    static void Enter(CZVDPlayMObject& m)
    {
        m.Reset();
        m.Tick(0);
        m.Tick(0);
    }

    // The pixels of the button's rectangle that are neither face nor frame.
    struct Ink {
        // The starting values are inverted so that the first inked pixel sets all four bounds.
        // Without ink, count stays 0 and left stays greater than right, so a loop over the bounds
        // does nothing.
        int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1, count = 0;
    };
    // The scan leaves out one pixel on each side, which is the frame. For a rectangle from 10 to
    // 90 it covers columns 11 to 88.
    Ink InkWithin(const RECT& rc)
    {
        Ink ink;
        for (int y = rc.top + 1; y < rc.bottom - 1; ++y)
            for (int x = rc.left + 1; x < rc.right - 1; ++x) {
                if (Rgb(Back(), x, y) == kFace) continue;
                ++ink.count;
                ink.left = std::min(ink.left, x);
                ink.right = std::max(ink.right, x);
                ink.top = std::min(ink.top, y);
                ink.bottom = std::max(ink.bottom, y);
            }
        return ink;
    }

    static inline pagestest::TempFolder* s_dir = nullptr;
    static inline std::string s_library;

    // Make passes its address to each model's Init. The models are locals of the test bodies, so
    // they are destroyed before this member.
    pmtest::TestCtrl ctrl;
    pmtest::ScopedLink link;
    // The value -1 differs from the 1 that the tests expect, so a check made before Make has run
    // fails.
    BOOL initResult = -1;
};

TEST(ButtonData, DefaultsRowsAndRegistration)
{
    CZVDButton d;
    EXPECT_STREQ(d.name, "按钮");
    EXPECT_STREQ(d.Text, "按钮");
    EXPECT_EQ(d.TextColor, 0u);
    EXPECT_EQ(d.LogFont.lfHeight, -11);
    EXPECT_EQ(d.LogFont.lfWeight, 0);
    EXPECT_EQ(d.LogFont.lfCharSet, 0);
    EXPECT_EQ(d.LogFont.lfQuality, 0);
    EXPECT_EQ(d.LogFont.lfPitchAndFamily, 1);
    EXPECT_STREQ(d.LogFont.lfFaceName, "Courier New");

    ZVDActionRow* actions = nullptr;
    ZVDPropertyRow* properties = nullptr;
    int na = -1, np = -1;
    ASSERT_TRUE(d.GetActionTable(&actions, &na));
    ASSERT_TRUE(d.GetPropertyTable(&properties, &np));
    ASSERT_EQ(na, ZVD_COMMON_ACTION_COUNT + 2);
    ASSERT_EQ(np, ZVD_COMMON_PROPERTY_COUNT + 1);
    // The common rows come first and in the order of the shared tables, so an index into those
    // tables is also valid in the button's own.
    for (int i = 0; i < ZVD_COMMON_ACTION_COUNT; ++i) EXPECT_STREQ(actions[i].Name, g_ZVDCommonActions[i].Name);
    for (int i = 0; i < ZVD_COMMON_PROPERTY_COUNT; ++i)
        EXPECT_STREQ(properties[i].Name, g_ZVDCommonProperties[i].Name);
    // The button's own rows after the common ones; "Dummy" is not handed out.
    const ZVDActionRow own[] = {{"SetText", "更改文字", 1, {ZVD_ARG_STRING}},
                                {"SetTextColor", "更改文字颜色", 1, {ZVD_ARG_COLOR}}};
    for (int i = 0; i < 2; ++i) {
        const ZVDActionRow& row = actions[ZVD_COMMON_ACTION_COUNT + i];
        EXPECT_STREQ(row.Name, own[i].Name);
        EXPECT_STREQ(row.Caption, own[i].Caption);
        EXPECT_EQ(row.ArgCount, own[i].ArgCount);
        EXPECT_EQ(row.ArgTypes[0], own[i].ArgTypes[0]);
    }
    const ZVDPropertyRow& text = properties[ZVD_COMMON_PROPERTY_COUNT];
    EXPECT_STREQ(text.Name, "Text");
    EXPECT_STREQ(text.Caption, "按钮标题");
    EXPECT_EQ(text.Type, ZVD_PROP_STRING);
    // The caller owns both tables and releases them with free, not delete.
    free(actions);
    free(properties);

    EXPECT_EQ(ZVDRegisterButtonTypes(), 1);
    // The stamp is written here in another case than the registered Zaventa.Button, so the lookup
    // has to ignore case.
    std::unique_ptr<CZVDObjData> byName(CreateObjectByStamp("ZAVENTA.button"));
    std::unique_ptr<CZVDObjData> byId(CreateObjectByCLSID(CLSID_ZVDButton));
    EXPECT_NE(dynamic_cast<CZVDButton*>(byName.get()), nullptr);
    EXPECT_NE(dynamic_cast<CZVDButton*>(byId.get()), nullptr);
    // Leaves a null creator under the stamp, as the page fixture's TearDown does, so that this
    // registration does not carry over into later tests.
    ZVDRegisterCreateFunction("Zaventa.Button", nullptr);

    std::unique_ptr<CZVDPlayMObject> model(byName->CreatePlayModel());
    auto* button = dynamic_cast<CZVDPlayMButton*>(model.get());
    ASSERT_NE(button, nullptr);
    // State 1 is the state before the button has entered. Entering makes it 3, the raised face,
    // and a click makes it 2, the pressed one.
    EXPECT_EQ(button->m_nFaceState, 1u);
    EXPECT_EQ(button->m_pFacePicture, nullptr);
    EXPECT_EQ(model->m_pData, byName.get());
    // Without the release both byName and model would delete the same data.
    byName.release();  // the model owns it now
}

TEST(ButtonData, KeysAreAlwaysWrittenAfterTheStampAndReadBack)
{
    // Default values too: the caption, its colour and the font are written every time.
    CZVDButton d;
    IXMLDOMDocumentPtr doc = xmltest::Parse("<ZaventaObj/>");
    IXMLDOMElementPtr root = xmltest::Root(doc);
    // Saving needs an element to write to and reports false without one.
    EXPECT_FALSE(d.SaveXML(nullptr));
    ASSERT_TRUE(d.SaveXML(root));
    ASSERT_TRUE(d.SaveXML(root));  // a second save leaves no second copy of any key
    EXPECT_EQ(xmltest::Attr(root, "Stamp"), "Zaventa.Button");
    EXPECT_EQ(xmltest::Attr(root, "CLSID"), "{D6270202-A8C7-11D6-85D4-00AA006CBFCC}");
    std::string xml = xmltest::Xml(root);
    // The caption's key is searched with its closing bracket, since a bare "<Text" would also
    // match "<TextColor" and look like a second copy.
    for (const char* key : {"<LogFont", "<Text>", "<TextColor"}) {
        const size_t at = xml.find(key);
        ASSERT_NE(at, std::string::npos) << key << " in " << xml;
        EXPECT_EQ(xml.find(key, at + 1), std::string::npos) << key << " twice in " << xml;
    }
    EXPECT_NE(xml.find("<Text>按钮</Text>"), std::string::npos) << xml;

    // Each value differs from its default, so a key that was not written or not read back would
    // show up as the constructor's value. The save goes to the same element again and has to
    // replace the earlier keys.
    d.Text = "开始";
    d.TextColor = 0x0000FF;
    d.LogFont.lfHeight = -16;
    d.LogFont.lfWeight = 700;
    std::strcpy(d.LogFont.lfFaceName, "黑体");
    ASSERT_TRUE(d.SaveXML(root));
    CZVDButton back;
    ASSERT_TRUE(back.LoadXML(root));
    EXPECT_STREQ(back.Text, "开始");
    EXPECT_EQ(back.TextColor, 0x0000FFu);
    EXPECT_EQ(back.LogFont.lfHeight, -16);
    EXPECT_EQ(back.LogFont.lfWeight, 700);
    EXPECT_STREQ(back.LogFont.lfFaceName, "黑体");

    // Missing keys keep what the constructor gave; without an element the kept one is used.
    CZVDButton sparse;
    IXMLDOMDocumentPtr doc2 = xmltest::Parse("<ZaventaObj><TextColor Red=\"0\" Green=\"255\" Blue=\"0\"/></ZaventaObj>");
    EXPECT_FALSE(sparse.LoadXML(nullptr));
    // LoadXML falls back to this node when it is called with null; the call just before had
    // neither and failed.
    sparse.XmlNode = xmltest::Root(doc2);
    ASSERT_TRUE(sparse.LoadXML(nullptr));
    EXPECT_STREQ(sparse.Text, "按钮");
    EXPECT_EQ(sparse.TextColor & 0xFFFFFFu, 0x00FF00u);
    EXPECT_EQ(sparse.LogFont.lfHeight, -11);
    EXPECT_STREQ(sparse.LogFont.lfFaceName, "Courier New");
}

TEST_F(ButtonTest, RaisedAndPressedFacesPixelForPixel)
{
    const RECT loc = {10, 10, 50, 30};  // 40 x 20
    auto m = Make(loc);
    EXPECT_EQ(initResult, 1);
    EXPECT_EQ(m->m_nEffectState, ZVD_EFFECT_WAITING);  // no material: no loading delay
    Enter(*m);
    ASSERT_EQ(m->m_nEffectState, ZVD_EFFECT_SHOWN);
    EXPECT_EQ(m->m_nFaceState, 3u);

    // Button coordinates of the frame: each line ends one pixel short, where the next begins.
    struct Probe {
        // A 40 x 20 button has its last column at 39 and its last row at 19. The corner (0,19)
        // belongs to the left line and (39,0) to the right one, while (1,1) is already face
        // because the frame is one pixel thick. The last four probes lie just outside each edge
        // and must stay ground. Pressing swaps light and dark and changes nothing else.
        int x, y;
        uint32_t raised, pressed;
    } probes[] = {
        {0, 0, kLight, kDark},   {0, 18, kLight, kDark},  {0, 19, kLight, kDark},  {38, 0, kLight, kDark},
        {39, 0, kDark, kLight},  {39, 18, kDark, kLight}, {39, 19, kDark, kLight}, {1, 19, kDark, kLight},
        {20, 10, kFace, kFace},  {1, 1, kFace, kFace},    {-1, 0, kGround, kGround}, {40, 5, kGround, kGround},
        {5, -1, kGround, kGround}, {5, 20, kGround, kGround},
    };
    auto check = [&](bool pressed) {
        for (const Probe& p : probes)
            EXPECT_EQ(Rgb(Back(), loc.left + p.x, loc.top + p.y), pressed ? p.pressed : p.raised)
                << (pressed ? "pressed " : "raised ") << p.x << "," << p.y;
    };

    // Cleared here so that whatever is set after the draw was set by Draw itself.
    m->m_dwPendingFlags = 0;
    EXPECT_EQ(m->Draw(0, 0), 2);
    check(false);
    EXPECT_EQ(m->m_dwPendingFlags, 0u);  // a raised face asks for no other frame

    // One pressed frame, then raised again by itself.
    ASSERT_TRUE(m->OnMouse(ZVD_EVENT_CLICK, nullptr));
    EXPECT_EQ(m->m_nFaceState, 2u);
    m->m_dwPendingFlags = 0;
    // Draw paints the pressed face first and then sets the state back to 3 and marks the button
    // dirty. That is why the pixels are pressed while the state already reads raised, and why the
    // next draw needs no mouse event to show the raised face.
    EXPECT_EQ(m->Draw(0, 0), 2);
    check(true);
    EXPECT_EQ(m->m_nFaceState, 3u);
    EXPECT_EQ(m->m_dwPendingFlags, static_cast<DWORD>(ZVD_DRAW_DIRTY));
    m->Draw(0, 0);
    check(false);

    // Drawn where the button has moved to.
    m->m_ptPosition = POINT{60, 40};
    m->Tick(0);
    // Clearing the old face makes the check at (10,10) meaningful: only a draw at the old place
    // could cover the ground there.
    Ground();
    m->Draw(0, 0);
    EXPECT_EQ(Rgb(Back(), 60, 40), kLight);
    // The button's last pixel after the move: 60 + 40 - 1 = 99 and 40 + 20 - 1 = 59.
    EXPECT_EQ(Rgb(Back(), 99, 59), kDark);
    EXPECT_EQ(Rgb(Back(), 10, 10), kGround);
}

TEST_F(ButtonTest, TheMouseSetsTheFace)
{
    // A result of 1 goes with a repaint request; a result of 0 means the face and the flags are
    // left alone. The last case carries the held mouse button in the high word above the move's
    // code.
    struct Case {
        int kind;
        UINT face;
        BOOL result;
    } cases[] = {
        {ZVD_EVENT_CLICK, 2, 1},         {ZVD_EVENT_MOUSE_ENTER, 3, 1}, {ZVD_EVENT_MOUSE_LEAVE, 3, 1},
        {ZVD_INPUT_LBUTTONUP, 3, 1},     {ZVD_INPUT_LBUTTONDOWN, 1, 0}, {ZVD_EVENT_DBLCLICK, 1, 0},
        {ZVD_EVENT_RBUTTON, 1, 0},       {ZVD_INPUT_MOUSEMOVE | (MK_LBUTTON << 16), 1, 0},
    };
    auto m = Make(RECT{0, 0, 20, 10});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        // Handled events write 2 or 3, so starting from 1 makes either write visible and an
        // untouched face recognisable.
        m->m_nFaceState = 1;
        m->m_dwPendingFlags = 0;
        POINT p = {5, 5};
        EXPECT_EQ(m->OnMouse(c.kind, &p), c.result);
        EXPECT_EQ(m->m_nFaceState, c.face);
        // Entering and leaving repaint a raised button all the same.
        EXPECT_EQ(m->m_dwPendingFlags, c.result ? static_cast<DWORD>(ZVD_DRAW_DIRTY) : 0u);
    }

    // The control sends the click and the release within one mouse-up: raised again.
    m->m_nFaceState = 3;
    // The click sets state 2 and the release right after it sets 3, so no draw in between gets to
    // see the pressed face.
    EXPECT_TRUE(m->OnEvent(ZVD_EVENT_CLICK, nullptr));
    POINT p = {5, 5};
    EXPECT_TRUE(m->OnEvent(ZVD_INPUT_LBUTTONUP, &p));
    EXPECT_EQ(m->m_nFaceState, 3u);
    // Entering raises a button that was left pressed.
    m->m_nFaceState = 2;
    m->ObjEnter();
    EXPECT_EQ(m->m_nFaceState, 3u);
}

TEST_F(ButtonTest, TheFacePictureSitsAtTheTopLeftAtItsOwnSize)
{
    auto m = Make(RECT{20, 20, 60, 40}, Item("Pic\\Halves.ppm"));
    EXPECT_EQ(initResult, 1);
    ASSERT_NE(m->m_pFacePicture, nullptr);  // a library item arrives inside Init
    EXPECT_EQ(m->m_nEffectState, ZVD_EFFECT_WAITING);
    Enter(*m);
    m->Draw(0, 0);
    // The 4 x 2 picture covers columns 20 to 23 and rows 20 and 21. The frame hides column 20 and
    // row 20, which leaves one red and two blue pixels in row 21. Column 24 and row 22 are face
    // again because the picture is neither stretched nor repeated.
    EXPECT_EQ(Rgb(Back(), 21, 21), kRed);
    EXPECT_EQ(Rgb(Back(), 22, 21), kBlue);
    EXPECT_EQ(Rgb(Back(), 23, 21), kBlue);
    EXPECT_EQ(Rgb(Back(), 24, 21), kFace);
    EXPECT_EQ(Rgb(Back(), 21, 22), kFace);
    EXPECT_EQ(Rgb(Back(), 20, 20), kLight);  // the frame over the picture
    EXPECT_EQ(Rgb(Back(), 21, 20), kLight);
}

TEST_F(ButtonTest, PicturesThatCannotBeHadLeaveAPlainButton)
{
    struct Case {
        const char* what;
        std::string address;
    } cases[] = {
        {"damaged picture", Item("Pic\\Broken.ppm")},
        {"missing item", Item("Pic\\Missing.ppm")},
        {"no library", "OLEBase://" + s_dir->Path() + "/none.zvb;Pic\\Halves.ppm"},
        {"no moniker", "OLEBase://no item separator"},
        {"missing file", s_dir->Path() + "/missing.ppm"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto m = Make(RECT{0, 0, 30, 20}, c.address);
        EXPECT_EQ(initResult, 1);
        // A load that was settled inside Init passes at once; one still under way gets its
        // messages here. In both cases the button must end up waiting, just like one that never
        // had a material.
        ASSERT_TRUE(pagestest::PumpUntil([&] { return m->m_nEffectState != ZVD_EFFECT_LOADING; }));
        EXPECT_EQ(m->m_nEffectState, ZVD_EFFECT_WAITING);
        EXPECT_EQ(m->m_pFacePicture, nullptr);
        Ground();
        Enter(*m);
        EXPECT_EQ(m->m_nEffectState, ZVD_EFFECT_SHOWN);
        m->Draw(0, 0);
        EXPECT_EQ(Rgb(Back(), 5, 5), kFace);
    }
}

TEST_F(ButtonTest, AFileArrivesLaterAndTheButtonWaitsUnseen)
{
    auto m = Make(RECT{0, 0, 30, 20}, s_dir->Path() + "/halves.ppm", [](CZVDButton& d) { d.StartTime = 0; });
    EXPECT_EQ(initResult, 1);
    // The moniker is there as soon as Init returns, although the picture itself is still to come.
    EXPECT_NE(m->m_pMoniker, nullptr);
    ASSERT_EQ(m->m_nEffectState, ZVD_EFFECT_LOADING);

    // The page's reset makes it visible, yet it neither enters nor gets drawn while loading.
    m->Reset();
    EXPECT_EQ(m->m_nEffectState, ZVD_EFFECT_LOADING);
    // While the file is loading, Tick reports the button as hidden, and later times do not move it
    // on to entering.
    EXPECT_TRUE(m->Tick(0) & ZVD_DRAW_HIDDEN);
    EXPECT_TRUE(m->Tick(30) & ZVD_DRAW_HIDDEN);
    EXPECT_EQ(m->m_nEffectState, ZVD_EFFECT_LOADING);

    // The load completes through pumped messages; the ticks above could not finish it.
    ASSERT_TRUE(pagestest::PumpUntil([&] { return m->m_nEffectState != ZVD_EFFECT_LOADING; }));
    ASSERT_NE(m->m_pFacePicture, nullptr);
    // Two ticks at the same time are enough, since each takes the button one step further: from
    // waiting to entering, then to shown.
    m->Tick(60);
    m->Tick(60);
    EXPECT_EQ(m->m_nEffectState, ZVD_EFFECT_SHOWN);
    EXPECT_FALSE(m->Tick(90) & ZVD_DRAW_HIDDEN);

    // A button that goes away before its file arrives is not called.
    auto gone = Make(RECT{0, 0, 30, 20}, s_dir->Path() + "/halves.ppm");
    ASSERT_EQ(gone->m_nEffectState, ZVD_EFFECT_LOADING);
    gone.reset();
    // Anything still queued for the destroyed button is delivered in these rounds. A call into it
    // would use freed memory, so the check is that the loop gets through.
    for (int i = 0; i < 20; ++i) zvui::PumpMessages();
}

TEST_F(ButtonTest, TheCaptionIsCentredOnOneLineAndCutAtTheEdges)
{
    if (!gdi::FontsAvailable()) GTEST_SKIP() << "no fonts";
    const RECT loc = {10, 10, 90, 40};
    auto m = Make(loc, "", [](CZVDButton& d) {
        d.Text = "OK";
        // RGB puts red in the low byte, so this is stored as 0x0000FF, while a back buffer pixel
        // has red on top and reads as kRed, 0xFF0000.
        d.TextColor = RGB(255, 0, 0);
    });
    Enter(*m);
    m->Draw(0, 0);
    Ink ink = InkWithin(loc);
    ASSERT_GT(ink.count, 0);
    // Only pure red is counted; a glyph edge blended with the face would not match, so one full
    // pixel is enough.
    int red = 0;
    for (int y = ink.top; y <= ink.bottom; ++y)
        for (int x = ink.left; x <= ink.right; ++x) red += Rgb(Back(), x, y) == kRed;
    EXPECT_GT(red, 0);  // in the caption's colour
    // The rectangle's centre is (10 + 90) / 2 = 50 across and (10 + 40) / 2 = 25 down. The
    // tolerances allow for glyphs whose ink is not symmetrical within their cells.
    EXPECT_NEAR((ink.left + ink.right) / 2.0, 50.0, 2.5);
    EXPECT_NEAR((ink.top + ink.bottom) / 2.0, 25.0, 3.0);

    // A caption far wider than the button: one line, inked up to both edges, nothing beyond.
    Ground();
    m->m_pData->Text = "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW";
    // The caption was changed directly in the data, with no action and no tick, so Draw has to
    // notice the difference by itself.
    m->Draw(0, 0);
    ink = InkWithin(loc);
    // InkWithin sees columns 11 to 88, so ink must begin by 12 and reach at least 87. The height
    // limit rules out a second line of this font.
    EXPECT_LE(ink.left, loc.left + 2);
    EXPECT_GE(ink.right, loc.right - 3);
    EXPECT_LE(ink.bottom - ink.top, 16);
    // Columns 9 and 90 are the first ones outside the button; a glyph that was not clipped would
    // show there.
    for (int y = loc.top; y < loc.bottom; ++y) {
        EXPECT_EQ(Rgb(Back(), loc.left - 1, y), kGround);
        EXPECT_EQ(Rgb(Back(), loc.right, y), kGround);
    }
    EXPECT_EQ(Rgb(Back(), loc.left, 20), kLight);  // the frame is drawn over the caption
    EXPECT_EQ(Rgb(Back(), loc.right - 1, 20), kDark);
}

TEST_F(ButtonTest, ActionsAndTheTextProperty)
{
    auto m = Make(RECT{0, 0, 30, 20}, "", [](CZVDButton& d) { d.Text = "按钮"; });
    Enter(*m);
    m->m_dwPendingFlags = 0;

    char caption[] = "确定";
    // Arguments travel as an array of untyped pointers: a string as a pointer to its characters, a
    // number as a pointer to a double.
    void* textArgs[10] = {caption};
    EXPECT_TRUE(m->ExecuteMethod("SetText", textArgs));
    EXPECT_STREQ(m->m_pData->Text, "确定");
    EXPECT_EQ(m->m_dwPendingFlags, 0x101u);
    // Both bits that SetText left pending come out of the next Tick, which is how the change
    // reaches the caller.
    EXPECT_EQ(m->Tick(0) & 0x101u, 0x101u);

    // The number is cut towards zero, not rounded: 255.9 gives 255 and -0.7 gives 0. The large
    // value is 0xFF0000 written in decimal.
    struct Colour {
        double value;
        DWORD expected;
    } colours[] = {{255.9, 255}, {0.0, 0}, {16711680.0, 0xFF0000}, {-0.7, 0}};
    for (const Colour& c : colours) {
        m->m_dwPendingFlags = 0;
        double v = c.value;
        void* args[10] = {&v};
        EXPECT_TRUE(m->ExecuteMethod("SetTextColor", args)) << c.value;
        EXPECT_EQ(m->m_pData->TextColor, c.expected) << c.value;
        EXPECT_EQ(m->m_dwPendingFlags, static_cast<DWORD>(ZVD_DRAW_DIRTY));
    }

    // Names match exactly; arguments that are not there change nothing; the common ones work.
    EXPECT_FALSE(m->ExecuteMethod("settext", textArgs));
    EXPECT_FALSE(m->ExecuteMethod("SetCaption", textArgs));
    // The result tells whether the name is known, not whether a value was applied: both an empty
    // array and no array at all return true and leave the data alone.
    void* none[10] = {};
    EXPECT_TRUE(m->ExecuteMethod("SetText", none));
    EXPECT_TRUE(m->ExecuteMethod("SetTextColor", nullptr));
    EXPECT_STREQ(m->m_pData->Text, "确定");
    double dx = 5;
    void* offset[10] = {&dx};
    EXPECT_TRUE(m->ExecuteMethod("OffsetX", offset));
    EXPECT_EQ(m->m_ptPosition.x, 5);

    double* value = nullptr;
    ASSERT_TRUE(m->GetProperty("Text", &value));
    // The out parameter is typed as a pointer to double, but for a string property it points to
    // characters. The row's type, ZVD_PROP_STRING, is what tells a caller how to read it.
    const char* text = reinterpret_cast<const char*>(value);
    EXPECT_STREQ(text, "确定");
    // A second zero byte follows the string's own terminator.
    EXPECT_EQ(text[std::strlen(text) + 1], 0);
    free(value);
    // Set to null again so that the failed lookups below can be shown to leave it untouched.
    value = nullptr;
    EXPECT_FALSE(m->GetProperty("text", &value));
    EXPECT_FALSE(m->GetProperty("Caption", &value));
    EXPECT_EQ(value, nullptr);
    ASSERT_TRUE(m->GetProperty("Left", &value));
    // A numeric property really is a double; the button started at 0 and OffsetX moved it by 5.
    EXPECT_EQ(*value, 5.0);
    free(value);
}

// A face is painted once and shown again while nothing it is made of changes: after each
// change the button shows what a new button of the same data and state paints.
TEST_F(ButtonTest, EveryChangeOfTheFaceIsShown)
{
    const RECT loc = {10, 10, 90, 40};
    auto m = Make(loc, "", [](CZVDButton& d) { d.Text = "下一页"; });
    Enter(*m);
    m->Draw(0, 0);
    struct Change {
        // The changes are applied in turn to one button and add up. "Raised again by itself" has
        // nothing to apply because drawing the pressed face has already set the state back to 3.
        // At (-30,60) the 80 x 30 button is cut at the left and at the bottom of the 100 x 80
        // buffer.
        const char* what;
        std::function<void(CZVDPlayMButton&)> apply;
    } changes[] = {
        {"nothing", [](CZVDPlayMButton&) {}},
        {"caption", [](CZVDPlayMButton& b) { b.m_pData->Text = "上一页"; }},
        {"caption colour", [](CZVDPlayMButton& b) { b.m_pData->TextColor = RGB(0, 128, 0); }},
        {"font height", [](CZVDPlayMButton& b) { b.GetButtonData()->LogFont.lfHeight = -20; }},
        {"font weight", [](CZVDPlayMButton& b) { b.GetButtonData()->LogFont.lfWeight = 700; }},
        {"pressed", [](CZVDPlayMButton& b) { b.OnMouse(ZVD_EVENT_CLICK, nullptr); }},
        {"raised again by itself", [](CZVDPlayMButton&) {}},
        {"partly off the screen", [](CZVDPlayMButton& b) { b.m_ptPosition = POINT{-30, 60}; }},
        {"back on it", [](CZVDPlayMButton& b) { b.m_ptPosition = POINT{5, 5}; }},
    };
    auto pixels = [&] {
        std::vector<uint32_t> all;
        for (int y = 0; y < Back()->GetHeight(); ++y)
            for (int x = 0; x < Back()->GetWidth(); ++x) all.push_back(Rgb(Back(), x, y));
        return all;
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        c.apply(*m);
        // Position and face state are taken before the draw, since Draw turns state 2 into 3. Read
        // afterwards, the pressed case would be compared with a raised button.
        const POINT position = m->m_ptPosition;
        const UINT face = m->m_nFaceState;
        const CZVDButton& data = *m->GetButtonData();
        m->Tick(0);
        // Both buttons are drawn on a fresh ground, so the comparison covers the whole buffer and
        // also catches pixels painted outside the rectangle.
        Ground();
        m->Draw(0, 0);
        const std::vector<uint32_t> shown = pixels();

        auto fresh = Make(loc, "", [&](CZVDButton& d) {
            d.Text = data.Text;
            d.TextColor = data.TextColor;
            d.LogFont = data.LogFont;
        });
        Enter(*fresh);
        // Set after Enter, because entering raises the face and would overwrite the state copied
        // from the other button.
        fresh->m_ptPosition = position;
        fresh->m_nFaceState = face;
        fresh->Tick(0);
        Ground();
        fresh->Draw(0, 0);
        const std::vector<uint32_t> painted = pixels();
        int differ = 0;
        for (size_t i = 0; i < shown.size(); ++i) differ += shown[i] != painted[i];
        EXPECT_EQ(0, differ);
    }
}

// Faces are kept for at most 16 MiB over all buttons; a button beyond that paints its face
// every frame, the same face.
TEST_F(ButtonTest, KeptFacesHaveABudget)
{
    // The size follows from 100 * 80 pixels at 4 bytes each.
    const RECT loc = {0, 0, 100, 80};  // the whole back buffer: 32,000 bytes a face
    std::vector<std::unique_ptr<CZVDPlayMButton>> buttons;
    size_t kept = 0;
    // 600 faces would need 19,200,000 bytes, more than the 16,777,216 allowed. 524 of them fit
    // with 16,768,000 and one more would go over, so the later buttons find no room.
    for (int i = 0; i < 600; ++i) {
        buttons.push_back(Make(loc, "", [](CZVDButton& d) { d.Text = "按钮"; }));
        Enter(*buttons.back());
        buttons.back()->Draw(0, 0);
        kept += buttons.back()->m_nFaceBytes;
    }
    EXPECT_LE(kept, size_t{16} << 20);
    // The lower bound shows that the budget is really used up and faces are not refused early.
    EXPECT_GT(kept, size_t{15} << 20);
    ASSERT_EQ(buttons.back()->m_hFace, nullptr);
    Ground();
    // The first button still has its kept face and the last has none, so this compares a shown
    // copy with a face painted on the spot.
    buttons.front()->Draw(0, 0);
    std::vector<uint32_t> first;
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 100; ++x) first.push_back(Rgb(Back(), x, y));
    Ground();
    buttons.back()->Draw(0, 0);
    int differ = 0;
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 100; ++x) differ += Rgb(Back(), x, y) != first[static_cast<size_t>(y) * 100 + x];
    EXPECT_EQ(0, differ);
    // What the buttons gone kept is free again.
    buttons.resize(1);
    // The 599 buttons destroyed by the resize must have given their bytes back, or this one would
    // find the budget full and keep no face.
    auto later = Make(loc, "", [](CZVDButton& d) { d.Text = "按钮"; });
    Enter(*later);
    later->Draw(0, 0);
    EXPECT_NE(later->m_hFace, nullptr);
}

TEST_F(ButtonTest, SizesFromDamagedFilesDrawSafely)
{
    // No width, turned round, and far larger than the screen.
    for (RECT loc : {RECT{10, 10, 10, 30}, RECT{50, 50, 20, 20}}) {
        Ground();
        auto m = Make(loc);
        Enter(*m);
        EXPECT_EQ(m->Draw(0, 0), 2);
        // The point (10,10) is the corner of the rectangle without width, and (30,30) would lie
        // inside the turned one if its sides were swapped. Neither is painted, yet Draw returns
        // the same 2 as for an ordinary button.
        EXPECT_EQ(Rgb(Back(), 10, 10), kGround);
        EXPECT_EQ(Rgb(Back(), 30, 30), kGround);
    }
    // The width of 2,001,000,000 still fits an int, but multiplied by the height or by 4 bytes a
    // pixel it does not. The work has to be limited to the part on the back buffer, where just the
    // plain face shows because frame and caption lie far outside.
    auto huge = Make(RECT{-1000000, -1000000, 2000000000, 2000000000}, "", [](CZVDButton& d) { d.Text = "X"; });
    Enter(*huge);
    EXPECT_EQ(huge->Draw(0, 0), 2);
    EXPECT_EQ(Rgb(Back(), 0, 0), kFace);
    EXPECT_EQ(Rgb(Back(), 99, 79), kFace);

    // Partly off the screen: what shows is the same as on it.
    Ground();
    // This 20 x 10 button ends at column 14 and row 4. Its light lines are off the screen, so
    // (0,0) is already face and must not get a frame of its own.
    auto edge = Make(RECT{-5, -5, 15, 5});
    Enter(*edge);
    edge->Draw(0, 0);
    EXPECT_EQ(Rgb(Back(), 0, 0), kFace);
    EXPECT_EQ(Rgb(Back(), 14, 0), kDark);
    EXPECT_EQ(Rgb(Back(), 0, 4), kDark);
    EXPECT_EQ(Rgb(Back(), 15, 0), kGround);
}

// Buttons of a work played by a real control.
class ButtonPageTest : public pagestest::PagesTest {
protected:
    void SetUp() override
    {
        // The base fixture is set up before the type is registered and torn down before it is
        // taken back, so the type stays known for as long as the base may have a work open.
        PagesTest::SetUp();
        ZVDRegisterButtonTypes();
    }
    void TearDown() override
    {
        PagesTest::TearDown();
        ZVDRegisterCreateFunction("Zaventa.Button", nullptr);
    }
};

// Name and children go into the text unescaped, so they must already be valid XML. A child can be
// any markup the object reads, such as its caption, its material or an event.
std::string ButtonObj(const std::string& name, RECT loc, const std::string& children)
{
    return "<ZaventaObj Stamp=\"Zaventa.Button\" name=\"" + name + "\"><Location Left=\"" + std::to_string(loc.left) +
           "\" Top=\"" + std::to_string(loc.top) + "\" Right=\"" + std::to_string(loc.right) + "\" Bottom=\"" +
           std::to_string(loc.bottom) + "\"/>" + children + "</ZaventaObj>";
}

TEST_F(ButtonPageTest, APageShowsItsButtonsAndAClickRunsTheScript)
{
    pagestest::TempFolder dir;
    // The work refers to this file as .\face.ppm, with a backslash and in lower case, so the
    // relative path has to be found beside the work whatever its case.
    dir.WriteBytes("Face.PPM", Halves());
    // The last statement copies the property into a global, which lets the test see what the
    // script itself read back right after SetText.
    const std::string click =
        "<SimpleEvent Seq=\"0\"><Script>ExecObjMethod(\"b\", \"SetText\", \"好\"); "
        "ExecObjMethod(\"b\", \"SetTextColor\", 255.9); caption = GetObjProp(\"b\", \"Text\")</Script></SimpleEvent>";
    // The empty Text elements replace the default caption, so no glyph lies under the pixels
    // checked below.
    const std::string objects =
        ButtonObj("b", RECT{100, 100, 180, 130}, "<Text></Text>" + click) +
        ButtonObj("pic", RECT{200, 100, 240, 120}, "<Text></Text><MaterialSource><ELEMENT0>.\\face.ppm</ELEMENT0></MaterialSource>");
    // The page has a click script of its own, which would set this global if the click got past
    // the button.
    const std::string pageClick = "<SimpleEvent Seq=\"0\"><Script>pageClicks = 1</Script></SimpleEvent>";
    pagestest::PagesCtrl* c = NewControl();
    Open(c, dir.WriteWork("w.xzv", pagestest::WorkXml({{"P", pagestest::SolidBackground(0, 0, 128) + pageClick,
                                                        objects}})));
    Step();
    ASSERT_STREQ(c->CurrentPage(), "P");
    CZVDPlaySceneDoc* page = c->GetCurrentSceneDoc();
    ASSERT_NE(page, nullptr);
    auto* b = dynamic_cast<CZVDPlayMButton*>(page->FindObject("b"));
    auto* pic = dynamic_cast<CZVDPlayMButton*>(page->FindObject("pic"));
    ASSERT_NE(b, nullptr);
    ASSERT_NE(pic, nullptr);
    // Each failed look runs Step and then yields false through the comma, so the work moves on
    // between looks until the button is on screen.
    ASSERT_TRUE(pagestest::PumpUntil([&] { return BackPixel(c, 100, 100) == kLight || (Step(), false); }));
    // The 80 x 30 button at (100,100) ends at (179,129). Column 180 is the first outside it and
    // shows the page's background.
    EXPECT_EQ(BackPixel(c, 179, 129), kDark);
    EXPECT_EQ(BackPixel(c, 140, 115), kFace);
    EXPECT_EQ(BackPixel(c, 180, 115), 0x000080u);

    // The picture comes from a file and may arrive after the button is first drawn, so it gets a
    // wait of its own.
    ASSERT_TRUE(pagestest::PumpUntil([&] { return BackPixel(c, 201, 101) == kRed || (Step(), false); }));
    EXPECT_EQ(BackPixel(c, 203, 101), kBlue);
    EXPECT_EQ(BackPixel(c, 220, 110), kFace);

    HWND hwnd = nullptr;
    ASSERT_EQ(c->GetWindow(&hwnd), S_OK);
    // SendMessage returns after the window has handled the message, so the script's results can be
    // read straight after the release. The point (140,115) is the middle of the first button.
    SendMessage(hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(140, 115));
    SendMessage(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(140, 115));
    SendMessage(hwnd, WM_LBUTTONUP, 0, MAKELPARAM(140, 115));
    EXPECT_EQ(c->LuaGlobal("caption"), "好");
    EXPECT_STREQ(b->m_pData->Text, "好");
    EXPECT_EQ(b->m_pData->TextColor, 255u);
    // The click and the release both came with the mouse-up, so the face is raised again before
    // anything is drawn.
    EXPECT_EQ(b->m_nFaceState, 3u);
    // A global that was never set reads as an empty string.
    EXPECT_EQ(c->LuaGlobal("pageClicks"), "");  // the button took the click
    Step();
    EXPECT_EQ(BackPixel(c, 100, 100), kLight);
}

}  // namespace test_objects_general_button
