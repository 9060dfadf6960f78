// Quizzes: the scoring of multiple-choice answers and fill-in answer lines (Chinese answers
// whose trail bytes look like separators included); the data's defaults, rows and keys; a
// page whose three quizzes load their children, relay the mouse and actions to them, keep
// their radios apart from the page's, and score through the script property.
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "docmodel/ObjTypeRegistry.h"
#include "objects/general/checkradio/ZVDButtonCheckRadio.h"
#include "objects/general/checkradio/ZVDPlayMButtonCheckRadio.h"
#include "objects/general/edit/ZVDEdit.h"
#include "objects/general/edit/ZVDPlayMEdit.h"
#include "objects/general/group/ZVDPlayMGroup.h"
#include "objects/general/quiz/QuizScoring.h"
#include "objects/general/quiz/ZVDPlayMQuiz.h"
#include "objects/general/quiz/ZVDQuiz.h"
#include "platform/text/codepage.h"
#include "tests/docmodel/xml_fixture.h"
#include "tests/player/pages_fixture.h"

namespace test_objects_general_quiz {

std::vector<CString> Texts(std::initializer_list<const char*> texts)
{
    return std::vector<CString>(texts.begin(), texts.end());
}

TEST(QuizScoring, MultipleChoice)
{
    const struct {
        const char* answer;
        std::vector<int> shown;
        int perItem;
        double score;
    } rows[] = {
        {"1;3", {1, 0, 1}, 0, 10},
        {"1;3", {1, 0, 0}, 0, 0},
        {"1;3", {1, 0, 0}, 1, 10.0 * 2 / 3},
        {"1, 3", {1, 0, 1}, 0, 10},
        {"3;3;1", {1, 0, 1}, 0, 10},        // order and repetitions do not matter
        {"0,abc,2", {0, 1, 0}, 0, 10},      // zeros and unreadable pieces are skipped
        {"2 4", {0, 1, 0, 1}, 0, 10},
        {"", {0, 0}, 0, 10},                // nothing to check and nothing checked
        {"", {}, 0, 10},                    // no check buttons
        {"", {}, 1, 10},
        {"7", {0, 0}, 1, 10},               // a number past the buttons asks for nothing
        {"1", {2, 0}, 0, 0},                // a state set to 2 is never right
        {"2", {2, 1}, 1, 5},
    };
    for (const auto& row : rows)
        EXPECT_DOUBLE_EQ(quiz::ScoreChoiceN(10, row.answer, row.perItem, row.shown), row.score)
            << row.answer << " per item " << row.perItem;
    EXPECT_EQ(quiz::ParseChoiceNumbers("3;x;-2,,5 1"), (std::vector<long>{3, -2, 5, 1}));
}

TEST(QuizScoring, FillIn)
{
    const struct {
        std::vector<const char*> lines;
        std::vector<const char*> texts;
        int perItem;
        double score;
    } rows[] = {
        {{"1=a||b"}, {"a|b"}, 0, 10},
        {{"1=a||b"}, {"a"}, 0, 0},
        {{"1=a//b"}, {"a/b"}, 0, 10},
        {{"1=a/b"}, {"b"}, 0, 10},
        {{"1=a/b"}, {"a/b"}, 0, 0},
        {{"1= a / b "}, {"b"}, 0, 10},                        // entries and alternatives trimmed
        {{"1=AB"}, {"ab"}, 0, 0},                             // case counts
        {{"1=a b"}, {"ab"}, 0, 0},                            // inner spaces count
        {{"1|2=北京/Beijing|上海"}, {"Beijing", "北京"}, 1, 5},  // each entry used once
        {{"1|2=北京/Beijing|上海"}, {"北京", "上海"}, 0, 10},
        {{"2|1=北京|上海"}, {"上海", "北京"}, 0, 10},
        {{"1=亅|晐"}, {"亅"}, 0, 10},                         // trail byte 0x7C is no separator
        {{"1|2=亅|晐"}, {"晐", "亅"}, 0, 10},
        {{"1=亅/晐"}, {"晐"}, 0, 10},
        {{"1=晐晐"}, {"晐"}, 0, 0},
        {{}, {"x"}, 0, 10},                                  // no lines: full score
        {{}, {}, 1, 10},
        {{"北京"}, {"北京"}, 0, 10},                          // no "=": no blank
        {{"0=a"}, {"a"}, 1, 0},                              // blank 0 cannot be right
        {{"3=a"}, {"a"}, 0, 0},                              // past the edit boxes: wrong
        {{"1x|2=a|b"}, {"a", "b"}, 1, 10},                   // the list ends at "x"
        {{"1=a", "2=b"}, {"a", "c"}, 1, 5},
        {{"1=a", "2=b"}, {"a", "c"}, 0, 0},
    };
    for (const auto& row : rows) {
        CStringArray lines;
        for (const char* l : row.lines) lines.Add(l);
        std::vector<CString> texts(row.texts.begin(), row.texts.end());
        EXPECT_DOUBLE_EQ(quiz::ScoreFillIn(10, lines, row.perItem, texts), row.score)
            << (row.lines.empty() ? "" : row.lines[0]) << " per item " << row.perItem;
    }
    CStringArray three;
    three.Add("1|2|3=a|b|c");
    EXPECT_DOUBLE_EQ(quiz::ScoreFillIn(10, three, 1, Texts({"a", "x", "c"})), 10.0 * 2 / 3);
    EXPECT_EQ(quiz::FindAnswer(Texts({"x", "y/亅", "亅"}), "亅"), 1);
    EXPECT_EQ(quiz::FindAnswer(Texts({"x"}), "y"), -1);
}

TEST(QuizData, DefaultsRowsAndKeys)
{
    CZVDQChoice1 one;
    CZVDQChoiceN many;
    CZVDQFillIn fill;
    EXPECT_STREQ(one.name, "单选题");
    EXPECT_STREQ(many.name, "多选题");
    EXPECT_STREQ(fill.name, "填空题");
    EXPECT_EQ(one.Value, 10);
    EXPECT_EQ(one.Answer, 0);
    EXPECT_EQ(many.PerItemValue, 0);
    EXPECT_EQ(fill.IsPerItemValue, 0);

    ZVDActionRow* actions = nullptr;
    ZVDPropertyRow* properties = nullptr;
    int na = -1, np = -1;
    ASSERT_TRUE(fill.GetActionTable(&actions, &na));
    ASSERT_TRUE(fill.GetPropertyTable(&properties, &np));
    EXPECT_EQ(na, ZVD_COMMON_ACTION_COUNT);
    ASSERT_EQ(np, ZVD_COMMON_PROPERTY_COUNT + 1);
    EXPECT_STREQ(properties[ZVD_COMMON_PROPERTY_COUNT].Name, "GetValue");
    EXPECT_STREQ(properties[ZVD_COMMON_PROPERTY_COUNT].Caption, "取得当前分值");
    std::free(actions);
    std::free(properties);

    // Each kind round-trips its keys with its type stamp.
    one.Value = 5;
    one.Answer = 2;
    many.Answer = "1;3";
    many.PerItemValue = 1;
    fill.AnswerString.Add("1|2=北京/Beijing|上海");
    fill.AnswerString.Add("3=亅");
    fill.IsPerItemValue = 1;
    const struct {
        CZVDObjData* data;
        const char* stamp;
        const char* clsid;
    } kinds[] = {{&one, "Zaventa.QChoice1", "{D627023C-A8C7-11D6-85D4-00AA006CBFCC}"},
                 {&many, "Zaventa.QChoiceN", "{D627023D-A8C7-11D6-85D4-00AA006CBFCC}"},
                 {&fill, "Zaventa.QFillIn", "{D627023B-A8C7-11D6-85D4-00AA006CBFCC}"}};
    ZVDRegisterQuizTypes();
    for (const auto& k : kinds) {
        IXMLDOMDocumentPtr doc = xmltest::Parse("<ZaventaObj/>");
        IXMLDOMElementPtr root = xmltest::Root(doc);
        ASSERT_TRUE(k.data->SaveXML(root));
        EXPECT_EQ(xmltest::Attr(root, "Stamp"), k.stamp);
        EXPECT_EQ(xmltest::Attr(root, "CLSID"), k.clsid);
        std::unique_ptr<CZVDObjData> back(CreateObjectByStamp(k.stamp));
        ASSERT_TRUE(back && back->LoadXML(root)) << k.stamp;
        IXMLDOMDocumentPtr again = xmltest::Parse("<ZaventaObj/>");
        ASSERT_TRUE(back->SaveXML(xmltest::Root(again)));
        EXPECT_EQ(xmltest::Xml(xmltest::Root(again)), xmltest::Xml(root)) << k.stamp;
    }
    std::unique_ptr<CZVDObjData> filled(CreateObjectByStamp("zaventa.qfillin"));
    IXMLDOMDocumentPtr doc = xmltest::Parse("<ZaventaObj/>");
    ASSERT_TRUE(fill.SaveXML(xmltest::Root(doc)));
    ASSERT_TRUE(filled->LoadXML(xmltest::Root(doc)));
    auto* f = dynamic_cast<CZVDQFillIn*>(filled.get());
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(f->AnswerString.GetSize(), 2);
    EXPECT_STREQ(f->AnswerString[0], "1|2=北京/Beijing|上海");
    EXPECT_STREQ(f->AnswerString[1], "3=亅");
    EXPECT_EQ(f->IsPerItemValue, 1);
    // A missing key keeps its default.
    IXMLDOMDocumentPtr sparse = xmltest::Parse("<ZaventaObj><Answer>3</Answer></ZaventaObj>");
    CZVDQChoice1 s;
    ASSERT_TRUE(s.LoadXML(xmltest::Root(sparse)));
    EXPECT_EQ(s.Answer, 3);
    EXPECT_EQ(s.Value, 10);
    for (const auto& k : kinds) ZVDRegisterCreateFunction(k.stamp, nullptr);
}

// ---------------------------------------------------------------------------------------
// A page played by a real control.

class QuizPageTest : public pagestest::PagesTest {
protected:
    void SetUp() override
    {
        PagesTest::SetUp();
        ZVDRegisterQuizTypes();
        ZVDRegisterCheckRadioTypes();
        ZVDRegisterEditTypes();
        ZVDRegisterGroupTypes();
    }
    void TearDown() override
    {
        PagesTest::TearDown();
        SceneGroupLink() = tagSceneGroupLink();
        for (const char* stamp : {"Zaventa.QChoice1", "Zaventa.QChoiceN", "Zaventa.QFillIn", "Zaventa.CheckButton",
                                  "Zaventa.RadioButton", "Zaventa.Edit"})
            ZVDRegisterCreateFunction(stamp, nullptr);
    }

    double Score(pagestest::PagesCtrl* c, const char* quiz)
    {
        const std::string chunk = std::string("v = GetObjProp(\"") + quiz + "\", \"GetValue\")";
        EXPECT_EQ(lua_dostring(c->Lua(), chunk.c_str()), LUA40_OK);
        return std::atof(c->LuaGlobal("v").c_str());
    }
    static void Click(HWND hwnd, int x, int y)
    {
        SendMessage(hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(x, y));
        SendMessage(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
        SendMessage(hwnd, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
    }
};

std::string Obj(const char* stamp, const std::string& name, int left, int top, int right, int bottom,
                const std::string& inner)
{
    return std::string("<ZaventaObj Stamp=\"") + stamp + "\" name=\"" + name + "\"><Location Left=\"" +
           std::to_string(left) + "\" Top=\"" + std::to_string(top) + "\" Right=\"" + std::to_string(right) +
           "\" Bottom=\"" + std::to_string(bottom) + "\"/>" + inner + "</ZaventaObj>";
}

TEST_F(QuizPageTest, ThreeQuizzesLoadTheirChildrenAndScore)
{
    // A page radio of group 0, checked, loaded before the quizzes.
    std::string objects = Obj("Zaventa.RadioButton", "页面单选", 500, 50, 600, 80, "<Checked>1</Checked><Value>7</Value>");
    // Single choice at y 50..200: an edit box first, then three radios (the second saved
    // checked), and a child of a type nobody registered.
    objects += Obj("Zaventa.QChoice1", "单选题", 50, 50, 300, 200,
                   "<Answer>2</Answer><Value>4</Value>" +
                       Obj("Zaventa.Edit", "说明", 50, 50, 300, 70, "<Text>选一个</Text>") +
                       Obj("Zaventa.RadioButton", "甲", 50, 80, 300, 110, "<Text>甲</Text>") +
                       Obj("Zaventa.RadioButton", "乙", 50, 120, 300, 150, "<Text>乙</Text><Checked>1</Checked>") +
                       Obj("Zaventa.Nothing", "无", 50, 150, 300, 160, "") +
                       Obj("Zaventa.RadioButton", "丙", 50, 160, 300, 190, "<Text>丙</Text>"));
    // Multiple choice at y 250..370: three check buttons, answer 1 and 3.
    objects += Obj("Zaventa.QChoiceN", "多选题", 50, 250, 300, 370,
                   "<Answer>1;3</Answer><PerItemValue>1</PerItemValue><Value>9</Value>" +
                       Obj("Zaventa.CheckButton", "一", 50, 250, 300, 280, "<Text>一</Text>") +
                       Obj("Zaventa.CheckButton", "二", 50, 290, 300, 320, "<Text>二</Text>") +
                       Obj("Zaventa.CheckButton", "三", 50, 330, 300, 360, "<Text>三</Text>"));
    // Fill-in at y 400..500: two edit boxes.
    objects += Obj("Zaventa.QFillIn", "填空题", 50, 400, 300, 500,
                   "<AnswerString><ELEMENT0>1|2=北京/Beijing|上海</ELEMENT0></AnswerString>" +
                       Obj("Zaventa.Edit", "空一", 50, 400, 300, 430, "<RuntimeEditable>1</RuntimeEditable>") +
                       Obj("Zaventa.Edit", "空二", 50, 450, 300, 480, "<RuntimeEditable>1</RuntimeEditable>"));
    pagestest::PagesCtrl* ctrl = NewControl();
    pagestest::TempFolder dir;
    Open(ctrl, text::Utf8ToGbk(dir.WriteWork(u8"测验.xzv", pagestest::WorkXml({{"测验", pagestest::SolidBackground(0x20, 0x40, 0x60),
                                                                 objects}}))));
    Steps(3);
    ASSERT_STREQ(ctrl->CurrentPage(), "测验");
    CZVDPlaySceneDoc* page = ctrl->GetCurrentSceneDoc();
    auto* one = dynamic_cast<CZVDPlayMQChoice1*>(page->FindObject("单选题"));
    auto* many = dynamic_cast<CZVDPlayMQChoiceN*>(page->FindObject("多选题"));
    auto* fill = dynamic_cast<CZVDPlayMQFillIn*>(page->FindObject("填空题"));
    auto* pageRadio = dynamic_cast<CZVDPlayMButtonRadio*>(page->FindObject("页面单选"));
    ASSERT_TRUE(one && many && fill && pageRadio);
    // The children live in their quizzes only; the unknown type is left out.
    EXPECT_EQ(page->GetObjectList().GetCount(), 4);
    EXPECT_EQ(page->FindObject("甲"), nullptr);
    ASSERT_EQ(one->GetChildren().GetCount(), 4);
    EXPECT_EQ(many->GetChildren().GetCount(), 3);
    EXPECT_EQ(fill->GetChildren().GetCount(), 2);
    std::vector<CZVDPlayMButtonRadio*> radios;
    for (POSITION pos = one->GetChildren().GetHeadPosition(); pos;)
        if (auto* r = dynamic_cast<CZVDPlayMButtonRadio*>(one->GetChildren().GetNext(pos))) radios.push_back(r);
    ASSERT_EQ(radios.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(radios[i]->GetRadioData()->Value, i + 1);  // numbered from 1, the edit box not counted
        EXPECT_EQ(radios[i]->GetRadioData()->ObjectGroup, 1);
        EXPECT_EQ(radios[i]->m_pCell, &one->m_pCurrentRadio);
    }
    // The radio saved checked holds the quiz's cell; the page's radio keeps its own.
    EXPECT_EQ(one->m_pCurrentRadio, radios[1]);
    ASSERT_NE(pageRadio->m_pCell, nullptr);
    EXPECT_EQ(*pageRadio->m_pCell, pageRadio);

    // Right, wrong and empty answers through the script property.
    EXPECT_EQ(Score(ctrl, "单选题"), 4);
    EXPECT_EQ(Score(ctrl, "多选题"), 9.0 * 1 / 3);  // only the second is right (unchecked)
    EXPECT_EQ(Score(ctrl, "填空题"), 0);

    HWND hwnd = nullptr;
    ASSERT_EQ(ctrl->GetWindow(&hwnd), S_OK);
    Click(hwnd, 100, 175);  // 丙
    Click(hwnd, 100, 265);  // 一
    Click(hwnd, 100, 345);  // 三
    Steps(2);
    EXPECT_EQ(one->m_pCurrentRadio, radios[2]);
    EXPECT_EQ(radios[1]->GetRadioData()->Checked, 0);
    EXPECT_EQ(Score(ctrl, "单选题"), 0);
    EXPECT_EQ(Score(ctrl, "多选题"), 9);
    Click(hwnd, 100, 305);  // 二: one wrong of three
    Steps(1);
    EXPECT_DOUBLE_EQ(Score(ctrl, "多选题"), 9.0 * 2 / 3);
    Click(hwnd, 100, 135);  // 乙 again
    Steps(1);
    EXPECT_EQ(Score(ctrl, "单选题"), 4);
    // The page's radio set is untouched by the quiz's clicks, and the other way round.
    EXPECT_EQ(*pageRadio->m_pCell, pageRadio);
    EXPECT_EQ(pageRadio->GetRadioData()->Checked, 1);

    // Fill-in: texts trimmed, Chinese compared byte for byte.
    std::vector<CZVDPlayMEdit*> blanks;
    for (POSITION pos = fill->GetChildren().GetHeadPosition(); pos;)
        blanks.push_back(dynamic_cast<CZVDPlayMEdit*>(fill->GetChildren().GetNext(pos)));
    ASSERT_TRUE(blanks[0] && blanks[1]);
    blanks[0]->GetEditData()->Text = "  Beijing ";
    blanks[1]->GetEditData()->Text = "上海\t";
    EXPECT_EQ(Score(ctrl, "填空题"), 10);
    EXPECT_STREQ(blanks[0]->GetEditData()->Text, "Beijing");
    blanks[1]->GetEditData()->Text = "北京";
    EXPECT_EQ(Score(ctrl, "填空题"), 0);
    // A click on an edit box in the quiz gives it the keyboard.
    POINT at{100, 415};
    EXPECT_EQ(fill->GetTextHost(&at), &blanks[0]->m_textHost);
    at = POINT{100, 440};
    EXPECT_EQ(fill->GetTextHost(&at), nullptr);

    // "Hide" reaches the children; the quiz itself stays hit-testable.
    ASSERT_EQ(lua_dostring(ctrl->Lua(), "ExecObjMethod(\"多选题\", \"Hide\")"), LUA40_OK);
    Steps(1);
    for (POSITION pos = many->GetChildren().GetHeadPosition(); pos;)
        EXPECT_FALSE(static_cast<CZVDPlayMObject*>(many->GetChildren().GetNext(pos))->m_bVisible);
    EXPECT_TRUE(many->HitTest(100, 265));
    EXPECT_EQ(BackPixel(ctrl, 53, 265), 0x204060u);  // the box icon is gone
}

}  // namespace test_objects_general_quiz
