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
}

}  // namespace test_publisher_commandline
