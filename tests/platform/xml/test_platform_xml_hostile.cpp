// Outside XML cannot make the DOM read files, reach the network, expand entities or run
// away: each hostile document is refused with a clear reason and the call returns.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <future>
#include <thread>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/xml/xmldom.h"

namespace test_platform_xml_hostile {

// Feeds over-nested, oversized, entity-declaring and broken input to a document's load calls and
// checks that it is turned down with the right error code. LoadBytes is the common path: it loads
// bytes that must fail, checks that no root element is left, and hands back a Refusal whose code,
// reason and line the tests compare. Small builders make the inputs from the kXml limits, so a
// limit is tried at its exact value and one above it. Other tests go through files, a reader
// callback, Unicode text or a stylesheet, and remove the temporary files they make.
struct Refusal {
    long code;
    std::string reason;
    long line;
};

// Uses EXPECT checks because ASSERT cannot be used in a function that returns a value, so a load
// that wrongly succeeds is recorded and the caller still gets a Refusal. The reason is copied into
// a std::string and does not depend on the error object's lifetime.
Refusal LoadBytes(IXMLDOMDocument* doc, const std::string& bytes)
{
    EXPECT_EQ(doc->loadFromBuffer(bytes.data(), bytes.size()), VARIANT_FALSE);
    IXMLDOMParseErrorPtr err = doc->GetparseError();
    EXPECT_EQ(doc->GetdocumentElement(), nullptr);  // nothing of it is kept
    return {err->GeterrorCode(), static_cast<const char*>(err->Getreason()), err->Getline()};
}

// Gives depth elements, each inside the one before: Nested(2) is <a><a></a></a>. The seven bytes
// reserved for each level are three for <a> and four for </a>, so 100000 levels take 700000 bytes.
std::string Nested(int depth)
{
    std::string s;
    s.reserve(static_cast<size_t>(depth) * 7);
    for (int i = 0; i < depth; ++i) s += "<a>";
    for (int i = 0; i < depth; ++i) s += "</a>";
    return s;
}

TEST(Hostile, DeepNestingIsRefused)
{
    IXMLDOMDocumentPtr doc(CLSID_DOMDocument);
    Refusal r = LoadBytes(doc, Nested(100000));
    EXPECT_EQ(r.code, XML_E_TOO_DEEP);
    // The limit is written out here as a number while the loads below use kXmlMaxDepth, so
    // changing the constant means changing this text too.
    EXPECT_NE(r.reason.find("256"), std::string::npos) << r.reason;

    ASSERT_EQ(doc->loadXML(_bstr_t(Nested(kXmlMaxDepth).c_str())), VARIANT_TRUE);  // the limit itself loads
    // The same document object has by now refused one input and loaded another, so this also shows
    // that the outcome of a load does not hang on the one before it.
    r = LoadBytes(doc, Nested(kXmlMaxDepth + 1));
    EXPECT_EQ(r.code, XML_E_TOO_DEEP);
}

// n attributes named prefix0, prefix1, ... with the value given.
std::string Attributes(int n, const std::string& prefix = "a", const std::string& value = "")
{
    // Each attribute starts with a space, so the result can follow an element name directly:
    // Attributes(2) gives  a0="" a1="". The value goes in unescaped between double quotes and so
    // must not hold a double quote, '<' or a bare '&'.
    std::string s;
    for (int i = 0; i < n; ++i) s += " " + prefix + std::to_string(i) + "=\"" + value + "\"";
    return s;
}

// Puts the little-endian byte order mark first and then a zero byte after each character, so '<'
// becomes 3C 00. This is right for ASCII input alone, where the high byte of each UTF-16 unit is
// zero.
std::string Utf16Le(const std::string& ascii)
{
    std::string s = "\xFF\xFE";
    // The braces make a string of exactly two characters; building it from a C string would stop
    // at the zero byte.
    for (char c : ascii) s += std::string{c, '\0'};
    return s;
}

// Several rows put something before the crowded element that could throw off a count of
// attributes: a lone quote in a comment or CDATA section, an apostrophe inside a document type,
// '>' and '=' inside values. The count must still reach the limit there. The namespace row shows
// that xmlns declarations count as attributes as well.
TEST(Hostile, ElementsWithTooManyAttributesAreRefusedBeforeTheyAreRead)
{
    const std::string many = Attributes(100000);
    const std::string decl = "<?xml version=\"1.0\" encoding=\"GB2312\"?>";
    const struct {
        const char* what;
        // Held as std::string and not as a char pointer because the UTF-16 row contains zero bytes
        // and needs its real length.
        std::string bytes;
    } refused[] = {
        {"one over", "<r" + Attributes(kXmlMaxAttributes + 1) + "/>"},
        {"GB2312, deep inside", decl + "<r><p>\xD6\xD0\xCE\xC4</p><q><s" + many + "></s></q></r>"},
        {"UTF-16 with its mark", Utf16Le("<r><s" + many + "/></r>")},
        {"namespaces", "<r" + Attributes(300, "xmlns:p", "u") + "/>"},
        {"after a comment holding a quote", "<r><!-- x=\" <b --><s" + many + "/></r>"},
        {"after a section holding a quote", "<r><![CDATA[ <q w=\"]]><s" + many + "/></r>"},
        {"after a document type", "<!DOCTYPE r [ <!-- it's --> <!ELEMENT r ANY> ]><r" + many + "/>"},
        {"values holding '>' and '='", "<r" + Attributes(300, "a", "x=1>2") + "/>"},
        {"after a stray name", "<r junk" + many + "/>"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.what);
        IXMLDOMDocumentPtr doc(CLSID_DOMDocument);
        Refusal r = LoadBytes(doc, c.bytes);
        EXPECT_EQ(r.code, XML_E_TOO_MANY_ATTRIBUTES);
        EXPECT_NE(r.reason.find("256 attributes"), std::string::npos) << r.reason;
    }

    // The limit itself, and '=' wherever it is not an attribute's, load.
    std::string script;
    // Yields x0 = "=" x1 = "=" and so on, 2000 equals signs in all, far over the limit if they
    // were taken for attributes. It uses double quotes only, which lets the third document below
    // also place it inside a single-quoted value.
    for (int i = 0; i < 1000; ++i) script += "x" + std::to_string(i) + " = \"=\" ";
    const std::string fine[] = {
        "<r" + Attributes(kXmlMaxAttributes) + "/>",
        decl + "<r" + Attributes(kXmlMaxAttributes, "a", "v=w") + "><Script>" + script + "</Script></r>",
        "<r><!-- " + script + " --><![CDATA[" + script + "]]><?pi " + script + "?><s k='" + script + "'/></r>",
        Utf16Le("<r" + Attributes(kXmlMaxAttributes) + "/>"),
    };
    for (const std::string& bytes : fine) {
        IXMLDOMDocumentPtr doc(CLSID_DOMDocument);
        // Only the first 80 bytes are printed on failure, since these inputs run to many
        // kilobytes.
        EXPECT_EQ(doc->loadFromBuffer(bytes.data(), bytes.size()), VARIANT_TRUE) << bytes.substr(0, 80);
    }
    IXMLDOMDocumentPtr doc(CLSID_DOMDocument);
    // The limit must fall at the same place for Unicode text as for bytes, so both sides of it are
    // tried through loadXML too.
    ASSERT_EQ(doc->loadXML(_bstr_t(("<r" + Attributes(kXmlMaxAttributes) + "/>").c_str())), VARIANT_TRUE);
    EXPECT_EQ(doc->loadXML(_bstr_t(("<r" + many + "/>").c_str())), VARIANT_FALSE);
    EXPECT_EQ(doc->GetparseError()->GeterrorCode(), XML_E_TOO_MANY_ATTRIBUTES);
}

// The expected code is the same for each row, whether the entity is external, internal, or
// declared and not referenced: the declaration is enough. In the nested row each level repeats the
// one below ten times, so lol9 would stand for 10^9 copies of "lol", about 3 GB of text.
TEST(Hostile, EntityDeclarationsAndExternalDtdsAreRefused)
{
    struct Case {
        const char* what;
        const char* xml;
    };
    const Case cases[] = {
        {"external entity", "<?xml version=\"1.0\"?>\n<!DOCTYPE r [\n<!ENTITY x SYSTEM \"file:///etc/passwd\">\n]>\n<r>&x;</r>"},
        {"parameter entity", "<!DOCTYPE r [<!ENTITY % p SYSTEM \"file:///etc/passwd\"> %p;]><r/>"},
        {"internal entity", "<!DOCTYPE r [<!ENTITY x \"expanded\">]><r>&x;</r>"},
        {"unparsed entity", "<!DOCTYPE r [<!NOTATION n SYSTEM \"x\"><!ENTITY u SYSTEM \"f\" NDATA n>]><r/>"},
        {"billion laughs",
         "<!DOCTYPE lolz [<!ENTITY lol \"lol\">"
         "<!ENTITY lol1 \"&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;\">"
         "<!ENTITY lol2 \"&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;\">"
         "<!ENTITY lol3 \"&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;\">"
         "<!ENTITY lol4 \"&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;\">"
         "<!ENTITY lol5 \"&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;\">"
         "<!ENTITY lol6 \"&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;\">"
         "<!ENTITY lol7 \"&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;\">"
         "<!ENTITY lol8 \"&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;\">"
         "<!ENTITY lol9 \"&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;\">]>"
         "<lolz>&lol9;</lolz>"},
        {"DTD in a file", "<!DOCTYPE r SYSTEM \"/etc/passwd\"><r/>"},
        {"public DTD", "<!DOCTYPE r PUBLIC \"-//Zv//X//EN\" \"http://example.com/x.dtd\"><r/>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        IXMLDOMDocumentPtr doc(CLSID_DOMDocument);
        Refusal r = LoadBytes(doc, c.xml);
        EXPECT_EQ(r.code, XML_E_DTD_REFUSED);
        EXPECT_FALSE(r.reason.empty());
        EXPECT_GT(r.line, 0);
        // The same through Unicode text.
        EXPECT_EQ(doc->loadXML(_bstr_t(c.xml)), VARIANT_FALSE);
        EXPECT_EQ(doc->GetparseError()->GeterrorCode(), XML_E_DTD_REFUSED);
    }
    IXMLDOMDocumentPtr doc(CLSID_DOMDocument);
    // The entity is declared but not used, and the line reported must be that of the declaration,
    // the third, not that of the DOCTYPE on the second.
    Refusal r = LoadBytes(doc, "<?xml version=\"1.0\"?>\n<!DOCTYPE r [\n<!ENTITY x SYSTEM \"file:///etc/passwd\">\n]>\n<r/>");
    EXPECT_EQ(r.line, 3);
}

TEST(Hostile, ADtdUrlIsNeverFetched)
{
    // A listener on 127.0.0.1 that must see no connection.
    int listener = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    // The port stays zero, which lets the system pick a free one; getsockname then reads back the
    // number that goes into the URL.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    // From here on the kernel accepts connections into the queue by itself, so an attempt made
    // during the loads would still be waiting when accept is called at the end.
    ASSERT_EQ(listen(listener, 4), 0);
    socklen_t len = sizeof addr;
    ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len), 0);
    std::string url = "http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port)) + "/evil";

    IXMLDOMDocumentPtr doc(CLSID_DOMDocument);
    LoadBytes(doc, "<!DOCTYPE r SYSTEM \"" + url + ".dtd\"><r/>");
    LoadBytes(doc, "<!DOCTYPE r [<!ENTITY x SYSTEM \"" + url + ".xml\">]><r>&x;</r>");
    // The result is not checked, because an include element is well-formed XML and may load as a
    // plain element; what counts is that its href is not followed.
    doc->loadXML(_bstr_t(("<r xmlns:xi=\"http://www.w3.org/2001/XInclude\"><xi:include href=\"" + url +
                          ".inc\"/></r>")
                             .c_str()));

    // With nothing connected, a blocking accept would wait for ever. Non-blocking, it fails at
    // once with EAGAIN, which is the passing result.
    fcntl(listener, F_SETFL, O_NONBLOCK);
    EXPECT_LT(accept(listener, nullptr, nullptr), 0);
    EXPECT_TRUE(errno == EAGAIN || errno == EWOULDBLOCK);
    close(listener);
}

TEST(Hostile, UndeclaredEntitiesAreErrorsNotLookups)
{
    IXMLDOMDocumentPtr doc(CLSID_DOMDocument);
    Refusal r = LoadBytes(doc, "<r>&x;</r>");
    // There is no document type here, so the code is the ordinary parse error and not
    // XML_E_DTD_REFUSED.
    EXPECT_EQ(r.code, XML_E_PARSE);
    // A DTD without entities is fine, and the predefined entities always are.
    const char ok[] = "<!DOCTYPE r [<!ELEMENT r (#PCDATA)>]><r>&lt;&amp;&#x9555;</r>";
    ASSERT_EQ(doc->loadFromBuffer(ok, sizeof ok - 1), VARIANT_TRUE);
    // Character 9555 is 镕, and the narrow text compared here is in GBK, as is the literal.
    EXPECT_STREQ(static_cast<const char*>(doc->GetdocumentElement()->Gettext()), "<&镕");
}

TEST(Hostile, InputOverTheSizeLimitIsRefusedUnread)
{
    char pattern[] = "/tmp/zv-xml-big-XXXXXX";
    int fd = mkstemp(pattern);
    ASSERT_GE(fd, 0);
    // Sparse: the limit plus one byte costs no disk.
    ASSERT_EQ(ftruncate(fd, static_cast<off_t>(kXmlMaxInputBytes) + 1), 0);
    close(fd);
    IXMLDOMDocumentPtr doc(CLSID_DOMDocument);
    // The file is all zero bytes and would not parse either, so it is the error code that shows
    // the size was what stopped it.
    EXPECT_EQ(doc->load(_variant_t(pattern)), VARIANT_FALSE);
    EXPECT_EQ(doc->GetparseError()->GeterrorCode(), XML_E_TOO_LARGE);
    std::remove(pattern);

    // An endless stream stops being read at the limit.
    struct Endless {
        unsigned long long given = 0;
        // Fills the whole buffer on each call and does not report an end or an error, so only the
        // document's own limit can finish the load. The running total in given shows how much was
        // taken.
        static long Read(void* self, BYTE* buffer, ULONG size)
        {
            std::memset(buffer, ' ', size);
            static_cast<Endless*>(self)->given += size;
            return static_cast<long>(size);
        }
    } endless;
    // Starts as true so that a call which forgets to set it is caught.
    VARIANT_BOOL ok = VARIANT_TRUE;
    // S_FALSE is a success code in COM: SUCCEEDED would be true for this refused input, so callers
    // have to look at ok.
    EXPECT_EQ(doc->raw_loadFromReader(Endless::Read, &endless, &ok), S_FALSE);
    EXPECT_EQ(ok, VARIANT_FALSE);
    EXPECT_EQ(doc->GetparseError()->GeterrorCode(), XML_E_TOO_LARGE);
    // The extra 1 MiB leaves room for a last block that runs past the limit.
    EXPECT_LE(endless.given, kXmlMaxInputBytes + 1024 * 1024);

    std::string big(kXmlMaxInputBytes + 1, ' ');
    EXPECT_EQ(doc->loadFromBuffer(big.data(), big.size()), VARIANT_FALSE);
    EXPECT_EQ(doc->GetparseError()->GeterrorCode(), XML_E_TOO_LARGE);
}

TEST(Hostile, InputOverTheSizeLimitLoadsWhereTheCallerAllowsIt)
{
    // One byte over the limit: an element, then paragraphs of text, the last a long one.
    std::string big = "<?xml version=\"1.0\" encoding=\"GB2312\"?><r><a n=\"\xB4\xF3\"/>";
    // Exactly 4096 bytes: 3 for the opening tag, 4089 of text and 4 for the closing tag. The loop
    // stops while the room left is still between one and two paragraphs.
    const std::string paragraph = "<p>" + std::string(4089, 'x') + "</p>";
    while (big.size() + 2 * paragraph.size() <= kXmlMaxInputBytes) big += paragraph;
    // The 11 bytes taken off are <p>, </p> and </r>. After the loop the filler comes to between
    // 4086 and 8181 characters, so the unsigned subtraction cannot wrap, and the total is the
    // limit plus one.
    big += "<p>" + std::string(kXmlMaxInputBytes + 1 - big.size() - 11, 'x') + "</p></r>";
    ASSERT_EQ(big.size(), kXmlMaxInputBytes + 1);
    char pattern[] = "/tmp/zv-xml-big-XXXXXX";
    int fd = mkstemp(pattern);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, big.data(), big.size()), static_cast<ssize_t>(big.size()));
    close(fd);

    struct Reader {
        const std::string* bytes;
        size_t at = 0;
        // Copies at most what remains and moves at forward, so once the text is used up it returns
        // 0, which marks the end of the input.
        static long Read(void* self, BYTE* buffer, ULONG size)
        {
            auto* r = static_cast<Reader*>(self);
            const size_t n = std::min<size_t>(size, r->bytes->size() - r->at);
            std::memcpy(buffer, r->bytes->data() + r->at, n);
            r->at += n;
            return static_cast<long>(n);
        }
    };
    // From a file, from a reader, from memory.
    const std::function<VARIANT_BOOL(IXMLDOMDocument*)> loads[] = {
        [&](IXMLDOMDocument* doc) { return doc->load(_variant_t(pattern)); },
        [&](IXMLDOMDocument* doc) {
            // Each call needs a new Reader starting at byte 0, as the loop below runs each loader
            // three times.
            Reader reader{&big};
            VARIANT_BOOL ok = VARIANT_FALSE;
            doc->raw_loadFromReader(Reader::Read, &reader, &ok);
            return ok;
        },
        [&](IXMLDOMDocument* doc) { return doc->loadFromBuffer(big.data(), big.size()); },
    };
    // Each way of loading is refused at the default limit, accepted once the limit is raised, and
    // refused again once it is put back, all on one document. The bound 3 is the number of entries
    // in loads and must grow with it.
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        IXMLDOMDocumentPtr doc(CLSID_DOMDocument);
        EXPECT_EQ(loads[i](doc), VARIANT_FALSE);
        EXPECT_EQ(doc->GetparseError()->GeterrorCode(), XML_E_TOO_LARGE);
        ASSERT_EQ(doc->put_maxInputBytes(kXmlMaxLocalInputBytes), S_OK);
        ASSERT_EQ(loads[i](doc), VARIANT_TRUE) << static_cast<const char*>(doc->GetparseError()->Getreason());
        IXMLDOMElementPtr a = doc->GetdocumentElement()->selectSingleNode(_bstr_t("a"));
        ASSERT_NE(a, nullptr);
        // The attribute sits at the very start of the input and must come back as the same two
        // bytes it had in the file.
        EXPECT_STREQ(static_cast<const char*>(_bstr_t(a->getAttribute(_bstr_t("n")))), "\xB4\xF3");
        ASSERT_EQ(doc->put_maxInputBytes(kXmlMaxInputBytes), S_OK);
        EXPECT_EQ(loads[i](doc), VARIANT_FALSE);
        EXPECT_EQ(doc->GetparseError()->GeterrorCode(), XML_E_TOO_LARGE);
    }
    std::remove(pattern);

    IXMLDOMDocumentPtr doc(CLSID_DOMDocument);
    // The limit must be above zero and no more than kXmlMaxLocalInputBytes; values just outside
    // either end are rejected.
    EXPECT_EQ(doc->put_maxInputBytes(0), E_INVALIDARG);
    EXPECT_EQ(doc->put_maxInputBytes(kXmlMaxLocalInputBytes + 1), E_INVALIDARG);
}

TEST(Hostile, BrokenDocumentsSayWhereAndWhy)
{
    struct Case {
        const char* xml;
        long line;
    };
    const Case cases[] = {
        {"<r>\n<a>\n</r>", 3},
        {"", 0},
        {"just text", 1},
        {"<r></r><second/>", 1},
        {"\x01\x02\x03garbage", 1},
        {"<r attr=\"unterminated></r>", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xml);
        IXMLDOMDocumentPtr doc(CLSID_DOMDocument);
        // A good document goes in first, so the check in LoadBytes for a missing root shows that a
        // failed load also drops the earlier tree.
        ASSERT_EQ(doc->loadXML(_bstr_t(u"<before/>")), VARIANT_TRUE);
        Refusal r = LoadBytes(doc, c.xml);
        EXPECT_EQ(r.code, XML_E_PARSE);
        EXPECT_FALSE(r.reason.empty());
        EXPECT_EQ(r.line, c.line);
    }
    IXMLDOMDocumentPtr doc(CLSID_DOMDocument);
    EXPECT_EQ(doc->load(_variant_t("/nonexistent/work.XZV")), VARIANT_FALSE);
    EXPECT_EQ(doc->GetparseError()->GeterrorCode(), XML_E_OPEN);
    // A directory exists but must give the same code as a missing file.
    EXPECT_EQ(doc->load(_variant_t("/tmp")), VARIANT_FALSE);
    EXPECT_EQ(doc->GetparseError()->GeterrorCode(), XML_E_OPEN);
}

TEST(Hostile, OnlyRegularFilesAreLoadedAndAFifoNeverWaits)
{
    char dir[] = "/tmp/zvxmlXXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string fifo = std::string(dir) + "/work.xzv";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // A writer after 5 s lets an open that waited return, and the test fail.
    std::promise<void> done;
    // The thread sleeps on the future until the loads are done or 5 seconds pass. Up to the join
    // only EXPECT checks are used: an ASSERT would return early and destroy a joinable thread,
    // which ends the program.
    std::thread watchdog([&, f = done.get_future()] {
        if (f.wait_for(std::chrono::seconds(5)) == std::future_status::ready) return;
        // On Linux opening a FIFO for both reading and writing does not block, and it gives a
        // reader stuck in open the writer it waits for.
        if (FILE* w = std::fopen(fifo.c_str(), "r+")) std::fclose(w);
    });
    const auto start = std::chrono::steady_clock::now();
    // A FIFO could block in open, while /dev/zero opens at once but has no end; both must be
    // turned away for not being regular files.
    for (const std::string& path : {fifo, std::string("/dev/zero")}) {
        SCOPED_TRACE(path);
        IXMLDOMDocumentPtr doc(CLSID_DOMDocument);
        EXPECT_EQ(doc->load(_variant_t(path.c_str())), VARIANT_FALSE);
        EXPECT_EQ(doc->GetparseError()->GeterrorCode(), XML_E_OPEN);
    }
    // Kept under the watchdog's 5 seconds, so a load that was only freed by it still counts as too
    // slow.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));
    // Must come before the join, which would otherwise wait out the rest of the 5 seconds.
    done.set_value();
    watchdog.join();
    unlink(fifo.c_str());
    rmdir(dir);
}

TEST(Hostile, StylesheetsReadAndWriteNothing)
{
    IXMLDOMDocumentPtr source(CLSID_DOMDocument);
    ASSERT_EQ(source->loadXML(_bstr_t(u"<r/>")), VARIANT_TRUE);
    IXMLDOMDocumentPtr style(CLSID_DOMDocument);
    // The process id keeps test runs going on at the same time from sharing a target file.
    std::string target = "/tmp/zv-xml-xslt-" + std::to_string(getpid());
    std::string xsl =
        "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\" "
        "xmlns:exsl=\"http://exslt.org/common\" extension-element-prefixes=\"exsl\">"
        "<xsl:template match=\"/\"><out><xsl:copy-of select=\"document('/etc/passwd')\"/>"
        "<exsl:document href=\"" + target + "\">written</exsl:document></out></xsl:template>"
        "</xsl:stylesheet>";
    ASSERT_EQ(style->loadXML(_bstr_t(xsl.c_str())), VARIANT_TRUE);
    IXMLDOMDocumentPtr out(CLSID_DOMDocument);
    IXMLDOMNode* src = source;
    HRESULT hr = src->raw_transformNodeToObject(style, _variant_t(out));
    // The transform may fail or succeed. If it succeeds, the output must not hold "root:", the
    // start of the root entry in /etc/passwd.
    if (SUCCEEDED(hr)) {
        EXPECT_EQ(std::string(static_cast<const char*>(out->Getxml())).find("root:"), std::string::npos);
    }
    // A nonzero result means the file does not exist, so the stylesheet's write had no effect. The
    // remove after it only matters when this check fails.
    EXPECT_NE(access(target.c_str(), F_OK), 0);
    std::remove(target.c_str());
}

}  // namespace test_platform_xml_hostile
