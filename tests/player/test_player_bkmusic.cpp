// A work's background music: the control plays the header's sound in a loop through a
// sound object of its own, headless into a fake sink that receives exactly the samples of
// the clock's time; the system actions pause, stop and restart it, and a sound that does
// not play leaves the work playing without music.
#include <gtest/gtest.h>

#include <cstdlib>

#include "objects/general/sound/ZVDPlayMSound.h"
#include "platform/media/audioout.h"
#include "platform/media/dmusic.h"
#include "platform/media/voice.h"
#include "platform/ui/clockdriver.h"
#include "tests/platform/media/media_fixture.h"
#include "tests/player/pages_fixture.h"

namespace test_player_bkmusic {

using namespace pagestest;

class MusicCtrl : public PagesCtrl {
public:
    CZVDPlayMSound* Music() const { return dynamic_cast<CZVDPlayMSound*>(m_pBkMusic); }
    uint64_t Delivered() const
    {
        const CZVDPlayMSound* m = Music();
        const zvmedia::Voice* v = m ? zvmedia::SegmentVoice(m->m_pSegment) : nullptr;
        return v ? v->DeliveredFrames() : 0;
    }
};

uint64_t FramesOf(uint64_t ms) { return ms * 44100 / 1000; }

struct BackgroundMusic : PagesTest {
    TempFolder folder;

    // A one-page work whose header names the background sound (GBK, as literals are).
    MusicCtrl* OpenWork(const std::string& music)
    {
        std::string xml = WorkXml({{"页面1", SolidBackground(0, 0, 255), ""}});
        xml.insert(xml.find("<ProjectInfo>") + 13, "<BackGroundSound>" + music + "</BackGroundSound>");
        folder.WriteWork(text::GbkToUtf8("作品.xzv"), xml);
        auto* c = new MusicCtrl;
        controls_.push_back(c);
        EXPECT_TRUE(c->Create());
        Open(c, folder.Path() + "/作品.xzv");
        // The music's material comes as any material does, off the frame's thread: it is
        // handed over before the clock moves.
        EXPECT_TRUE(zvui::SettleLoads(zvui::kDefaultLoadTimeoutMs));
        return c;
    }
};

TEST_F(BackgroundMusic, PlaysInALoopAndTheSinkKeepsTheClocksTime)
{
    ASSERT_TRUE(zvtest::WriteFile(folder.Path() + "/" + text::GbkToUtf8("音乐.wav"),
                                  zvtest::MakeSound(zvtest::SoundKind::Wav, 500)));
    MusicCtrl* c = OpenWork(".\\音乐.wav");
    CZVDPlayMSound* music = c->Music();
    ASSERT_TRUE(music);
    ASSERT_TRUE(music->m_pSegment);
    EXPECT_EQ(music->m_nPlayState, 0);
    EXPECT_EQ(music->m_dwRepeat, 0xFFFFFFFFu);  // endless
    Steps(40);                                  // 1200 ms: twice round and 200 ms more
    ASSERT_TRUE(zvmedia::SyncOutput());
    EXPECT_EQ(c->Delivered(), FramesOf(1200));
    EXPECT_EQ(c->CurrentPage(), CString("页面1"));

    // "PauseBkSound" twice, "StopBkSound", "PlayBkSound": the control's calls.
    music->TogglePause();
    Steps(10);
    ASSERT_TRUE(zvmedia::SyncOutput());
    EXPECT_EQ(c->Delivered(), FramesOf(1200));
    music->TogglePause();
    Steps(2);
    music->Halt();
    Steps(5);
    ASSERT_TRUE(zvmedia::SyncOutput());
    const uint64_t stopped = c->Delivered();
    EXPECT_EQ(stopped, FramesOf(1200) + FramesOf(60));
    music->Resume();  // from the start again
    Steps(3);
    ASSERT_TRUE(zvmedia::SyncOutput());
    EXPECT_EQ(c->Delivered(), stopped + FramesOf(90));
}

TEST_F(BackgroundMusic, ASoundThatDoesNotPlayLeavesTheWorkPlaying)
{
    ASSERT_TRUE(zvtest::WriteFile(folder.Path() + "/noise.wav", std::vector<uint8_t>(2000, 0x41)));
    MusicCtrl* c = OpenWork("noise.wav");
    Steps(3);
    EXPECT_EQ(c->CurrentPage(), CString("页面1"));
    ASSERT_TRUE(c->Music());  // the DirectShow player took it and stays silent
    EXPECT_FALSE(c->Music()->m_pSegment);
    EXPECT_EQ(c->Delivered(), 0u);
}

// The sample work: its music plays from its material library, and its sound page's
// buttons select the sound object's tone and melody.
TEST_F(BackgroundMusic, TheSampleWorksSoundPage)
{
    auto* c = new MusicCtrl;
    controls_.push_back(c);
    ASSERT_TRUE(c->Create());
    Open(c, pagestest::SampleWork());
    ASSERT_TRUE(zvui::SettleLoads(zvui::kDefaultLoadTimeoutMs));
    ASSERT_TRUE(c->Music());
    ASSERT_TRUE(c->Music()->m_pSegment);
    c->QueueNavigation(1, "声音");
    Steps(4);
    ASSERT_EQ(c->CurrentPage(), CString("声音"));
    auto* sound = dynamic_cast<CZVDPlayMSound*>(c->GetCurrentSceneDoc()->FindObject("声音"));
    ASSERT_TRUE(sound);
    EXPECT_EQ(sound->m_nCurrent, 0);  // the tone plays on enter
    ASSERT_EQ(lua_dostring(c->Lua(), "ExecObjMethod(\"声音\", \"PlayAt\", \"2\")"), LUA40_OK);
    EXPECT_EQ(sound->m_nCurrent, 1);
    ASSERT_TRUE(sound->m_pSegment);  // the melody, through fluidsynth
    Steps(10);
    ASSERT_TRUE(zvmedia::SyncOutput());
    EXPECT_EQ(zvmedia::SegmentVoice(sound->m_pSegment)->DeliveredFrames(), FramesOf(300));
}

}  // namespace test_player_bkmusic
