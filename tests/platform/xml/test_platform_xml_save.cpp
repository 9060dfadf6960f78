// Saving indents (a loaded document re-indents, nodes added later included), writes the
// "xml" instruction as the one declaration, and the converter's identity stylesheet
// indents into a second document that saves as GB2312.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "platform/xml/xmldom.h"

namespace test_platform_xml_save {

// The stylesheet the converter holds as a constant.
const char kIdentity[] =
    "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
    "<xsl:output method=\"xml\" indent=\"yes\" encoding=\"GB2312\"/>"
    "<xsl:template match=\"/\"><xsl:apply-templates select=\"@* | node()\"/></xsl:template>"
    "<xsl:template match=\"@*| node()\"><xsl:copy><xsl:apply-templates select=\"@* | node()\"/></xsl:copy>"
    "</xsl:template></xsl:stylesheet>";

// Expected bytes of a save, compared by every test here that saves successfully: two spaces per
// level, an empty element closed in its own tag, text kept on its element's line, one newline at
// the end. The Chinese text matches the declared encoding because narrow literals are GBK in these
// tests.
const char kIndented[] =
    "<?xml version=\"1.0\" encoding=\"GB2312\"?>\n"
    "<ZaventaProject>\n"
    "  <ProjectInfo VERSION=\"3\">\n"
    "    <Description>页面 1</Description>\n"
    "  </ProjectInfo>\n"
    "  <ZaventaScene name=\"页面1\">\n"
    "    <SceneInfo/>\n"
    "    <ZaventaObj name=\"标签\"/>\n"
    "  </ZaventaScene>\n"
    "</ZaventaProject>\n";

// The converter's way: instruction, root, header, one page with one object.
IXMLDOMDocumentPtr BuildWork()
{
    IXMLDOMDocumentPtr doc(CLSID_DOMDocument);
    // Appended before the root so that it is the document's first child. Its quotes are single
    // here and double in kIndented, so a save writes the declaration anew and does not copy this
    // text.
    doc->appendChild(doc->createProcessingInstruction("xml", "version='1.0' encoding='GB2312'"));
    doc->Putasync(VARIANT_FALSE);
    IXMLDOMElementPtr root = doc->createElement("ZaventaProject");
    doc->appendChild(root);
    IXMLDOMElementPtr info = doc->createElement("ProjectInfo");
    root->appendChild(info);
    // A number goes in as a numeric variant and has to come out as the text "3".
    info->setAttribute("VERSION", _variant_t(3));
    // Created through the root's owner document, which has to be the same document for the element
    // to fit under ProjectInfo.
    IXMLDOMElementPtr desc = root->GetownerDocument()->createElement("Description");
    desc->Puttext("页面 1");
    info->appendChild(desc);
    IXMLDOMElementPtr scene = doc->createElement("ZaventaScene");
    root->appendChild(scene);
    scene->setAttribute("name", _variant_t("页面1"));
    scene->appendChild(doc->createElement("SceneInfo"));
    IXMLDOMElementPtr obj = doc->createElement("ZaventaObj");
    obj->setAttribute("name", _variant_t("标签"));
    scene->appendChild(obj);
    return doc;
}

// Reads in binary so that the comparison is byte for byte. A file that cannot be opened gives an
// empty string, which then fails the comparison with kIndented.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(Save, WritesIndentedGb2312WithOneDeclaration)
{
    IXMLDOMDocumentPtr doc = BuildWork();
    EXPECT_EQ(doc->saveToBuffer(), kIndented);
    // The instruction is still the document's first child afterwards.
    EXPECT_EQ(doc->GetfirstChild()->GetnodeType(), NODE_PROCESSING_INSTRUCTION);
    // A second save must give the same text: had the first one dropped, moved or doubled the
    // instruction, or left indentation behind as text nodes, the result would differ.
    EXPECT_EQ(doc->saveToBuffer(), kIndented);
}

TEST(Save, LoadedDocumentsReindentWithAddedNodes)
{
    // The same work as BuildWork makes, less the ZaventaObj, with stray newlines, spaces and a tab
    // between elements. None of that whitespace may survive, while the space inside "页面 1" must.
    const char oddlySpaced[] =
        "<?xml version=\"1.0\" encoding=\"GB2312\"?>\n<ZaventaProject>\n      <ProjectInfo VERSION=\"3\">"
        "<Description>页面 1</Description>\n</ProjectInfo>\n\n\t<ZaventaScene name=\"页面1\"><SceneInfo/></ZaventaScene>"
        "</ZaventaProject>";
    IXMLDOMDocumentPtr doc(CLSID_DOMDocument);
    // The size leaves out the literal's terminating NUL, which is not part of the XML.
    ASSERT_EQ(doc->loadFromBuffer(oddlySpaced, sizeof oddlySpaced - 1), VARIANT_TRUE);
    IXMLDOMElementPtr scene = doc->GetdocumentElement()->selectSingleNode("ZaventaScene");
    IXMLDOMElementPtr obj = doc->createElement("ZaventaObj");
    obj->setAttribute("name", _variant_t("标签"));
    // The new node has no whitespace around it, unlike its loaded neighbours, yet has to land on a
    // line of its own at four spaces, as in kIndented.
    scene->appendChild(obj);
    EXPECT_EQ(doc->saveToBuffer(), kIndented);
}

TEST(Save, IdentityStylesheetIndentsIntoAnotherDocument)
{
    IXMLDOMDocumentPtr work = BuildWork();
    IXMLDOMDocumentPtr style(CLSID_DOMDocument);
    ASSERT_EQ(style->loadXML(kIdentity), VARIANT_TRUE);
    IXMLDOMDocumentPtr out(CLSID_DOMDocument);
    // The result goes into an existing document, passed as an object in a variant. The work
    // carries an "xml" instruction and the stylesheet also asks for GB2312, but the saved file
    // below may hold just one declaration.
    work->transformNodeToObject(style, _variant_t(out));
    ASSERT_TRUE(out->selectSingleNode("ZaventaProject"));

    // A writable array, not a pointer to a literal, because mkdtemp replaces the X's in place.
    char dir[] = "/tmp/zv-xml-save-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    std::string path = std::string(dir) + "/new.XZV";
    out->save(_variant_t(path.c_str()));
    EXPECT_EQ(ReadFile(path), kIndented);
    // The file goes first, since rmdir removes only an empty folder.
    std::remove(path.c_str());
    rmdir(dir);

    // The work document itself is unchanged by the transform.
    EXPECT_EQ(work->saveToBuffer(), kIndented);
}

TEST(Save, FailuresReportTheSystemError)
{
    IXMLDOMDocumentPtr doc = BuildWork();
    try {
        doc->save(_variant_t("/nonexistent-folder/new.XZV"));
        FAIL() << "saved";
    } catch (const _com_error& e) {
        // System error 3 is "path not found", so the expected code is 0x80070003: the missing
        // folder is told apart from other failures.
        EXPECT_EQ(e.Error(), HRESULT_FROM_WIN32(3));
    }
    if (getuid() != 0) {  // root writes anywhere
        try {
            doc->save(_variant_t("/proc/new.XZV"));
            FAIL() << "saved";
        } catch (const _com_error& e) {
            // Which error the system gives here is left open; it only has to be a failure.
            EXPECT_NE(e.Error(), S_OK);
        }
    }
    IXMLDOMDocumentPtr style(CLSID_DOMDocument);
    // Well-formed XML, so the load succeeds and the failure has to come from the transform.
    ASSERT_EQ(style->loadXML(_bstr_t(u"<not-a-stylesheet/>")), VARIANT_TRUE);
    IXMLDOMDocumentPtr out(CLSID_DOMDocument);
    EXPECT_THROW(doc->transformNodeToObject(style, _variant_t(out)), _com_error);
    // A failed transform leaves the target document without a root element.
    EXPECT_EQ(out->GetdocumentElement(), nullptr);
}

}  // namespace test_platform_xml_save
