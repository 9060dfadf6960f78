// RTF as another program writes it: enscript's RTF of a Latin-1 text of our own, plain
// and with C syntax colouring, reads as that text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/platform/richedit/fakehost.h"
// After the COM names, which the C library's lock flags would shadow.
#include "tests/platform/picture/imagemagick.h"

namespace test_platform_richedit_realfiles {

TEST(RealRtf, EnscriptsDocumentsReadAsTheirText)
{
    const char* const enscript = "/usr/bin/enscript";
    if (access(enscript, X_OK) != 0) GTEST_SKIP() << "enscript is not installed (package enscript)";
    imtest::TempDir dir;
    ASSERT_FALSE(dir.Path().empty());
    // Latin-1 bytes, braces and C that the colouring takes apart.
    const std::string latin1 = "int caf\xE9 = 1; /* na\xEFve \xA9 {x} */\nchar* s = \"\xFC\";\n";
    const std::string utf8 = u8"int café = 1; /* naïve © {x} */\vchar* s = \"ü\";\v";
    imtest::WriteFile(dir.File("in.c"), std::vector<unsigned char>(latin1.begin(), latin1.end()));
    for (const std::vector<std::string>& options :
         {std::vector<std::string>{}, std::vector<std::string>{"--highlight=c", "--color"}}) {
        std::vector<std::string> args{"-q", "--language=rtf", "-X", "latin1", "-o", dir.File("out.rtf")};
        args.insert(args.end(), options.begin(), options.end());
        args.push_back(dir.File("in.c"));
        ASSERT_TRUE(imtest::Run(enscript, args));
        const std::vector<unsigned char> rtf = imtest::ReadFile(dir.File("out.rtf"));
        FakeHost host;
        Services s(&host);
        s.Stream(std::string(rtf.begin(), rtf.end()), SF_RTF);
        EXPECT_EQ(s.Text(), utf8) << options.size();
    }
}

}  // namespace test_platform_richedit_realfiles
