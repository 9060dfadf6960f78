// Recordings: reading a recording file (settings, the three event kinds, lines across the
// reader's chunks), the replay engine's due events, seeks and page requests, the video
// following the user's navigations, and the capture mode's recording file written with a
// capture control made for the test.
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/com/objbase.h"
#include "objects/general/movie/MovieSurface.h"
#include "platform/gdi/blit.h"
#include "platform/gdi/dc.h"
#include "platform/registry/registry.h"
#include "platform/storage/memstream.h"
#include "platform/text/codepage.h"
#include "player/ZVOCXPlayerRecord.h"
#include "tests/platform/media/media_fixture.h"
#include "tests/player/pages_fixture.h"

namespace test_player_record {

using namespace pagestest;

IStream* StreamOf(const std::string& bytes)
{
    IStream* stream = nullptr;
    CreateStreamOnHGlobal(nullptr, TRUE, &stream);
    ULONG written = 0;
    stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &written);
    return stream;
}

void Read(CVRecordReader& reader, const std::string& bytes)
{
    IStream* stream = StreamOf(bytes);
    reader.Read(stream);
    stream->Release();
}

std::string Describe(CVEvent* e)
{
    if (!e) return "none";
    const CString* page = e->GetSceneName();
    return std::to_string(e->m_nType & 0xFFFF) + "@" + std::to_string(e->m_nTime) + (page ? ":" + std::string(*page) : "");
}

// A video that keeps its position and logs what it is asked.
class FakeVideo : public CReplayVideo {
public:
    void Play() override { log.push_back("play"); }
    void Pause() override { log.push_back("pause"); }
    double GetPosition() override { return position; }
    void SetPosition(double seconds) override
    {
        position = seconds;
        log.push_back("seek " + std::to_string(static_cast<int>(seconds * 1000)));
    }
    double position = 0;
    std::vector<std::string> log;
};

// A control whose recording state the tests reach.
class RecordCtrl : public PagesCtrl {
public:
    CVRecordReader& Reader() { return m_recordReader; }
    void SetVideo(CReplayVideo* video) { m_pReplayVideo = video; }
    POINT Pointer() const { return m_ptPointer; }
    int Mode() const { return m_nMode; }
    const CString& RecordWork() const { return m_strRecordWork; }
    const CString& RecordVideo() const { return m_strRecordVideo; }
    CReplayVideo* Video() const { return m_pReplayVideo; }
    HWND VideoPane() const { return m_phVideoPane ? *m_phVideoPane : nullptr; }
    using CZVOCXPlayerCtrl::RunReplayStep;
};

class RecordTest : public PagesTest {
protected:
    RecordCtrl* NewRecordControl(const char* mode)
    {
        auto* c = new RecordCtrl;
        c->SetPlayMode(mode);
        controls_.push_back(c);
        EXPECT_TRUE(c->Create(RECT{0, 0, 800, 600}));
        HWND hwnd = nullptr;
        c->GetWindow(&hwnd);
        c->Reader().m_hOwner = hwnd;
        return c;
    }
    TempFolder dir_;
};

const char kRecording[] =
    "ProjectFile=lesson.xzv\r\n"
    "VideoFile=video\\lesson.avi\r\n"
    "layout=LEFT\r\n"
    "3 100 5 6\r\n"        // a pointer before any page: no page
    "2 200 P\r\n"
    "65537 1000 Q\r\n"  // the start marker (the type's upper 16 bits are ignored)
    "3 1500 40 50\r\n"
    "2 3000 R\r\n"
    "2 3200 P\r\n"
    "3 3300 70 80\r\n"
    "9 3400 ignored\r\n"
    "garbage line\r\n"
    "2 5000 R\r\n";

TEST(RecordReader, SettingsAndEvents)
{
    CVRecordReader reader;
    Read(reader, kRecording);
    EXPECT_STREQ(reader.m_strProjectFile, "lesson.xzv");
    EXPECT_STREQ(reader.m_strVideoFile, "video\\lesson.avi");
    EXPECT_STREQ(reader.m_strLayout, "LEFT");
    std::vector<std::string> events;
    for (INT_PTR i = 0; i < reader.m_events.GetSize(); ++i) events.push_back(Describe(reader.m_events[i]));
    EXPECT_EQ(events, (std::vector<std::string>{"3@100", "2@200:P", "1@1000:Q", "3@1500:Q", "2@3000:R", "2@3200:P",
                                                "3@3300:P", "2@5000:R"}));
    EXPECT_EQ(reader.m_nStart, 2);
    EXPECT_EQ(reader.FindPageTime("Q"), 0u);
    EXPECT_EQ(reader.FindPageTime("P"), 3200u);  // from the start marker on only
    EXPECT_EQ(reader.FindPageTime("p"), 0xFFFFFFFFu);
    EXPECT_EQ(reader.FindPageTime("-1"), 0xFFFFFFFFu);
}

TEST(RecordReader, LinesAcrossChunksAndLongLines)
{
    // Pointer lines of varying length so that lines straddle the 1000-byte chunks.
    std::string text = "2 0 P\n";
    int expected = 1;
    for (int i = 0; text.size() < 5000; ++i, ++expected) text += "3 " + std::to_string(i * 7) + " " + std::to_string(i) + " 1\r\n\r\n";
    CVRecordReader reader;
    Read(reader, text);
    EXPECT_EQ(reader.m_events.GetSize(), expected);
    EXPECT_EQ(Describe(reader.m_events[expected - 1]), "3@" + std::to_string((expected - 2) * 7) + ":P");

    // A line longer than a chunk ends the reading there, without a hang; a page name is
    // cut to its longest.
    CVRecordReader longLine;
    Read(longLine, "2 1 " + std::string(300, 'x') + "\n3 5 " + std::string(2000, '1') + "\n2 9 Q\n");
    ASSERT_GE(longLine.m_events.GetSize(), 1);
    EXPECT_EQ(static_cast<CVSceneEvent*>(longLine.m_events[0])->m_strScene.GetLength(), ZVREC_MAX_PAGE_NAME);
    CVRecordReader empty;
    Read(empty, "");
    EXPECT_EQ(empty.m_events.GetSize(), 0);
}

TEST_F(RecordTest, DueEventsSeeksAndPageRequests)
{
    RecordCtrl* c = NewRecordControl("Normal");
    CVRecordReader& reader = c->Reader();
    Read(reader, kRecording);

    EXPECT_EQ(Describe(reader.NextEvent(50)), "none");
    EXPECT_EQ(Describe(reader.NextEvent(100)), "3@100");
    // A page event and the start marker due at once: only the last is carried out.
    EXPECT_EQ(Describe(reader.NextEvent(1200)), "1@1000:Q");
    EXPECT_EQ(c->QueuedCommands(), 0);
    // Page events passed over: the pointer after them brings its own page, leaving the video.
    EXPECT_EQ(Describe(reader.NextEvent(3300)), "3@3300:P");
    ASSERT_EQ(c->QueuedCommands(), 1);
    EXPECT_EQ(c->QueuedCommand(0).kind, ZVCMD_NAVIGATE_ONLY);
    EXPECT_STREQ(c->QueuedCommand(0).text, "P");
    EXPECT_EQ(Describe(reader.NextEvent(4000)), "none");
    EXPECT_EQ(Describe(reader.NextEvent(6000)), "2@5000:R");
    EXPECT_EQ(Describe(reader.NextEvent(9000)), "none");

    // The video moved back to 3100: the last event before it is due again, and the
    // pointer the replay now stands on brings its page.
    reader.SeekEvents(3100);
    ASSERT_EQ(c->QueuedCommands(), 2);
    EXPECT_STREQ(c->QueuedCommand(1).text, "Q");
    EXPECT_EQ(Describe(reader.NextEvent(3100)), "2@3000:R");
    reader.SeekEvents(99999);  // past the end: nothing changes
    EXPECT_EQ(Describe(reader.NextEvent(3250)), "2@3200:P");
}

TEST_F(RecordTest, TheReplayStepDrivesVideoPagesAndPointer)
{
    RecordCtrl* c = NewRecordControl("PlayVideo");
    EXPECT_EQ(c->Mode(), PLAYMODE_REPLAY);
    FakeVideo video;
    c->SetVideo(&video);
    Read(c->Reader(), "2 0 P\n1 60 Q\n3 1000 7 8\n2 2000 R\n");
    c->RunReplayStep();  // the page before the start
    ASSERT_EQ(c->QueuedCommands(), 1);
    EXPECT_EQ(c->QueuedCommand(0).kind, ZVCMD_NAVIGATE_ONLY);
    EXPECT_STREQ(c->QueuedCommand(0).text, "P");
    c->Drain();
    EXPECT_TRUE(video.log.empty());  // the replay's own navigation leaves the video

    // Until the video starts, the clock counts from the layout's creation.
    clock_->Advance(100);
    c->RunReplayStep();
    EXPECT_EQ(video.log, std::vector<std::string>{"play"});
    EXPECT_EQ(c->Reader().m_events[1]->m_nTime, 0u);  // the start marker became a page event at 0
    // Then the video's position, in whole seconds.
    video.position = 0.99;
    c->RunReplayStep();
    EXPECT_EQ(c->Pointer().x, 0);
    video.position = 1.5;
    c->RunReplayStep();
    EXPECT_EQ(c->Pointer().x, 7);
    EXPECT_EQ(c->Pointer().y, 8);

    // The user's navigation moves the video to the page's time; a relative one pauses it.
    video.log.clear();
    c->QueueNavigation(ZVNAV_BYNAME, "R");
    c->Drain();
    c->QueueNavigation(ZVNAV_RELATIVE, "-1");
    c->Drain();
    EXPECT_EQ(video.log, (std::vector<std::string>{"seek 2000", "pause"}));

    // The player's notifications seek the events.
    SendMessage(c->Reader().m_hOwner, WM_VIDEOPOSITION, 0, 500);
    EXPECT_EQ(Describe(c->Reader().NextEvent(1000)), "3@1000:Q");
}

TEST(RecordNames, TitleAndPath)
{
    const SYSTEMTIME at = {2004, 2, 1, 16, 10, 30, 45, 0};
    EXPECT_STREQ(RecordingPath("C:\\Docs\\" + RecordingTitle("http://host/works/lesson1.XZV"), at),
                 "C:\\Docs\\lesson1.2004-0216103045.VZV");
    EXPECT_STREQ(RecordingTitle("D:\\works\\lesson1"), "lesson1");
    EXPECT_STREQ(RecordingTitle("D:\\w.2/a\\b.c.xzv"), "b.c.");
}

// A capture control that records nothing and answers one video path.
class FakeCapture : public IVideoCapture {
public:
    static std::string s_base;
    HRESULT QueryInterface(REFIID iid, void** ppv) override
    {
        if (iid == IID_IUnknown || iid == IID_IVideoCapture) {
            *ppv = static_cast<IVideoCapture*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override
    {
        const ULONG left = --refs_;
        if (left == 0) delete this;
        return left;
    }
    HRESULT SetBasePath(BSTR path) override
    {
        s_base = text::Utf16ToGbk(path, SysStringLen(path));
        return S_OK;
    }
    HRESULT Start(BSTR* video) override
    {
        *video = SysAllocString(u"D:\\video\\cap1.avi");
        return S_OK;
    }
    HRESULT Stop() override { return S_OK; }
    static HRESULT Create(REFIID iid, void** ppv)
    {
        auto* capture = new FakeCapture;
        const HRESULT hr = capture->QueryInterface(iid, ppv);
        capture->Release();
        return hr;
    }

private:
    ULONG refs_ = 1;
};
std::string FakeCapture::s_base;

TEST_F(RecordTest, CaptureWritesARecordingThatReadsBackAsPageEvents)
{
    // The capture control, registered under its programmatic name.
    const GUID clsid = {0x12345678, 0x1234, 0x1234, {1, 2, 3, 4, 5, 6, 7, 8}};
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_CLASSES_ROOT, VIDEOCAPTURE_PROGID "\\CLSID", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                             &key, nullptr),
              ERROR_SUCCESS);
    const char value[] = "{12345678-1234-1234-0102-030405060708}";
    RegSetValueEx(key, "", 0, REG_SZ, reinterpret_cast<const BYTE*>(value), sizeof(value));
    RegCloseKey(key);
    CoRegisterInprocClass(clsid, &FakeCapture::Create);

    // The documents folder of a home made for the test.
    const char* home = std::getenv("HOME");
    const std::string savedHome = home ? home : "";
    setenv("HOME", dir_.Path().c_str(), 1);
    ASSERT_EQ(std::system(("mkdir -p '" + dir_.Path() + "/Documents'").c_str()), 0);

    // The work is named before the window is made: its recording is opened first and the
    // capture control gets the recording's base path.
    const std::string work = dir_.WriteWork("lesson1.xzv", WorkXml({{"封面", "", ""}}));
    auto* c = new RecordCtrl;
    controls_.push_back(c);
    c->SetPlayMode("Capture");
    c->SetSrcQuietly(work.c_str());
    ASSERT_TRUE(c->Create(RECT{0, 0, 800, 600}));
    EXPECT_EQ(c->Mode(), PLAYMODE_CAPTURE);
    EXPECT_EQ(FakeCapture::s_base, dir_.Path() + "/Documents\\lesson1.");
    ASSERT_TRUE(PumpUntil([&] { return c->PlayState() == PLAYSTATE_PLAYING; }));
    Steps(2);
    HWND hwnd = nullptr;
    c->GetWindow(&hwnd);
    SendMessage(hwnd, WM_COMMAND, ID_STARTRECORD, 0);
    SendMessage(hwnd, WM_COMMAND, ID_STOPRECORD, 0);
    c->Close(OLECLOSE_NOSAVE);  // the window's end closes the file
    setenv("HOME", savedHome.c_str(), 1);

    // One recording named after the work and the time, in the documents folder.
    const std::string listing = dir_.Path() + "/listing";
    ASSERT_EQ(std::system(("ls '" + dir_.Path() + "/Documents' > '" + listing + "'").c_str()), 0);
    std::ifstream names(listing);
    std::string name;
    std::getline(names, name);
    ASSERT_EQ(name.rfind("lesson1.", 0), 0u) << name;
    EXPECT_EQ(name.size(), std::string("lesson1.2004-0216103045.VZV").size()) << name;
    std::ifstream file(dir_.Path() + "/Documents/" + name, std::ios::binary);
    std::stringstream bytes;
    bytes << file.rdbuf();
    const std::string recording = bytes.str();
    EXPECT_EQ(recording.rfind("ProjectFile=" + work + "\r\n", 0), 0u) << recording;
    EXPECT_NE(recording.find("VideoFile=D:\\video\\cap1.avi\r\n"), std::string::npos) << recording;
    EXPECT_NE(recording.find(" 5 封面\r\n"), std::string::npos) << recording;
    EXPECT_NE(recording.find(" 6\r\n"), std::string::npos) << recording;

    // Read back: the event codes stand where page names would.
    CVRecordReader reader;
    Read(reader, recording);
    EXPECT_STREQ(reader.m_strVideoFile, "D:\\video\\cap1.avi");
    ASSERT_EQ(reader.m_events.GetSize(), 2);
    EXPECT_STREQ(*reader.m_events[0]->GetSceneName(), "5");
    EXPECT_STREQ(*reader.m_events[1]->GetSceneName(), "6");
}

TEST_F(RecordTest, ARecordingAsSrcOpensItsWorkInTheReplayMode)
{
    // Chinese names: UTF-8 on the disk, GBK in SRC and in the recording's text (narrow
    // literals are GBK).
    const std::string work = dir_.WriteWork(u8"课件 一.xzv", WorkXml({{"P", "", ""}, {"Q", "", ""}}));
    const std::string recording =
        dir_.WriteBytes(u8"录像.vzv", "ProjectFile=课件 一.xzv\nVideoFile=录像.avi\n2 0 Q\n");
    auto* c = new RecordCtrl;
    controls_.push_back(c);
    c->SetSrcQuietly(text::Utf8ToGbk(recording).c_str());
    ASSERT_TRUE(c->Create(RECT{0, 0, 800, 600}));
    EXPECT_EQ(c->Mode(), PLAYMODE_REPLAY);
    ASSERT_TRUE(PumpUntil([&] { return c->PlayState() == PLAYSTATE_PLAYING; }));
    // Beside the recording (the work folder is kept in lower case; names match in any case).
    EXPECT_EQ(c->RecordWork().CompareNoCase((dir_.Path() + "\\课件 一.xzv").c_str()), 0) << c->RecordWork();
    EXPECT_EQ(c->RecordVideo().CompareNoCase((dir_.Path() + "\\录像.avi").c_str()), 0) << c->RecordVideo();
    Step();
    EXPECT_STREQ(c->CurrentPage(), "Q");  // the recording's page, on the replay's first step
}

// The pane's own player: the recorded video's position runs with the clock from the start
// marker on, so the replay reaches the recording's end with the pages at their times.
TEST_F(RecordTest, TheRecordedVideoDrivesTheReplayToItsEnd)
{
    const std::vector<uint8_t> movie = zvtest::MakeMovie(zvtest::MovieKind::Avi, 125);  // 5 s
    ASSERT_FALSE(movie.empty());
    dir_.WriteWork(u8"课件.xzv", WorkXml({{"P", "", ""}, {"Q", "", ""}, {"R", "", ""}}));
    dir_.WriteBytes(u8"录像.avi", std::string(movie.begin(), movie.end()));
    const std::string recording = dir_.WriteBytes(
        u8"录像.vzv", "ProjectFile=课件.xzv\nVideoFile=录像.avi\n2 0 Q\n65537 1000 P\n2 3000 R\n2 4000 Q\n");
    auto* c = new RecordCtrl;
    controls_.push_back(c);
    c->SetSrcQuietly(text::Utf8ToGbk(recording).c_str());
    ASSERT_TRUE(c->Create(RECT{0, 0, 800, 600}));
    ASSERT_TRUE(PumpUntil([&] { return c->PlayState() == PLAYSTATE_PLAYING; }));
    const uint64_t begin = clock_->clock().NowMs();
    std::vector<std::string> changes;
    std::string page;
    for (int i = 0; i < 250 && changes.size() < 4; ++i) {
        Step();
        const std::string now = static_cast<const char*>(c->CurrentPage());
        if (now != page) changes.push_back(now + "@" + std::to_string((clock_->clock().NowMs() - begin) / 100));
        page = now;
    }
    // In tenths of a second: Q first, P at the start marker (1 s), R and Q at 3 s and 4 s
    // of the video (whose position counts in whole seconds).
    ASSERT_EQ(changes.size(), 4u) << ::testing::PrintToString(changes);
    EXPECT_EQ(changes[0].substr(0, 2), "Q@");
    EXPECT_EQ(changes[1], "P@10");
    EXPECT_EQ(changes[2], "R@40");
    EXPECT_EQ(changes[3], "Q@50");
}

// The frame number the media-player pane shows once it has painted: the video's picture
// fitted into the client area with its shape kept, centred.
int PaneFrame(HWND pane)
{
    UpdateWindow(pane);
    RECT rc;
    GetClientRect(pane, &rc);
    const int cw = rc.right, ch = rc.bottom;
    int w = cw, h = cw * zvtest::kMovieHeight / zvtest::kMovieWidth;
    if (h > ch) {
        h = ch;
        w = ch * zvtest::kMovieWidth / zvtest::kMovieHeight;
    }
    HBITMAP copy = nullptr;
    HDC mem = nullptr;
    HGDIOBJ old = nullptr;
    void* bits = nullptr;
    if (!CreateMovieSurfaceDC(cw, ch, &copy, &mem, &old, &bits)) return -2;
    HDC dc = GetDC(pane);
    BitBlt(mem, 0, 0, cw, ch, dc, 0, 0, SRCCOPY);
    ReleaseDC(pane, dc);
    const int n =
        zvtest::ReadFrameNumber(static_cast<const uint8_t*>(bits), cw * 4, (cw - w) / 2, (ch - h) / 2, w, h);
    FreeMovieSurfaceDC(&copy, &mem, &old, &bits);
    return n;
}

// The pane draws the recorded video's frame of the clock's position: at its start, while
// it plays, after a page move seeks it, while paused and once it runs again.
TEST_F(RecordTest, TheReplayPaneShowsTheVideoFrameOfThePosition)
{
    const std::vector<uint8_t> movie = zvtest::MakeMovie(zvtest::MovieKind::Avi, 100);  // 4 s
    ASSERT_FALSE(movie.empty());
    dir_.WriteWork(u8"课件.xzv", WorkXml({{"P", "", ""}, {"Q", "", ""}, {"R", "", ""}}));
    dir_.WriteBytes(u8"录像.avi", std::string(movie.begin(), movie.end()));
    const std::string recording =
        dir_.WriteBytes(u8"录像.vzv", "ProjectFile=课件.xzv\nVideoFile=录像.avi\n2 0 Q\n65537 500 P\n2 2000 R\n");
    auto* c = new RecordCtrl;
    controls_.push_back(c);
    c->SetSrcQuietly(text::Utf8ToGbk(recording).c_str());
    ASSERT_TRUE(c->Create(RECT{0, 0, 800, 600}));
    ASSERT_TRUE(PumpUntil([&] { return c->PlayState() == PLAYSTATE_PLAYING; }));
    HWND pane = c->VideoPane();
    ASSERT_NE(pane, nullptr);
    ASSERT_NE(c->Video(), nullptr);
    const auto expected = [c] { return static_cast<int>(c->Video()->GetPosition() * 1000 + 0.5) / zvtest::kMovieFrameMs; };

    // Stopped at its start until the start marker.
    Step();
    EXPECT_EQ(PaneFrame(pane), 0);
    EXPECT_EQ(c->Video()->GetPosition(), 0.0);

    // Playing: each step shows the frame of the position.
    std::vector<int> shown;
    for (int i = 0; i < 70 && (shown.empty() || shown.back() < 30); ++i) {
        Step();
        const int n = PaneFrame(pane);
        ASSERT_EQ(n, expected()) << "step " << i;
        if (shown.empty() || shown.back() != n) shown.push_back(n);
    }
    ASSERT_GE(shown.size(), 4u);
    EXPECT_EQ(std::vector<int>(shown.begin(), shown.begin() + 3), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(shown.back(), 30);

    // A page move seeks to the page's recorded time; a relative one pauses.
    c->QueueNavigation(ZVNAV_BYNAME, "R");
    c->Drain();
    EXPECT_EQ(PaneFrame(pane), 50);
    c->QueueNavigation(ZVNAV_RELATIVE, "-1");
    c->Drain();
    const int paused = PaneFrame(pane);
    EXPECT_EQ(paused, expected());
    Steps(5);
    EXPECT_EQ(PaneFrame(pane), paused);
    c->Video()->Play();
    Steps(4);
    EXPECT_EQ(PaneFrame(pane), expected());
    EXPECT_EQ(expected(), paused + 3);  // 120 ms on
}

}  // namespace test_player_record
