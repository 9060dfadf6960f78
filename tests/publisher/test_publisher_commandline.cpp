// The command line: "/key value" and "-key value" pairs, keys as written.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "publisher/PubrelayCommandLineInfo.h"

namespace test_publisher_commandline {

struct Parsed {
    CPubrelayCommandLineInfo info;
    std::string Value(const char* key) const
    {
        CString v = "<none>";
        info.GetValue(key, v);
        return v.str();
    }
};

void Parse(Parsed& p, std::initializer_list<const char*> args)
{
    std::vector<std::string> store = {"Pubrelay"};
    for (const char* a : args) store.push_back(a);
    std::vector<char*> argv;
    for (std::string& s : store) argv.push_back(&s[0]);
    ParseCommandLine(static_cast<int>(argv.size()), argv.data(), p.info);
}

TEST(PubrelayCommandLine, KeysAndValues)
{
    Parsed none;
    Parse(none, {});
    EXPECT_FALSE(none.info.HasKey("host"));

    Parsed p;
    Parse(p, {"/host", "server1", "-port", "2121", "/user", "guest"});
    EXPECT_EQ(p.Value("host"), "server1");
    EXPECT_EQ(p.Value("port"), "2121");
    EXPECT_EQ(p.Value("user"), "guest");
    EXPECT_FALSE(p.info.HasKey("passwd"));
}

TEST(PubrelayCommandLine, EdgeCases)
{
    struct {
        std::initializer_list<const char*> args;
        const char* key;
        const char* value;
    } cases[] = {
        {{"/port"}, "port", "TRUE"},                         // last, no value
        {{"/port", "/user", "u"}, "port", "TRUE"},           // followed by another key
        {{"/HOST", "server1"}, "host", "<none>"},             // keys are case-sensitive
        {{"/HOST", "server1"}, "HOST", "server1"},
        {{"/rdir", "/pub"}, "rdir", "TRUE"},                 // "/pub" is a key of its own
        {{"/rdir", "/pub"}, "pub", "TRUE"},
        {{"-user", "-guest"}, "user", "TRUE"},
        {{"-user", "-guest"}, "guest", "TRUE"},
        {{"/passwd", "-secret"}, "passwd", "TRUE"},
        {{"/rdir", "/lfile", "x"}, "rdir", "TRUE"},          // the tool's keys start anew
        {{"/rdir", "/lfile", "x"}, "lfile", "x"},
        {{"/rdir", "//pub"}, "rdir", "/pub"},                // doubled prefix
        {{"/rdir", "\\pub"}, "rdir", "\\pub"},               // the dialog turns it into "/pub"
        {{"/rdir", "--pub"}, "rdir", "-pub"},
        {{"-lfile", "C:\\works\\a.XZV"}, "lfile", "C:\\works\\a.XZV"},
        {{"/user", "a", "/user", "b"}, "user", "b"},         // the later value wins
        {{"stray", "/host", "h"}, "host", "h"},              // a value with no key is dropped
        {{"/host", "h", "stray"}, "host", "h"},
    };
    for (const auto& c : cases) {
        Parsed p;
        Parse(p, c.args);
        EXPECT_EQ(p.Value(c.key), c.value) << c.key;
    }
}

TEST(PubrelayCommandLine, ArgumentsBecomeSystemCodePage)
{
    Parsed p;
    Parse(p, {"/lfile", "//works/\xe8\xaf\xbe\xe4\xbb\xb6.XZV"});  // "课件" in UTF-8
    EXPECT_EQ(p.Value("lfile"), "/works/课件.XZV");             // GBK bytes
    // An absolute path is written with the slash doubled; written with one, it is a key the
    // tool does not know, and the key before it keeps "TRUE".
    Parsed doubled;
    Parse(doubled, {"-lfile", u8"//home/老师/课件/a.xzv", "/rdir", u8"//发布/课件"});
    EXPECT_EQ(doubled.Value("lfile"), "/home/老师/课件/a.xzv");
    EXPECT_EQ(doubled.Value("rdir"), "/发布/课件");
    EXPECT_TRUE(doubled.info.Unread().empty());
    Parsed single;
    Parse(single, {"-lfile", u8"/home/老师/课件/a.xzv"});
    EXPECT_EQ(single.Value("lfile"), "TRUE");
    EXPECT_EQ(single.Value("home/老师/课件/a.xzv"), "TRUE");
}

// Arguments in GBK (as older shortcuts give them) or with characters GBK lacks are named,
// their bytes that cannot be read as \xNN, and never read with "?" in place of a character:
// a key that waited for one is left empty. "老师" in GBK is no UTF-8; "中文" in GBK is (two
// characters GBK lacks).
TEST(PubrelayCommandLine, ArgumentsThatAreNotUtf8AreNamedNotGuessed)
{
    struct {
        std::initializer_list<const char*> args;
        std::vector<std::string> unread;
        const char* key;
        const char* value;
    } cases[] = {
        {{"/lfile", "//home/\xC0\xCF\xCA\xA6/a.xzv", "/host", "h"},
         {"参数 //home/\\xC0\\xCF\\xCA\\xA6/a.xzv 不是 UTF-8 文字，或含有 GBK 没有的字符"}, "lfile", ""},
        {{"/rdir", "//K/\xD6\xD0\xCE\xC4", "/host", "h"},
         {"参数 //K/\\xD6\\xD0\\xCE\\xC4 不是 UTF-8 文字，或含有 GBK 没有的字符"}, "rdir", ""},
        {{"/rdir", u8"//发布/\U0001F600"},
         {"参数 //发布/\\xF0\\x9F\\x98\\x80 不是 UTF-8 文字，或含有 GBK 没有的字符"}, "rdir", ""},
        {{"/rdir", "/\xC0\xCF"},
         {"选项 /rdir 后面没有值", "参数 /\\xC0\\xCF 不是 UTF-8 文字，或含有 GBK 没有的字符"}, "rdir", "TRUE"},
        {{"/user", "u", "\xC0\xCF"},
         {"参数 \\xC0\\xCF 不是 UTF-8 文字，或含有 GBK 没有的字符"}, "user", "u"},
    };
    for (const auto& c : cases) {
        Parsed p;
        Parse(p, c.args);
        std::vector<std::string> unread;
        for (const CString& line : p.info.Unread()) unread.push_back(line.str());
        EXPECT_EQ(unread, c.unread) << c.key;
        EXPECT_EQ(p.Value(c.key), c.value) << c.key;
    }
}

// What the tool cannot read is listed, in the user's spelling: keys it does not know, its
// keys given without a value (which hold "TRUE"), arguments no key waits for.
TEST(PubrelayCommandLine, WhatCannotBeReadIsListed)
{
    struct {
        std::initializer_list<const char*> args;
        std::vector<std::string> unread;
        const char* lacking;  // a key given without a value, or null
    } cases[] = {
        {{"/host", "h", "-port", "21"}, {}, nullptr},
        {{"/lfile"}, {"选项 /lfile 后面没有值"}, "lfile"},
        {{"-port", "/user", "u"}, {"选项 -port 后面没有值"}, "port"},
        {{"/HOST", "server1"}, {"不认识的选项 /HOST"}, nullptr},
        {{u8"课件.xzv", "/host", "h", u8"多余"}, {"多余的参数 课件.xzv", "多余的参数 多余"}, nullptr},
        {{"/rdir", "/lfile"}, {"选项 /rdir 后面没有值", "选项 /lfile 后面没有值"}, "rdir"},
        {{"-lfile", u8"/home/老师/a.xzv"}, {"选项 -lfile 后面没有值", "不认识的选项 /home/老师/a.xzv"}, "lfile"},
        {{"/port", "/2147"}, {"选项 /port 后面没有值", "不认识的选项 /2147"}, "port"},
        // What follows the password's key is never shown, read or not.
        {{"/passwd", u8"/秘密"}, {"选项 /passwd 后面没有值", "选项 /passwd 后面的参数不能读取（不显示）"}, "passwd"},
        {{"-passwd", "/\xC3\xDC"}, {"选项 -passwd 后面没有值", "选项 -passwd 后面的参数不能读取（不显示）"},
         "passwd"},
        {{"/passwd", "\xC3\xDC", "/host", "h"}, {"选项 /passwd 后面的参数不能读取（不显示）"}, nullptr},
    };
    for (const auto& c : cases) {
        Parsed p;
        Parse(p, c.args);
        std::vector<std::string> unread;
        for (const CString& line : p.info.Unread()) unread.push_back(line.str());
        EXPECT_EQ(unread, c.unread) << *c.args.begin();
        if (c.lacking) {
            EXPECT_EQ(p.Value(c.lacking), "TRUE") << c.lacking;
        }
    }
}

TEST(PubrelayCommandLine, PasswordIsHiddenFromTheProcessListButStillTaken)
{
    struct {
        std::vector<std::string> args;
        const char* password;          // as the parser takes it from the copies
        std::vector<std::string> left; // what stays in the process's own arguments
    } cases[] = {
        // Arguments arrive in UTF-8 (12 bytes here) and are taken into the system code page.
        {{"Pubrelay", "/passwd", u8"秘密口令", "/user", "u"}, "秘密口令",
         {"Pubrelay", "/passwd", "************", "/user", "u"}},
        {{"Pubrelay", "-passwd", "//x"}, "/x", {"Pubrelay", "-passwd", "***"}},
        {{"Pubrelay", "/passwd", "/user", "u"}, "TRUE", {"Pubrelay", "/passwd", "/user", "u"}},
        {{"Pubrelay", "/user", "passwd", "/passwd"}, "TRUE", {"Pubrelay", "/user", "passwd", "/passwd"}},
        {{"Pubrelay", "/PASSWD", "p"}, "<none>", {"Pubrelay", "/PASSWD", "p"}},
        // A password written with a single "/" is read as a key, and still blanked.
        {{"Pubrelay", "/passwd", u8"/秘密"}, "TRUE", {"Pubrelay", "/passwd", "*******"}},
    };
    for (auto& c : cases) {
        std::vector<std::string> store = c.args;
        std::vector<char*> argv;
        for (std::string& s : store) argv.push_back(&s[0]);
        const int argc = static_cast<int>(argv.size());
        std::vector<char*> taken = TakeArgumentsHidingPassword(argc, argv.data());
        ASSERT_EQ(taken.size(), argv.size() + 1);
        EXPECT_EQ(taken.back(), nullptr);
        for (int i = 0; i < argc; ++i) EXPECT_EQ(std::string(argv[i]), c.left[i]) << i;
        Parsed p;
        ParseCommandLine(argc, taken.data(), p.info);
        EXPECT_EQ(p.Value("passwd"), c.password) << c.args[2];
    }
}

}  // namespace test_publisher_commandline
