// An element written straight into a string is the text libxml2's xmlNodeDump writes for
// it, in a document whose encoding is known and in one whose encoding is not known yet (as
// while it is parsed, when attribute values' other characters become references); what
// it does not write is left to xmlNodeDump, the string as it was.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <libxml/parser.h>
#include <libxml/tree.h>

#include "platform/xml/plaindump.h"

namespace test_platform_xml_plaindump {

std::string Dumped(xmlDocPtr doc, xmlNodePtr node)
{
    xmlBufferPtr buf = xmlBufferCreate();
    xmlNodeDump(buf, doc, node, 0, 0);
    std::string s(reinterpret_cast<const char*>(xmlBufferContent(buf)), static_cast<size_t>(xmlBufferLength(buf)));
    xmlBufferFree(buf);
    return s;
}

void Elements(xmlNodePtr node, std::vector<xmlNodePtr>& out)
{
    for (; node; node = node->next) {
        if (node->type != XML_ELEMENT_NODE) continue;
        out.push_back(node);
        Elements(node->children, out);
    }
}

xmlDocPtr Parse(const std::string& xml)
{
    return xmlReadMemory(xml.data(), static_cast<int>(xml.size()), "t.xml", nullptr, XML_PARSE_NONET);
}

// Every element of the document, with its encoding known and not known.
void ExpectEveryElementAsDumped(xmlDocPtr doc)
{
    const xmlChar* encoding = doc->encoding;
    for (const bool known : {true, false}) {
        SCOPED_TRACE(known ? "encoding known" : "encoding not known yet");
        doc->encoding = known ? (encoding ? encoding : BAD_CAST "UTF-8") : nullptr;
        std::vector<xmlNodePtr> elements;
        Elements(doc->children, elements);
        ASSERT_FALSE(elements.empty());
        for (xmlNodePtr e : elements) {
            std::string out = "before";
            ASSERT_TRUE(xmldom::AppendPlainXml(doc, e, out)) << e->name;
            EXPECT_EQ(out, "before" + Dumped(doc, e));
        }
    }
    doc->encoding = encoding;
}

TEST(PlainDump, ElementsAreWrittenAsXmlNodeDumpWritesThem)
{
    const char* const kDocuments[] = {
        "<a/>",
        "<a></a>",
        "<a x=\"\"/>",
        "<a>text</a>",
        // Every character the two escapings treat apart, in values and in text.
        "<a v=\"&lt;&gt;&amp;&quot;'&#9;&#10;&#13; x\">&lt;&gt;&amp;\"'&#9;&#10;&#13;\ttab\nline</a>",
        "<a v=\"&#x1F600;&#xE000;&#xFFFD;&#x7F;&#x80;&#x7FF;&#x800;\">&#x1F600;&#x7F;&#x80;</a>",
        // Chinese names, values and texts (in UTF-8: narrow literals are GBK here).
        u8"<作品 名称=\"生成的作品\" 页=\"页面1\"><页面 name=\"页面2\">第1个标签的文字<标签 x=\"1\"/>尾</页面></作品>",
        "<r><p a=\"1\" b=\"2\" c=\"3\"><q><s>deep</s></q><q/>mixed<t>x</t></p><p/></r>",
        u8"<ZaventaObj Stamp=\"Zaventa.Label\" name=\"标签0\"><Location Top=\"0\" Left=\"0\"/><Text>第0个标签的文字</Text>"
        u8"<Script>ExecObjMethod(\"标签1\", \"Show\") &amp; a &lt; b</Script></ZaventaObj>",
        "<a>  <b/>\n  <c> </c>\r\n</a>",
    };
    for (const char* text : kDocuments) {
        for (const char* declaration : {"", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"}) {
            SCOPED_TRACE(std::string(declaration) + text);
            xmlDocPtr doc = Parse(std::string(declaration) + text);
            ASSERT_TRUE(doc);
            ExpectEveryElementAsDumped(doc);
            xmlFreeDoc(doc);
        }
    }
}

TEST(PlainDump, WhatItDoesNotWriteIsLeftToXmlNodeDump)
{
    const char* const kDocuments[] = {
        "<a><!-- comment --></a>",
        "<a><![CDATA[x]]></a>",
        "<a><?pi x?></a>",
        "<a xmlns=\"urn:x\"/>",
        "<a xmlns:p=\"urn:x\"><p:b/></a>",
        "<a xmlns:p=\"urn:x\" p:v=\"1\"/>",
        "<!DOCTYPE a [<!ENTITY e \"x\">]><a>&e;</a>",
        "<!DOCTYPE a><a/>",
    };
    for (const char* text : kDocuments) {
        SCOPED_TRACE(text);
        xmlDocPtr doc = Parse(text);
        ASSERT_TRUE(doc);
        std::string out = "before";
        EXPECT_FALSE(xmldom::AppendPlainXml(doc, xmlDocGetRootElement(doc), out));
        EXPECT_EQ(out, "before");
        xmlFreeDoc(doc);
    }
    // Bytes that are not UTF-8 in a value, while the encoding is not known: libxml2 writes
    // a reference to each byte and reports an error.
    xmlDocPtr doc = Parse("<a><b/></a>");
    xmlNodePtr b = xmlDocGetRootElement(doc)->children;
    for (const char* value : {"\xFF", "x\xE9", "\xE4\xB8", "\xED\xA0\x80"}) {
        SCOPED_TRACE(value);
        xmlSetProp(b, BAD_CAST "v", BAD_CAST value);
        doc->encoding = nullptr;
        std::string out = "before";
        EXPECT_FALSE(xmldom::AppendPlainXml(doc, xmlDocGetRootElement(doc), out));
        EXPECT_EQ(out, "before");
    }
    xmlFreeDoc(doc);
}

}  // namespace test_platform_xml_plaindump
