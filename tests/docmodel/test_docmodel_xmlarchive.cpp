// The XML archive: value forms in element and attribute mode, the missing-key rules,
// lists, structures through callbacks, and the date and span forms under a fixed zone.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <stdexcept>
#include <string>

#include "docmodel/XMLArchive.h"
#include "tests/docmodel/xml_fixture.h"

namespace test_docmodel_xmlarchive {

using xmltest::Attr;
using xmltest::Parse;
using xmltest::Root;
using xmltest::Xml;

// A storing archive over a fresh <r/> and a loading one over the same element.
struct Doc {
    // Members are initialised in this order: root is taken from doc, so doc must come first. Both
    // archives stand on the same element, so what out writes can be read through in at once.
    IXMLDOMDocumentPtr doc = Parse("<r/>");
    IXMLDOMElementPtr root = Root(doc);
    CXMLArchive out, in;
    // The setter decides the direction: an archive given a storing node writes, and one given a
    // loading node reads.
    Doc()
    {
        out.SetStoringNode(root);
        in.SetLoadingNode(root);
    }
    std::string Text(const char* child)
    {
        IXMLDOMNodePtr n = root->selectSingleNode(_bstr_t(child));
        return n ? std::string(static_cast<const char*>(n->Gettext())) : "<none>";
    }
};

// Runs the limits of each integer type through both modes, checking the stored text and then the
// value read back.
TEST(XMLArchive, NumbersInElementAndAttributeMode)
{
    for (BOOL attribute : {FALSE, TRUE}) {
        SCOPED_TRACE(attribute ? "attribute" : "element");
        // A new document for each mode, so a value left by the element pass cannot satisfy the
        // attribute pass.
        Doc d;
        auto text = [&](const char* key) { return attribute ? Attr(d.root, key) : d.Text(key); };

        // Written as a difference because 2147483648 does not fit an int, so the smallest int has
        // no direct literal.
        EXPECT_TRUE(d.out.WriteInt("I", -2147483647 - 1, attribute));
        EXPECT_TRUE(d.out.WriteUInt("U", 4294967295u, attribute));
        EXPECT_TRUE(d.out.WriteULong("L", 4000000000u, attribute));
        EXPECT_TRUE(d.out.WriteInt64("I64", INT64_MIN, attribute));
        // The largest signed 64-bit value, which both modes carry. The unsigned maximum is tried
        // below in element mode.
        EXPECT_TRUE(d.out.WriteUInt64("U64", 9223372036854775807ull, attribute));
        EXPECT_EQ(text("I"), "-2147483648");
        EXPECT_EQ(text("U"), "4294967295");
        EXPECT_EQ(text("L"), "4000000000");
        EXPECT_EQ(text("I64"), "-9223372036854775808");
        EXPECT_EQ(text("U64"), "9223372036854775807");

        // All targets start at 0, and none of the expected values is 0, so each check proves that
        // the read stored something.
        int i = 0;
        UINT u = 0;
        ULONG l = 0;
        int64_t i64 = 0;
        uint64_t u64 = 0;
        EXPECT_TRUE(d.in.ReadInt("I", i, attribute));
        EXPECT_TRUE(d.in.ReadUInt("U", u, attribute));
        EXPECT_TRUE(d.in.ReadULong("L", l, attribute));
        EXPECT_TRUE(d.in.ReadInt64("I64", i64, attribute));
        EXPECT_TRUE(d.in.ReadUInt64("U64", u64, attribute));
        EXPECT_EQ(i, -2147483647 - 1);
        EXPECT_EQ(u, 4294967295u);
        EXPECT_EQ(l, 4000000000u);
        EXPECT_EQ(i64, INT64_MIN);
        EXPECT_EQ(u64, 9223372036854775807ull);
    }
    // In element mode the 64-bit unsigned text wraps through the signed reader.
    Doc d;
    d.out.WriteUInt64("U64", 18446744073709551615ull);
    // Text and value are checked apart: 2^64 - 1 has the same 64 bits as -1, so it survives a pass
    // through a signed type.
    EXPECT_EQ(d.Text("U64"), "18446744073709551615");
    uint64_t u64 = 0;
    d.in.ReadUInt64("U64", u64);
    EXPECT_EQ(u64, 18446744073709551615ull);
}

TEST(XMLArchive, AttributeTextsAreTheDomsOwn)
{
    // Whatever way a value takes to its attribute, the text is the one the DOM makes of
    // the same value as a variant; keys and values beyond ASCII included.
    Doc d;
    // The second document is filled by the DOM alone and supplies the expected text, so no number
    // format is spelled out in this test.
    IXMLDOMDocumentPtr other = Parse("<r/>");
    IXMLDOMElementPtr expected = Root(other);
    int n = 0;
    auto check = [&](const char* key, const _variant_t& v, const std::function<void(const CString&)>& write) {
        // The counter gives each check an attribute of its own, such as D0 and D1. With one shared
        // name, a write that did nothing could pass on an earlier value.
        const CString name = CString(key) + std::to_string(n++).c_str();
        write(name);
        expected->setAttribute(_bstr_t(name.GetString()), v);
        EXPECT_EQ(Attr(d.root, name.GetString()), Attr(expected, name.GetString())) << name.GetString();
    };
    // Includes the values where number formats tend to differ: negative zero, the switch to an
    // exponent around 1e15 and 1e16, the smallest denormal, NaN and both infinities.
    for (double v : {0.0, -0.0, 1.0, -2.5, 0.1, 1.0 / 3, 1e15, 1e16, 123456789012345678.0, 1e-7, -1e300, 5e-324,
                     std::nan(""), HUGE_VAL, -HUGE_VAL})
        check("D", _variant_t(v), [&](const CString& k) { d.out.WriteDouble(k, v, TRUE); });
    for (int v : {0, -1, 2147483647, -2147483647 - 1})
        check("I", _variant_t(v), [&](const CString& k) { d.out.WriteInt(k, v, TRUE); });
    for (UINT v : {0u, 4294967295u})
        check("U", _variant_t(v), [&](const CString& k) { d.out.WriteUInt(k, v, TRUE); });
    check("L", _variant_t(4000000000u, VT_UI4), [&](const CString& k) { d.out.WriteULong(k, 4000000000u, TRUE); });
    // Quotes, markup characters and line breaks need escaping in an attribute; the empty string
    // must still create its attribute.
    for (const char* v : {"", "plain", "a\"b<&>'\t\n\r", "\xC3\xFB\xB3\xC6 \xE9\x95", "x\x7Fy"})
        check("S", _variant_t(v), [&](const CString& k) { d.out.WriteString(k, v, TRUE); });
    check("\xC3\xFB", _variant_t(5), [&](const CString& k) { d.out.WriteInt(k, 5, TRUE); });  // 名 as a key
    check("\xC3\xFB", _variant_t(0.5), [&](const CString& k) { d.out.WriteDouble(k, 0.5, TRUE); });
}

// In element mode only zeros after the point are cut and the point itself stays: 20.0 gives "20."
// and not "2". A value too small for the decimals written keeps its sign, so -1e-20 becomes "-0.".
TEST(XMLArchive, DoubleTextCutsTrailingZeros)
{
    struct Case {
        double value;
        const char* text;
    } cases[] = {{1.0, "1."},           {0.0, "0."},         {-0.5, "-0.5"},    {1.0 / 3, "0.333333333333333"},
                 {20.0, "20."},         {0.5, "0.5"},        {-1e-20, "-0."},   {123456.789, "123456.789"},
                 {1e17, "100000000000000000."}, {-2.25, "-2.25"}};
    for (const Case& c : cases) {
        Doc d;
        ASSERT_TRUE(d.out.WriteDouble("D", c.value));
        EXPECT_EQ(d.Text("D"), c.text);
        // A value outside the table, so the comparison cannot pass on the number written if the
        // read does nothing.
        double back = 99;
        ASSERT_TRUE(d.in.ReadDouble("D", back));
        // The tolerance needs a fixed part next to the relative one: -1e-20 comes back as zero,
        // and 1/3 was cut after fifteen decimals.
        EXPECT_NEAR(back, c.value, std::fabs(c.value) * 1e-15 + 1e-15) << c.text;

        ASSERT_TRUE(d.out.WriteDouble("A", c.value, TRUE));
        back = 99;
        ASSERT_TRUE(d.in.ReadDouble("A", back, TRUE));
        // The DOM's own number text (its precision is the DOM's business).
        EXPECT_NEAR(back, c.value, std::fabs(c.value) * 1e-14) << c.text;
    }
}

// The text mixes characters found in GBK but not in the older GB2312 with markup characters, so
// both the code page conversion and the escaping have to be undone on reading.
TEST(XMLArchive, StringsInBothModes)
{
    Doc d;
    const CString gbk("\xE9\x95\x95\xE5\xA0\x83 <&> \"q\"");  // 镕堃 are GBK-only characters
    EXPECT_TRUE(d.out.WriteString("S", gbk));
    EXPECT_TRUE(d.out.WriteString("A", gbk, TRUE));
    EXPECT_TRUE(d.out.WriteString("\xC3\xFB\xB3\xC6", "v"));  // 名称 as a key
    CString s, a, n;
    EXPECT_TRUE(d.in.ReadString("S", s));
    // The archive keeps element "S" and attribute "A" apart by the mode flag alone, so the flag
    // must match between writing and reading.
    EXPECT_TRUE(d.in.ReadString("A", a, TRUE));
    EXPECT_TRUE(d.in.ReadString("\xC3\xFB\xB3\xC6", n));
    EXPECT_EQ(s, gbk);
    EXPECT_EQ(a, gbk);
    EXPECT_EQ(n, "v");

    // Writing replaces child elements; an empty string leaves an empty element.
    IXMLDOMDocumentPtr doc = Parse("<r><S><x>1</x><y/>t</S></r>");
    CXMLArchive out;
    out.SetStoringNode(Root(doc));
    // The element returned is the one written, already in the document. The old x, y and text
    // nodes must all be gone from it.
    IXMLDOMElementPtr e = out.WriteString("S", "new");
    ASSERT_TRUE(e);
    EXPECT_EQ(Xml(e), "<S>new</S>");
    out.WriteString("S", "");
    EXPECT_EQ(Xml(Root(doc)), "<r><S/></r>");
}

// The expected value is made from the DOM's own text, so the test holds the archive to the same
// result whatever way it collects the characters.
TEST(XMLArchive, ElementTextReadsAsTheDomShowsIt)
{
    // Texts in and beyond GBK, and texts split over several nodes: the archive gives
    // the GBK of the element's whole text (a character GBK cannot hold as "?").
    const char16_t* texts[] = {u"plain", u"标签1", u"镕堃", u"a\U00020000b", u"€", u"x<![CDATA[中]]>y<i>文</i>",
                               u"  "};
    for (const char16_t* t : texts) {
        // The same text is placed under a plain key and as a list item, since strings and string
        // arrays are read by different calls.
        std::u16string xml = std::u16string(u"<r><K>") + t + u"</K><L><ELEMENT0>" + t + u"</ELEMENT0></L></r>";
        IXMLDOMDocumentPtr doc(CLSID_DOMDocument);
        ASSERT_EQ(doc->loadXML(_bstr_t(xml.c_str())), VARIANT_TRUE);
        IXMLDOMElementPtr root = Root(doc);
        // For the mixed case this is the text of all nodes joined: "x", the CDATA part, "y" and
        // the text inside <i>.
        CString expected = CStringFromBSTR(root->selectSingleNode("K")->Gettext());
        SCOPED_TRACE(expected.GetString());
        CXMLArchive in;
        in.SetLoadingNode(root);
        CString value;
        EXPECT_TRUE(in.ReadString("K", value));
        EXPECT_EQ(value, expected);
        CStringArray items;
        EXPECT_TRUE(in.ReadStringArray("L", items));
        ASSERT_EQ(items.GetSize(), 1);
        EXPECT_EQ(items[0], expected);
    }
}

// Element text is read the way the C functions do it: leading blanks are skipped, digits are taken
// up to the first other character, and text without digits gives 0 with the read still succeeding.
// Attributes are held to a stricter rule, tested at the end.
TEST(XMLArchive, ElementTextUsesTheCParse)
{
    IXMLDOMDocumentPtr doc = Parse(
        "<r I=\"12abc\" D=\"x\" P=\"1.\" U=\"4294967295\"><A>12abc</A><B>abc</B><C>  -7x</C><U>-1</U><W>4294967296</W><V>4294967297</V>"
        "<D>2.5e1xyz</D><E>nothing</E><L>-2</L></r>");
    CXMLArchive in;
    in.SetLoadingNode(Root(doc));
    int i = 5;
    EXPECT_TRUE(in.ReadInt("A", i));
    EXPECT_EQ(i, 12);
    EXPECT_TRUE(in.ReadInt("B", i));
    EXPECT_EQ(i, 0);
    EXPECT_TRUE(in.ReadInt("C", i));
    EXPECT_EQ(i, -7);
    UINT u = 0;
    // The element U holds "-1", which becomes the largest unsigned value. The attribute of the
    // same name is not looked at in this mode.
    in.ReadUInt("U", u);
    EXPECT_EQ(u, 4294967295u);
    // 4294967296 is 2^32 and keeps only its low 32 bits, which are 0. In the same way 4294967297
    // gives 1.
    in.ReadUInt("W", u);
    EXPECT_EQ(u, 0u);
    in.ReadUInt("V", u);
    EXPECT_EQ(u, 1u);
    ULONG l = 0;
    // "-2" wraps to 2^32 - 2 = 4294967294.
    in.ReadULong("L", l);
    EXPECT_EQ(l, 4294967294u);
    double x = 0;
    // The exponent is part of the number, so "2.5e1xyz" is read as 2.5 * 10 = 25 and the letters
    // after it are dropped.
    in.ReadDouble("D", x);
    EXPECT_EQ(x, 25.0);
    x = 7;
    EXPECT_TRUE(in.ReadDouble("E", x));
    EXPECT_EQ(x, 0.0);

    // In attribute mode text that is no number is a failed read.
    i = 5;
    // "12abc" gave 12 as an element but is refused as an attribute, and the caller's 5 stays.
    EXPECT_FALSE(in.ReadInt("I", i, TRUE));
    EXPECT_EQ(i, 5);
    x = 7;
    // A failed double does not keep the caller's value as a failed int does; it is set to 0.
    EXPECT_FALSE(in.ReadDouble("D", x, TRUE));
    EXPECT_EQ(x, 0.0);
    // The writer's own texts convert in attribute mode too.
    EXPECT_TRUE(in.ReadDouble("P", x, TRUE));
    // "1." is the form the element writer leaves for 1.0, so the stricter attribute conversion has
    // to accept a point with no digits after it.
    EXPECT_EQ(x, 1.0);
    u = 0;
    EXPECT_TRUE(in.ReadUInt("U", u, TRUE));
    EXPECT_EQ(u, 4294967295u);
}

// The result depends on the mode: a missing element is a failed read, while a missing attribute
// counts as a success. Most types keep the caller's value in both modes. The exceptions are
// double, which becomes 0, and the two arrays, which are emptied.
TEST(XMLArchive, MissingKeys)
{
    Doc d;
    struct Case {
        const char* what;
        std::function<bool(CXMLArchive&, BOOL)> read;  // true when value and result follow the rule
    };
    // Each entry starts from a value that is not the type's default and returns whether value and
    // result both follow the rule. !!m turns the mode flag into the expected result.
    std::vector<Case> cases = {
        {"int", [](CXMLArchive& a, BOOL m) { int v = 3; bool r = a.ReadInt("K", v, m); return v == 3 && r == !!m; }},
        {"uint", [](CXMLArchive& a, BOOL m) { UINT v = 3; bool r = a.ReadUInt("K", v, m); return v == 3 && r == !!m; }},
        {"ulong", [](CXMLArchive& a, BOOL m) { ULONG v = 3; bool r = a.ReadULong("K", v, m); return v == 3 && r == !!m; }},
        {"int64", [](CXMLArchive& a, BOOL m) { int64_t v = 3; bool r = a.ReadInt64("K", v, m); return v == 3 && r == !!m; }},
        {"uint64", [](CXMLArchive& a, BOOL m) { uint64_t v = 3; bool r = a.ReadUInt64("K", v, m); return v == 3 && r == !!m; }},
        {"double", [](CXMLArchive& a, BOOL m) { double v = 3; bool r = a.ReadDouble("K", v, m); return v == 0.0 && r == !!m; }},
        {"string", [](CXMLArchive& a, BOOL m) { CString v("s"); bool r = a.ReadString("K", v, m); return v == "s" && r == !!m; }},
        {"strings", [](CXMLArchive& a, BOOL m) { CStringArray v; v.Add("s"); bool r = a.ReadStringArray("K", v, m); return v.GetSize() == 0 && r == !!m; }},
        {"uints", [](CXMLArchive& a, BOOL m) { CUIntArray v; v.Add(1); bool r = a.ReadUIntArray("K", v, m); return v.GetSize() == 0 && r == !!m; }},
        {"point", [](CXMLArchive& a, BOOL m) { POINT v = {1, 2}; bool r = a.ReadPoint("K", v, m); return v.x == 1 && v.y == 2 && r == !!m; }},
        {"rect", [](CXMLArchive& a, BOOL m) { RECT v = {1, 2, 3, 4}; bool r = a.ReadRect("K", v, m); return v.left == 1 && v.bottom == 4 && r == !!m; }},
        {"time", [](CXMLArchive& a, BOOL m) { CTime v(int64_t(9)); bool r = a.ReadTime("K", v, m); return v.GetTime() == 9 && r == !!m; }},
        {"systemtime", [](CXMLArchive& a, BOOL m) { SYSTEMTIME v = {}; v.wYear = 9; bool r = a.ReadSystemTime("K", v, m); return v.wYear == 9 && r == !!m; }},
        {"filetime", [](CXMLArchive& a, BOOL m) { FILETIME v = {9, 9}; bool r = a.ReadFileTime("K", v, m); return v.dwLowDateTime == 9 && r == !!m; }},
        {"oledate", [](CXMLArchive& a, BOOL m) { COleDateTime v(9.0); bool r = a.ReadOleDateTime("K", v, m); return v.m_dt == 9.0 && r == !!m; }},
        {"timespan", [](CXMLArchive& a, BOOL m) { CTimeSpan v(9); bool r = a.ReadTimeSpan("K", v, m); return v.GetTimeSpan() == 9 && r == !!m; }},
        {"olespan", [](CXMLArchive& a, BOOL m) { COleDateTimeSpan v(9.0); bool r = a.ReadOleDateTimeSpan("K", v, m); return v.m_span == 9.0 && r == !!m; }},
    };
    // All the entries can share one document, because reading a missing key adds nothing to it.
    for (const Case& c : cases) {
        EXPECT_TRUE(c.read(d.in, FALSE)) << c.what << " element";
        EXPECT_TRUE(c.read(d.in, TRUE)) << c.what << " attribute";
    }
}

// A storing archive refuses to read and a loading one refuses to write, even though the keys are
// there.
TEST(XMLArchive, WrongDirectionDoesNothing)
{
    IXMLDOMDocumentPtr doc = Parse("<r a=\"1\"><K>5</K><L><ELEMENT0>x</ELEMENT0></L></r>");
    CXMLArchive out;
    out.SetStoringNode(Root(doc));
    int i = 3;
    EXPECT_FALSE(out.ReadInt("K", i));
    EXPECT_FALSE(out.ReadInt("a", i, TRUE));
    EXPECT_EQ(i, 3);
    double x = 3;
    EXPECT_FALSE(out.ReadDouble("K", x));
    // Kept, unlike a missing key read in the right direction, which sets a double to 0.
    EXPECT_EQ(x, 3.0);
    CStringArray items;
    items.Add("keep?");
    EXPECT_FALSE(out.ReadStringArray("L", items));
    // The array is cleared before the direction matters, so the caller loses its old items even
    // though the read fails.
    EXPECT_EQ(items.GetSize(), 0);

    CXMLArchive in;
    in.SetLoadingNode(Root(doc));
    EXPECT_FALSE(in.WriteInt("K", 9));
    EXPECT_FALSE(in.WriteString("New", "x", TRUE));
    // Compares the whole document, which also catches an empty element or attribute left behind by
    // a refused write.
    EXPECT_EQ(Xml(Root(doc)), "<r a=\"1\"><K>5</K><L><ELEMENT0>x</ELEMENT0></L></r>");

    // No element at all.
    CXMLArchive empty;
    // A new archive counts as loading until it is given a node, so code that branches on IsLoading
    // takes the loading side here.
    EXPECT_TRUE(empty.IsLoading());
    EXPECT_FALSE(empty.ReadInt("K", i));
    EXPECT_FALSE(empty.GetNode());
    // -1 sets "no element to work on" apart from 0, which would mean that nothing matched.
    // Selecting without an element is an exception instead.
    EXPECT_EQ(empty.RemoveElements("K"), -1);
    EXPECT_THROW(empty.SelectElements("K"), _com_error);
}

// An array is one element with children numbered ELEMENT0, ELEMENT1 and so on; the number is part
// of the name and gives the place in the array.
TEST(XMLArchive, Arrays)
{
    Doc d;
    CStringArray names;
    names.Add("a");
    // An empty item is stored as an empty element and still takes its index, so the items after it
    // keep their places.
    names.Add("");
    names.Add("\xD6\xD0");
    ASSERT_TRUE(d.out.WriteStringArray("Names", names));
    d.out.WriteInt("Between", 1);
    // Writing the key again does not fill the old list in place. That list is removed and a new
    // one appended, so it ends up behind Between.
    IXMLDOMElementPtr list = d.out.WriteStringArray("Names", names);
    ASSERT_TRUE(list);
    // One list, moved after what was written in between.
    EXPECT_EQ(Xml(d.root),
              "<r><Between>1</Between><Names><ELEMENT0>a</ELEMENT0><ELEMENT1/><ELEMENT2>\xD6\xD0</ELEMENT2>"
              "</Names></r>");
    CStringArray back;
    EXPECT_TRUE(d.in.ReadStringArray("Names", back));
    ASSERT_EQ(back.GetSize(), 3);
    EXPECT_EQ(back[2], "\xD6\xD0");

    CUIntArray numbers;
    numbers.Add(0);
    numbers.Add(4294967295u);
    ASSERT_TRUE(d.out.WriteUIntArray("N", numbers));
    // The text of the two children run together: "0" followed by "4294967295".
    EXPECT_EQ(d.Text("N"), "04294967295");
    CUIntArray nb;
    EXPECT_TRUE(d.in.ReadUIntArray("N", nb));
    ASSERT_EQ(nb.GetSize(), 2);
    EXPECT_EQ(nb[1], 4294967295u);

    // Attribute mode writes and reads nothing.
    EXPECT_TRUE(d.out.WriteStringArray("Attr", names, TRUE));
    // The write reported success, so a caller cannot tell from the result that nothing was stored
    // in attribute mode.
    EXPECT_EQ(Attr(d.root, "Attr"), "<none>");
    // Puts something into the array, so that the next read has items to clear.
    back.Add("x");
    EXPECT_TRUE(d.in.ReadStringArray("Names", back, TRUE));
    EXPECT_EQ(back.GetSize(), 0);

    // Items after a gap in the indexes are not read; other children are ignored.
    IXMLDOMDocumentPtr doc = Parse(
        "<r><L><x/><ELEMENT1>b</ELEMENT1><ELEMENT0>a</ELEMENT0><ELEMENT01>z</ELEMENT01><ELEMENT0>dup</ELEMENT0>"
        "<ELEMENT3>d</ELEMENT3></L></r>");
    CXMLArchive in;
    in.SetLoadingNode(Root(doc));
    EXPECT_TRUE(in.ReadStringArray("L", back));
    // The read asks for ELEMENT0, ELEMENT1 and ELEMENT2 in turn and stops at the first one
    // missing, so ELEMENT3 is not reached. The order in the file does not matter, "ELEMENT01" is
    // not index 1, and of two ELEMENT0 the first is taken.
    ASSERT_EQ(back.GetSize(), 2);
    EXPECT_EQ(back[0], "a");
    EXPECT_EQ(back[1], "b");
}

// In element mode the members are attributes of a child element. In attribute mode they go
// straight onto the archive's own element, with the key and an underscore in front of the member
// name.
TEST(XMLArchive, PointsAndRectangles)
{
    Doc d;
    // RECT lists left, top, right, bottom, while the archive writes Top first. Four different
    // values show up a mix-up between the two orders.
    RECT rc = {1, 2, 3, 4};
    IXMLDOMElementPtr e = d.out.WriteRect("Loc", rc);
    ASSERT_TRUE(e);
    EXPECT_EQ(Xml(e), "<Loc Top=\"2\" Left=\"1\" Right=\"3\" Bottom=\"4\"/>");
    EXPECT_TRUE(d.out.WriteRect("R", rc, TRUE));
    POINT pt = {-5, 7};
    EXPECT_TRUE(d.out.WritePoint("P", pt));
    EXPECT_TRUE(d.out.WritePoint("Q", pt, TRUE));
    EXPECT_EQ(Attr(d.root, "R_Top"), "2");
    EXPECT_EQ(Attr(d.root, "R_Left"), "1");
    EXPECT_EQ(Attr(d.root, "R_Right"), "3");
    EXPECT_EQ(Attr(d.root, "R_Bottom"), "4");
    EXPECT_EQ(Attr(d.root, "Q_X"), "-5");
    EXPECT_EQ(Attr(d.root, "Q_Y"), "7");

    // Zeroed first, and none of the expected members is zero, so each one must have been read.
    RECT a = {}, b = {};
    POINT p = {}, q = {};
    EXPECT_TRUE(d.in.ReadRect("Loc", a));
    EXPECT_TRUE(d.in.ReadRect("R", b, TRUE));
    EXPECT_TRUE(d.in.ReadPoint("P", p));
    EXPECT_TRUE(d.in.ReadPoint("Q", q, TRUE));
    EXPECT_TRUE(a.left == 1 && a.top == 2 && a.right == 3 && a.bottom == 4);
    EXPECT_TRUE(b.left == 1 && b.top == 2 && b.right == 3 && b.bottom == 4);
    EXPECT_TRUE(p.x == -5 && p.y == 7 && q.x == -5 && q.y == 7);

    // A member that is missing or no number stays; the others are read; no normalising.
    IXMLDOMDocumentPtr doc = Parse("<r R_Left=\"x\" R_Right=\"-9\"><Loc Top=\"9\" Left=\"8\"/></r>");
    CXMLArchive in;
    in.SetLoadingNode(Root(doc));
    RECT c = {1, 2, 3, 4};
    // The read succeeds as a whole although R_Left is no number and two members are absent.
    // Callers that preset a rectangle get their own numbers for those.
    EXPECT_TRUE(in.ReadRect("R", c, TRUE));
    // Right is now -9 and left is 1. They are not swapped, so a loaded rectangle may be inside
    // out.
    EXPECT_TRUE(c.left == 1 && c.top == 2 && c.right == -9 && c.bottom == 4);
    RECT f = {1, 2, 3, 4};
    EXPECT_TRUE(in.ReadRect("Loc", f));
    EXPECT_TRUE(f.left == 8 && f.top == 9 && f.right == 3 && f.bottom == 4);
}

// A record for the callback tests. The call count shows whether the callback ran at all, which an
// unchanged value alone would not prove.
struct Rec {
    int value = 0;
    int calls = 0;
};

// One callback serves both directions. While it runs, the archive stands on the record's own
// element, so the attribute V lands on Item and not on the parent.
void SerializeRec(CXMLArchive& ar, IXMLDOMElement*, void* data)
{
    Rec* r = static_cast<Rec*>(data);
    ++r->calls;
    if (ar.IsLoading())
        ar.ReadInt("V", r->value, TRUE);
    else
        ar.WriteInt("V", r->value, TRUE);
}

// Writes once before throwing, so the test can tell a callback that was stopped midway from one
// that never ran.
void Throwing(CXMLArchive& ar, IXMLDOMElement*, void* data)
{
    ar.WriteInt("Before", 1);
    throw std::runtime_error("callback failure");
}

// Follows the steps for storing a list and reading it back: remove the old items, switch to append
// mode and serialize each record, then select by name and read one element after another.
TEST(XMLArchive, SerializeElementAndLists)
{
    Doc d;
    Rec r;
    // Append mode is off here, so each round replaces the Item before it and only the last value
    // is left.
    for (int v : {1, 2, 3}) {
        r.value = v;
        EXPECT_TRUE(d.out.SerializeElement("Item", &r, SerializeRec));
    }
    EXPECT_EQ(Xml(d.root), "<r><Item V=\"3\"/></r>");

    // A list: remove the old items, append one element per record.
    EXPECT_EQ(d.out.RemoveElements("Item"), 1);
    // In append mode a new element is added without regard to ones already there. Without the
    // removal just before, the old Item with V = 3 would stay at the head of the list.
    d.out.SetAppendMode(TRUE);
    EXPECT_TRUE(d.out.GetAppendMode());
    for (int v : {1, 2, 3}) {
        r.value = v;
        d.out.SerializeElement("Item", &r, SerializeRec);
    }
    EXPECT_EQ(Xml(d.root), "<r><Item V=\"1\"/><Item V=\"2\"/><Item V=\"3\"/></r>");

    // Selecting returns the number of matches and sets the point from which ReadNextElement
    // starts.
    ASSERT_EQ(d.in.SelectElements("Item"), 3);
    int seen[3] = {};
    for (int& s : seen) {
        // A new record for each item, so a value cannot be carried over from the item before.
        Rec item;
        IXMLDOMElementPtr e = d.in.ReadNextElement(&item, SerializeRec);
        ASSERT_TRUE(e);
        s = item.value;
    }
    EXPECT_EQ(seen[0], 1);
    EXPECT_EQ(seen[2], 3);
    Rec after;
    after.value = 42;
    // Past the last item the result is empty and the callback is not run, so a loop can use the
    // returned element as its condition.
    EXPECT_FALSE(d.in.ReadNextElement(&after, SerializeRec));
    EXPECT_EQ(after.value, 42);
    EXPECT_EQ(after.calls, 0);

    // Loading a missing structure leaves the record and calls nothing.
    Rec missing;
    // The same holds for a single structure. Loading does not create the missing element, and the
    // empty result is the caller's sign to keep its defaults.
    EXPECT_FALSE(d.in.SerializeElement("Nope", &missing, SerializeRec));
    EXPECT_EQ(missing.calls, 0);
    EXPECT_FALSE(d.out.SerializeElement("", &r, SerializeRec));
    EXPECT_FALSE(d.out.SerializeElement("Item", nullptr, SerializeRec));
    EXPECT_FALSE(d.out.SerializeElement("Item", &r, nullptr));
    EXPECT_FALSE(d.in.ReadNextElement(nullptr, SerializeRec));

    // An error inside the callback is caught; what was written stays.
    IXMLDOMElementPtr e = d.out.SerializeElement("Bad", &r, Throwing);
    // The element is returned although the callback threw, so the result alone does not tell a
    // caller that the record is incomplete.
    ASSERT_TRUE(e);
    EXPECT_EQ(Xml(e), "<Bad><Before>1</Before></Bad>");

    // A selection is needed before ReadNextElement.
    CXMLArchive fresh;
    fresh.SetLoadingNode(d.root);
    // Reading on without any selection is an error in the calling code and throws. A selection
    // that matched nothing is valid and merely gives no element.
    EXPECT_THROW(fresh.ReadNextElement(&r, SerializeRec), _com_error);
    EXPECT_EQ(fresh.SelectElements("None"), 0);
    EXPECT_FALSE(fresh.ReadNextElement(&r, SerializeRec));
}

// The converter's revision, for the operations that differ.
class OlderArchive : public TXMLArchive<OlderArchive, XMLRevision::Older> {
};

// Written once for both archive classes, whose callbacks have different result types: the older
// revision expects a value, so TRUE is returned for it alone.
template <class Archive>
typename Archive::CallbackResult WritePair(Archive& ar, IXMLDOMElement*, void* data)
{
    const int v = *static_cast<int*>(data);
    ar.WriteInt("甲", v);
    ar.WriteInt("甲", v + 1);  // the same key again: rewritten, not repeated
    // Removes a key that is normally not there yet. An archive that keeps note of its keys must
    // cope with that and still store the key right afterwards.
    ar.RemoveElements("乙");
    ar.WriteString("乙", "二");
    if constexpr (Archive::kRevision == XMLRevision::Older) return TRUE;
}

// Storing into a new element with the keys noted gives the same document as storing
// with a search for every key, whatever order keys are written, rewritten and removed in.
template <class Archive>
void NotedKeysWriteTheSame(const char* start)
{
    using Script = std::function<void(Archive&)>;
    // Each script is a sequence of calls run twice, once per way of storing. They concentrate on
    // repeated keys, because there a wrong note about what exists would add a second element or
    // miss the first.
    const std::pair<const char*, Script> scripts[] = {
        {"rewritten keys",
         [](Archive& a) {
             a.WriteInt("A", 1);
             a.WriteString("名称", "一");
             a.WriteInt("A", 2);
             a.WriteString("名称", "二");
             a.WriteDouble("D", 0.5);
             a.WriteDouble("D", 1.5);
             a.WriteUInt("U", 3);
             // The same key written through two different calls, so the note must belong to the
             // key and not to the type of value.
             a.WriteULong("U", 4);
         }},
        {"removals",
         [](Archive& a) {
             a.RemoveElements("A");
             a.WriteInt("A", 1);
             a.WriteInt("B", 2);
             a.RemoveElements("A");
             a.WriteInt("A", 3);
             a.RemoveElements("对象");
             // Written twice with empty text after a removal: an element without text must still
             // count as present.
             a.WriteString("对象", "");
             a.WriteString("对象", "");
         }},
        {"structures and lists",
         [](Archive& a) {
             int v = 1;
             a.SerializeElement("P", &v, WritePair<Archive>);
             v = 5;
             a.SerializeElement("P", &v, WritePair<Archive>);
             a.SetAppendMode(TRUE);
             a.RemoveElements("Q");
             for (int i = 0; i < 3; ++i) a.SerializeElement("Q", &i, WritePair<Archive>);
             // Leaving append mode with three Q elements in place; the next call meets a key that
             // occurs more than once.
             a.SetAppendMode(FALSE);
             a.SerializeElement("Q", &v, WritePair<Archive>);
             CStringArray items;
             items.Add("x");
             items.Add("");
             a.WriteStringArray("L", items);
             // Writes the list again with one item changed, so that a stale second list or a stale
             // item would show in the comparison.
             items[1] = "y";
             a.WriteStringArray("L", items);
             a.WritePoint("Pt", POINT{1, 2});
             a.WritePoint("Pt", POINT{3, 4});
             a.WriteRect("R", RECT{1, 2, 3, 4});
         }},
        {"children added through the node",
         [](Archive& a) {
             a.WriteInt("A", 1);
             IXMLDOMElementPtr node = a.GetNode();
             IXMLDOMDocumentPtr doc = node->GetownerDocument();
             // Adds a child behind the archive's back, through the node it handed out. Its notes
             // cannot contain Z, yet removing Z must find it.
             node->appendChild(doc->createElement(_bstr_t("Z")));
             EXPECT_EQ(a.RemoveElements("Z"), 1);
             node->appendChild(doc->createElement(_bstr_t("Y")));
             // Y also came from outside, and the write has to treat it just as a search through
             // the element would.
             a.WriteInt("Y", 7);
         }},
    };
    for (const auto& [name, script] : scripts) {
        SCOPED_TRACE(name);
        std::string xml[2];
        // Round 0 stores with searches and gives the expected text, round 1 stores with noted
        // keys. Each parses its own copy of the start document, so neither sees the other's
        // elements.
        for (int noted = 0; noted < 2; ++noted) {
            IXMLDOMDocumentPtr doc = Parse(start);
            IXMLDOMElementPtr root = Root(doc);
            Archive a;
            if (noted)
                a.SetNewStoringNode(root);
            else
                a.SetStoringNode(root);
            script(a);
            xml[noted] = Xml(root);
        }
        // Checks sameness only. The form of the output itself is pinned by the other tests of this
        // group.
        EXPECT_EQ(xml[1], xml[0]);
    }
}

TEST(XMLArchive, NotedKeysWriteWhatSearchedKeysWrite)
{
    // The starts go beyond a really new element: existing keys that the scripts also write, an
    // attribute, and plain text. Starting with notes on such an element must not lose or repeat
    // what it already has.
    for (const char* start : {"<r/>", "<r a=\"1\"/>", "<r><A>0</A><Q/><对象>旧</对象></r>", "<r>text</r>"}) {
        SCOPED_TRACE(start);
        NotedKeysWriteTheSame<CXMLArchive>(start);
        NotedKeysWriteTheSame<OlderArchive>(start);
    }
}

// Flags are stored as plain TRUE or FALSE: a 5 comes back as TRUE. SetFlag returns the new value,
// not the previous one.
TEST(XMLArchive, FlagsAndNode)
{
    CXMLArchive a;
    EXPECT_EQ(a.SetFlag(5), TRUE);
    EXPECT_EQ(a.GetFlag(), TRUE);
    EXPECT_EQ(a.SetFlag(FALSE), FALSE);
    EXPECT_FALSE(a.GetAppendMode());
    IXMLDOMDocumentPtr doc = Parse("<r/>");
    a.SetStoringNode(Root(doc));
    EXPECT_TRUE(a.IsStoring());
    EXPECT_FALSE(a.IsLoading());
    // The archive hands out the very element it was given, which the noted keys script depends on.
    EXPECT_EQ(a.GetNode(), Root(doc));
}

// The sign in the zone text is the POSIX one, so "CST-8" lies eight hours ahead of UTC. The
// expected texts depend on it, which is why the zone is set before the first time is made.
TEST(XMLArchive, DatesUnderAFixedZone)
{
    xmltest::ScopedTZ tz("CST-8");
    Doc d;
    CTime t(2003, 5, 17, 8, 30, 0);
    EXPECT_TRUE(d.out.WriteTime("T", t));
    // The last argument asks for UTC: 08:30 local less eight hours is 00:30, marked with Z. Both
    // forms read back as the same moment.
    EXPECT_TRUE(d.out.WriteTime("U", t, FALSE, TRUE));
    // Attribute mode stores nothing for a CTime but still returns the archive's element, so the
    // result looks like a success.
    EXPECT_EQ(d.out.WriteTime("A", t, TRUE), d.root);
    EXPECT_EQ(d.Text("T"), "2003-05-17T08:30:00+08:00");
    EXPECT_EQ(d.Text("U"), "2003-05-17T00:30:00Z");
    EXPECT_EQ(Attr(d.root, "A"), "<none>");
    CTime back;
    EXPECT_TRUE(d.in.ReadTime("T", back));
    EXPECT_EQ(back, t);
    back = CTime();
    EXPECT_TRUE(d.in.ReadTime("U", back));
    EXPECT_EQ(back, t);

    // The third field is the day of the week, so the 17 is the day of the month. The clock fields
    // are written as they are and marked with Z, with no shift for the zone.
    SYSTEMTIME st = {2003, 5, 6, 17, 8, 30, 0, 0};
    EXPECT_TRUE(d.out.WriteSystemTime("S", st));
    EXPECT_EQ(d.Text("S"), "2003-05-17T08:30:00Z");
    SYSTEMTIME sb = {};
    EXPECT_TRUE(d.in.ReadSystemTime("S", sb));
    // The text holds no day of the week; the 6, a Saturday, has been worked out from the date.
    EXPECT_TRUE(sb.wYear == 2003 && sb.wDay == 17 && sb.wHour == 8 && sb.wMinute == 30 && sb.wDayOfWeek == 6);
    SYSTEMTIME old = {1850, 1, 0, 1, 0, 0, 0, 0};
    d.out.WriteSystemTime("Old", old);
    // A date before 1970 is stored as the zero time stamp, which the zone shows as 08:00. A date
    // in 3001, by contrast, is refused.
    EXPECT_EQ(d.Text("Old"), "1970-01-01T08:00:00Z");
    SYSTEMTIME late = {3001, 1, 0, 2, 0, 0, 0, 0};
    EXPECT_FALSE(d.out.WriteSystemTime("Late", late));

    // A FILETIME counts in UTC, so 00:30 is stored as 08:30 with the offset +08:00. Unlike the
    // CTime above, it is written in attribute mode too.
    SYSTEMTIME utc = {2003, 5, 6, 17, 0, 30, 0, 0};
    FILETIME ft;
    ASSERT_TRUE(SystemTimeToFileTime(&utc, &ft));
    EXPECT_TRUE(d.out.WriteFileTime("F", ft));
    EXPECT_TRUE(d.out.WriteFileTime("F", ft, TRUE));
    EXPECT_EQ(d.Text("F"), "2003-05-17T08:30:00+08:00");
    EXPECT_EQ(Attr(d.root, "F"), "2003-05-17T08:30:00+08:00");
    for (BOOL attribute : {FALSE, TRUE}) {
        FILETIME fb = {};
        EXPECT_TRUE(d.in.ReadFileTime("F", fb, attribute));
        // Compared to the full resolution of the type, so a remainder picked up on the way through
        // text would show.
        EXPECT_EQ(CompareFileTime(&fb, &ft), 0);
    }

    // This type carries no zone. Both forms store 08:30 and differ only in the ending, "+08:00" or
    // "Z"; on reading, 08:30 less eight hours gives 00:30 for the first, and the second is
    // unchanged.
    COleDateTime dt(2003, 5, 17, 8, 30, 0);
    EXPECT_TRUE(d.out.WriteOleDateTime("O", dt));
    EXPECT_TRUE(d.out.WriteOleDateTime("OZ", dt, FALSE, TRUE));
    EXPECT_TRUE(d.out.WriteOleDateTime("OA", dt, TRUE));
    EXPECT_EQ(d.Text("O"), "2003-05-17T08:30:00+08:00");
    EXPECT_EQ(d.Text("OZ"), "2003-05-17T08:30:00Z");
    // The attribute holds the date as a count of days with a fraction, so it is compared as a
    // number and not as text.
    EXPECT_NEAR(std::stod(Attr(d.root, "OA")), dt.m_dt, 1e-9);  // the day number
    COleDateTime ob;
    EXPECT_TRUE(d.in.ReadOleDateTime("O", ob));
    EXPECT_EQ(ob.Format("%Y-%m-%d %H:%M:%S"), "2003-05-17 00:30:00");  // the offset is taken off
    EXPECT_TRUE(d.in.ReadOleDateTime("OZ", ob));
    EXPECT_EQ(ob, dt);

    // A text that does not parse resets the value and still gives the element; a date
    // outside the time-stamp range is a failed read.
    IXMLDOMDocumentPtr doc = Parse("<r B=\"bad\"><Bad>bad</Bad><Far>3500-01-01T00:00:00Z</Far></r>");
    CXMLArchive in;
    in.SetLoadingNode(Root(doc));
    // Starts at 5 so that the reset to 0 can be seen. The reads in this part change the value even
    // when it cannot be parsed.
    CTime v(int64_t(5));
    EXPECT_TRUE(in.ReadTime("Bad", v));
    EXPECT_EQ(v.GetTime(), 0);
    v = CTime(int64_t(5));
    EXPECT_TRUE(in.ReadTime("B", v, TRUE));
    EXPECT_EQ(v.GetTime(), 0);
    v = CTime(int64_t(5));
    EXPECT_FALSE(in.ReadTime("Far", v));
    // The failed read has cleared the value as well, so the caller cannot fall back on the time it
    // passed in.
    EXPECT_EQ(v.GetTime(), 0);
    COleDateTime ov(2.0);
    EXPECT_TRUE(in.ReadOleDateTime("Bad", ov));
    // The reset value is the zero time stamp in local time, hence 08:00 under this zone.
    EXPECT_EQ(ov.Format("%Y-%m-%d %H:%M:%S"), "1970-01-01 08:00:00");
}

// A span is stored in element mode as a whole number of seconds. One day, 2 hours, 3 minutes and 4
// seconds make 86400 + 7200 + 180 + 4 = 93784.
TEST(XMLArchive, Spans)
{
    Doc d;
    EXPECT_TRUE(d.out.WriteTimeSpan("T", CTimeSpan(1, 2, 3, 4)));
    EXPECT_TRUE(d.out.WriteTimeSpan("N", CTimeSpan(-5)));
    EXPECT_EQ(d.out.WriteTimeSpan("A", CTimeSpan(5), TRUE), d.root);
    EXPECT_EQ(d.Text("T"), "93784");
    // Negative seconds are stored as an unsigned 32-bit number: 2^32 - 5 = 4294967291. Reading
    // turns it back into -5.
    EXPECT_EQ(d.Text("N"), "4294967291");
    EXPECT_EQ(Attr(d.root, "A"), "<none>");
    CTimeSpan t, n;
    EXPECT_TRUE(d.in.ReadTimeSpan("T", t));
    EXPECT_TRUE(d.in.ReadTimeSpan("N", n));
    EXPECT_EQ(t.GetTotalSeconds(), 93784);
    EXPECT_EQ(n.GetTotalSeconds(), -5);

    EXPECT_TRUE(d.out.WriteOleDateTimeSpan("O", COleDateTimeSpan(1.5 / 86400)));
    EXPECT_TRUE(d.out.WriteOleDateTimeSpan("P", COleDateTimeSpan(1, 0, 0, 0)));
    EXPECT_TRUE(d.out.WriteOleDateTimeSpan("Q", COleDateTimeSpan(0.25), TRUE));
    // A span of 1.5 seconds is rounded to the nearest whole second and not cut to 1.
    EXPECT_EQ(d.Text("O"), "2");
    EXPECT_EQ(d.Text("P"), "86400");
    EXPECT_EQ(Attr(d.root, "Q"), "0.25");
    COleDateTimeSpan o;
    EXPECT_TRUE(d.in.ReadOleDateTimeSpan("P", o));
    // The 86400 seconds read from the text become one day, the unit this span type counts in.
    EXPECT_DOUBLE_EQ(static_cast<double>(o), 1.0);

    IXMLDOMDocumentPtr doc = Parse("<r S=\"172800\"><X>12abc</X></r>");
    CXMLArchive in;
    in.SetLoadingNode(Root(doc));
    EXPECT_TRUE(in.ReadTimeSpan("X", t));
    // Spans in elements follow the same lenient rule as the integers: digits up to the first
    // letter.
    EXPECT_EQ(t.GetTotalSeconds(), 12);
    EXPECT_TRUE(in.ReadOleDateTimeSpan("S", o, TRUE));
    // 172800 / 86400 = 2 days.
    EXPECT_DOUBLE_EQ(static_cast<double>(o), 2.0);
}

}  // namespace test_docmodel_xmlarchive
