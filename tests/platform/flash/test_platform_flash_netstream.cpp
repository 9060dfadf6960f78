// FLV files played by NetStream into a Video instance: fetched through the load handler
// from the movie's address, their pictures those ffmpeg decodes at the stream's time,
// onStatus and onMetaData as the stream goes, pause, seek and close; files that are no
// FLV, and connections to servers, refused.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/flash/swf.h"
#include "platform/flash/swfplayer.h"
#include "platform/picture/plbudget.h"
#include "platform/text/codepage.h"
#include "tests/platform/flash/avmasm.h"
#include "tests/platform/flash/ffmpegswf.h"
#include "tests/platform/flash/swfwriter.h"
#include "tests/platform/flash/videocheck.h"
#include "tests/platform/gdi/support.h"

namespace test_platform_flash_netstream {

using Lines = std::vector<std::string>;

struct Request {
    int id;
    std::string url;
};

struct Played {
    Lines traces;
    std::vector<Request> requests;
    std::unique_ptr<flash::Player> player;
    MemDC dc{160, 120};
    Lines Take()
    {
        Lines out;
        out.swap(traces);
        return out;
    }
    const MemDC& Drawn()
    {
        dc.Fill(0xFF808080);
        player->Draw(dc.dc, RECT{0, 0, 160, 120}, false);
        return dc;
    }
    // Goes to a frame of the movie: its script runs.
    void Run(int frame) { player->GotoFrame(frame); }
};

constexpr uint32_t kStage = 0xFFFFFFFF;  // the stage's background

// A 160 x 120 stage at 10 frames a second with a Video instance 视频 over all of it, and a
// frame script that connects ns to the file given and traces what the stream tells; the
// scripts of the frames after it for the test to go to.
std::unique_ptr<Played> Play(const std::string& url, const std::string& connectTo = "null",
                             const std::vector<std::string>& later = {},
                             std::shared_ptr<PLPictureBudget> budget = nullptr)
{
    EnsureGuiApp();
    swftest::Movie m;
    m.width = 160 * 20, m.height = 120 * 20;
    m.rate = 10;
    m.Tag(60, swftest::VideoStreamBody(1, 0, 160, 120, 0, 2));
    m.Place(1, 1, 0, 0, text::GbkToUtf8("视频"));
    const std::string script =
        "push \"nc\", 0, \"NetConnection\"\nnewobject\nsetvariable\n"
        "push \"nc\"\ngetvariable\npush \"onStatus\"\nfunction - info\n"
        "push \"info\"\ngetvariable\npush \"code\"\ngetmember\ntrace\nend\nsetmember\n"
        "push " + connectTo + ", 1, \"nc\"\ngetvariable\npush \"connect\"\ncallmethod\ntrace\n"
        "push \"ns\", \"nc\"\ngetvariable\npush 1, \"NetStream\"\nnewobject\nsetvariable\n"
        "push \"ns\"\ngetvariable\npush \"onStatus\"\nfunction - info\n"
        "push \"info\"\ngetvariable\npush \"code\"\ngetmember\ntrace\nend\nsetmember\n"
        "push \"ns\"\ngetvariable\npush \"onMetaData\"\nfunction - meta\n"
        "push \"meta \", \"meta\"\ngetvariable\npush \"width\"\ngetmember\nadd2\npush \"x\"\nadd2\n"
        "push \"meta\"\ngetvariable\npush \"height\"\ngetmember\nadd2\ntrace\nend\nsetmember\n"
        "push \"ns\"\ngetvariable\npush 1, \"视频\"\ngetvariable\npush \"attachVideo\"\ncallmethod\npop\n"
        "push \"" + url + "\", 1, \"ns\"\ngetvariable\npush \"play\"\ncallmethod\npop\nstop";
    m.Tag(12, swftest::ActionAssembler::Assemble(text::GbkToUtf8(script)));
    m.ShowFrame();
    for (const std::string& frame : later) {
        m.Tag(12, swftest::ActionAssembler::Assemble(text::GbkToUtf8(frame + "stop")));
        m.ShowFrame();
    }
    auto bytes = m.Bytes();
    std::string error;
    auto movie = flash::ReadMovie(bytes.data(), bytes.size(), &error, budget);
    EXPECT_TRUE(movie) << error;
    auto out = std::make_unique<Played>();
    Played* p = out.get();
    out->player = std::make_unique<flash::Player>(
        movie, nullptr, [p](const std::string& t) { p->traces.push_back(text::Utf8ToGbk(t)); });
    out->player->SetViewSize(160, 120);
    out->player->SetLoadHandler([p](int id, const std::string& u, bool, const std::string&) {
        p->requests.push_back({id, text::Utf8ToGbk(u)});
    });
    out->player->Advance();
    return out;
}

std::string Trace(const std::string& expression)
{
    return "push \"ns\"\ngetvariable\npush \"" + expression + "\"\ngetmember\ntrace\n";
}

std::string Call(const std::string& method, const std::string& args = "0")
{
    return "push " + args + ", \"ns\"\ngetvariable\npush \"" + method + "\"\ncallmethod\npop\n";
}

TEST(FlashNetStream, AnFlvPlaysItsPicturesAtItsTimeAndTellsHowItGoes)
{
    swftest::VideoTestDir dir;
    const std::string flv = dir.path + u8"/课.flv";
    // Two seconds at 10 pictures a second, a key picture every five, with sound.
    ASSERT_TRUE(swftest::RunFfmpeg("-f lavfi -i testsrc=size=160x120:rate=10 -f lavfi -i sine=frequency=440:sample_rate=22050 "
                                   "-frames:v 20 -t 2 -c:v flv1 -g 5 -c:a libmp3lame -ar 22050 " + swftest::ShellQuoted(flv)));
    auto want = swftest::FfmpegFrames(flv, dir.path + "/raw.rgb", 160, 120);
    ASSERT_EQ(want.size(), 20u);

    auto p = Play("影片/课.flv", "null",
                  {Trace("time") + Trace("bytesTotal"), Call("pause", "true, 1"),
                   Call("seek", "0.4, 1") + Trace("time") + Call("pause", "false, 1"), Call("close")});
    EXPECT_EQ(p->Take(), Lines{"true"});
    ASSERT_EQ(p->requests.size(), 1u);
    EXPECT_EQ(p->requests[0].url, "影片/课.flv");
    p->player->LoadDone(p->requests[0].id, true, swftest::ReadFileBytes(flv));
    p->player->Advance();
    EXPECT_EQ(p->Take(), (Lines{"NetStream.Play.Start", "meta 160x120", "NetStream.Buffer.Full"}));
    EXPECT_EQ(p->player->Sounds().size(), 1u);  // the file's sound
    // A frame of the movie is a tenth of a second of the stream.
    for (int f = 1; f < 8; ++f) p->player->Advance();
    int at = swftest::NearestPicture(p->Drawn(), want, 160, 120);
    EXPECT_GE(at, 7);
    EXPECT_LE(at, 9);
    EXPECT_LT(swftest::Compare(p->Drawn(), want[at], 160, 120).mean, 1.0);
    p->Run(1);
    const Lines t = p->Take();
    ASSERT_EQ(t.size(), 2u);
    EXPECT_NEAR(std::stod(t[0]), at / 10.0, 0.11);
    EXPECT_EQ(t[1], std::to_string(swftest::ReadFileBytes(flv).size()));

    // Paused, the picture stays; sought back, it shows the time asked; then to the end.
    p->Run(2);
    for (int f = 0; f < 5; ++f) p->player->Advance();
    EXPECT_EQ(swftest::NearestPicture(p->Drawn(), want, 160, 120), at);
    EXPECT_TRUE(p->player->Sounds().empty());
    p->Run(3);
    // The picture standing on its own nearest 0.4 s: the sixth, at 0.55 s (ffmpeg's sound
    // starts the pictures 50 ms late).
    EXPECT_EQ(p->Take(), (Lines{"NetStream.Seek.Notify", "0.55"}));
    EXPECT_EQ(swftest::NearestPicture(p->Drawn(), want, 160, 120), 5);
    for (int f = 0; f < 20; ++f) p->player->Advance();
    EXPECT_EQ(p->Take(), (Lines{"NetStream.Play.Stop", "NetStream.Buffer.Empty"}));
    EXPECT_EQ(swftest::NearestPicture(p->Drawn(), want, 160, 120), 19);

    // Closed, the Video shows nothing.
    p->Run(4);
    p->player->Advance();
    EXPECT_EQ(p->Drawn().At(80, 60), kStage);
}

TEST(FlashNetStream, WhatIsNoFlvOrNoConnectionPlaysNothing)
{
    // Not found, not an FLV, a cut FLV header.
    for (const std::vector<uint8_t>& body : {std::vector<uint8_t>{}, std::vector<uint8_t>{'F', 'W', 'S', 8},
                                             std::vector<uint8_t>{'F', 'L', 'V', 1, 5, 0, 0, 0, 200}}) {
        auto p = Play("坏.flv");
        p->Take();
        ASSERT_EQ(p->requests.size(), 1u);
        p->player->LoadDone(p->requests[0].id, !body.empty(), body);
        p->player->Advance();
        EXPECT_EQ(p->Take(), Lines{"NetStream.Play.StreamNotFound"});
        EXPECT_EQ(p->Drawn().At(80, 60), kStage);
    }
    // A file the work's memory budget has no room for.
    swftest::VideoTestDir dir;
    const std::string flv = dir.path + u8"/大.flv";
    ASSERT_TRUE(swftest::RunFfmpeg("-f lavfi -i testsrc=size=160x120:rate=10 -frames:v 10 -c:v flv1 " +
                                   swftest::ShellQuoted(flv)));
    const std::vector<uint8_t> bytes = swftest::ReadFileBytes(flv);
    auto full = Play("大.flv", "null", {}, std::make_shared<PLPictureBudget>(static_cast<long long>(bytes.size()) / 2));
    full->Take();
    ASSERT_EQ(full->requests.size(), 1u);
    full->player->LoadDone(full->requests[0].id, true, bytes);
    full->player->Advance();
    EXPECT_EQ(full->Take(), Lines{"NetStream.Play.StreamNotFound"});
    // A connection to a server is refused: nothing is fetched.
    auto q = Play("课.flv", "\"rtmp://example.com/app\"");
    EXPECT_EQ(q->Take(), (Lines{"NetConnection.Connect.Failed", "false"}));
    EXPECT_TRUE(q->requests.empty());
}

// An FLV whose one sound tag, stamped at its start, holds 30 minutes of 8-bit PCM at
// 5.5 kHz (10 MB; 317 MB decoded): its sound is decoded no further than a second past the
// file's time, within the work's budget, and plays.
TEST(FlashNetStream, ASoundTagIsDecodedNoFurtherThanTheFilesTime)
{
    constexpr uint32_t kData = 10000000;
    std::vector<uint8_t> flv = {'F', 'L', 'V', 1, 4, 0, 0, 0, 9, 0, 0, 0, 0};
    const uint32_t size = kData + 1;
    flv.insert(flv.end(), {8, uint8_t(size >> 16), uint8_t(size >> 8), uint8_t(size), 0, 0, 0, 0, 0, 0, 0});
    flv.push_back(0);  // 8-bit mono PCM at 5.5 kHz
    flv.insert(flv.end(), kData, 0x90);
    const uint32_t tag = size + 11;
    flv.insert(flv.end(), {uint8_t(tag >> 24), uint8_t(tag >> 16), uint8_t(tag >> 8), uint8_t(tag)});
    constexpr long long kBudget = 32LL << 20;
    auto budget = std::make_shared<PLPictureBudget>(kBudget);
    auto p = Play("长声.flv", "null", {}, budget);
    p->Take();
    ASSERT_EQ(p->requests.size(), 1u);
    const long long beforeFile = budget->Left();
    p->player->LoadDone(p->requests[0].id, true, flv);
    p->player->Advance();
    const Lines t = p->Take();
    ASSERT_FALSE(t.empty());
    EXPECT_EQ(t[0], "NetStream.Play.Start");
    EXPECT_FALSE(p->player->Sounds().empty());
    // The file and a second of samples.
    EXPECT_GE(budget->Left(), beforeFile - static_cast<long long>(flv.size()) - 2 * 44100 * 4);
}

}  // namespace test_platform_flash_netstream
