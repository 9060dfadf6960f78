// Text: families by name through the face map ("宋体" renders with the mapped Song face),
// the generic sans-serif family for unknown names, fonts from a LOGFONT, DrawString's
// placement (top-left at the anchor, with padding) and alignment, MeasureString, and a
// string drawn again (from its kept layout and glyphs) as it was drawn the first time.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include <QFontInfo>

#include "platform/gdi/font.h"
#include "tests/platform/gdiplus/support.h"

namespace test_platform_gdiplus_font {

using namespace Gdiplus;

const WCHAR* W(const char16_t* s) { return reinterpret_cast<const WCHAR*>(s); }
class Text : public ::testing::Test {
protected:
    void SetUp() override { EnsureGuiApp(); }
};

TEST_F(Text, SongFamilyRendersWithTheMappedFace)
{
    FontFamily song(W(u"宋体"));
    ASSERT_TRUE(song.IsAvailable());
    Font font(&song, 20, FontStyleRegular, UnitPixel);
    ASSERT_TRUE(font.IsAvailable());
    EXPECT_EQ(QStringLiteral("AR PL UMing CN"), QFontInfo(font.QtFont(20)).family());

    Canvas c(200, 60);
    Graphics g(c.dc);
    SolidBrush black(Color(255, 0, 0, 0));
    ASSERT_EQ(Ok, g.DrawString(u"宋体文字", -1, &font, PointF(10, 10), &black));
    const RECT box = c.InkBox();
    EXPECT_GE(box.left, 10);
    EXPECT_LT(box.left, 10 + 10);
    EXPECT_GE(box.top, 10);
    EXPECT_LE(box.bottom, 10 + 30);
    EXPECT_GT(box.right - box.left, 60);  // four characters of about 20 pixels
}

TEST_F(Text, UnknownFamiliesFallBackToSansSerifInTheFontByName)
{
    FontFamily fixedsys(W(u"Fixedsys"));
    EXPECT_FALSE(fixedsys.IsAvailable());
    EXPECT_EQ(FontFamilyNotFound, fixedsys.GetLastStatus());
    Font strict(&fixedsys, 12);
    EXPECT_FALSE(strict.IsAvailable());

    Font byName(W(u"Fixedsys"), 12);
    ASSERT_TRUE(byName.IsAvailable());
    EXPECT_EQ(FontFamily::GenericSansSerif()->QtFamily(), byName.QtFamily());
    EXPECT_FLOAT_EQ(16.0f, byName.EmPixels());  // 12 points at 96 dots per inch
}

TEST_F(Text, FontFromALogfont)
{
    Canvas c(10, 10);
    LOGFONTA log{};
    log.lfHeight = -18;
    log.lfWeight = FW_BOLD;
    log.lfCharSet = GB2312_CHARSET;
    log.lfQuality = ANTIALIASED_QUALITY;
    std::strcpy(log.lfFaceName, "宋体");
    Font f(c.dc, &log);
    ASSERT_TRUE(f.IsAvailable());
    EXPECT_FLOAT_EQ(18, f.GetSize());
    EXPECT_EQ(UnitPixel, f.GetUnit());
    EXPECT_TRUE(f.GetStyle() & FontStyleBold);
    LOGFONTA back;
    f.GetLogFontA(nullptr, &back);
    EXPECT_EQ(-18, back.lfHeight);
    EXPECT_STREQ("宋体", back.lfFaceName);
}

TEST_F(Text, MeasureAndAlign)
{
    Canvas c(300, 100);
    Graphics g(c.dc);
    Font font(W(u"Arial"), 20, FontStyleRegular, UnitPixel);
    RectF box;
    ASSERT_EQ(Ok, g.MeasureString(W(u"Hello"), -1, &font, PointF(0, 0), &box));
    EXPECT_NEAR(0, box.X, 1e-4);
    EXPECT_GT(box.Height, 20);
    EXPECT_LT(box.Height, 30);
    RectF typo;
    g.MeasureString(W(u"Hello"), -1, &font, PointF(0, 0), StringFormat::GenericTypographic(), &typo);
    EXPECT_NEAR(box.Width - 20.0f / 3, typo.Width, 0.01);  // a sixth of the em each side

    // Centred in a layout box: ink centred on the box's middle.
    StringFormat centre;
    centre.SetAlignment(StringAlignmentCenter);
    SolidBrush black(Color(255, 0, 0, 0));
    g.DrawString(u"Hello", -1, &font, RectF(0, 10, 300, 40), &centre, &black);
    const RECT ink = c.InkBox();
    EXPECT_NEAR(150, (ink.left + ink.right) / 2.0, 3);

    // Wrapping in a narrow box makes more lines.
    INT lines = 0;
    g.MeasureString(W(u"one two three four"), -1, &font, RectF(0, 0, 70, 200), nullptr, &box, nullptr, &lines);
    EXPECT_GT(lines, 1);
    EXPECT_LE(box.Width, 70);
}

TEST_F(Text, WorldTransformScalesText)
{
    Canvas small(300, 100), big(300, 100);
    Font font(W(u"Arial"), 12, FontStyleRegular, UnitPixel);
    SolidBrush black(Color(255, 0, 0, 0));
    {
        Graphics g(small.dc);
        g.DrawString(u"Meter", -1, &font, PointF(0, 0), &black);
    }
    {
        Graphics g(big.dc);
        g.ScaleTransform(2, 2);
        g.DrawString(u"Meter", -1, &font, PointF(0, 0), &black);
    }
    const RECT a = small.InkBox(), b = big.InkBox();
    EXPECT_NEAR(2.0, static_cast<double>(b.right - b.left) / (a.right - a.left), 0.2);
}

// The pixels of one string drawn into a fresh canvas.
std::vector<uint32_t> Drawn(const Font& font, const char16_t* text, TextRenderingHint hint, REAL scale)
{
    Canvas c(320, 90);
    {
        Graphics g(c.dc);
        g.SetTextRenderingHint(hint);
        g.ScaleTransform(scale, scale);
        SolidBrush ink(Color(255, 20, 40, 160));
        g.DrawString(text, -1, &font, RectF(6.5f, 8.25f, 0, 0), nullptr, &ink);
    }
    std::vector<uint32_t> pixels;
    for (int y = 0; y < 90; ++y)
        for (int x = 0; x < 320; ++x) pixels.push_back(c.At(x, y));
    return pixels;
}

TEST_F(Text, AStringDrawnAgainLooksAsItDidAndKeepsItsStyle)
{
    const char16_t* text = u"力的分解 30° Fy";
    std::vector<uint32_t> plain;
    for (const int style : {FontStyleRegular, FontStyleUnderline, FontStyleStrikeout, FontStyleBold}) {
        Font font(W(u"宋体"), 17, style, UnitPixel);
        for (const TextRenderingHint hint : {TextRenderingHintAntiAlias, TextRenderingHintSingleBitPerPixel})
            for (const REAL scale : {1.0f, 0.75f}) {
                SCOPED_TRACE(testing::Message() << "style " << style << " hint " << hint << " scale " << scale);
                const std::vector<uint32_t> first = Drawn(font, text, hint, scale);
                EXPECT_EQ(first, Drawn(font, text, hint, scale));
                if (style == FontStyleRegular && hint == TextRenderingHintAntiAlias && scale == 1.0f) plain = first;
                if (hint == TextRenderingHintAntiAlias && scale == 1.0f && style != FontStyleRegular) {
                    EXPECT_NE(plain, first);
                }
            }
    }
    // The same layout without antialiasing after with it: not the kept antialiased glyphs.
    Font font(W(u"宋体"), 17, FontStyleRegular, UnitPixel);
    EXPECT_NE(Drawn(font, text, TextRenderingHintAntiAlias, 1), Drawn(font, text, TextRenderingHintSingleBitPerPixel, 1));
}

}  // namespace test_platform_gdiplus_font
