// The converter's object classes: old records written by the tests are read through the
// page reader and written as "ZaventaObj" elements; the player's class of the same type
// loads each element and writes its own keys back the same, in the same order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "converter/MaterialBase.h"
#include "converter/ZVDSceneDocument.h"
#include "converter/objects/ObjectClasses.h"
#include "converter_fixture.h"
#include "docmodel/ObjTypeRegistry.h"
#include "objects/general/animpic/ZVDAnimate.h"
#include "objects/general/button/ZVDButton.h"
#include "objects/general/checkradio/ZVDButtonCheckRadio.h"
#include "objects/general/drawboard/ZVDDrawPanel.h"
#include "objects/general/edit/ZVDEdit.h"
#include "objects/general/flash/ZVDFlash.h"
#include "objects/general/frameanim/ZVDCarton.h"
#include "objects/general/hotspot/ZVDHotspot.h"
#include "objects/general/image/ZVDImage.h"
#include "objects/general/label/ZVDLabel.h"
#include "objects/general/metafile/ZVDMetaFile.h"
#include "objects/general/movie/ZVDMovie.h"
#include "objects/general/ole/ZVDOleObj.h"
#include "objects/general/richtext/ZVDRTFEdit.h"
#include "objects/general/scrollbar/ZVDScrollBar.h"
#include "objects/general/sound/ZVDSound.h"
#include "objects/general/text3d/ZVD3DText.h"
#include "objects/general/timer/ZVDTimer.h"
#include "objects/math/funcgraph/FuncGraphType.h"
#include "objects/math/shapes/MathShapeTypes.h"
#include "player/ZVDAniPath.h"
#include "old_objects.h"
#include "old_work_builder.h"
#include "platform/storage/docfile.h"
#include "platform/storage/oleconv.h"
#include "platform/text/codepage.h"
#include "tests/docmodel/xml_fixture.h"

namespace test_converter_objects {

using xmltest::Parse;
using xmltest::Root;
using xmltest::Xml;
using oldwork::AnimationBody;
using oldwork::ButtonBody;
using oldwork::CartonBody;
using oldwork::ChoiceBody;
using oldwork::EditBody;
using oldwork::ImageBody;
using oldwork::LabelBody;
using oldwork::OldObject;
using oldwork::RichTextBody;
using oldwork::ScrollBarBody;
using oldwork::Text3DBody;
using oldwork::WriteCharFormat;
using oldwork::WriteLogFont;

// Feeds a byte vector to a loading CArchive. The vector is held by reference, so it must outlive
// the file object. Past the last byte, Read returns fewer bytes than asked, which is how a record
// cut short shows up to the archive.
class BytesFile : public CFile {
public:
    explicit BytesFile(const std::vector<BYTE>& bytes) : bytes_(bytes) {}
    UINT Read(void* buffer, UINT count) override
    {
        // pos_ grows only by what was copied, so it never passes the size and the subtraction
        // cannot wrap. With 10 bytes held and 8 already read, a request for 4 copies 2 and returns
        // 2.
        size_t n = std::min<size_t>(count, bytes_.size() - pos_);
        // At the end n is 0 and the copy is skipped, because data() of an empty vector may be
        // null.
        if (n) std::memcpy(buffer, bytes_.data() + pos_, n);
        pos_ += n;
        return static_cast<UINT>(n);
    }
    // Writes are dropped, as the bytes belong to the caller and are const.
    void Write(const void*, UINT) override {}
    ULONGLONG GetPosition() const override { return pos_; }
    ULONGLONG GetLength() const override { return bytes_.size(); }

private:
    const std::vector<BYTE>& bytes_;
    size_t pos_ = 0;
};

// One page of the objects read by the page reader; true when the whole page was read.
struct ReadPage {
    // Filled by the constructor. If reading breaks off, it keeps the objects that were finished,
    // so tests look at complete before they index into the page.
    conv::CZVDSceneDocument doc;
    bool complete = false;
    explicit ReadPage(const std::vector<oldwork::Object>& objects)
    {
        oldwork::Page p;
        p.name = "页面";
        p.objects = objects;
        // The declaration order matters: the archive refers to the file and the file to the bytes,
        // and locals are destroyed in reverse, so each outlives what uses it.
        std::vector<BYTE> bytes = oldwork::PageBytes(p);
        BytesFile f(bytes);
        CArchive ar(&f, CArchive::load);
        // Only CException counts as a damaged page and leaves complete false. Any other exception
        // leaves the constructor and fails the test.
        try {
            doc.Serialize(ar);
            complete = true;
        } catch (const CException&) {
        }
    }
    // The bounds-checked at() throws for an index past the objects read, instead of handing out a
    // bad reference.
    conv::CZVDObjData& operator[](size_t i) { return *doc.m_objects.at(i); }
};

// Result of one save: the element written to and the document it belongs to, returned together so
// a test can go on querying after Save has returned.
struct Saved {
    IXMLDOMDocumentPtr doc;
    IXMLDOMElementPtr element;
};

// Writes the object into a fresh, empty ZaventaObj root, so whatever a test finds there was put
// there by SaveXML. The check is EXPECT_TRUE because gtest's ASSERT macros cannot be used in a
// function that returns a value.
Saved Save(conv::CZVDObjData& obj)
{
    Saved s{Parse("<ZaventaObj/>"), nullptr};
    s.element = Root(s.doc);
    EXPECT_TRUE(obj.SaveXML(s.element));
    return s;
}

// A value by a path of child names, the last one "@name" for an attribute.
std::string Get(IXMLDOMElement* element, const std::string& path)
{
    // Goes down one child per path part. For "ExitEffectParam/Speed" the first pass finds the
    // slash at 15 and selects ExitEffectParam, then start becomes 16, and the second pass finds no
    // slash and returns the text of Speed.
    IXMLDOMElementPtr e(element);
    size_t start = 0;
    while (e) {
        size_t slash = path.find('/', start);
        std::string part = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        // An attribute ends the walk, whatever follows it in the path. It is read from the element
        // reached so far, so "@Stamp" alone reads from the starting element.
        if (part[0] == '@') return xmltest::Attr(e, part.c_str() + 1);
        e = e->selectSingleNode(_bstr_t(part.c_str()));
        if (slash == std::string::npos) return e ? std::string(static_cast<const char*>(e->Gettext())) : "<none>";
        start = slash + 1;
    }
    // Reached when a part before the last one is missing: e becomes null and the loop stops.
    return "<none>";
}

// Names come in document order with repeats kept, so comparing the lists also catches a moved or
// doubled key.
std::vector<std::string> ChildNames(IXMLDOMElement* element)
{
    std::vector<std::string> names;
    for (IXMLDOMNodePtr c = element->GetfirstChild(); c; c = c->GetnextSibling())
        names.push_back(static_cast<const char*>(c->GetnodeName()));
    return names;
}

// The converter's children from the first class key on: the class keys in order.
std::vector<std::string> ClassKeys(IXMLDOMElement* element, const char* first)
{
    std::vector<std::string> names = ChildNames(element);
    // If the first key is missing, find returns end() and the result is empty. ExpectPlayerAgrees
    // asserts against that, since otherwise it would compare nothing and pass.
    auto it = std::find(names.begin(), names.end(), first);
    return std::vector<std::string>(it, names.end());
}

// The player's class loads the element and writes back every class key the same, in the
// converter's order; the text keys the player's header writes may come first, and the keys
// in "unkept" the player's class has no place for.
template <class PlayerClass>
void ExpectPlayerAgrees(IXMLDOMElement* converted, const char* firstKey, bool sameStamp = true,
                        std::vector<std::string> unkept = {})
{
    // A failed ASSERT in here leaves only this helper; the calling test carries on with its next
    // line.
    PlayerClass data;
    ASSERT_TRUE(data.LoadXML(converted));
    Saved back{Parse("<ZaventaObj/>"), nullptr};
    back.element = Root(back.doc);
    ASSERT_TRUE(data.SaveXML(back.element));
    // Turned off where one player class serves several stamps, as CZVDAnimate does for Flic and
    // Gif.
    if (sameStamp) {
        EXPECT_EQ(xmltest::Attr(back.element, "Stamp"), xmltest::Attr(converted, "Stamp"));
        EXPECT_EQ(xmltest::Attr(back.element, "CLSID"), xmltest::Attr(converted, "CLSID"));
    }
    std::vector<std::string> keys = ClassKeys(converted, firstKey);
    ASSERT_FALSE(keys.empty());
    auto isIn = [](const std::vector<std::string>& list, const std::string& name) {
        return std::find(list.begin(), list.end(), name) != list.end();
    };
    // These three are left out of the order check only. Their contents are still compared in the
    // loop below.
    const std::vector<std::string> headerText = {"Text", "LogFont", "TextColor"};
    // ordered holds the converter's keys without the header text and the unkept ones; playerOrder
    // holds the player's children that occur in ordered. Keys that only the player writes are
    // therefore ignored, while one it writes twice makes the lists differ.
    std::vector<std::string> ordered, playerOrder;
    for (const std::string& key : keys)
        if (!isIn(headerText, key) && !isIn(unkept, key)) ordered.push_back(key);
    for (const std::string& name : ChildNames(back.element))
        if (isIn(ordered, name)) playerOrder.push_back(name);
    for (const std::string& key : keys) {
        if (isIn(unkept, key)) continue;
        // Taken by name from both sides, and the whole subtree is compared as XML, so nested
        // fields such as those of LogFont and attributes such as Red are covered too.
        IXMLDOMNodePtr mine = converted->selectSingleNode(_bstr_t(key.c_str()));
        IXMLDOMNodePtr theirs = back.element->selectSingleNode(_bstr_t(key.c_str()));
        // A dropped key is reported by name and the loop goes on, so one run lists every missing
        // key.
        if (!theirs) {
            ADD_FAILURE() << "the player drops " << key;
            continue;
        }
        EXPECT_EQ(Xml(theirs), Xml(mine)) << key;
    }
    EXPECT_EQ(playerOrder, ordered);
}

TEST(ConverterObjects, LabelReadsTrimmedTextItsPictureAndWritesThePlayersKeys)
{
    auto body = LabelBody;
    // The object's header list and the label's own picture both supply materials, which lets the
    // test see which of them ends up as entry 0.
    oldwork::Object withList = OldObject("CZVDLabel", body);
    withList.materials = {{2, "Image\\旧.bmp"}};
    ReadPage page({withList});
    ASSERT_TRUE(page.complete);
    auto& label = dynamic_cast<conv::CZVDLabel&>(page[0]);
    EXPECT_EQ(label.Text, CString("第一课"));
    // Size 1 shows that the picture did not get appended behind the header's entry.
    ASSERT_EQ(label.MaterialSource.GetSize(), 1);
    EXPECT_EQ(label.MaterialSource[0], CString("Image\\底图.bmp"));  // the picture replaces the list's entry 0

    Saved s = Save(label);
    EXPECT_EQ(Get(s.element, "@Stamp"), "Zaventa.Label");
    EXPECT_EQ(Get(s.element, "@CLSID"), "{D627020B-A8C7-11D6-85D4-00AA006CBFCC}");
    EXPECT_EQ(Get(s.element, "Text"), "第一课");
    EXPECT_EQ(Get(s.element, "LogFont/lfFaceName"), "楷体");
    EXPECT_EQ(Get(s.element, "TextColor/@Red"), "255");
    EXPECT_EQ(Get(s.element, "TextBkColor/@Blue"), "16");
    EXPECT_EQ(Get(s.element, "Format"), "37");
    EXPECT_EQ(Get(s.element, "ExitEffectParam/Speed"), "10");
    // LogFont, Text and TextColor stand in this list but are not compared for order against the
    // player, so the order check below effectively starts at TextBkColor.
    EXPECT_EQ(ClassKeys(s.element, "LogFont"),
              (std::vector<std::string>{"LogFont", "Text", "TextColor", "TextBkColor", "Align", "BackMode", "Format",
                                        "DrawMode", "HighLightColor", "EnterEffect", "EnterEffectParam", "ExitEffect",
                                        "ExitEffectParam"}));
    // The leading :: picks the player's class. The converter's class of the same name lives in
    // namespace conv.
    ExpectPlayerAgrees<::CZVDLabel>(s.element, "LogFont");
}

TEST(ConverterObjects, ObjectsBeforeVersionThreeHaveNoTextureKind)
{
    // Version 2: the texture name follows the colours at once and counts as a file path.
    auto label = [](CArchive& ar) {
        // The record carries no field tags, so each value must be written in the order and width
        // the reader takes it. The DWORD casts and the plain int literals are part of the format
        // here.
        ar << CString("");
        WriteLogFont(ar, -12, "宋体");
        // Two colours, then the texture name directly. A reader that expected a kind in between
        // would take the string's first bytes for it, and every later field would be shifted.
        ar << DWORD(0) << DWORD(0xFFFFFF) << CString("a.bmp");
        ar << DWORD(0) << 1 << DWORD(32) << DWORD(0) << DWORD(0) << 0 << 0;
        DWORD param[6] = {0, 0, 1, 0, 0, 1};
        ar.Write(param, sizeof param);
    };
    auto button = [](CArchive& ar) {
        WriteLogFont(ar, -11, "Arial");
        // A colour DWORD has red in its low byte, then green, then blue, so 0x00FF00 is pure green
        // and is checked below as Green 255. The radio button's 0x0000FF likewise comes out as Red
        // 255.
        ar << CString("开始") << CString("b.bmp") << DWORD(0x00FF00);
    };
    auto radio = [](CArchive& ar) {
        WriteCharFormat(ar, oldwork::kChoiceCharMask, 0, 200, 0);
        ar << CString("甲") << CString("c.bmp") << DWORD(0x0000FF);
    };
    // Three different classes share one page, so a record read too long or too short also spoils
    // the objects after it.
    ReadPage page(
        {OldObject("CZVDLabel", label, 2), OldObject("CZVDButton", button, 2), OldObject("CZVDButtonRadio", radio, 2)});
    ASSERT_TRUE(page.complete);
    ASSERT_EQ(page.doc.m_objects.size(), 3u);
    Saved l = Save(page[0]);
    EXPECT_EQ(Get(l.element, "MaterialSource/ELEMENT0"), "a.bmp");
    EXPECT_EQ(Get(l.element, "Text"), "");
    Saved b = Save(page[1]);
    EXPECT_EQ(Get(b.element, "MaterialSource/ELEMENT0"), "b.bmp");
    EXPECT_EQ(Get(b.element, "TextColor/@Green"), "255");
    Saved r = Save(page[2]);
    EXPECT_EQ(Get(r.element, "Text"), "甲");
    EXPECT_EQ(Get(r.element, "TextColor/@Red"), "255");
    // The version 2 record ends with the colour, so these four fields are not in it and are
    // written as zero.
    for (const char* key : {"Group", "Value", "Checked", "Style"}) EXPECT_EQ(Get(r.element, key), "0") << key;
    EXPECT_EQ(Get(r.element, "MaterialSource"), "<none>");  // a choice button's picture is not converted
}

TEST(ConverterObjects, ButtonsWriteThePlayersKeys)
{
    auto button = ButtonBody;
    auto check = ChoiceBody;
    ReadPage page(
        {OldObject("CZVDButton", button), OldObject("CZVDButtonCheck", check, 0), OldObject("CZVDButtonRadio", check)});
    ASSERT_TRUE(page.complete);
    Saved b = Save(page[0]);
    EXPECT_EQ(Get(b.element, "@Stamp"), "Zaventa.Button");
    EXPECT_EQ(Get(b.element, "Text"), "下一页");
    EXPECT_EQ(Get(b.element, "MaterialSource/ELEMENT0"), "OLEBase://*;Image\\按钮.bmp");
    ExpectPlayerAgrees<::CZVDButton>(b.element, "LogFont");

    // The check button reads all its fields whatever its version.
    Saved c = Save(page[1]);
    EXPECT_EQ(Get(c.element, "@Stamp"), "Zaventa.CheckButton");
    EXPECT_EQ(ClassKeys(c.element, "CharFormat"),
              (std::vector<std::string>{"CharFormat", "Text", "TextColor", "Group", "Value", "Checked", "Style"}));
    EXPECT_EQ(Get(c.element, "Group"), "3");
    EXPECT_EQ(Get(c.element, "Checked"), "1");
    EXPECT_EQ(Get(c.element, "Value"), "7");
    EXPECT_EQ(Get(c.element, "CharFormat/szFaceName"), "黑体");
    EXPECT_EQ(Get(c.element, "MaterialSource"), "<none>");
    // Value is written by the converter but has no place in the player's check button, so it is
    // excused here. The radio button below is checked with no exceptions and must keep it.
    ExpectPlayerAgrees<::CZVDButtonCheck>(c.element, "CharFormat", true, {"Value"});
    Saved r = Save(page[2]);
    EXPECT_EQ(Get(r.element, "@Stamp"), "Zaventa.RadioButton");
    EXPECT_EQ(Get(r.element, "Style"), "2");
    ExpectPlayerAgrees<::CZVDButtonRadio>(r.element, "CharFormat");

    // An object that was never read from a record shows the constructor's values. The height is in
    // twips, 20 to a point, so 240 is 12 points.
    conv::CZVDButtonCheck defaults;
    Saved d = Save(defaults);
    EXPECT_EQ(Get(d.element, "CharFormat/yHeight"), "240");
    EXPECT_EQ(Get(d.element, "CharFormat/bCharSet"), "134");
    EXPECT_EQ(Get(d.element, "CharFormat/szFaceName"), "宋体");
    EXPECT_EQ(Get(d.element, "Text"), "复选按钮");
}

TEST(ConverterObjects, ThreeDTextWritesFloatsAndTheBackgroundAsAColour)
{
    auto body = Text3DBody;
    ReadPage page({OldObject("CZVD3DText", body)});
    ASSERT_TRUE(page.complete);
    auto& text = dynamic_cast<conv::CZVD3DText&>(page[0]);
    EXPECT_EQ(text.Text, CString("立体字"));
    Saved s = Save(text);
    // The text is read into the member, as checked above, yet no Text element is written for this
    // class.
    EXPECT_EQ(Get(s.element, "Text"), "<none>");
    EXPECT_EQ(Get(s.element, "TextMode"), "0");
    EXPECT_EQ(Get(s.element, "Extent"), "0.5");
    EXPECT_EQ(Get(s.element, "InitRotation/@Z"), "30");
    // Numbers are compared as strings, so the format counts: a whole float keeps its trailing
    // point, "40.", while a half is "0.5".
    EXPECT_EQ(Get(s.element, "MatShininess"), "40.");
    EXPECT_EQ(Get(s.element, "Light0InitColor/@Green"), "0.5");
    EXPECT_EQ(Get(s.element, "Ambient/@Alpha"), "1");
    // Each channel of the background as its byte.
    EXPECT_EQ(Get(s.element, "BGColor/@Red"), "255");
    EXPECT_EQ(Get(s.element, "BGColor/@Green"), "0");
    EXPECT_EQ(Get(s.element, "BGColor/@Blue"), "128");
    EXPECT_EQ(Get(s.element, "BGColor/@Alpha"), "255");
    ExpectPlayerAgrees<::CZVD3DText>(s.element, "TextMode");

    conv::CZVD3DText defaults;
    Saved d = Save(defaults);
    // 0.2 held as a float is not exact; widened to double and printed with 15 significant digits
    // it gives this string. Holding the default as a double would change the output.
    EXPECT_EQ(Get(d.element, "Extent"), "0.200000002980232");
    EXPECT_EQ(Get(d.element, "MatShininess"), "80.");
    EXPECT_EQ(Get(d.element, "BGColor/@Blue"), "255");
}

TEST(ConverterObjects, EditAndRichTextBoxes)
{
    auto edit = EditBody;
    auto rtf = RichTextBody;
    ReadPage page({OldObject("CZVDEdit", edit), OldObject("CZVDRTFEdit", rtf)});
    ASSERT_TRUE(page.complete);
    Saved e = Save(page[0]);
    EXPECT_EQ(ClassKeys(e.element, "CharFormat"),
              (std::vector<std::string>{"CharFormat", "Text", "RuntimeEditable", "Transparent", "Style"}));
    EXPECT_EQ(Get(e.element, "Text"), "请输入");
    EXPECT_EQ(Get(e.element, "RuntimeEditable"), "1");
    ExpectPlayerAgrees<::CZVDEdit>(e.element, "CharFormat");

    auto& box = dynamic_cast<conv::CZVDRTFEdit&>(page[1]);
    // The document is kept as raw bytes in its stored form, not as a decoded CString.
    EXPECT_EQ(std::string(box.TextData.begin(), box.TextData.end()), "{\\rtf1 正文}");
    // None of the keys listed below carries the document's text. SaveEmbeddedMaterial stores it in
    // the library instead, as a later test shows.
    Saved r = Save(box);
    EXPECT_EQ(ClassKeys(r.element, "BackColor"),
              (std::vector<std::string>{"BackColor", "Style", "Transparent", "RuntimeEditable", "AutoHeight", "Scroll",
                                        "ScrollAtEnter", "LoopScroll", "ScrollTime"}));
    // This colour is one decimal number, not Red, Green and Blue attributes: 65280 is 0x00FF00,
    // full green. The default 16777215 further down is 0xFFFFFF, white.
    EXPECT_EQ(Get(r.element, "BackColor"), "65280");
    EXPECT_EQ(Get(r.element, "ScrollTime"), "9000");
    ExpectPlayerAgrees<::CZVDRTFEdit>(r.element, "BackColor");

    conv::CZVDRTFEdit defaults;
    Saved d = Save(defaults);
    EXPECT_EQ(Get(d.element, "BackColor"), "16777215");
    EXPECT_EQ(Get(d.element, "ScrollAtEnter"), "1");
    EXPECT_EQ(Get(d.element, "Transparent"), "1");
}

TEST(ConverterObjects, RichTextLongerThanItsStreamIsDamage)
{
    auto rtf = [](CArchive& ar) {
        // The last DWORD announces 1000000 bytes of text, but only three follow. The reader has to
        // notice that the data runs out and not deliver a partly filled object.
        ar << DWORD(0) << DWORD(0) << 0 << 0 << 0 << 1 << 0 << 1 << 0 << DWORD(0) << DWORD(1000000);
        ar.Write("abc", 3);
    };
    auto timer = [](CArchive& ar) { ar << DWORD(500) << DWORD(1); };
    // The timer comes first on purpose: it is intact and must survive the failure of the object
    // after it.
    ReadPage page({OldObject("CZVDTimer", timer), OldObject("CZVDRTFEdit", rtf)});
    EXPECT_FALSE(page.complete);
    ASSERT_EQ(page.doc.m_objects.size(), 1u);  // what was read before stays
    EXPECT_EQ(dynamic_cast<conv::CZVDTimer&>(page[0]).TriggerTime, 500u);
}

TEST_F(ConverterTest, RichTextDocumentsBecomeItemsOfTheNewLibrary)
{
    std::string libPath = Disk(u8"新库.zvb");
    CString itemA, itemB;
    {
        // The library path is handed over in GBK, converted from the UTF-8 path of the test disk.
        // The block makes sure this library object is gone before the same file is opened again.
        conv::CMaterialBase lib(CString(text::Utf8ToGbk(libPath).c_str()), 2, 0);
        conv::CZVDRTFEdit a, b, empty;
        a.TextData = {'A', 'B'};
        b.TextData = {'C'};
        // DefaultMtNum names the slot that gets the reference. With 2 the list must grow to three
        // entries, where 0 and 1 stay empty and entry 2 holds the item; a and empty keep the
        // default and end with one entry.
        b.DefaultMtNum = 2;
        ASSERT_TRUE(a.SaveEmbeddedMaterial(&lib));
        ASSERT_TRUE(b.SaveEmbeddedMaterial(&lib));
        EXPECT_TRUE(empty.SaveEmbeddedMaterial(&lib));  // nothing to store; the reference is still made
        // Without a library there is nowhere to store the document, and the call reports failure.
        EXPECT_FALSE(a.SaveEmbeddedMaterial(nullptr));
        ASSERT_EQ(a.MaterialSource.GetSize(), 1);
        ASSERT_EQ(b.MaterialSource.GetSize(), 3);
        EXPECT_EQ(b.MaterialSource[0], CString());
        EXPECT_EQ(empty.MaterialSource.GetSize(), 1);
        itemA = a.MaterialSource[0];
        itemB = b.MaterialSource[2];
        // The prefix is 12 characters long; the item's name in the library follows it.
        EXPECT_EQ(itemA.Left(12), CString("OLEBase://*;"));
        EXPECT_NE(itemA, itemB);
        EXPECT_TRUE(lib.Commit());
    }
    // A second conversion into the same library draws names already there: they are passed over.
    std::srand(1);
    conv::CZVDRTFEdit first;
    first.TextData = {'X'};
    {
        conv::CMaterialBase lib(CString(text::Utf8ToGbk(libPath).c_str()), 2, 0);
        ASSERT_TRUE(first.SaveEmbeddedMaterial(&lib));
        // Committed before the block ends, so that the next library object opened on this path
        // finds the item already there.
        lib.Commit();
    }
    // The same seed restarts rand() at the same sequence as for the first item. That forces the
    // name clash, so the different references at the end are not down to luck.
    std::srand(1);
    conv::CZVDRTFEdit again;
    again.TextData = {'Y'};
    {
        conv::CMaterialBase lib(CString(text::Utf8ToGbk(libPath).c_str()), 2, 0);
        ASSERT_TRUE(again.SaveEmbeddedMaterial(&lib));
        lib.Commit();
    }
    EXPECT_NE(first.MaterialSource[0], again.MaterialSource[0]);
}

TEST(ConverterObjects, ScrollBarAndTimer)
{
    auto bar = ScrollBarBody;
    // A timer record is two DWORDs, the first of them the trigger time that is checked below as
    // "2500".
    auto timer = [](CArchive& ar) { ar << DWORD(2500) << DWORD(1); };
    ReadPage page({OldObject("CZVDScrollBar", bar), OldObject("CZVDTimer", timer)});
    ASSERT_TRUE(page.complete);
    auto& scroll = dynamic_cast<conv::CZVDScrollBar&>(page[0]);
    EXPECT_EQ(scroll.BarInfo.cbSize, 40u);
    EXPECT_EQ(scroll.BarInfo.nMax, 50);
    EXPECT_EQ(scroll.SupportedEventMask, 0u);
    Saved s = Save(scroll);
    EXPECT_EQ(ClassKeys(s.element, "Style"), (std::vector<std::string>{"Style", "Delta", "Type"}));
    EXPECT_EQ(Get(s.element, "Delta"), "5");
    ExpectPlayerAgrees<::CZVDScrollBar>(s.element, "Style");
    Saved t = Save(page[1]);
    EXPECT_EQ(Get(t.element, "@Stamp"), "Zaventa.Timer");
    EXPECT_EQ(Get(t.element, "TriggerTime"), "2500");
    EXPECT_EQ(page[1].SupportedEventMask, 0xA00u);
    ExpectPlayerAgrees<::CZVDTimer>(t.element, "TriggerTime");
}

TEST(ConverterObjects, PicturesTakeTheirFileAsFirstMaterial)
{
    auto image = ImageBody;
    auto meta = [](CArchive& ar) { ar << CString("图\\a.wmf"); };
    oldwork::Object img = OldObject("CZVDImage", image);
    // The header names a file for entry 0, which the image's own file must replace. The empty
    // ELEMENT0 below therefore also shows that "header.bmp" did not stay.
    img.materials = {{0, "header.bmp"}};
    ReadPage page({img, OldObject("CZVDMetaFile", meta, 2)});
    ASSERT_TRUE(page.complete);
    Saved s = Save(page[0]);
    EXPECT_EQ(Get(s.element, "MaterialSource/ELEMENT0"), "");  // library not registered
    EXPECT_EQ(ClassKeys(s.element, "Transparent"),
              (std::vector<std::string>{"Transparent", "CutPoint", "EnterEffect", "EnterEffectParam", "ExitEffect",
                                        "ExitEffectParam"}));
    // The cut point is signed; read as unsigned, -4 would come out as 4294967292.
    EXPECT_EQ(Get(s.element, "CutPoint/@Y"), "-4");
    EXPECT_EQ(Get(s.element, "EnterEffectParam/MainType"), "4");
    EXPECT_EQ(Get(s.element, "ExitEffect"), "6");
    ExpectPlayerAgrees<::CZVDImage>(s.element, "Transparent");
    Saved m = Save(page[1]);
    EXPECT_EQ(Get(m.element, "@Stamp"), "Zaventa.MetaFile");
    EXPECT_EQ(Get(m.element, "MaterialSource/ELEMENT0"), "图\\a.wmf");
    EXPECT_EQ(ChildNames(m.element).back(), "MaterialSource");  // nothing after the header

    // The default enter and exit effects are held separately, so a field of each is looked at.
    conv::CZVDImage defaults;
    Saved d = Save(defaults);
    EXPECT_EQ(Get(d.element, "EnterEffectParam/Speed"), "1");
    EXPECT_EQ(Get(d.element, "ExitEffectParam/MainType"), "1");
}

TEST(ConverterObjects, FrameAnimationFramesAndDelay)
{
    auto carton = CartonBody;
    // The first argument is the frame rate, the second the frame count the record claims, the
    // third the number of frames stored. The second object claims 5 and stores 2.
    ReadPage page({OldObject("CZVDCarton", carton(3, 3, 3), 258), OldObject("CZVDCarton", carton(255, 5, 2), 258),
                   OldObject("CZVDCarton", carton(0, 1, 1))});
    ASSERT_TRUE(page.complete);
    Saved a = Save(page[0]);
    EXPECT_EQ(Get(a.element, "MaterialSource/ELEMENT2"), "帧2.bmp");
    EXPECT_EQ(Get(a.element, "DefaultMtNum"), "2");
    // The rate becomes a delay by whole division of 1000: a rate of 3 gives 333.
    EXPECT_EQ(Get(a.element, "Speed"), "333");
    EXPECT_EQ(Get(a.element, "TotalFrame"), "3");
    EXPECT_EQ(ClassKeys(a.element, "AutoRun"),
              (std::vector<std::string>{"AutoRun", "Transparent", "Clipped", "Speed", "DefaultFrame", "LoopCount",
                                        "SizeType", "TotalFrame"}));
    // A frame count past the stored frames keeps the frames there are.
    Saved b = Save(page[1]);
    // 1000 / 255 is 3.92, cut to 3. The highest rate that fits in a byte still leaves a delay
    // above zero.
    EXPECT_EQ(Get(b.element, "Speed"), "3");
    EXPECT_EQ(Get(b.element, "TotalFrame"), "2");
    EXPECT_EQ(Get(b.element, "MaterialSource/ELEMENT1"), "帧1.bmp");
    // Version 259 keeps the header's list; no rate plays at the player's default delay.
    Saved c = Save(page[2]);
    EXPECT_EQ(Get(c.element, "MaterialSource"), "<none>");
    EXPECT_EQ(Get(c.element, "Speed"), "100");

    ::CZVDCarton player;
    ASSERT_TRUE(player.LoadXML(a.element));
    EXPECT_EQ(player.Speed, 333u);
    EXPECT_EQ(player.Transparent, 0);
    EXPECT_EQ(player.LoopCount, 2u);
}

TEST(ConverterObjects, FlicAndGifAnimations)
{
    auto anim = AnimationBody;
    // The two records differ in version and in the way they name their file: the Flic's path is
    // written unchanged, the Gif's gets the library prefix.
    ReadPage page({OldObject("CZVDFlic", anim(0, "动画\\a.flc", false), 2),
                   OldObject("CZVDGif", anim(2, "Animation\\b.gif", true))});
    ASSERT_TRUE(page.complete);
    Saved f = Save(page[0]);
    EXPECT_EQ(Get(f.element, "@Stamp"), "Zaventa.Flic");
    EXPECT_EQ(Get(f.element, "MaterialSource/ELEMENT0"), "动画\\a.flc");
    EXPECT_EQ(ClassKeys(f.element, "Loop"), (std::vector<std::string>{"Loop", "SizeStyle"}));
    Saved g = Save(page[1]);
    EXPECT_EQ(Get(g.element, "@Stamp"), "Zaventa.Gif");
    EXPECT_EQ(Get(g.element, "@CLSID"), "{D6270209-A8C7-11D6-85D4-00AA006CBFCC}");
    EXPECT_EQ(Get(g.element, "MaterialSource/ELEMENT0"), "OLEBase://*;Animation\\b.gif");
    // Both stamps are loaded by the one player class, so the stamp and CLSID it writes back are
    // not compared; the class keys still are.
    ExpectPlayerAgrees<::CZVDAnimate>(f.element, "Loop", false);
    ExpectPlayerAgrees<::CZVDAnimate>(g.element, "Loop", false);
}

TEST(ConverterObjects, EveryClassIsFoundByItsOldName)
{
    for (CRuntimeClass* rc : conv::ObjectClasses()) {
        // Old records name their class as text, and the lookup must lead to the converter's class.
        // Comparing the pointer, not just the name, would catch another class registered under the
        // same name.
        EXPECT_EQ(CRuntimeClass::FromName(rc->m_lpszClassName), rc) << rc->m_lpszClassName;
        std::unique_ptr<CObject> obj(rc->CreateObject());
        ASSERT_TRUE(obj);
        // The static_cast below relies on this: every listed class has to derive from the
        // converter's object base.
        EXPECT_TRUE(obj->IsKindOf(&conv::CZVDObjData::classCZVDObjData));
        // Without an element nothing is written.
        EXPECT_FALSE(static_cast<conv::CZVDObjData*>(obj.get())->SaveXML(nullptr));
    }
}

TEST(ConverterObjects, OldPathAnimations)
{
    // The plain base class with no body of its own, so the record holds just the header and the
    // path.
    oldwork::Object old = OldObject("CZVDObjData", nullptr);
    old.path = {{1, 2}, {3, 4}};
    old.pathAtEnter = 1;
    oldwork::Object older = old;
    older.pathSchema = 2;  // no AniAtEnter: the point count follows
    // The two schemas stand one after the other, so taking the older path's point count for the
    // missing flag would throw off everything read after it.
    ReadPage page({old, older});
    ASSERT_TRUE(page.complete);
    ASSERT_TRUE(page[0].PathLink && page[1].PathLink);
    EXPECT_EQ(page[0].PathLink->AniAtEnter, 1u);
    // The copy still has pathAtEnter set to 1, but schema 2 does not store it, so the flag stays
    // 0.
    EXPECT_EQ(page[1].PathLink->AniAtEnter, 0u);
    ASSERT_EQ(page[1].PathLink->PathNodes.size(), 2u);
    EXPECT_EQ(page[1].PathLink->PathNodes[1].Point.y, 4);

    conv::CAniPathData byPoint, byTime;
    struct Step {
        int points;
        DWORD total;
    };
    // Adding by point alone gives each stretch after the first point 2000, so n points total (n -
    // 1) * 2000: 0, 2000, 4000. AddPoint returns the count including the new point.
    for (Step s : {Step{1, 0}, Step{2, 2000}, Step{3, 4000}}) {
        EXPECT_EQ(byPoint.AddPoint(POINT{s.points, 0}), s.points);
        EXPECT_EQ(byPoint.TotalTime, s.total);
    }
    // A time belongs to the stretch that leads up to its point. Nothing leads to the first point,
    // so its 500 is not counted, and the second point's 700 is the whole total.
    byTime.AddPoint(0, 0, 500);
    EXPECT_EQ(byTime.TotalTime, 0u);
    byTime.AddPoint(1, 1, 700);
    EXPECT_EQ(byTime.TotalTime, 700u);
}

TEST(ConverterObjects, PathObjectWritesItsVerticesOnce)
{
    conv::CZVDAniPath path;
    // Without vertices the list element is still written, only empty.
    Saved empty = Save(path);
    EXPECT_EQ(Xml(empty.element->selectSingleNode(_bstr_t("VertexList"))), "<VertexList/>");

    path.VertexList = {{-5, 60}, {30, -20}};
    // The element already has a list with a foreign vertex and is then saved twice. Only replacing
    // the list gives the two vertices expected below; appending would leave 9,9 in it and double
    // the others.
    Saved s{Parse("<ZaventaObj><VertexList><Vertex X=\"9\" Y=\"9\"/></VertexList></ZaventaObj>"), nullptr};
    s.element = Root(s.doc);
    ASSERT_TRUE(path.SaveXML(s.element));
    ASSERT_TRUE(path.SaveXML(s.element));
    EXPECT_EQ(Xml(s.element->selectSingleNode(_bstr_t("VertexList"))),
              "<VertexList><Vertex X=\"-5\" Y=\"60\"/><Vertex X=\"30\" Y=\"-20\"/></VertexList>");
    EXPECT_EQ(Get(s.element, "@name"), "路径动画");
    EXPECT_FALSE(path.SaveXML(nullptr));

    ::CZVDAniPath player;
    ASSERT_TRUE(player.LoadXML(s.element));
    ASSERT_EQ(player.VertexList.GetSize(), 2);
    EXPECT_EQ(player.VertexList[0].x, -5);
    EXPECT_EQ(player.VertexList[1].y, -20);
}

// The full route: an old work file is written to disk, the converter is run on it, and both
// results, the new work file and its library, are opened and checked.
TEST_F(ConverterTest, WorkWithEveryObjectClassConverts)
{
    oldwork::Page page;
    page.name = "全部对象";
    page.objects = oldwork::EveryClassObjects();
    oldwork::Work work;
    work.pages = {page};
    oldwork::WriteWork(Disk(u8"全部.zvn"), work);
    // Everything below reads the converter's output, so a non-zero result stops the test here.
    ASSERT_EQ(Run(u8"全部.zvn", u8"全部.XZV"), 0);

    // The work file (GBK text): every object with its stamp.
    std::string xml = ReadFile(Disk(u8"全部.XZV"));
    IXMLDOMDocumentPtr doc(CLSID_DOMDocument);
    // The XML declaration is cut off first: the string handed to loadXML is already decoded, so
    // the encoding the file declares no longer applies to it.
    ASSERT_EQ(doc->loadXML(_bstr_t(xml.substr(xml.find("?>") + 2).c_str())), VARIANT_TRUE);
    IXMLDOMElementPtr scene = Root(doc)->selectSingleNode(_bstr_t("ZaventaScene"));
    ASSERT_TRUE(scene);
    // CreateObjectByStamp finds a type only after it has been registered, so all these calls must
    // come before the loop over the objects.
    for (auto reg : {ZVDRegisterLabelTypes, ZVDRegister3DTextTypes, ZVDRegisterButtonTypes, ZVDRegisterCheckRadioTypes,
                     ZVDRegisterEditTypes, ZVDRegisterRichTextTypes, ZVDRegisterScrollBarTypes, ZVDRegisterTimerTypes,
                     ZVDRegisterImageTypes, ZVDRegisterMetafileTypes, ZVDRegisterFrameAnimTypes,
                     ZVDRegisterAnimPicTypes, ZVDRegisterSoundTypes, ZVDRegisterMovieTypes, ZVDRegisterFlashTypes,
                     ZVDRegisterOleTypes, ZVDRegisterMathShapeTypes, ZVDRegisterHotspotTypes,
                     ZVDRegisterDrawBoardTypes, ZVDRegisterFuncGraphType})
        reg();
    std::vector<std::string> stamps;
    std::map<std::string, std::string> firstMaterial;
    for (IXMLDOMNodePtr c = scene->GetfirstChild(); c; c = c->GetnextSibling()) {
        // The scene may have other children besides its objects; only the objects are counted.
        if (std::string(static_cast<const char*>(c->GetnodeName())) != "ZaventaObj") continue;
        IXMLDOMElementPtr element(c);
        // Recorded before the music CD is skipped, so its stamp still counts in the order checked
        // below.
        stamps.push_back(xmltest::Attr(element, "Stamp"));
        // Keyed by stamp, which works because each stamp occurs once on this page; a second object
        // of the same type would overwrite the first one's entry.
        firstMaterial[stamps.back()] = Get(element, "MaterialSource/ELEMENT0");
        // The player makes its object of that type and loads it; it has no music CD.
        if (stamps.back() == "Zaventa.AudioCD") continue;
        // The created object belongs to the caller, and the unique_ptr frees it at the end of each
        // round.
        std::unique_ptr<::CZVDObjData> data(CreateObjectByStamp(stamps.back().c_str()));
        ASSERT_TRUE(data) << stamps.back();
        EXPECT_TRUE(data->LoadXML(element)) << stamps.back();
    }
    // One object per type, in the order of the page: a class that is lost, doubled or moved
    // changes this list.
    EXPECT_EQ(stamps, (std::vector<std::string>{
                          "Zaventa.Label",       "Zaventa.3DText",      "Zaventa.Button",   "Zaventa.CheckButton",
                          "Zaventa.RadioButton", "Zaventa.Edit",        "Zaventa.RTFEdit",  "Zaventa.ScrollBar",
                          "Zaventa.Timer",       "Zaventa.Image",       "Zaventa.MetaFile", "Zaventa.Carton",
                          "Zaventa.Flic",        "Zaventa.Gif",         "Zaventa.Sound",    "Zaventa.Mp3",
                          "Zaventa.AudioCD",     "Zaventa.Movie",       "Zaventa.Flash",    "Zaventa.OLE",
                          "Zaventa.Line",        "Zaventa.RoundRect",   "Zaventa.Polygon",  "Zaventa.PolyHotspot",
                          "Zaventa.RectHotspot", "Zaventa.DrawPanel",   "Zaventa.FuncGraphic"}));
    // The media, the picture, the frame animation and the hot spots keep their files' paths;
    // the OLE item went into the new library.
    for (const auto& [stamp, file] : std::vector<std::pair<std::string, const char*>>{
             {"Zaventa.Sound", oldwork::kSoundFile},
             {"Zaventa.Mp3", oldwork::kMusicFile},
             {"Zaventa.Movie", oldwork::kMovieFile},
             {"Zaventa.Flash", oldwork::kFlashFile},
             {"Zaventa.Image", oldwork::kPictureFile},
             {"Zaventa.Carton", oldwork::kPictureFile},
             {"Zaventa.RectHotspot", oldwork::kPictureFile}})
        EXPECT_EQ(firstMaterial[stamp], file) << stamp;
    const std::string own = "OLEBase://*;";
    // rfind with position 0 matches only at the start, so this is a prefix test. The rest of the
    // item's name is left open.
    EXPECT_EQ(firstMaterial["Zaventa.OLE"].rfind(own + "OLEITEM", 0), 0u) << firstMaterial["Zaventa.OLE"];
    IXMLDOMElementPtr first = scene->selectSingleNode(_bstr_t("ZaventaObj"));
    // The name comes from the object's header and the text from the label's own record, so both
    // parts were read.
    EXPECT_EQ(Get(first, "@name"), "标签甲");
    EXPECT_EQ(Get(first, "Text"), "第一课");

    // The rich text's document is an item of the new library.
    IStorage* root = nullptr;
    // The converter puts the library beside the work, under the work's name with a leading
    // underscore. The storage call wants a UTF-16 path, hence the conversion.
    std::u16string lib = text::Utf8ToUtf16(Disk(u8"_全部.zvb"));
    ASSERT_EQ(StgOpenStorage(lib.c_str(), nullptr, STGM_READ | STGM_SHARE_DENY_WRITE, nullptr, 0, &root), S_OK);
    IXMLDOMElementPtr rtf;
    for (IXMLDOMNodePtr c = scene->GetfirstChild(); c; c = c->GetnextSibling())
        if (xmltest::Attr(IXMLDOMElementPtr(c), "Stamp") == "Zaventa.RTFEdit") rtf = c;
    ASSERT_TRUE(rtf);
    std::string ref = Get(rtf, "MaterialSource/ELEMENT0");
    ASSERT_EQ(ref.rfind("OLEBase://*;", 0), 0u) << ref;
    IStream* item = nullptr;
    // Dropping the 12 characters of the prefix leaves the stream's name in the root storage.
    // OpenStream accepts only exclusive sharing. EXPECT rather than ASSERT lets the releases below
    // run even if the stream is missing.
    EXPECT_EQ(root->OpenStream(CT2COLE(ref.substr(12).c_str()), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &item),
              S_OK);
    // item stays null when the stream could not be opened. The stream is released before the
    // storage that holds it.
    if (item) item->Release();
    root->Release();
}

}  // namespace test_converter_objects
