// Laying strings out: ellipsis trimming shortens a line that does not fit (by characters,
// by words, or out of the middle of a path) and the last line kept when the box's height
// leaves lines out; other trimmings never add an ellipsis. A layout kept from an earlier call
// is the layout the same call makes afresh, and any change of what it depends on lays out anew.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>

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

// What a layout places, to compare two of them.
std::string Placed(const text::Block& b)
{
    std::string out = b.font.key().toStdString() + " scale " + std::to_string(b.scale) + " fitted " +
                      std::to_string(b.charactersFitted);
    auto rect = [](const QRectF& r) {
        return std::to_string(r.x()) + "," + std::to_string(r.y()) + "," + std::to_string(r.width()) + "," +
               std::to_string(r.height());
    };
    out += " box " + rect(b.box) + " clip " + rect(b.clip);
    for (const text::Line& l : b.lines)
        out += " | " + l.text.toStdString() + " @" + std::to_string(l.x) + "," + std::to_string(l.baseline) + " w" +
               std::to_string(l.width);
    return out;
}

TEST(StringLayout, KeptLayoutsAnswerForWhatTheyDependOn)
{
    EnsureGuiApp();
    struct Input {
        QString text = QStringLiteral(u"化学实验的烧瓶与试管 flask and tube");
        QString family = QStringLiteral(u"宋体");
        INT style = FontStyleRegular;
        REAL em = 20;
        RectF box{10, 20, 150, 90};
        INT flags = 0;
        StringTrimming trimming = StringTrimmingCharacter;
        StringAlignment align = StringAlignmentNear;
        StringAlignment lineAlign = StringAlignmentNear;
        bool typographic = false;
        bool format = true;
    };
    auto lay = [](const Input& in) {
        StringFormat format(in.flags);
        format.SetTrimming(in.trimming);
        format.SetAlignment(in.align);
        format.SetLineAlignment(in.lineAlign);
        const StringFormat& used = in.typographic ? *StringFormat::GenericTypographic() : format;
        return text::Layout(in.text, in.family, in.style, in.em, in.box, in.format ? &used : nullptr);
    };
    // The layout a thread that has kept nothing makes.
    auto fresh = [&](const Input& in) {
        std::string placed;
        std::thread([&] { placed = Placed(lay(in)); }).join();
        return placed;
    };
    struct Case {
        const char* name;
        std::function<void(Input&)> change;
    } cases[] = {
        {"text", [](Input& in) { in.text = QStringLiteral(u"电路与电流表"); }},
        {"family", [](Input& in) { in.family = QStringLiteral(u"黑体"); }},
        {"bold", [](Input& in) { in.style = FontStyleBold; }},
        {"em", [](Input& in) { in.em = 26; }},
        {"box moved", [](Input& in) { in.box.X = 40; }},
        {"box narrower", [](Input& in) { in.box.Width = 90; }},
        {"box lower", [](Input& in) { in.box.Height = 200; }},
        {"no wrap", [](Input& in) { in.flags = StringFormatFlagsNoWrap; }},
        {"ellipsis", [](Input& in) { in.trimming = StringTrimmingEllipsisCharacter; in.box.Height = 25; }},
        {"centred", [](Input& in) { in.align = StringAlignmentCenter; }},
        {"lines at the bottom", [](Input& in) { in.lineAlign = StringAlignmentFar; }},
        {"typographic", [](Input& in) { in.typographic = true; }},
        {"no format", [](Input& in) { in.format = false; in.box.Height = 0; }},
    };
    const Input base;
    const std::string basePlaced = fresh(base);
    for (const Case& c : cases) {
        Input changed = base;
        c.change(changed);
        const std::string truth = fresh(changed);
        ASSERT_NE(basePlaced, truth) << c.name << ": the change must change the layout";
        // Kept first, then asked again with the one change, then the first again.
        EXPECT_EQ(basePlaced, Placed(lay(base))) << c.name;
        EXPECT_EQ(truth, Placed(lay(changed))) << c.name;
        EXPECT_EQ(truth, Placed(lay(changed))) << c.name;
        EXPECT_EQ(basePlaced, Placed(lay(base))) << c.name;
    }
}

}  // namespace test_platform_gdiplus_text
