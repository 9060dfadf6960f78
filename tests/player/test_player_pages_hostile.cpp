// Works that try to reach what is not theirs, played through the page loader: a work from a
// site opens no library of this machine; FIFOs and folders named as works, libraries or
// materials are refused at once; redirects are followed only within the work's site; a
// work that cannot be read ends its download state with a message (and tells a host that
// asks); "*" names the work's own library beside it, on a disk or on a site.
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <future>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "platform/xml/domdocument.h"
#include "player/HostServices.h"
#include "tests/docmodel/material_fixture.h"
#include "tests/platform/net/http_test_server.h"
#include "tests/player/pages_fixture.h"

namespace test_player_pages_hostile {

using namespace pagestest;

const uint32_t kTileColour = 0xD9C9A3u;  // the tiled picture at (5, 5)
const uint32_t kPageColour = 0x000080u;
// How long a work of 64 MiB may take to arrive and be read.
const int kLargeWorkSeconds = 180;

std::string TileBytes()
{
    std::ifstream in(std::string(std::getenv("ZV_SOURCE_DIR")) + "/samples/demo/pictures/tile.png", std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Writes a file named in the system's text (GBK) under the folder: its name on the disk
// is UTF-8; the answer is the path the system names it by.
std::string WriteNamed(const TempFolder& dir, const std::string& gbkName, const std::string& bytes)
{
    std::ofstream(dir.Path() + "/" + text::GbkToUtf8(gbkName), std::ios::binary) << bytes;
    return dir.Path() + "/" + gbkName;
}

// A page of the page colour whose background picture is the address (GBK).
PageSpec PicturePage(const std::string& name, const std::string& address)
{
    return {name, SolidBackground(0, 0, 128) + "<BGImage>" + address + "</BGImage><BGStyle>1</BGStyle>", ""};
}

// The names of the files of a folder opened since the watch began (inotify queues an
// open while the call that opens runs).
class OpenWatch {
public:
    explicit OpenWatch(const std::string& dir) : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        inotify_add_watch(fd_, dir.c_str(), IN_OPEN | IN_ACCESS);
    }
    ~OpenWatch() { close(fd_); }
    std::vector<std::string> Opened()
    {
        alignas(inotify_event) char buffer[4096];
        for (;;) {
            const ssize_t n = read(fd_, buffer, sizeof buffer);
            if (n <= 0) break;
            for (ssize_t at = 0; at < n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
                if (e->len) names_.push_back(e->name);
                at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
            }
        }
        return names_;
    }

private:
    int fd_;
    std::vector<std::string> names_;
};

// A test that waits on a FIFO for good ends: after 5 s of real time each FIFO gets a
// writer (which lets a blocked open return), and Fired() says it was needed.
class FifoWatchdog {
public:
    explicit FifoWatchdog(std::vector<std::string> fifos)
        : thread_([this, fifos, f = stop_.get_future()] {
              if (f.wait_for(std::chrono::seconds(5)) == std::future_status::ready) return;
              fired_ = true;
              for (const std::string& fifo : fifos) {
                  // Opened for reading and writing, a FIFO never waits.
                  if (FILE* f = std::fopen(fifo.c_str(), "r+")) std::fclose(f);
              }
          })
    {
    }
    ~FifoWatchdog() { Stop(); }
    bool Fired()
    {
        Stop();
        return fired_;
    }

private:
    void Stop()
    {
        if (!thread_.joinable()) return;
        stop_.set_value();
        thread_.join();
    }
    std::promise<void> stop_;
    std::atomic<bool> fired_{false};
    std::thread thread_;
};

// A host that hears of works that cannot be played.
class ReportingSite : public IOleClientSite, public IServiceProvider, public IZVPlayerHostReport {
public:
    HRESULT QueryInterface(REFIID riid, void** ppv) override
    {
        if (riid == IID_IUnknown || riid == IID_IOleClientSite)
            *ppv = static_cast<IOleClientSite*>(this);
        else if (riid == IID_IServiceProvider)
            *ppv = static_cast<IServiceProvider*>(this);
        else if (riid == IID_IZVPlayerHostReport)
            *ppv = static_cast<IZVPlayerHostReport*>(this);
        else
            *ppv = nullptr;
        if (!*ppv) return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++refs; }
    ULONG Release() override { return --refs; }
    HRESULT QueryService(REFGUID service, REFIID riid, void** ppv) override
    {
        if (service != SID_ZVPlayerHostReport) {
            *ppv = nullptr;
            return E_NOINTERFACE;
        }
        return QueryInterface(riid, ppv);
    }
    HRESULT OnWorkFailed(LPCOLESTR source, LPCOLESTR message) override
    {
        reports.push_back(text::Utf16ToGbk(source) + " | " + text::Utf16ToGbk(message));
        return S_OK;
    }
    int refs = 1;
    std::vector<std::string> reports;
};

class HostileWorksTest : public PagesTest {
protected:
    // Goes to the page and lets what it fetched arrive: TRUE when its picture showed.
    bool ShowsPicture(PagesCtrl* c, const char* page)
    {
        c->QueueNavigation(1, page);
        for (int i = 0; i < 10; ++i) {
            Step();
            zvui::PumpMessages();
        }
        EXPECT_STREQ(c->CurrentPage(), page);
        return BackPixel(c, 5, 5) == kTileColour;
    }
};

TEST_F(HostileWorksTest, AWorkFromASiteOpensNoLibraryOfThisMachine)
{
    TempFolder dir;
    const std::string library = dir.Path() + "/素材库.zvb";
    ASSERT_TRUE(mattest::WriteLibrary(library, {{"图片\\tile.png", TileBytes()}}));
    setenv("ZV_DRIVES", ("C=" + dir.Path()).c_str(), 1);
    const std::string item = ";图片\\tile.png";
    const std::vector<PageSpec> pages = {
        {"S", SolidBackground(0, 128, 0), ""},
        PicturePage("A", "OLEBase://" + library + item),
        PicturePage("B", "OLEBase://c:\\素材库.zvb" + item),
        PicturePage("C", "olebase://C:/素材库.ZVB" + item),
        PicturePage("D", "OLEBase://file://" + library + item),
        PicturePage("E", "OLEBase://\\\\server\\share\\素材库.zvb" + item),
        PicturePage("F", "OLEBase://素材库.zvb" + item),
        PicturePage("G", "OLEBase://../素材库.zvb" + item),
    };
    nettest::HttpTestServer server;
    server.Set("/%E8%AF%BE%E4%BB%B6/w.xzv", {200, WorkXml(pages), "", false});

    OpenWatch watch(dir.Path());
    PagesCtrl* c = NewControl();
    Open(c, server.Url("/课件/w.xzv"));
    Step();
    for (const PageSpec& p : pages) {
        if (p.name == "S") continue;
        SCOPED_TRACE(p.name);
        EXPECT_FALSE(ShowsPicture(c, p.name.c_str()));
        EXPECT_EQ(BackPixel(c, 5, 5), kPageColour);
    }
    EXPECT_TRUE(GetMaterialLibraryList().IsEmpty());
    EXPECT_EQ(watch.Opened(), std::vector<std::string>{});

    // The same library from a work on this machine opens (and the watch sees it).
    PagesCtrl* local = NewControl();
    Open(local, WriteNamed(dir, "本地.xzv", WorkXml(pages)));
    Step();
    EXPECT_TRUE(ShowsPicture(local, "A"));
    EXPECT_TRUE(ShowsPicture(local, "B"));
    const std::vector<std::string> opened = watch.Opened();
    EXPECT_NE(std::find(opened.begin(), opened.end(), u8"素材库.zvb"), opened.end());
    unsetenv("ZV_DRIVES");
}

TEST_F(HostileWorksTest, FifosAndFoldersAreRefusedAtOnce)
{
    TempFolder dir;
    const std::string disk = text::GbkToUtf8(dir.Path());
    std::vector<std::string> fifos;
    for (const char* name : {u8"/管道.zvb", u8"/管道.png", u8"/管道.xzv"}) {
        fifos.push_back(disk + name);
        ASSERT_EQ(mkfifo(fifos.back().c_str(), 0600), 0);
    }
    ASSERT_EQ(mkdir((disk + u8"/目录.zvb").c_str(), 0755), 0);
    ASSERT_EQ(mkdir((disk + u8"/目录.xzv").c_str(), 0755), 0);
    // The work's own library "_作品.zvb" is a FIFO too.
    fifos.push_back(disk + u8"/_作品.zvb");
    ASSERT_EQ(mkfifo(fifos.back().c_str(), 0600), 0);
    FifoWatchdog watchdog(fifos);
    const auto start = std::chrono::steady_clock::now();

    const std::vector<PageSpec> pages = {
        {"S", SolidBackground(0, 128, 0), ""},
        PicturePage("L", "OLEBase://" + dir.Path() + "\\管道.zvb;图片\\tile.png"),
        PicturePage("M", ".\\管道.png"),
        PicturePage("F", "OLEBase://" + dir.Path() + "/目录.zvb;图片\\tile.png"),
        PicturePage("O", "OLEBase://*;图片\\tile.png"),
    };
    PagesCtrl* c = NewControl();
    Open(c, WriteNamed(dir, "作品.xzv", WorkXml(pages)));
    Step();
    for (const char* page : {"L", "M", "F", "O"}) {
        SCOPED_TRACE(page);
        EXPECT_FALSE(ShowsPicture(c, page));
        EXPECT_EQ(BackPixel(c, 5, 5), kPageColour);
    }
    EXPECT_TRUE(GetMaterialLibraryList().IsEmpty());

    // Works that are a FIFO or a folder end their download state; a folder says so.
    const char* const kFolder = "该作品无法打开，它是一个文件夹，不是作品文件...";
    const std::pair<std::string, const char*> works[] = {{dir.Path() + "/管道.xzv", "该作品无法下载..."},
                                                         {dir.Path() + "/目录.xzv", kFolder},
                                                         {"file://" + dir.Path() + "/目录.xzv", kFolder}};
    for (const auto& work : works) {
        SCOPED_TRACE(text::GbkToUtf8(work.first));
        PagesCtrl* w = NewControl();
        Open(w, work.first);
        EXPECT_EQ(w->PlayState(), PLAYSTATE_LOADFAILED);
        EXPECT_STREQ(w->Message(), work.second);
    }
    EXPECT_FALSE(watchdog.Fired());
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));
}

TEST_F(HostileWorksTest, RedirectsAreFollowedOnlyWithinTheWorksSite)
{
    const std::string tile = TileBytes();
    nettest::HttpTestServer site;
    nettest::HttpTestServer other;
    other.Set("/tile.png", {200, tile, "", false});
    other.Set("/w.xzv", {200, WorkXml({{"P", SolidBackground(0, 0, 0), ""}}), "", false});
    // 课件 and 图片 as the wire has them.
    const std::string folder = "/%E8%AF%BE%E4%BB%B6";
    site.Set(folder + "/%E5%9B%BE%E7%89%87/tile.png", {200, tile, "", false});
    site.Set(folder + "/moved.png", {302, "", "Location: %E5%9B%BE%E7%89%87/tile.png\r\n", false});
    site.Set(folder + "/away.png", {302, "", "Location: " + other.Url("/tile.png") + "\r\n", false});
    site.Set(folder + "/byname.png",
             {301, "", "Location: http://localhost:" + std::to_string(site.Port()) + folder + "/moved.png\r\n", false});
    site.Set(folder + "/jump.xzv", {302, "", "Location: " + other.Url("/w.xzv") + "\r\n", false});
    const std::vector<PageSpec> pages = {
        {"S", SolidBackground(0, 128, 0), ""},
        PicturePage("In", "moved.png"),
        PicturePage("Out", "away.png"),
        PicturePage("Name", ".\\byname.png"),
    };
    site.Set(folder + "/w.xzv", {200, WorkXml(pages), "", false});

    PagesCtrl* c = NewControl();
    Open(c, site.Url("/课件/w.xzv"));
    Step();
    EXPECT_TRUE(ShowsPicture(c, "In"));
    EXPECT_FALSE(ShowsPicture(c, "Out"));
    EXPECT_EQ(BackPixel(c, 5, 5), kPageColour);
    EXPECT_FALSE(ShowsPicture(c, "Name"));

    // A work whose address sends the player off its site is not played.
    PagesCtrl* jumped = NewControl();
    Open(jumped, site.Url("/课件/jump.xzv"));
    EXPECT_EQ(jumped->PlayState(), PLAYSTATE_LOADFAILED);
    EXPECT_STREQ(jumped->Message(), "该作品无法下载...");
    EXPECT_TRUE(other.Requests().empty());

    // A work on this machine goes wherever its addresses send it, as before.
    TempFolder dir;
    PagesCtrl* local = NewControl();
    Open(local, WriteNamed(dir, "本地.xzv", WorkXml({{"S", SolidBackground(0, 128, 0), ""},
                                                     PicturePage("Out", site.Url("/课件/away.png"))})));
    Step();
    EXPECT_TRUE(ShowsPicture(local, "Out"));
    EXPECT_EQ(other.Requests(), std::vector<std::string>{"/tile.png"});
}

TEST_F(HostileWorksTest, AWorkOverTheReadersLimitPlaysFromThisMachineButNotFromASite)
{
    // One byte over the XML reader's limit: a page, then a page of objects of no type.
    std::string work = WorkXml({{"大页", SolidBackground(0, 0, 128), ""}, {"填充", "", ""}});
    std::string objects;
    const std::string object = "<ZaventaObj><Text>" + std::string(4070, 'x') + "</Text></ZaventaObj>";
    while (work.size() + objects.size() + object.size() <= kXmlMaxInputBytes) objects += object;
    objects += std::string(kXmlMaxInputBytes + 1 - work.size() - objects.size(), ' ');
    work.insert(work.rfind("</ZaventaScene>"), objects);
    ASSERT_EQ(work.size(), kXmlMaxInputBytes + 1);

    TempFolder dir;
    PagesCtrl* local = NewControl();
    Open(local, WriteNamed(dir, "大作品.xzv", work), kLargeWorkSeconds);
    Step();
    EXPECT_EQ(local->PlayState(), PLAYSTATE_PLAYING);
    EXPECT_STREQ(local->CurrentPage(), "大页");
    EXPECT_EQ(BackPixel(local, 5, 5), kPageColour);

    nettest::HttpTestServer server;
    server.Set("/%E5%A4%A7.xzv", {200, work, "", false});
    PagesCtrl* remote = NewControl();
    Open(remote, server.Url("/大.xzv"), kLargeWorkSeconds);
    Steps(2);
    EXPECT_EQ(remote->PlayState(), PLAYSTATE_LOADFAILED);
    EXPECT_STREQ(remote->Message(), "该作品无法读取，它不是有效的作品文件...");
}

TEST_F(HostileWorksTest, AWorkThatCannotBeReadSaysSoAndTellsItsHost)
{
    TempFolder dir;
    nettest::HttpTestServer server;
    server.Set("/%E8%AF%BE%E4%BB%B6/garbage.xzv", {200, "<html>not a work", "", false});
    // One page element with 10^5 attributes: refused before the parser compares them.
    std::string attributes;
    for (int i = 0; i < 100000; ++i) attributes += " a" + std::to_string(i) + "=\"1\"";
    std::string crowded = WorkXml({{"页", SolidBackground(0, 128, 0), ""}});
    crowded.insert(crowded.find("<ZaventaScene name") + 13, attributes + " ");
    server.Set("/%E8%AF%BE%E4%BB%B6/crowded.xzv", {200, crowded, "", false});
    const struct {
        std::string src;
        const char* message;
    } cases[] = {
        {WriteNamed(dir, "坏.xzv", "this is not a work"), "该作品无法读取，它不是有效的作品文件..."},
        {WriteNamed(dir, "别的.xzv", "<?xml version=\"1.0\"?><Other/>"), "该作品无法读取，它不是有效的作品文件..."},
        {WriteNamed(dir, "空.xzv", ""), "该作品无法读取，它不是有效的作品文件..."},
        {server.Url("/课件/garbage.xzv"), "该作品无法读取，它不是有效的作品文件..."},
        {WriteNamed(dir, "属性.xzv", crowded), "该作品无法读取，它不是有效的作品文件..."},
        {server.Url("/课件/crowded.xzv"), "该作品无法读取，它不是有效的作品文件..."},
        {dir.Path() + "/没有.xzv", "该作品无法下载..."},
        {server.Url("/课件/没有.xzv"), "该作品无法下载..."},
    };
    for (const auto& w : cases) {
        SCOPED_TRACE(text::GbkToUtf8(w.src));
        ReportingSite site;
        PagesCtrl* c = NewControl();
        c->SetClientSite(&site);
        Open(c, w.src);
        Steps(2);
        EXPECT_EQ(c->PlayState(), PLAYSTATE_LOADFAILED);
        EXPECT_STREQ(c->Message(), w.message);
        EXPECT_EQ(site.reports, std::vector<std::string>{w.src + " | " + w.message});

        // A work that plays afterwards clears the message.
        Open(c, WriteNamed(dir, "好.xzv", WorkXml({{"P", SolidBackground(0, 128, 0), ""}})));
        Step();
        EXPECT_EQ(c->PlayState(), PLAYSTATE_PLAYING);
        EXPECT_STREQ(c->Message(), "正在下载...");
        EXPECT_EQ(site.reports.size(), 1u);
        c->SetClientSite(nullptr);
        EXPECT_EQ(site.refs, 1);
    }
}

TEST_F(HostileWorksTest, StarNamesTheWorksOwnLibraryBesideIt)
{
    const std::string tile = TileBytes();
    const std::vector<PageSpec> pages = {
        {"S", SolidBackground(0, 128, 0), ""},
        PicturePage("Own", "OLEBase://*;图片\\tile.png"),
        PicturePage("Missing", "OLEBase://*;图片\\none.png"),
    };

    // On this machine: "_" + the work file's title + ".zvb" in the work's folder.
    TempFolder dir;
    ASSERT_EQ(mkdir((text::GbkToUtf8(dir.Path()) + u8"/课件").c_str(), 0755), 0);
    ASSERT_TRUE(mattest::WriteLibrary(dir.Path() + "/课件/_演示.第一课.zvb", {{"图片\\tile.png", tile}}));
    PagesCtrl* local = NewControl();
    Open(local, WriteNamed(dir, "课件/演示.第一课.XZV", WorkXml(pages)));
    Step();
    EXPECT_TRUE(ShowsPicture(local, "Own"));
    EXPECT_FALSE(ShowsPicture(local, "Missing"));

    // On a site: the library beside the work on the same site, fetched from there.
    nettest::HttpTestServer server;
    std::ifstream in(text::GbkToUtf8(dir.Path()) + u8"/课件/_演示.第一课.zvb", std::ios::binary);
    const std::string library((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(library.empty());
    // 课件/演示.xzv and 课件/_演示.zvb as the wire has them.
    server.Set("/%E8%AF%BE%E4%BB%B6/%E6%BC%94%E7%A4%BA.xzv", {200, WorkXml(pages), "", false});
    server.Set("/%E8%AF%BE%E4%BB%B6/_%E6%BC%94%E7%A4%BA.zvb", {200, library, "", false});
    PagesCtrl* remote = NewControl();
    Open(remote, server.Url("/课件/演示.xzv"));
    Step();
    EXPECT_TRUE(ShowsPicture(remote, "Own"));
    EXPECT_FALSE(ShowsPicture(remote, "Missing"));
    const std::vector<std::string> requests = server.Requests();
    EXPECT_EQ(std::count(requests.begin(), requests.end(), "/%E8%AF%BE%E4%BB%B6/_%E6%BC%94%E7%A4%BA.zvb"), 1);
}

}  // namespace test_player_pages_hostile
