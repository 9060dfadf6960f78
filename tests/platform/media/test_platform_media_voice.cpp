// A voice plays a sound from memory on the manual media clock: positions follow the clock,
// ends are counted, plays repeat, and bytes that are no sound fail cleanly.
#include "platform/media/voice.h"

#include <gtest/gtest.h>

#include "platform/media/mediaclock.h"
#include "tests/platform/media/media_fixture.h"

using zvmedia::Voice;

namespace {

constexpr uint32_t kWait = 5000;  // bound on the pipeline's threads, not media time

TEST(Voice, PreparesPlaysAndEndsOnTheManualClock)
{
    zvmedia::ScopedManualClock clock;
    Voice voice(zvtest::MakeWav(1000));
    ASSERT_TRUE(voice.Prepare());
    EXPECT_EQ(voice.DurationMs(), 1000u);
    EXPECT_EQ(voice.PositionMs(), 0u);
    voice.Play();
    EXPECT_TRUE(voice.IsPlaying());
    clock.Advance(400);
    EXPECT_NEAR(static_cast<double>(voice.PositionMs()), 400.0, 1.0);
    EXPECT_EQ(voice.CompletedPlays(), 0u);
    clock.Advance(700);
    EXPECT_TRUE(voice.WaitForCompletedPlays(1, kWait));
    EXPECT_TRUE(voice.HasEnded());
    EXPECT_FALSE(voice.IsPlaying());
    EXPECT_EQ(voice.PositionMs(), 1000u);
}

TEST(Voice, PauseHoldsThePositionWhileTheClockMoves)
{
    zvmedia::ScopedManualClock clock;
    Voice voice(zvtest::MakeWav(1000));
    ASSERT_TRUE(voice.Prepare());
    voice.Play();
    clock.Advance(300);
    voice.Pause();
    const uint64_t at = voice.PositionMs();
    EXPECT_NEAR(static_cast<double>(at), 300.0, 1.0);
    clock.Advance(2000);
    EXPECT_EQ(voice.PositionMs(), at);
    EXPECT_EQ(voice.CompletedPlays(), 0u);
    voice.Play();
    clock.Advance(800);
    EXPECT_TRUE(voice.WaitForCompletedPlays(1, kWait));
}

TEST(Voice, RepeatsFromTheStartPoint)
{
    zvmedia::ScopedManualClock clock;
    Voice voice(zvtest::MakeWav(500));
    ASSERT_TRUE(voice.Prepare());
    voice.SetPlays(3);
    voice.Play();
    for (uint32_t i = 1; i <= 3; ++i) {
        clock.Advance(600);
        ASSERT_TRUE(voice.WaitForCompletedPlays(i, kWait)) << i;
    }
    EXPECT_TRUE(voice.HasEnded());
    // The seek is a start point: a new play starts there.
    ASSERT_TRUE(voice.Seek(200, true));
    voice.SetPlays(1);
    voice.Play();
    clock.Advance(100);
    EXPECT_NEAR(static_cast<double>(voice.PositionMs()), 300.0, 1.0);
    EXPECT_FALSE(voice.Seek(900, true));
}

TEST(Voice, EndlessPlaysNeverEnd)
{
    zvmedia::ScopedManualClock clock;
    Voice voice(zvtest::MakeWav(200));
    ASSERT_TRUE(voice.Prepare());
    voice.SetPlays(Voice::kEndless);
    voice.Play();
    for (uint32_t i = 1; i <= 5; ++i) {
        clock.Advance(250);
        ASSERT_TRUE(voice.WaitForCompletedPlays(i, kWait)) << i;
    }
    EXPECT_FALSE(voice.HasEnded());
    EXPECT_TRUE(voice.IsPlaying());
}

TEST(Voice, GainIsKeptAndClamped)
{
    Voice voice(zvtest::MakeWav(100));
    voice.SetGain(0.5);
    ASSERT_TRUE(voice.Prepare());
    EXPECT_DOUBLE_EQ(voice.Gain(), 0.5);
    voice.SetGain(-1);
    EXPECT_DOUBLE_EQ(voice.Gain(), 0.0);
}

TEST(Voice, BytesThatAreNoSoundFailCleanly)
{
    std::vector<uint8_t> wav = zvtest::MakeWav(300);
    std::vector<uint8_t> cut(wav.begin(), wav.begin() + 20);       // header broken off
    std::vector<uint8_t> noise(4000);
    for (size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<uint8_t>(i * 7919 >> 3);
    for (const auto& bytes : {cut, noise, std::vector<uint8_t>()}) {
        Voice voice(bytes);
        EXPECT_FALSE(voice.Prepare());
        voice.Play();  // harmless
        EXPECT_FALSE(voice.IsPlaying());
        EXPECT_EQ(voice.PositionMs(), 0u);
    }
}

TEST(Voice, PlaysAnMp3)
{
    std::vector<uint8_t> mp3 = zvtest::MakeMp3(500);
    if (mp3.empty()) GTEST_SKIP() << "no MP3 encoder (GStreamer lamemp3enc) installed";
    zvmedia::ScopedManualClock clock;
    Voice voice(mp3);
    ASSERT_TRUE(voice.Prepare());
    voice.Play();
    clock.Advance(250);
    EXPECT_NEAR(static_cast<double>(voice.PositionMs()), 250.0, 1.0);
    clock.Advance(1000);
    EXPECT_TRUE(voice.WaitForCompletedPlays(1, kWait));
}

}  // namespace
