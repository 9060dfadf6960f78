// zvxhost, the control's host, run as a program: headless frames of a work that cannot be
// opened, a missing file, and its command line.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include <QImage>

#include <gtest/gtest.h>

namespace {

struct HostRun {
    int exitCode = -1;
    std::string out;
    std::string err;
};

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class ZvxhostTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* bin = std::getenv("ZV_BINARY_DIR");
        ASSERT_NE(bin, nullptr) << "ZV_BINARY_DIR is set by the test runner";
        host_ = std::string(bin) + "/bin/zvxhost";
        ASSERT_EQ(access(host_.c_str(), X_OK), 0) << host_;
        char dir[] = "/tmp/zvxhostXXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        dir_ = dir;
    }
    void TearDown() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }

    // Runs zvxhost with the arguments (already quoted where needed).
    HostRun Host(const std::string& args)
    {
        HostRun r;
        const std::string out = dir_ + "/stdout";
        const std::string err = dir_ + "/stderr";
        // The control library and the host both carry the window layer, and the library's
        // references resolve to the host's copy; an address-sanitized build would report
        // the twin definitions.
        const char* asan = std::getenv("ASAN_OPTIONS");
        const std::string env = std::string("ASAN_OPTIONS='") + (asan ? asan : "") + ":detect_odr_violation=0' ";
        int status = std::system((env + host_ + " " + args + " >'" + out + "' 2>'" + err + "'").c_str());
        r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        r.out = ReadFile(out);
        r.err = ReadFile(err);
        return r;
    }

    std::string WriteFile(const std::string& name, const std::string& content)
    {
        const std::string path = dir_ + "/" + name;
        std::ofstream(path) << content;
        return path;
    }

    std::string host_;
    std::string dir_;
};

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

}  // namespace

TEST_F(ZvxhostTest, AWorkThatCannotBeOpenedShowsTheMessageText)
{
    const std::string work = WriteFile("broken.xzv", "this is not a work");
    const std::string out = dir_ + "/frames";
    HostRun r = Host("--headless --frames 5 --out '" + out + "' '" + work + "'");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("wrote 5 frames to " + out), std::string::npos) << r.out;
    for (int i = 1; i <= 5; ++i) {
        char name[32];
        std::snprintf(name, sizeof(name), "/frame-%04d.png", i);
        SCOPED_TRACE(name);
        ExpectMessageText(QImage(QString::fromStdString(out + name)));
    }
    EXPECT_NE(access((out + "/frame-0006.png").c_str(), F_OK), 0);
}

TEST_F(ZvxhostTest, ARecordingInReplayModeShowsTheMessageTextToo)
{
    const std::string rec = WriteFile("take.VZV", "ProjectFile=nothing.xzv\n");
    const std::string out = dir_ + "/replay";
    HostRun r = Host("--mode PlayVideo --headless --frames 3 --out '" + out + "' '" + rec + "'");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    ExpectMessageText(QImage(QString::fromStdString(out + "/frame-0003.png")));
}

TEST_F(ZvxhostTest, AMissingFileIsReported)
{
    const std::string out = dir_ + "/frames";
    HostRun r = Host("--headless --frames 5 --out '" + out + "' '" + dir_ + "/no-such-work.xzv'");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("no-such-work.xzv: no such file"), std::string::npos) << r.err;
    EXPECT_NE(access(out.c_str(), F_OK), 0);
}

TEST_F(ZvxhostTest, CommandLineMistakesShowTheUsage)
{
    const std::string work = WriteFile("w.xzv", "x");
    const char* bad[] = {"", "--headless --frames 0 w.xzv", "--frames x w.xzv", "--mode Fast w.xzv",
                         "--what w.xzv", "a.xzv b.xzv", "--out"};
    for (const char* args : bad) {
        SCOPED_TRACE(args);
        HostRun r = Host(args);
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_NE(r.err.find("usage: zvxhost"), std::string::npos);
    }
    HostRun help = Host("--help");
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("--headless"), std::string::npos);
}
