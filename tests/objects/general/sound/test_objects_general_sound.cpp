// The sound object: data and XML keys, the MP3 stream's wave header, and the play model
// playing WAV and MP3 files headless on the manual media clock (play, pause, stop, loop,
// volume, selection, the DirectShow fallback, damaged files).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "docmodel/ObjTypeRegistry.h"
#include "objects/general/sound/DSAudio.h"
#include "objects/general/sound/Mp3StreamStrm.h"
#include "objects/general/sound/ZVDPlayMSound.h"
#include "objects/general/sound/ZVDSound.h"
#include "docmodel/MaterialMoniker.h"
#include "platform/com/ccomptr.h"
#include "platform/media/mediaclock.h"
#include "platform/storage/memstream.h"
#include "platform/ui/messagebox.h"
#include "tests/platform/media/media_fixture.h"
#include "tests/player/playmobject_fixture.h"

using pmtest::ScopedLink;
using pmtest::TestCtrl;

namespace {

constexpr uint32_t kWait = 5000;  // bound on the media threads, never media time

// Files written to a folder of their own; paths resolve into it.
struct SoundTest : ::testing::Test {
    zvclock::ScopedManualClock clock{1000};
    zvmedia::ScopedManualClock media;
    TestCtrl ctrl;
    ScopedLink link;
    tagPlayMCtrlLink saved = PlayMCtrlLink();
    static std::string& Dir()
    {
        static std::string dir;
        return dir;
    }

    void SetUp() override
    {
        char pattern[] = "/tmp/zvsoundXXXXXX";
        Dir() = mkdtemp(pattern);
        PlayMCtrlLink().ResolvePath = [](CZVOCXPlayerCtrl*, CString& path) -> BOOL {
            path = CString(Dir().c_str()) + "/" + path;
            return 1;
        };
        Write("a.wav", zvtest::MakeWav(500));
        Write("b.wav", zvtest::MakeWav(300));
        Write("bad.wav", {'R', 'I', 'F', 'F', 1, 0, 0, 0, 'W', 'A', 'V', 'E', 'j', 'u', 'n', 'k'});
        Write("noise.ogg", std::vector<uint8_t>(3000, 0x5A));
    }
    void TearDown() override
    {
        PlayMCtrlLink().ResolvePath = saved.ResolvePath;
        std::system(("rm -rf " + Dir()).c_str());
    }
    static void Write(const char* name, const std::vector<uint8_t>& bytes)
    {
        FILE* f = std::fopen((Dir() + "/" + name).c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    CZVDPlayMSound* Make(std::vector<const char*> files, UINT loop = 1, int defaultMt = 0)
    {
        auto* data = new CZVDSound;
        for (const char* f : files) data->MaterialSource.Add(f);
        data->Loop = loop;
        data->DefaultMtNum = defaultMt;
        data->InitActive = 1;
        auto* m = static_cast<CZVDPlayMSound*>(data->CreatePlayModel());
        models.emplace_back(m);
        return m;
    }
    static BOOL Call(CZVDPlayMSound* m, const char* name, double arg = 0)
    {
        void* args[1] = {&arg};
        return m->ExecuteMethod(name, args);
    }
    std::vector<std::unique_ptr<CZVDPlayMSound>> models;
    static long Master(CZVDPlayMSound* m)
    {
        int32_t v = 1;
        m->m_pPerformance->GetGlobalParam(GUID_PerfMasterVolume, &v, sizeof(v));
        return v;
    }
    static MUSIC_TIME Seek(CZVDPlayMSound* m)
    {
        CComPtr<IDirectMusicSegmentState> state;
        MUSIC_TIME at = -1;
        if (SUCCEEDED(m->m_pPerformance->GetSegmentState(&state, 0))) state->GetSeek(&at);
        return at;
    }
};

TEST(SoundData, DefaultsKeysAndTables)
{
    CZVDSound s;
    EXPECT_EQ(s.name, CString("声音"));
    EXPECT_EQ(s.Loop, 1u);
    EXPECT_EQ(s.SimpleEventEnableMask, 0u);
    EXPECT_EQ(s.GetSupportedEvents(), 0x830u);
    ZVDActionRow* rows = nullptr;
    int count = 0;
    ASSERT_TRUE(s.GetActionTable(&rows, &count));
    ASSERT_EQ(count, 9);
    EXPECT_STREQ(rows[6].Name, "PlayAt");
    EXPECT_STREQ(rows[8].Caption, "相对音量设置,参数为[-10,10]");
    std::free(rows);
    ZVDPropertyRow* props = nullptr;
    ASSERT_TRUE(s.GetPropertyTable(&props, &count));
    EXPECT_EQ(count, 0);
    std::free(props);
    EXPECT_GE(ZVDRegisterSoundTypes(), 0);
}

// The frame headers of the edge cases, with an ID3v2 block before and an ID3v1 tag after.
TEST(Mp3Stream, HeaderFromTheFirstFrame)
{
    struct Case {
        uint8_t frame[4];
        uint16_t channels;
        uint32_t rate, bytesPerSecond;
        uint16_t block;
    } cases[] = {
        {{0xFF, 0xFB, 0x90, 0x64}, 2, 44100, 16000, 417},
        {{0xFF, 0xF3, 0x90, 0xC4}, 1, 22050, 10000, 522},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> file = {'I', 'D', '3', 3, 0, 0, 0, 0, 0, 5, 1, 2, 3, 4, 5, 0x00};
        file.insert(file.end(), c.frame, c.frame + 4);
        file.resize(file.size() + 5000, 0x11);
        std::vector<uint8_t> tag(128, 0);
        std::memcpy(tag.data(), "TAG", 3);
        file.insert(file.end(), tag.begin(), tag.end());
        IStream* source = SHCreateMemStream(file.data(), static_cast<UINT>(file.size()));
        auto* s = new CMp3StreamStrm;
        EXPECT_EQ(s->Attach(source), 0);
        source->Release();
        ASSERT_EQ(s->m_headerLength, 70u);
        EXPECT_EQ(s->m_dataStart, 16u);  // the stray byte after the ID3 block is skipped
        const uint8_t* h = s->m_header;
        auto u16 = [&](int at) { return static_cast<uint32_t>(h[at] | h[at + 1] << 8); };
        auto u32 = [&](int at) { return u16(at) | u16(at + 2) << 16; };
        const uint32_t length = static_cast<uint32_t>(file.size()) - 15 - 128;
        EXPECT_EQ(std::memcmp(h, "RIFF", 4), 0);
        EXPECT_EQ(u32(4), length + 62);
        EXPECT_EQ(u16(20), 0x55u);
        EXPECT_EQ(u16(22), c.channels);
        EXPECT_EQ(u32(24), c.rate);
        EXPECT_EQ(u32(28), c.bytesPerSecond);
        EXPECT_EQ(u16(44), c.block);
        EXPECT_EQ(u16(48), 1393u);
        EXPECT_EQ(u32(66), length);
        // A read across the header's end.
        std::vector<uint8_t> out(4096);
        ULONG got = 0;
        ASSERT_EQ(s->Read(out.data(), 4096, &got), S_OK);
        EXPECT_EQ(got, 4096u);
        EXPECT_EQ(std::memcmp(out.data(), h, 70), 0);
        EXPECT_EQ(std::memcmp(out.data() + 70, file.data() + 16, 4026), 0);
        // Seek to the end and Stat agree.
        ULARGE_INTEGER pos{};
        LARGE_INTEGER zero{};
        s->Seek(zero, STREAM_SEEK_END, &pos);
        STATSTG st{};
        s->Stat(&st, 1);
        EXPECT_EQ(pos.QuadPart, 70u + file.size());
        EXPECT_EQ(st.cbSize.QuadPart, 70u + file.size());
        EXPECT_EQ(s->Stat(&st, 0), E_INVALIDARG);
        EXPECT_EQ(s->Seek(zero, 7, nullptr), E_INVALIDARG);
        s->Release();
    }
}

TEST(Mp3Stream, NoFrameHeaderLeavesTheHeaderEmpty)
{
    for (std::vector<uint8_t> file : {std::vector<uint8_t>(300, 0x00), std::vector<uint8_t>{'I', 'D', '3', 3, 0, 0, 0x7F, 0x7F, 0x7F, 0x7F},
                                      std::vector<uint8_t>{0xFF, 0xFF, 0xF0, 0x00, 0, 0}}) {
        IStream* source = SHCreateMemStream(file.data(), static_cast<UINT>(file.size()));
        auto* s = new CMp3StreamStrm;
        s->Attach(source);
        source->Release();
        EXPECT_EQ(s->m_headerLength, 0u);
        s->Release();
    }
}

TEST_F(SoundTest, PlaysPausesResumesAndStopsAWave)
{
    CZVDPlayMSound* m = Make({"a.wav", "b.wav"});
    ASSERT_TRUE(m->Init(&ctrl));
    EXPECT_EQ(m->m_nVolume, 10);
    m->ObjEnter();
    EXPECT_EQ(m->m_nEffectState, ZVD_EFFECT_SHOWN);
    EXPECT_EQ(m->m_nCurrent, 0);
    EXPECT_EQ(m->m_nPlayState, 0);
    ASSERT_TRUE(m->m_pSegment);
    EXPECT_FALSE(m->m_pDSAudio);
    media.Advance(250);
    EXPECT_NEAR(Seek(m), 384, 2);  // 250 ms of music time
    EXPECT_TRUE(Call(m, "Pause"));
    EXPECT_EQ(m->m_nPlayState, 1);
    EXPECT_NEAR(m->m_mtResume, 384, 2);
    media.Advance(5000);
    EXPECT_TRUE(Call(m, "Pause"));  // goes on from where it stood
    EXPECT_EQ(m->m_nPlayState, 0);
    media.Advance(100);
    EXPECT_NEAR(Seek(m), 537, 2);
    EXPECT_TRUE(Call(m, "Stop"));
    EXPECT_EQ(m->m_nPlayState, 2);
    EXPECT_TRUE(Call(m, "PlayAt", 2));
    EXPECT_EQ(m->m_nCurrent, 1);
    EXPECT_TRUE(Call(m, "PlayAt", 9));  // beyond the list: nothing
    EXPECT_EQ(m->m_nCurrent, 1);
    EXPECT_TRUE(Call(m, "PlayAt", -3));  // the first
    EXPECT_EQ(m->m_nCurrent, 0);
    EXPECT_FALSE(Call(m, "Rewind"));
    m->Stop();  // waits its second on the manual clock, so not at all
    EXPECT_EQ(m->m_nCurrent, -1);
    EXPECT_EQ(m->m_nEffectState, ZVD_EFFECT_GONE);
    EXPECT_FALSE(m->HitTest(0, 0));
    EXPECT_TRUE(m->Tick(0) & ZVD_DRAW_HIDDEN);
}

TEST_F(SoundTest, LoopsAndVolumeLevels)
{
    CZVDPlayMSound* m = Make({"b.wav"}, 0);
    ASSERT_TRUE(m->Init(&ctrl));
    m->ObjEnter();
    EXPECT_EQ(m->m_dwRepeat, 0xFFFFFFFFu);
    DWORD repeats = 0;
    m->m_pSegment->GetRepeats(&repeats);
    EXPECT_EQ(repeats, DMUS_SEG_REPEAT_INFINITE);
    media.Advance(1000);  // three ends and still playing
    media.Advance(10);
    EXPECT_GE(Seek(m), 0);
    EXPECT_TRUE(Call(m, "SetRelVolume", -15));
    EXPECT_EQ(m->m_nVolume, 0);
    EXPECT_EQ(Master(m), -6000);
    EXPECT_TRUE(Call(m, "SetAbsVolume", 12.7));
    EXPECT_EQ(m->m_nVolume, 10);
    EXPECT_EQ(Master(m), 0);
    EXPECT_TRUE(Call(m, "SetAbsVolume", 3.9));
    EXPECT_EQ(Master(m), -1400);

    CZVDPlayMSound* three = Make({"b.wav"}, 3, 7);  // default beyond the list: the first
    ASSERT_TRUE(three->Init(&ctrl));
    three->ObjEnter();
    EXPECT_EQ(three->m_nCurrent, 0);
    three->m_pSegment->GetRepeats(&repeats);
    EXPECT_EQ(repeats, 2u);
}

TEST_F(SoundTest, PlayBeforeEnterEntersAndAPausedClockIgnoresStopAndPlayAt)
{
    CZVDPlayMSound* m = Make({"a.wav", "b.wav"});
    m->m_pData->InitActive = 0;
    ASSERT_TRUE(m->Init(&ctrl));
    m->ObjEnter();  // inactive: nothing
    EXPECT_EQ(m->m_nCurrent, -1);
    EXPECT_EQ(m->Resume(), -1);
    EXPECT_TRUE(Call(m, "Play"));
    EXPECT_TRUE(m->m_bVisible);
    EXPECT_EQ(m->m_nEffectState, ZVD_EFFECT_ENTERING);
    m->ObjEnter();
    EXPECT_EQ(m->m_nCurrent, 0);
    EXPECT_TRUE(Call(m, "Pause"));
    EXPECT_EQ(m->m_nClockState, ZVD_CLOCK_PAUSED);
    EXPECT_TRUE(Call(m, "Stop"));
    EXPECT_EQ(m->m_nPlayState, 1);
    EXPECT_TRUE(Call(m, "PlayAt", 2));
    EXPECT_EQ(m->m_nCurrent, 0);
    m->ObjExit();
    EXPECT_FALSE(m->m_bVisible);
    EXPECT_EQ(m->m_nCurrent, -1);
}

TEST_F(SoundTest, WhatDirectMusicRefusesGoesToTheDirectShowPlayer)
{
    CZVDPlayMSound* m = Make({"noise.ogg", "bad.wav", "missing.wav", "a.wav"});
    ASSERT_TRUE(m->Init(&ctrl));
    m->ObjEnter();
    // Not a sound DirectMusic takes: the DirectShow player opens it and stays silent.
    EXPECT_FALSE(m->m_pSegment);
    ASSERT_TRUE(m->m_pDSAudio);
    EXPECT_EQ(m->m_nCurrent, 0);
    Call(m, "SetAbsVolume", 1);
    long v = 0;
    m->m_pDSAudio->m_pAudio->get_Volume(&v);
    EXPECT_EQ(v, -3000);
    Call(m, "SetAbsVolume", 0);
    m->m_pDSAudio->m_pAudio->get_Volume(&v);
    EXPECT_EQ(v, -10000);
    EXPECT_TRUE(Call(m, "PlayAt", 2));
    EXPECT_EQ(m->m_nCurrent, 1);
    EXPECT_TRUE(Call(m, "PlayAt", 4));  // a wave again: DirectMusic, the player goes
    EXPECT_TRUE(m->m_pSegment);
    EXPECT_FALSE(m->m_pDSAudio);
    EXPECT_TRUE(zvui::TakeMessageBoxLog().empty());

    CZVDPlayMSound* none = Make({});
    EXPECT_FALSE(none->Init(&ctrl));
}

TEST_F(SoundTest, DirectShowPlayerPlaysPausesAndEnds)
{
    CDSAudio player;
    player.SetVolume(5);  // no graph yet: nothing
    IMoniker* moniker = CreateMaterialMoniker((Dir() + "/a.wav").c_str());
    ASSERT_TRUE(moniker);
    EXPECT_EQ(player.Open(moniker, FALSE), 0);
    CComPtr<IMediaEvent> events;
    player.m_pGraph->QueryInterface(IID_IMediaEvent, reinterpret_cast<void**>(&events));
    player.Run();
    media.Advance(200);
    LONGLONG at = 0;
    player.m_pSeeking->GetCurrentPosition(&at);
    EXPECT_NEAR(static_cast<double>(at), 2000000.0, 10000.0);
    player.TogglePause();
    EXPECT_EQ(player.m_nPlayState, 1);
    media.Advance(1000);
    long code = 0;
    EXPECT_EQ(events->GetEvent(&code, nullptr, nullptr, 0), E_ABORT);
    player.TogglePause();
    media.Advance(400);
    ASSERT_EQ(events->GetEvent(&code, nullptr, nullptr, kWait), S_OK);
    EXPECT_EQ(code, EC_COMPLETE);
    player.Stop();
    player.m_pSeeking->GetCurrentPosition(&at);
    EXPECT_EQ(at, 0);
    // A second open replaces the source; the renderer is reused.
    EXPECT_EQ(player.Open(CreateMaterialMoniker((Dir() + "/b.wav").c_str()), FALSE), 0);
    CComPtr<IEnumFilters> filters;
    player.m_pGraph->EnumFilters(&filters);
    IBaseFilter* f[4] = {};
    ULONG n = 0;
    filters->Next(4, f, &n);
    EXPECT_EQ(n, 2u);
    for (ULONG i = 0; i < n; ++i) f[i]->Release();
}

TEST_F(SoundTest, PlaysAnMp3ThroughTheWaveHeader)
{
    std::vector<uint8_t> mp3 = zvtest::MakeMp3(400);
    if (mp3.empty()) GTEST_SKIP() << "no MP3 encoder (GStreamer lamemp3enc) installed";
    Write("c.MP3", mp3);
    CZVDPlayMSound* m = Make({"c.MP3"});
    ASSERT_TRUE(m->Init(&ctrl));
    m->ObjEnter();
    ASSERT_TRUE(m->m_pSegment);  // DirectMusic took the presented wave
    media.Advance(200);
    EXPECT_NEAR(Seek(m), 307, 3);
}

TEST_F(SoundTest, PageLoadsTheType)
{
    ZVDRegisterSoundTypes();
    for (const char* type : {"Zaventa.Sound", "zaventa.mp3"}) {
        CZVDObjData* d = CreateObjectByStamp(type);
        ASSERT_TRUE(d) << type;
        EXPECT_TRUE(dynamic_cast<CZVDSound*>(d));
        delete d;
    }
}

}  // namespace
