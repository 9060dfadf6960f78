// Rich-text boxes: the data's defaults, rows and keys; texts from a material library (rich
// and plain, with and without a trailer, short, missing); the scroll range, the scrolling
// by time, by keys and by a linked scroll bar, both ways; the text drawn scrolled; a page
// whose box and bar scroll each other under the mouse.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "docmodel/MaterialBase.h"
#include "docmodel/ObjTypeRegistry.h"
#include "objects/general/richtext/ZVDPlayMRTFEdit.h"
#include "objects/general/richtext/ZVDRTFEdit.h"
#include "objects/general/scrollbar/ZVDPlayMScrollBar.h"
#include "objects/general/scrollbar/ZVDScrollBar.h"
#include "platform/text/codepage.h"
#include "platform/ui/keystate.h"
#include "player/ZVDPlaySceneDoc.h"
#include "tests/docmodel/material_fixture.h"
#include "tests/docmodel/xml_fixture.h"
#include "tests/player/pages_fixture.h"
#include "tests/player/playmobject_fixture.h"

namespace test_objects_general_richtext {

constexpr uint32_t kGround = 0x204060, kWhite = 0xFFFFFF;

// Lines "第1行" ... "第n行", the first in red, as RTF with GBK escapes.
std::string LinesRtf(int n)
{
    std::string rtf =
        "{\\rtf1\\ansi\\ansicpg936\\deff0{\\fonttbl{\\f0\\fnil\\fcharset134 \\'cb\\'ce\\'cc\\'e5;}}"
        "{\\colortbl ;\\red255\\green0\\blue0;}\\f0\\fs24 ";
    for (int i = 1; i <= n; ++i) {
        const std::string line = text::Utf8ToGbk(u8"第") + std::to_string(i) + text::Utf8ToGbk(u8"行");
        std::string escaped;
        for (unsigned char c : line) {
            char hex[8];
            std::snprintf(hex, sizeof hex, c >= 0x80 ? "\\'%02x" : "%c", c);
            escaped += hex;
        }
        rtf += (i == 1 ? "\\cf1\\b " : "\\cf0\\b0 ") + escaped + "\\par\n";
    }
    return rtf + "}";
}

// The plain text as the box shows it ("\r" between paragraphs).
const char* const kPlainShown = "甲乙丙丁戊己庚辛壬癸\r子丑寅卯辰巳午未申酉";
// A text of one line, longer than a trailer.
const char* const kParagraph = "这一段正文比二十八个字节长得多。";

// A 28-byte trailer whose length field (offset 16) says length.
std::string Trailer(uint32_t length)
{
    std::string t(28, 'T');
    for (int i = 0; i < 4; ++i) t[16 + i] = static_cast<char>((length >> (8 * i)) & 0xFF);
    return t;
}

// The host's text as GBK ("\r" between paragraphs).
std::string HostText(CZVDPlayMRTFEdit& m)
{
    BSTR b = nullptr;
    m.m_textHost.pHost->GetTextServices()->TxGetText(&b);
    if (!b) return std::string();
    const auto* wide = reinterpret_cast<const char16_t*>(b);
    std::string out = text::Utf16ToGbk(wide, std::char_traits<char16_t>::length(wide));
    SysFreeString(b);
    return out;
}

TEST(RichTextData, DefaultsRowsAndKeys)
{
    CZVDRTFEdit d;
    EXPECT_STREQ(d.name, "文本");
    EXPECT_EQ(d.BackColor, 0xFFFFFFu);
    EXPECT_EQ(d.Transparent, 1);
    EXPECT_EQ(d.WordWrap, 1);
    EXPECT_EQ(d.ScrollAtEnter, 1);
    EXPECT_EQ(d.Scroll | d.LoopScroll | d.RuntimeEditable | d.AutoHeight, 0);
    EXPECT_EQ(d.ScrollTime, 0u);

    ZVDActionRow* actions = nullptr;
    ZVDPropertyRow* properties = nullptr;
    int na = -1, np = -1;
    ASSERT_TRUE(d.GetActionTable(&actions, &na));
    ASSERT_TRUE(d.GetPropertyTable(&properties, &np));
    ASSERT_EQ(na, 25);
    EXPECT_EQ(np, ZVD_COMMON_PROPERTY_COUNT);
    const char* own[] = {"ShowAt", "LoadText", "SaveText", "TextScrollStart", "TextScrollStop", "TextScrollReset",
                         "TextScrollTime"};
    for (int i = 0; i < 7; ++i) EXPECT_STREQ(actions[ZVD_COMMON_ACTION_COUNT + i].Name, own[i]);
    EXPECT_STREQ(actions[ZVD_COMMON_ACTION_COUNT].Caption, "显示指定文本");
    EXPECT_EQ(actions[ZVD_COMMON_ACTION_COUNT + 6].ArgCount, 1);
    std::free(actions);
    std::free(properties);

    // Every own key comes back, with the type stamp, and a sparse element keeps defaults.
    d.BackColor = 0x123456;
    d.Transparent = 0;
    d.Scroll = 1;
    d.LoopScroll = 1;
    d.ScrollTime = 4000;
    d.MaterialSource.Add("OLEBase://库.zvb;文本\\说明.rtf");
    IXMLDOMDocumentPtr doc = xmltest::Parse("<ZaventaObj/>");
    IXMLDOMElementPtr root = xmltest::Root(doc);
    ASSERT_TRUE(d.SaveXML(root));
    EXPECT_EQ(xmltest::Attr(root, "Stamp"), "Zaventa.RTFEdit");
    EXPECT_EQ(xmltest::Attr(root, "CLSID"), "{D6270211-A8C7-11D6-85D4-00AA006CBFCC}");
    CZVDRTFEdit back;
    ASSERT_TRUE(back.LoadXML(root));
    EXPECT_EQ(back.BackColor, 0x123456u);
    EXPECT_EQ(back.Transparent, 0);
    EXPECT_EQ(back.Scroll, 1);
    EXPECT_EQ(back.LoopScroll, 1);
    EXPECT_EQ(back.ScrollTime, 4000u);
    ASSERT_EQ(back.MaterialSource.GetSize(), 1);
    EXPECT_STREQ(back.MaterialSource[0], "OLEBase://库.zvb;文本\\说明.rtf");

    IXMLDOMDocumentPtr sparseDoc = xmltest::Parse("<ZaventaObj><ScrollTime>300</ScrollTime></ZaventaObj>");
    CZVDRTFEdit sparse;
    ASSERT_TRUE(sparse.LoadXML(xmltest::Root(sparseDoc)));
    EXPECT_EQ(sparse.ScrollTime, 300u);
    EXPECT_EQ(sparse.Transparent, 1);
    EXPECT_EQ(sparse.ScrollAtEnter, 1);

    ZVDRegisterRichTextTypes();
    std::unique_ptr<CZVDObjData> made(CreateObjectByStamp("zaventa.rtfedit"));
    EXPECT_NE(dynamic_cast<CZVDRTFEdit*>(made.get()), nullptr);
    ZVDRegisterCreateFunction("Zaventa.RTFEdit", nullptr);
}

// Boxes on a 200 x 150 back buffer, their texts in a material library with Chinese names.
class RichTextTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_dir = new pagestest::TempFolder;
        s_library = s_dir->Path() + "/texts.zvb";
        const std::string plain = "甲乙丙丁戊己庚辛壬癸\r\n子丑寅卯辰巳午未申酉";
        const std::string trailed = "正文" + Trailer(4);
        const std::string fake = "整段文字都要显示出来" + Trailer(0x41424344);
        ASSERT_TRUE(mattest::WriteLibrary(s_library, {{"文本\\纯文本.txt", plain},
                                                      {"文本\\多行.rtf", LinesRtf(30)},
                                                      {"文本\\两行.rtf", LinesRtf(2)},
                                                      {"文本\\带尾.txt", trailed},
                                                      {"文本\\假尾.txt", fake},
                                                      {"文本\\短.txt", "短文"},
                                                      {"文本\\一段.txt", kParagraph},
                                                      {"文本\\空.txt", ""}}));
    }
    static void TearDownTestSuite()
    {
        CloseMaterialLibraries(GetMaterialLibraryList());
        delete s_dir;
        s_dir = nullptr;
    }

    RichTextTest() : ctrl(200, 150), page(&ctrl)
    {
        pagestest::App();
        PlayMCtrlLink().ResolvePath = [](CZVOCXPlayerCtrl*, CString&) -> BOOL { return 0; };
        Ground();
    }

    void Ground()
    {
        PLBmp* back = ctrl.GetBackBuffer();
        for (int y = 0; y < back->GetHeight(); ++y)
            for (int x = 0; x < back->GetWidth(); ++x) back->SetPixel(x, y, 0xFF000000u | kGround);
    }

    static CString Item(const char* item) { return ("OLEBase://" + s_library + ";" + item).c_str(); }

    // A box over loc with the items as its texts, added to the page (which initialises it).
    CZVDPlayMRTFEdit* Add(RECT loc, std::initializer_list<const char*> items, void (*setup)(CZVDRTFEdit&) = nullptr)
    {
        auto* data = new CZVDRTFEdit;
        data->name = "文本";
        data->Location = loc;
        for (const char* item : items) data->MaterialSource.Add(Item(item));
        if (setup) setup(*data);
        auto* model = static_cast<CZVDPlayMRTFEdit*>(data->CreatePlayModel());
        page.AddObject(model);
        return static_cast<CZVDPlayMRTFEdit*>(page.GetObjectList().GetTail());
    }
    // Reset and two running ticks: the box enters and loads its default text.
    static void Enter(CZVDPlayMObject* m)
    {
        m->Reset();
        m->Tick(0);
        m->Tick(0);
    }
    uint32_t Rgb(int x, int y) { return ctrl.GetBackBuffer()->GetPixel(x, y) & 0xFFFFFFu; }
    // The first and last rows within [left, right) that hold a pixel near red; -1 without.
    struct Rows {
        int first;
        int last;
    };
    Rows RedRows(int left, int right)
    {
        int first = -1, last = -1;
        for (int y = 0; y < 150; ++y)
            for (int x = left; x < right; ++x) {
                const uint32_t c = Rgb(x, y);
                if (((c >> 16) & 0xFF) > 160 && ((c >> 8) & 0xFF) < 90 && (c & 0xFF) < 90) {
                    if (first < 0) first = y;
                    last = y;
                    break;
                }
            }
        return {first, last};
    }

    static inline pagestest::TempFolder* s_dir = nullptr;
    static inline std::string s_library;

    pmtest::TestCtrl ctrl;
    pmtest::ScopedLink link;
    CZVDPlaySceneDoc page;
};

TEST_F(RichTextTest, TextsLoadFromTheLibrary)
{
    // Item, text shown ("\r" between paragraphs).
    const struct {
        const char* item;
        std::string shown;
    } rows[] = {
        {"文本\\纯文本.txt", kPlainShown},
        {"文本\\两行.rtf", "第1行\r第2行\r"},
        {"文本\\带尾.txt", "正文"},                                    // the trailer is not text
        {"文本\\假尾.txt", "整段文字都要显示出来" + Trailer(0x41424344)},  // a length that does not match
        {"文本\\一段.txt", kParagraph},
    };
    for (const auto& row : rows) {
        CZVDPlayMRTFEdit* m = Add(RECT{0, 0, 200, 100}, {row.item});
        ASSERT_NE(m, nullptr) << row.item;
        EXPECT_EQ(m->m_nEffectState, ZVD_EFFECT_WAITING);
        Enter(m);
        EXPECT_EQ(m->m_nEffectState, ZVD_EFFECT_SHOWN);
        EXPECT_EQ(HostText(*m), row.shown) << row.item;
    }

    // A text shorter than a trailer loads nothing: the box keeps what it showed.
    CZVDPlayMRTFEdit* shown = Add(RECT{0, 0, 200, 100}, {"文本\\纯文本.txt", "文本\\短.txt", "文本\\空.txt"});
    Enter(shown);
    for (double n : {2.0, 3.0}) {
        void* args[] = {&n};
        EXPECT_TRUE(shown->ExecuteMethod("ShowAt", args));
        EXPECT_EQ(HostText(*shown), kPlainShown) << n;
        EXPECT_EQ(shown->m_nCurrentText, 0);
    }

    // No material: Init fails and the page keeps a gap for it.
    EXPECT_EQ(Add(RECT{0, 0, 50, 50}, {}), nullptr);
    // A missing item leaves the text shown before.
    CZVDPlayMRTFEdit* m = Add(RECT{0, 0, 200, 100}, {"文本\\纯文本.txt", "文本\\没有.txt"});
    Enter(m);
    void* two[] = {nullptr};
    double n = 2;
    two[0] = &n;
    EXPECT_TRUE(m->ExecuteMethod("ShowAt", two));
    EXPECT_EQ(HostText(*m), kPlainShown);
    EXPECT_EQ(m->m_nCurrentText, 0);
}

TEST_F(RichTextTest, ShowAtChoosesTheText)
{
    CZVDPlayMRTFEdit* m = Add(RECT{0, 0, 200, 100}, {"文本\\纯文本.txt", "文本\\一段.txt", "文本\\带尾.txt"},
                              [](CZVDRTFEdit& d) { d.DefaultMtNum = 1; });
    Enter(m);
    EXPECT_EQ(HostText(*m), kParagraph);
    EXPECT_EQ(m->m_nCurrentText, 1);
    // The number given, the text then shown.
    const struct {
        double n;
        const char* shown;
    } rows[] = {{3, "正文"}, {1, kPlainShown}, {2.9, kParagraph}, {0, kPlainShown}, {3, "正文"}, {-3, kPlainShown},
                {4, kPlainShown}};
    for (const auto& row : rows) {
        double n = row.n;
        void* args[] = {&n};
        EXPECT_TRUE(m->ExecuteMethod("showat", args)) << row.n;
        EXPECT_EQ(HostText(*m), row.shown) << row.n;
    }
    // Listed but not carried out.
    const char* file = "/etc/passwd";
    void* fileArgs[] = {const_cast<char*>(file)};
    EXPECT_FALSE(m->ExecuteMethod("LoadText", fileArgs));
    EXPECT_FALSE(m->ExecuteMethod("SaveText", fileArgs));

    // A default material number past the texts shows the first.
    CZVDPlayMRTFEdit* past = Add(RECT{0, 0, 200, 100}, {"文本\\一段.txt"}, [](CZVDRTFEdit& d) { d.DefaultMtNum = 5; });
    Enter(past);
    EXPECT_EQ(HostText(*past), kParagraph);
}

TEST_F(RichTextTest, TheScrollRangeComesFromTheTextHeight)
{
    CZVDPlayMRTFEdit* m = Add(RECT{0, 0, 200, 100}, {"文本\\多行.rtf"});
    Enter(m);
    const LONG textH = m->m_textHost.rcText.bottom - m->m_textHost.rcText.top;
    ASSERT_GT(textH, 400);  // thirty lines
    EXPECT_EQ(m->m_scroll.Min, 0);
    EXPECT_EQ(m->m_scroll.Max, textH - 100 + 10);
    EXPECT_EQ(m->m_scroll.Page, 90);
    EXPECT_EQ(m->m_scroll.Pos, 0);
    EXPECT_EQ(m->m_nScrollStep, 1);

    // Proportions of the header's range.
    auto* d = m->GetRTFData();
    d->ScrollBlock = tagScrollBlock{0, 0, 200, 20, 5, 50, 0};
    m->SetupScrolling();
    EXPECT_EQ(m->m_scroll.Max, textH);
    EXPECT_EQ(m->m_scroll.Page, textH * 20 / 200);
    EXPECT_EQ(m->m_scroll.Pos, textH * 50 / 200);
    EXPECT_EQ(m->m_nScrollStep, textH * 5 / 200);
    // A range of no size gives no proportions: the text's height does.
    d->ScrollBlock = tagScrollBlock{0, 7, 7, 20, 5, 50, 0};
    m->SetupScrolling();
    EXPECT_EQ(m->m_scroll.Max, textH - 90);
    EXPECT_EQ(m->m_scroll.Page, 90);

    // Keys: a page, two line steps, never beyond the range.
    d->ScrollBlock = tagScrollBlock{};
    m->SetupScrolling();
    const int max = m->m_scroll.Max;
    const struct {
        int key;
        BOOL handled;
        int y;
    } keys[] = {{VK_NEXT, 1, 90},   {VK_DOWN, 1, 92},  {VK_UP, 1, 90},   {VK_PRIOR, 1, 0}, {VK_UP, 1, 0},
                {'A', 0, 0},        {VK_NEXT, 1, 90}, {VK_NEXT, 1, 180}, {VK_NEXT, 1, 270}};
    for (const auto& k : keys) {
        EXPECT_EQ(m->OnKey(k.key), k.handled) << k.key;
        EXPECT_EQ(m->m_ptScroll.y, k.y) << k.key;
        EXPECT_EQ(m->m_scroll.Pos, k.y);
    }
    for (int i = 0; i < 20; ++i) m->OnKey(VK_NEXT);
    EXPECT_EQ(m->m_ptScroll.y, max);

    // A text shorter than the box never scrolls below its top.
    CZVDPlayMRTFEdit* shortBox = Add(RECT{0, 0, 200, 140}, {"文本\\一段.txt"});
    Enter(shortBox);
    EXPECT_LT(shortBox->m_scroll.Max, 0);
    EXPECT_TRUE(shortBox->OnKey(VK_NEXT));
    EXPECT_EQ(shortBox->m_ptScroll.y, 0);
    shortBox->OnScroll(ZVD_SCROLL_CODE + ZVD_SCROLL_THUMB, 50);
    EXPECT_EQ(shortBox->m_ptScroll.y, 0);
}

TEST_F(RichTextTest, TheTextScrollsByTime)
{
    CZVDPlayMRTFEdit* m = Add(RECT{0, 0, 200, 100}, {"文本\\多行.rtf"}, [](CZVDRTFEdit& d) {
        d.Scroll = 1;
        d.ScrollTime = 10000;
    });
    Enter(m);
    ASSERT_TRUE(m->m_bScrolling);
    const unsigned long long textH = static_cast<unsigned long long>(m->m_textHost.rcText.bottom);
    // Frames of the object clock: the text moves by its height over the scroll time.
    auto frame = [&](DWORD t) {
        m->Tick(t);
        m->m_dwLastObjectTime = t;
    };
    frame(2500);
    EXPECT_EQ(static_cast<unsigned long long>(m->m_ptScroll.y), textH * 2500 / 10000);
    frame(10000);
    EXPECT_TRUE(m->m_bScrolling);
    frame(10030);  // past the time: it stops where it is
    EXPECT_FALSE(m->m_bScrolling);
    EXPECT_EQ(m->m_ptScroll.y, 0);  // the frame at 10000 ms had come round to the top

    // Reset keeps the time already run; a new start goes on from there.
    EXPECT_TRUE(m->ExecuteMethod("TextScrollReset", nullptr));
    EXPECT_EQ(m->m_ptScroll.y, 0);
    m->GetRTFData()->LoopScroll = 1;
    EXPECT_TRUE(m->ExecuteMethod("TextScrollStart", nullptr));
    frame(12530);
    EXPECT_EQ(static_cast<unsigned long long>(m->m_ptScroll.y), textH * 2530 / 10000);
    EXPECT_TRUE(m->ExecuteMethod("TextScrollStop", nullptr));
    frame(13000);
    EXPECT_EQ(static_cast<unsigned long long>(m->m_ptScroll.y), textH * 2530 / 10000);

    // A pass of no time set while looping stops the scrolling instead of dividing by it.
    double zero = 0;
    void* args[] = {&zero};
    EXPECT_TRUE(m->ExecuteMethod("TextScrollStart", nullptr));
    EXPECT_TRUE(m->ExecuteMethod("TextScrollTime", args));
    frame(13030);
    EXPECT_FALSE(m->m_bScrolling);
    // Starting makes a short pass 10000 ms.
    EXPECT_TRUE(m->ExecuteMethod("TextScrollStart", nullptr));
    EXPECT_EQ(m->GetRTFData()->ScrollTime, 10000u);

    // A scroll time of 30 does not scroll at entering.
    CZVDPlayMRTFEdit* quick = Add(RECT{0, 0, 200, 100}, {"文本\\多行.rtf"}, [](CZVDRTFEdit& d) {
        d.Scroll = 1;
        d.ScrollTime = 30;
    });
    Enter(quick);
    EXPECT_FALSE(quick->m_bScrolling);
}

TEST_F(RichTextTest, ALinkedBarAndTheBoxScrollEachOther)
{
    // The bar named by the box comes first on the page, the box links itself to it.
    auto* barData = new CZVDScrollBar;
    barData->name = "滚动条";
    barData->Location = RECT{170, 0, 190, 100};
    page.AddObject(barData->CreatePlayModel());
    auto* bar = static_cast<CZVDPlayMScrollBar*>(page.GetObjectList().GetTail());
    ASSERT_NE(bar, nullptr);
    bar->ObjEnter();
    CZVDPlayMRTFEdit* m = Add(RECT{0, 0, 160, 100}, {"文本\\多行.rtf"}, [](CZVDRTFEdit& d) {
        d.ScrollName = "滚动条";
        d.Transparent = 0;
    });
    ASSERT_EQ(m->m_pScrollBar, bar);
    ASSERT_EQ(bar->m_pTarget, m);
    Enter(m);
    EXPECT_EQ(bar->m_scroll.Max, m->m_scroll.Max);
    EXPECT_EQ(bar->m_scroll.Page, 90);
    const RECT topThumb = bar->m_rcThumb;

    // The bar moves the text: a press below the thumb pages down.
    POINT below{180, 70};
    EXPECT_TRUE(bar->OnEvent(ZVD_INPUT_LBUTTONDOWN, &below));
    bar->OnEvent(ZVD_INPUT_LBUTTONUP, &below);
    EXPECT_EQ(m->m_ptScroll.y, 90);
    EXPECT_GT(bar->m_rcThumb.top, topThumb.top);

    // The text moves the bar: keys hand the state back and the thumb follows.
    for (int i = 0; i < 50; ++i) m->OnKey(VK_NEXT);
    EXPECT_EQ(bar->m_scroll.Pos, m->m_scroll.Max);
    EXPECT_EQ(bar->m_rcThumb.bottom, 100 - 20 + 1);
    m->OnKey(VK_PRIOR);
    EXPECT_EQ(bar->m_scroll.Pos, m->m_scroll.Max - 90);

    // Drawn: the red first line is at the top, then scrolled out of the box.
    m->OnScroll(ZVD_SCROLL_CODE + ZVD_SCROLL_THUMB, 0);
    m->Draw(0, 0);
    const auto top = RedRows(0, 160);
    ASSERT_GE(top.first, 0);
    EXPECT_LT(top.last, 30);
    EXPECT_EQ(Rgb(150, 95), kWhite);  // the back colour within the box
    EXPECT_EQ(Rgb(150, 120), kGround);  // nothing below it
    Ground();
    m->OnScroll(ZVD_SCROLL_CODE + ZVD_SCROLL_THUMB, 8);
    m->Draw(0, 0);
    const auto scrolled = RedRows(0, 160);
    ASSERT_GE(scrolled.first, 0);
    EXPECT_EQ(scrolled.last, top.last - 8);
    Ground();
    m->OnScroll(ZVD_SCROLL_CODE + ZVD_SCROLL_THUMB, 200);
    m->Draw(0, 0);
    EXPECT_EQ(RedRows(0, 200).first, -1);
    EXPECT_EQ(Rgb(150, 120), kGround);  // scrolled text is not drawn below the box
}

// ---------------------------------------------------------------------------------------
// A page played by a real control.

class RichTextPageTest : public pagestest::PagesTest {
protected:
    void SetUp() override
    {
        PagesTest::SetUp();
        ZVDRegisterRichTextTypes();
        ZVDRegisterScrollBarTypes();
    }
    void TearDown() override
    {
        PagesTest::TearDown();
        ZVDRegisterCreateFunction("Zaventa.RTFEdit", nullptr);
        ZVDRegisterCreateFunction("Zaventa.ScrollBar", nullptr);
    }
};

TEST_F(RichTextPageTest, BoxAndBarScrollEachOtherUnderTheMouseAndKeys)
{
    pagestest::TempFolder dir;
    dir.WriteBytes(u8"说明.rtf", LinesRtf(40));
    const std::string objects =
        "<ZaventaObj Stamp=\"Zaventa.ScrollBar\" name=\"滚动条\"><Location Left=\"420\" Top=\"100\" Right=\"440\" "
        "Bottom=\"300\"/></ZaventaObj>"
        "<ZaventaObj Stamp=\"Zaventa.RTFEdit\" name=\"文本\"><Location Left=\"100\" Top=\"100\" Right=\"400\" "
        "Bottom=\"300\"/><ScrollInfo><ScrollName>滚动条</ScrollName></ScrollInfo><Transparent>0</Transparent>"
        "<MaterialSource><ELEMENT0>.\\说明.rtf</ELEMENT0></MaterialSource></ZaventaObj>";
    pagestest::PagesCtrl* ctrl = NewControl();
    Open(ctrl, dir.WriteWork("w.xzv", pagestest::WorkXml({{"P", pagestest::SolidBackground(0x20, 0x40, 0x60),
                                                           objects}})));
    Steps(3);
    ASSERT_STREQ(ctrl->CurrentPage(), "P");
    auto* box = dynamic_cast<CZVDPlayMRTFEdit*>(ctrl->GetCurrentSceneDoc()->FindObject("文本"));
    auto* bar = dynamic_cast<CZVDPlayMScrollBar*>(ctrl->GetCurrentSceneDoc()->FindObject("滚动条"));
    ASSERT_TRUE(box && bar);
    ASSERT_TRUE(pagestest::PumpUntil([&] { return box->m_textHost.rcText.bottom > 400 || (Step(), false); }));
    Steps(2);
    ASSERT_EQ(bar->m_pTarget, box);
    // The red first line at the top of the box.
    auto redAt = [&](int y) {
        for (int x = 100; x < 400; ++x) {
            const uint32_t c = BackPixel(ctrl, x, y);
            if (((c >> 16) & 0xFF) > 160 && ((c >> 8) & 0xFF) < 90) return true;
        }
        return false;
    };
    auto anyRed = [&] {
        for (int y = 100; y < 300; ++y)
            if (redAt(y)) return true;
        return false;
    };
    EXPECT_TRUE(anyRed());

    // A click below the thumb pages the text down: the first line has gone.
    HWND hwnd = nullptr;
    ASSERT_EQ(ctrl->GetWindow(&hwnd), S_OK);
    SendMessage(hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(430, 250));
    SendMessage(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(430, 250));
    SendMessage(hwnd, WM_LBUTTONUP, 0, MAKELPARAM(430, 250));
    Steps(2);
    EXPECT_EQ(box->m_ptScroll.y, 190);
    EXPECT_FALSE(anyRed());
    EXPECT_GT(bar->m_rcThumb.top, 21);

    // Scrolling the box back to the top brings the bar's thumb back up.
    box->OnKey(VK_PRIOR);
    box->OnKey(VK_PRIOR);
    Steps(2);
    EXPECT_EQ(box->m_ptScroll.y, 0);
    EXPECT_EQ(bar->m_rcThumb.top, 21);
    EXPECT_TRUE(anyRed());
}

}  // namespace test_objects_general_richtext
