// Texts made ready ahead: each font's glyphs once, in as many steps as the caller allows,
// read as the services read them, and nothing for a text beyond the bound.
#include <gtest/gtest.h>

#include <string>

#include "platform/richedit/warm.h"
#include "platform/text/codepage.h"
#include "tests/platform/richedit/fakehost.h"

namespace {

TEST(TextWarmer, EachFontsGlyphsOnceInStepsAsTheServicesReadTheText)
{
    EnsureGuiApp();
    FakeHost host;
    const struct {
        const char* what;
        std::string data;
        bool rtf;
        size_t glyphs;
    } rows[] = {
        // 甲 in both faces, 乙 twice in the first; spaces and paragraph marks are no glyphs.
        {"two faces", text::Utf8ToGbk(u8"{\\rtf1\\ansi\\ansicpg936{\\fonttbl{\\f0 SimSun;}{\\f1 SimHei;}}"
                                      u8"\\f0\\fs24 甲乙 乙甲\\par\\f1 甲丙}"),
         true, 4},
        {"plain text", text::Utf8ToGbk(u8"甲乙丙甲\r\n乙"), false, 3},
        // Not RTF after all: read as plain text, as a stream in is.
        {"plain as RTF", text::Utf8ToGbk(u8"课文甲"), true, 3},
        {"empty", "", false, 0},
        {"too long", std::string(richedit::TextWarmer::kMaxBytes + 1, 'a'), false, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // One step at a time: each call does one and asks to stop.
        richedit::TextWarmer stepped(row.data, row.rtf, &host);
        int calls = 1;
        while (!stepped.Run([] { return true; }) && calls < 1000) ++calls;
        EXPECT_EQ(stepped.Glyphs(), row.glyphs);
        if (row.glyphs > 0) {
            EXPECT_GT(calls, static_cast<int>(row.glyphs));
        }
        // All at once.
        richedit::TextWarmer whole(row.data, row.rtf, &host);
        EXPECT_TRUE(whole.Run([] { return false; }));
        EXPECT_EQ(whole.Glyphs(), row.glyphs);
        // Done is done.
        EXPECT_TRUE(whole.Run([] { return false; }));
        EXPECT_EQ(whole.Glyphs(), row.glyphs);
    }
    // Without a host nothing is read.
    richedit::TextWarmer none(text::Utf8ToGbk(u8"甲"), false, nullptr);
    EXPECT_TRUE(none.Run([] { return false; }));
    EXPECT_EQ(none.Glyphs(), 0u);
}

}  // namespace
