// Work files are declared GB2312 but hold GBK: they load (GB2312 read as GB18030), their
// names and texts come back as the same GBK bytes, and a saved file is declared GB2312,
// written in GBK and parses back the same.
#include <gtest/gtest.h>

#include <iconv.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include <libxml/encoding.h>

#include "platform/xml/xmldom.h"
#include "platform/xml/xmllib.h"

namespace test_platform_xml_encoding {

// Narrow literals are compiled to GBK: 镕 is E9 46, 堃 is 88 D2, neither in GB2312.
const char kName[] = "朱镕基";
const char kText[] = "堃 and 镕, 中文";

std::string WorkFile(const char* declaration)
{
    return std::string("<?xml version=\"1.0\" encoding=\"") + declaration +
           "\"?>\r\n<ZaventaProject>\r\n  <ProjectInfo ProjectName=\"" + kName + "\">\r\n    <Description>" +
           kText + "</Description>\r\n    <镕堃>x</镕堃>\r\n  </ProjectInfo>\r\n</ZaventaProject>\r\n";
}

std::string Gbk(const _bstr_t& b) { return static_cast<const char*>(b); }

std::string TempDir()
{
    char pattern[] = "/tmp/zv-xml-XXXXXX";
    const char* dir = mkdtemp(pattern);
    return dir ? dir : "/tmp";
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void CheckWork(IXMLDOMDocument* doc)
{
    IXMLDOMElementPtr info = doc->GetdocumentElement()->selectSingleNode("ProjectInfo");
    ASSERT_TRUE(info);
    EXPECT_EQ(Gbk(_bstr_t(info->getAttribute("ProjectName"))), kName);
    EXPECT_EQ(Gbk(info->selectSingleNode("Description")->Gettext()), kText);
    IXMLDOMNodePtr named = info->selectSingleNode("镕堃");  // element names too
    ASSERT_TRUE(named);
    EXPECT_EQ(Gbk(named->GetnodeName()), "镕堃");
}

TEST(Encoding, Gb2312DeclaredFilesWithGbkCharactersLoad)
{
    ASSERT_NE(std::string(kName).find("\xE9\x46"), std::string::npos);
    ASSERT_NE(std::string(kText).find("\x88\xD2"), std::string::npos);
    for (const char* label : {"GB2312", "gb2312", "GBK", "GB18030"}) {
        SCOPED_TRACE(label);
        std::string bytes = WorkFile(label);
        IXMLDOMDocumentPtr doc(CLSID_DOMDocument);
        ASSERT_EQ(doc->loadFromBuffer(bytes.data(), bytes.size()), VARIANT_TRUE)
            << Gbk(doc->GetparseError()->Getreason());
        CheckWork(doc);
        // In UTF-16 they are the characters themselves.
        _bstr_t name(doc->GetdocumentElement()->selectSingleNode("ProjectInfo")->selectSingleNode("Description")->Gettext());
        EXPECT_EQ(name.GetBSTR()[0], u'\x5803');  // 堃
    }
}

TEST(Encoding, Gb2312TextsKeepTheirCharactersAcrossTheConversionPieces)
{
    // libxml2 converts the first line apart from the rest; the root's padding and the
    // texts' growing ASCII prefixes move every kind of character across that boundary:
    // two-byte ones with a trail byte in ASCII's range (镕 is E9 46) and a four-byte one
    // (81 30 81 30 is U+0080).
    const int kItems = 64;
    for (int pad = 0; pad < 4; ++pad) {
        SCOPED_TRACE(pad);
        std::string bytes = "<?xml version=\"1.0\" encoding=\"GB2312\"?><r";
        bytes += std::string(static_cast<size_t>(pad), ' ') + ">";
        std::vector<std::u16string> expected;
        for (int i = 0; i < kItems; ++i) {
            std::string ascii(static_cast<size_t>(i % 7), 'a');
            bytes += "<t>" + ascii + "镕x堃\x81\x30\x81\x30</t>";
            expected.push_back(std::u16string(ascii.begin(), ascii.end()) + u"镕x堃\u0080");
        }
        bytes += "</r>";
        IXMLDOMDocumentPtr doc(CLSID_DOMDocument);
        ASSERT_EQ(doc->loadFromBuffer(bytes.data(), bytes.size()), VARIANT_TRUE)
            << Gbk(doc->GetparseError()->Getreason());
        IXMLDOMNodeListPtr items = doc->GetdocumentElement()->GetchildNodes();
        ASSERT_EQ(items->Getlength(), kItems);
        for (long i = 0; i < kItems; ++i) {
            _bstr_t text = items->Getitem(i)->Gettext();
            std::u16string got(static_cast<const OLECHAR*>(text), text.length());
            ASSERT_EQ(got, expected[static_cast<size_t>(i)]) << i;
        }
    }
}

// The whole input through iconv's GB18030 at once.
std::string Gb18030ToUtf8(const std::string& in)
{
    iconv_t cd = iconv_open("UTF-8", "GB18030");
    std::string out(in.size() * 4, '\0');
    char* src = const_cast<char*>(in.data());
    char* dst = &out[0];
    size_t srcLeft = in.size(), dstLeft = out.size();
    const size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    iconv_close(cd);
    if (r == static_cast<size_t>(-1) || srcLeft != 0) return "(iconv failed)";
    out.resize(out.size() - dstLeft);
    return out;
}

TEST(Encoding, Gb2312HandlerConvertsAsIconvInOutputsOfEverySize)
{
    // ASCII runs of every length up to and past two words, between two-byte characters
    // (镕 with its trail byte in ASCII's range), four-byte ones (U+0080) and Chinese names.
    std::string in;
    for (int n = 0; n < 20; ++n)
        in += std::string(static_cast<size_t>(n), static_cast<char>('a' + n)) + (n % 3 == 0 ? "镕" : n % 3 == 1 ? "\x81\x30\x81\x30" : "页面名称");
    in += std::string(37, 'z');
    const std::string expected = Gb18030ToUtf8(in);
    xmldom::EnsureXmlLibrary();
    xmlCharEncodingHandlerPtr handler = xmlFindCharEncodingHandler("GB2312");
    ASSERT_TRUE(handler && handler->input);
    // From 4 bytes, the most a character takes in UTF-8, so that each call makes progress.
    for (int room : {4, 5, 6, 7, 8, 9, 10, 11, 13, 16, 17, 24, 31, 64, 4096}) {
        SCOPED_TRACE(room);
        std::string got;
        std::vector<unsigned char> out(static_cast<size_t>(room));
        size_t at = 0;
        for (int calls = 0; at < in.size() && calls < 10000; ++calls) {
            int inlen = static_cast<int>(in.size() - at), outlen = room;
            const int result = handler->input(out.data(), &outlen, reinterpret_cast<const unsigned char*>(in.data()) + at, &inlen);
            ASSERT_TRUE(result == 0 || result == -1) << result << " at " << at;
            ASSERT_GT(inlen + outlen, 0) << "no progress at " << at;
            got.append(reinterpret_cast<const char*>(out.data()), static_cast<size_t>(outlen));
            at += static_cast<size_t>(inlen);
        }
        EXPECT_EQ(at, in.size());
        EXPECT_EQ(got, expected);
    }
    xmlCharEncCloseFunc(handler);
}

TEST(Encoding, SavedFilesDeclareGb2312InGbkAndParseBack)
{
    std::string dir = TempDir();
    std::string bytes = WorkFile("GB2312");
    IXMLDOMDocumentPtr doc(CLSID_DOMDocument);
    ASSERT_EQ(doc->loadFromBuffer(bytes.data(), bytes.size()), VARIANT_TRUE);
    std::string path = dir + "/作品.XZV";  // a GBK path crosses as UTF-16, is a UTF-8 name on disk
    doc->save(_variant_t(path.c_str()));
    std::string saved = ReadFile(dir + "/\xE4\xBD\x9C\xE5\x93\x81.XZV");
    ASSERT_FALSE(saved.empty());
    EXPECT_EQ(saved.rfind("<?xml version=\"1.0\" encoding=\"GB2312\"?>\n", 0), 0u) << saved;
    EXPECT_NE(saved.find(kName), std::string::npos);  // raw GBK bytes, no character references
    EXPECT_NE(saved.find(kText), std::string::npos);

    IXMLDOMDocumentPtr again(CLSID_DOMDocument);
    ASSERT_EQ(again->load(_variant_t(path.c_str())), VARIANT_TRUE) << Gbk(again->GetparseError()->Getreason());
    CheckWork(again);
    EXPECT_EQ(Gbk(again->Getxml()), Gbk(doc->Getxml()));
    std::remove((dir + "/\xE4\xBD\x9C\xE5\x93\x81.XZV").c_str());
    rmdir(dir.c_str());
}

TEST(Encoding, NewDocumentsSaveAsGb2312)
{
    IXMLDOMDocumentPtr doc(CLSID_DOMDocument);
    IXMLDOMElementPtr root = doc->createElement("ZaventaProject");
    doc->appendChild(root);
    IXMLDOMElementPtr name = doc->createElement("名称");  // element names may be Chinese too
    name->Puttext(kText);
    root->appendChild(name);
    root->setAttribute("ProjectName", _variant_t(kName));
    // A character GBK cannot hold is written as a character reference and survives.
    IXMLDOMElementPtr thai = doc->createElement("Thai");
    thai->Puttext(_bstr_t(u"\x0E01"));
    root->appendChild(thai);

    std::string saved = doc->saveToBuffer();
    EXPECT_EQ(saved.rfind("<?xml version=\"1.0\" encoding=\"GB2312\"?>", 0), 0u);
    EXPECT_NE(saved.find("<名称>"), std::string::npos);
    EXPECT_NE(saved.find("&#3585;"), std::string::npos);

    IXMLDOMDocumentPtr back(CLSID_DOMDocument);
    ASSERT_EQ(back->loadFromBuffer(saved.data(), saved.size()), VARIANT_TRUE);
    IXMLDOMElementPtr r = back->GetdocumentElement();
    EXPECT_EQ(Gbk(r->selectSingleNode("名称")->Gettext()), kText);
    EXPECT_EQ(Gbk(_bstr_t(r->getAttribute("ProjectName"))), kName);
    _bstr_t t = r->selectSingleNode("Thai")->Gettext();
    ASSERT_EQ(t.length(), 1u);
    EXPECT_EQ(t.GetBSTR()[0], u'\x0E01');
}

// Every character XML allows below U+10000 is saved as iconv writes it alone in GBK, or as
// a character reference where GBK has none; in texts and in attributes, in runs of one
// character and of many.
TEST(Encoding, EveryCharacterSavesAsIconvWritesIt)
{
    iconv_t cd = iconv_open("GBK", "UTF-8");
    ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1));
    auto alone = [&](char32_t c) {
        char in[4];
        size_t n = c < 0x800 ? 2 : 3;
        if (n == 2) {
            in[0] = static_cast<char>(0xC0 | c >> 6);
            in[1] = static_cast<char>(0x80 | (c & 0x3F));
        } else {
            in[0] = static_cast<char>(0xE0 | c >> 12);
            in[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            in[2] = static_cast<char>(0x80 | (c & 0x3F));
        }
        char out[8];
        char* src = in;
        char* dst = out;
        size_t left = n, room = sizeof out;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        if (iconv(cd, &src, &left, &dst, &room) == static_cast<size_t>(-1)) return "&#" + std::to_string(c) + ";";
        return std::string(out, sizeof out - room);
    };
    IXMLDOMDocumentPtr doc(CLSID_DOMDocument);
    IXMLDOMElementPtr root = doc->createElement("r");
    doc->appendChild(root);
    std::vector<std::string> expected;
    std::u16string run;
    std::string want;
    auto flush = [&] {
        IXMLDOMElementPtr t = doc->createElement("t");
        t->Puttext(_bstr_t(run.c_str()));
        t->setAttribute("a", _variant_t(_bstr_t(run.c_str())));
        root->appendChild(t);
        expected.push_back(want);
        run.clear();
        want.clear();
    };
    for (char32_t c = 0x80; c <= 0xFFFD; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF) continue;
        run += static_cast<char16_t>(c);
        want += alone(c);
        // Runs of one character now and then, else of a few hundred.
        if (c % 997 == 0 || run.size() == 300 || c == 0xFFFD) flush();
        if (c % 997 == 0) {
            run += static_cast<char16_t>(c);
            want += alone(c);
            flush();
        }
    }
    iconv_close(cd);
    const std::string saved = doc->saveToBuffer();
    size_t at = 0;
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        const std::string open = "<t a=\"" + expected[i] + "\">" + expected[i] + "</t>";
        const size_t found = saved.find(open, at);
        ASSERT_NE(found, std::string::npos);
        at = found + open.size();
    }
}

TEST(Encoding, OtherDeclarationsAreKept)
{
    const char utf8[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><r>\xE9\x95\x95</r>";  // 镕 in UTF-8
    IXMLDOMDocumentPtr doc(CLSID_DOMDocument);
    ASSERT_EQ(doc->loadFromBuffer(utf8, sizeof utf8 - 1), VARIANT_TRUE);
    EXPECT_EQ(Gbk(doc->GetdocumentElement()->Gettext()), "镕");
    std::string saved = doc->saveToBuffer();
    EXPECT_EQ(saved.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", 0), 0u);
    EXPECT_NE(saved.find("\xE9\x95\x95"), std::string::npos);

    // Text given as Unicode ignores its declaration when read but keeps it for saving.
    ASSERT_EQ(doc->loadXML(_bstr_t(u"<?xml version='1.0' encoding='GB2312'?><r>\x9555</r>")), VARIANT_TRUE);
    saved = doc->saveToBuffer();
    EXPECT_EQ(saved.rfind("<?xml version=\"1.0\" encoding=\"GB2312\"?>", 0), 0u);
    EXPECT_NE(saved.find("<r>\xE9\x46</r>"), std::string::npos);
}

TEST(Encoding, BadBytesFailWithAReason)
{
    const char bad[] = "<?xml version=\"1.0\" encoding=\"GB2312\"?><r>\xFF\xFF</r>";
    IXMLDOMDocumentPtr doc(CLSID_DOMDocument);
    EXPECT_EQ(doc->loadFromBuffer(bad, sizeof bad - 1), VARIANT_FALSE);
    IXMLDOMParseErrorPtr err = doc->GetparseError();
    EXPECT_EQ(err->GeterrorCode(), XML_E_PARSE);
    EXPECT_NE(Gbk(err->Getreason()), "");
}

}  // namespace test_platform_xml_encoding
