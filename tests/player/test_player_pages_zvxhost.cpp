// zvxhost run headless over works that play: the sample work's start page with its
// background picture in the frames it writes, and a work without pages showing its message.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include <QImage>

#include "tests/apps/zvxhost/host_fixture.h"

namespace test_player_pages_zvxhost {

bool Near(QRgb pixel, uint32_t rgb, int tolerance)
{
    const int d[3] = {qRed(pixel) - static_cast<int>((rgb >> 16) & 0xFF),
                      qGreen(pixel) - static_cast<int>((rgb >> 8) & 0xFF), qBlue(pixel) - static_cast<int>(rgb & 0xFF)};
    for (int v : d)
        if (v < -tolerance || v > tolerance) return false;
    return true;
}

class PagesHostTest : public hosttest::HostTest {
protected:
    // Runs zvxhost headless over the work.
    hosttest::HostRun Play(const std::string& work, int frames, const std::string& out)
    {
        return Host("--headless --frames " + std::to_string(frames) + " --out '" + out + "' '" + work + "'");
    }

    // The last frame written (frames are written, under their numbers, when the window
    // changed).
    static QImage LastFrame(const std::string& out, int frames)
    {
        for (int i = frames; i >= 0; --i) {
            char name[32];
            std::snprintf(name, sizeof(name), "/frame-%04d.png", i);
            if (access((out + name).c_str(), F_OK) == 0) return QImage(QString::fromStdString(out + name));
        }
        return QImage();
    }
};

TEST_F(PagesHostTest, TheSampleShowsItsStartPage)
{
    const std::string out = dir_ + "/frames";
    // A UTF-8 path on the command line, to a work in a Chinese folder whose pictures have
    // Chinese names in a library with a Chinese name.
    hosttest::HostRun r = Play(bin_ + u8"/samples/示例作品/演示.xzv", 60, out);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    QImage frame = LastFrame(out, 60);
    ASSERT_FALSE(frame.isNull()) << r.out;
    ASSERT_EQ(frame.width(), 800);
    ASSERT_EQ(frame.height(), 600);
    // The cover picture's sun in the middle of the page, the gradient above and below it.
    EXPECT_TRUE(Near(frame.pixel(490, 250), 0xFFF3B0, 6)) << std::hex << frame.pixel(490, 250);
    EXPECT_TRUE(Near(frame.pixel(20, 0), 0xFFF4D6, 8)) << std::hex << frame.pixel(20, 0);
    EXPECT_TRUE(Near(frame.pixel(20, 599), 0xF0AA5A, 8)) << std::hex << frame.pixel(20, 599);
    EXPECT_EQ(qAlpha(frame.pixel(400, 300)), 255);
}

TEST_F(PagesHostTest, AWorkWithoutPagesShowsItsMessage)
{
    const std::string work = dir_ + "/empty.xzv";
    std::ofstream(work) << "<?xml version=\"1.0\" encoding=\"GB2312\"?><ZaventaProject><ProjectInfo>"
                           "<SceneTreeNodeList/></ProjectInfo></ZaventaProject>";
    const std::string out = dir_ + "/frames";
    hosttest::HostRun r = Play(work, 10, out);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    QImage frame = LastFrame(out, 10);
    ASSERT_FALSE(frame.isNull());
    EXPECT_EQ(frame.pixel(10, 300) & 0xFFFFFFu, 0xFFFFFFu);
    int dark = 0;
    for (int y = 0; y < 24; ++y)
        for (int x = 250; x < 550; ++x)
            if (qGray(frame.pixel(x, y)) < 128) ++dark;
    EXPECT_GT(dark, 20);
}

}  // namespace test_player_pages_zvxhost
