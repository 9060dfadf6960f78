// Fonts hold the platform's behaviour as far as geometry goes: the faces works name resolve
// to the mapped installed faces (宋体 to a Song face), a negative height is the character
// height and a positive one the cell height, the record comes back from GetObject.
#include <gtest/gtest.h>

#include <cstring>

#include <QFontInfo>
#include <QFontMetrics>

#include "platform/gdi/font.h"
#include "platform/gdi/text.h"
#include "support.h"

namespace test_platform_gdi_font {

LOGFONT Log(const char* face, LONG height)
{
    LOGFONT log{};
    log.lfHeight = height;
    log.lfWeight = FW_NORMAL;
    log.lfCharSet = GB2312_CHARSET;
    std::strncpy(log.lfFaceName, face, LF_FACESIZE - 1);
    return log;
}

class Font : public ::testing::Test {
protected:
    void SetUp() override { EnsureGuiApp(); }
};

TEST_F(Font, FacesResolveThroughTheFaceMap)
{
    // Narrow literals are GBK bytes here, as face names in LOGFONT are.
    const struct {
        const char* face;
        const char* family;
    } map[] = {
        {"宋体", "AR PL UMing CN"},
        {"新宋体", "AR PL UMing CN"},
        {"黑体", "WenQuanYi Zen Hei"},
        {"楷体_GB2312", "AR PL UKai CN"},
        {"Arial", "Liberation Sans"},
        {"Times New Roman", "Liberation Serif"},
        {"Courier New", "Liberation Mono"},
        {"Symbol", "DejaVu Sans"},
    };
    for (const auto& m : map) {
        const LOGFONT log = Log(m.face, -16);
        HFONT f = CreateFontIndirect(&log);
        ASSERT_NE(nullptr, f);
        const QFontInfo info(gdi::LookupAs<gdi::Font>(f, OBJ_FONT)->QtFont());
        EXPECT_EQ(QString::fromLatin1(m.family), info.family()) << m.family;
        DeleteObject(f);
    }
    const LOGFONT symbol = Log("Symbol", -16);
    HFONT f = CreateFontIndirect(&symbol);
    EXPECT_TRUE(gdi::LookupAs<gdi::Font>(f, OBJ_FONT)->Metrics().inFont(QChar(0x03B1)));  // alpha
    DeleteObject(f);
    // The stock fonts are the Song face too.
    const QFontInfo stock(gdi::LookupAs<gdi::Font>(GetStockObject(DEFAULT_GUI_FONT), OBJ_FONT)->QtFont());
    EXPECT_EQ(QStringLiteral("AR PL UMing CN"), stock.family());
}

TEST_F(Font, HeightsAndStyle)
{
    MemDC m(1, 1);
    TEXTMETRIC tm;
    // Negative: the character height; the cell is that plus the internal leading.
    LOGFONT log = Log("Arial", -20);
    log.lfWeight = FW_BOLD;
    log.lfItalic = 1;
    HFONT em = CreateFontIndirect(&log);
    SelectObject(m, em);
    ASSERT_TRUE(GetTextMetrics(m, &tm));
    EXPECT_EQ(20, tm.tmHeight - tm.tmInternalLeading);
    EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
    EXPECT_EQ(FW_BOLD, tm.tmWeight);
    EXPECT_EQ(1, tm.tmItalic);
    const QFontInfo info(gdi::LookupAs<gdi::Font>(em, OBJ_FONT)->QtFont());
    EXPECT_TRUE(info.bold());
    EXPECT_TRUE(info.italic());
    EXPECT_EQ(20, info.pixelSize());

    // Positive: the cell height, never exceeded.
    for (LONG cell : {12, 16, 30, 47}) {
        for (const char* face : {"Arial", "宋体"}) {
            const LOGFONT c = Log(face, cell);
            HFONT f = CreateFontIndirect(&c);
            SelectObject(m, f);
            ASSERT_TRUE(GetTextMetrics(m, &tm));
            EXPECT_LE(tm.tmHeight, cell) << face << " " << cell;
            EXPECT_GE(tm.tmHeight, cell - 2) << face << " " << cell;
            SelectObject(m, GetStockObject(SYSTEM_FONT));
            DeleteObject(f);
        }
    }
    SelectObject(m, GetStockObject(SYSTEM_FONT));
    DeleteObject(em);

    // Damaged heights are bounded rather than rendered at any size.
    const LOGFONT huge = Log("Arial", -100000000);
    HFONT h = CreateFontIndirect(&huge);
    EXPECT_LE(gdi::LookupAs<gdi::Font>(h, OBJ_FONT)->QtFont().pixelSize(), 2048);
    DeleteObject(h);
}

TEST_F(Font, RecordRoundTripAndFaceBounds)
{
    LOGFONT log = Log("宋体", -12);
    log.lfUnderline = 1;
    log.lfQuality = ANTIALIASED_QUALITY;
    log.lfPitchAndFamily = 2;
    HFONT f = CreateFontIndirect(&log);
    LOGFONT back;
    EXPECT_EQ(static_cast<int>(sizeof(LOGFONT)), GetObject(f, 0, nullptr));
    ASSERT_EQ(static_cast<int>(sizeof back), GetObject(f, sizeof back, &back));
    EXPECT_EQ(0, std::memcmp(&log, &back, sizeof log));
    DeleteObject(f);

    // A face name without its terminating zero is cut at 31 bytes.
    LOGFONT full = Log("", -12);
    std::memset(full.lfFaceName, 'A', LF_FACESIZE);
    HFONT g = CreateFontIndirect(&full);
    ASSERT_TRUE(GetObject(g, sizeof back, &back));
    EXPECT_EQ(31u, std::strlen(back.lfFaceName));
    EXPECT_FALSE(gdi::LookupAs<gdi::Font>(g, OBJ_FONT)->QtFont().family().isEmpty());
    DeleteObject(g);

    // CreateFont fills the same record.
    HFONT c = CreateFont(-12, 0, 0, 0, FW_NORMAL, 0, 1, 0, GB2312_CHARSET, 0, 0, ANTIALIASED_QUALITY, 2, "宋体");
    ASSERT_TRUE(GetObject(c, sizeof back, &back));
    EXPECT_EQ(0, std::memcmp(&log, &back, sizeof log));
    DeleteObject(c);
}

TEST_F(Font, EmptyFacesFollowThePitchAndFamily)
{
    EXPECT_EQ(QStringLiteral("Times New Roman"), gdi::FamilyForFace("", FF_ROMAN));
    EXPECT_EQ(QStringLiteral("Arial"), gdi::FamilyForFace("", FF_SWISS | VARIABLE_PITCH));
    EXPECT_EQ(QStringLiteral("Courier New"), gdi::FamilyForFace("", FIXED_PITCH));
    EXPECT_EQ(QString::fromUtf16(u"宋体"), gdi::FamilyForFace("", 0));
    EXPECT_EQ(QString::fromUtf16(u"黑体"), gdi::FamilyForFace("黑体", FF_ROMAN));
}

}  // namespace test_platform_gdi_font
