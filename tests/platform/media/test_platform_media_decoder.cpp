// Sounds decode ahead into 44100 Hz stereo PCM from every format the materials use, and
// whatever is no sound fails within a bound, never hanging, with no load left pending.
#include <gtest/gtest.h>

#include "platform/media/decoder.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

#include "platform/picture/plbudget.h"
#include "platform/win/pendingload.h"
#include "tests/platform/media/media_fixture.h"

namespace test_platform_media_decoder {

using zvtest::SoundKind;

double Rms(const zvmedia::Pcm& pcm)
{
    double sum = 0;
    for (int16_t s : pcm.samples) sum += static_cast<double>(s) * s;
    return pcm.samples.empty() ? 0 : std::sqrt(sum / static_cast<double>(pcm.samples.size()));
}

// The samples of a stream decoded through decodebin, read from a PcmStream.
std::vector<int16_t> Streamed(const std::vector<uint8_t>& bytes, uint64_t frames)
{
    zvmedia::PcmStream stream(std::make_shared<const std::vector<uint8_t>>(bytes), frames, nullptr);
    std::vector<int16_t> streamed;
    uint64_t run = 0;
    while (const int16_t* at = stream.Read(streamed.size() / zvmedia::kPcmChannels, 4096, &run))
        streamed.insert(streamed.end(), at, at + run * zvmedia::kPcmChannels);
    return streamed;
}

TEST(Decoder, DecodesEveryMaterialFormat)
{
    struct Case {
        SoundKind kind;
        const char* name;
        uint32_t ms;
        double slackMs;  // encoders pad (MP3, WMA); MIDI ends with the last note's release
    } cases[] = {
        {SoundKind::Wav, "WAV", 700, 0},
        {SoundKind::Mp3, "MP3", 700, 80},
        {SoundKind::Wma, "WMA", 700, 120},
        {SoundKind::Midi, "MIDI", 700, 400},
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> bytes = zvtest::MakeSound(c.kind, c.ms);
        ASSERT_FALSE(bytes.empty()) << c.name << ": encoder missing";
        zvmedia::Pcm pcm;
        ASSERT_TRUE(zvmedia::DecodeSound(bytes.data(), bytes.size(), pcm)) << c.name;
        const double ms = static_cast<double>(pcm.Frames()) * 1000.0 / zvmedia::kPcmRate;
        EXPECT_GE(ms, c.ms - 1.0) << c.name;
        EXPECT_LE(ms, c.ms + c.slackMs) << c.name;
        EXPECT_GT(Rms(pcm), 300.0) << c.name << ": silent";
    }
    EXPECT_EQ(zvclock::PendingLoads(), 0u);
}

TEST(Decoder, WhatIsNoSoundFailsCleanly)
{
    const std::vector<uint8_t> wav = zvtest::MakeSound(SoundKind::Wav, 300);
    const std::vector<uint8_t> mp3 = zvtest::MakeSound(SoundKind::Mp3, 300);
    ASSERT_FALSE(wav.empty());
    ASSERT_FALSE(mp3.empty());
    std::vector<uint8_t> noise(6000);
    for (size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<uint8_t>((i * 7919) >> 3);
    std::vector<uint8_t> badFormat = wav;  // a format chunk that names no codec
    badFormat[20] = 0x34;
    badFormat[21] = 0x12;
    std::vector<uint8_t> midiCut = zvtest::MakeMidi(500);
    midiCut.resize(midiCut.size() - 12);
    const std::vector<uint8_t> cases[] = {
        {},
        std::vector<uint8_t>(wav.begin(), wav.begin() + 20),  // header broken off
        noise,
        badFormat,
        std::vector<uint8_t>(mp3.begin(), mp3.begin() + 3),
        {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0},
    };
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i) {
        zvmedia::Pcm pcm;
        EXPECT_FALSE(zvmedia::DecodeSound(cases[i].data(), cases[i].size(), pcm)) << i;
        EXPECT_EQ(pcm.Frames(), 0u) << i;
    }
    // Bytes after a MIDI file's last track (a library item's trailer) are not read.
    std::vector<uint8_t> trailed = zvtest::MakeMidi(300);
    trailed.insert(trailed.end(), 28, 0x07);
    zvmedia::Pcm midi;
    EXPECT_TRUE(zvmedia::DecodeSound(trailed.data(), trailed.size(), midi));
    // Damaged but partly there: what decodes plays, nothing hangs.
    for (const std::vector<uint8_t>& cut : {std::vector<uint8_t>(mp3.begin(), mp3.begin() + mp3.size() / 2), midiCut}) {
        zvmedia::Pcm pcm;
        zvmedia::DecodeSound(cut.data(), cut.size(), pcm);
    }
    EXPECT_EQ(zvclock::PendingLoads(), 0u);
}

// MPEG audio goes straight to its decoder: the samples are those decodebin gives (a stream
// still decodes through it), with an ID3 tag before the frames or not; bytes that only
// start as an MPEG frame header does are still decoded for what they are.
TEST(Decoder, MpegAudioStraightToItsDecoderGivesDecodebinsSamples)
{
    const std::vector<uint8_t> mp3 = zvtest::MakeSound(SoundKind::Mp3, 1500);
    ASSERT_FALSE(mp3.empty());
    std::vector<uint8_t> tagged = {'I', 'D', '3', 3, 0, 0, 0, 0, 0, 20};
    tagged.resize(tagged.size() + 20, 0);
    tagged.insert(tagged.end(), mp3.begin(), mp3.end());
    for (const std::vector<uint8_t>* bytes : {&mp3, static_cast<const std::vector<uint8_t>*>(&tagged)}) {
        zvmedia::Pcm whole;
        ASSERT_TRUE(zvmedia::DecodeSound(bytes->data(), bytes->size(), whole));
        EXPECT_TRUE(Streamed(*bytes, whole.Frames()) == whole.samples) << (bytes == &mp3 ? "plain" : "tagged");
    }
    // A WAV file whose first bytes were overwritten by an MPEG frame header: no MPEG audio,
    // and decodebin finds no sound in it either.
    std::vector<uint8_t> posing = zvtest::MakeSound(SoundKind::Wav, 300);
    const uint8_t header[] = {0xFF, 0xFB, 0x90, 0x64};
    std::memcpy(posing.data(), header, sizeof(header));
    zvmedia::Pcm pcm;
    EXPECT_FALSE(zvmedia::DecodeSound(posing.data(), posing.size(), pcm));
    EXPECT_EQ(pcm.Frames(), 0u);
    EXPECT_EQ(zvclock::PendingLoads(), 0u);
}

// MPEG audio of every rate and channels, and streams whose frames change format part way
// (one made of two files): whole and cut, the samples are those decodebin gives, whether
// the first frame is in the player's format (its samples taken as mpg123 gives them) or not.
TEST(Decoder, MpegAudioOfAnyFormatGivesDecodebinsSamples)
{
    struct Part {
        int rate, channels;
    };
    struct Case {
        const char* name;
        std::vector<Part> parts;
    } cases[] = {
        {"44100 Hz stereo", {{44100, 2}}},
        {"44100 Hz mono", {{44100, 1}}},
        {"48000 Hz stereo", {{48000, 2}}},
        {"32000 Hz stereo", {{32000, 2}}},
        {"22050 Hz mono", {{22050, 1}}},
        {"11025 Hz mono", {{11025, 1}}},
        {"44100 Hz stereo, then 22050 Hz mono", {{44100, 2}, {22050, 1}}},
        {"44100 Hz stereo, then mono", {{44100, 2}, {44100, 1}}},
        {"22050 Hz mono, then 44100 Hz stereo", {{22050, 1}, {44100, 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bytes;
        for (const Part& p : c.parts) {
            const std::vector<uint8_t> part = zvtest::MakeSound(SoundKind::Mp3, 600, p.rate, p.channels);
            ASSERT_FALSE(part.empty());
            bytes.insert(bytes.end(), part.begin(), part.end());
        }
        zvmedia::Pcm whole;
        ASSERT_TRUE(zvmedia::DecodeSound(bytes.data(), bytes.size(), whole));
        // Every part, with its encoder's padding (a frame at a low rate is long).
        const double seconds = static_cast<double>(whole.Frames()) / zvmedia::kPcmRate;
        EXPECT_GE(seconds, 0.6 * c.parts.size() - 0.01);
        EXPECT_LE(seconds, 0.8 * c.parts.size());
        EXPECT_GT(Rms(whole), 300.0);
        EXPECT_TRUE(Streamed(bytes, whole.Frames()) == whole.samples);
        // Cut within the first part and within the last.
        for (const uint64_t frames : {uint64_t{5000}, whole.Frames() - 3000}) {
            zvmedia::Pcm cut;
            ASSERT_TRUE(zvmedia::DecodeSound(bytes.data(), bytes.size(), cut, frames));
            ASSERT_EQ(cut.Frames(), frames);
            EXPECT_TRUE(std::equal(cut.samples.begin(), cut.samples.end(), whole.samples.begin())) << frames;
        }
    }
    EXPECT_EQ(zvclock::PendingLoads(), 0u);
}

// A decoded sound holds in the work's budget just what its samples take (and at most a 32nd
// more), whatever pieces they came in and whether its length is known from the start (a
// wave file) or only as it is decoded (an MP3 stream), also when its decoding starts over
// (an MP3 stream whose frames change format part way); one that does not fit fails and
// holds nothing.
TEST(Decoder, ASoundHoldsItsSamplesInTheBudget)
{
    // Three seconds: several of the pieces the samples are gathered in.
    std::vector<uint8_t> changing = zvtest::MakeSound(SoundKind::Mp3, 1500);
    const std::vector<uint8_t> mono = zvtest::MakeSound(SoundKind::Mp3, 1500, 22050, 1);
    changing.insert(changing.end(), mono.begin(), mono.end());
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
    } sounds[] = {
        {"WAV", zvtest::MakeSound(SoundKind::Wav, 3000)},
        {"MP3", zvtest::MakeSound(SoundKind::Mp3, 3000)},
        {"MP3 changing format", changing},
    };
    for (const auto& sound : sounds) {
        SCOPED_TRACE(sound.name);
        const std::vector<uint8_t>& bytes = sound.bytes;
        ASSERT_FALSE(bytes.empty() || mono.empty());
        zvmedia::Pcm free;
        ASSERT_TRUE(zvmedia::DecodeSound(bytes.data(), bytes.size(), free));
        const long long need = static_cast<long long>(free.samples.size() * sizeof(int16_t));
        struct Case {
            const char* what;
            long long budget;
            bool fits;
        } cases[] = {
            {"room to spare", 64LL << 20, true},
            {"room for the samples alone", need, true},
            {"a sample short", need - 2, false},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            auto budget = std::make_shared<PLPictureBudget>(c.budget);
            {
                zvmedia::Pcm pcm;
                pcm.share.Reset(budget);
                EXPECT_EQ(c.fits, zvmedia::DecodeSound(bytes.data(), bytes.size(), pcm));
                if (c.fits) {
                    EXPECT_EQ(free.samples, pcm.samples);
                    EXPECT_EQ(static_cast<long long>(pcm.samples.capacity() * sizeof(int16_t)), pcm.share.Held());
                    EXPECT_LE(pcm.share.Held(), need + need / 32);
                } else {
                    EXPECT_TRUE(pcm.samples.empty());
                    EXPECT_EQ(0, pcm.share.Held());
                }
                EXPECT_EQ(c.budget - pcm.share.Held(), budget->Left());
            }
            EXPECT_EQ(c.budget, budget->Left());
        }
    }
}

// A stream cut short of the length its header tells: the room made for that length goes
// once its samples are all there.
TEST(Decoder, ASoundCutShortHoldsJustItsSamples)
{
    std::vector<uint8_t> bytes = zvtest::MakeSound(SoundKind::Wav, 3000);
    ASSERT_FALSE(bytes.empty());
    bytes.resize(bytes.size() / 3);
    auto budget = std::make_shared<PLPictureBudget>(64LL << 20);
    zvmedia::Pcm pcm;
    pcm.share.Reset(budget);
    ASSERT_TRUE(zvmedia::DecodeSound(bytes.data(), bytes.size(), pcm));
    EXPECT_LT(pcm.Frames(), zvmedia::kPcmRate * 3 / 2);
    EXPECT_EQ(static_cast<long long>(pcm.samples.capacity() * sizeof(int16_t)), pcm.share.Held());
    EXPECT_LE(pcm.samples.capacity(), pcm.samples.size() + pcm.samples.size() / 32);
}

// A decoder that takes the bytes and never answers: the decode gives up after the stall
// limit with no sound and no load left pending.
TEST(Decoder, AStalledPipelineEndsAtTheStallLimit)
{
    ASSERT_TRUE(zvtest::RegisterStallingDecoder());
    const std::vector<uint8_t> bytes = zvtest::StallingBytes();
    const uint32_t limit = zvmedia::StallLimitMs();
    zvmedia::SetStallLimitMs(200);
    const auto start = std::chrono::steady_clock::now();
    zvmedia::Pcm pcm;
    EXPECT_FALSE(zvmedia::DecodeSound(bytes.data(), bytes.size(), pcm));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200));
    zvmedia::SetStallLimitMs(limit);
    EXPECT_EQ(pcm.Frames(), 0u);
    EXPECT_EQ(zvclock::PendingLoads(), 0u);
}

}  // namespace test_platform_media_decoder
