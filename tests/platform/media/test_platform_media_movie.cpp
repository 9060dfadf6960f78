// The movie decoder: for each container the test movies come in, the frame handed out for
// a media time is the frame whose span holds that time (its number read back from the
// pixels), going forward, back and far ahead, the same every time; the end comes after
// the last frame's span; what does not decode fails to open; the pixels of a frame are
// those decodebin ! videoconvert gives, whichever way the caller's rows run.
#include <gst/app/gstappsink.h>
#include <gst/app/gstappsrc.h>
#include <gst/gst.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "platform/com/ccomptr.h"
#include "platform/media/decoder.h"
#include "platform/media/moviedecoder.h"
#include "platform/media/streambytes.h"
#include "platform/storage/memstream.h"
#include "tests/platform/media/media_fixture.h"

namespace test_platform_media_movie {

using zvmedia::MovieDecoder;
using zvtest::MovieKind;

constexpr int kFrames = 40;

struct Shown {
    int number;
    MovieDecoder::Result result;
};

bool OpenBytes(MovieDecoder& d, const std::vector<uint8_t>& bytes)
{
    IStream* s = SHCreateMemStream(bytes.data(), static_cast<UINT>(bytes.size()));
    const bool ok = d.Open(s);
    s->Release();
    return ok;
}

Shown At(MovieDecoder& d, uint64_t ms, std::vector<uint8_t>& bits)
{
    const int stride = zvtest::kMovieWidth * 4;
    const MovieDecoder::Result r = d.FrameAt(ms, bits.data(), stride);
    return {zvtest::ReadFrameNumber(bits.data(), stride, 0, 0, zvtest::kMovieWidth, zvtest::kMovieHeight), r};
}

struct Format {
    MovieKind kind;
    bool sound;
};

void PrintTo(const Format& f, std::ostream* os) { *os << static_cast<int>(f.kind) << (f.sound ? " with sound" : ""); }

class MovieFormats : public ::testing::TestWithParam<Format> {};

TEST_P(MovieFormats, FrameOfEachTimeForwardBackAndAhead)
{
    const std::vector<uint8_t> bytes = zvtest::MakeMovie(GetParam().kind, kFrames, GetParam().sound);
    ASSERT_FALSE(bytes.empty());
    std::vector<std::vector<uint8_t>> runs;
    for (int run = 0; run < 2; ++run) {
        MovieDecoder d;
        ASSERT_TRUE(OpenBytes(d, bytes));
        EXPECT_TRUE(d.HasVideo());
        EXPECT_EQ(d.HasAudio(), GetParam().sound);
        EXPECT_EQ(d.Width(), zvtest::kMovieWidth);
        EXPECT_EQ(d.Height(), zvtest::kMovieHeight);
        EXPECT_NEAR(static_cast<double>(d.DurationMs()), kFrames * zvtest::kMovieFrameMs, 41.0);
        std::vector<uint8_t> bits(zvtest::kMovieWidth * zvtest::kMovieHeight * 4);
        std::vector<uint8_t> all;
        // Forward frame by frame and between frames, far ahead, back.
        const uint64_t times[] = {0, 30, 39, 40, 60, 80, 900, 1200, 100, 0, 1000, 1519, 1599};
        for (uint64_t ms : times) {
            const Shown s = At(d, ms, bits);
            EXPECT_EQ(s.number, static_cast<int>(ms / zvtest::kMovieFrameMs)) << ms;
            EXPECT_EQ(s.result, MovieDecoder::Result::Frame) << ms;
            all.insert(all.end(), bits.begin(), bits.end());
        }
        const Shown last = At(d, 1600, bits);
        EXPECT_EQ(last.number, kFrames - 1);
        EXPECT_EQ(last.result, MovieDecoder::Result::End);
        runs.push_back(all);
    }
    EXPECT_TRUE(runs[0] == runs[1]);
}

INSTANTIATE_TEST_SUITE_P(Containers, MovieFormats,
                         ::testing::Values(Format{MovieKind::Avi, false}, Format{MovieKind::Wmv, false},
                                           Format{MovieKind::Mov, false}, Format{MovieKind::Wmv, true},
                                           Format{MovieKind::Mpeg1, false}, Format{MovieKind::Mpeg1, true}));

// Each frame of the movie in B G R x (rows of width * 4 bytes) as a bare decodebin !
// videoconvert pipeline gives it, in order: read from a file, or pushed for an MPEG program
// stream as the decoder pushes it.
std::vector<std::vector<uint8_t>> VideoconvertFrames(const std::vector<uint8_t>& bytes, bool pushed, int width,
                                                     int height)
{
    zvtest::TempDir dir;
    const std::string path = dir.path() + u8"/影片";
    if (!pushed && !zvtest::WriteFile(path, bytes)) return {};
    const std::string source =
        pushed ? std::string("appsrc name=src format=bytes") : "filesrc location=\"" + path + "\"";
    const std::string line =
        source + " ! decodebin ! videoconvert ! video/x-raw,format=BGRx ! appsink name=sink sync=false";
    GstElement* pipe = gst_parse_launch(line.c_str(), nullptr);
    if (!pipe) return {};
    if (pushed) {
        GstElement* src = gst_bin_get_by_name(GST_BIN(pipe), "src");
        gst_app_src_set_size(GST_APP_SRC(src), static_cast<gint64>(bytes.size()));
        gst_app_src_push_buffer(GST_APP_SRC(src), gst_buffer_new_memdup(bytes.data(), bytes.size()));
        gst_app_src_end_of_stream(GST_APP_SRC(src));
        gst_object_unref(src);
    }
    GstElement* sink = gst_bin_get_by_name(GST_BIN(pipe), "sink");
    GstBus* bus = gst_element_get_bus(pipe);
    gst_element_set_state(pipe, GST_STATE_PLAYING);
    std::vector<std::vector<uint8_t>> frames;
    const size_t size = static_cast<size_t>(width) * height * 4;
    for (int waits = 0; waits < 60 && !gst_app_sink_is_eos(GST_APP_SINK(sink));) {
        GstSample* sample = gst_app_sink_try_pull_sample(GST_APP_SINK(sink), GST_SECOND);
        if (!sample) {
            if (GstMessage* m = gst_bus_pop_filtered(bus, GST_MESSAGE_ERROR)) {
                gst_message_unref(m);
                break;
            }
            ++waits;
            continue;
        }
        GstMapInfo map;
        if (gst_buffer_map(gst_sample_get_buffer(sample), &map, GST_MAP_READ)) {
            if (map.size == size) frames.emplace_back(map.data, map.data + size);
            gst_buffer_unmap(gst_sample_get_buffer(sample), &map);
        }
        gst_sample_unref(sample);
    }
    gst_element_set_state(pipe, GST_STATE_NULL);
    gst_object_unref(bus);
    gst_object_unref(sink);
    gst_object_unref(pipe);
    return frames;
}

// Colours with sharp edges, at a height that is no multiple of 16, into rows with room
// after them, top row first and bottom row first: every byte of each frame is the one
// videoconvert gives, and nothing beside the rows is written.
TEST(MovieDecoder, FramesHaveThePixelsOfVideoconvert)
{
    constexpr int kWidth = 80, kHeight = 44, kFrames = 12;
    constexpr int kRow = kWidth * 4, kPitch = kRow + 12;
    const uint64_t times[] = {0, 39, 40, 130, 470, 80, 0, 200};
    for (MovieKind kind : {MovieKind::Avi, MovieKind::Wmv, MovieKind::Mov, MovieKind::Mpeg1}) {
        SCOPED_TRACE(static_cast<int>(kind));
        const std::vector<uint8_t> bytes =
            zvtest::MakeMovie(kind, kFrames, false, kWidth, kHeight, zvtest::MoviePicture::Colours);
        ASSERT_FALSE(bytes.empty());
        const std::vector<std::vector<uint8_t>> expected =
            VideoconvertFrames(bytes, kind == MovieKind::Mpeg1, kWidth, kHeight);
        ASSERT_EQ(expected.size(), static_cast<size_t>(kFrames));
        ASSERT_NE(expected[0], expected[1]);
        for (bool bottomUp : {false, true}) {
            SCOPED_TRACE(bottomUp ? "bottom up" : "top down");
            MovieDecoder d;
            ASSERT_TRUE(OpenBytes(d, bytes));
            ASSERT_EQ(d.Width(), kWidth);
            ASSERT_EQ(d.Height(), kHeight);
            std::vector<uint8_t> surface(static_cast<size_t>(kPitch) * kHeight, 0xA5);
            uint8_t* top = bottomUp ? surface.data() + static_cast<size_t>(kHeight - 1) * kPitch : surface.data();
            for (uint64_t ms : times) {
                SCOPED_TRACE(ms);
                EXPECT_EQ(d.FrameAt(ms, top, bottomUp ? -kPitch : kPitch), MovieDecoder::Result::Frame);
                const std::vector<uint8_t>& frame = expected[ms / zvtest::kMovieFrameMs];
                int rowsDiffering = 0;
                bool besideRows = true;
                for (int y = 0; y < kHeight; ++y) {
                    const uint8_t* row = top + static_cast<ptrdiff_t>(y) * (bottomUp ? -kPitch : kPitch);
                    rowsDiffering += !std::equal(row, row + kRow, frame.begin() + static_cast<ptrdiff_t>(y) * kRow);
                    besideRows =
                        besideRows && std::all_of(row + kRow, row + kPitch, [](uint8_t b) { return b == 0xA5; });
                }
                EXPECT_EQ(rowsDiffering, 0);
                EXPECT_TRUE(besideRows);
            }
        }
    }
}

// A movie whose picture becomes smaller halfway: the smaller frames go to the top left of
// the caller's rows unscaled, as videoconvert gives them, the rest black (x 255, as
// videoconvert writes it); nothing beside the rows is written.
TEST(MovieDecoder, ASmallerPictureGoesToTheTopLeft)
{
    constexpr int kWidth = 64, kHeight = 48, kSmallWidth = 32, kSmallHeight = 24, kFrames = 6;
    constexpr int kRow = kWidth * 4, kPitch = kRow + 8, kSmallRow = kSmallWidth * 4;
    std::vector<uint8_t> bytes =
        zvtest::MakeMovie(MovieKind::Mpeg1Video, kFrames, false, kWidth, kHeight, zvtest::MoviePicture::Colours);
    const std::vector<uint8_t> smaller = zvtest::MakeMovie(MovieKind::Mpeg1Video, kFrames, false, kSmallWidth,
                                                           kSmallHeight, zvtest::MoviePicture::Colours);
    ASSERT_FALSE(bytes.empty());
    ASSERT_FALSE(smaller.empty());
    bytes.insert(bytes.end(), smaller.begin(), smaller.end());
    const std::vector<std::vector<uint8_t>> large = VideoconvertFrames(bytes, true, kWidth, kHeight);
    const std::vector<std::vector<uint8_t>> small = VideoconvertFrames(bytes, true, kSmallWidth, kSmallHeight);
    ASSERT_EQ(large.size(), static_cast<size_t>(kFrames));
    ASSERT_EQ(small.size(), static_cast<size_t>(kFrames));
    MovieDecoder d;
    ASSERT_TRUE(OpenBytes(d, bytes));
    ASSERT_EQ(d.Width(), kWidth);
    std::vector<uint8_t> surface(static_cast<size_t>(kPitch) * kHeight, 0xA5);
    const auto black = [](const uint8_t* from, const uint8_t* to) {
        for (const uint8_t* p = from; p < to; p += 4)
            if (p[0] != 0 || p[1] != 0 || p[2] != 0 || p[3] != 255) return false;
        return true;
    };
    for (int n = 0; n < 2 * kFrames; ++n) {
        SCOPED_TRACE(n);
        d.FrameAt(static_cast<uint64_t>(n) * zvtest::kMovieFrameMs, surface.data(), kPitch);
        int rowsDiffering = 0;
        bool besideRows = true;
        for (int y = 0; y < kHeight; ++y) {
            const uint8_t* row = surface.data() + static_cast<size_t>(y) * kPitch;
            if (n < kFrames)
                rowsDiffering += !std::equal(row, row + kRow, large[n].begin() + y * kRow);
            else if (y < kSmallHeight)
                rowsDiffering += !std::equal(row, row + kSmallRow, small[n - kFrames].begin() + y * kSmallRow) ||
                                 !black(row + kSmallRow, row + kRow);
            else
                rowsDiffering += !black(row, row + kRow);
            besideRows = besideRows && std::all_of(row + kRow, row + kPitch, [](uint8_t b) { return b == 0xA5; });
        }
        EXPECT_EQ(rowsDiffering, 0);
        EXPECT_TRUE(besideRows);
    }
}

TEST(MovieDecoder, SoundTrackIsSeenAndLeftEncoded)
{
    const std::vector<uint8_t> bytes = zvtest::MakeMovie(MovieKind::Avi, 10, true);
    ASSERT_FALSE(bytes.empty());
    MovieDecoder d;
    ASSERT_TRUE(OpenBytes(d, bytes));
    EXPECT_TRUE(d.HasVideo());
    EXPECT_TRUE(d.HasAudio());
}

// A downloaded stream's bytes are shared, never copied, and keep their charge while
// anything holds them; a longer one than asked for gives none.
TEST(StreamBytes, ADownloadedStreamsBytesAreSharedWithTheirCharge)
{
    const std::vector<uint8_t> bytes = zvtest::MakeMovie(MovieKind::Avi, 10, true);
    auto charge = std::make_shared<int>(1);
    std::weak_ptr<int> held = charge;
    CComPtr<IStream> stream;
    stream.Attach(CreateMemStreamOnBytes(std::vector<uint8_t>(bytes), std::move(charge)));
    ASSERT_TRUE(stream);
    EXPECT_FALSE(zvmedia::StreamBytes(stream, 100));
    std::shared_ptr<const std::vector<uint8_t>> shared = zvmedia::StreamBytes(stream, 1 << 20);
    ASSERT_TRUE(shared);
    EXPECT_EQ(*shared, bytes);
    EXPECT_EQ(zvmedia::StreamBytes(stream, 1 << 20)->data(), shared->data());
    ULONG written = 0;
    EXPECT_EQ(stream->Write("x", 1, &written), STG_E_ACCESSDENIED);  // shared bytes stay as they are
    stream.Release();
    EXPECT_FALSE(held.expired());
    shared.reset();
    EXPECT_TRUE(held.expired());
}

TEST(MovieDecoder, WhatDoesNotDecodeFailsToOpen)
{
    const std::vector<std::vector<uint8_t>> inputs = {
        std::vector<uint8_t>(5000, 0x5A),
        {'R', 'I', 'F', 'F', 1, 0, 0, 0, 'A', 'V', 'I', ' ', 'L', 'I', 'S', 'T'},
    };
    const uint32_t limit = zvmedia::StallLimitMs();
    zvmedia::SetStallLimitMs(1000);
    for (const auto& bytes : inputs) {
        MovieDecoder d;
        EXPECT_FALSE(OpenBytes(d, bytes));
        EXPECT_FALSE(d.HasVideo());
        std::vector<uint8_t> bits(16);
        EXPECT_EQ(d.FrameAt(0, bits.data(), 4), MovieDecoder::Result::End);
    }
    // A decoder that never answers: opening gives up at the stall limit.
    ASSERT_TRUE(zvtest::RegisterStallingDecoder());
    zvmedia::SetStallLimitMs(200);
    MovieDecoder stalled;
    EXPECT_FALSE(OpenBytes(stalled, zvtest::StallingBytes()));
    EXPECT_FALSE(stalled.HasAudio());
    zvmedia::SetStallLimitMs(limit);
    MovieDecoder none;
    EXPECT_FALSE(none.Open(nullptr));
}

}  // namespace test_platform_media_movie
