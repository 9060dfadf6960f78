// A voice's position, ends and repeats follow the replaceable clock, whatever GStreamer's
// threads are doing; the output thread feeds its fake sink exactly the samples of the time
// that has passed, pauses left out.
#include <gtest/gtest.h>

#include "platform/media/voice.h"

#include <memory>

#include "platform/media/audioout.h"
#include "platform/picture/plbudget.h"
#include "platform/win/clock.h"
#include "tests/platform/media/media_fixture.h"

namespace test_platform_media_voice {

using zvmedia::Voice;
using zvtest::SoundKind;

uint64_t FramesOf(uint64_t ms) { return ms * 44100 / 1000; }

struct VoiceTest : ::testing::Test {
    zvclock::ScopedManualClock clock{5000};
    static const std::vector<uint8_t>& Wav(uint32_t ms)
    {
        static std::vector<uint8_t> w500 = zvtest::MakeSound(SoundKind::Wav, 500);
        static std::vector<uint8_t> w1000 = zvtest::MakeSound(SoundKind::Wav, 1000);
        return ms == 500 ? w500 : w1000;
    }
};

TEST_F(VoiceTest, PlaysHoldsAndEndsByTheClock)
{
    Voice voice(Wav(1000));
    ASSERT_TRUE(voice.Prepare());
    EXPECT_EQ(voice.DurationMs(), 1000u);
    EXPECT_EQ(voice.PositionMs(), 0u);
    EXPECT_FALSE(voice.IsPlaying());
    ASSERT_TRUE(voice.Start(0, 1));
    clock.Advance(400);
    EXPECT_EQ(voice.PositionMs(), 400u);
    voice.Hold();
    clock.Advance(5000);
    EXPECT_EQ(voice.PositionMs(), 400u);
    EXPECT_FALSE(voice.IsPlaying());
    voice.Run();
    clock.Advance(599);
    EXPECT_EQ(voice.PositionMs(), 999u);
    EXPECT_FALSE(voice.HasEnded());
    clock.Advance(1);
    EXPECT_TRUE(voice.HasEnded());
    EXPECT_EQ(voice.CompletedPlays(), 1u);
    EXPECT_EQ(voice.PositionMs(), 1000u);
    voice.Run();  // ended: stays so
    EXPECT_FALSE(voice.IsPlaying());
    ASSERT_TRUE(zvmedia::SyncOutput());
    EXPECT_EQ(voice.DeliveredFrames(), FramesOf(1000));
}

TEST_F(VoiceTest, RepeatsSeeksAndEndlessPlays)
{
    Voice voice(Wav(500));
    ASSERT_TRUE(voice.Prepare());
    ASSERT_TRUE(voice.Start(200, 3));  // 300 ms, then twice 500 ms
    clock.Advance(350);
    EXPECT_EQ(voice.CompletedPlays(), 1u);
    EXPECT_EQ(voice.PositionMs(), 50u);
    clock.Advance(950);
    EXPECT_TRUE(voice.HasEnded());
    EXPECT_EQ(voice.CompletedPlays(), 3u);
    ASSERT_TRUE(zvmedia::SyncOutput());
    EXPECT_EQ(voice.DeliveredFrames(), FramesOf(1300));

    EXPECT_FALSE(voice.Seek(501));
    ASSERT_TRUE(voice.Seek(100));  // ended: the seek holds there
    clock.Advance(100);
    EXPECT_EQ(voice.PositionMs(), 100u);
    EXPECT_FALSE(voice.Start(900, 1));

    ASSERT_TRUE(voice.Start(0, Voice::kEndless));
    for (int i = 0; i < 40; ++i) clock.Advance(125);
    EXPECT_EQ(voice.CompletedPlays(), 10u);
    EXPECT_EQ(voice.PositionMs(), 0u);
    EXPECT_TRUE(voice.IsPlaying());
    ASSERT_TRUE(zvmedia::SyncOutput());
    EXPECT_EQ(voice.DeliveredFrames(), FramesOf(1300) + FramesOf(5000));
}

// The sinks of several voices at once, paused and run at odd moments, each receive what
// their own time says; the samples are the sound's own, scaled by the gain.
TEST_F(VoiceTest, SinksReceiveTheSamplesOfTheClocksTime)
{
    std::vector<std::unique_ptr<Voice>> voices;
    for (int i = 0; i < 4; ++i) {
        voices.push_back(std::make_unique<Voice>(Wav(i % 2 ? 500 : 1000)));
        ASSERT_TRUE(voices.back()->Prepare());
        voices.back()->Start(0, i == 3 ? Voice::kEndless : 1);
    }
    uint64_t ran[4] = {};
    bool running[4] = {true, true, true, true};
    for (int step = 1; step <= 60; ++step) {
        const uint64_t ms = 3 + step % 17;
        clock.Advance(ms);
        for (int i = 0; i < 4; ++i) {
            if (running[i]) ran[i] += ms;
            if ((step + i) % 7 == 0) {
                voices[i]->Hold();
                running[i] = false;
            }
            if ((step + i) % 11 == 0) {
                voices[i]->Run();
                running[i] = true;
            }
        }
        if (step % 9 == 0) {
            ASSERT_TRUE(zvmedia::SyncOutput());
        }
    }
    ASSERT_TRUE(zvmedia::SyncOutput());
    for (int i = 0; i < 4; ++i) {
        const uint64_t length = i % 2 ? 500 : 1000;
        EXPECT_EQ(voices[i]->DeliveredFrames(), FramesOf(i == 3 ? ran[i] : std::min(ran[i], length))) << i;
    }
}

TEST_F(VoiceTest, GainIsKeptClampedAndApplied)
{
    Voice voice(Wav(500));
    voice.SetGain(0.5);
    ASSERT_TRUE(voice.Prepare());
    EXPECT_DOUBLE_EQ(voice.Gain(), 0.5);
    voice.SetGain(-1);
    EXPECT_DOUBLE_EQ(voice.Gain(), 0.0);
    voice.SetGain(99);
    EXPECT_DOUBLE_EQ(voice.Gain(), 10.0);

    zvmedia::Pcm pcm;
    pcm.samples = {1000, -1000, 30000, -30000};
    zvmedia::Timeline t(44100);
    t.SetLength(2);
    t.Start(0, 0, 1);
    int16_t out[4];
    zvmedia::RenderFrames(pcm, t, 0.5, 0, 2, out);
    EXPECT_EQ(out[0], 500);
    EXPECT_EQ(out[1], -500);
    zvmedia::RenderFrames(pcm, t, 2.0, 0, 2, out);
    EXPECT_EQ(out[2], 32767);
    EXPECT_EQ(out[3], -32768);
}

TEST_F(VoiceTest, BytesThatAreNoSoundPlayNothing)
{
    Voice voice(std::vector<uint8_t>(4000, 0x5A));
    EXPECT_FALSE(voice.Prepare());
    EXPECT_FALSE(voice.Start(0, 1));
    voice.Run();
    EXPECT_FALSE(voice.Seek(0));
    EXPECT_FALSE(voice.IsPlaying());
    EXPECT_FALSE(voice.HasEnded());
    EXPECT_EQ(voice.PositionMs(), 0u);
}

// The work's budget for the voices made while it lives.
struct ScopedWorkBudget {
    std::shared_ptr<PLPictureBudget> budget;
    explicit ScopedWorkBudget(long long bytes) : budget(std::make_shared<PLPictureBudget>(bytes))
    {
        PLPictureBudget::SetCurrent(budget);
    }
    ~ScopedWorkBudget() { PLPictureBudget::SetCurrent(nullptr); }
};

// A sound longer than a voice decodes whole plays as a stream: the work's budget holds a
// small window of it, and the sink receives the sound's own samples wherever the clock,
// seeks and repeats put it. A sound whose samples do not fit in the budget does not play.
TEST_F(VoiceTest, ALongSoundPlaysAsAStreamWithinTheWorksBudget)
{
    constexpr uint64_t kMs = 70000;  // 12 MB of samples
    const std::vector<uint8_t> wav = zvtest::MakeSound(SoundKind::Wav, kMs);
    zvmedia::Pcm whole;
    ASSERT_TRUE(zvmedia::DecodeSound(wav.data(), wav.size(), whole));
    ASSERT_EQ(whole.Frames(), FramesOf(kMs));
    constexpr long long kBudget = 8 << 20;
    ScopedWorkBudget work(kBudget);
    zvmedia::RecordReceivedSamples(true);
    Voice voice(wav);
    zvmedia::RecordReceivedSamples(false);
    ASSERT_TRUE(voice.Prepare());
    EXPECT_EQ(voice.DurationMs(), kMs);
    EXPECT_EQ(work.budget->Left(), kBudget);  // nothing decoded is kept before it plays

    std::vector<int16_t> expected;
    long long leastLeft = kBudget;
    auto play = [&](uint64_t fromMs, uint64_t ms) {
        for (uint64_t at = fromMs; at < fromMs + ms; at += 25) {
            clock.Advance(25);
            ASSERT_TRUE(zvmedia::SyncOutput());
            leastLeft = std::min(leastLeft, work.budget->Left());
            const uint64_t from = FramesOf(at % kMs), to = FramesOf((at + 25 - 1) % kMs + 1);
            expected.insert(expected.end(), whole.samples.begin() + from * 2, whole.samples.begin() + to * 2);
        }
    };
    ASSERT_TRUE(voice.Start(50000, 2));
    play(50000, 300);
    ASSERT_TRUE(voice.Seek(1000));  // back: decoded again from the start
    play(1000, 200);
    ASSERT_TRUE(voice.Seek(kMs - 100));  // over the end into the second play
    play(kMs - 100, 200);
    EXPECT_EQ(voice.CompletedPlays(), 1u);
    EXPECT_EQ(voice.PositionMs(), 100u);
    const std::vector<int16_t> received = voice.Received();
    ASSERT_EQ(received.size(), expected.size());
    EXPECT_TRUE(received == expected);
    EXPECT_LT(leastLeft, kBudget);
    EXPECT_GT(leastLeft, kBudget - (1 << 20));

    ScopedWorkBudget small(1 << 20);
    Voice tooLong(zvtest::MakeSound(SoundKind::Wav, 10000));  // 1.7 MB of samples
    EXPECT_FALSE(tooLong.Prepare());
    EXPECT_FALSE(tooLong.Start(0, 1));
    EXPECT_EQ(small.budget->Left(), 1 << 20);
}

// Only what plays is decoded: a long wave's length comes from its header, so preparing it
// decodes none of it, in a budget far smaller than a voice's whole-sound head.
TEST_F(VoiceTest, ALongSoundIsNotDecodedBeforeItPlays)
{
    constexpr uint64_t kMs = 70000;
    const std::vector<uint8_t> wav = zvtest::MakeSound(SoundKind::Wav, kMs);
    constexpr long long kBudget = 1 << 20;  // a sixth of 30 s of samples
    ScopedWorkBudget work(kBudget);
    Voice voice(wav);
    ASSERT_TRUE(voice.Prepare());
    EXPECT_EQ(voice.DurationMs(), kMs);
    EXPECT_EQ(work.budget->Left(), kBudget);
    ASSERT_TRUE(voice.Start(20000, 1));
    clock.Advance(25);
    ASSERT_TRUE(zvmedia::SyncOutput());
    EXPECT_EQ(voice.PositionMs(), 20025u);
    EXPECT_LT(work.budget->Left(), kBudget);
}

}  // namespace test_platform_media_voice
