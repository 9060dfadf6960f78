// Fetching into memory with libcurl: whole resources from files and a local HTTP server,
// failures as result codes (never a crash), the size limit, only regular files read,
// redirects that may not lead to local files nor off the site allowed (checked on every
// hop, on the caller's thread and the download thread alike), and cancellation of a
// transfer that waits on its server.
#include <gtest/gtest.h>

#include "platform/net/transfer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

#include "http_test_server.h"
#include "net_test_util.h"
#include "platform/net/urlmoniker.h"
#include "platform/text/codepage.h"

namespace test_platform_net_transfer {

using namespace zvnet;
using namespace zvnet::detail;

// Goes by the byte range rather than a C string, so zero bytes inside the data survive and the
// comparison covers the full length.
std::string Text(const Transfer& t) { return std::string(t.data.begin(), t.data.end()); }

// Runs the transfer on the calling thread: RunTransfer has filled in result and data by the time
// it returns, so nothing needs waiting for. An empty redirectSite leaves a redirect nothing but
// the address's own site; the 1 MiB default limit is far above the bodies used here, so a size
// failure needs an explicit maxBytes.
Transfer Fetch(const std::string& address, uint32_t maxBytes = 1u << 20, CancelToken token = CancelToken(),
               const std::string& redirectSite = "")
{
    Transfer t;
    t.address = ParseAddress(address);
    t.settings.maxBytes = maxBytes;
    t.settings.connectTimeoutMs = 5000;
    t.token = token;
    t.redirectSite = redirectSite;
    RunTransfer(t);
    return t;
}

// The same on the download thread, waited for.
Transfer FetchOnDownloadThread(const std::string& address, const std::string& redirectSite = "")
{
    // Shared ownership, as StartTransfer hands the object to another thread while this one still
    // needs it for the result.
    auto t = std::make_shared<Transfer>();
    t->address = ParseAddress(address);
    t->settings.maxBytes = 1u << 20;
    t->settings.connectTimeoutMs = 5000;
    t->redirectSite = redirectSite;
    std::promise<void> ended;
    // The promise turns the completion callback into something this thread can wait on. It also
    // guards the count: set_value throws if it is called a second time.
    StartTransfer(t, [&] { ended.set_value(); });
    EXPECT_EQ(ended.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
    // Copied after the future became ready, which orders the download thread's writes before this
    // read.
    return *t;
}

TEST(TransferTest, FilesWholeOrNotAtAll)
{
    nettest::ScratchDir dir;
    std::string bytes(5000, '\0');
    // 7 is odd, so the pattern runs through all 256 byte values before it repeats: i = 0 and i =
    // 256 both give 0, i = 37 gives 259, stored as 3. Zero and high bytes are thus in the middle
    // of the data, where text handling would cut or change them.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7);
    dir.Write("Media/Clip.Bin", bytes);
    dir.Write("Media/Empty.txt", "");

    // Asked for in lower case although the file was written as Media/Clip.Bin: the lookup must
    // match folder and file names whatever their case.
    Transfer t = Fetch(dir.Path() + "/media/clip.bin");
    EXPECT_EQ(S_OK, t.result);
    EXPECT_EQ(bytes, Text(t));

    // An empty file is a success with no data, unlike the failures below, which have no data
    // either; the result code is what tells them apart.
    t = Fetch("file://" + dir.Path() + "/MEDIA/EMPTY.TXT");
    EXPECT_EQ(S_OK, t.result);
    EXPECT_TRUE(t.data.empty());

    // Exactly the limit passes; one byte over fails before anything is read.
    EXPECT_EQ(S_OK, Fetch(dir.Path() + "/media/clip.bin", 5000).result);
    t = Fetch(dir.Path() + "/media/clip.bin", 4999);
    EXPECT_TRUE(FAILED(t.result));
    EXPECT_TRUE(t.data.empty());

    EXPECT_EQ(INET_E_RESOURCE_NOT_FOUND, Fetch(dir.Path() + "/media/missing.bin").result);
    EXPECT_EQ(INET_E_RESOURCE_NOT_FOUND, Fetch(dir.Path() + "/media").result);  // a folder
    // A share address is well formed, so it fails as a resource that is not there, while the
    // relative path below has no place to start from and fails as an address.
    EXPECT_EQ(INET_E_RESOURCE_NOT_FOUND, Fetch("\\\\server\\share\\a.bin").result);
    EXPECT_EQ(INET_E_INVALID_URL, Fetch("relative/a.bin").result);
}

TEST(TransferTest, HttpResultsAndLimits)
{
    nettest::HttpTestServer server;
    // The fields are the status, the body, extra header lines, and whether the answer is held back
    // until the server's Release.
    server.Set("/a.xzv", {200, "<ZaventaProject/>", "", false});
    server.Set("/big", {200, std::string(3000, 'b'), "", false});
    server.Set("/moved", {302, "", "Location: /a.xzv\r\n", false});
    server.Set("/tofile", {302, "", "Location: file:///etc/passwd\r\n", false});
    server.Set("/secret", {403, "no", "", false});
    server.Set("/broken", {500, "oops", "", false});

    Transfer t = Fetch(server.Url("/a.xzv"));
    EXPECT_EQ(S_OK, t.result);
    EXPECT_EQ("<ZaventaProject/>", Text(t));

    // The Location is a bare path, so it stays on the same server and is followed even though no
    // redirect site was given.
    t = Fetch(server.Url("/moved"));
    EXPECT_EQ(S_OK, t.result);
    EXPECT_EQ("<ZaventaProject/>", Text(t));

    // A server may not send the player on to a file of this machine.
    t = Fetch(server.Url("/tofile"));
    EXPECT_TRUE(FAILED(t.result));
    EXPECT_TRUE(t.data.empty());

    // The same edge as for files: 3000 bytes pass a limit of 3000 and fail one of 2999, and the
    // failed transfer must not leave the part already received in data.
    EXPECT_EQ(S_OK, Fetch(server.Url("/big"), 3000).result);
    t = Fetch(server.Url("/big"), 2999);
    EXPECT_TRUE(FAILED(t.result));
    EXPECT_TRUE(t.data.empty());

    EXPECT_EQ(INET_E_RESOURCE_NOT_FOUND, Fetch(server.Url("/missing")).result);
    // An HTTP error page has a body of its own ("no", "oops"), yet the status decides: 403 becomes
    // access denied, 500 a general download failure.
    EXPECT_EQ(E_ACCESSDENIED, Fetch(server.Url("/secret")).result);
    EXPECT_EQ(INET_E_DOWNLOAD_FAILURE, Fetch(server.Url("/broken")).result);

    // Nothing answers on this port, so the failure comes from connecting and not from a status;
    // the transfer must also leave a text that says why.
    t = Fetch("http://127.0.0.1:" + std::to_string(nettest::RefusingPort()) + "/a.xzv");
    EXPECT_EQ(INET_E_CANNOT_CONNECT, t.result);
    EXPECT_FALSE(t.error.empty());
}

TEST(TransferTest, CancelledTransferEndsWhileItsServerWaits)
{
    nettest::HttpTestServer server;
    server.Set("/slow", {200, "late", "", true});

    auto t = std::make_shared<Transfer>();
    t->address = ParseAddress(server.Url("/slow"));
    t->settings.maxBytes = 1 << 20;
    CancelSource owner;
    t->token = owner.Token();

    std::mutex lock;
    std::condition_variable cv;
    int doneCount = 0;
    StartTransfer(t, [&] {
        std::lock_guard<std::mutex> guard(lock);
        ++doneCount;
        cv.notify_all();
    });
    // Cancelling before the request has arrived would test a transfer that had not got going.
    // Waiting for it makes sure the transfer is blocked on the server's answer.
    ASSERT_TRUE(server.WaitForRequests(1));
    owner.Cancel();
    {
        std::unique_lock<std::mutex> guard(lock);
        // The predicate is checked before sleeping, so a callback that ran before this line is not
        // missed.
        ASSERT_TRUE(cv.wait_for(guard, std::chrono::seconds(10), [&] { return doneCount > 0; }));
    }
    // Seen after doneCount was read under the lock, so the download thread's last writes to the
    // transfer are visible here.
    EXPECT_EQ(E_ABORT, t->result);
    // Released after the transfer has ended, which shows that the cancel ended it and not a late
    // answer from the server.
    server.Release();

    // A transfer whose owner is already gone never starts.
    Transfer gone = Fetch(server.Url("/slow"), 1 << 20, owner.Token());
    EXPECT_EQ(E_ABORT, gone.result);
    EXPECT_EQ(1u, server.Requests().size());
    // The callback may run on the download thread, so the count is read under its lock even now;
    // still 1 means that the cancel did not report the end twice.
    std::lock_guard<std::mutex> guard(lock);
    EXPECT_EQ(1, doneCount);
}

TEST(TransferTest, ManyTransfersAtOnceEachEndOnce)
{
    nettest::HttpTestServer server;
    const int count = 24;
    // Each body has its own length and letter: file 0 is 1000 times 'a', file 23 is 1023 times
    // 'x'. Data that ended up in another transfer's buffer would show in both.
    for (int i = 0; i < count; ++i) server.Set("/f" + std::to_string(i), {200, std::string(1000 + i, 'a' + i % 26), "", false});

    std::mutex lock;
    std::condition_variable cv;
    std::vector<int> ends(count, 0);
    std::vector<std::shared_ptr<Transfer>> transfers;
    for (int i = 0; i < count; ++i) {
        auto t = std::make_shared<Transfer>();
        t->address = ParseAddress(server.Url("/f" + std::to_string(i)));
        t->settings.maxBytes = 1 << 20;
        transfers.push_back(t);
        // The index is captured by value, because the loop has moved on by the time the callback
        // runs; the lock, the condition and the counters outlive the loop and go by reference.
        StartTransfer(t, [&, i] {
            std::lock_guard<std::mutex> guard(lock);
            ++ends[i];
            cv.notify_all();
        });
    }
    std::unique_lock<std::mutex> guard(lock);
    // Waits until no counter is zero. The wait returns with the lock held, and it stays held
    // through the checks below, so no callback can change the counters meanwhile.
    ASSERT_TRUE(cv.wait_for(guard, std::chrono::seconds(10), [&] {
        for (int e : ends)
            if (e == 0) return false;
        return true;
    }));
    for (int i = 0; i < count; ++i) {
        // The wait was content with any count above zero; this is what catches a transfer that
        // reported its end twice.
        EXPECT_EQ(1, ends[i]);
        EXPECT_EQ(S_OK, transfers[i]->result);
        EXPECT_EQ(std::string(1000 + i, 'a' + i % 26), Text(*transfers[i]));
    }
}

TEST(TransferTest, OnlyRegularFilesAreReadAndAFifoNeverWaits)
{
    nettest::ScratchDir dir;
    dir.Write(u8"素材/图.png", "png");
    const std::string fifo = dir.Path() + u8"/素材/管道.png";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Were the FIFO opened for reading, it would wait for a writer for good; a writer
    // that shows up after 5 s lets a broken transfer end, and the test fail.
    std::promise<void> done;
    std::thread watchdog([&, f = done.get_future()] {
        if (f.wait_for(std::chrono::seconds(5)) == std::future_status::ready) return;
        // O_RDWR opens a FIFO at once on Linux even when nobody reads it, where a non-blocking
        // open for writing alone would fail. It frees an open that waits for a writer, and the
        // close then gives that reader its end of file.
        const int fd = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK);
        if (fd >= 0) ::close(fd);
    });
    // Addresses go in as GBK, the way the library takes Chinese paths. One regular file proves
    // that the names convert properly; the FIFO, the folder and the devices must then be turned
    // down for what they are and not for their names.
    const struct {
        std::string address;
        HRESULT result;
    } cases[] = {
        {text::Utf8ToGbk(dir.Path() + u8"/素材/图.png"), S_OK},
        {text::Utf8ToGbk(fifo), INET_E_RESOURCE_NOT_FOUND},
        {"file://" + text::Utf8ToGbk(fifo), INET_E_RESOURCE_NOT_FOUND},
        {text::Utf8ToGbk(dir.Path() + u8"/素材"), INET_E_RESOURCE_NOT_FOUND},
        {"/dev/zero", INET_E_RESOURCE_NOT_FOUND},
        {"/dev/tty", INET_E_RESOURCE_NOT_FOUND},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(text::GbkToUtf8(c.address));
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(Fetch(c.address).result, c.result);
        EXPECT_EQ(FetchOnDownloadThread(c.address).result, c.result);
        // Both fetches together must stay under 4 s, less than the watchdog's 5 s, so a fetch that
        // had to be freed by it fails here even if its result code were right.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));
    }
    // Must come before the join: it wakes the watchdog at once, which otherwise sits out the rest
    // of its 5 s and opens the FIFO.
    done.set_value();
    watchdog.join();
}

TEST(TransferTest, RedirectsStayOnTheSiteTheTransferAllows)
{
    nettest::HttpTestServer site;
    nettest::HttpTestServer other;
    const std::string otherUrl = other.Url("/x.png");
    other.Set("/x.png", {200, "elsewhere", "", false});
    // 课件 as the wire has it.
    const std::string folder = "/%E8%AF%BE%E4%BB%B6";
    site.Set(folder + "/a.png", {200, "here", "", false});
    // A Location relative to the current folder, so it must be resolved against the address being
    // fetched to find a.png beside it.
    site.Set(folder + "/moved.png", {302, "", "Location: a.png\r\n", false});
    // Two hops on one site: twice.png leads to moved.png, which leads to a.png.
    site.Set(folder + "/twice.png", {301, "", "Location: /%E8%AF%BE%E4%BB%B6/moved.png\r\n", false});
    site.Set(folder + "/away.png", {302, "", "Location: " + otherUrl + "\r\n", false});
    // The same server and port under another name. Sites are told apart by the host as written,
    // not by the machine it resolves to, so this counts as leaving the site.
    site.Set(folder + "/byname.png",
             {307, "", "Location: http://localhost:" + std::to_string(site.Port()) + folder + "/a.png\r\n", false});
    // The first hop stays on the site and the second leaves it, so a check of the first Location
    // alone would let this through.
    site.Set(folder + "/hop.png", {302, "", "Location: /%E8%AF%BE%E4%BB%B6/away.png\r\n", false});
    site.Set(folder + "/loop.png", {302, "", "Location: /%E8%AF%BE%E4%BB%B6/loop.png\r\n", false});
    site.Set(folder + "/tofile.png", {302, "", "Location: file:///etc/passwd\r\n", false});
    const std::string siteName = SiteOf(site.Url("/"));

    // An empty redirectSite acts as the address's own site, hence equal results for "" and
    // siteName. With kAnySite two refusals remain: a redirect to a local file, and a loop that
    // never reaches an answer.
    const struct {
        const char* path;
        std::string redirectSite;
        HRESULT result;
        const char* body;
    } cases[] = {
        {"/课件/moved.png", "", S_OK, "here"},
        {"/课件/twice.png", "", S_OK, "here"},
        {"/课件/twice.png", siteName, S_OK, "here"},
        {"/课件/away.png", "", INET_E_REDIRECT_FAILED, ""},
        {"/课件/away.png", siteName, INET_E_REDIRECT_FAILED, ""},
        {"/课件/hop.png", "", INET_E_REDIRECT_FAILED, ""},
        {"/课件/byname.png", "", INET_E_REDIRECT_FAILED, ""},
        {"/课件/loop.png", "", INET_E_REDIRECT_FAILED, ""},
        {"/课件/tofile.png", kAnySite, INET_E_REDIRECT_FAILED, ""},
        {"/课件/loop.png", kAnySite, INET_E_REDIRECT_FAILED, ""},
        // A site that is not the address's own allows nothing there but redirects to it.
        {"/课件/a.png", SiteOf(otherUrl), S_OK, "here"},
        {"/课件/moved.png", SiteOf(otherUrl), INET_E_REDIRECT_FAILED, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " within " + c.redirectSite);
        // Paths are written in Chinese here while the server's table is keyed by their
        // percent-encoded form, so a case can pass only if the name is encoded on the way.
        const std::string address = site.Url(c.path);
        // Both ways of running must give the same outcome; the list is built first, so both
        // fetches have ended when the checks begin.
        for (const Transfer& t : {Fetch(address, 1u << 20, CancelToken(), c.redirectSite),
                                  FetchOnDownloadThread(address, c.redirectSite)}) {
            EXPECT_EQ(t.result, c.result) << t.error;
            EXPECT_EQ(Text(t), c.body);
        }
    }
    // The other server never heard of any of it.
    EXPECT_TRUE(other.Requests().empty());

    // Any site, for a local work's downloads: the other server is asked.
    for (const Transfer& t : {Fetch(site.Url("/课件/hop.png"), 1u << 20, CancelToken(), kAnySite),
                              FetchOnDownloadThread(site.Url("/课件/hop.png"), kAnySite)}) {
        EXPECT_EQ(t.result, S_OK) << t.error;
        EXPECT_EQ(Text(t), "elsewhere");
    }
    // One request for each of the two fetches: hop.png leads to away.png on the first server, and
    // that one to /x.png here.
    EXPECT_EQ(other.Requests(), (std::vector<std::string>{"/x.png", "/x.png"}));
}

}  // namespace test_platform_net_transfer
