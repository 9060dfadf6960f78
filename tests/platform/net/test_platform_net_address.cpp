// Addresses a URL moniker accepts: what is fetched for each, and file addresses found
// through the path resolver whatever the letter case the work wrote them in.
#include <gtest/gtest.h>

#include "platform/net/address.h"

#include <cstdlib>

#include "net_test_util.h"

namespace test_platform_net_address {

using namespace zvnet;

// One row of a table test: ParseAddress must turn address into exactly this kind and location.
// Text beyond ASCII is written as GBK bytes.
struct Case {
    const char* address;
    AddressKind kind;
    // For Http and Https this is the address to request, escaped and without its fragment; for
    // File it is a path with the scheme taken off and its separators left as written. Invalid goes
    // with an empty location.
    const char* location;
};

TEST(AddressTest, KindsAndLocations)
{
    // A malformed escape such as "%zz" stays as literal text instead of making the address
    // Invalid. Relative names, other schemes, http without a host, a line break and a bare "C:" or
    // "file:" are refused.
    const Case cases[] = {
        {"http://www.example.com/works/a.xzv", AddressKind::Http, "http://www.example.com/works/a.xzv"},
        {"HTTPS://Host/A.xzv", AddressKind::Https, "HTTPS://Host/A.xzv"},
        // Backslashes before the query become slashes; spaces and GBK text are escaped
        // as UTF-8; the fragment is not sent.
        {"http://h/a\\b c.xzv?x=\\y#frag", AddressKind::Http, "http://h/a/b%20c.xzv?x=\\y"},
        {"http://h/\xD6\xD0\xCE\xC4.png", AddressKind::Http, "http://h/%E4%B8%AD%E6%96%87.png"},
        {"file:///C:\\Works\\a.xzv", AddressKind::File, "C:\\Works\\a.xzv"},
        {"FILE:///home/u/a%20b.xzv", AddressKind::File, "/home/u/a b.xzv"},
        {"file://localhost/home/u/a.xzv", AddressKind::File, "/home/u/a.xzv"},
        {"file://C:/a.xzv", AddressKind::File, "C:/a.xzv"},
        {"file://server/share/a.xzv", AddressKind::File, "\\\\server/share/a.xzv"},
        {"file:///a%zz", AddressKind::File, "/a%zz"},
        // Escapes carry UTF-8 (图片 here); the path comes out in GBK with the plain 花.
        {"file:///C:/%E5%9B%BE%E7%89%87/\xBB\xA8.png", AddressKind::File, "C:/\xCD\xBC\xC6\xAC/\xBB\xA8.png"},
        {"c:\\works\\a.xzv", AddressKind::File, "c:\\works\\a.xzv"},
        {"D:/a.xzv", AddressKind::File, "D:/a.xzv"},
        {"\\\\server\\share\\a.xzv", AddressKind::File, "\\\\server\\share\\a.xzv"},
        {"/srv/works/a.xzv", AddressKind::File, "/srv/works/a.xzv"},
        {"\\srv\\works\\\xD3\xB0\xC6\xAC.mov", AddressKind::File, "\\srv\\works\\\xD3\xB0\xC6\xAC.mov"},
        // A GBK name whose trail byte is a backslash stays one name.
        {"/srv/\xD7\x5C.png", AddressKind::File, "/srv/\xD7\x5C.png"},
        {"", AddressKind::Invalid, ""},
        {"works/a.xzv", AddressKind::Invalid, ""},
        {"ftp://h/a.xzv", AddressKind::Invalid, ""},
        {"javascript:alert(1)", AddressKind::Invalid, ""},
        {"http:///a.xzv", AddressKind::Invalid, ""},
        {"http://", AddressKind::Invalid, ""},
        {"http://h/a\nb", AddressKind::Invalid, ""},
        {"C:", AddressKind::Invalid, ""},
        {"file:", AddressKind::Invalid, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        Address a = ParseAddress(c.address);
        EXPECT_EQ(c.kind, a.kind);
        EXPECT_EQ(c.location, a.location);
    }
}

TEST(AddressTest, SitesAreSchemeHostAndPortAsLibcurlReadsThem)
{
    const struct {
        const char* address;
        // Empty when the address names no http or https host. A GBK host is escaped as UTF-8 with
        // lower-case hex digits, unlike the upper-case ones ParseAddress writes into a path.
        const char* site;
    } cases[] = {
        {"http://Example.COM/works/a.xzv", "http://example.com:80"},
        {"http://example.com:80\\a", "http://example.com:80"},
        {"http://example.com:/a", "http://example.com:80"},
        {"https://example.com?q", "https://example.com:443"},
        {"http://example.com:8080#x", "http://example.com:8080"},
        {"http://user:pw@other.org/a", "http://other.org:80"},
        {"http://example.com\\@other.org/a", "http://example.com:80"},
        {"http://[::1]/a", "http://[::1]:80"},
        {"http://[::1]:81/a", "http://[::1]:81"},
        {"http://\xD6\xD0\xCE\xC4.cn/a", "http://%e4%b8%ad%e6%96%87.cn:80"},
        {"http://:80/a", ""},
        {"file:///srv/a", ""},
        {"c:\\a", ""},
        {"OLEBase://lib.zvb;a", ""},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(SiteOf(c.address), c.site) << c.address;
}

TEST(AddressTest, FileAddressesFindFilesWhateverTheirCase)
{
    nettest::ScratchDir dir;
    // Write returns the path as spelled on the disk, which the lookups below must give back. Only
    // the part below dir.Path() is then written in another case.
    std::string real = dir.Write("Works/Pics/Sun.PNG", "x");

    // The player lower-cases addresses before it binds them.
    std::string lower = dir.Path() + "/works/pics/sun.png";
    EXPECT_EQ(real, ResolveFileAddress(ParseAddress("file://" + lower)));
    EXPECT_EQ(real, ResolveFileAddress(ParseAddress(lower)));

    // Maps drive C to the scratch directory, so "c:\works\pics\sun.png" is looked for as
    // works/pics/sun.png under it. The mapping has to be in place before the drive paths are
    // resolved.
    setenv("ZV_DRIVES", ("C=" + dir.Path()).c_str(), 1);
    EXPECT_EQ(real, ResolveFileAddress(ParseAddress("file:///c:\\works\\pics\\sun.png")));
    EXPECT_EQ(real, ResolveFileAddress(ParseAddress("C:\\WORKS\\PICS\\SUN.PNG")));
    // The environment belongs to the whole process, so the mapping is removed before later tests
    // run.
    unsetenv("ZV_DRIVES");

    // A network share and an unmapped drive name nothing.
    EXPECT_EQ("", ResolveFileAddress(ParseAddress("\\\\server\\share\\a.png")));
    EXPECT_EQ("", ResolveFileAddress(ParseAddress("Q:\\a.png")));
    // An http address parses well but is not of kind File, so it gives no path.
    EXPECT_EQ("", ResolveFileAddress(ParseAddress("http://h/a.png")));
}

TEST(AddressTest, RelativeNamesResolveAgainstTheirBase)
{
    // GBK names: 课件 (\xBF\xCE\xBC\xFE), 数据 (\xCA\xFD\xBE\xDD), and a character whose trail
    // byte is a backslash (\xD7\x5C).
    const struct {
        // Cutting off the last segment must step over whole GBK characters: taking the trail byte
        // 5C in "/srv/\xD7\x5C.swf" for a separator would leave half the file name in the result.
        const char* base;
        // A name with its own scheme replaces the base. A leading slash means the host's root over
        // http but a complete path on the disk, and "//other/x.txt" stays on the base's host.
        const char* name;
        // GBK bytes stay unescaped here. An empty name, a relative base or a line break in the
        // name gives an empty result.
        const char* resolved;
    } cases[] = {
        {"http://h:8080/\xBF\xCE\xBC\xFE/a.swf", "\xCA\xFD\xBE\xDD.txt", "http://h:8080/\xBF\xCE\xBC\xFE/\xCA\xFD\xBE\xDD.txt"},
        {"http://h/w/m/a.swf?x=1#f", "../d/b.xml?y=2", "http://h/w/d/b.xml?y=2"},
        {"http://h/w/a.swf", "./b\\c.txt", "http://h/w/b/c.txt"},
        {"http://h/w/a.swf", "/root.txt", "http://h/root.txt"},
        {"http://h/w/a.swf", "../../../x.txt", "http://h/x.txt"},
        {"http://h/w/a.swf", "//other/x.txt", "http://h/other/x.txt"},
        {"http://h", "b.txt", "http://h/b.txt"},
        {"http://h/\xD7\x5C/a.swf", "b.txt", "http://h/\xD7\x5C/b.txt"},
        {"http://h/w/a.swf", "https://g/x.txt", "https://g/x.txt"},
        {"C:\\Works\\\xBF\xCE\xBC\xFE\\a.swf", "\xCA\xFD\xBE\xDD\\b.txt", "C:\\Works\\\xBF\xCE\xBC\xFE\\\xCA\xFD\xBE\xDD\\b.txt"},
        {"/srv/\xD7\x5C.swf", "b.txt", "/srv/b.txt"},
        {"/srv/w/a.swf", "../b.txt", "/srv/w/../b.txt"},
        {"file:///srv/w/a.swf", "b.txt", "file:///srv/w/b.txt"},
        {"/srv/w/a.swf", "/etc/x", "/etc/x"},
        {"/srv/w/a.swf", "", ""},
        {"relative/a.swf", "b.txt", ""},
        {"http://h/w/a.swf", "b\n.txt", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.base) + " + " + c.name);
        EXPECT_EQ(c.resolved, ResolveRelative(c.base, c.name));
    }
}

// Content keeps to the site it came from, whatever shows it, and never reaches more than
// what shows it.
TEST(AddressTest, ContentReachesItsOwnSiteWithinWhatShowsIt)
{
    const std::string site = "http://h:80";
    const struct {
        std::string within;
        const char* address;
        // Under kAnySite, web content narrows to its own site while local files keep kAnySite.
        // Under one site, local files and content of that site get that site; another host or port
        // gets nothing. An empty within always stays empty.
        std::string reach;
    } cases[] = {
        {kAnySite, "http://H/\xBF\xCE\xBC\xFE/a.swf", site},
        {kAnySite, "https://h:8443/a.swf", "https://h:8443"},
        {kAnySite, "/srv/\xBF\xCE\xBC\xFE/a.swf", kAnySite},
        {kAnySite, "C:\\w\\a.swf", kAnySite},
        {kAnySite, "file:///srv/a.swf", kAnySite},
        {kAnySite, "relative/a.swf", ""},
        {kAnySite, "ftp://h/a.swf", ""},
        {kAnySite, "http:///a.swf", ""},
        {site, "http://h/a.swf", site},
        {site, "http://h:81/a.swf", ""},
        {site, "http://g/a.swf", ""},
        {site, "/srv/a.swf", site},
        {"", "http://h/a.swf", ""},
        {"", "/srv/a.swf", ""},
    };
    // Both inputs are printed because the same address appears under several values of within.
    for (const auto& c : cases) EXPECT_EQ(ReachOfContent(c.within, c.address), c.reach) << c.within << " " << c.address;
}

}  // namespace test_platform_net_address
