// The movie decoder: for each container the test movies come in, the frame handed out for
// a media time is the frame whose span holds that time (its number read back from the
// pixels), going forward, back and far ahead, the same every time; the end comes after
// the last frame's span; what does not decode fails to open.
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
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
