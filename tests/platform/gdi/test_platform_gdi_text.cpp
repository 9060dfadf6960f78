// Text holds the platform's geometry (not its glyph pixels): DrawText places lines by the
// alignment flags, aligns vertically only single lines, measures with DT_CALCRECT from the
// rectangle's left and top, breaks words at spaces and around double-byte characters, cuts
// with "...", strips "&" prefixes; TextOut follows the text alignment; glyphs and opaque
// backgrounds write alpha 255 and stay inside the clip (and the rectangle without DT_NOCLIP);
// a long line in a large font shows its beginning; a line drawn a few glyphs at a time
// gives the pixels of drawing it whole, in any script; every glyph's ink shows.
#include <gtest/gtest.h>
#include <iconv.h>

#include <algorithm>
#include <iterator>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/gdi/clip.h"
#include "platform/gdi/font.h"
#include "platform/gdi/line.h"
#include "platform/gdi/path.h"
#include "platform/gdi/region.h"
#include "platform/gdi/text.h"
#include "support.h"

#include <QImage>
#include <QPainter>

namespace test_platform_gdi_text {

class Text : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureGuiApp();
        dc = gdi::CreateRecordingDC(&log);
        LOGFONT lf{};
        lf.lfHeight = -16;
        lf.lfWeight = FW_NORMAL;
        std::strcpy(lf.lfFaceName, "Arial");
        font = CreateFontIndirect(&lf);
        SelectObject(dc, font);
        TEXTMETRIC tm;
        GetTextMetrics(dc, &tm);
        lineHeight = tm.tmHeight;
    }
    void TearDown() override
    {
        DeleteDC(dc);
        DeleteObject(font);
    }
    int Width(const char* s)
    {
        SIZE size;
        EXPECT_TRUE(GetTextExtentPoint32(dc, s, static_cast<int>(std::strlen(s)), &size));
        return size.cx;
    }
    std::vector<gdi::DrawCall> Lines()
    {
        auto lines = log.Named("TextLine");
        log.calls.clear();
        return lines;
    }

    CallLog log;
    HDC dc = nullptr;
    HFONT font = nullptr;
    int lineHeight = 0;
};

// Bounding box of the pixels that differ from v; empty when none do.
RECT Changed(const MemDC& m, uint32_t v)
{
    RECT box{1 << 20, 1 << 20, -1, -1};
    for (int y = 0; y < m.Surface().Height(); ++y)
        for (int x = 0; x < m.Surface().Width(); ++x)
            if (m.At(x, y) != v) {
                box.left = std::min<LONG>(box.left, x);
                box.top = std::min<LONG>(box.top, y);
                box.right = std::max<LONG>(box.right, x + 1);
                box.bottom = std::max<LONG>(box.bottom, y + 1);
            }
    if (box.right < 0) SetRectEmpty(&box);
    return box;
}

TEST_F(Text, AlignmentPlacesTheLine)
{
    const int w = Width("Hello");
    ASSERT_GT(w, 0);
    const int h = lineHeight;
    const struct {
        UINT format;
        int x, y, result;
    } cases[] = {
        {DT_LEFT | DT_TOP, 10, 20, h},
        {DT_CENTER, 10 + (200 - w) / 2, 20, h},
        {DT_RIGHT, 210 - w, 20, h},
        {DT_SINGLELINE | DT_VCENTER, 10, 20 + (60 - h) / 2, (60 - h) / 2 + h},
        {DT_SINGLELINE | DT_BOTTOM, 10, 80 - h, 60},
        {DT_SINGLELINE | DT_CENTER | DT_VCENTER, 10 + (200 - w) / 2, 20 + (60 - h) / 2, (60 - h) / 2 + h},
        {DT_VCENTER, 10, 20, h},  // vertical alignment needs a single line
        {DT_BOTTOM | DT_RIGHT, 210 - w, 20, h},
    };
    for (const auto& c : cases) {
        RECT r{10, 20, 210, 80};
        EXPECT_EQ(c.result, DrawText(dc, "Hello", -1, &r, c.format)) << c.format;
        const auto lines = Lines();
        ASSERT_EQ(1u, lines.size()) << c.format;
        EXPECT_EQ((std::vector<long>{c.x, c.y, w, h}), lines[0].args) << c.format;
        EXPECT_EQ("Hello", lines[0].text);
        EXPECT_EQ(10, r.left);  // drawing leaves the rectangle alone
        EXPECT_EQ(80, r.bottom);
    }
}

TEST_F(Text, CalcRectMeasuresFromLeftAndTop)
{
    const int h = lineHeight;
    RECT r{5, 7, 5, 7};
    EXPECT_EQ(h, DrawText(dc, "Hello", -1, &r, DT_CALCRECT | DT_SINGLELINE | DT_CENTER | DT_VCENTER));
    EXPECT_EQ(5, r.left);
    EXPECT_EQ(7, r.top);
    EXPECT_EQ(5 + Width("Hello"), r.right);
    EXPECT_EQ(7 + h, r.bottom);
    EXPECT_TRUE(log.Named("TextLine").empty());  // nothing drawn

    // Lines break at CR LF, LF and CR; a final break starts no further line.
    RECT m{0, 0, 0, 0};
    EXPECT_EQ(3 * h, DrawText(dc, "ab\r\ncdef\nx\n", -1, &m, DT_CALCRECT));
    EXPECT_EQ(Width("cdef"), m.right);
    EXPECT_EQ(3 * h, m.bottom);
    // The count limits the text; the same text as one line keeps its breaks out.
    RECT n{0, 0, 0, 0};
    EXPECT_EQ(h, DrawText(dc, "ab\r\ncdef", 2, &n, DT_CALCRECT));
    EXPECT_EQ(Width("ab"), n.right);
    RECT s{0, 0, 0, 0};
    EXPECT_EQ(h, DrawText(dc, "ab\r\ncd", -1, &s, DT_CALCRECT | DT_SINGLELINE));
    EXPECT_EQ(Width("abcd"), s.right);
    // Empty text is one empty line.
    RECT e{3, 3, 50, 50};
    EXPECT_EQ(h, DrawText(dc, "", -1, &e, DT_CALCRECT));
    EXPECT_EQ(3, e.right);
    EXPECT_EQ(3 + h, e.bottom);
}

TEST_F(Text, WordBreak)
{
    const int h = lineHeight;
    // Room for "aaa bbb" but not for "aaa bbb ccc".
    const int width = Width("aaa bbb") + 2;
    ASSERT_LT(width, Width("aaa bbb ccc"));
    RECT r{0, 0, width, 100};
    EXPECT_EQ(2 * h, DrawText(dc, "aaa bbb ccc", -1, &r, DT_WORDBREAK));
    auto lines = Lines();
    ASSERT_EQ(2u, lines.size());
    EXPECT_EQ("aaa bbb", lines[0].text);
    EXPECT_EQ("ccc", lines[1].text);  // the space at the break is dropped
    EXPECT_EQ(h, lines[1].args[1]);

    // Double-byte characters break anywhere between them.
    const char* han = "一二三四五";
    const int two = Width("一二") + 1;
    RECT c{0, 0, two, 100};
    EXPECT_EQ(3 * h, DrawText(dc, han, -1, &c, DT_WORDBREAK | DT_CENTER));
    lines = Lines();
    ASSERT_EQ(3u, lines.size());
    EXPECT_EQ("一二", lines[0].text);
    EXPECT_EQ("三四", lines[1].text);
    EXPECT_EQ("五", lines[2].text);
    EXPECT_EQ((two - Width("五")) / 2, lines[2].args[0]);

    // A word wider than the rectangle stands alone and widens the measured box.
    RECT narrow{0, 0, 5, 0};
    EXPECT_EQ(2 * h, DrawText(dc, "extraordinary x", -1, &narrow, DT_WORDBREAK | DT_CALCRECT));
    EXPECT_EQ(Width("extraordinary"), narrow.right);
    // Without DT_WORDBREAK nothing breaks; DT_SINGLELINE wins over DT_WORDBREAK.
    RECT one{0, 0, 5, 0};
    EXPECT_EQ(h, DrawText(dc, "aaa bbb", -1, &one, DT_CALCRECT));
    RECT single{0, 0, 5, 0};
    EXPECT_EQ(h, DrawText(dc, "aaa bbb", -1, &single, DT_CALCRECT | DT_WORDBREAK | DT_SINGLELINE));

    // A line as wide as the box measured for it stays one line, however its words' widths
    // add up (each rounds on its own: a narrowed font's advances are fractions).
    LOGFONT narrowed{};
    narrowed.lfHeight = -11;
    narrowed.lfWidth = 5;
    std::strcpy(narrowed.lfFaceName, "Arial");
    HFONT squeezed = CreateFontIndirect(&narrowed);
    SelectObject(dc, squeezed);
    TEXTMETRIC tm;
    GetTextMetrics(dc, &tm);
    for (const char* text : {"A label text longer than before", "AVA To Wave, Ty. LT AV", "f f f f f f f f f f f f"}) {
        SCOPED_TRACE(text);
        RECT box{0, 0, 0, 0};
        DrawText(dc, text, -1, &box, DT_CALCRECT);
        Lines();
        EXPECT_EQ(tm.tmHeight, DrawText(dc, text, -1, &box, DT_WORDBREAK | DT_CENTER));
        lines = Lines();
        ASSERT_EQ(1u, lines.size());
        EXPECT_EQ(text, lines[0].text);
    }
    SelectObject(dc, font);
    DeleteObject(squeezed);
}

TEST_F(Text, EllipsisAndPrefixes)
{
    const int width = Width("abcdef");
    RECT r{0, 0, width, 20};
    DrawText(dc, "abcdefghijklmnop", -1, &r, DT_SINGLELINE | DT_END_ELLIPSIS);
    auto lines = Lines();
    ASSERT_EQ(1u, lines.size());
    const std::string& t = lines[0].text;
    ASSERT_GE(t.size(), 3u);
    EXPECT_EQ("...", t.substr(t.size() - 3));
    EXPECT_EQ(0u, std::string("abcdefghijklmnop").find(t.substr(0, t.size() - 3)));
    EXPECT_LE(lines[0].args[2], width);
    // Text that fits is left whole.
    RECT wide{0, 0, 500, 20};
    DrawText(dc, "abc", -1, &wide, DT_SINGLELINE | DT_END_ELLIPSIS);
    EXPECT_EQ("abc", Lines()[0].text);
    // Double-byte characters are cut whole.
    RECT han{0, 0, Width("一二") + Width("...") + 1, 20};
    DrawText(dc, "一二三四五六", -1, &han, DT_SINGLELINE | DT_END_ELLIPSIS);
    EXPECT_EQ("一二...", Lines()[0].text);

    const struct {
        const char* in;
        UINT format;
        const char* out;
    } prefixes[] = {
        {"&File", 0, "File"},
        {"a&&b", 0, "a&b"},
        {"end&", 0, "end"},
        {"&File", DT_NOPREFIX, "&File"},
        {"&&&x", DT_HIDEPREFIX, "&x"},
    };
    for (const auto& p : prefixes) {
        RECT any{0, 0, 300, 30};
        DrawText(dc, p.in, -1, &any, p.format | DT_SINGLELINE);
        EXPECT_EQ(p.out, Lines()[0].text) << p.in;
    }
}

TEST_F(Text, LongTextIsLaidOutWithoutStalling)
{
    // A text box in a work may hold anything; layout must not grow with the square of it.
    std::string longText;
    for (int i = 0; i < 20000; ++i) longText += (i % 7 == 6) ? "word " : "汉";
    RECT box{0, 0, 400, 0};
    const int h = DrawText(dc, longText.c_str(), -1, &box, DT_CALCRECT | DT_WORDBREAK);
    EXPECT_GT(h, 100 * lineHeight);
    EXPECT_LE(box.right, 400);
    RECT one{0, 0, 400, 20};
    DrawText(dc, longText.c_str(), -1, &one, DT_SINGLELINE | DT_END_ELLIPSIS);
    const auto lines = Lines();
    ASSERT_EQ(1u, lines.size());
    EXPECT_LE(lines[0].args[2], 400);
}

// A long line in a large font (whose glyphs Qt fills as paths) drawn into a narrower
// rectangle shows its beginning as that beginning alone shows, in pixels and as a path's
// region, without stalling on the glyphs no one sees.
TEST_F(Text, ALongLineInALargeFontShowsItsBeginning)
{
    const struct {
        const char* face;
        std::string begin;
        const char* more;
    } cases[] = {{"Arial", "Begin of a long line ", "x"}, {"宋体", "汉字开头的长行", "汉"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.face);
        LOGFONT lf{};
        lf.lfHeight = -100;
        std::strcpy(lf.lfFaceName, c.face);
        HFONT large = CreateFontIndirect(&lf);
        std::string line = c.begin;
        for (int i = 0; i < 2000; ++i) line += c.more;
        const RECT r{10, 5, 2000, 125};
        auto draw = [&](MemDC& m, const std::string& text) {
            SelectObject(m, large);
            SetBkMode(m, TRANSPARENT);
            SetTextColor(m, RGB(255, 255, 255));
            RECT box = r;
            DrawText(m, text.c_str(), static_cast<int>(text.size()), &box, DT_SINGLELINE | DT_NOPREFIX);
            BeginPath(m);
            box = r;
            DrawText(m, text.c_str(), static_cast<int>(text.size()), &box, DT_SINGLELINE | DT_NOPREFIX);
            EndPath(m);
            HRGN rgn = PathToRegion(m);
            SelectObject(m, GetStockObject(SYSTEM_FONT));
            return rgn;
        };
        MemDC alone(2100, 130), inLine(2100, 130);
        HRGN aloneRgn = draw(alone, c.begin), lineRgn = draw(inLine, line);
        RECT measured{0, 0, 0, 0};
        SelectObject(dc, large);
        DrawText(dc, c.begin.c_str(), static_cast<int>(c.begin.size()), &measured, DT_SINGLELINE | DT_CALCRECT);
        SelectObject(dc, font);
        ASSERT_GT(measured.right, 500);
        ASSERT_LT(measured.right, 1500);
        // The next glyph may reach a few pixels back into the beginning's cell.
        const int end = r.left + measured.right - 3;
        int differ = 0, inked = 0, after = 0;
        for (int y = 0; y < 130; ++y) {
            for (int x = 0; x < end; ++x) {
                differ += alone.At(x, y) != inLine.At(x, y);
                inked += alone.At(x, y) != 0;
            }
            for (int x = end + 6; x < 2100; ++x) after += inLine.At(x, y) != 0 && x < r.right;
        }
        EXPECT_EQ(differ, 0);
        HRGN head = CreateRectRgn(0, 0, end, 130), apart = CreateRectRgn(0, 0, 0, 0);
        CombineRgn(apart, aloneRgn, lineRgn, RGN_XOR);
        EXPECT_EQ(CombineRgn(apart, apart, head, RGN_AND), NULLREGION);
        DeleteObject(head);
        DeleteObject(apart);
        EXPECT_GT(inked, 1000);
        EXPECT_GT(after, 1000);
        // No pixel of the line leaves the rectangle; the path holds the glyphs near it, not
        // the whole line.
        for (int y = 0; y < 130; ++y)
            for (int x = r.right; x < 2100; ++x) ASSERT_EQ(inLine.At(x, y), 0u) << x << "," << y;
        RECT pathBox;
        GetRgnBox(lineRgn, &pathBox);
        EXPECT_GT(pathBox.right, r.right - 100);
        EXPECT_LT(pathBox.right, 20000);
        DeleteObject(aloneRgn);
        DeleteObject(lineRgn);
        DeleteObject(large);
    }
}

// UTF-8 text (u8 literals) in GB18030 bytes: the code page's four-byte characters (Hebrew, Arabic) too.
std::string Gb18030(const std::string& utf8)
{
    iconv_t cd = iconv_open("GB18030", "UTF-8");
    std::string out(utf8.size() * 4 + 4, '\0');
    char* in = const_cast<char*>(utf8.data());
    size_t inLeft = utf8.size(), outLeft = out.size();
    char* o = out.data();
    iconv(cd, &in, &inLeft, &o, &outLeft);
    iconv_close(cd);
    out.resize(out.size() - outLeft);
    return out;
}

// A line long enough to be drawn in many pieces comes out as Qt draws the whole line at
// once: four-byte characters whole, right-to-left words in their order, Arabic joined,
// accents on their letters, kerning. Its underline and strike-out are one line each, the
// selected font's, whole from the line's start to its end, whatever faces the glyphs come
// from (Qt gives each face's run a line of its own, at that face's place).
TEST_F(Text, ALineInPiecesDrawsAsTheWholeLine)
{
    const struct {
        const char* what;
        const char* face;
        std::string utf8;
        bool underline, strikeOut;
    } cases[] = {
        {"plain Chinese", "宋体", u8"中国最长的两条河是长江和黄河，它们都向东流入大海，流经许多省份和城市。", false, false},
        {"Latin with kerning", "Arial", u8"AVAWAY To Tea, Yes: WAVE, LTA office fiord AVAWAY To", false, false},
        {"pointed Hebrew", "Arial", u8"בְּרֵאשִׁית בָּרָא אֱלֹהִים אֵת הַשָּׁמַיִם וְאֵת הָאָרֶץ", false, false},
        {"mixed Hebrew", "宋体", u8"课文 שלום עולם ומה שלומך היום 第二课 hello עברית", false, false},
        {"Arabic", "Arial", u8"السلام عليكم ورحمة الله وبركاته مرحبا بالعالم العربي", false, false},
        {"combining accents", "Arial", u8"éàôüñ café résumé näïve å ộ", false, false},
        {"underline and strike-out", "宋体", u8"下划线和删除线 underline strike 한국어 שלום", true, true},
        {"underlined Latin face with Chinese", "Arial", u8"中文 and Latin 混合 text 下划线和删除线 underline", true, true},
    };
    for (int pixels : {16, 64}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.what) + " at " + std::to_string(pixels));
            LOGFONT lf{};
            lf.lfHeight = -pixels;
            lf.lfUnderline = c.underline;
            lf.lfStrikeOut = c.strikeOut;
            std::strcpy(lf.lfFaceName, c.face);
            const gdi::Font font(lf);
            const std::string bytes = Gb18030(c.utf8);
            ASSERT_GT(font.Decode(bytes.data(), bytes.size()).size(), 32);
            const QFontMetrics& fm = font.Metrics();
            const int w = fm.horizontalAdvance(font.Decode(bytes.data(), bytes.size())) + 2 * pixels;
            const int h = fm.height() + pixels;

            MemDC m(w, h);
            HFONT hfont = CreateFontIndirect(&lf);
            SelectObject(m, hfont);
            SetBkMode(m, TRANSPARENT);
            SetTextColor(m, RGB(255, 255, 255));
            RECT r{pixels, pixels / 2, w, h};
            DrawText(m, bytes.c_str(), static_cast<int>(bytes.size()), &r, DT_SINGLELINE | DT_NOPREFIX);
            SelectObject(m, GetStockObject(SYSTEM_FONT));
            DeleteObject(hfont);

            // Drawn whole into rows from a cell above the line's: Qt's antialiasing depends on
            // where an offset is applied and where the image's rows begin.
            const int above = fm.height();
            QImage whole(w, h + above, QImage::Format_ARGB32_Premultiplied);
            whole.fill(0);
            {
                QPainter p(&whole);
                QFont glyphs = font.QtFont();
                glyphs.setUnderline(false);
                glyphs.setStrikeOut(false);
                p.setFont(glyphs);
                p.setPen(QColor(255, 255, 255));
                p.translate(r.left, above);
                p.drawText(QPointF(0, fm.ascent()), font.Decode(bytes.data(), bytes.size()));
            }
            // Beside the glyphs only the rows of the lines differ, and they are inked whole.
            const int advance = w - 2 * pixels;
            int differ = 0, inked = 0, lineRows = 0, broken = 0;
            for (int y = 0; y < h; ++y) {
                int differInRow = 0, inkedAlong = 0;
                for (int x = 0; x < w; ++x) {
                    const int row = y - r.top + above;
                    const uint32_t want = row >= 0 && row < whole.height() ? qAlpha(whole.pixel(x, row)) : 0;
                    differInRow += (m.At(x, y) & 0xFF) != want;
                    inked += want != 0;
                    inkedAlong += x >= r.left && x < r.left + advance && (m.At(x, y) & 0xFF) != 0;
                }
                if (differInRow == 0) continue;
                differ += differInRow;
                ++lineRows;
                broken += inkedAlong != advance;
            }
            if (c.underline) {
                EXPECT_GE(lineRows, 2);
                EXPECT_LE(lineRows, 2 + pixels / 8);
                EXPECT_EQ(broken, 0);
            } else {
                EXPECT_EQ(differ, 0);
            }
            EXPECT_GT(inked, 40 * pixels / 4);
        }
    }
}

// A line drawn again comes from the glyphs kept for its font and runs: lines that differ
// in one character, in their font, or in where a tab puts a run, drawn one after another,
// each give the pixels of drawing it first, on a thread that drew nothing before.
TEST_F(Text, KeptLinesDrawAsFreshOnes)
{
    const struct {
        const char* face;
        int pixels;
        const char* utf8;
        UINT tabStop;  // characters a tab stop is apart (shares its byte with flags); 0 for eight
    } lines[] = {
        {"宋体", 16, u8"第一课 长江", 0},   {"宋体", 16, u8"第一课 黄河", 0}, {"宋体", 17, u8"第一课 黄河", 0},
        {"Arial", 16, u8"第一课 黄河", 0},  {"宋体", 16, u8"第一课\t黄河", 0}, {"宋体", 16, u8"第一\t课黄河", 0},
        {"宋体", 16, u8"第一课\t黄河", 9},
    };
    auto draw = [](const auto& line) {
        auto m = std::make_unique<MemDC>(240, 40);
        LOGFONT lf{};
        lf.lfHeight = -line.pixels;
        std::strcpy(lf.lfFaceName, line.face);
        HFONT hfont = CreateFontIndirect(&lf);
        SelectObject(*m, hfont);
        SetBkMode(*m, TRANSPARENT);
        SetTextColor(*m, RGB(255, 255, 255));
        const std::string bytes = Gb18030(line.utf8);
        RECT r{4, 4, 236, 36};
        const UINT tabs = line.tabStop ? DT_TABSTOP | (line.tabStop << 8) : 0;
        DrawText(*m, bytes.c_str(), static_cast<int>(bytes.size()), &r, DT_SINGLELINE | DT_EXPANDTABS | DT_NOPREFIX | tabs);
        TextOut(*m, 4, 20, bytes.c_str(), static_cast<int>(bytes.size()));
        SelectObject(*m, GetStockObject(SYSTEM_FONT));
        DeleteObject(hfont);
        std::vector<uint32_t> pixels;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 240; ++x) pixels.push_back(m->At(x, y));
        return pixels;
    };
    std::vector<std::vector<uint32_t>> again;
    for (int round = 0; round < 2; ++round)
        for (const auto& line : lines) again.push_back(draw(line));
    for (size_t i = 0; i < std::size(lines); ++i) {
        SCOPED_TRACE(std::string(lines[i].face) + " " + lines[i].utf8);
        std::vector<uint32_t> fresh;
        std::thread([&] { fresh = draw(lines[i]); }).join();
        EXPECT_NE(std::count(fresh.begin(), fresh.end(), 0u), static_cast<long>(fresh.size()));
        EXPECT_TRUE(again[i] == fresh);
        EXPECT_TRUE(again[i + std::size(lines)] == fresh);
    }
}

// Underscores of the Song face at the usual 11 and 12 pixels have their ink a row below the
// font's cell: a fill-in blank still shows, drawn by DrawText into the box it measured (as a
// label does) or by TextOut.
TEST_F(Text, EveryGlyphsInkShowsBelowTheCellToo)
{
    for (int pixels : {10, 11, 12, 13}) {
        for (const char* blank : {"＿＿", "__"}) {
            SCOPED_TRACE(std::string(blank) + " at " + std::to_string(pixels));
            LOGFONT lf{};
            lf.lfHeight = -pixels;
            std::strcpy(lf.lfFaceName, "宋体");
            HFONT hfont = CreateFontIndirect(&lf);
            for (bool textOut : {false, true}) {
                MemDC m(100, 40);
                SelectObject(m, hfont);
                SetBkMode(m, TRANSPARENT);
                SetTextColor(m, RGB(255, 255, 255));
                const int n = static_cast<int>(std::strlen(blank));
                if (textOut) {
                    TextOut(m, 10, 10, blank, n);
                } else {
                    RECT box{10, 10, 10, 10};
                    DrawText(m, blank, n, &box, DT_SINGLELINE | DT_NOPREFIX | DT_CALCRECT);
                    DrawText(m, blank, n, &box, DT_SINGLELINE | DT_NOPREFIX);
                }
                SelectObject(m, GetStockObject(SYSTEM_FONT));
                int inked = 0;
                for (int y = 0; y < 40; ++y)
                    for (int x = 0; x < 100; ++x) inked += (m.At(x, y) & 0xFF) > 0x40;
                EXPECT_GE(inked, pixels / 2) << (textOut ? "TextOut" : "DrawText");
            }
            DeleteObject(hfont);
        }
    }
}

// A line break of DT_WORDBREAK never falls inside a four-byte character.
TEST_F(Text, WordBreakKeepsFourByteCharactersWhole)
{
    const std::string hebrew = Gb18030(u8"שלוםשלוםשלוםשלוםשלוםשלום");
    RECT box{0, 0, 30, 0};
    DrawText(dc, hebrew.c_str(), static_cast<int>(hebrew.size()), &box, DT_WORDBREAK | DT_CALCRECT);
    DrawText(dc, hebrew.c_str(), static_cast<int>(hebrew.size()), &box, DT_WORDBREAK);
    const auto lines = Lines();
    ASSERT_GT(lines.size(), 1u);
    for (const auto& line : lines) EXPECT_EQ(line.text.size() % 4, 0u) << line.text.size();
}

TEST_F(Text, TextOutFollowsTheTextAlignment)
{
    TEXTMETRIC tm;
    GetTextMetrics(dc, &tm);
    const int w = Width("Hey");
    const struct {
        UINT align;
        int x, y;
    } cases[] = {
        {TA_LEFT | TA_TOP, 100, 50},
        {TA_RIGHT | TA_TOP, 100 - w, 50},
        {TA_CENTER | TA_BOTTOM, 100 - w / 2, 50 - tm.tmHeight},
        {TA_LEFT | TA_BASELINE, 100, 50 - tm.tmAscent},
    };
    for (const auto& c : cases) {
        SetTextAlign(dc, c.align);
        EXPECT_TRUE(TextOut(dc, 100, 50, "Hey", 3));
        const auto out = log.Named("TextOut");
        log.calls.clear();
        ASSERT_EQ(1u, out.size());
        EXPECT_EQ((std::vector<long>{c.x, c.y, w, tm.tmHeight}), out[0].args) << c.align;
    }
    SIZE part, whole;
    GetTextExtentPoint32(dc, "abc", 2, &part);
    GetTextExtentPoint32(dc, "ab", 2, &whole);
    EXPECT_EQ(whole.cx, part.cx);
    EXPECT_EQ(tm.tmHeight, part.cy);
    GetTextExtentPoint32(dc, "", 0, &part);
    EXPECT_EQ(0, part.cx);
    EXPECT_FALSE(GetTextExtentPoint32(dc, "ab", -1, &part));
    EXPECT_FALSE(TextOut(nullptr, 0, 0, "a", 1));
}

TEST_F(Text, GlyphsWriteAlphaAndStayInsideTheRectangle)
{
    MemDC m(120, 40);  // transparent black
    SelectObject(m, font);
    SetBkMode(m, TRANSPARENT);
    SetTextColor(m, RGB(255, 255, 255));
    RECT r{10, 5, 40, 35};  // narrower than the text
    DrawText(m, "Wide text here", -1, &r, DT_SINGLELINE);
    const RECT box = Changed(m, 0);
    ASSERT_FALSE(IsRectEmpty(&box));
    EXPECT_GE(box.left, r.left);
    EXPECT_LE(box.right, r.right);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 120; ++x) {
            const uint32_t a = m.At(x, y) >> 24;
            EXPECT_TRUE(a == 0 || a == 255) << x << "," << y;
            // White blended over black gives greys.
            if (a == 255) {
                EXPECT_EQ(m.At(x, y) & 0xFF, (m.At(x, y) >> 8) & 0xFF);
            }
        }
    // DT_NOCLIP lets the text run past the rectangle; the clip region still holds.
    MemDC n(120, 40);
    SelectObject(n, font);
    SetBkMode(n, TRANSPARENT);
    SetTextColor(n, RGB(255, 255, 255));
    IntersectClipRect(n, 0, 0, 60, 40);
    DrawText(n, "Wide text here", -1, &r, DT_SINGLELINE | DT_NOCLIP);
    const RECT past = Changed(n, 0);
    EXPECT_GT(past.right, r.right);
    EXPECT_LE(past.right, 60);
    SelectObject(m, GetStockObject(SYSTEM_FONT));
    SelectObject(n, GetStockObject(SYSTEM_FONT));
}

TEST_F(Text, OpaqueModeFillsTheTextCells)
{
    MemDC m(200, 60);
    SelectObject(m, font);
    SetBkColor(m, RGB(0, 0, 255));
    SetTextColor(m, RGB(255, 255, 0));
    ASSERT_EQ(OPAQUE, GetBkMode(m));
    TextOut(m, 20, 10, "Opaque", 6);
    const int w = Width("Opaque");
    const RECT box = Changed(m, 0);
    EXPECT_EQ(20, box.left);
    EXPECT_EQ(10, box.top);
    EXPECT_EQ(20 + w, box.right);
    EXPECT_EQ(10 + lineHeight, box.bottom);
    EXPECT_EQ(0xFF0000FFu, m.At(20, 10));  // a corner of the cell: background

    // DrawText fills behind each line only, not the whole rectangle.
    MemDC d(200, 60);
    SelectObject(d, font);
    SetBkColor(d, RGB(0, 0, 255));
    RECT r{0, 0, 200, 60};
    DrawText(d, "ab", -1, &r, DT_CENTER);
    const RECT line = Changed(d, 0);
    EXPECT_EQ((200 - Width("ab")) / 2, line.left);
    EXPECT_EQ(lineHeight, line.bottom);
    SelectObject(m, GetStockObject(SYSTEM_FONT));
    SelectObject(d, GetStockObject(SYSTEM_FONT));
}

TEST_F(Text, TabsExpandToStopsOfEightAverageCharacters)
{
    TEXTMETRIC tm;
    GetTextMetrics(dc, &tm);
    RECT r{0, 0, 1000, 0};
    DrawText(dc, "a\tb", -1, &r, DT_CALCRECT | DT_SINGLELINE | DT_EXPANDTABS);
    EXPECT_EQ(8 * tm.tmAveCharWidth + Width("b"), r.right);
    RECT four{0, 0, 1000, 0};
    DrawText(dc, "a\tb", -1, &four, DT_CALCRECT | DT_SINGLELINE | DT_EXPANDTABS | DT_TABSTOP | (4 << 8));
    EXPECT_EQ(4 * tm.tmAveCharWidth + Width("b"), four.right);
    // Past a stop, the next one.
    const std::string wide(10, 'm');
    RECT past{0, 0, 1000, 0};
    DrawText(dc, (wide + "\tb").c_str(), -1, &past, DT_CALCRECT | DT_SINGLELINE | DT_EXPANDTABS);
    const int stop = 8 * tm.tmAveCharWidth;
    EXPECT_EQ((Width(wide.c_str()) / stop + 1) * stop + Width("b"), past.right);
}

TEST_F(Text, PathAndWordEllipses)
{
    const char* path = "C:\\Program Files\\Zaventa\\works\\lesson.XZV";
    const int width = Width("C:\\Prog...\\lesson.XZV");
    RECT r{0, 0, width, 20};
    DrawText(dc, path, -1, &r, DT_SINGLELINE | DT_PATH_ELLIPSIS);
    std::string t = Lines()[0].text;
    EXPECT_NE(std::string::npos, t.find("...\\lesson.XZV")) << t;
    EXPECT_EQ(0u, t.find("C:\\"));
    EXPECT_LE(Width(t.c_str()), width);

    RECT w{0, 0, Width("one two th..."), 20};
    DrawText(dc, "one two three four", -1, &w, DT_SINGLELINE | DT_WORD_ELLIPSIS);
    EXPECT_EQ("one two...", Lines()[0].text);
}

TEST_F(Text, UpdateCurrentPositionAdvancesAlongTheText)
{
    SetTextAlign(dc, TA_LEFT | TA_TOP | TA_UPDATECP);
    MoveToEx(dc, 10, 20, nullptr);
    TextOut(dc, 999, 999, "ab", 2);  // the coordinates are not used
    TextOut(dc, 999, 999, "cd", 2);
    const auto out = log.Named("TextOut");
    ASSERT_EQ(2u, out.size());
    EXPECT_EQ(10, out[0].args[0]);
    EXPECT_EQ(20, out[0].args[1]);
    EXPECT_EQ(10 + Width("ab"), out[1].args[0]);
    POINT cp;
    GetCurrentPositionEx(dc, &cp);
    EXPECT_EQ(10 + Width("ab") + Width("cd"), cp.x);
    EXPECT_EQ(20, cp.y);
    SetTextAlign(dc, TA_RIGHT | TA_UPDATECP);
    TextOut(dc, 0, 0, "ab", 2);
    GetCurrentPositionEx(dc, &cp);
    EXPECT_EQ(10 + Width("cd"), cp.x);
}

TEST_F(Text, EscapementTurnsTheTextCounterClockwise)
{
    MemDC m(200, 200);
    m.Fill(0xFFFFFFFFu);
    LOGFONT lf{};
    lf.lfHeight = -20;
    lf.lfEscapement = 900;  // a quarter turn: the text runs upward
    std::strcpy(lf.lfFaceName, "Arial");
    HFONT up = CreateFontIndirect(&lf);
    SelectObject(m, up);
    SetBkMode(m, TRANSPARENT);
    TextOut(m, 100, 150, "Rising", 6);
    const RECT ink = Changed(m, 0xFFFFFFFFu);
    EXPECT_GT(ink.bottom - ink.top, 2 * (ink.right - ink.left));
    EXPECT_LE(ink.bottom, 151);      // above the reference point
    EXPECT_GE(ink.left, 100);        // the cell's top is to the right of it... turned left
    EXPECT_LE(ink.right, 100 + 25);  // within a line's height
    SelectObject(m, GetStockObject(SYSTEM_FONT));
    DeleteObject(up);
}

TEST_F(Text, SymbolFaceShowsGreekLetters)
{
    LOGFONT lf{};
    lf.lfHeight = 10;
    lf.lfWidth = 8;
    lf.lfCharSet = DEFAULT_CHARSET;
    std::strcpy(lf.lfFaceName, "Symbol");
    gdi::Font symbol(lf);
    EXPECT_TRUE(symbol.IsSymbol());
    EXPECT_EQ(QString::fromUtf16(u"π"), symbol.Decode("p", 1));
    EXPECT_EQ(QString::fromUtf16(u"2αβ"), symbol.Decode("2ab", 3));
    std::strcpy(lf.lfFaceName, "Arial");
    gdi::Font plain(lf);
    EXPECT_EQ(QStringLiteral("p"), plain.Decode("p", 1));
}

}  // namespace test_platform_gdi_text
