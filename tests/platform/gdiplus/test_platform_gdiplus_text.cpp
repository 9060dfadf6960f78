// Laying strings out: ellipsis trimming shortens a line that does not fit (by characters,
// by words, or out of the middle of a path) and the last line kept when the box's height
// leaves lines out; other trimmings never add an ellipsis.
#include <gtest/gtest.h>

#include <QFontMetricsF>

#include "platform/gdiplus/text.h"
#include "tests/platform/gdiplus/support.h"

namespace test_platform_gdiplus_text {

using namespace Gdiplus;

const QChar kEllipsis(0x2026);

text::Block Lay(const QString& s, StringTrimming trimming, INT flags, const RectF& box)
{
    StringFormat format(flags);
    format.SetTrimming(trimming);
    return text::Layout(s, QStringLiteral("Arial"), FontStyleRegular, 20, box, &format);
}

TEST(StringLayout, EllipsisTrimming)
{
    EnsureGuiApp();
    const RectF narrow(0, 0, 120, 0);
    struct Case {
        const char* name;
        QString text;
        StringTrimming trimming;
        QString starts, ends;  // what the trimmed line keeps
    } cases[] = {
        {"characters", QStringLiteral("Alphabetically ordered"), StringTrimmingEllipsisCharacter,
         QStringLiteral("Alpha"), QString(kEllipsis)},
        {"words", QStringLiteral("Alpha beta gamma delta"), StringTrimmingEllipsisWord, QStringLiteral("Alpha"),
         QString(kEllipsis)},
        {"path", QStringLiteral("C:\\works\\chemistry\\a.zvd"), StringTrimmingEllipsisPath, QStringLiteral("C:"),
         QString(kEllipsis) + QStringLiteral("\\a.zvd")},
        {"Chinese", QString::fromUtf8("化学实验的烧瓶与试管"), StringTrimmingEllipsisCharacter,
         QString::fromUtf8("化学"), QString(kEllipsis)},
    };
    for (const Case& k : cases) {
        const text::Block b = Lay(k.text, k.trimming, StringFormatFlagsNoWrap, narrow);
        ASSERT_EQ(1u, b.lines.size()) << k.name;
        const QString& line = b.lines[0].text;
        EXPECT_TRUE(line.startsWith(k.starts)) << k.name << ": " << line.toStdString();
        EXPECT_TRUE(line.endsWith(k.ends)) << k.name << ": " << line.toStdString();
        EXPECT_LT(line.size(), k.text.size() + 1) << k.name;
        // It fits between the paddings (a sixth of the em each side).
        EXPECT_LE(b.lines[0].width, 120 - 2 * 20.0 / 6 + 1e-6) << k.name;
    }
    // Whole words: the cut falls before a space, never inside "beta".
    const text::Block words = Lay(QStringLiteral("Alpha beta gamma delta"), StringTrimmingEllipsisWord,
                                  StringFormatFlagsNoWrap, narrow);
    const QString kept = words.lines[0].text.chopped(1);
    EXPECT_TRUE(kept == QStringLiteral("Alpha") || kept == QStringLiteral("Alpha beta")) << kept.toStdString();

    // A short line is left alone; other trimmings never add an ellipsis.
    EXPECT_EQ(QStringLiteral("Short"),
              Lay(QStringLiteral("Short"), StringTrimmingEllipsisCharacter, StringFormatFlagsNoWrap, narrow).lines[0].text);
    EXPECT_FALSE(Lay(QStringLiteral("Alphabetically ordered"), StringTrimmingCharacter, StringFormatFlagsNoWrap, narrow)
                     .lines[0]
                     .text.contains(kEllipsis));

    // Wrapped into a box one line high: the first line stays and ends in the ellipsis.
    const text::Block wrapped = Lay(QStringLiteral("Alpha beta gamma delta epsilon"), StringTrimmingEllipsisWord, 0,
                                    RectF(0, 0, 120, 30));
    ASSERT_EQ(1u, wrapped.lines.size());
    EXPECT_TRUE(wrapped.lines[0].text.endsWith(kEllipsis)) << wrapped.lines[0].text.toStdString();
    EXPECT_TRUE(wrapped.lines[0].text.startsWith(QStringLiteral("Alpha"))) << wrapped.lines[0].text.toStdString();
}

}  // namespace test_platform_gdiplus_text
