// The element callbacks of the small records: key order in the file, both directions,
// the shared "Action" element of a custom event, rectangle normalising, colour packing,
// and the narrowing of font and character-format members.
#include <gtest/gtest.h>

#include <cstring>

#include "docmodel/XMLSerializers.h"
#include "tests/docmodel/xml_fixture.h"

namespace test_docmodel_xmlserializers {

using xmltest::Parse;
using xmltest::Root;
using xmltest::Xml;

// Stores the record under <r> through the callback and gives the element's XML.
std::string Store(const char* name, void* record, XMLElementCallback callback)
{
    // The storing node is the parent, so the record's element is created under <r>. A null result
    // is turned into the text <null>, which makes a failed store show up as an unequal string in
    // the caller's EXPECT_EQ.
    IXMLDOMDocumentPtr doc = Parse("<r/>");
    CXMLArchive ar;
    ar.SetStoringNode(Root(doc));
    IXMLDOMElementPtr e = ar.SerializeElement(name, record, callback);
    return e ? Xml(e) : "<null>";
}

// Loads the record from the first child of the XML text through the callback.
bool Load(const char* xml, void* record, XMLElementCallback callback)
{
    IXMLDOMDocumentPtr doc = Parse(xml);
    CXMLArchive ar;
    ar.SetLoadingNode(Root(doc));
    // Selection has to come first because ReadNextElement takes the next element of the selected
    // set. With no child element the && stops before the callback runs, the record stays untouched
    // and the result is false.
    return ar.SelectElements("*") > 0 && ar.ReadNextElement(record, callback);
}

// Members are assigned in a different order from the expected keys in several records, so the
// literals pin the order the callbacks write, not the order of assignment.
TEST(XMLSerializers, KeyOrderAsStored)
{
    tagEffectParam effect;
    // EffectName gets a value so that the expected text proves it stays out of the XML; the
    // largest 32-bit SubType must come out unsigned, not as -1.
    effect.EffectName = "not stored";
    effect.MainType = 3;
    effect.SubType = 4294967295u;
    effect.Speed = 1;
    EXPECT_EQ(Store("EnterEffectParam", &effect, SerializeTransition),
              "<EnterEffectParam><MainType>3</MainType><SubType>4294967295</SubType><Speed>1</Speed>"
              "</EnterEffectParam>");

    // VisualControl is left unset and still appears as an empty element, so an empty string is
    // written rather than skipped.
    tagScriptInfo script;
    script.Script = "Play()";
    script.Description = "d";
    EXPECT_EQ(Store("SimpleEvent", &script, SerializeScript),
              "<SimpleEvent><Description>d</Description><Script>Play()</Script><VisualControl/></SimpleEvent>");

    // Defined keeps its sign as -1, and the nested Action element has the same three children as
    // the SimpleEvent above.
    tagKeyEventInfo key;
    key.VisualKey = 13;
    key.Enable = 1;
    key.Defined = -1;
    key.Description = "k";
    key.Action.Script = "s";
    EXPECT_EQ(Store("KeyEvent", &key, SerializeKeyEvent),
              "<KeyEvent><VisualKey>13</VisualKey><Defined>-1</Defined><Enable>1</Enable><Description>k</Description>"
              "<Action><Description/><Script>s</Script><VisualControl/></Action></KeyEvent>");

    // RECT initialises as left, top, right, bottom, while the attributes run Top, Left, Right,
    // Bottom. Four different numbers expose a swap: 1, 2, 3, 4 gives Top 2 and Left 1.
    RECT rc = {1, 2, 3, 4};
    EXPECT_EQ(Store("TargetRect", &rc, SerializeRect), "<TargetRect Top=\"2\" Left=\"1\" Right=\"3\" Bottom=\"4\"/>");
    POINT pt = {5, -6};
    EXPECT_EQ(Store("P", &pt, SerializePoint), "<P X=\"5\" Y=\"-6\"/>");
    SIZE sz = {7, 8};
    EXPECT_EQ(Store("S", &sz, SerializeSize), "<S Cx=\"7\" Cy=\"8\"/>");
    COLORREF grey = 0x00C0C0C0;
    EXPECT_EQ(Store("GridColor", &grey, SerializeColor),
              "<GridColor Red=\"192\" Green=\"192\" Blue=\"192\" Alpha=\"0\"/>");
}

TEST(XMLSerializers, CustomEventSharesOneActionElement)
{
    tagCustomEventInfo ev;
    // This value needs more than 16 bits: 0x10001 is 65537, and a narrowed Enable would come back
    // as 1.
    ev.Enable = 0x10001;
    ev.DefineEvent = 1;
    ev.DefineAction = 2;
    ev.ScriptAction.Script = "Go()";
    // The two actions get different descriptions on purpose. Both are written to the same
    // Description child, so the later one, B, replaces A, while Name and Express are appended
    // after the script keys.
    ev.ScriptAction.Description = "A";
    ev.VariableAction.Name = "x";
    ev.VariableAction.Express = "x>1";
    ev.VariableAction.Description = "B";
    std::string xml = Store("CustomEvent", &ev, SerializeCustomEvent);
    EXPECT_EQ(xml,
              "<CustomEvent><Enable>65537</Enable><DefineEvent>1</DefineEvent><DefineAction>2</DefineAction>"
              "<Action><Description>B</Description><Script>Go()</Script><VisualControl/><Name>x</Name>"
              "<Express>x&gt;1</Express></Action></CustomEvent>");

    tagCustomEventInfo back;
    ASSERT_TRUE(Load(("<r>" + xml + "</r>").c_str(), &back, SerializeCustomEvent));
    EXPECT_EQ(back.Enable, 0x10001u);
    EXPECT_EQ(back.DefineEvent, 1);
    EXPECT_EQ(back.DefineAction, 2);
    EXPECT_EQ(back.ScriptAction.Script, "Go()");
    // A is lost in the round trip: both actions read the single stored Description, so each ends
    // up with B.
    EXPECT_EQ(back.ScriptAction.Description, "B");
    EXPECT_EQ(back.VariableAction.Description, "B");
    EXPECT_EQ(back.VariableAction.Express, "x>1");
}

TEST(XMLSerializers, LoadingKeepsWhatIsMissing)
{
    tagKeyEventInfo key;
    key.VisualKey = 65;
    key.Enable = 1;
    key.Description = "keep";
    key.Action.Script = "keep";
    // Only Defined is in the XML, so each other preset must survive, including the script inside
    // Action, whose whole element is missing.
    ASSERT_TRUE(Load("<r><KeyEvent><Defined>1</Defined></KeyEvent></r>", &key, SerializeKeyEvent));
    EXPECT_EQ(key.VisualKey, 65u);
    EXPECT_EQ(key.Enable, 1);
    EXPECT_EQ(key.Defined, 1);
    EXPECT_EQ(key.Description, "keep");
    EXPECT_EQ(key.Action.Script, "keep");

    tagEffectParam effect;
    effect.Speed = 1;
    ASSERT_TRUE(Load("<r><E><MainType>7</MainType></E></r>", &effect, SerializeTransition));
    EXPECT_EQ(effect.MainType, 7u);
    EXPECT_EQ(effect.Speed, 1u);

    tagVariableInfo var;
    // Express stands before Name here, the reverse of the stored order, so children must be found
    // by name and not by position.
    ASSERT_TRUE(Load("<r><V><Express>1+1</Express><Name>n</Name></V></r>", &var, SerializeVariable));
    EXPECT_EQ(var.Name, "n");
    EXPECT_EQ(var.Express, "1+1");
}

TEST(XMLSerializers, RectangleNormalisedOnLoading)
{
    RECT rc = {};
    // Both pairs are reversed: Left 50 and Right 20 are exchanged to 20 and 50, Top 10 and Bottom
    // 5 to 5 and 10.
    ASSERT_TRUE(Load("<r><T Top=\"10\" Left=\"50\" Right=\"20\" Bottom=\"5\"/></r>", &rc, SerializeRect));
    EXPECT_EQ(rc.left, 20);
    EXPECT_EQ(rc.top, 5);
    EXPECT_EQ(rc.right, 50);
    EXPECT_EQ(rc.bottom, 10);
}

TEST(XMLSerializers, ColourPacking)
{
    // Red is the lowest byte and Alpha the highest, so 1, 2, 3, 4 packs to 0x04030201. In the last
    // case 257 wraps to 1, the non-numeric Green gives 0 and so does the absent Blue.
    struct Case {
        const char* xml;
        COLORREF value;
    } cases[] = {
        {"<r><C Red=\"1\" Green=\"2\" Blue=\"3\" Alpha=\"4\"/></r>", 0x04030201},
        {"<r><C Red=\"255\" Blue=\"256\"/></r>", 0x000000FF},  // missing counts as 0, modulo 256
        {"<r><C Red=\"257\" Green=\"x\" Alpha=\"255\"/></r>", 0xFF000001},
    };
    for (const Case& c : cases) {
        // The non-zero start value shows that a missing component is cleared: in the second case
        // Green becomes 0 instead of keeping 0x56. This differs from the records above, where a
        // missing key keeps the member.
        COLORREF v = 0x12345678;
        ASSERT_TRUE(Load(c.xml, &v, SerializeColor));
        EXPECT_EQ(v, c.value) << c.xml;
    }
}

TEST(XMLSerializers, LogFont)
{
    // Zeroing matters for the memcmp below, which also compares the bytes of lfFaceName after its
    // terminator.
    LOGFONT lf = {};
    lf.lfHeight = -12;
    lf.lfWeight = 700;
    lf.lfItalic = 1;
    lf.lfCharSet = 134;
    lf.lfOutPrecision = 3;
    lf.lfClipPrecision = 2;
    lf.lfQuality = 4;
    lf.lfPitchAndFamily = 2;
    std::strcpy(lf.lfFaceName, "\xCB\xCE\xCC\xE5");  // 宋体
    std::string xml = Store("LogFont", &lf, SerializeLogFont);
    EXPECT_EQ(xml,
              "<LogFont><lfFaceName>\xCB\xCE\xCC\xE5</lfFaceName><lfCharSet>134</lfCharSet><lfWeight>700</lfWeight>"
              "<lfHeight>-12</lfHeight><lfWidth>0</lfWidth><lfClipPrecision>2</lfClipPrecision>"
              "<lfEscapement>0</lfEscapement><lfItalic>1</lfItalic><lfOrientation>0</lfOrientation>"
              "<lfOutPrecision>3</lfOutPrecision><lfPitchAndFamily>2</lfPitchAndFamily><lfQuality>4</lfQuality>"
              "<lfStrikeOut>0</lfStrikeOut><lfUnderline>0</lfUnderline></LogFont>");
    LOGFONT back;
    // The 0x55 fill makes the comparison strict: loading must write each member and also zero the
    // unused tail of the face name, or leftover fill bytes would differ.
    std::memset(&back, 0x55, sizeof back);
    ASSERT_TRUE(Load(("<r>" + xml + "</r>").c_str(), &back, SerializeLogFont));
    EXPECT_EQ(std::memcmp(&back, &lf, sizeof lf), 0);

    // Bytes take the low 8 bits; a missing key keeps the member; a missing face is empty;
    // a long face keeps 31 bytes without splitting a double-byte character.
    LOGFONT f = lf;
    // 257 is 0x101, so lfItalic becomes 1, while the LONG weight keeps -5 in full. The face name
    // is the exception to keeping members, since it held a name before this load.
    ASSERT_TRUE(Load("<r><F><lfItalic>257</lfItalic><lfWeight>-5</lfWeight></F></r>", &f, SerializeLogFont));
    EXPECT_EQ(f.lfItalic, 1);
    EXPECT_EQ(f.lfWeight, -5);
    EXPECT_EQ(f.lfHeight, -12);
    EXPECT_EQ(f.lfCharSet, 134);
    EXPECT_STREQ(f.lfFaceName, "");
    std::string longFace = "a";
    for (int i = 0; i < 16; ++i) longFace += "\xCB\xCE";  // 1 + 32 bytes
    // The buffer holds 32 bytes with the terminator. One single byte plus fifteen pairs fill 31
    // exactly, so the cut falls between characters.
    ASSERT_TRUE(Load(("<r><F><lfFaceName>" + longFace + "</lfFaceName></F></r>").c_str(), &f, SerializeLogFont));
    EXPECT_EQ(std::strlen(f.lfFaceName), 31u);
    EXPECT_EQ(std::string(f.lfFaceName), longFace.substr(0, 31));
    longFace = "\xCB\xCE";
    for (int i = 0; i < 16; ++i) longFace += "\xCB\xCE";
    // With pairs only, 17 of them make 34 bytes, and byte 31 would be the first half of the
    // sixteenth pair. The cut therefore moves back to 30.
    ASSERT_TRUE(Load(("<r><F><lfFaceName>" + longFace + "</lfFaceName></F></r>").c_str(), &f, SerializeLogFont));
    EXPECT_EQ(std::strlen(f.lfFaceName), 30u);
}

TEST(XMLSerializers, CharFormat)
{
    CHARFORMAT2 cf = {};
    cf.cbSize = 84;
    // The mask has its top bit set, so it must be written as the unsigned 4227858495 and not as a
    // negative number.
    cf.dwMask = 0xFC00003F;
    cf.dwEffects = 0x04000000;
    cf.yHeight = 240;
    cf.yOffset = -20;
    cf.crTextColor = 0x00102030;
    cf.bCharSet = 134;
    cf.bPitchAndFamily = 2;
    std::strcpy(cf.szFaceName, "\xCB\xCE\xCC\xE5");
    // wWeight 65535 and sStyle -1 share the same 16 bits but must be stored as different text, and
    // wKerning 40000 is beyond the signed range, so each member's signedness matters.
    cf.wWeight = 65535;
    cf.sSpacing = -3;
    cf.crBackColor = 0xFF0000FF;
    cf.lcid = 2052;
    cf.dwReserved = 4294967295u;
    cf.sStyle = -1;
    cf.wKerning = 40000;
    cf.bUnderlineType = 1;
    cf.bAnimation = 255;
    cf.bRevAuthor = 7;
    cf.bReserved1 = 9;  // not exchanged
    std::string xml = Store("CharFormat", &cf, SerializeCharFormat);
    EXPECT_EQ(xml,
              "<CharFormat><szFaceName>\xCB\xCE\xCC\xE5</szFaceName><cbSize>84</cbSize><dwMask>4227858495</dwMask>"
              "<dwEffects>67108864</dwEffects><yHeight>240</yHeight><yOffset>-20</yOffset>"
              "<crTextColor Red=\"48\" Green=\"32\" Blue=\"16\" Alpha=\"0\"/><bCharSet>134</bCharSet>"
              "<bPitchAndFamily>2</bPitchAndFamily><wWeight>65535</wWeight><sSpacing>-3</sSpacing>"
              "<crBackColor Red=\"255\" Green=\"0\" Blue=\"0\" Alpha=\"255\"/><lcid>2052</lcid>"
              "<dwReserved>4294967295</dwReserved><sStyle>-1</sStyle><wKerning>40000</wKerning>"
              "<bUnderlineType>1</bUnderlineType><bAnimation>255</bAnimation><bRevAuthor>7</bRevAuthor></CharFormat>");
    CHARFORMAT2 back = {};
    ASSERT_TRUE(Load(("<r>" + xml + "</r>").c_str(), &back, SerializeCharFormat));
    // Loading leaves this member at 0 because the XML has no key for it; it is set by hand so that
    // memcmp can cover the rest of the structure.
    back.bReserved1 = 9;
    EXPECT_EQ(std::memcmp(&back, &cf, sizeof cf), 0);

    // 16-bit members take the low 16 bits; missing colour elements keep the member.
    CHARFORMAT2 f = cf;
    // 70000 wraps to 4464, and 65535 read into the signed sSpacing becomes -1. As with LOGFONT,
    // the absent face name is emptied although cf had one.
    ASSERT_TRUE(Load("<r><F><wWeight>70000</wWeight><sSpacing>65535</sSpacing></F></r>", &f, SerializeCharFormat));
    EXPECT_EQ(f.wWeight, 70000 - 65536);
    EXPECT_EQ(f.sSpacing, -1);
    EXPECT_EQ(f.crTextColor, cf.crTextColor);
    EXPECT_EQ(f.cbSize, 84u);
    EXPECT_STREQ(f.szFaceName, "");
}

}  // namespace test_docmodel_xmlserializers
