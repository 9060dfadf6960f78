// Video in SWF movies: files ffmpeg writes from its test pattern (a video stream, or a
// JPEG defined again for every frame), and screen video ffmpeg codes, show the pictures
// ffmpeg itself decodes from them, at the frames the timeline reaches, forward and back;
// damaged, stray and unknown frames are passed over; deblocking as the stream or the
// frame asks smooths the steps at block edges.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/flash/swf.h"
#include "platform/flash/swfplayer.h"
#include "tests/platform/flash/ffmpegswf.h"
#include "tests/platform/flash/swfwriter.h"
#include "tests/platform/flash/videocheck.h"
#include "tests/platform/gdi/support.h"

namespace test_platform_flash_video {

using swftest::Compare;
using swftest::NearestPicture;
using swftest::PictureDiff;
using swftest::VideoTestDir;

std::shared_ptr<flash::Movie> ReadFile(const std::string& utf8Path)
{
    auto bytes = swftest::ReadFileBytes(utf8Path);
    std::string error;
    auto movie = flash::ReadMovie(bytes.data(), bytes.size(), &error);
    EXPECT_TRUE(movie) << error;
    return movie;
}

using swftest::VideoStreamBody;

std::vector<uint8_t> VideoFrameBody(uint16_t id, uint16_t frame, const std::vector<uint8_t>& data)
{
    swftest::Bits b;
    b.U16(id), b.U16(frame);
    b.Raw(data);
    return b.bytes;
}

// The video packets of an FLV file, without their one-byte header (frame kind, codec).
std::vector<std::vector<uint8_t>> FlvVideoPackets(const std::vector<uint8_t>& flv)
{
    std::vector<std::vector<uint8_t>> packets;
    auto be = [&](size_t at, int n) {
        uint32_t v = 0;
        for (int i = 0; i < n; ++i) v = (v << 8) | flv[at + i];
        return v;
    };
    if (flv.size() < 13) return packets;
    for (size_t at = be(5, 4) + 4; at + 11 <= flv.size();) {
        const size_t size = be(at + 1, 3);
        if (at + 11 + size > flv.size()) break;
        if (flv[at] == 9 && size > 1) packets.emplace_back(flv.begin() + at + 12, flv.begin() + at + 11 + size);
        at += 11 + size + 4;
    }
    return packets;
}

const flash::VideoStream* FirstVideo(const flash::Movie& movie)
{
    for (const auto& [id, c] : movie.characters)
        if (c.kind == flash::Character::VideoKind) return c.video.get();
    return nullptr;
}

TEST(FlashVideo, FfmpegMoviesShowTheFramesFfmpegDecodes)
{
    EnsureGuiApp();
    VideoTestDir dir;
    struct Case {
        const char* name;
        const char* options;
        bool sound;
        bool stream;  // a video stream, else a JPEG bitmap defined again for every frame
    };
    // One key frame at the start, or one every four frames (going back starts at the last).
    for (const Case& c : {Case{u8"测试图案.swf", "-c:v flv1", false, true},
                          Case{u8"有声视频.swf", "-c:v flv1 -g 4", true, true},
                          Case{u8"逐帧图片.swf", "-c:v mjpeg -q:v 2", false, false}}) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.path + "/" + c.name;
        ASSERT_TRUE(swftest::MakeTestPatternSwf(path, 160, 120, 10, c.options, c.sound));
        auto movie = ReadFile(path);
        ASSERT_TRUE(movie);
        EXPECT_EQ(movie->main.frames.size(), 10u);
        EXPECT_EQ(movie->main.stream != nullptr, c.sound);
        const flash::VideoStream* video = FirstVideo(*movie);
        EXPECT_EQ(video != nullptr, c.stream);
        if (video) {
            EXPECT_EQ(video->codec, flash::VideoStream::H263);
            EXPECT_EQ(video->frames.size(), 10u);
        } else {
            EXPECT_EQ(movie->redefinitions.size(), 9u);
        }
        auto want = swftest::FfmpegFrames(path, dir.path + "/raw.rgb", 160, 120);
        ASSERT_EQ(want.size(), 10u);

        flash::Player player(movie);
        MemDC dc(160, 120);
        for (int f : {0, 5, 9, 6, 2, 0}) {
            SCOPED_TRACE(f);
            player.GotoFrame(f);
            dc.Fill(0xFF808080);
            player.Draw(dc.dc, RECT{0, 0, 160, 120}, false);
            PictureDiff d = Compare(dc, want[f], 160, 120);
            EXPECT_LT(d.mean, 1.0);
            EXPECT_LT(d.farShare, 0.001);
            EXPECT_EQ(NearestPicture(dc, want, 160, 120), f);
        }
        if (!video) continue;
        // Twice the size, unsmoothed: each picture pixel becomes a block of four.
        player.GotoFrame(9);
        MemDC big(320, 240);
        player.Draw(big.dc, RECT{0, 0, 320, 240}, false);
        int unlike = 0;
        for (int y = 0; y < 240; y += 2)
            for (int x = 0; x < 320; x += 2)
                unlike += big.At(x + 1, y) != big.At(x, y) || big.At(x, y + 1) != big.At(x, y) ||
                          big.At(x + 1, y + 1) != big.At(x, y);
        EXPECT_EQ(unlike, 0);
        EXPECT_LT(Compare(big, want[9], 160, 120, 2).mean, 1.0);
    }
}

TEST(FlashVideo, DamagedStrayAndUnknownFramesArePassedOver)
{
    EnsureGuiApp();
    VideoTestDir dir;
    const std::string path = dir.path + "/pattern.swf";
    ASSERT_TRUE(swftest::MakeTestPatternSwf(path, 32, 24, 3, "-c:v flv1", false));
    auto source = ReadFile(path);
    ASSERT_TRUE(source);
    const flash::VideoStream* coded = FirstVideo(*source);
    ASSERT_TRUE(coded && coded->frames.size() == 3u);
    auto want = swftest::FfmpegFrames(path, dir.path + "/raw.rgb", 32, 24);
    ASSERT_EQ(want.size(), 3u);

    // The pattern's frames again, in a smoothed stream of its own with bad frames between,
    // and a stream of a codec nobody plays beside it.
    swftest::Movie m;
    m.width = 32 * 20, m.height = 24 * 20;
    m.Tag(60, VideoStreamBody(7, 5, 32, 24, 1, 2));
    m.Tag(60, VideoStreamBody(8, 1, 32, 24, 0, 9));
    m.Place(1, 7, 0, 0, "", false, 0, 0);
    m.Place(2, 8, 0, 0);
    m.Tag(61, VideoFrameBody(7, 0, coded->frames.at(0)));
    m.Tag(61, VideoFrameBody(8, 0, coded->frames.at(0)));
    m.ShowFrame();
    m.Place(1, -1, 0, 0, "", true, 0, 1);
    m.Tag(61, VideoFrameBody(7, 1, std::vector<uint8_t>(40, 0xFF)));  // no picture header
    m.Tag(61, VideoFrameBody(9, 1, coded->frames.at(1)));                // no such stream
    m.Tag(61, {7, 0});                                                  // cut short
    m.ShowFrame();
    const auto& half = coded->frames.at(1);
    m.Place(1, -1, 0, 0, "", true, 0, 2);
    m.Tag(61, VideoFrameBody(7, 2, std::vector<uint8_t>(half.begin(), half.begin() + half.size() / 2)));
    m.ShowFrame();
    m.Place(1, -1, 0, 0, "", true, 0, 3);
    m.Tag(61, VideoFrameBody(7, 3, coded->frames.at(2)));
    m.ShowFrame();
    m.Place(1, -1, 0, 0, "", true, 0, 4);  // beyond the frames given
    m.ShowFrame();

    auto bytes = m.Bytes('C');
    std::string error;
    auto movie = flash::ReadMovie(bytes.data(), bytes.size(), &error);
    ASSERT_TRUE(movie) << error;
    EXPECT_EQ(movie->skipped["video frames without their stream"], 1);
    EXPECT_EQ(movie->skipped["damaged video frames"], 1);
    EXPECT_EQ(movie->skipped["video of other codecs"], 1);

    flash::Player player(movie);
    MemDC dc(32, 24);
    auto drawAt = [&](int frame) {
        player.GotoFrame(frame);
        dc.Fill(0xFF808080);
        player.Draw(dc.dc, RECT{0, 0, 32, 24}, false);
    };
    drawAt(0);
    EXPECT_LT(Compare(dc, want[0], 32, 24).mean, 1.0);
    drawAt(1);  // the damaged frame keeps the picture before it
    EXPECT_LT(Compare(dc, want[0], 32, 24).mean, 1.0);
    drawAt(2);  // half a frame: whatever it shows, it shows without a fault
    drawAt(4);
    drawAt(0);
    EXPECT_LT(Compare(dc, want[0], 32, 24).mean, 1.0);
    // Smoothed at twice the size: neighbouring pixels blend.
    MemDC big(64, 48);
    player.Draw(big.dc, RECT{0, 0, 64, 48}, false);
    int unlike = 0;
    for (int y = 0; y < 48; y += 2)
        for (int x = 0; x < 64; x += 2) unlike += big.At(x + 1, y) != big.At(x, y);
    EXPECT_GT(unlike, 100);
}

TEST(FlashVideo, ScreenVideoFramesShowWhatFfmpegDecodes)
{
    EnsureGuiApp();
    VideoTestDir dir;
    const std::string flv = dir.path + "/screen.flv";
    ASSERT_TRUE(swftest::RunFfmpeg("-f lavfi -i testsrc=size=48x32:rate=10 -frames:v 4 -c:v flashsv " +
                                   swftest::ShellQuoted(flv)));
    auto packets = FlvVideoPackets(swftest::ReadFileBytes(flv));
    ASSERT_EQ(packets.size(), 4u);
    auto want = swftest::FfmpegFrames(flv, dir.path + "/raw.rgb", 48, 32);
    ASSERT_EQ(want.size(), 4u);

    swftest::Movie m;
    m.width = 48 * 20, m.height = 32 * 20;
    m.Tag(60, VideoStreamBody(1, 4, 48, 32, 0, 3));
    for (uint16_t f = 0; f < 4; ++f) {
        m.Place(1, f == 0 ? 1 : -1, 0, 0, "", f > 0, 0, f);
        m.Tag(61, VideoFrameBody(1, f, packets[f]));
        m.ShowFrame();
    }
    auto bytes = m.Bytes('F');
    std::string error;
    auto movie = flash::ReadMovie(bytes.data(), bytes.size(), &error);
    ASSERT_TRUE(movie) << error;
    EXPECT_TRUE(movie->skipped.empty());
    flash::Player player(movie);
    MemDC dc(48, 32);
    for (int f : {0, 3, 1}) {
        SCOPED_TRACE(f);
        player.GotoFrame(f);
        player.Draw(dc.dc, RECT{0, 0, 48, 32}, false);
        EXPECT_LT(Compare(dc, want[f], 48, 32).mean, 0.5);
        EXPECT_EQ(NearestPicture(dc, want, 48, 32), f);
    }
}

// Steps between neighbouring pixels of a drawing (green), across the edges of 8-pixel
// blocks and inside them, both ways.
struct BlockSteps {
    double edge = 0;
    double inside = 0;
};

BlockSteps MeasureBlockSteps(const MemDC& dc, int w, int h)
{
    double sum[2] = {}, count[2] = {};
    auto step = [&](uint32_t a, uint32_t b, bool edge) {
        sum[edge] += std::abs(int((a >> 8) & 0xFF) - int((b >> 8) & 0xFF));
        count[edge] += 1;
    };
    for (int y = 0; y < h; ++y)
        for (int x = 1; x < w; ++x) step(dc.At(x, y), dc.At(x - 1, y), x % 8 == 0);
    for (int y = 1; y < h; ++y)
        for (int x = 0; x < w; ++x) step(dc.At(x, y), dc.At(x, y - 1), y % 8 == 0);
    return {sum[1] / count[1], sum[0] / count[0]};
}

std::vector<uint32_t> Pixels(const MemDC& dc, int w, int h)
{
    std::vector<uint32_t> out;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) out.push_back(dc.At(x, y));
    return out;
}

// An H.263 frame with its picture header's deblocking flag set.
std::vector<uint8_t> WithDeblockFlag(std::vector<uint8_t> packet)
{
    const unsigned size = (packet[3] >> 7 << 2) | (packet[4] >> 6);  // bits 30 to 32
    const size_t bit = 33 + (size == 0 ? 16 : size == 1 ? 32 : 0) + 2;
    packet[bit / 8] |= 0x80 >> (bit % 8);
    return packet;
}

TEST(FlashVideo, DeblockingSmoothsBlockEdgesAsTheStreamOrFrameAsks)
{
    EnsureGuiApp();
    VideoTestDir dir;
    // Smooth colours coarsely quantised, so that the blocks show.
    const std::string path = dir.path + u8"/块状视频.swf";
    ASSERT_TRUE(swftest::RunFfmpeg("-f lavfi -i nullsrc=size=160x120:rate=10 -vf \"geq=lum='128+90*sin(X/21+N/4)*cos(Y/15)':"
                                   "cb='128+40*cos(X/30)':cr=128\" -frames:v 3 "
                                   "-c:v flv1 -qmin 31 -qmax 31 -q:v 31 " + swftest::ShellQuoted(path)));
    auto source = ReadFile(path);
    ASSERT_TRUE(source);
    const flash::VideoStream* coded = FirstVideo(*source);
    ASSERT_TRUE(coded && coded->frames.size() == 3u);
    ASSERT_EQ(coded->deblocking, 0);
    auto want = swftest::FfmpegFrames(path, dir.path + "/raw.rgb", 160, 120);
    ASSERT_EQ(want.size(), 3u);

    // Frame 0 and 2 (coded from the one before) of streams with each deblocking setting,
    // the frames' own flag clear or set (the decoder filters flagged frames in its loop).
    auto draw = [&](uint8_t deblocking, bool flagged, int frame, MemDC* dc) {
        swftest::Movie m;
        m.width = 160 * 20, m.height = 120 * 20;
        m.Tag(60, VideoStreamBody(1, 3, 160, 120, static_cast<uint8_t>(deblocking << 1), 2));
        for (uint16_t f = 0; f < 3; ++f) {
            m.Place(1, f == 0 ? 1 : -1, 0, 0, "", f > 0, 0, f);
            const auto& packet = coded->frames.at(f);
            m.Tag(61, VideoFrameBody(1, f, flagged ? WithDeblockFlag(packet) : packet));
            m.ShowFrame();
        }
        auto bytes = m.Bytes('F');
        std::string error;
        auto movie = flash::ReadMovie(bytes.data(), bytes.size(), &error);
        ASSERT_TRUE(movie) << error;
        ASSERT_EQ(FirstVideo(*movie)->deblocking, deblocking);
        flash::Player player(movie);
        player.GotoFrame(frame);
        dc->Fill(0xFF808080);
        player.Draw(dc->dc, RECT{0, 0, 160, 120}, false);
    };
    for (int frame : {0, 2}) {
        SCOPED_TRACE(frame);
        MemDC plain(160, 120);
        draw(0, false, frame, &plain);
        EXPECT_LT(Compare(plain, want[frame], 160, 120).mean, 1.5);
        const BlockSteps off = MeasureBlockSteps(plain, 160, 120);
        EXPECT_GT(off.edge, off.inside * 2);

        struct Case {
            uint8_t deblocking;
            bool flagged;
            bool deblocked;
        };
        MemDC loopFiltered(160, 120);
        draw(0, true, frame, &loopFiltered);
        for (const Case& c : {Case{1, false, false}, Case{1, true, false}, Case{6, false, false}, Case{2, false, true},
                              Case{3, false, true}, Case{4, false, true}, Case{5, false, true}}) {
            SCOPED_TRACE(testing::Message() << int(c.deblocking) << (c.flagged ? " flagged" : ""));
            MemDC dc(160, 120);
            draw(c.deblocking, c.flagged, frame, &dc);
            const BlockSteps steps = MeasureBlockSteps(dc, 160, 120);
            if (!c.deblocked) {
                EXPECT_EQ(Pixels(dc, 160, 120), Pixels(c.flagged ? loopFiltered : plain, 160, 120));
                continue;
            }
            EXPECT_LT(steps.edge, off.edge * 0.8) << steps.edge << " against " << off.edge;
            EXPECT_GT(steps.inside, off.inside);  // spread into the blocks
            EXPECT_LT(Compare(dc, want[frame], 160, 120).mean, 6.0) << "still the same picture";
        }
    }
}

TEST(FlashVideo, PicturesShorterThanABlockRowAreDeblockedWithinTheirPlanes)
{
    // The filter reads the line above a plane shorter than 16 lines: pictures whose luma
    // or chroma planes are that short, each filtering level, drawn whole (under the
    // sanitizers, nothing is read outside the planes).
    EnsureGuiApp();
    VideoTestDir dir;
    for (const auto& [width, height] : {std::pair<int, int>{32, 24}, {48, 6}, {48, 10}}) {
        SCOPED_TRACE(testing::Message() << width << "x" << height);
        const std::string size = std::to_string(width) + "x" + std::to_string(height);
        const std::string path = dir.path + u8"/矮视频" + size + ".swf";
        ASSERT_TRUE(swftest::RunFfmpeg("-f lavfi -i testsrc=size=" + size + ":rate=10 -frames:v 2 -c:v flv1 -q:v 31 " +
                                       swftest::ShellQuoted(path)));
        auto source = ReadFile(path);
        ASSERT_TRUE(source);
        const flash::VideoStream* coded = FirstVideo(*source);
        ASSERT_TRUE(coded && coded->frames.size() == 2u);
        for (uint8_t deblocking = 2; deblocking <= 5; ++deblocking) {
            SCOPED_TRACE(int(deblocking));
            swftest::Movie m;
            m.width = width * 20, m.height = height * 20;
            m.Tag(60, VideoStreamBody(1, 2, static_cast<uint16_t>(width), static_cast<uint16_t>(height),
                                      static_cast<uint8_t>(deblocking << 1), 2));
            for (uint16_t f = 0; f < 2; ++f) {
                m.Place(1, f == 0 ? 1 : -1, 0, 0, "", f > 0, 0, f);
                m.Tag(61, VideoFrameBody(1, f, coded->frames.at(f)));
                m.ShowFrame();
            }
            auto bytes = m.Bytes('F');
            std::string error;
            auto movie = flash::ReadMovie(bytes.data(), bytes.size(), &error);
            ASSERT_TRUE(movie) << error;
            flash::Player player(movie);
            for (int frame : {0, 1}) {
                player.GotoFrame(frame);
                MemDC dc(width, height);
                dc.Fill(0xFF808080);
                player.Draw(dc.dc, RECT{0, 0, width, height}, false);
                // The test picture's colour bars, not the grey behind.
                EXPECT_NE(dc.At(4, height / 2) & 0xFFFFFF, 0x808080u);
            }
        }
    }
}

}  // namespace test_platform_flash_video
