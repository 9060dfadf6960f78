// A Flash object on a page with labels over it and beside it, played by a real control:
// the part of the page the movie changes is the object's own, so the labels around it are
// drawn once and keep their look from frame to frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "docmodel/ObjTypeRegistry.h"
#include "objects/general/flash/ZVDFlash.h"
#include "objects/general/label/ZVDLabel.h"
#include "tests/platform/flash/swfwriter.h"
#include "tests/player/pages_fixture.h"

namespace test_objects_general_flash_page {

// Red and blue frames of 40 x 30 pixels, in turn, at 20 frames a second.
std::vector<uint8_t> RedBlue()
{
    swftest::Movie m;
    m.width = 40 * 20, m.height = 30 * 20, m.rate = 20;
    m.SolidRect(1, 0, 0, 800, 600, 0xFFFF0000);
    m.SolidRect(2, 0, 0, 800, 600, 0xFF0000FF);
    m.Place(1, 1);
    m.ShowFrame();
    m.Remove(1);
    m.Place(1, 2);
    m.ShowFrame();
    return m.Bytes();
}

class FlashPageTest : public pagestest::PagesTest {
protected:
    void SetUp() override
    {
        PagesTest::SetUp();
        ASSERT_EQ(ZVDRegisterLabelTypes(), 1);
        ASSERT_EQ(ZVDRegisterFlashTypes(), 1);
    }
    void TearDown() override
    {
        PagesTest::TearDown();
        ZVDRegisterCreateFunction("Zaventa.Label", nullptr);
        ZVDRegisterCreateFunction("Zaventa.Flash", nullptr);
    }
};

std::string Label(const char* name, RECT r, const char* text)
{
    return std::string("<ZaventaObj Stamp=\"Zaventa.Label\" name=\"") + name + "\"><Location Left=\"" +
           std::to_string(r.left) + "\" Top=\"" + std::to_string(r.top) + "\" Right=\"" + std::to_string(r.right) +
           "\" Bottom=\"" + std::to_string(r.bottom) + "\"/><Text>" + text + "</Text></ZaventaObj>";
}

TEST_F(FlashPageTest, LabelsAroundAMovieAreDrawnOnce)
{
    // The movie plays in 100,100 - 300,250; the labels lie above it in the page's order,
    // one over the movie and one below it, outside the object but within the area a
    // movie's first invalidation reaches (300 x 300 from the object's corner).
    pagestest::TempFolder dir;
    const std::vector<uint8_t> movie = RedBlue();
    dir.WriteBytes(u8"动画.swf", std::string(movie.begin(), movie.end()));
    const RECT over = {105, 135, 175, 155}, beside = {200, 260, 290, 290};
    const std::string objects =
        "<ZaventaObj Stamp=\"Zaventa.Flash\" name=\"动画\"><Location Left=\"100\" Top=\"100\" Right=\"300\" "
        "Bottom=\"250\"/><MaterialSource><ELEMENT0>.\\动画.swf</ELEMENT0></MaterialSource></ZaventaObj>" +
        Label("标签上", over, "上面文字") + Label("标签外", beside, "外面文字");
    pagestest::PagesCtrl* c = NewControl(RECT{0, 0, 400, 300});
    Open(c, dir.WriteWork("w.xzv", pagestest::WorkXml({{"页", pagestest::SolidBackground(255, 255, 255), objects}}, "",
                                                      " ScreenWidth=\"400\" ScreenHeight=\"300\"")));
    // The pixels of an area, and the number of its pixels dark in every channel (text).
    auto pixels = [&](RECT r) {
        std::vector<uint32_t> v;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) v.push_back(BackPixel(c, x, y));
        return v;
    };
    auto dark = [&](RECT r) {
        int n = 0;
        for (uint32_t p : pixels(r)) n += (p >> 16) < 0x40 && ((p >> 8) & 0xFF) < 0x40 && (p & 0xFF) < 0x40;
        return n;
    };
    std::vector<uint32_t> besideFirst;
    int overFirst = -1, colours = 0;
    uint32_t lastColour = 0;
    for (int i = 0; i < 20; ++i) {
        Step();
        const uint32_t movieColour = BackPixel(c, 250, 200);
        if (movieColour != 0xFF0000u && movieColour != 0x0000FFu) continue;
        colours += movieColour != lastColour;
        lastColour = movieColour;
        if (besideFirst.empty()) {
            besideFirst = pixels(beside);
            overFirst = dark(over);
            continue;
        }
        EXPECT_EQ(pixels(beside), besideFirst) << "frame " << i;
        EXPECT_EQ(dark(over), overFirst) << "frame " << i;
    }
    EXPECT_EQ(colours, 2);  // the movie turned from red to blue
    EXPECT_GT(overFirst, 0);
    EXPECT_NE(std::count(besideFirst.begin(), besideFirst.end(), 0xFFFFFFu), static_cast<long>(besideFirst.size()));
}

}  // namespace test_objects_general_flash_page
