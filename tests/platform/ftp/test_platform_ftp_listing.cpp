// Directory listings from servers are untrusted text: each form parses, the rest is skipped.
#include <gtest/gtest.h>

#include "platform/ftp/listing.h"
#include "platform/ftp/wildcard.h"

namespace test_platform_ftp_listing {

int64_t Utc(int y, int mo, int d, int h, int mi, int s)
{
    struct tm t = {};
    t.tm_year = y - 1900;
    t.tm_mon = mo - 1;
    t.tm_mday = d;
    t.tm_hour = h;
    t.tm_min = mi;
    t.tm_sec = s;
    return static_cast<int64_t>(timegm(&t));
}

TEST(FtpListing, UnixLines)
{
    const time_t now = static_cast<time_t>(Utc(2026, 12, 14, 12, 0, 0));
    struct {
        const char* line;
        const char* name;
        char type;
        int64_t size;
        int64_t mtime;
    } cases[] = {
        {"drwxr-xr-x   2 root     root         4096 Dec 14 05:42 img", "img", 'd', 4096, Utc(2026, 12, 14, 5, 42, 0)},
        {"-rw-r--r--   1 u g 1234 Jan 02  2019 old file.txt", "old file.txt", '-', 1234, Utc(2019, 1, 2, 0, 0, 0)},
        // Without a year a date ahead of now belongs to last year.
        {"-rw-r--r--   1 u g 5 Dec 20 10:00 future.txt", "future.txt", '-', 5, Utc(2025, 12, 20, 10, 0, 0)},
        {"lrwxrwxrwx   1 u g 7 Mar  3 01:02 link -> target", "link", 'l', 7, Utc(2026, 3, 3, 1, 2, 0)},
        {"-rw-r--r--   1 owner 99 Apr 30 23:59 nogroup", "nogroup", '-', 99, Utc(2026, 4, 30, 23, 59, 0)},
        {"-rw-r--r-- 1 u g 10 Feb 1 2020  two blanks", " two blanks", '-', 10, Utc(2020, 2, 1, 0, 0, 0)},
    };
    for (const auto& c : cases) {
        ftp::ListEntry e;
        ASSERT_TRUE(ftp::ParseListLine(c.line, now, e)) << c.line;
        EXPECT_EQ(e.name, c.name) << c.line;
        EXPECT_EQ(e.type, c.type) << c.line;
        EXPECT_EQ(e.size, c.size) << c.line;
        EXPECT_TRUE(e.hasTime) << c.line;
        EXPECT_FALSE(e.exactTime) << c.line;
        EXPECT_EQ(e.mtime, c.mtime) << c.line;
    }
}

TEST(FtpListing, DosAndMlsdLines)
{
    ftp::ListEntry e;
    ASSERT_TRUE(ftp::ParseListLine("12-14-23  05:45PM       <DIR>          my dir", 0, e));
    EXPECT_EQ(e.name, "my dir");
    EXPECT_EQ(e.type, 'd');
    EXPECT_EQ(e.size, -1);
    EXPECT_EQ(e.mtime, Utc(2023, 12, 14, 17, 45, 0));
    ASSERT_TRUE(ftp::ParseListLine("01-02-1999  12:05AM            123456 a.XZV", 0, e));
    EXPECT_EQ(e.type, '-');
    EXPECT_EQ(e.size, 123456);
    EXPECT_EQ(e.mtime, Utc(1999, 1, 2, 0, 5, 0));

    ASSERT_TRUE(ftp::ParseMlsdLine("type=file;size=42;modify=20261214054201.123;perm=r; b c.png", e));
    EXPECT_EQ(e.name, "b c.png");
    EXPECT_EQ(e.type, '-');
    EXPECT_EQ(e.size, 42);
    EXPECT_TRUE(e.exactTime);
    EXPECT_EQ(e.mtime, Utc(2026, 12, 14, 5, 42, 1));
    ASSERT_TRUE(ftp::ParseMlsdLine("Type=dir;Modify=20200101000000; sub", e));
    EXPECT_EQ(e.type, 'd');
    EXPECT_EQ(e.size, -1);
    ASSERT_TRUE(ftp::ParseMlsdLine("type=OS.unix=slink:/etc;size=4; l", e));
    EXPECT_EQ(e.type, 'l');
    EXPECT_FALSE(ftp::ParseMlsdLine("type=cdir;modify=20200101000000; .", e));
    EXPECT_FALSE(ftp::ParseMlsdLine("type=pdir; ..", e));
}

TEST(FtpListing, HostileListingsAreSkippedNotTrusted)
{
    const std::string text =
        "total 12\r\n"
        "garbage line\r\n"
        "drwxr-xr-x 2 u g 0 Dec 14 05:42 .\r\n"
        "drwxr-xr-x 2 u g 0 Dec 14 05:42 ..\r\n"
        "-rw-r--r-- 1 u g 99999999999999999999999 Dec 14 05:42 huge\r\n"
        "-rw-r--r-- 1 u g 1 Dec 99 05:42 badday\r\n"
        "-rw-r--r-- 1 u g 1 Dec 14 05:42 a/b\r\n"
        "-rw-r--r-- 1 u g 1 Dec 14 05:42 bell\a\r\n"
        "-rw-r--r-- 1 u g 1 Dec 14 05:42 \r\n"
        "-rw-r--r-- 1 u g 3 Dec 14 05:42 ok\n"
        "\n";
    std::vector<ftp::ListEntry> out;
    ftp::ParseListing(text, false, static_cast<time_t>(Utc(2026, 12, 14, 12, 0, 0)), out);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0].name, "huge");
    EXPECT_EQ(out[0].size, -1);  // not a number it can hold
    EXPECT_EQ(out[1].name, "badday");
    EXPECT_FALSE(out[1].hasTime);
    EXPECT_EQ(out[2].name, "ok");

    std::string many;
    for (int i = 0; i < 50; ++i) many += "type=file;size=1; f" + std::to_string(i) + "\r\n";
    out.clear();
    ftp::ParseListing(many, true, 0, out, 10);
    EXPECT_EQ(out.size(), 10u);
}

TEST(FtpWildcard, WindowsRules)
{
    struct {
        const char* pattern;
        const char* name;
        bool match;
    } cases[] = {
        {"*.*", "README", true},     {"*.*", ".hidden", true},   {"*", "a.b", true},
        {"*.xzv", "a.XZV", true},    {"*.xzv", "a.XZV.bak", false}, {"a?c", "abc", true},
        {"a?c", "ac", false},        {"*b*", "aaabaaa", true},   {"a*b*c", "aXbYc", true},
        {"a*b*c", "aXbY", false},    {"", "", true},             {"abc", "ABC", true},
    };
    for (const auto& c : cases) EXPECT_EQ(ftp::WildcardMatch(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
    EXPECT_TRUE(ftp::HasWildcards("x/*.*"));
    EXPECT_FALSE(ftp::HasWildcards("x/a.b"));
    // Many stars over a long name stay fast.
    EXPECT_FALSE(ftp::WildcardMatch("*a*a*a*a*a*a*a*a*a*b", std::string(5000, 'a')));
}

}  // namespace test_platform_ftp_listing
