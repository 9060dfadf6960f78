// The two revisions of the archive side by side: each row is one place where the
// converter's older revision differs from the player's, run through an archive and the
// element callbacks of either revision.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <type_traits>

#include "converter/xml/XMLSerializers.h"
#include "tests/docmodel/xml_fixture.h"

namespace test_converter_xml_revisions {

using xmltest::Parse;
using xmltest::Root;
using xmltest::Xml;

template <class Archive>
using Action = std::string (*)(Archive& ar, IXMLDOMElement* root);

// A document, what is done with its root through an archive of each revision (one
// generic lambda), and what that gives back in each revision.
struct Row {
    const char* what;
    const char* xml;
    Action<CXMLArchive> current;
    Action<conv::CXMLArchive> older;
    const char* currentGives;
    const char* olderGives;
};

// A row whose action is one generic lambda, taken for each revision.
template <class F>
Row MakeRow(const char* what, const char* xml, F action, const char* currentGives, const char* olderGives)
{
    return {what, xml, action, action, currentGives, olderGives};
}

template <class Archive>
XMLCallbackResult<Archive> Failing(Archive&, IXMLDOMElement*, void*)
{
    throw std::runtime_error("callback failure");
}

// Reports failure where the revision's callbacks have a result.
template <class Archive>
XMLCallbackResult<Archive> Refusing(Archive&, IXMLDOMElement*, void*)
{
    return static_cast<XMLCallbackResult<Archive>>(FALSE);
}

// What a callback gives back: "-" for nothing, else "T" or "F".
template <class Archive, class Record>
std::string Reported(XMLCallbackResult<Archive> (*callback)(Archive&, IXMLDOMElement*, void*), Archive& ar,
                     IXMLDOMElement* element, Record& record)
{
    if constexpr (std::is_void_v<XMLCallbackResult<Archive>>) {
        callback(ar, element, &record);
        return "-";
    } else {
        return callback(ar, element, &record) ? "T" : "F";
    }
}

template <class Archive>
using EffectParam = typename XMLCallbackRevision<Archive>::EffectParam;

const Row kRows[] = {
    // The three operations of the archive.
    MakeRow(
        "WriteString of an empty value", "<r><Old>text</Old></r>",
        [](auto& ar, IXMLDOMElement* root) {
            ar.SetStoringNode(root);
            ar.WriteString("Old", "");
            ar.WriteString("\xC3\xFB\xB3\xC6", "");  // 名称
            return Xml(root);
        },
        "<r><Old/><\xC3\xFB\xB3\xC6/></r>", "<r><Old>text</Old><\xC3\xFB\xB3\xC6/></r>"),
    MakeRow(
        "WriteStringArray over a longer list",
        "<r><L><ELEMENT0>a</ELEMENT0><ELEMENT1>b</ELEMENT1><ELEMENT2>c</ELEMENT2></L><After/></r>",
        [](auto& ar, IXMLDOMElement* root) {
            ar.SetStoringNode(root);
            CStringArray items;
            items.Add("\xD6\xD0");  // 中
            items.Add("");
            return ar.WriteStringArray("L", items) ? Xml(root) : "<null>";
        },
        "<r><After/><L><ELEMENT0>\xD6\xD0</ELEMENT0><ELEMENT1/></L></r>",
        "<r><L><ELEMENT0>\xD6\xD0</ELEMENT0><ELEMENT1>b</ELEMENT1><ELEMENT2>c</ELEMENT2></L><After/></r>"),
    MakeRow(
        "ReadNextElement: a good, a failing and a refusing callback, then the end",
        "<r><I X=\"1\"/><I X=\"2\"/><I X=\"3\"/></r>",
        [](auto& ar, IXMLDOMElement* root) {
            using Archive = std::decay_t<decltype(ar)>;
            ar.SetLoadingNode(root);
            ar.SelectElements("I");
            POINT p = {};
            std::string gives;
            gives += ar.ReadNextElement(&p, SerializePoint<Archive>) ? "1" : "0";
            gives += ar.ReadNextElement(&p, Failing<Archive>) ? "1" : "0";
            gives += ar.ReadNextElement(&p, Refusing<Archive>) ? "1" : "0";
            gives += ar.ReadNextElement(&p, SerializePoint<Archive>) ? "1" : "0";
            return gives + " x=" + std::to_string(p.x);
        },
        "1110 x=1", "1000 x=1"),
    // The two of the element callbacks.
    MakeRow(
        "what each callback gives back", "<r/>",
        [](auto& ar, IXMLDOMElement* root) {
            ar.SetStoringNode(root);
            EffectParam<std::decay_t<decltype(ar)>> effect;
            tagScriptInfo script;
            tagVariableInfo variable;
            tagKeyEventInfo key;
            tagCustomEventInfo custom;
            RECT rect = {};
            POINT point = {};
            SIZE size = {};
            LOGFONT font = {};
            COLORREF colour = 0;
            CHARFORMAT2 format = {};
            return Reported(SerializeTransition, ar, root, effect) + Reported(SerializeScript, ar, root, script) +
                   Reported(SerializeVariable, ar, root, variable) + Reported(SerializeKeyEvent, ar, root, key) +
                   Reported(SerializeCustomEvent, ar, root, custom) + Reported(SerializeRect, ar, root, rect) +
                   Reported(SerializePoint, ar, root, point) + Reported(SerializeSize, ar, root, size) +
                   Reported(SerializeLogFont, ar, root, font) + Reported(SerializeColor, ar, root, colour) +
                   Reported(SerializeCharFormat, ar, root, format);
        },
        "-----------", "TTTTTTTTTTT"),
    MakeRow(
        "SerializeRect loading Left > Right and Top > Bottom",
        "<r><T Top=\"10\" Left=\"50\" Right=\"20\" Bottom=\"5\"/></r>",
        [](auto& ar, IXMLDOMElement* root) {
            ar.SetLoadingNode(root);
            RECT rc = {};
            ar.SerializeElement("T", &rc, SerializeRect);
            return std::to_string(rc.left) + "," + std::to_string(rc.top) + "," + std::to_string(rc.right) + "," +
                   std::to_string(rc.bottom);
        },
        "20,5,50,10", "50,10,20,5"),
};

TEST(XMLArchiveRevisions, Differences)
{
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.what);
        IXMLDOMDocumentPtr a = Parse(row.xml), b = Parse(row.xml);
        CXMLArchive current;
        conv::CXMLArchive older;
        EXPECT_EQ(row.current(current, Root(a)), row.currentGives);
        EXPECT_EQ(row.older(older, Root(b)), row.olderGives);
    }
}

}  // namespace test_converter_xml_revisions
