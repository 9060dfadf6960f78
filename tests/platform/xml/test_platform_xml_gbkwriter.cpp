// The writer of plain documents gives the very bytes of libxml2's own indented save
// through the GB2312 handler, and leaves every other document to libxml2 untouched.
#include <gtest/gtest.h>

#include <string>

#include <libxml/parser.h>
#include <libxml/tree.h>

#include "platform/xml/gbkwriter.h"
#include "platform/xml/xmllib.h"

namespace test_platform_xml_gbkwriter {

struct Doc {
    xmlDocPtr doc;
    Doc(const std::string& utf8, int options)
        : doc(xmlReadMemory(utf8.data(), static_cast<int>(utf8.size()), nullptr, "UTF-8", XML_PARSE_NONET | options))
    {
    }
    ~Doc() { xmlFreeDoc(doc); }
};

std::string LibxmlSave(xmlDocPtr doc, const char* encoding)
{
    xmlChar* mem = nullptr;
    int size = 0;
    xmlDocDumpFormatMemoryEnc(doc, &mem, &size, encoding, 1);
    std::string bytes = mem ? std::string(reinterpret_cast<const char*>(mem), static_cast<size_t>(size)) : "";
    xmlFree(mem);
    return bytes;
}

std::string Nested(int depth, const std::string& inner)
{
    std::string s;
    for (int i = 0; i < depth; ++i) s += "<n" + std::to_string(i) + " d='" + std::to_string(i) + "'>";
    s += inner;
    for (int i = depth - 1; i >= 0; --i) s += "</n" + std::to_string(i) + ">";
    return s;
}

TEST(GbkWriter, PlainDocumentsComeOutAsLibxml2WritesThem)
{
    xmldom::EnsureXmlLibrary();
    const std::string cases[] = {
        u8"<r/>",
        u8"<r a='1' b=''><c/><d>text</d><e x='&lt;&amp;&gt;&quot;&#9;&#10;&#13;&apos;'/></r>",
        // Chinese names and values, 镕 and 堃 beyond GB2312 but in GBK
        u8"<名称 属性='图片一 镕'><子 a='堃'>文字 镕堃</子><子/></名称>",
        // characters GBK has not: references, in texts, values and names alike
        u8"<r a='\u0E01-\U0001F600'><\u0E01>x\u0E01y\U0001F600z</\u0E01></r>",
        // text inside an element keeps it and what is below it unindented
        u8"<r>a<b>c<d/><e><f/></e></b>g<h><i/></h></r>",
        u8"<r><a><b>t</b></a><c>x<d><e/></d></c><f/></r>",
        u8"<r>a&#13;b &lt; &amp; &gt; \"q\" 'x'\t\n end</r>",
        // deeper than the indentation goes
        Nested(40, u8"<leaf/>"),
        Nested(33, u8"text"),
        u8"<?xml version='1.0' standalone='yes'?><r/>",
        u8"<?xml version='1.0' standalone='no'?><r><a/></r>",
    };
    for (int options : {0, static_cast<int>(XML_PARSE_NOBLANKS)}) {
        for (const std::string& text : cases) {
            SCOPED_TRACE(text);
            Doc d(text, options);
            ASSERT_TRUE(d.doc);
            const std::string expected = LibxmlSave(d.doc, "GB2312");
            for (const char* encoding : {"GB2312", "gb2312"}) {
                std::string out = "kept";
                ASSERT_TRUE(xmldom::WriteIndentedGbk(d.doc, encoding, out));
                EXPECT_EQ(out, "kept" + (encoding[0] == 'G' ? expected : LibxmlSave(d.doc, encoding)));
            }
        }
    }
}

TEST(GbkWriter, LeavesEverythingElseToLibxml2)
{
    xmldom::EnsureXmlLibrary();
    const char* cases[] = {
        u8"<r><!--c--></r>",     u8"<!--c--><r/>",           u8"<r><![CDATA[x]]></r>", u8"<r><?p d?></r>",
        u8"<r xmlns='urn:u'/>",  u8"<p:r xmlns:p='urn:p'/>", u8"<r xmlns:p='urn:p' p:a='1'/>",
        u8"<!DOCTYPE r><r/>",    u8"<r/><?p d?>",
    };
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        Doc d(text, 0);
        ASSERT_TRUE(d.doc);
        std::string out = "kept";
        EXPECT_FALSE(xmldom::WriteIndentedGbk(d.doc, "GB2312", out));
        EXPECT_EQ(out, "kept");
    }
    // Another encoding is libxml2's too.
    Doc plain(u8"<r/>", 0);
    std::string out;
    EXPECT_FALSE(xmldom::WriteIndentedGbk(plain.doc, "UTF-8", out));
    EXPECT_FALSE(xmldom::WriteIndentedGbk(plain.doc, "GBK", out));
    EXPECT_EQ(out, "");
}

}  // namespace test_platform_xml_gbkwriter
