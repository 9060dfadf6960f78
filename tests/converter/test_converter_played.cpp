// Converted works played by the player: the sample old work (made and converted at build
// time) shows every object in the frame it had in the old work, the OLE item and the rich
// text included, both found in the work's own new library; a work whose pictures lay in
// its own library shows them; the edit box shows its text on its own ground.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "converter/Converter.h"
#include "objects/general/richtext/ZVDPlayMRTFEdit.h"
#include "old_objects.h"
#include "platform/text/codepage.h"
#include "platform/xml/domdocument.h"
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

// Converts the old work into the new file (both GBK paths) as the dialog's job does, its
// messages taken from the queue; the job's result.
int Convert(const std::string& oldPath, const std::string& newPath)
{
    conv::tagConvertParam param;
    param.OldPath = oldPath.c_str();
    param.NewPath = newPath.c_str();
    param.ConvertWork = 1;
    param.ConvertLibrary = 0;
    int result = -1;
    {
        conv::CConverter converter;
        result = converter.Run(param);
    }
    MSG msg;
    while (PeekMessage(&msg, reinterpret_cast<HWND>(-1), 0, 0, PM_REMOVE))
        if (msg.message == WM_CONVERT_PROGRESS) std::free(reinterpret_cast<char*>(msg.lParam));
    return result;
}

// An old work whose new file is larger than the XML reader's limit for works from a site:
// seven pages of ten labels, each label's script a megabyte long.
TEST_F(PlayedTest, AWorkOverTheReadersLimitConvertsAndPlays)
{
    char tmpl[] = "/tmp/zvlargeXXXXXX";
    ASSERT_TRUE(mkdtemp(tmpl));
    const std::string dir = std::string(tmpl) + u8"/大课件";
    ASSERT_EQ(mkdir(dir.c_str(), 0777), 0);

    std::string script = "n = 1";
    while (script.size() < (1u << 20)) script += "\n-- 这一行说明标签被单击时做什么";
    oldwork::Work work;
    for (int p = 1; p <= 7; ++p) {
        oldwork::Page page;
        page.name = "第" + std::to_string(p) + "页";
        for (int i = 0; i < 10; ++i) {
            oldwork::Object label = oldwork::OldObject("CZVDLabel", oldwork::LabelBody);
            label.name = "标签" + std::to_string(i);
            label.location = {10 + 70 * i, 20, 70 + 70 * i, 60};
            label.simpleEventMap = 1;
            label.script = script;
            page.objects.push_back(label);
        }
        work.pages.push_back(page);
    }
    oldwork::WriteWork(dir + u8"/大课件.zvn", work);
    ASSERT_EQ(Convert(text::Utf8ToGbk(dir + u8"/大课件.zvn"), text::Utf8ToGbk(dir + u8"/大课件.XZV")), 0);
    struct stat st {};
    ASSERT_EQ(stat((dir + u8"/大课件.XZV").c_str(), &st), 0);
    EXPECT_GT(static_cast<size_t>(st.st_size), kXmlMaxInputBytes);

    // The first page and the last play with their labels where the old work had them.
    PagesCtrl* c = NewControl();
    control_ = c;
    Open(c, text::Utf8ToGbk(dir + u8"/大课件.XZV"), 180);  // tens of megabytes, on a busy machine
    for (const char* name : {"第1页", "第7页"}) {
        SCOPED_TRACE(text::GbkToUtf8(name));
        c->QueueNavigation(ZVNAV_BYNAME, name);
        Step();
        ASSERT_EQ(c->PlayState(), PLAYSTATE_PLAYING);
        CZVDPlaySceneDoc* page = c->GetCurrentSceneDoc();
        ASSERT_NE(page, nullptr);
        EXPECT_STREQ(page->GetSceneName(), name);
        EXPECT_EQ(page->GetObjectList().GetCount(), 10);
        CZVDPlayMObject* last = page->FindObject("标签9");
        ASSERT_NE(last, nullptr);
        EXPECT_EQ(last->GetRect()->left, 640);
    }
    EXPECT_TRUE(zvui::TakeMessageBoxLog().empty());
    std::error_code ec;
    std::filesystem::remove_all(tmpl, ec);
}

}  // namespace test_converter_played
