// zvxhost run headless gives the same frame files on every run: each page of the sample
// work, and a page whose pictures come from a local web server that answers late and out
// of order; a picture that never comes ends the run with its address and a failure.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <QBuffer>
#include <QImage>

#include "tests/apps/zvxhost/host_fixture.h"
#include "tests/platform/net/http_test_server.h"

namespace {

using hosttest::ReadFile;

// The sample work as the build makes it, below the build folder.
const char kSampleWork[] = u8"/samples/示例作品/演示.xzv";

struct FramesRun {
    hosttest::HostRun run;
    std::vector<std::string> frames;  // the bytes of each frame file, in frame order
};

class HeadlessTest : public hosttest::HostTest {
protected:
    // Runs zvxhost headless over the work, its frames going to a folder of that name.
    FramesRun Play(const std::string& work, int frames, const std::string& name, const std::string& options = "")
    {
        FramesRun r;
        const std::string out = dir_ + "/" + name;
        r.run = Host("--headless --frames " + std::to_string(frames) + " --out '" + out + "' " + options + " '" +
                         work + "'",
                     name);
        // Only frames whose picture changed are written, each under its frame number.
        for (int i = 0; i <= frames; ++i) {
            char file[32];
            std::snprintf(file, sizeof(file), "/frame-%04d.png", i);
            if (access((out + file).c_str(), F_OK) == 0) r.frames.push_back(ReadFile(out + file));
        }
        return r;
    }
};

// The work with another start page (names and work are GBK).
std::string WithStartPage(const std::string& work, const std::string& page)
{
    const std::string open = "<StartScene>";
    const size_t from = work.find(open);
    const size_t to = work.find("</StartScene>");
    if (from == std::string::npos || to == std::string::npos) return std::string();
    return work.substr(0, from + open.size()) + page + work.substr(to);
}

// The pages of the work's page tree, in order.
std::vector<std::string> PageNames(const std::string& work)
{
    std::vector<std::string> names;
    const std::string node = "<SceneTreeNode ";
    const std::string attribute = "SceneName=\"";
    for (size_t at = work.find(node); at != std::string::npos; at = work.find(node, at + 1)) {
        const size_t start = work.find(attribute, at);
        if (start == std::string::npos) break;
        const size_t end = work.find('"', start + attribute.size());
        names.push_back(work.substr(start + attribute.size(), end - start - attribute.size()));
    }
    return names;
}

TEST_F(HeadlessTest, EveryPageOfTheSampleGivesTheSameFramesOnEveryRun)
{
    const std::string sample = ReadFile(bin_ + kSampleWork);
    ASSERT_FALSE(sample.empty()) << bin_ + kSampleWork;
    const std::vector<std::string> pages = PageNames(sample);
    ASSERT_GE(pages.size(), 2u);
    for (size_t i = 0; i < pages.size(); ++i) {
        SCOPED_TRACE("page " + std::to_string(i + 1));
        const std::string work = WriteFile("page" + std::to_string(i) + ".xzv", WithStartPage(sample, pages[i]));
        const FramesRun first = Play(work, 60, "first" + std::to_string(i));
        const FramesRun second = Play(work, 60, "second" + std::to_string(i));
        ASSERT_EQ(0, first.run.exitCode) << first.run.err;
        ASSERT_EQ(0, second.run.exitCode) << second.run.err;
        ASSERT_FALSE(first.frames.empty()) << first.run.out;
        EXPECT_EQ(first.frames.size(), second.frames.size());
        EXPECT_TRUE(first.frames == second.frames) << "the frame files differ";
    }
}

// The geometry page as the module's own start-up registered its types: the figures whose
// type names come in families (rectangle, ellipse, cone, cuboid) are drawn too.
TEST_F(HeadlessTest, TheGeometryPageShowsItsFamilyFigures)
{
    const std::string sample = ReadFile(bin_ + kSampleWork);
    ASSERT_FALSE(sample.empty()) << bin_ + kSampleWork;
    const std::string work = WriteFile("geometry.xzv", WithStartPage(sample, "几何图形"));
    const FramesRun run = Play(work, 3, "geometry");
    ASSERT_EQ(0, run.run.exitCode) << run.run.err;
    ASSERT_FALSE(run.frames.empty()) << run.run.out;
    const QImage frame = QImage::fromData(QByteArray::fromStdString(run.frames.back()));
    const QRgb white = qRgb(255, 255, 255);
    EXPECT_EQ(frame.pixel(707, 145), qRgb(0, 160, 0)) << "rectangle";
    EXPECT_EQ(frame.pixel(83, 300), qRgb(0, 128, 255)) << "ellipse";
    EXPECT_NE(frame.pixel(551, 480), white) << "cone";
    EXPECT_NE(frame.pixel(720, 480), white) << "cuboid";
}

// A PNG of one colour.
std::string Png(int width, int height, QRgb colour)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

// A URL path as it goes on the wire: UTF-8, bytes outside ASCII as %XX.
std::string Escaped(const std::string& utf8)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : utf8) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += digits[c >> 4];
            out += digits[c & 15];
        }
    }
    return out;
}

// One page: a tiled background picture and picture objects of 40 by 30 at (100, 100),
// (200, 100), ... from the addresses given (GBK).
std::string PicturesPage(const std::string& background, const std::vector<std::string>& pictures)
{
    std::string objects;
    for (size_t i = 0; i < pictures.size(); ++i) {
        const int left = 100 * static_cast<int>(i + 1);
        objects += "<ZaventaObj Stamp=\"Zaventa.Image\" CLSID=\"{D627020A-A8C7-11D6-85D4-00AA006CBFCC}\" name=\"图" +
                   std::to_string(i) + "\"><Location Left=\"" + std::to_string(left) + "\" Top=\"100\" Right=\"" +
                   std::to_string(left + 40) + "\" Bottom=\"130\"/><MaterialSource><ELEMENT0>" + pictures[i] +
                   "</ELEMENT0></MaterialSource></ZaventaObj>";
    }
    return "<?xml version=\"1.0\" encoding=\"GB2312\"?>\n<ZaventaProject><ProjectInfo ScreenWidth=\"800\" "
           "ScreenHeight=\"600\"><StartScene>远程图片</StartScene><SceneTreeNodeList><SceneTreeNode Level=\"0\" "
           "SceneName=\"远程图片\"/></SceneTreeNodeList></ProjectInfo><ZaventaScene name=\"远程图片\"><SceneInfo>"
           "<SceneName>远程图片</SceneName><BkColor1 Red=\"0\" Green=\"0\" Blue=\"128\" Alpha=\"0\"/>"
           "<ColorFillStyle>5</ColorFillStyle><BGImage>" +
           background + "</BGImage><BGStyle>1</BGStyle></SceneInfo>" + objects + "</ZaventaScene></ZaventaProject>\n";
}

bool Near(QRgb pixel, QRgb want)
{
    return std::abs(qRed(pixel) - qRed(want)) <= 4 && std::abs(qGreen(pixel) - qGreen(want)) <= 4 &&
           std::abs(qBlue(pixel) - qBlue(want)) <= 4;
}

TEST_F(HeadlessTest, PicturesFromASlowServerGiveTheSameFramesOnEveryRun)
{
    nettest::HttpTestServer server;
    const QRgb red = qRgb(200, 30, 30), green = qRgb(30, 200, 30), blue = qRgb(30, 30, 200);
    // Asked for in this order, answered in the reverse one.
    server.Set(Escaped(u8"/图片/背景.png"), {200, Png(16, 16, red), "", false, 300});
    server.Set(Escaped(u8"/图片/甲.png"), {200, Png(40, 30, green), "", false, 150});
    server.Set(Escaped(u8"/图片/乙.png"), {200, Png(40, 30, blue), "", false, 0});
    const std::string site = "http://127.0.0.1:" + std::to_string(server.Port());
    const std::string work = WriteFile(
        "remote.xzv", PicturesPage(site + "/图片/背景.png", {site + "/图片/甲.png", site + "/图片/乙.png"}));

    const FramesRun first = Play(work, 10, "first");
    const FramesRun second = Play(work, 10, "second");
    ASSERT_EQ(0, first.run.exitCode) << first.run.err;
    ASSERT_EQ(0, second.run.exitCode) << second.run.err;
    EXPECT_EQ(6u, server.Requests().size());
    ASSERT_FALSE(first.frames.empty());
    EXPECT_EQ(first.frames.size(), second.frames.size());
    EXPECT_TRUE(first.frames == second.frames) << "the frame files differ";

    const QImage frame = QImage::fromData(QByteArray::fromStdString(first.frames.back()));
    ASSERT_FALSE(frame.isNull());
    EXPECT_TRUE(Near(frame.pixel(5, 5), red)) << std::hex << frame.pixel(5, 5);
    EXPECT_TRUE(Near(frame.pixel(120, 115), green)) << std::hex << frame.pixel(120, 115);
    EXPECT_TRUE(Near(frame.pixel(220, 115), blue)) << std::hex << frame.pixel(220, 115);
}

TEST_F(HeadlessTest, APictureThatNeverComesFailsTheRunNamingIt)
{
    nettest::HttpTestServer server;
    server.Set(Escaped(u8"/图片/永不.png"), {200, Png(40, 30, qRgb(0, 0, 0)), "", true});
    const std::string site = "http://127.0.0.1:" + std::to_string(server.Port());
    const std::string work = WriteFile("never.xzv", PicturesPage("", {site + "/图片/永不.png"}));

    const FramesRun never = Play(work, 10, "never", "--load-timeout 200");
    EXPECT_EQ(1, never.run.exitCode);
    EXPECT_NE(never.run.err.find(site + u8"/图片/永不.png: 在 200 毫秒内未能下载\n"), std::string::npos) << never.run.err;
}

// The sample old work as the converter made it at build time plays with all its objects.
TEST_F(HeadlessTest, ConvertedSampleOldWorkPlays)
{
    const std::string work = bin_ + u8"/samples/旧作品/转换示例.XZV";
    ASSERT_FALSE(ReadFile(work).empty()) << work;
    const FramesRun run = Play(work, 3, "converted");
    ASSERT_EQ(0, run.run.exitCode) << run.run.err;
    ASSERT_FALSE(run.frames.empty()) << run.run.out;
    const QImage frame = QImage::fromData(QByteArray::fromStdString(run.frames.back()));
    EXPECT_EQ(frame.pixel(70, 200), qRgb(0, 255, 0)) << "rich-text box";
    EXPECT_EQ(frame.pixel(200, 100), qRgb(255, 0, 128)) << "3D text background";
    EXPECT_EQ(frame.pixel(596, 440), qRgb(0, 192, 0)) << "triangle";
    EXPECT_EQ(frame.pixel(200, 530), qRgb(224, 255, 224)) << "drawing board";
}

// The files of a run are named by their frame numbers, and the last line says how many of
// how many frames were written: the cover changes in few of its 60 frames.
TEST_F(HeadlessTest, FramesAreNamedByTheirNumbers)
{
    const std::string out = dir_ + "/cover";
    const hosttest::HostRun run = Host("--headless --frames 60 --out '" + out + "' '" + bin_ + kSampleWork + "'");
    ASSERT_EQ(0, run.exitCode) << run.err;
    std::vector<int> numbers;
    for (int i = 0; i <= 100; ++i) {
        char file[32];
        std::snprintf(file, sizeof(file), "/frame-%04d.png", i);
        if (access((out + file).c_str(), F_OK) == 0) numbers.push_back(i);
    }
    ASSERT_FALSE(numbers.empty());
    EXPECT_LT(numbers.size(), 10u);
    EXPECT_LE(numbers.back(), 60);
    
    const std::string last = "zvxhost: wrote " + std::to_string(numbers.size()) + " of 60 frames to " + out;
    EXPECT_NE(run.out.find(last), std::string::npos) << run.out;
}

// --page starts at the page of that name (UTF-8 on the command line, Chinese names); a
// name the work does not list starts its first page.
TEST_F(HeadlessTest, PageChoosesTheStartPage)
{
    const std::string work = bin_ + kSampleWork;
    struct Case {
        const char* page;
        int x, y;
        QRgb colour;
    } cases[] = {
        {u8"几何图形", 707, 145, qRgb(0, 160, 0)},  // the rectangle
        {u8"第一页", 700, 20, qRgb(214, 232, 255)},  // its background
        {u8"没有这一页", 490, 250, qRgb(0xFF, 0xF3, 0xB0)},  // the cover's sun
    };
    // One folder for all: each run's frames replace the earlier run's.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        const FramesRun run = Play(work, 40, "page", std::string("--page '") + c.page + "'");
        ASSERT_EQ(0, run.run.exitCode) << run.run.err;
        ASSERT_FALSE(run.frames.empty());
        const QImage frame = QImage::fromData(QByteArray::fromStdString(run.frames.back()));
        EXPECT_TRUE(Near(frame.pixel(c.x, c.y), c.colour)) << std::hex << frame.pixel(c.x, c.y);
    }
}

// A work of one page with the page header's children and objects given (GBK).
std::string OnePage(const std::string& sceneInfo, const std::string& objects)
{
    return "<?xml version=\"1.0\" encoding=\"GB2312\"?>\n<ZaventaProject><ProjectInfo><SceneTreeNodeList>"
           "<SceneTreeNode Level=\"0\" SceneName=\"页\"/></SceneTreeNodeList></ProjectInfo><ZaventaScene name=\"页\">"
           "<SceneInfo><SceneName>页</SceneName>" +
           sceneInfo + "</SceneInfo>" + objects + "</ZaventaScene></ZaventaProject>\n";
}

// A picture-filled opaque label whose text is wider than its box, on a green page: the
// frames drawn while its picture comes paint all of its Location (the back buffer there is
// black until something draws it), and so do those after, when the letters show the picture.
TEST_F(HeadlessTest, APictureFilledLabelWiderThanItsBoxLeavesNothingUnpainted)
{
    WriteFile(u8"格子.png", Png(4, 4, qRgb(255, 0, 0)));
    const std::string label =
        "<ZaventaObj Stamp=\"Zaventa.Label\" name=\"标签\"><Location Left=\"40\" Top=\"40\" Right=\"300\" "
        "Bottom=\"100\"/><Text>比标签宽得多的一行长长的标签文字</Text>"
        "<TextColor Red=\"0\" Green=\"0\" Blue=\"255\" Alpha=\"0\"/><BackMode>2</BackMode>"
        "<TextBkColor Red=\"255\" Green=\"255\" Blue=\"0\" Alpha=\"0\"/><DrawMode>2</DrawMode>"
        "<MaterialSource><ELEMENT0>格子.png</ELEMENT0></MaterialSource></ZaventaObj>";
    const std::string work = WriteFile(
        u8"图案标签.xzv",
        OnePage("<BkColor1 Red=\"0\" Green=\"128\" Blue=\"0\" Alpha=\"0\"/><ColorFillStyle>5</ColorFillStyle>", label));
    const FramesRun run = Play(work, 6, "label");
    ASSERT_EQ(0, run.run.exitCode) << run.run.err;
    ASSERT_GE(run.frames.size(), 2u) << "the label's picture comes after the first frame";
    for (size_t i = 0; i < run.frames.size(); ++i) {
        const QImage frame = QImage::fromData(QByteArray::fromStdString(run.frames[i]));
        int unpainted = 0, picture = 0;
        for (int y = 40; y < 100; ++y)
            for (int x = 40; x < 300; ++x) {
                unpainted += (frame.pixel(x, y) & 0xFFFFFFu) == 0;
                picture += (frame.pixel(x, y) & 0xFFFFFFu) == 0xFF0000u;
            }
        EXPECT_EQ(unpainted, 0) << "frame file " << i;
        if (i + 1 == run.frames.size()) {
            EXPECT_GT(picture, 100);
        }
    }
}

// A radial page background of one colour is that colour to its last pixel, edges and
// corners too.
TEST_F(HeadlessTest, ARadialBackgroundOfOneColourIsOneColour)
{
    for (const QRgb colour : {qRgb(214, 232, 255), qRgb(0, 128, 0), qRgb(255, 255, 255)}) {
        SCOPED_TRACE(colour);
        auto element = [&](const char* name) {
            return std::string("<") + name + " Red=\"" + std::to_string(qRed(colour)) + "\" Green=\"" +
                   std::to_string(qGreen(colour)) + "\" Blue=\"" + std::to_string(qBlue(colour)) + "\" Alpha=\"0\"/>";
        };
        const std::string work = WriteFile(
            u8"径向.xzv", OnePage(element("BkColor1") + element("BkColor2") + "<ColorFillStyle>4</ColorFillStyle>", ""));
        const FramesRun run = Play(work, 2, "radial");
        ASSERT_EQ(0, run.run.exitCode) << run.run.err;
        ASSERT_EQ(run.frames.size(), 1u);
        const QImage frame = QImage::fromData(QByteArray::fromStdString(run.frames[0]));
        ASSERT_EQ(frame.size(), QSize(800, 600));
        int other = 0;
        for (int y = 0; y < frame.height(); ++y)
            for (int x = 0; x < frame.width(); ++x) other += (frame.pixel(x, y) & 0xFFFFFFu) != (colour & 0xFFFFFFu);
        EXPECT_EQ(other, 0);
        EXPECT_EQ(frame.pixel(0, 0) & 0xFFFFFFu, colour & 0xFFFFFFu);
    }
}

// The frames (and a window) have the work's screen size; a side missing or too large
// keeps 800 or 600 (the control's view then spans that side).
TEST_F(HeadlessTest, FramesHaveTheWorksScreenSize)
{
    struct Case {
        const char* attributes;
        int width, height;
    } cases[] = {
        {" ScreenWidth=\"1000\" ScreenHeight=\"750\"", 1000, 750},
        {" ScreenWidth=\"640\" ScreenHeight=\"480\"", 640, 480},
        {"", 800, 600},
        {" ScreenWidth=\"640\" ScreenHeight=\"99999\"", 640, 600},
        {" ScreenWidth=\"5000\"", 800, 600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        std::string page = PicturesPage("", {});
        const std::string size = " ScreenWidth=\"800\" ScreenHeight=\"600\"";
        page.replace(page.find(size), size.size(), c.attributes);
        const FramesRun run = Play(WriteFile(u8"大小.xzv", page), 3, "size");
        ASSERT_EQ(0, run.run.exitCode) << run.run.err;
        ASSERT_FALSE(run.frames.empty());
        const QImage frame = QImage::fromData(QByteArray::fromStdString(run.frames.back()));
        EXPECT_EQ(frame.width(), c.width);
        EXPECT_EQ(frame.height(), c.height);
        EXPECT_TRUE(Near(frame.pixel(c.width - 1, c.height - 1), qRgb(0, 0, 128)));
    }
}

// Programs that need a window say so and end when there is no display, or when the display
// named has no server; asked for help they print their usage without opening one.
TEST_F(HeadlessTest, ProgramsExplainThemselvesAndNeedADisplay)
{
    const std::string noDisplay = "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM timeout 60 ";
    // A display number no server of this machine listens on.
    const std::string staleDisplay = "env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM DISPLAY=:7391 timeout 60 ";
    const std::string work = bin_ + kSampleWork;
    const struct {
        std::string program;
        std::string args;
    } programs[] = {{bin_ + "/bin/zvxhost", "'" + work + "'"},
                    {bin_ + "/bin/ZvdConvert", ""},
                    {bin_ + "/publisher/Pubrelay", "/host 127.0.0.1"}};
    for (const auto& p : programs) {
        SCOPED_TRACE(p.program);
        for (const std::string& env : {noDisplay, staleDisplay}) {
            SCOPED_TRACE(env);
            const hosttest::HostRun none = Run(env + p.program, p.args, "none");
            EXPECT_EQ(1, none.exitCode);
            EXPECT_NE(none.err.find("no display"), std::string::npos) << none.err;
            EXPECT_TRUE(none.out.empty()) << none.out;
        }
        for (const char* asks : {"--help", "-h", "'/?'"}) {
            SCOPED_TRACE(asks);
            const hosttest::HostRun help = Run(noDisplay + p.program, asks, "help");
            EXPECT_EQ(0, help.exitCode);
            EXPECT_EQ(0u, help.out.find("usage: "));
            EXPECT_TRUE(help.err.empty()) << help.err;
        }
    }
    // Headless, zvxhost needs none, and without XDG_RUNTIME_DIR it says nothing of it.
    const hosttest::HostRun headless = Run("env -u XDG_RUNTIME_DIR TMPDIR='" + dir_ + "' " + noDisplay + bin_ +
                                               "/bin/zvxhost",
                                           "--headless --frames 2 --out '" + dir_ + "/h' '" + work + "'");
    EXPECT_EQ(0, headless.exitCode) << headless.err;
    EXPECT_TRUE(headless.err.empty()) << headless.err;
}

}  // namespace
