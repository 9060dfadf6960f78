// DirectMusic over voices: the loader takes wave and MIDI data only, a performance plays
// one primary segment with its repeats from its start point, its segment state and time
// follow the clock, and the master volume becomes the voice's gain.
#include <gtest/gtest.h>

#include "platform/media/dmusic.h"

#include "platform/com/ccomptr.h"
#include "platform/storage/memstream.h"
#include "platform/win/clock.h"
#include "tests/platform/media/media_fixture.h"

namespace test_platform_media_dmusic {

using zvtest::SoundKind;

// Plays DirectMusic segments against a manual clock, so positions and times come out as exact
// numbers instead of depending on real playback. SetUp creates the loader and the performance and
// initialises audio before a test body runs. Load then wraps bytes in a memory stream and asks the
// loader for a segment, which must be downloaded to the performance before it plays. Seek reads
// the position back through the segment state, in music ticks; at the rate these tests expect, 768
// ticks are 500 ms.
struct DirectMusic : ::testing::Test {
    zvclock::ScopedManualClock clock{100};
    CComPtr<IDirectMusicLoader8> loader;
    CComPtr<IDirectMusicPerformance8> performance;

    void SetUp() override
    {
        zvmedia::RegisterMediaClasses();
        ASSERT_EQ(CoCreateInstance(CLSID_DirectMusicLoader, nullptr, CLSCTX_INPROC_SERVER, IID_IDirectMusicLoader8,
                                   reinterpret_cast<void**>(&loader)),
                  S_OK);
        ASSERT_EQ(CoCreateInstance(CLSID_DirectMusicPerformance, nullptr, CLSCTX_INPROC_SERVER,
                                   IID_IDirectMusicPerformance8, reinterpret_cast<void**>(&performance)),
                  S_OK);
        ASSERT_EQ(performance->InitAudio(nullptr, nullptr, nullptr, DMUS_APATH_SHARED_STEREOPLUSREVERB, 64,
                                         DMUS_AUDIOF_ALL, nullptr),
                  S_OK);
    }
    HRESULT Load(const std::vector<uint8_t>& bytes, IDirectMusicSegment8** segment)
    {
        CComPtr<IStream> stream;
        // Attach takes over the reference SHCreateMemStream returns, so the stream is released
        // once, when this function ends.
        stream.Attach(SHCreateMemStream(bytes.data(), static_cast<UINT>(bytes.size())));
        DMUS_OBJECTDESC desc{};
        desc.dwSize = sizeof(desc);
        desc.dwValidData = DMUS_OBJ_CLASS | DMUS_OBJ_STREAM;
        desc.guidClass = CLSID_DirectMusicSegment;
        desc.pStream = stream;
        return loader->GetObject(&desc, IID_IDirectMusicSegment8, reinterpret_cast<void**>(segment));
    }
    MUSIC_TIME Seek()
    {
        CComPtr<IDirectMusicSegmentState> state;
        // The -1 survives when there is no segment state to ask, so a failed lookup cannot pass
        // for position 0.
        MUSIC_TIME at = -1;
        if (SUCCEEDED(performance->GetSegmentState(&state, 0))) state->GetSeek(&at);
        return at;
    }
};

TEST_F(DirectMusic, LoaderTakesWaveAndMidiOnly)
{
    CComPtr<IDirectMusicSegment8> segment;
    for (SoundKind kind : {SoundKind::Mp3, SoundKind::Wma}) {
        EXPECT_EQ(Load(zvtest::MakeSound(kind, 200), &segment), DMUS_E_UNSUPPORTED_STREAM);
        // A refused load must leave the pointer null; the same variable is passed to the next
        // load.
        EXPECT_FALSE(segment);
    }
    EXPECT_EQ(Load(std::vector<uint8_t>(100, 7), &segment), DMUS_E_UNSUPPORTED_STREAM);
    ASSERT_EQ(Load(zvtest::MakeMidi(300), &segment), S_OK);
    EXPECT_EQ(segment->Download(performance), S_OK);
    MUSIC_TIME length = 0;
    segment->GetLength(&length);
    EXPECT_GE(length, 600 * DMUS_TICKS_PER_SECOND / 1000);
}

TEST_F(DirectMusic, PerformancePlaysRepeatsStopsAndSetsTheVolume)
{
    CComPtr<IDirectMusicSegment8> segment;
    ASSERT_EQ(Load(zvtest::MakeSound(SoundKind::Wav, 500), &segment), S_OK);
    // Everything else about the call is valid here; only the missing download makes it fail, and
    // the same call succeeds further down.
    EXPECT_EQ(performance->PlaySegmentEx(segment, nullptr, nullptr, 0, 0, nullptr, nullptr, nullptr),
              DMUS_E_NOT_DOWNLOADED_TO_PORT);
    ASSERT_EQ(segment->Download(performance), S_OK);
    EXPECT_EQ(segment->SetStartPoint(768), DMUS_E_OUT_OF_RANGE);  // beyond 500 ms
    ASSERT_EQ(segment->SetStartPoint(384), S_OK);                 // 250 ms
    segment->SetRepeats(1);
    ASSERT_EQ(performance->PlaySegmentEx(segment, nullptr, nullptr, 0, 0, nullptr, nullptr, nullptr), S_OK);
    clock.Advance(500);  // 250 ms to the end, then 250 ms of the repeat
    // The repeat starts from the beginning of the sound, not from the start point: 250 ms into it
    // is 384 ticks. Had it resumed at the start point, the position would be at the end by now.
    EXPECT_EQ(Seek(), 384);
    REFERENCE_TIME rt = 0;
    MUSIC_TIME mt = 0;
    performance->GetTime(&rt, &mt);
    // Reference time is in units of 100 ns and counts the 500 ms advanced, without the clock's
    // initial 100.
    EXPECT_EQ(rt, 500 * 10000);
    EXPECT_EQ(mt, 768);
    performance->StopEx(segment, 0, 0);
    clock.Advance(1000);
    // The segment state can still be fetched after the stop, and its position no longer follows
    // the clock.
    EXPECT_EQ(Seek(), 384);

    for (int32_t level : {-30000, -6000, 0}) {
        ASSERT_EQ(performance->SetGlobalParam(GUID_PerfMasterVolume, &level, sizeof(level)), S_OK);
        int32_t back = 1;
        performance->GetGlobalParam(GUID_PerfMasterVolume, &back, sizeof(back));
        // Levels are hundredths of a decibel with a floor of -20000, so -30000 reads back as
        // -20000 while -6000 and 0 come back unchanged.
        EXPECT_EQ(back, level < -20000 ? -20000 : level);
    }
    // -100 dB must be exact silence; the plain formula would still give 0.00001. The next line
    // follows the formula: 10^(-600/2000) is about 0.501.
    EXPECT_DOUBLE_EQ(zvmedia::GainOfMillibels(-10000), 0.0);
    EXPECT_NEAR(zvmedia::GainOfMillibels(-600), 0.501, 0.001);
    EXPECT_EQ(performance->SetGlobalParam(GUID_DirectMusicAllTypes, nullptr, 0), E_INVALIDARG);
}

}  // namespace test_platform_media_dmusic
