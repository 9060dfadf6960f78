// Fetching into memory with libcurl: whole resources from files and a local HTTP server,
// failures as result codes (never a crash), the size limit, redirects that may not lead
// to local files, and cancellation of a transfer that waits on its server.
#include "platform/net/transfer.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include "http_test_server.h"
#include "net_test_util.h"
#include "platform/net/urlmoniker.h"

namespace test_platform_net_transfer {

using namespace zvnet;
using namespace zvnet::detail;

std::string Text(const Transfer& t) { return std::string(t.data.begin(), t.data.end()); }

Transfer Fetch(const std::string& address, uint32_t maxBytes = 1u << 20, CancelToken token = CancelToken())
{
    Transfer t;
    t.address = ParseAddress(address);
    t.settings.maxBytes = maxBytes;
    t.settings.connectTimeoutMs = 5000;
    t.token = token;
    RunTransfer(t);
    return t;
}

TEST(TransferTest, FilesWholeOrNotAtAll)
{
    nettest::ScratchDir dir;
    std::string bytes(5000, '\0');
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7);
    dir.Write("Media/Clip.Bin", bytes);
    dir.Write("Media/Empty.txt", "");

    Transfer t = Fetch(dir.Path() + "/media/clip.bin");
    EXPECT_EQ(S_OK, t.result);
    EXPECT_EQ(bytes, Text(t));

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
    EXPECT_EQ(INET_E_RESOURCE_NOT_FOUND, Fetch("\\\\server\\share\\a.bin").result);
    EXPECT_EQ(INET_E_INVALID_URL, Fetch("relative/a.bin").result);
}

TEST(TransferTest, HttpResultsAndLimits)
{
    nettest::HttpTestServer server;
    server.Set("/a.xzv", {200, "<ZaventaProject/>", "", false});
    server.Set("/big", {200, std::string(3000, 'b'), "", false});
    server.Set("/moved", {302, "", "Location: /a.xzv\r\n", false});
    server.Set("/tofile", {302, "", "Location: file:///etc/passwd\r\n", false});
    server.Set("/secret", {403, "no", "", false});
    server.Set("/broken", {500, "oops", "", false});

    Transfer t = Fetch(server.Url("/a.xzv"));
    EXPECT_EQ(S_OK, t.result);
    EXPECT_EQ("<ZaventaProject/>", Text(t));

    t = Fetch(server.Url("/moved"));
    EXPECT_EQ(S_OK, t.result);
    EXPECT_EQ("<ZaventaProject/>", Text(t));

    // A server may not send the player on to a file of this machine.
    t = Fetch(server.Url("/tofile"));
    EXPECT_TRUE(FAILED(t.result));
    EXPECT_TRUE(t.data.empty());

    EXPECT_EQ(S_OK, Fetch(server.Url("/big"), 3000).result);
    t = Fetch(server.Url("/big"), 2999);
    EXPECT_TRUE(FAILED(t.result));
    EXPECT_TRUE(t.data.empty());

    EXPECT_EQ(INET_E_RESOURCE_NOT_FOUND, Fetch(server.Url("/missing")).result);
    EXPECT_EQ(E_ACCESSDENIED, Fetch(server.Url("/secret")).result);
    EXPECT_EQ(INET_E_DOWNLOAD_FAILURE, Fetch(server.Url("/broken")).result);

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
    ASSERT_TRUE(server.WaitForRequests(1));
    owner.Cancel();
    {
        std::unique_lock<std::mutex> guard(lock);
        ASSERT_TRUE(cv.wait_for(guard, std::chrono::seconds(10), [&] { return doneCount > 0; }));
    }
    EXPECT_EQ(E_ABORT, t->result);
    server.Release();

    // A transfer whose owner is already gone never starts.
    Transfer gone = Fetch(server.Url("/slow"), 1 << 20, owner.Token());
    EXPECT_EQ(E_ABORT, gone.result);
    EXPECT_EQ(1u, server.Requests().size());
    std::lock_guard<std::mutex> guard(lock);
    EXPECT_EQ(1, doneCount);
}

TEST(TransferTest, ManyTransfersAtOnceEachEndOnce)
{
    nettest::HttpTestServer server;
    const int count = 24;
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
        StartTransfer(t, [&, i] {
            std::lock_guard<std::mutex> guard(lock);
            ++ends[i];
            cv.notify_all();
        });
    }
    std::unique_lock<std::mutex> guard(lock);
    ASSERT_TRUE(cv.wait_for(guard, std::chrono::seconds(10), [&] {
        for (int e : ends)
            if (e == 0) return false;
        return true;
    }));
    for (int i = 0; i < count; ++i) {
        EXPECT_EQ(1, ends[i]);
        EXPECT_EQ(S_OK, transfers[i]->result);
        EXPECT_EQ(std::string(1000 + i, 'a' + i % 26), Text(*transfers[i]));
    }
}

}  // namespace test_platform_net_transfer
