// zvxhost, the control's host, run as a program: headless frames of a work that cannot be
// opened (an error line and a failed run), a switch to a work that cannot be, a missing
// file, and its command line.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>

#include <QImage>

#include "platform/text/codepage.h"
#include "tests/apps/zvxhost/host_fixture.h"
#include "tests/platform/net/http_test_server.h"

namespace test_player_zvxhost {

using hosttest::HostRun;

class ZvxhostTest : public hosttest::HostTest {};

// White with dark text at the top centre: the control's message text.
void ExpectMessageText(const QImage& frame)
{
    ASSERT_FALSE(frame.isNull());
    EXPECT_EQ(frame.width(), 800);
    EXPECT_EQ(frame.height(), 600);
    EXPECT_EQ(frame.pixel(10, 300) & 0xFFFFFFu, 0xFFFFFFu);
    EXPECT_EQ(frame.pixel(790, 590) & 0xFFFFFFu, 0xFFFFFFu);
    int dark = 0;
    for (int y = 0; y < 24; ++y)
        for (int x = 300; x < 500; ++x)
            if (qGray(frame.pixel(x, y)) < 128) ++dark;
    EXPECT_GT(dark, 20);
}

TEST_F(ZvxhostTest, AWorkThatCannotBeOpenedShowsTheMessageText)
{
    const std::string work = WriteFile(u8"坏的.xzv", "this is not a work");
    const std::string out = dir_ + "/frames";
    HostRun r = Host("--headless --frames 5 --out '" + out + "' '" + work + "'");
    // The run fails, saying why, and its frames show the message.
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_NE(r.err.find("zvxhost: " + work + u8": 该作品无法读取，它不是有效的作品文件..."), std::string::npos)
        << r.err;
    // The message does not change: its first frame is the only one written.
    EXPECT_NE(r.out.find("wrote 1 of 5 frames to " + out), std::string::npos) << r.out;
    ExpectMessageText(QImage(QString::fromStdString(out + "/frame-0001.png")));
    for (int i : {0, 2, 3, 4, 5}) {
        char name[32];
        std::snprintf(name, sizeof(name), "/frame-%04d.png", i);
        EXPECT_NE(access((out + name).c_str(), F_OK), 0) << name;
    }
}

TEST_F(ZvxhostTest, ARecordingInReplayModeShowsTheMessageTextToo)
{
    const std::string rec = WriteFile("take.VZV", "ProjectFile=nothing.xzv\n");
    const std::string out = dir_ + "/replay";
    HostRun r = Host("--mode PlayVideo --headless --frames 3 --out '" + out + "' '" + rec + "'");
    // The work it names is not there.
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_NE(r.err.find(u8"该作品无法下载..."), std::string::npos) << r.err;
    ExpectMessageText(QImage(QString::fromStdString(out + "/frame-0001.png")));
}

// A work whose page switches at once to the work named (GBK).
std::string Switching(const std::string& to)
{
    return "<?xml version=\"1.0\" encoding=\"GB2312\"?>\n<ZaventaProject><ProjectInfo><SceneTreeNodeList>"
           "<SceneTreeNode Level=\"0\" SceneName=\"页\"/></SceneTreeNodeList></ProjectInfo><ZaventaScene name=\"页\">"
           "<SceneInfo><SceneName>页</SceneName><SimpleEventMap>64</SimpleEventMap><SimpleEvent Seq=\"6\"><Script>"
           "ExecSysMethod('ChangeProject', '" +
           to + "')</Script></SimpleEvent></SceneInfo></ZaventaScene></ZaventaProject>\n";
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

// A switch to a work that cannot be fetched fails the run naming that work, not the one
// that asked: a work of this machine that is not there, a work of the site that is not
// there, and one whose address leads off the site. The control shows its message.
TEST_F(ZvxhostTest, AFailedSwitchNamesTheWorkSwitchedTo)
{
    nettest::HttpTestServer server;
    server.Set(Escaped(u8"/课件/第一.xzv"), {200, Switching("第二.xzv"), ""});
    server.Set(Escaped(u8"/课件/外出.xzv"), {200, Switching("跳转.xzv"), ""});
    server.Set(Escaped(u8"/课件/跳转.xzv"),
               {302, "", "Location: http://127.0.0.2:" + std::to_string(server.Port()) + "/x.xzv\r\n"});
    const struct {
        std::string work, failed;  // UTF-8
    } cases[] = {
        {WriteFile(u8"第一.xzv", Switching("第二.xzv")), dir_ + u8"/第二.xzv"},
        {server.Url(u8"/课件/第一.xzv"), server.Url(u8"/课件/第二.xzv")},
        {server.Url(u8"/课件/外出.xzv"), server.Url(u8"/课件/跳转.xzv")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.work);
        const std::string out = dir_ + "/frames";
        HostRun r = Host("--headless --frames 5 --out '" + out + "' '" + c.work + "'");
        EXPECT_EQ(r.exitCode, 1) << r.err;
        EXPECT_NE(r.err.find("zvxhost: " + c.failed + u8": 该作品无法下载..."), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find(c.work + ":"), std::string::npos) << r.err;
        // The last frame written shows the control's message.
        std::string last;
        for (int i = 1; i <= 5; ++i) {
            char name[32];
            std::snprintf(name, sizeof(name), "/frame-%04d.png", i);
            if (access((out + name).c_str(), F_OK) == 0) last = out + name;
        }
        ExpectMessageText(QImage(QString::fromStdString(last)));
    }
}

TEST_F(ZvxhostTest, AMissingFileIsReported)
{
    const std::string out = dir_ + "/frames";
    HostRun r = Host("--headless --frames 5 --out '" + out + "' '" + dir_ + "/no-such-work.xzv'");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find(u8"no-such-work.xzv: 该作品文件不存在"), std::string::npos) << r.err;
    EXPECT_NE(access(out.c_str(), F_OK), 0);
}

TEST_F(ZvxhostTest, CommandLineMistakesShowTheUsage)
{
    const std::string work = WriteFile("w.xzv", "x");
    const char* bad[] = {"",           "--headless --frames 0 w.xzv", "--frames x w.xzv",      "--mode Fast w.xzv",
                         "--what w.xzv", "a.xzv b.xzv",                "--out",                 "--load-timeout 0 w.xzv",
                         "--load-timeout", "--page",                   "--page '' w.xzv"};
    for (const char* args : bad) {
        SCOPED_TRACE(args);
        HostRun r = Host(args);
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_NE(r.err.find("usage: zvxhost"), std::string::npos);
    }
    for (const char* asks : {"--help", "-h", "'/?'", "--headless --help w.xzv"}) {
        SCOPED_TRACE(asks);
        HostRun help = Host(asks);
        EXPECT_EQ(help.exitCode, 0);
        EXPECT_NE(help.out.find("usage: zvxhost"), std::string::npos);
        EXPECT_NE(help.out.find("--page"), std::string::npos);
        EXPECT_TRUE(help.err.empty()) << help.err;
    }
}

}  // namespace test_player_zvxhost
