// Check and radio buttons: the data's defaults, rows and keys; the caption box, the icons
// pixel for pixel and the caption's ink; clicks, "SetChecked", "SetText" and the
// properties; radio sets sharing one current-radio cell; a page of grouped radios played
// by a real control and driven by the mouse and scripts.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "docmodel/ObjTypeRegistry.h"
#include "objects/general/checkradio/ZVDButtonCheckRadio.h"
#include "objects/general/checkradio/ZVDPlayMButtonCheckRadio.h"
#include "objects/general/group/ZVDPlayMGroup.h"
#include "objects/general/texthost/TxtWinHost.h"
#include "platform/richedit/richedit.h"
#include "platform/ui/messages.h"
#include "player/ZVDPlaySceneDoc.h"
#include "tests/docmodel/xml_fixture.h"
#include "tests/player/pages_fixture.h"
#include "tests/player/playmobject_fixture.h"

namespace test_objects_general_checkradio {

constexpr uint32_t kGround = 0x204060, kWhite = 0xFFFFFF, kBlack = 0x000000, kGrey = 0x808080;

uint32_t Rgb(PLBmp* bmp, int x, int y) { return bmp->GetPixel(x, y) & 0xFFFFFFu; }

// ---------------------------------------------------------------------------------------
// Data.

template <class Row>
void ExpectOwnRows(const Row* rows, int count, int common, const std::vector<std::pair<std::string, std::string>>& own)
{
    ASSERT_EQ(count, common + static_cast<int>(own.size()));
    for (size_t i = 0; i < own.size(); ++i) {
        EXPECT_EQ(rows[common + i].Name, own[i].first);
        EXPECT_EQ(rows[common + i].Caption, own[i].second);
    }
}

TEST(CheckRadioData, DefaultsRowsAndRegistration)
{
    CZVDButtonCheck check;
    CZVDButtonRadio radio;
    EXPECT_STREQ(check.name, "复选按钮");
    EXPECT_STREQ(check.Text, "复选按钮");
    EXPECT_STREQ(radio.name, "单选按钮");
    EXPECT_STREQ(radio.Text, "单选按钮");
    for (CZVDChoiceButton* d : {static_cast<CZVDChoiceButton*>(&check), static_cast<CZVDChoiceButton*>(&radio)}) {
        EXPECT_EQ(d->TextColor, 0u);
        EXPECT_EQ(d->ObjectGroup, 0);
        EXPECT_EQ(d->Checked, 0);
        EXPECT_EQ(d->Style, 0u);
        const CHARFORMAT2& cf = d->CharFormat;
        EXPECT_EQ(cf.cbSize, 84u);
        EXPECT_EQ(cf.dwMask, 0xF800003Fu);
        EXPECT_EQ(cf.dwEffects, 0x04000000u);
        EXPECT_EQ(cf.yHeight, 240);
        EXPECT_EQ(cf.yOffset, 0);
        EXPECT_EQ(cf.crTextColor, 0u);
        EXPECT_EQ(cf.bCharSet, 134);
        EXPECT_EQ(cf.bPitchAndFamily, 0);
        EXPECT_STREQ(cf.szFaceName, "宋体");
        EXPECT_EQ(cf.wWeight, 0);
    }
    EXPECT_EQ(radio.Value, 0u);
    EXPECT_EQ(radio.ShowGroupValue, 1);

    ZVDActionRow* actions = nullptr;
    ZVDPropertyRow* properties = nullptr;
    int na = -1, np = -1;
    ASSERT_TRUE(check.GetActionTable(&actions, &na));
    ExpectOwnRows(actions, na, ZVD_COMMON_ACTION_COUNT, {{"SetText", "更改标题"}, {"SetChecked", "设复选按钮状态"}});
    EXPECT_EQ(actions[ZVD_COMMON_ACTION_COUNT].ArgTypes[0], ZVD_ARG_STRING);
    EXPECT_EQ(actions[ZVD_COMMON_ACTION_COUNT + 1].ArgTypes[0], ZVD_ARG_NUMBER);
    EXPECT_STREQ(actions[0].Name, g_ZVDCommonActions[0].Name);
    free(actions);
    ASSERT_TRUE(radio.GetActionTable(&actions, &na));
    ExpectOwnRows(actions, na, ZVD_COMMON_ACTION_COUNT, {{"SetText", "更改标题"}, {"SetChecked", "设单选按钮状态"}});
    free(actions);
    ASSERT_TRUE(check.GetPropertyTable(&properties, &np));
    ExpectOwnRows(properties, np, ZVD_COMMON_PROPERTY_COUNT, {{"Text", "按钮标题"}, {"IsChecked", "复选按钮状态"}});
    EXPECT_EQ(properties[ZVD_COMMON_PROPERTY_COUNT].Type, ZVD_PROP_STRING);
    free(properties);
    ASSERT_TRUE(radio.GetPropertyTable(&properties, &np));
    ExpectOwnRows(properties, np, ZVD_COMMON_PROPERTY_COUNT,
                  {{"Text", "按钮标题"}, {"Value", "取单选组当前值"}, {"IsChecked", "单选按钮状态"}});
    EXPECT_EQ(properties[ZVD_COMMON_PROPERTY_COUNT + 1].Type, ZVD_PROP_NUMBER);
    free(properties);

    EXPECT_EQ(ZVDRegisterCheckRadioTypes(), 2);
    std::unique_ptr<CZVDObjData> c(CreateObjectByStamp("zaventa.checkbutton"));
    std::unique_ptr<CZVDObjData> r(CreateObjectByCLSID(CLSID_ZVDButtonRadio));
    ASSERT_NE(dynamic_cast<CZVDButtonCheck*>(c.get()), nullptr);
    ASSERT_NE(dynamic_cast<CZVDButtonRadio*>(r.get()), nullptr);
    std::unique_ptr<CZVDPlayMObject> cm(c->CreatePlayModel());
    std::unique_ptr<CZVDPlayMObject> rm(r->CreatePlayModel());
    EXPECT_NE(dynamic_cast<CZVDPlayMButtonCheck*>(cm.get()), nullptr);
    EXPECT_NE(dynamic_cast<CZVDPlayMButtonRadio*>(rm.get()), nullptr);
    EXPECT_EQ(cm->m_pData, c.get());
    c.release();  // the models own their data now
    r.release();
    ZVDRegisterCreateFunction("Zaventa.CheckButton", nullptr);
    ZVDRegisterCreateFunction("Zaventa.RadioButton", nullptr);
}

TEST(CheckRadioData, KeysAreWrittenInOrderAndReadBack)
{
    CZVDButtonRadio d;
    IXMLDOMDocumentPtr doc = xmltest::Parse("<ZaventaObj/>");
    IXMLDOMElementPtr root = xmltest::Root(doc);
    EXPECT_FALSE(d.SaveXML(nullptr));
    d.Text = "甲";
    d.TextColor = 0x0000FF;
    d.ObjectGroup = 4;
    d.Value = 7;
    d.Checked = -3;
    d.Style = 0x80000001u;
    d.ShowGroupValue = 0;
    d.CharFormat.yHeight = 300;
    d.CharFormat.dwEffects = 1;
    std::strcpy(d.CharFormat.szFaceName, "黑体");
    ASSERT_TRUE(d.SaveXML(root));
    ASSERT_TRUE(d.SaveXML(root));  // a second save leaves one copy of each key
    EXPECT_EQ(xmltest::Attr(root, "Stamp"), "Zaventa.RadioButton");
    EXPECT_EQ(xmltest::Attr(root, "CLSID"), "{D6270204-A8C7-11D6-85D4-00AA006CBFCC}");
    const std::string xml = xmltest::Xml(root);
    size_t last = 0;
    for (const char* key : {"<CharFormat", "<Group>", "<Value>", "<Checked>", "<Style>", "<ShowGroupValue>"}) {
        const size_t at = xml.find(key);
        ASSERT_NE(at, std::string::npos) << key << " in " << xml;
        EXPECT_GT(at, last) << key << " out of order in " << xml;
        EXPECT_EQ(xml.find(key, at + 1), std::string::npos) << key << " twice in " << xml;
        last = at;
    }
    CZVDButtonRadio back;
    ASSERT_TRUE(back.LoadXML(root));
    EXPECT_STREQ(back.Text, "甲");
    EXPECT_EQ(back.TextColor & 0xFFFFFFu, 0x0000FFu);
    EXPECT_EQ(back.ObjectGroup, 4);
    EXPECT_EQ(back.Value, 7u);
    EXPECT_EQ(back.Checked, -3);
    EXPECT_EQ(back.Style, 0x80000001u);
    EXPECT_EQ(back.ShowGroupValue, 0);
    EXPECT_EQ(back.CharFormat.yHeight, 300);
    EXPECT_EQ(back.CharFormat.dwEffects, 1u);
    EXPECT_STREQ(back.CharFormat.szFaceName, "黑体");

    // The check button writes no radio keys; its defaults are written all the same.
    CZVDButtonCheck check;
    IXMLDOMDocumentPtr doc2 = xmltest::Parse("<ZaventaObj/>");
    ASSERT_TRUE(check.SaveXML(xmltest::Root(doc2)));
    const std::string xml2 = xmltest::Xml(xmltest::Root(doc2));
    EXPECT_EQ(xmltest::Attr(xmltest::Root(doc2), "Stamp"), "Zaventa.CheckButton");
    EXPECT_NE(xml2.find("<Checked>0</Checked>"), std::string::npos) << xml2;
    EXPECT_EQ(xml2.find("<Value>"), std::string::npos) << xml2;
    EXPECT_EQ(xml2.find("<ShowGroupValue>"), std::string::npos) << xml2;

    // "Group" wins over the common group number; missing keys keep the constructed values;
    // without an element the kept one is read.
    IXMLDOMDocumentPtr doc3 =
        xmltest::Parse("<ZaventaObj><ObjectGroup>3</ObjectGroup><Group>9</Group><Checked>1</Checked></ZaventaObj>");
    CZVDButtonCheck sparse;
    EXPECT_FALSE(sparse.LoadXML(nullptr));
    sparse.XmlNode = xmltest::Root(doc3);
    ASSERT_TRUE(sparse.LoadXML(nullptr));
    EXPECT_EQ(sparse.ObjectGroup, 9);
    EXPECT_EQ(sparse.Checked, 1);
    EXPECT_STREQ(sparse.Text, "复选按钮");
    EXPECT_STREQ(sparse.CharFormat.szFaceName, "宋体");
}

// ---------------------------------------------------------------------------------------
// Models on a 100 x 80 back buffer.

class CheckRadioTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        pagestest::App();
        ZVDRegisterCheckRadioIcons();
    }
    CheckRadioTest() { Ground(); }

    PLBmp* Back() { return ctrl.GetBackBuffer(); }
    void Ground()
    {
        for (int y = 0; y < Back()->GetHeight(); ++y)
            for (int x = 0; x < Back()->GetWidth(); ++x) Back()->SetPixel(x, y, 0xFF000000u | kGround);
    }

    template <class Data, class Model>
    std::unique_ptr<Model> Make(RECT loc, const char* text = "", int checked = 0)
    {
        auto* data = new Data;
        data->Location = loc;
        data->Text = text;
        data->Checked = checked;
        std::unique_ptr<Model> model(static_cast<Model*>(data->CreatePlayModel()));
        EXPECT_TRUE(model->Init(&ctrl));
        return model;
    }
    std::unique_ptr<CZVDPlayMButtonCheck> Check(RECT loc, const char* text = "", int checked = 0)
    {
        return Make<CZVDButtonCheck, CZVDPlayMButtonCheck>(loc, text, checked);
    }
    std::unique_ptr<CZVDPlayMButtonRadio> Radio(RECT loc, const char* text = "", int checked = 0)
    {
        return Make<CZVDButtonRadio, CZVDPlayMButtonRadio>(loc, text, checked);
    }
    // Pixels of the rectangle that are not the ground.
    int Ink(const RECT& rc)
    {
        int n = 0;
        for (int y = rc.top; y < rc.bottom; ++y)
            for (int x = rc.left; x < rc.right; ++x) n += Rgb(Back(), x, y) != kGround;
        return n;
    }

    static BOOL Exec(CZVDPlayMObject& m, const char* name, double number)
    {
        void* args[] = {&number};
        return m.ExecuteMethod(name, args);
    }
    static double Number(CZVDPlayMObject& m, const char* name)
    {
        double* out = nullptr;
        if (!m.GetProperty(name, &out) || !out) return -12345;
        const double v = *out;
        free(out);
        return v;
    }

    pmtest::TestCtrl ctrl;
    pmtest::ScopedLink link;
};

TEST_F(CheckRadioTest, InitLaysOutTheCaptionAndDrawsIconsPixelForPixel)
{
    // Caption box (25, 5, 75, 25); drawn at (35, 15, 85, 35); icon at (10, 17).
    auto m = Check(RECT{10, 10, 90, 40});
    EXPECT_TRUE(pmtest::Same(m->m_rcCaption, RECT{25, 5, 75, 25})) << pmtest::Str(m->m_rcCaption);
    EXPECT_EQ(m->m_nEffectState, ZVD_EFFECT_WAITING);
    ASSERT_NE(m->GetHost(), nullptr);
    ASSERT_NE(m->m_hCheckedIcon, nullptr);
    ASSERT_NE(m->m_hUncheckedIcon, nullptr);
    pmtest::Show(*m, &ctrl);
    EXPECT_EQ(m->GetDrawFlags(), static_cast<DWORD>(ZVD_DRAW_VISIBLE | ZVD_DRAW_NEEDS_BENEATH));
    EXPECT_EQ(m->Draw(0, 0), 2);
    EXPECT_EQ(Rgb(Back(), 10, 17), kGround);  // transparent top row
    EXPECT_EQ(Rgb(Back(), 10, 18), kGrey);    // the box's dark edge
    EXPECT_EQ(Rgb(Back(), 11, 19), kBlack);
    EXPECT_EQ(Rgb(Back(), 12, 20), kWhite);
    EXPECT_EQ(Rgb(Back(), 13, 23), kWhite);   // no mark
    EXPECT_EQ(Rgb(Back(), 22, 20), kGround);  // right of the box
    EXPECT_EQ(Rgb(Back(), 10, 16), kGround);
    EXPECT_EQ(Ink(RECT{35, 15, 85, 35}), 0);  // empty caption

    // Checked: the mark, the rest of the box unchanged.
    Exec(*m, "SetChecked", 1);
    Ground();
    m->Draw(0, 0);
    EXPECT_EQ(Rgb(Back(), 13, 23), kBlack);
    EXPECT_EQ(Rgb(Back(), 12, 20), kWhite);
    EXPECT_EQ(Rgb(Back(), 10, 18), kGrey);

    // A radio: circle without and with its dot.
    auto r = Radio(RECT{10, 10, 90, 40});
    pmtest::Show(*r, &ctrl);
    Ground();
    r->Draw(0, 0);
    EXPECT_EQ(Rgb(Back(), 10, 18), kGround);  // round corner
    EXPECT_EQ(Rgb(Back(), 10, 22), kGrey);
    EXPECT_EQ(Rgb(Back(), 15, 22), kWhite);
    Exec(*r, "SetChecked", 1);
    Ground();
    r->Draw(0, 0);
    EXPECT_EQ(Rgb(Back(), 15, 22), kBlack);
    EXPECT_EQ(Rgb(Back(), 12, 22), kWhite);
}

TEST_F(CheckRadioTest, TheCaptionDrawsTransparentWithinItsBox)
{
    for (bool radio : {false, true}) {
        SCOPED_TRACE(radio ? "radio" : "check");
        std::unique_ptr<CZVDPlayMChoiceButton> m;
        if (radio) m = Radio(RECT{10, 10, 90, 40}, "HH");
        else m = Check(RECT{10, 10, 90, 40}, "HH");
        pmtest::Show(*m, &ctrl);
        Ground();
        m->Draw(0, 0);
        EXPECT_GT(Ink(RECT{35, 15, 85, 35}), 10);
        // Nothing between the icon and the caption, below the caption or right of it.
        EXPECT_EQ(Ink(RECT{26, 10, 35, 40}), 0);
        EXPECT_EQ(Ink(RECT{10, 35, 100, 80}), 0);
        EXPECT_EQ(Ink(RECT{85, 0, 100, 80}), 0);
        EXPECT_EQ(Ink(RECT{0, 0, 100, 15}), 0);
    }
}

TEST_F(CheckRadioTest, ClicksToggleTheCheckButtonAndActionsFollowTheirRules)
{
    auto m = Check(RECT{10, 10, 90, 40}, "x");
    pmtest::Show(*m, &ctrl);
    auto* data = m->GetChoiceData();
    POINT p{20, 20};
    m->m_dwPendingFlags = 0;
    m->OnEvent(ZVD_INPUT_LBUTTONDOWN, &p);
    EXPECT_EQ(data->Checked, 1);
    EXPECT_EQ(m->m_nShownState, 1);
    EXPECT_EQ(m->m_dwPendingFlags & ZVD_DRAW_DIRTY, static_cast<DWORD>(ZVD_DRAW_DIRTY));
    EXPECT_EQ(Number(*m, "IsChecked"), 1.0);
    m->OnEvent(ZVD_INPUT_LBUTTONDOWN, &p);
    EXPECT_EQ(data->Checked, 0);
    EXPECT_EQ(Number(*m, "ischecked"), 0.0);
    // Other mouse events leave the state.
    m->OnEvent(ZVD_INPUT_LBUTTONUP, &p);
    m->OnEvent(ZVD_EVENT_CLICK, nullptr);
    EXPECT_EQ(data->Checked, 0);

    // "SetChecked" with the current state changes nothing and asks no redraw; any letter
    // case; a fraction is truncated and values besides 0 and 1 are kept and show checked.
    m->m_dwPendingFlags = 0;
    EXPECT_TRUE(Exec(*m, "SetChecked", 0));
    EXPECT_EQ(m->m_dwPendingFlags, 0u);
    EXPECT_TRUE(Exec(*m, "setCHECKED", 2.9));
    EXPECT_EQ(data->Checked, 2);
    EXPECT_EQ(m->m_nShownState, 2);
    EXPECT_EQ(m->m_dwPendingFlags, static_cast<DWORD>(ZVD_DRAW_DIRTY));
    EXPECT_TRUE(Exec(*m, "SetChecked", -0.7));
    EXPECT_EQ(data->Checked, 0);
    // A click on a state of 2 gives 0: the negation of what shows.
    Exec(*m, "SetChecked", 2);
    m->OnEvent(ZVD_INPUT_LBUTTONDOWN, &p);
    EXPECT_EQ(data->Checked, 0);

    // "SetText" exactly as written; the host takes the text.
    const char* text = "新标题";
    void* args[] = {const_cast<char*>(text)};
    m->m_dwPendingFlags = 0;
    EXPECT_FALSE(m->ExecuteMethod("settext", args));
    EXPECT_STREQ(data->Text, "x");
    EXPECT_TRUE(m->ExecuteMethod("SetText", args));
    EXPECT_STREQ(data->Text, "新标题");
    EXPECT_EQ(m->m_dwPendingFlags, static_cast<DWORD>(ZVD_DRAW_DIRTY | ZVD_DRAW_MOVED));
    BSTR hostText = nullptr;
    ASSERT_EQ(m->GetHost()->GetTextServices()->TxGetText(&hostText), S_OK);
    EXPECT_STREQ(CStringFromBSTR(hostText), "新标题");
    SysFreeString(hostText);
    EXPECT_FALSE(m->ExecuteMethod("Unknown", args));
    // Missing arguments are taken and ignored.
    EXPECT_TRUE(m->ExecuteMethod("SetText", nullptr));
    EXPECT_TRUE(m->ExecuteMethod("SetChecked", nullptr));
    void* none[] = {nullptr};
    EXPECT_TRUE(m->ExecuteMethod("SetChecked", none));

    // "Text" exactly as written: a heap copy with two closing zeros.
    double* out = nullptr;
    ASSERT_TRUE(m->GetProperty("Text", &out));
    EXPECT_EQ(std::memcmp(out, "新标题\0", std::strlen("新标题") + 2), 0);
    free(out);
    out = nullptr;
    EXPECT_FALSE(m->GetProperty("text", &out));
    EXPECT_FALSE(m->GetProperty("Value", &out));  // radios only
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(Number(*m, "Width"), 80.0);  // the common properties still answer
}

TEST_F(CheckRadioTest, TheHostsNotificationsReachTheCaption)
{
    auto m = Radio(RECT{10, 10, 90, 40}, "a");
    // Typing (here: the host's text replaced) becomes the caption through the change note.
    m->GetHost()->ForwardMessage(nullptr, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("乙丙"));
    m->OnTextHostNotify(EN_CHANGE, nullptr);
    EXPECT_STREQ(m->GetChoiceData()->Text, "乙丙");
    // A size request grows the caption box from its top-left corner.
    REQRESIZE request{};
    request.rc = RECT{0, 0, 40, 12};
    m->OnTextHostNotify(EN_REQUESTRESIZE, &request);
    EXPECT_TRUE(pmtest::Same(m->m_rcCaption, RECT{25, 5, 75, 27})) << pmtest::Str(m->m_rcCaption);
    m->OnTextHostNotify(EN_REQUESTRESIZE, nullptr);
    m->OnTextHostNotify(0x1234, nullptr);
    EXPECT_TRUE(pmtest::Same(m->m_rcCaption, RECT{25, 5, 75, 27}));
}

TEST_F(CheckRadioTest, NarrowAndDamagedSizesDrawSafely)
{
    // 30 wide: an empty caption area, the icon still at the left edge.
    auto m = Check(RECT{10, 10, 40, 40}, "abc");
    EXPECT_TRUE(pmtest::Same(m->m_rcCaption, RECT{25, 5, 25, 25})) << pmtest::Str(m->m_rcCaption);
    pmtest::Show(*m, &ctrl);
    m->Draw(0, 0);
    EXPECT_EQ(Rgb(Back(), 12, 20), kWhite);
    EXPECT_EQ(Ink(RECT{35, 0, 100, 80}), 0);
    for (RECT loc : {RECT{10, 10, 12, 12}, RECT{50, 50, 20, 20}, RECT{-2000000000, -2000000000, 2000000000, 2000000000}}) {
        Ground();
        auto r = Radio(loc, "abc");
        pmtest::Show(*r, &ctrl);
        EXPECT_EQ(r->Draw(0, 0), 2);
    }
    // Without data Init fails; nothing is drawn and nothing else fails either.
    CZVDPlayMButtonRadio bare;
    EXPECT_FALSE(bare.Init(nullptr));
    EXPECT_EQ(bare.Draw(0, 0), 2);
    EXPECT_EQ(bare.SetCheck(1), 1);
    POINT p{0, 0};
    bare.OnEvent(ZVD_INPUT_LBUTTONDOWN, &p);
    double* out = nullptr;
    EXPECT_FALSE(bare.GetProperty("Value", &out));
}

// Radios of one page, added as the page loads them.
class RadioSetTest : public CheckRadioTest {
protected:
    RadioSetTest() : page(&ctrl) {}
    CZVDPlayMButtonRadio* Add(const char* name, UINT value, int checked = 0, int group = 0)
    {
        auto* data = new CZVDButtonRadio;
        data->name = name;
        data->Location = RECT{10, 10, 90, 40};
        data->Value = value;
        data->Checked = checked;
        data->ObjectGroup = group;
        auto* model = static_cast<CZVDPlayMButtonRadio*>(data->CreatePlayModel());
        page.AddObject(model);
        return model;
    }
    static void Click(CZVDPlayMObject* m)
    {
        POINT p{20, 20};
        m->OnEvent(ZVD_INPUT_LBUTTONDOWN, &p);
    }
    static int Checked(CZVDPlayMButtonRadio* r) { return r->GetChoiceData()->Checked; }

    CZVDPlaySceneDoc page;
};

TEST_F(RadioSetTest, ARadioSetKeepsOneCurrentRadio)
{
    CZVDPlayMButtonRadio* a = Add("a", 10, 1);
    CZVDPlayMButtonRadio* b = Add("b", 20);
    CZVDPlayMButtonRadio* c = Add("c", 30);
    CZVDPlayMButtonRadio* other = Add("other", 99, 0, 5);  // another set
    ASSERT_NE(a->m_pCell, nullptr);
    EXPECT_TRUE(a->m_bOwnsCell);
    EXPECT_EQ(b->m_pCell, a->m_pCell);
    EXPECT_FALSE(b->m_bOwnsCell);
    EXPECT_EQ(c->m_pCell, a->m_pCell);
    EXPECT_NE(other->m_pCell, a->m_pCell);
    EXPECT_EQ(*a->m_pCell, a);
    EXPECT_EQ(Number(*c, "Value"), 10.0);
    EXPECT_EQ(Number(*other, "VALUE"), -1.0);

    b->m_dwPendingFlags = 0;
    Click(b);
    EXPECT_EQ(Checked(a), 0);
    EXPECT_EQ(Checked(b), 1);
    EXPECT_EQ(b->m_dwPendingFlags & ZVD_DRAW_DIRTY, static_cast<DWORD>(ZVD_DRAW_DIRTY));
    EXPECT_EQ(a->m_dwPendingFlags & ZVD_DRAW_DIRTY, static_cast<DWORD>(ZVD_DRAW_DIRTY));
    for (auto* r : {a, b, c}) EXPECT_EQ(Number(*r, "Value"), 20.0);
    EXPECT_EQ(Number(*a, "IsChecked"), 0.0);
    EXPECT_EQ(Number(*b, "IsChecked"), 1.0);

    // A click on the checked radio changes nothing.
    b->m_dwPendingFlags = 0;
    Click(b);
    EXPECT_EQ(Checked(b), 1);
    EXPECT_EQ(b->m_dwPendingFlags, 0u);

    // "SetChecked" 1 on another moves the check; 0 on the checked one empties the cell.
    Exec(*c, "SetChecked", 1);
    EXPECT_EQ(Checked(b), 0);
    EXPECT_EQ(Number(*a, "Value"), 30.0);
    Exec(*c, "SetChecked", 0);
    EXPECT_EQ(Checked(c), 0);
    EXPECT_EQ(*a->m_pCell, nullptr);
    EXPECT_EQ(Number(*b, "Value"), -1.0);
    EXPECT_EQ(Checked(other), 0);
}

TEST_F(RadioSetTest, ALaterCheckedRadioClaimsTheCell)
{
    CZVDPlayMButtonRadio* a = Add("a", 1, 1);
    CZVDPlayMButtonRadio* b = Add("b", 2);
    CZVDPlayMButtonRadio* c = Add("c", 3, 1);
    EXPECT_EQ(*a->m_pCell, c);
    EXPECT_EQ(Number(*b, "Value"), 3.0);
    // Clicks on others uncheck the current one only; the first stays checked until a script
    // unchecks it, which empties the cell whoever held it.
    Click(b);
    EXPECT_EQ(Checked(c), 0);
    EXPECT_EQ(Checked(a), 1);
    EXPECT_EQ(Checked(b), 1);
    Exec(*a, "SetChecked", 0);
    EXPECT_EQ(Checked(a), 0);
    EXPECT_EQ(Checked(b), 1);
    EXPECT_EQ(Number(*c, "Value"), -1.0);

    // A state besides 0 and 1 on the current radio: a click makes it 1 and keeps it current.
    // The cell was empty, so b stays checked.
    Exec(*c, "SetChecked", 2);
    EXPECT_EQ(*a->m_pCell, c);
    EXPECT_EQ(Checked(b), 1);
    Click(c);
    EXPECT_EQ(Checked(c), 1);
    EXPECT_EQ(*a->m_pCell, c);
    Exec(*c, "SetChecked", 5);
    Exec(*c, "SetChecked", 1);
    EXPECT_EQ(Checked(c), 1);
    EXPECT_EQ(*a->m_pCell, c);
}

TEST_F(RadioSetTest, SetCellSharesAnotherCellAndInitTwiceKeepsOne)
{
    CZVDPlayMButtonRadio* a = Add("a", 1, 1);
    CZVDPlayMButtonRadio* b = Add("b", 2);
    ZVDRadioCell quiz = nullptr;
    a->SetCell(&quiz);
    b->SetCell(&quiz);
    EXPECT_FALSE(a->m_bOwnsCell);
    EXPECT_EQ(a->FindGroupCell(FALSE), &quiz);
    Click(b);
    EXPECT_EQ(quiz, b);
    EXPECT_EQ(Checked(a), 1);  // the quiz's cell never held a
    // Unchecking a empties the cell though it held b; b is then no longer reached.
    Exec(*a, "SetChecked", 0);
    EXPECT_EQ(quiz, nullptr);
    Exec(*a, "SetChecked", 1);
    EXPECT_EQ(quiz, a);
    EXPECT_EQ(Checked(b), 1);
    Click(b);  // already checked: nothing changes
    EXPECT_EQ(quiz, a);
    // Back to cells of their own before the quiz's cell goes.
    a->SetCell(nullptr);
    b->SetCell(nullptr);

    // A second Init keeps the radio's own cell (nothing leaks, nothing dangles).
    CZVDPlayMButtonRadio* c = Add("c", 3, 0, 8);
    ZVDRadioCell* cell = c->m_pCell;
    EXPECT_TRUE(c->m_bOwnsCell);
    EXPECT_TRUE(c->Init(&ctrl));
    EXPECT_EQ(c->m_pCell, cell);
    EXPECT_TRUE(c->m_bOwnsCell);
}

// ---------------------------------------------------------------------------------------
// A page played by a real control.

class CheckRadioPageTest : public pagestest::PagesTest {
protected:
    void SetUp() override
    {
        PagesTest::SetUp();
        ZVDRegisterCheckRadioTypes();
        ZVDRegisterGroupTypes();
    }
    void TearDown() override
    {
        PagesTest::TearDown();
        SceneGroupLink() = tagSceneGroupLink();
        ZVDRegisterCreateFunction("Zaventa.CheckButton", nullptr);
        ZVDRegisterCreateFunction("Zaventa.RadioButton", nullptr);
    }
};

bool RunChunk(pagestest::PagesCtrl* c, const char* chunk) { return lua_dostring(c->Lua(), chunk) == LUA40_OK; }

std::string ButtonObj(const char* stamp, const std::string& name, int left, int top, const std::string& children)
{
    return std::string("<ZaventaObj Stamp=\"") + stamp + "\" name=\"" + name + "\"><Location Left=\"" +
           std::to_string(left) + "\" Top=\"" + std::to_string(top) + "\" Right=\"" + std::to_string(left + 100) +
           "\" Bottom=\"" + std::to_string(top + 30) + "\"/>" + children + "</ZaventaObj>";
}

TEST_F(CheckRadioPageTest, GroupedRadiosAndACheckButtonPlayOnAPage)
{
    // Three radios of group 2 at y = 100, 150, 200 (the first checked), a check button below.
    std::string objects;
    for (int i = 1; i <= 3; ++i)
        objects += ButtonObj("Zaventa.RadioButton", "r" + std::to_string(i), 100, 50 + 50 * i,
                             "<Text>选项</Text><Group>2</Group><Value>" + std::to_string(i) + "</Value>" +
                                 (i == 1 ? "<Checked>1</Checked>" : ""));
    objects += ButtonObj("Zaventa.CheckButton", "c", 100, 300, "<Text>同意</Text>");
    pagestest::PagesCtrl* ctrl = NewControl();
    pagestest::TempFolder dir;
    Open(ctrl, dir.WriteWork("w.xzv", pagestest::WorkXml({{"P", pagestest::SolidBackground(0x20, 0x40, 0x60),
                                                           objects}})));
    Steps(3);
    ASSERT_STREQ(ctrl->CurrentPage(), "P");
    CZVDPlaySceneDoc* page = ctrl->GetCurrentSceneDoc();
    ASSERT_NE(page, nullptr);
    auto* group = dynamic_cast<CZVDPlayMGroup*>(page->FindObject("组对象2"));
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->GetMembers().GetCount(), 3);
    auto* r1 = dynamic_cast<CZVDPlayMButtonRadio*>(page->FindObject("r1"));
    auto* r2 = dynamic_cast<CZVDPlayMButtonRadio*>(page->FindObject("r2"));
    auto* r3 = dynamic_cast<CZVDPlayMButtonRadio*>(page->FindObject("r3"));
    auto* c = dynamic_cast<CZVDPlayMButtonCheck*>(page->FindObject("c"));
    ASSERT_TRUE(r1 && r2 && r3 && c);
    EXPECT_EQ(r2->m_pCell, r1->m_pCell);
    EXPECT_EQ(r3->m_pCell, r1->m_pCell);

    // Icons in the frame: r1's dot (icon at 100, 107 + 50 per radio), r2's empty circle.
    EXPECT_EQ(BackPixel(ctrl, 105, 112), kBlack);
    EXPECT_EQ(BackPixel(ctrl, 105, 162), kWhite);
    EXPECT_EQ(BackPixel(ctrl, 103, 313), kWhite);  // the check button's empty box

    ASSERT_TRUE(RunChunk(ctrl, "v = GetObjProp(\"r3\", \"Value\")"));
    EXPECT_EQ(ctrl->LuaGlobal("v"), "1");

    // The mouse checks r2 and toggles the check button.
    HWND hwnd = nullptr;
    ASSERT_EQ(ctrl->GetWindow(&hwnd), S_OK);
    for (int y : {165, 315}) {
        SendMessage(hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(150, y));
        SendMessage(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(150, y));
        SendMessage(hwnd, WM_LBUTTONUP, 0, MAKELPARAM(150, y));
    }
    Steps(2);
    EXPECT_EQ(BackPixel(ctrl, 105, 112), kWhite);
    EXPECT_EQ(BackPixel(ctrl, 105, 162), kBlack);
    EXPECT_EQ(BackPixel(ctrl, 103, 313), kBlack);
    ASSERT_TRUE(RunChunk(ctrl, "v = GetObjProp(\"r1\", \"Value\"); k = GetObjProp(\"c\", \"IsChecked\")"));
    EXPECT_EQ(ctrl->LuaGlobal("v"), "2");
    EXPECT_EQ(ctrl->LuaGlobal("k"), "1");

    // Scripts: "SetChecked" 0 on the checked radio empties the set.
    ASSERT_TRUE(RunChunk(ctrl, "ExecObjMethod(\"r2\", \"SetChecked\", 0); v = GetObjProp(\"r3\", \"Value\")"));
    EXPECT_EQ(ctrl->LuaGlobal("v"), "-1");
    ASSERT_TRUE(RunChunk(ctrl, "ExecObjMethod(\"c\", \"SetText\", \"好\"); t = GetObjProp(\"c\", \"Text\")"));
    EXPECT_EQ(ctrl->LuaGlobal("t"), "好");
}

}  // namespace test_objects_general_checkradio
