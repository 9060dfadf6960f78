// Converted works played by the player: the sample old work (made and converted at build
// time) shows every object in the frame it had in the old work, the OLE item and the rich
// text included, both found in the work's own new library; a work whose pictures lay in
// its own library shows them; the edit box shows its text on its own ground.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "objects/general/richtext/ZVDPlayMRTFEdit.h"
#include "old_objects.h"
#include "platform/text/codepage.h"
#include "tests/player/pages_fixture.h"

namespace test_converter_played {

using pagestest::PagesCtrl;

// A work the build made in <build>/samples/旧作品, by the name the system knows it by.
std::string OldWorkSample(const char* utf8Name)
{
    const char* bin = std::getenv("ZV_BINARY_DIR");
    return text::Utf8ToGbk(std::string(bin ? bin : ".") + u8"/samples/旧作品/" + utf8Name);
}

class PlayedTest : public pagestest::PagesTest {
protected:
    // Plays the work for steps frames of 30 ms.
    CZVDPlaySceneDoc* Play(const char* utf8Name, int steps)
    {
        PagesCtrl* c = NewControl();
        control_ = c;
        Open(c, OldWorkSample(utf8Name));
        Steps(steps);
        EXPECT_TRUE(zvui::TakeMessageBoxLog().empty());
        return c->GetCurrentSceneDoc();
    }
    uint32_t Pixel(int x, int y) { return BackPixel(control_, x, y); }

    PagesCtrl* control_ = nullptr;
};

TEST_F(PlayedTest, SampleOldWorkShowsEveryObjectInItsOldFrame)
{
    CZVDPlaySceneDoc* page = Play(u8"转换示例.XZV", 3);
    ASSERT_NE(page, nullptr);
    RECT ole{}, rich{};
    for (const oldwork::Object& old : oldwork::EveryClassObjects()) {
        SCOPED_TRACE(text::GbkToUtf8(old.name));
        CZVDPlayMObject* m = page->FindObject(old.name.c_str());
        if (old.className == "CZVDAudioCD") {  // the player has no such object
            EXPECT_EQ(m, nullptr);
            continue;
        }
        ASSERT_NE(m, nullptr);
        EXPECT_TRUE(m->m_bVisible);
        const RECT& r = *m->GetRect();
        EXPECT_EQ(r.left, old.location.left);
        EXPECT_EQ(r.top, old.location.top);
        EXPECT_EQ(r.right, old.location.right);
        EXPECT_EQ(r.bottom, old.location.bottom);
        if (old.className == "CZVDOleObj") ole = old.location;
        if (old.className == "CZVDRTFEdit") rich = old.location;
    }

    // The OLE item shows its cached picture: yellow above, blue below.
    const int x = (ole.left + ole.right) / 2, h = ole.bottom - ole.top;
    EXPECT_TRUE(pagestest::Near(Pixel(x, ole.top + h / 4), 0xFFFF00)) << std::hex << Pixel(x, ole.top + h / 4);
    EXPECT_TRUE(pagestest::Near(Pixel(x, ole.bottom - h / 4), 0x0040C0)) << std::hex << Pixel(x, ole.bottom - h / 4);

    // The rich text holds the old work's Chinese text and draws it over its green ground.
    auto* text = dynamic_cast<CZVDPlayMRTFEdit*>(page->FindObject("课文"));
    ASSERT_NE(text, nullptr);
    POINT inside{rich.left + 4, rich.top + 4};
    tagTextHostInfo* host = text->GetTextHost(&inside);
    ASSERT_TRUE(host && host->pHost && host->pHost->GetTextServices());
    BSTR b = nullptr;
    ASSERT_EQ(host->pHost->GetTextServices()->TxGetText(&b), S_OK);
    const std::u16string got(b, b + SysStringLen(b));
    SysFreeString(b);
    EXPECT_EQ(got.rfind(u"正文", 0), 0u) << text::Utf16ToGbk(got);
    int glyphPixels = 0, ground = 0;
    for (int yy = rich.top; yy < rich.bottom; ++yy)
        for (int xx = rich.left; xx < rich.right; ++xx) {
            const uint32_t p = Pixel(xx, yy);
            if (pagestest::Near(p, 0x00FF00))
                ++ground;
            else if (!pagestest::Near(p, 0x00FF00, 48))
                ++glyphPixels;
        }
    EXPECT_GT(ground, (rich.right - rich.left) * (rich.bottom - rich.top) / 2);
    EXPECT_GT(glyphPixels, 20);
}

// The edit box as the old editor made it: an opaque box filled with the white back colour
// of its character format, its text "请输入" in the format's red.
TEST_F(PlayedTest, SampleOldWorksEditBoxShowsItsTextOnItsGround)
{
    CZVDPlaySceneDoc* page = Play(u8"转换示例.XZV", 3);
    ASSERT_NE(page, nullptr);
    ASSERT_NE(page->FindObject("编辑框"), nullptr);
    RECT box{};
    for (const oldwork::Object& old : oldwork::EveryClassObjects())
        if (old.className == "CZVDEdit") box = old.location;
    int ground = 0, red = 0, other = 0;
    for (int y = box.top; y < box.bottom; ++y)
        for (int x = box.left; x < box.right; ++x) {
            const uint32_t p = Pixel(x, y);
            if (pagestest::Near(p, 0xFFFFFF))
                ++ground;
            else if (pagestest::Near(p, 0xFF0000, 40))
                ++red;
            else
                ++other;
        }
    const int area = (box.right - box.left) * (box.bottom - box.top);
    EXPECT_GT(ground, area * 3 / 4) << "red " << red << ", other " << other;
    EXPECT_GT(red, 30) << "ground " << ground << ", other " << other;
}

TEST_F(PlayedTest, PicturesOfTheWorksOwnLibraryShow)
{
    CZVDPlaySceneDoc* page = Play(u8"库中图片.XZV", 200);  // past the pictures' enter effects
    ASSERT_NE(page, nullptr);
    // The three pictures are one picture: each frame shows the same pixels, not the page.
    const char* const names[] = {"花一", "花二", "花三"};
    RECT frames[3];
    for (int i = 0; i < 3; ++i) {
        CZVDPlayMObject* m = page->FindObject(names[i]);
        ASSERT_NE(m, nullptr) << i;
        frames[i] = *m->GetRect();
    }
    const uint32_t page_ = Pixel(frames[0].left - 10, frames[0].top - 10);
    int differing = 0;
    for (int dy = 4; dy < frames[0].bottom - frames[0].top; dy += 12)
        for (int dx = 4; dx < frames[0].right - frames[0].left; dx += 12) {
            const uint32_t p = Pixel(frames[0].left + dx, frames[0].top + dy);
            EXPECT_EQ(Pixel(frames[1].left + dx, frames[1].top + dy), p) << dx << "," << dy;
            EXPECT_EQ(Pixel(frames[2].left + dx, frames[2].top + dy), p) << dx << "," << dy;
            if (!pagestest::Near(p, page_, 2)) ++differing;
        }
    EXPECT_GT(differing, 10) << std::hex << page_;
}

}  // namespace test_converter_played
