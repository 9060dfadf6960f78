// Edit boxes: the data's defaults, rows and keys; the host made over the box in plain-text
// mode; the back colour and the text drawn within the box on a view that is not at the
// window's corner; the actions and the number and string properties; typing followed by
// the data text; damaged sizes; a page whose editable box takes the keyboard on a click.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "docmodel/ObjTypeRegistry.h"
#include "objects/general/edit/ZVDEdit.h"
#include "objects/general/edit/ZVDPlayMEdit.h"
#include "platform/gdi/font.h"
#include "platform/text/codepage.h"
#include "platform/ui/messages.h"
#include "tests/docmodel/xml_fixture.h"
#include "tests/player/pages_fixture.h"
#include "tests/player/playmobject_fixture.h"

namespace test_objects_general_edit {

// Exercises an edit box at three levels: the data object alone, a play model drawn into a small
// back buffer, and a whole page driven by window messages. Data objects hold the text and format,
// CreatePlayModel wraps one in a model, and Init gives the model its text host, so data has to be
// set up before Init. Results are read back from three places that must agree: the data text, the
// host's text and the pixels. Strings in data and host comparisons are GBK, while pixels are
// compared as 0xRRGGBB.
constexpr uint32_t kGround = 0x204060;

// Drops the top byte, which Ground fills with 0xFF, so pixels compare with plain 0xRRGGBB values.
// COLORREF values in the character format run the other way: RGB(255, 255, 0) is stored as
// 0x00FFFF but is seen here as 0xFFFF00.
uint32_t Rgb(PLBmp* bmp, int x, int y) { return bmp->GetPixel(x, y) & 0xFFFFFFu; }

// The host's text as GBK ("\r" between paragraphs).
std::string HostText(CZVDPlayMEdit& m)
{
    // TxGetText hands over a BSTR that the caller must free, so the text is converted before
    // SysFreeString. A null result counts as empty text.
    BSTR b = nullptr;
    m.m_textHost.pHost->GetTextServices()->TxGetText(&b);
    if (!b) return std::string();
    const auto* wide = reinterpret_cast<const char16_t*>(b);
    std::string out = text::Utf16ToGbk(wide, std::char_traits<char16_t>::length(wide));
    SysFreeString(b);
    return out;
}

// Models on a 100 x 80 back buffer whose view lies at (20, 10) in the control's window.
class EditTest : public ::testing::Test {
protected:
    EditTest()
    {
        pagestest::App();
        // The view is 120 - 20 = 100 wide and 90 - 10 = 80 high, the area InkOtherThan scans by
        // default. It is set before Ground, which asks the back buffer for its size.
        ctrl.SetView(RECT{20, 10, 120, 90});
        Ground();
    }

    PLBmp* Back() { return ctrl.GetBackBuffer(); }
    void Ground()
    {
        for (int y = 0; y < Back()->GetHeight(); ++y)
            for (int x = 0; x < Back()->GetWidth(); ++x) Back()->SetPixel(x, y, 0xFF000000u | kGround);
    }

    // Runs setup before the model exists, so Init already sees the changed data. The data object
    // passes to the model and must not be deleted by the caller. The model comes back even when
    // Init fails, so a test has to look at initResult before relying on the host. Since setup is a
    // plain function pointer, a lambda given here cannot capture.
    std::unique_ptr<CZVDPlayMEdit> Make(RECT loc, const char* text, void (*setup)(CZVDEdit&) = nullptr)
    {
        auto* data = new CZVDEdit;
        data->Location = loc;
        data->Text = text;
        if (setup) setup(*data);
        std::unique_ptr<CZVDPlayMEdit> model(static_cast<CZVDPlayMEdit*>(data->CreatePlayModel()));
        initResult = model->Init(&ctrl);
        return model;
    }
    CZVDEdit& Data(CZVDPlayMEdit& m) { return *m.GetEditData(); }

    // Pixels within rc that are not the colour c: their count and bounding box.
    struct Ink {
        int count = 0;
        // Starts inside out so that the first differing pixel sets all four sides. With a count of
        // 0 the box keeps these values and means nothing, so check the count first.
        RECT box{1 << 30, 1 << 30, -1, -1};
    };
    Ink InkOtherThan(uint32_t c, RECT rc = RECT{0, 0, 100, 80})
    {
        Ink ink;
        for (int y = rc.top; y < rc.bottom; ++y)
            for (int x = rc.left; x < rc.right; ++x) {
                if (Rgb(Back(), x, y) == c) continue;
                ++ink.count;
                ink.box.left = std::min<LONG>(ink.box.left, x);
                ink.box.top = std::min<LONG>(ink.box.top, y);
                // Right and bottom are exclusive, as in a RECT: a last differing pixel at x = 89
                // gives right = 90, which lets the box be compared directly with a Location.
                ink.box.right = std::max<LONG>(ink.box.right, x + 1);
                ink.box.bottom = std::max<LONG>(ink.box.bottom, y + 1);
            }
        return ink;
    }

    pmtest::TestCtrl ctrl;
    pmtest::ScopedLink link;
    // Neither 0 nor 1, so a test that checks it without having called Make does not pass by
    // accident.
    BOOL initResult = -1;
};

TEST(EditData, DefaultsRowsAndRegistration)
{
    CZVDEdit d;
    EXPECT_STREQ(d.name, "编辑框");
    EXPECT_STREQ(d.Text, "编辑框");
    EXPECT_EQ(d.Style, 0u);
    EXPECT_EQ(d.Transparent, 1);
    EXPECT_EQ(d.RuntimeEditable, 0);
    EXPECT_EQ(d.IsSingleLine, 0);
    const CHARFORMAT2& cf = d.CharFormat;
    EXPECT_EQ(cf.cbSize, 84u);
    EXPECT_EQ(cf.dwMask, 0xFC00003Fu);
    EXPECT_EQ(cf.dwEffects, 0x04000000u);
    EXPECT_EQ(cf.yHeight, 240);
    EXPECT_EQ(cf.yOffset, 0);
    EXPECT_EQ(cf.crTextColor, 0u);
    EXPECT_EQ(cf.bCharSet, 134);
    EXPECT_EQ(cf.bPitchAndFamily, 0);
    EXPECT_STREQ(cf.szFaceName, "宋体");
    EXPECT_EQ(cf.crBackColor, 0xFFFFFFu);
    EXPECT_EQ(cf.wWeight, 0);
    EXPECT_EQ(cf.lcid, 0u);

    ZVDActionRow* actions = nullptr;
    ZVDPropertyRow* properties = nullptr;
    int na = -1, np = -1;
    // The table is allocated for the caller, who releases it with free. The common rows come first
    // and the box's own follow, so own row i sits at ZVD_COMMON_ACTION_COUNT + i; the property
    // table is laid out the same way.
    ASSERT_TRUE(d.GetActionTable(&actions, &na));
    ASSERT_TRUE(d.GetPropertyTable(&properties, &np));
    ASSERT_EQ(na, ZVD_COMMON_ACTION_COUNT + 2);
    ASSERT_EQ(np, ZVD_COMMON_PROPERTY_COUNT + 3);
    for (int i = 0; i < ZVD_COMMON_ACTION_COUNT; ++i) EXPECT_STREQ(actions[i].Name, g_ZVDCommonActions[i].Name);
    for (int i = 0; i < ZVD_COMMON_PROPERTY_COUNT; ++i)
        EXPECT_STREQ(properties[i].Name, g_ZVDCommonProperties[i].Name);
    const ZVDActionRow ownActions[] = {{"SetText", "设置编辑框内容", 1, {ZVD_ARG_STRING}},
                                       {"SetColor", "设置文字颜色", 1, {ZVD_ARG_COLOR}}};
    for (int i = 0; i < 2; ++i) {
        const ZVDActionRow& row = actions[ZVD_COMMON_ACTION_COUNT + i];
        EXPECT_STREQ(row.Name, ownActions[i].Name);
        EXPECT_STREQ(row.Caption, ownActions[i].Caption);
        EXPECT_EQ(row.ArgCount, 1);
        EXPECT_EQ(row.ArgTypes[0], ownActions[i].ArgTypes[0]);
    }
    const ZVDPropertyRow ownProperties[] = {{"GetIntValue", "取整数值", ZVD_PROP_NUMBER},
                                            {"GetRealValue", "取浮点数值", ZVD_PROP_NUMBER},
                                            {"GetStringValue", "取字符串值", ZVD_PROP_STRING}};
    for (int i = 0; i < 3; ++i) {
        const ZVDPropertyRow& row = properties[ZVD_COMMON_PROPERTY_COUNT + i];
        EXPECT_STREQ(row.Name, ownProperties[i].Name);
        EXPECT_STREQ(row.Caption, ownProperties[i].Caption);
        EXPECT_EQ(row.Type, ownProperties[i].Type);
    }
    free(actions);
    free(properties);

    EXPECT_EQ(ZVDRegisterEditTypes(), 1);
    // The stamp is spelt in another case than the one SaveXML writes, so this lookup also shows
    // that case does not matter.
    std::unique_ptr<CZVDObjData> byName(CreateObjectByStamp("zaventa.EDIT"));
    std::unique_ptr<CZVDObjData> byId(CreateObjectByCLSID(CLSID_ZVDEdit));
    EXPECT_NE(dynamic_cast<CZVDEdit*>(byName.get()), nullptr);
    EXPECT_NE(dynamic_cast<CZVDEdit*>(byId.get()), nullptr);
    // The create function is replaced by null once both lookups are done. Objects already made are
    // unaffected: byName still produces its play model below.
    ZVDRegisterCreateFunction("Zaventa.Edit", nullptr);

    std::unique_ptr<CZVDPlayMObject> model(byName->CreatePlayModel());
    auto* edit = dynamic_cast<CZVDPlayMEdit*>(model.get());
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(model->m_pData, byName.get());
    EXPECT_EQ(edit->m_textHost.pHost, nullptr);
    byName.release();  // the model owns it now
}

TEST(EditData, TheSixKeysAreWrittenInOrderAndReadBack)
{
    CZVDEdit d;
    d.Text.Empty();  // the common header leaves an empty text out; the edit box never does
    IXMLDOMDocumentPtr doc = xmltest::Parse("<ZaventaObj/>");
    IXMLDOMElementPtr root = xmltest::Root(doc);
    EXPECT_FALSE(d.SaveXML(nullptr));
    ASSERT_TRUE(d.SaveXML(root));
    EXPECT_EQ(xmltest::Attr(root, "Stamp"), "Zaventa.Edit");
    EXPECT_EQ(xmltest::Attr(root, "CLSID"), "{D6270219-A8C7-11D6-85D4-00AA006CBFCC}");
    const std::string xml = xmltest::Xml(root);
    size_t last = 0;
    // The text key is searched without its closing bracket, so an empty element written as one tag
    // is found as well as a pair of tags. Each position must be greater than the last, which fixes
    // the order of the keys.
    for (const char* key : {"<CharFormat>", "<Text", "<RuntimeEditable>", "<Transparent>", "<Style>", "<IsSingleLine>"}) {
        const size_t at = xml.find(key);
        ASSERT_NE(at, std::string::npos) << key << " in " << xml;
        EXPECT_GT(at, last) << key << " out of order in " << xml;
        last = at;
    }
    // Saving again into the same element has to replace the keys already there. The search below
    // restarts one character after the first match, so a second copy of a key would be found.
    ASSERT_TRUE(d.SaveXML(root));  // no second copy of any key
    const std::string again = xmltest::Xml(root);
    for (const char* key : {"<CharFormat>", "<Text", "<RuntimeEditable>", "<Transparent>", "<Style>", "<IsSingleLine>"})
        EXPECT_EQ(again.find(key, again.find(key) + 1), std::string::npos) << key << " twice in " << again;

    d.Text = "答案 42";
    // Uses the highest and the lowest bit, so a value that loses its top bit on the way through
    // the text would be noticed.
    d.Style = 0x80000001u;
    d.Transparent = 0;
    d.RuntimeEditable = 1;
    d.IsSingleLine = 1;
    d.CharFormat.crTextColor = 0x0000FF;
    d.CharFormat.crBackColor = 0x00FF00;
    d.CharFormat.yHeight = 360;
    std::strcpy(d.CharFormat.szFaceName, "黑体");
    ASSERT_TRUE(d.SaveXML(root));
    CZVDEdit back;
    ASSERT_TRUE(back.LoadXML(root));
    EXPECT_STREQ(back.Text, "答案 42");
    EXPECT_EQ(back.Style, 0x80000001u);
    EXPECT_EQ(back.Transparent, 0);
    EXPECT_EQ(back.RuntimeEditable, 1);
    EXPECT_EQ(back.IsSingleLine, 1);
    EXPECT_EQ(back.CharFormat.crTextColor & 0xFFFFFFu, 0x0000FFu);
    EXPECT_EQ(back.CharFormat.crBackColor & 0xFFFFFFu, 0x00FF00u);
    EXPECT_EQ(back.CharFormat.yHeight, 360);
    EXPECT_STREQ(back.CharFormat.szFaceName, "黑体");

    // A file without the newer keys keeps the defaults: a multi-line, transparent box.
    CZVDEdit sparse;
    IXMLDOMDocumentPtr doc2 = xmltest::Parse("<ZaventaObj><RuntimeEditable>1</RuntimeEditable></ZaventaObj>");
    // A null argument makes LoadXML fall back on XmlNode: it fails while that is unset and
    // succeeds two lines on, once the node is assigned. SaveXML(nullptr) above likewise fails on a
    // fresh object.
    EXPECT_FALSE(sparse.LoadXML(nullptr));
    sparse.XmlNode = xmltest::Root(doc2);
    ASSERT_TRUE(sparse.LoadXML(nullptr));
    EXPECT_EQ(sparse.RuntimeEditable, 1);
    EXPECT_EQ(sparse.IsSingleLine, 0);
    EXPECT_EQ(sparse.Transparent, 1);
    EXPECT_STREQ(sparse.Text, "编辑框");
    EXPECT_EQ(sparse.CharFormat.yHeight, 240);
}

TEST_F(EditTest, InitMakesAPlainTextHostOverTheBox)
{
    // Without a data object there is nothing to host.
    CZVDPlayMEdit bare;
    EXPECT_EQ(bare.Init(&ctrl), 0);
    EXPECT_EQ(bare.m_textHost.pHost, nullptr);

    auto m = Make(RECT{10, 20, 70, 50}, "初值 1", [](CZVDEdit& d) { d.DragEnable = 1; });
    ASSERT_EQ(initResult, 1);
    ASSERT_NE(m->m_textHost.pHost, nullptr);
    EXPECT_EQ(m->m_nEffectState, ZVD_EFFECT_WAITING);
    // The box's size, then what the services asked for when the format came, plus 10.
    EXPECT_EQ(m->m_textHost.rcText.left, 0);
    EXPECT_EQ(m->m_textHost.rcText.top, 0);
    EXPECT_GT(m->m_textHost.rcText.right, 10);
    EXPECT_GT(m->m_textHost.rcText.bottom, 10);
    EXPECT_EQ(m->m_textHost.bFocus, 0);
    EXPECT_EQ(HostText(*m), "初值 1");
    EXPECT_STREQ(Data(*m).Text, "初值 1");

    // Placed in window coordinates, plain text, the notifications the box needs.
    RECT area;
    m->m_textHost.pHost->GetControlRect(&area);
    // The box moved by the view's corner and drawn in by 5 on each side: (10, 20, 70, 50) plus
    // (20, 10) gives (30, 30, 90, 60), which leaves (35, 35, 85, 55).
    EXPECT_TRUE(pmtest::Same(area, RECT{35, 35, 85, 55})) << pmtest::Str(area);
    CTxtWinHost* host = m->m_textHost.pHost;
    DWORD bits = 0;
    // All three bits are asked for and two are expected back; the missing rich-text bit is what
    // shows the plain-text mode.
    host->TxGetPropertyBits(TXTBIT_RICHTEXT | TXTBIT_MULTILINE | TXTBIT_WORDWRAP, &bits);
    EXPECT_EQ(bits, TXTBIT_MULTILINE | TXTBIT_WORDWRAP);
    const DWORD mask = static_cast<DWORD>(host->ForwardMessage(nullptr, EM_GETEVENTMASK, 0, 0));
    // Masked before comparing, so the host may ask for further notifications without failing the
    // test, but these bits must be set.
    EXPECT_EQ(mask & 0x04040001u, 0x04040001u);
    TXTBACKSTYLE back = TXTBACK_OPAQUE;
    host->TxGetBackStyle(&back);
    EXPECT_EQ(back, TXTBACK_TRANSPARENT);

    // Not editable: no keyboard, and dragging stays as the work says.
    EXPECT_EQ(m->GetTextHost(nullptr), nullptr);
    EXPECT_EQ(Data(*m).DragEnable, 1);

    auto single = Make(RECT{0, 0, 40, 20}, "x", [](CZVDEdit& d) {
        d.RuntimeEditable = 1;
        d.IsSingleLine = 1;
        d.DragEnable = 1;
    });
    ASSERT_EQ(initResult, 1);
    EXPECT_EQ(single->GetTextHost(nullptr), &single->m_textHost);
    // An editable box loses its DragEnable, set to 1 just above, whereas the fixed box before it
    // kept its own.
    EXPECT_EQ(Data(*single).DragEnable, 0);
    single->m_textHost.pHost->TxGetPropertyBits(TXTBIT_MULTILINE | TXTBIT_WORDWRAP, &bits);
    // A single-line box gives up word wrap together with multi-line.
    EXPECT_EQ(bits, 0u);
}

TEST_F(EditTest, BackColourAndTextDrawWithinTheBox)
{
    const RECT loc = {10, 10, 90, 60};
    auto m = Make(loc, "", [](CZVDEdit& d) {
        d.Transparent = 0;
        d.CharFormat.crBackColor = RGB(255, 255, 0);
    });
    ASSERT_EQ(initResult, 1);
    pmtest::Show(*m, &ctrl);
    EXPECT_EQ(m->GetDrawFlags(), static_cast<DWORD>(ZVD_DRAW_VISIBLE));
    // The return value does not tell whether anything was drawn: a model without a host also
    // returns 2, as the damaged-sizes test shows. The pixels have to be checked.
    EXPECT_EQ(m->Draw(0, 0), 2);
    // Exactly the box, in page coordinates, whatever the view's place in the window.
    const Ink fill = InkOtherThan(kGround);
    EXPECT_EQ(fill.count, 80 * 50);
    EXPECT_TRUE(pmtest::Same(fill.box, loc)) << pmtest::Str(fill.box);
    EXPECT_EQ(Rgb(Back(), 10, 10), 0xFFFF00u);
    EXPECT_EQ(Rgb(Back(), 89, 59), 0xFFFF00u);

    // The text stays inside the box less 5 pixels each side, in the text colour.
    if (!gdi::FontsAvailable()) GTEST_SKIP() << "no fonts";
    void* args[] = {const_cast<char*>("WWWWWWWWWWWWWWWWWWWW WWWW")};
    ASSERT_TRUE(m->ExecuteMethod("settext", args));
    // Colours reach an action as a double holding a COLORREF, whose low byte is red, so 255.0 is
    // pure red. The action names are given in odd case because they are matched without regard to
    // it.
    double red = 255.0;
    void* colour[] = {&red};
    ASSERT_TRUE(m->ExecuteMethod("SETCOLOR", colour));
    Ground();
    m->Draw(0, 0);
    // Within the box everything that is not the yellow fill is text. Its limits are the box drawn
    // in by 5: 10 + 5 = 15 at the left and top, 90 - 5 = 85 at the right, 60 - 5 = 55 at the
    // bottom.
    const Ink text = InkOtherThan(0xFFFF00u, loc);
    ASSERT_GT(text.count, 0);
    EXPECT_GE(text.box.left, 15);
    EXPECT_GE(text.box.top, 15);
    EXPECT_LE(text.box.right, 85);
    EXPECT_LE(text.box.bottom, 55);
    EXPECT_EQ(InkOtherThan(kGround).box.right, 90);
    bool solid = false;
    for (int y = 15; y < 55 && !solid; ++y)
        for (int x = 15; x < 85 && !solid; ++x) {
            // Red over yellow keeps full red and loses green; black would lose both alike.
            const uint32_t p = Rgb(Back(), x, y);
            // Green falls from 0xFF on the bare fill to 0 under solid text, so a value below 0x80
            // means red covers more than about half the pixel. Fainter edge pixels do not count.
            solid = (p >> 16) == 0xFF && ((p >> 8) & 0xFF) < 0x80 && (p & 0xFF) == 0;
        }
    EXPECT_TRUE(solid) << "no pixel of the text colour";

    // Transparent: nothing behind the text, and the page paints below first.
    Data(*m).Transparent = 1;
    // The flags follow the data at the time of the call: Transparent was changed long after Init
    // and the answer changes with it. Hiding the box further down swaps the visible flag but
    // leaves the needs-beneath one.
    EXPECT_EQ(m->GetDrawFlags(), static_cast<DWORD>(ZVD_DRAW_VISIBLE | ZVD_DRAW_NEEDS_BENEATH));
    Ground();
    m->Draw(0, 0);
    EXPECT_EQ(Rgb(Back(), 10, 10), kGround);
    EXPECT_EQ(Rgb(Back(), 89, 59), kGround);
    const Ink clear = InkOtherThan(kGround);
    ASSERT_GT(clear.count, 0);
    EXPECT_GE(clear.box.left, 15);
    EXPECT_LE(clear.box.bottom, 55);
    m->m_bVisible = 0;
    EXPECT_EQ(m->GetDrawFlags(), static_cast<DWORD>(ZVD_DRAW_HIDDEN | ZVD_DRAW_NEEDS_BENEATH));
}

TEST_F(EditTest, PropertiesReadTheTextAsNumbersAndTrimmedString)
{
    // The numbers are read from the start of the text up to the first character that does not fit:
    // "3.5e2" is 3 as an integer but 350 as a real, "-7,5" is -7 for both since a comma is no
    // decimal point, and text without a leading number gives 0. Trimming takes blanks, tabs and
    // line ends off both ends and leaves inner blanks alone.
    struct Case {
        const char* text;
        double intValue, realValue;
        const char* trimmed;
    } cases[] = {
        {"12abc", 12, 12, "12abc"},       {"abc", 0, 0, "abc"},        {"3.5e2", 3, 350, "3.5e2"},
        {" \t ab c \t\r\n", 0, 0, "ab c"}, {"-7,5", -7, -7, "-7,5"},  {"", 0, 0, ""},
        {"  答案  ", 0, 0, "答案"},
    };
    auto m = Make(RECT{0, 0, 50, 20}, "");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Only the data text is changed here, not the host's, so the properties are shown to read
        // the data object.
        Data(*m).Text = c.text;
        double* v = nullptr;
        ASSERT_TRUE(m->GetProperty("GetIntValue", &v));
        EXPECT_EQ(*v, c.intValue);
        free(v);
        ASSERT_TRUE(m->GetProperty("getrealvalue", &v));
        EXPECT_EQ(*v, c.realValue);
        free(v);
        // A string comes back through the same double pointer as a number, hence the cast. Either
        // way the caller frees the result.
        ASSERT_TRUE(m->GetProperty("GETSTRINGVALUE", &v));
        EXPECT_STREQ(reinterpret_cast<const char*>(v), c.trimmed);
        free(v);
        EXPECT_STREQ(Data(*m).Text, c.text);  // the property leaves the text as it is
    }
    // The fill-in quiz trims in place.
    Data(*m).Text = "\t x y ";
    EXPECT_STREQ(m->TrimText(), "x y");
    EXPECT_STREQ(Data(*m).Text, "x y");
    // A box without its data object neither starts nor has a text to trim.
    CZVDPlayMEdit bare;
    EXPECT_FALSE(bare.Init(&ctrl));
    EXPECT_STREQ(bare.TrimText(), "");

    double* v = nullptr;
    EXPECT_FALSE(m->GetProperty("Text", &v));
    EXPECT_FALSE(m->GetProperty("GetIntValue", nullptr));
    ASSERT_TRUE(m->GetProperty("Width", &v));  // the common ones first
    EXPECT_EQ(*v, 50);
    free(v);
}

TEST_F(EditTest, ActionsSetTheTextAndTheColour)
{
    auto m = Make(RECT{0, 0, 60, 30}, "old");
    ASSERT_EQ(initResult, 1);
    m->m_dwPendingFlags = 0;
    void* text[] = {const_cast<char*>("新的")};
    EXPECT_TRUE(m->ExecuteMethod("SetText", text));
    EXPECT_STREQ(Data(*m).Text, "新的");
    EXPECT_EQ(HostText(*m), "新的");
    EXPECT_EQ(m->m_dwPendingFlags & 0x101u, 0x101u);

    m->m_dwPendingFlags = 0;
    // The fraction is cut off, not rounded: 16711680.7 becomes 16711680, which is 0xFF0000, blue
    // as a COLORREF. The colour must arrive both in the data and in the host's default format.
    double colour = 16711680.7;
    void* args[] = {&colour};
    EXPECT_TRUE(m->ExecuteMethod("SetColor", args));
    EXPECT_EQ(Data(*m).CharFormat.crTextColor, 0xFF0000u);
    EXPECT_TRUE(m->m_dwPendingFlags & ZVD_DRAW_DIRTY);
    CHARFORMAT2W cf{};
    cf.cbSize = sizeof(cf);
    LRESULT r = 0;
    m->m_textHost.pHost->TxSendMessage(EM_GETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&cf), &r);
    EXPECT_EQ(cf.crTextColor & 0xFFFFFFu, 0xFF0000u);

    // Missing arguments change nothing; other names are not the box's.
    EXPECT_TRUE(m->ExecuteMethod("SetText", nullptr));
    void* none[] = {nullptr};
    EXPECT_TRUE(m->ExecuteMethod("SetColor", none));
    EXPECT_STREQ(Data(*m).Text, "新的");
    EXPECT_FALSE(m->ExecuteMethod("SetTextColor", args));
    EXPECT_TRUE(m->ExecuteMethod("OffsetX", args));  // common actions still work
}

TEST_F(EditTest, TypingFollowsIntoTheDataTextAndResizesTheTextRectangle)
{
    auto m = Make(RECT{0, 0, 60, 30}, "", [](CZVDEdit& d) { d.RuntimeEditable = 1; });
    ASSERT_EQ(initResult, 1);
    pmtest::Show(*m, &ctrl);
    tagTextHostInfo* info = m->GetTextHost(nullptr);
    ASSERT_EQ(info, &m->m_textHost);
    CTxtWinHost* host = info->pHost;
    // Does by hand what a click does on a real page, and puts the box in focus before any
    // character is sent.
    info->bFocus = 1;
    host->TxInPlaceActivate(nullptr);
    host->ForwardMessage(nullptr, WM_SETFOCUS, 0, 0);
    m->m_dwPendingFlags = 0;
    for (char c : std::string("ab1")) host->ForwardMessage(nullptr, WM_CHAR, static_cast<WPARAM>(c), 0);
    EXPECT_STREQ(Data(*m).Text, "ab1");
    EXPECT_TRUE(m->m_dwPendingFlags & ZVD_DRAW_DIRTY);
    // The two bytes travel in one message, lead byte 0xB0 high and trail byte 0xA1 low, and add
    // two bytes to the GBK data text.
    host->ForwardMessage(nullptr, WM_IME_CHAR, 0xB0A1, 0);  // a double-byte character
    EXPECT_STREQ(Data(*m).Text, "ab1啊");

    // Emptied: an empty data text and a host without a stray line.
    for (int i = 0; i < 4; ++i) host->ForwardMessage(nullptr, WM_CHAR, VK_BACK, 0);
    EXPECT_STREQ(Data(*m).Text, "");
    EXPECT_EQ(HostText(*m), "");
    host->ForwardMessage(nullptr, WM_CHAR, 'z', 0);
    EXPECT_STREQ(Data(*m).Text, "z");

    // The services' wish for more room grows the text rectangle by 10 each way.
    REQRESIZE request{};
    request.rc = RECT{0, 0, 120, 44};
    // The requested 120 x 44 becomes 130 x 54. A resize notice without its record, and a link
    // notice, must leave that rectangle as it is.
    m->OnTextNotify(EN_REQUESTRESIZE, &request);
    EXPECT_TRUE(pmtest::Same(m->m_textHost.rcText, RECT{0, 0, 130, 54})) << pmtest::Str(m->m_textHost.rcText);
    m->OnTextNotify(EN_REQUESTRESIZE, nullptr);
    m->OnTextNotify(EN_LINK, nullptr);
    EXPECT_TRUE(pmtest::Same(m->m_textHost.rcText, RECT{0, 0, 130, 54}));

    // Stopping the page takes the keyboard away.
    m->Stop();
    EXPECT_EQ(info->bFocus, 0);
    EXPECT_EQ(m->m_nEffectState, ZVD_EFFECT_GONE);
    EXPECT_EQ(m->m_nClockState, ZVD_CLOCK_STOPPED);
    m->Reset();
    EXPECT_EQ(m->m_nClockState, ZVD_CLOCK_RUNNING);
}

TEST_F(EditTest, DamagedSizesDoNotBreakTheBox)
{
    // A format record that claims the wide size is applied at its own size.
    auto wide = Make(RECT{0, 0, 60, 30}, "x", [](CZVDEdit& d) {
        // The record in the data is the 84-byte narrow one. Taking the claimed 116 at its word
        // would read 32 bytes beyond it.
        d.CharFormat.cbSize = 116;
        d.CharFormat.crTextColor = RGB(0, 0, 255);
    });
    ASSERT_EQ(initResult, 1);
    CHARFORMAT2W cf{};
    cf.cbSize = sizeof(cf);
    LRESULT r = 0;
    wide->m_textHost.pHost->TxSendMessage(EM_GETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&cf), &r);
    EXPECT_EQ(cf.crTextColor & 0xFFFFFFu, 0xFF0000u);
    EXPECT_EQ(Data(*wide).CharFormat.cbSize, 116u);  // written back as it came

    // Sides in reverse order, a width that does not fit in an int, an empty box, and one at the
    // top of the int range. The lowest int is written as a subtraction because 2147483648 itself
    // is not an int literal.
    const RECT boxes[] = {{50, 50, 10, 10}, {-2147483647 - 1, 0, 2147483647, 10}, {0, 0, 0, 0},
                          {2147483600, 2147483600, 2147483647, 2147483647}};
    for (const RECT& loc : boxes) {
        SCOPED_TRACE(pmtest::Str(loc));
        auto m = Make(loc, "text", [](CZVDEdit& d) { d.Transparent = 0; });
        // Init may refuse such a box or accept it; both are fine. The rest of the loop checks no
        // values, it has to run through without harm, including a resize request whose size plus
        // 10 exceeds the int range.
        if (!initResult) continue;
        pmtest::Show(*m, &ctrl);
        m->Draw(0, 0);
        REQRESIZE request{};
        request.rc = RECT{0, 0, 2147483647, 2147483647};
        m->OnTextNotify(EN_REQUESTRESIZE, &request);
    }
    // A box at the end of the int range keeps its sides in order.
    auto far = Make(boxes[3], "text");
    ASSERT_EQ(initResult, 1);
    RECT client{};
    far->m_textHost.pHost->TxGetClientRect(&client);
    EXPECT_LT(client.left, client.right) << pmtest::Str(client);
    EXPECT_LT(client.top, client.bottom) << pmtest::Str(client);

    // A model that never got its host does nothing with text.
    CZVDPlayMEdit bare;
    // Data is assigned directly and Init is not called, so there is no host. SetText must still
    // update the data text, and the other calls must cope with the null host.
    bare.m_pData = new CZVDEdit;
    EXPECT_EQ(bare.Draw(0, 0), 2);
    bare.Stop();
    bare.Reset();
    bare.OnTextNotify(EN_CHANGE, nullptr);
    void* text[] = {const_cast<char*>("t")};
    EXPECT_TRUE(bare.ExecuteMethod("SetText", text));
    EXPECT_STREQ(bare.m_pData->Text, "t");
}

class EditPageTest : public pagestest::PagesTest {
protected:
    void SetUp() override
    {
        PagesTest::SetUp();
        ZVDRegisterEditTypes();
    }
    void TearDown() override
    {
        // The base class is torn down first, so the edit type stays registered until that has
        // finished.
        PagesTest::TearDown();
        ZVDRegisterCreateFunction("Zaventa.Edit", nullptr);
    }
};

std::string EditObj(const std::string& name, RECT loc, const std::string& children)
{
    // Name and children are pasted in unescaped, so callers must pass text that is already valid
    // inside XML.
    return "<ZaventaObj Stamp=\"Zaventa.Edit\" name=\"" + name + "\"><Location Left=\"" + std::to_string(loc.left) +
           "\" Top=\"" + std::to_string(loc.top) + "\" Right=\"" + std::to_string(loc.right) + "\" Bottom=\"" +
           std::to_string(loc.bottom) + "\"/>" + children + "</ZaventaObj>";
}

TEST_F(EditPageTest, AClickGivesAnEditableBoxTheKeyboard)
{
    // An opaque box fills with its default white back colour, which gives the test pixels to wait
    // for and to tell from the dark blue page.
    const std::string opaque = "<Transparent>0</Transparent>";
    const std::string objects =
        EditObj("in", RECT{100, 100, 200, 130}, "<Text>5</Text><RuntimeEditable>1</RuntimeEditable>" + opaque) +
        EditObj("out", RECT{100, 200, 200, 230}, "<Text>固定</Text>" + opaque);
    pagestest::PagesCtrl* c = NewControl();
    Open(c, pagestest::TempFolder().WriteWork("w.xzv", pagestest::WorkXml({{"P", pagestest::SolidBackground(0, 0, 128),
                                                                              objects}})));
    Step();
    ASSERT_STREQ(c->CurrentPage(), "P");
    auto* in = dynamic_cast<CZVDPlayMEdit*>(c->FindObject("in"));
    auto* out = dynamic_cast<CZVDPlayMEdit*>(c->FindObject("out"));
    ASSERT_NE(in, nullptr);
    ASSERT_NE(out, nullptr);
    // Each failed look at the pixel runs one step and yields false, so the page keeps advancing
    // until the first box has been painted.
    ASSERT_TRUE(pagestest::PumpUntil([&] { return BackPixel(c, 101, 101) == 0xFFFFFFu || (Step(), false); }));
    EXPECT_EQ(BackPixel(c, 101, 201), 0xFFFFFFu);
    EXPECT_EQ(BackPixel(c, 99, 101), 0x000080u);

    HWND hwnd = nullptr;
    ASSERT_EQ(c->GetWindow(&hwnd), S_OK);
    const RECT& view = c->View();
    // Takes page coordinates and adds the view's corner, because mouse messages carry window
    // coordinates.
    auto click = [&](int x, int y) {
        SendMessage(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(view.left + x, view.top + y));
        SendMessage(hwnd, WM_LBUTTONUP, 0, MAKELPARAM(view.left + x, view.top + y));
    };
    // The fixed box does not take the keyboard.
    click(150, 215);
    EXPECT_EQ(out->m_textHost.bFocus, 0);
    EXPECT_EQ(c->GetWindow(&hwnd), S_OK);

    click(150, 115);
    EXPECT_EQ(in->m_textHost.bFocus, 1);
    // The click leaves the caret wherever it landed in the text; End moves it behind the 5, so
    // that the typed 0 makes "50" and not "05".
    SendMessage(hwnd, WM_KEYDOWN, VK_END, 0);
    SendMessage(hwnd, WM_CHAR, '0', 0);
    EXPECT_STREQ(in->m_pData->Text, "50");
    lua_State* L = c->Lua();
    // The script reads the box after the typing, so n is 50 and not the 5 stored in the work:
    // typed text reaches the properties at once.
    ASSERT_EQ(lua_dostring(L, "n = GetObjProp(\"in\", \"GetIntValue\") s = GetObjProp(\"out\", \"GetStringValue\")"),
              LUA40_OK);
    EXPECT_EQ(c->LuaGlobal("n"), "50");
    EXPECT_EQ(c->LuaGlobal("s"), "固定");

    // A click elsewhere takes it away again.
    click(600, 500);
    EXPECT_EQ(in->m_textHost.bFocus, 0);
    Step();
}

}  // namespace test_objects_general_edit
