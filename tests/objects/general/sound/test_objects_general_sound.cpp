// The sound object: data and action rows, the MP3 stream's wave header, and the play model
// playing test tones headless on the manual clock: one material at a time, repeats, pause
// where it stood, volume levels, and the DirectShow player taking what the loader refuses.
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "docmodel/MaterialMoniker.h"
#include "docmodel/ObjTypeRegistry.h"
#include "objects/general/sound/DSAudio.h"
#include "objects/general/sound/Mp3StreamStrm.h"
#include "objects/general/sound/ZVDPlayMSound.h"
#include "objects/general/sound/ZVDSound.h"
#include "platform/com/ccomptr.h"
#include "platform/media/audioout.h"
#include "platform/media/dmusic.h"
#include "platform/media/voice.h"
#include "platform/storage/memstream.h"
#include "platform/text/codepage.h"
#include "platform/ui/clockdriver.h"
#include "platform/ui/messagebox.h"
#include "tests/platform/media/media_fixture.h"
#include "tests/platform/net/http_test_server.h"
#include "tests/player/pages_fixture.h"
#include "tests/player/playmobject_fixture.h"
#include "tests/platform/net/net_test_util.h"

namespace test_objects_general_sound {

using pmtest::ScopedLink;
using pmtest::TestCtrl;
using zvtest::SoundKind;

// Music time of milliseconds (1536 ticks a second), to the nearest tick.
MUSIC_TIME Mt(uint64_t ms) { return static_cast<MUSIC_TIME>((ms * 1536 + 500) / 1000); }

// Materials written to a folder of their own; the object names them in GBK (as literals
// here are), the disk in UTF-8, and paths resolve into the folder.
struct SoundTest : ::testing::Test {
    zvclock::ScopedManualClock clock{1000};
    TestCtrl ctrl;
    ScopedLink link;
    static zvtest::TempDir*& Dir()
    {
        static zvtest::TempDir* dir = nullptr;
        return dir;
    }
    std::vector<std::unique_ptr<CZVDPlayMSound>> models;

    static void SetUpTestSuite()
    {
        Dir() = new zvtest::TempDir;
        Write("a.wav", zvtest::MakeSound(SoundKind::Wav, 500));
        Write("乐曲.wav", zvtest::MakeSound(SoundKind::Wav, 300));
        Write("c.MP3", zvtest::MakeSound(SoundKind::Mp3, 400));
        Write("d.mp3.wav", zvtest::MakeSound(SoundKind::Mp3, 400));
        Write("e.wma", zvtest::MakeSound(SoundKind::Wma, 600));
        Write("f.mid", zvtest::MakeMidi(250));
        Write("bad.wav", {'R', 'I', 'F', 'F', 1, 0, 0, 0, 'W', 'A', 'V', 'E', 'j', 'u', 'n', 'k'});
        Write("noise.ogg", std::vector<uint8_t>(3000, 0x5A));
    }
    static void TearDownTestSuite()
    {
        delete Dir();
        Dir() = nullptr;
    }
    void SetUp() override
    {
        PlayMCtrlLink().ResolvePath = [](CZVOCXPlayerCtrl*, CString& path) -> BOOL {
            path = CString(Dir()->path().c_str()) + "/" + path;
            return 1;
        };
    }
    static void Write(const char* name, const std::vector<uint8_t>& bytes)
    {
        ASSERT_FALSE(bytes.empty()) << name;
        ASSERT_TRUE(zvtest::WriteFile(Dir()->path() + "/" + text::GbkToUtf8(name), bytes));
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
    // A material opens once it has arrived: each call waits for what it fetched.
    static BOOL Call(CZVDPlayMSound* m, const char* name, double arg = 0)
    {
        void* args[1] = {&arg};
        const BOOL handled = m->ExecuteMethod(name, args);
        EXPECT_TRUE(zvui::SettleLoads(10000));
        return handled;
    }
    static void Enter(CZVDPlayMSound* m)
    {
        m->ObjEnter();
        EXPECT_TRUE(zvui::SettleLoads(10000));
    }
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
    static LONGLONG ShowPosition(CZVDPlayMSound* m)
    {
        LONGLONG at = -1;
        m->m_pDSAudio->m_pSeeking->GetCurrentPosition(&at);
        return at;
    }
};

TEST(SoundData, DefaultsTablesAndTypeNames)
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
    EXPECT_EQ(rows[6].ArgCount, 1);
    EXPECT_STREQ(rows[8].Caption, "相对音量设置,参数为[-10,10]");
    std::free(rows);
    ZVDPropertyRow* props = nullptr;
    ASSERT_TRUE(s.GetPropertyTable(&props, &count));
    EXPECT_EQ(count, 0);
    std::free(props);
    ZVDRegisterSoundTypes();
    for (const char* type : {"Zaventa.Sound", "zaventa.mp3"}) {
        std::unique_ptr<CZVDObjData> d(CreateObjectByStamp(type));
        EXPECT_TRUE(dynamic_cast<CZVDSound*>(d.get())) << type;
    }
}

// The edge cases' frame headers, with an ID3v2 block before and an ID3v1 tag after.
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
        const uint32_t length = static_cast<uint32_t>(file.size()) - 15 - 128;  // from the ID3 end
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
        IStream* clone = nullptr;
        ASSERT_EQ(s->Clone(&clone), S_OK);
        EXPECT_EQ(clone, s);
        clone->Release();
        s->Release();
    }
}

TEST(Mp3Stream, NoFrameHeaderLeavesTheHeaderEmpty)
{
    const std::vector<uint8_t> files[] = {
        std::vector<uint8_t>(300, 0x00),
        {'I', 'D', '3', 3, 0, 0, 0x7F, 0x7F, 0x7F, 0x7F},  // the block claims more than is there
        {0xFF, 0xFF, 0xF0, 0x00, 0, 0},                    // bitrate index 15
        {0xFF, 0xF9, 0x90, 0x00, 0, 0},                    // layer bits 0
    };
    for (const std::vector<uint8_t>& file : files) {
        IStream* source = SHCreateMemStream(file.data(), static_cast<UINT>(file.size()));
        auto* s = new CMp3StreamStrm;
        s->Attach(source);
        source->Release();
        EXPECT_EQ(s->m_headerLength, 0u);
        s->Release();
    }
}

TEST_F(SoundTest, PlaysPausesWhereItStoodAndStops)
{
    CZVDPlayMSound* m = Make({"a.wav", "乐曲.wav"});
    ASSERT_TRUE(m->Init(&ctrl));
    EXPECT_EQ(m->m_nVolume, 10);
    Enter(m);
    EXPECT_EQ(m->m_nEffectState, ZVD_EFFECT_SHOWN);
    EXPECT_EQ(m->m_nCurrent, 0);
    EXPECT_EQ(m->m_nPlayState, 0);
    ASSERT_TRUE(m->m_pSegment);
    EXPECT_FALSE(m->m_pDSAudio);
    clock.Advance(333);
    EXPECT_EQ(Seek(m), Mt(333));
    EXPECT_TRUE(Call(m, "Pause"));
    EXPECT_EQ(m->m_nPlayState, 1);
    EXPECT_EQ(m->m_mtResume, Mt(333));
    clock.Advance(5000);
    EXPECT_TRUE(Call(m, "Pause"));  // goes on from where it stood, to the millisecond
    EXPECT_EQ(m->m_nPlayState, 0);
    clock.Advance(100);
    EXPECT_EQ(Seek(m), Mt(433));
    EXPECT_TRUE(zvui::TakeMessageBoxLog().empty());
    EXPECT_TRUE(Call(m, "Stop"));
    EXPECT_EQ(m->m_nPlayState, 2);
    clock.Advance(100);
    EXPECT_EQ(Seek(m), Mt(433));

    // One material at a time: the Chinese-named second replaces the first.
    EXPECT_TRUE(Call(m, "PlayAt", 2));
    EXPECT_EQ(m->m_nCurrent, 1);
    MUSIC_TIME length = 0;
    m->m_pSegment->GetLength(&length);
    EXPECT_EQ(length, Mt(300));
    EXPECT_TRUE(Call(m, "PlayAt", 9));  // beyond the list: nothing
    EXPECT_EQ(m->m_nCurrent, 1);
    clock.Advance(120);
    IDirectMusicSegment8* loaded = m->m_pSegment;
    EXPECT_TRUE(Call(m, "PlayAt", 2));  // the loaded one again: from its start, not reloaded
    EXPECT_EQ(m->m_pSegment, loaded);
    EXPECT_EQ(Seek(m), 0);
    EXPECT_TRUE(Call(m, "PlayAt", -3));  // the first
    EXPECT_EQ(m->m_nCurrent, 0);
    EXPECT_FALSE(Call(m, "Rewind"));
    m->Stop();  // its second's wait passes at once on the manual clock
    EXPECT_EQ(m->m_nCurrent, -1);
    EXPECT_EQ(m->m_nEffectState, ZVD_EFFECT_GONE);
    EXPECT_FALSE(m->HitTest(0, 0));
    EXPECT_TRUE(m->Tick(0) & ZVD_DRAW_HIDDEN);
    EXPECT_EQ(m->UpdateFrame(0, 0, nullptr), 1);
}

TEST_F(SoundTest, RepeatsAsLoopSaysAndVolumeLevels)
{
    CZVDPlayMSound* three = Make({"乐曲.wav"}, 3, 7);  // default beyond the list: the first
    ASSERT_TRUE(three->Init(&ctrl));
    Enter(three);
    EXPECT_EQ(three->m_nCurrent, 0);
    DWORD repeats = 0;
    three->m_pSegment->GetRepeats(&repeats);
    EXPECT_EQ(repeats, 2u);
    clock.Advance(899);
    EXPECT_EQ(Seek(three), Mt(299));
    clock.Advance(1);
    EXPECT_EQ(Seek(three), Mt(300));  // three plays over: it stands at the end

    CZVDPlayMSound* endless = Make({"乐曲.wav"}, 0);
    ASSERT_TRUE(endless->Init(&ctrl));
    Enter(endless);
    EXPECT_EQ(endless->m_dwRepeat, 0xFFFFFFFFu);
    endless->m_pSegment->GetRepeats(&repeats);
    EXPECT_EQ(repeats, DMUS_SEG_REPEAT_INFINITE);
    for (int i = 0; i < 100; ++i) clock.Advance(31);  // ten plays and 100 ms more
    EXPECT_EQ(Seek(endless), Mt(100));

    struct Step {
        const char* action;
        double arg;
        int level;
        long master;
    } steps[] = {
        {"SetRelVolume", -15, 0, -6000}, {"SetAbsVolume", 12.7, 10, 0}, {"SetAbsVolume", 3.9, 3, -1400},
        {"SetRelVolume", 5, 8, -600},    {"SetRelVolume", -7, 1, -3000},
    };
    for (const Step& s : steps) {
        EXPECT_TRUE(Call(endless, s.action, s.arg));
        EXPECT_EQ(endless->m_nVolume, s.level) << s.action << " " << s.arg;
        EXPECT_EQ(Master(endless), s.master) << s.action << " " << s.arg;
    }
}

TEST_F(SoundTest, PlayBeforeEnterEntersAndAPausedClockIgnoresStopAndPlayAt)
{
    CZVDPlayMSound* m = Make({"a.wav", "乐曲.wav"});
    m->m_pData->InitActive = 0;
    ASSERT_TRUE(m->Init(&ctrl));
    Enter(m);  // inactive: nothing
    EXPECT_EQ(m->m_nCurrent, -1);
    EXPECT_EQ(m->Resume(), -1);
    EXPECT_TRUE(Call(m, "Play"));
    EXPECT_TRUE(m->m_bVisible);
    EXPECT_EQ(m->m_nEffectState, ZVD_EFFECT_ENTERING);
    Enter(m);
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
    EXPECT_EQ(m->m_nEffectState, ZVD_EFFECT_GONE);
}

// The MP3 case goes by the lower-cased extension; MIDI is DirectMusic's own.
TEST_F(SoundTest, Mp3ByItsExtensionAndMidiThroughDirectMusic)
{
    CZVDPlayMSound* m = Make({"c.MP3", "d.mp3.wav", "f.mid"});
    ASSERT_TRUE(m->Init(&ctrl));
    Enter(m);
    ASSERT_TRUE(m->m_pSegment);  // DirectMusic took the presented wave
    clock.Advance(200);
    EXPECT_EQ(Seek(m), Mt(200));
    EXPECT_TRUE(Call(m, "PlayAt", 2));  // MP3 data named .wav: no wave header, DirectShow
    EXPECT_FALSE(m->m_pSegment);
    ASSERT_TRUE(m->m_pDSAudio);
    clock.Advance(150);
    EXPECT_EQ(ShowPosition(m), 150 * 10000);
    EXPECT_TRUE(Call(m, "PlayAt", 3));
    ASSERT_TRUE(m->m_pSegment);
    EXPECT_FALSE(m->m_pDSAudio);
    clock.Advance(100);
    EXPECT_EQ(Seek(m), Mt(100));
}

TEST_F(SoundTest, WhatTheLoaderRefusesGoesToTheDirectShowPlayer)
{
    CZVDPlayMSound* m = Make({"e.wma", "noise.ogg", "bad.wav", "missing.wav", "a.wav"});
    ASSERT_TRUE(m->Init(&ctrl));
    Call(m, "SetAbsVolume", 4);
    Enter(m);
    EXPECT_FALSE(m->m_pSegment);
    ASSERT_TRUE(m->m_pDSAudio);
    EXPECT_EQ(m->m_nCurrent, 0);
    long v = 0;
    m->m_pDSAudio->m_pAudio->get_Volume(&v);
    EXPECT_EQ(v, -1200);  // a new player takes the object's level
    clock.Advance(250);
    EXPECT_EQ(ShowPosition(m), 250 * 10000);
    EXPECT_TRUE(Call(m, "Pause"));
    clock.Advance(1000);
    EXPECT_TRUE(Call(m, "Pause"));
    clock.Advance(50);
    EXPECT_EQ(ShowPosition(m), 300 * 10000);
    Call(m, "SetAbsVolume", 1);
    m->m_pDSAudio->m_pAudio->get_Volume(&v);
    EXPECT_EQ(v, -3000);
    Call(m, "SetAbsVolume", 0);
    m->m_pDSAudio->m_pAudio->get_Volume(&v);
    EXPECT_EQ(v, -10000);
    // Not a sound: the player opens it and stays silent; the index moves on all the same.
    for (int n : {2, 3, 4}) {
        EXPECT_TRUE(Call(m, "PlayAt", n));
        EXPECT_EQ(m->m_nCurrent, n - 1);
        ASSERT_TRUE(m->m_pDSAudio);
    }
    EXPECT_TRUE(Call(m, "PlayAt", 5));  // a wave again: DirectMusic, the player goes
    EXPECT_TRUE(m->m_pSegment);
    EXPECT_FALSE(m->m_pDSAudio);
    EXPECT_TRUE(zvui::TakeMessageBoxLog().empty());

    CZVDPlayMSound* none = Make({});
    EXPECT_FALSE(none->Init(&ctrl));
}

TEST_F(SoundTest, DirectShowPlayerRunsPausesStopsAndReusesItsRenderer)
{
    CDSAudio player;
    player.SetVolume(5);  // no graph yet: nothing
    const CString path = CString(Dir()->path().c_str()) + "/乐曲.wav";
    EXPECT_EQ(player.Open(CreateMaterialMoniker(path, std::string(), nettest::AmpleGate()), FALSE), 0);
    player.Run();
    clock.Advance(200);
    LONGLONG at = 0;
    player.m_pSeeking->GetCurrentPosition(&at);
    EXPECT_EQ(at, 200 * 10000);
    player.TogglePause();
    EXPECT_EQ(player.m_nPlayState, 1);
    clock.Advance(1000);
    player.TogglePause();
    EXPECT_EQ(player.m_nPlayState, 0);
    clock.Advance(400);  // plays once: at the end
    player.m_pSeeking->GetCurrentPosition(&at);
    EXPECT_EQ(at, 300 * 10000);
    player.Stop();
    EXPECT_EQ(player.m_nPlayState, 2);
    player.TogglePause();  // stopped: nothing
    EXPECT_EQ(player.m_nPlayState, 2);
    player.m_pSeeking->GetCurrentPosition(&at);
    EXPECT_EQ(at, 0);
    EXPECT_EQ(player.Open(CreateMaterialMoniker(CString(Dir()->path().c_str()) + "/e.wma", std::string(), nettest::AmpleGate()), TRUE), 0);
    CComPtr<IEnumFilters> filters;
    player.m_pGraph->EnumFilters(&filters);
    IBaseFilter* f[4] = {};
    ULONG n = 0;
    filters->Next(4, f, &n);
    EXPECT_EQ(n, 2u);  // the new source and the one renderer
    for (ULONG i = 0; i < n; ++i) f[i]->Release();
}

// Eight sound objects on one long MP3 in a work whose budget holds less than one of them
// decoded whole beside the MP3 bytes they keep: each plays it as a stream, where the clock
// says, and the work's budget holds those bytes and the windows alone.
class SoundPageTest : public pagestest::PagesTest {
protected:
    void SetUp() override
    {
        PagesTest::SetUp();
        ZVDRegisterSoundTypes();
    }
};

TEST_F(SoundPageTest, LongSoundsPlayAsStreamsWithinTheWorksBudget)
{
    constexpr uint32_t kMs = 70000;  // 12 MB decoded
    pagestest::TempFolder dir;
    const std::vector<uint8_t> mp3 = zvtest::MakeSound(SoundKind::Mp3, kMs);
    ASSERT_FALSE(mp3.empty());
    dir.WriteBytes(u8"长乐曲.mp3", std::string(mp3.begin(), mp3.end()));
    std::string objects;
    for (int i = 0; i < 8; ++i)
        objects += "<ZaventaObj Stamp=\"Zaventa.Sound\" name=\"s" + std::to_string(i) +
                   "\"><Location Left=\"0\" Top=\"0\" Right=\"20\" Bottom=\"20\"/><MaterialSource>"
                   "<ELEMENT0>.\\长乐曲.mp3</ELEMENT0></MaterialSource><Loop>1</Loop></ZaventaObj>";
    pagestest::PagesCtrl* c = NewControl();
    // Each segment keeps the wave its MP3 stream presents: a 70-byte header and the MP3.
    const long long kBytes = 8 * (static_cast<long long>(mp3.size()) + 70);
    const long long kBudget = kBytes + (10 << 20);
    c->SetPictureBudget(kBudget);
    Open(c, dir.WriteWork("w.xzv", pagestest::WorkXml({{"页", pagestest::SolidBackground(0, 0, 128), objects}})));
    Steps(3);  // the page, its entry (the downloads start) and their arrival
    CZVDPlaySceneDoc* page = c->GetCurrentSceneDoc();
    ASSERT_NE(page, nullptr);
    std::vector<const zvmedia::Voice*> voices;
    for (int i = 0; i < 8; ++i) {
        auto* sound = dynamic_cast<CZVDPlayMSound*>(page->FindObject(("s" + std::to_string(i)).c_str()));
        ASSERT_NE(sound, nullptr) << i;
        ASSERT_NE(sound->m_pSegment, nullptr) << i;
        voices.push_back(zvmedia::SegmentVoice(sound->m_pSegment));
        ASSERT_NE(voices.back(), nullptr) << i;
        EXPECT_NEAR(static_cast<double>(voices.back()->DurationMs()), kMs, 100) << i;
    }
    const uint64_t before = voices[0]->PositionMs();
    long long leastLeft = kBudget;
    for (int i = 0; i < 40; ++i) {
        Step();
        ASSERT_TRUE(zvmedia::SyncOutput());
        leastLeft = std::min(leastLeft, c->GetPictureBudget()->Left());
    }
    for (const zvmedia::Voice* v : voices) {
        EXPECT_TRUE(v->IsPlaying());
        EXPECT_EQ(v->PositionMs(), before + 40 * 30);
    }
    EXPECT_LT(leastLeft, kBudget - kBytes);
    // The MP3 itself stays kept once for the work, besides the segments' waves.
    EXPECT_GT(leastLeft, kBudget - kBytes - static_cast<long long>(mp3.size()) - (2 << 20));
}

// A sound object whose material ("乐曲.wav", sent as UTF-8 escaped) is served from a site
// on 127.0.0.1; the control's page colour around it.
struct ServedSound {
    nettest::HttpTestServer server;
    static constexpr const char* kPath = "/%E4%B9%90%E6%9B%B2.wav";
    std::string Objects() const
    {
        return "<ZaventaObj Stamp=\"Zaventa.Sound\" name=\"声\"><Location Left=\"0\" Top=\"0\" Right=\"20\" "
               "Bottom=\"20\"/><MaterialSource><ELEMENT0>" +
               server.Url("/乐曲.wav") + "</ELEMENT0></MaterialSource><Loop>1</Loop></ZaventaObj>";
    }
    size_t RequestsOfMaterial() const
    {
        size_t n = 0;
        for (const std::string& r : server.Requests()) n += r == kPath;
        return n;
    }
};

// While the material is on its way the frames go on (the clock moves, nothing waits for
// the site) and nothing plays; once it has arrived the sound is in the state the object
// came to meanwhile, fetched once.
TEST_F(SoundPageTest, AMaterialOnItsWayHoldsNoFrameAndPlaysInTheStateItCameTo)
{
    const std::vector<uint8_t> wav = zvtest::MakeSound(SoundKind::Wav, 2000);
    struct Case {
        const char* action;  // while it is on its way
        int playState;
        bool playing;
    } cases[] = {{nullptr, 0, true}, {"Pause", 1, false}, {"Stop", 2, false}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.action ? k.action : "none");
        pagestest::TempFolder dir;
        ServedSound served;
        nettest::HttpTestServer::Response held;
        held.body.assign(wav.begin(), wav.end());
        held.hold = true;
        served.server.Set(ServedSound::kPath, held);
        pagestest::PagesCtrl* c = NewControl();
        Open(c, dir.WriteWork("w.xzv", pagestest::WorkXml({{"页", pagestest::SolidBackground(0, 0, 128), served.Objects()}})));
        for (int i = 0; i < 20; ++i) Step(false);
        ASSERT_TRUE(served.server.WaitForRequests(1));
        CZVDPlaySceneDoc* page = c->GetCurrentSceneDoc();
        ASSERT_NE(page, nullptr);
        auto* sound = dynamic_cast<CZVDPlayMSound*>(page->FindObject("声"));
        ASSERT_NE(sound, nullptr);
        EXPECT_EQ(sound->m_nLoading, 0);
        EXPECT_EQ(sound->m_pSegment, nullptr);
        EXPECT_EQ(sound->m_nCurrent, -1);
        if (k.action) {
            void* none[1] = {nullptr};
            EXPECT_TRUE(sound->ExecuteMethod(k.action, none));
        }
        served.server.Release();
        Step();
        ASSERT_NE(sound->m_pSegment, nullptr);
        EXPECT_EQ(sound->m_nCurrent, 0);
        EXPECT_EQ(sound->m_nPlayState, k.playState);
        const zvmedia::Voice* voice = zvmedia::SegmentVoice(sound->m_pSegment);
        ASSERT_NE(voice, nullptr);
        EXPECT_EQ(voice->IsPlaying(), k.playing);
        // It arrived before this frame's 30 ms: from its start.
        EXPECT_EQ(voice->PositionMs(), k.playing ? 30u : 0u);
        Step();
        EXPECT_EQ(voice->PositionMs(), k.playing ? 60u : 0u);
        EXPECT_EQ(served.RequestsOfMaterial(), 1u);
    }
}

// A material the loader refuses goes to the DirectShow player without a second download,
// and a body whose head is no sound ends after its head: little of it is ever sent.
TEST_F(SoundPageTest, FetchedOnceAndABodyThatIsNoSoundEndsAfterItsHead)
{
    const std::vector<uint8_t> wma = zvtest::MakeSound(SoundKind::Wma, 600);
    constexpr size_t kJunk = 64u << 20;
    struct Case {
        bool junk;
    } cases[] = {{false}, {true}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.junk ? "junk" : "wma");
        pagestest::TempFolder dir;
        ServedSound served;
        nettest::HttpTestServer::Response r;
        if (k.junk)
            r.padding = kJunk;
        else
            r.body.assign(wma.begin(), wma.end());
        served.server.Set(ServedSound::kPath, r);
        pagestest::PagesCtrl* c = NewControl();
        Open(c, dir.WriteWork("w.xzv", pagestest::WorkXml({{"页", pagestest::SolidBackground(0, 0, 128), served.Objects()}})));
        Steps(4);
        auto* sound = dynamic_cast<CZVDPlayMSound*>(c->GetCurrentSceneDoc()->FindObject("声"));
        ASSERT_NE(sound, nullptr);
        EXPECT_EQ(sound->m_nLoading, -1);
        EXPECT_EQ(sound->m_pSegment, nullptr);
        EXPECT_EQ(served.RequestsOfMaterial(), 1u);
        if (k.junk) {
            EXPECT_LT(served.server.BytesSent(), kJunk / 4);
        } else {
            ASSERT_NE(sound->m_pDSAudio, nullptr);
            LONGLONG before = 0, at = 0;
            sound->m_pDSAudio->m_pSeeking->GetCurrentPosition(&before);
            Step();
            sound->m_pDSAudio->m_pSeeking->GetCurrentPosition(&at);
            EXPECT_EQ(at, before + 30 * 10000);
        }
    }
}

}  // namespace test_objects_general_sound
