// Glyph outlines as display lists: the filled glyph covers what Qt fills for the same
// glyph of the mapped face, Chinese double-byte codes make one glyph each, lists advance
// by the glyph's width, lines draw only the outline, extrusion gives depth, and outlines
// worked out ahead make the same lists.
#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include "platform/gdi/font.h"
#include "platform/gl/fontoutlines.h"
#include "tests/platform/gl/gl_support.h"

namespace test_platform_gl_fontoutlines {

constexpr int kSize = 128;
// The em square's view: x from -0.1 to 1.1, y from -0.3 to 0.9.
constexpr double kLeft = -0.1, kTop = 0.9, kSpan = 1.2;

class FontOutlinesTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { EnsureGuiApp(); }

    FontOutlinesTest() : g(kSize, kSize)
    {
        LOGFONT lf{};
        lf.lfHeight = -100;
        lf.lfWeight = FW_NORMAL;
        lf.lfCharSet = DEFAULT_CHARSET;
        strcpy(lf.lfFaceName, "宋体");
        font = CreateFontIndirect(&lf);
        old = SelectObject(g, font);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(kLeft, kLeft + kSpan, kTop - kSpan, kTop, -10, 10);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        glColor3f(1, 1, 1);
    }
    ~FontOutlinesTest() override
    {
        SelectObject(g, old);
        DeleteObject(font);
    }

    // Qt's fill of the same character in the same view.
    QImage Reference(const QString& text) const
    {
        QFont f = gdi::DcOf(g.dc)->SelectedFont()->QtFont();
        f.setPixelSize(512);
        QPainterPath path;
        path.addText(0, 0, f, text);
        QImage img(kSize, kSize, QImage::Format_ARGB32);
        img.fill(0);
        QPainter p(&img);
        const double s = kSize / kSpan;
        p.setTransform(QTransform(s / 512, 0, 0, s / 512, -kLeft * s, kTop * s));
        p.fillPath(path, Qt::white);
        return img;
    }

    // Pixels lit in one picture only, and lit in either.
    std::pair<int, int> Compare(const QImage& ref) const
    {
        int differ = 0, either = 0;
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) {
                const bool a = (g.At(x, y) & 0xFFFFFFu) != 0, b = (ref.pixel(x, y) & 0xFFFFFFu) != 0;
                differ += a != b;
                either += a || b;
            }
        return {differ, either};
    }

    gltest::GlDC g;
    HFONT font = nullptr;
    HGDIOBJ old = nullptr;
};

TEST_F(FontOutlinesTest, FilledGlyphsCoverWhatQtFills)
{
    // "L" and the double-byte "文" (GBK CE C4): one list each.
    struct Case {
        DWORD code;
        QString text;
    } cases[] = {{'L', QStringLiteral("L")}, {0xCEC4, QString::fromUtf16(u"文")}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        glLoadIdentity();
        glClear(GL_COLOR_BUFFER_BIT);
        GLYPHMETRICSFLOAT m{};
        ASSERT_TRUE(wglUseFontOutlinesA(g, c.code, 1, 1000, 0, 0.2f, WGL_FONT_POLYGONS, &m));
        EXPECT_TRUE(glIsList(1000));
        EXPECT_FALSE(glIsList(1001));
        glCallList(1000);
        glFlush();
        const auto [differ, either] = Compare(Reference(c.text));

        EXPECT_GT(either, 500);
        EXPECT_LT(differ, either / 12) << differ << " of " << either;
        QFont f = gdi::DcOf(g.dc)->SelectedFont()->QtFont();
        f.setPixelSize(512);
        EXPECT_NEAR(m.gmfCellIncX, QFontMetricsF(f).horizontalAdvance(c.text) / 512, 1e-4);
        glDeleteLists(1000, 1);
    }
}

TEST_F(FontOutlinesTest, ListsAdvanceLinesOutlineAndExtrusionGivesDepth)
{
    GLYPHMETRICSFLOAT m[2]{};
    ASSERT_TRUE(wglUseFontOutlinesA(g, 'I', 2, 2000, 0, 0.5f, WGL_FONT_POLYGONS, m));
    ASSERT_TRUE(wglUseFontOutlinesA(g, 'I', 1, 2010, 0, 0.5f, WGL_FONT_LINES, nullptr));
    ASSERT_TRUE(wglUseFontOutlinesA(g, 'I', 1, 2020, 0, 0, WGL_FONT_POLYGONS, nullptr));

    // The second list draws "J" one advance of "I" further on: called after "I" it lands
    // where "J" alone would be after a translation by that advance.
    glCallList(2000);
    glCallList(2001);
    glFlush();
    std::vector<uint32_t> both(kSize * kSize);
    for (int i = 0; i < kSize * kSize; ++i) both[i] = g.At(i % kSize, i / kSize);
    glClear(GL_COLOR_BUFFER_BIT);
    glLoadIdentity();
    glCallList(2000);
    glLoadIdentity();
    glTranslatef(m[0].gmfCellIncX, 0, 0);
    glCallList(2001);
    glFlush();
    int same = 0;
    for (int i = 0; i < kSize * kSize; ++i) same += both[i] == g.At(i % kSize, i / kSize);
    EXPECT_EQ(same, kSize * kSize);

    // Lines: far fewer pixels than the filled glyph, none inside its stem.
    glLoadIdentity();
    glClear(GL_COLOR_BUFFER_BIT);
    glCallList(2000);
    glFlush();
    const int filled = g.Lit();
    glClear(GL_COLOR_BUFFER_BIT);
    glLoadIdentity();
    glCallList(2010);
    glFlush();
    const int outline = g.Lit();
    EXPECT_GT(outline, 20);
    EXPECT_LT(outline, filled * 2 / 3);

    // Seen edge on (turned 90 degrees about y), an extruded glyph is as wide as its depth;
    // one without depth shows nothing of its faces.
    auto edgeOnWidth = [&](GLuint list) {
        glClear(GL_COLOR_BUFFER_BIT);
        glLoadIdentity();
        glTranslatef(0.5f, 0, 0);
        glRotatef(90, 0, 1, 0);
        glCallList(list);
        glFlush();
        int widest = 0;
        for (int y = 0; y < kSize; ++y) {
            int n = 0;
            for (int x = 0; x < kSize; ++x) n += (g.At(x, y) & 0xFFFFFFu) != 0;
            widest = std::max(widest, n);
        }
        return widest;
    };
    EXPECT_NEAR(edgeOnWidth(2000), 0.5 * kSize / kSpan, 3);
    EXPECT_LE(edgeOnWidth(2020), 1);
}

// Outlines worked out ahead, a glyph a step while told to stop, make the lists that cover
// what Qt fills; lists made again from kept outlines draw the same pixels.
TEST_F(FontOutlinesTest, OutlinesWorkedOutAheadMakeTheSameLists)
{
    LOGFONT lf{};
    GetObject(font, sizeof lf, &lf);
    // "学" and "字" (GBK D1 A7, D7 D6), then "a" and "b": a step each.
    const char text[] = "\xD1\xA7\xD7\xD6" "ab";
    int steps = 1;
    while (!PrepareFontOutlines(lf, text, 6, 0, WGL_FONT_POLYGONS, [] { return true; })) ++steps;
    EXPECT_EQ(steps, 4);
    EXPECT_TRUE(PrepareFontOutlines(lf, text, 6, 0, WGL_FONT_POLYGONS, nullptr));

    auto draw = [&](GLuint list) {
        glLoadIdentity();
        glClear(GL_COLOR_BUFFER_BIT);
        glCallList(list);
        glFlush();
        std::vector<uint32_t> pixels(kSize * kSize);
        for (int i = 0; i < kSize * kSize; ++i) pixels[i] = g.At(i % kSize, i / kSize);
        return pixels;
    };
    ASSERT_TRUE(wglUseFontOutlinesA(g, 0xD1A7, 1, 3000, 0, 0.2f, WGL_FONT_POLYGONS, nullptr));
    const std::vector<uint32_t> prepared = draw(3000);
    const auto [differ, either] = Compare(Reference(QString::fromUtf16(u"学")));
    EXPECT_GT(either, 500);
    EXPECT_LT(differ, either / 12) << differ << " of " << either;
    ASSERT_TRUE(wglUseFontOutlinesA(g, 0xD1A7, 1, 3001, 0, 0.2f, WGL_FONT_POLYGONS, nullptr));
    EXPECT_TRUE(draw(3001) == prepared);
    glDeleteLists(3000, 2);
}

TEST_F(FontOutlinesTest, RefusedWithoutContextFontOrKnownFormat)
{
    EXPECT_FALSE(wglUseFontOutlinesA(g, 'A', 1, 10, 0, 0.1f, 7, nullptr));
    EXPECT_FALSE(wglUseFontOutlinesA(nullptr, 'A', 1, 10, 0, 0.1f, WGL_FONT_POLYGONS, nullptr));
    wglMakeCurrent(nullptr, nullptr);
    EXPECT_FALSE(wglUseFontOutlinesA(g, 'A', 1, 10, 0, 0.1f, WGL_FONT_POLYGONS, nullptr));
    wglMakeCurrent(g.dc, g.rc);
    EXPECT_FALSE(glIsList(10));
}

}  // namespace test_platform_gl_fontoutlines
