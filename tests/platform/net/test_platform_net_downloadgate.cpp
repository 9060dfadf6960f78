// The gate of a work's downloads: bytes are taken from the work's budget as they arrive and
// stay taken while the stream handed over (or whoever took its bytes out) keeps them; a
// download the budget cannot hold fails as one over its cap does; at most
// kMaxLoadsInFlight downloads of one gate run at once, the others wait their turn.
#include "platform/net/downloadgate.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "http_test_server.h"
#include "net_test_util.h"
#include "platform/com/ccomptr.h"
#include "platform/net/bindctx.h"
#include "platform/net/urlmoniker.h"
#include "platform/storage/memstream.h"
#include "platform/text/codepage.h"

namespace test_platform_net_downloadgate {

using nettest::PumpUntil;
using nettest::RecordingCallback;
using nettest::W;

// A work's budget as the player keeps one: what is left, given back as shares go. Each
// take is logged under the budget's name, on whatever thread it happens.
class Budget {
public:
    Budget(long long bytes, std::string name) : left_(std::make_shared<std::atomic<long long>>(bytes)), name_(name) {}

    std::shared_ptr<zvnet::DownloadGate> Gate()
    {
        return nettest::BudgetGate(left_, [name = name_] { Log(name); });
    }
    long long Left() const { return *left_; }

    // The names of the budgets taken from, in order, shared by every budget of a test.
    static std::vector<std::string> Taken()
    {
        std::lock_guard<std::mutex> hold(LogLock());
        return LogOf();
    }
    // Waits until a budget of that name was taken from (10 s of real time at most only keeps
    // a broken test from hanging).
    static bool WaitForTake(const std::string& name)
    {
        std::unique_lock<std::mutex> hold(LogLock());
        return Changed().wait_for(hold, std::chrono::seconds(10), [&] {
            for (const std::string& s : LogOf())
                if (s == name) return true;
            return false;
        });
    }
    static void ClearLog()
    {
        std::lock_guard<std::mutex> hold(LogLock());
        LogOf().clear();
    }

private:
    static void Log(const std::string& name)
    {
        {
            std::lock_guard<std::mutex> hold(LogLock());
            LogOf().push_back(name);
        }
        Changed().notify_all();
    }
    static std::mutex& LogLock()
    {
        static std::mutex lock;
        return lock;
    }
    static std::vector<std::string>& LogOf()
    {
        static std::vector<std::string> log;
        return log;
    }
    static std::condition_variable& Changed()
    {
        static std::condition_variable changed;
        return changed;
    }

    std::shared_ptr<std::atomic<long long>> left_;
    std::string name_;
};

// The address as a work names it, in GBK (as literals here are).
CComPtr<IMoniker> Moniker(const std::string& address)
{
    CComPtr<IMoniker> pmk;
    std::u16string url = text::GbkToUtf16(address);
    EXPECT_EQ(S_OK, CreateURLMoniker(nullptr, W(url), &pmk)) << address;
    return pmk;
}

// A path a work names (GBK) as the server reads it from the request: in UTF-8, the bytes
// past ASCII escaped.
std::string OnTheWire(const std::string& path)
{
    std::string out;
    char hex[4];
    for (unsigned char c : text::GbkToUtf8(path)) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            out += hex;
        }
    }
    return out;
}

HRESULT StartBinding(IMoniker* pmk, RecordingCallback* callback, const std::shared_ptr<zvnet::DownloadGate>& gate)
{
    CComPtr<IBindCtx> pbc;
    HRESULT hr = CreateAsyncBindCtx(0, callback, nullptr, &pbc);
    if (FAILED(hr)) return hr;
    zvnet::SetBindGate(pbc, gate);
    IStream* direct = nullptr;
    hr = pmk->BindToStorage(pbc, nullptr, IID_IStream, reinterpret_cast<void**>(&direct));
    EXPECT_EQ(nullptr, direct);
    return hr;
}

// Over http and from files (Chinese names), asynchronous and in the call: a body that fits
// is charged exactly its length while its stream lives, and its bytes can be taken out
// with their charge; one said to be longer than what is left fails at once and leaves the
// budget whole.
TEST(DownloadGateTest, BytesAreChargedAsTheyArriveAndGivenBackWithTheStream)
{
    constexpr long long kBudget = 3 << 20;
    const std::string fits(2 << 20, 'a');
    const std::string tooLong((3 << 20) + 1, 'b');
    nettest::HttpTestServer server;
    server.Set(OnTheWire("/课件/素材.png"), {200, fits, "", false});
    server.Set(OnTheWire("/课件/太大.png"), {200, tooLong, "", false});
    // Files are named in UTF-8 on the disk, in GBK by the work.
    nettest::ScratchDir dir;
    dir.Write(text::GbkToUtf8("课件/素材.png"), fits);
    dir.Write(text::GbkToUtf8("课件/太大.png"), tooLong);
    const std::string file = dir.Path() + "/课件/素材.png";
    const std::string bigFile = dir.Path() + "/课件/太大.png";
    struct Case {
        std::string address;
        bool fits;
    };
    const Case cases[] = {{server.Url("/课件/素材.png"), true},
                          {server.Url("/课件/太大.png"), false},
                          {file, true},
                          {bigFile, false}};
    for (const Case& c : cases) {
        for (bool async : {true, false}) {
            SCOPED_TRACE(c.address + (async ? " asynchronous" : " in the call"));
            Budget budget(kBudget, "work");
            Budget::ClearLog();
            CComPtr<IMoniker> pmk = Moniker(c.address);
            CComPtr<IStream> stream;
            HRESULT stop = E_PENDING;
            if (async) {
                auto* callback = new RecordingCallback;
                ASSERT_EQ(MK_S_ASYNCHRONOUS, StartBinding(pmk, callback, budget.Gate()));
                ASSERT_TRUE(PumpUntil([&] { return callback->Stopped(); }));
                stop = callback->stopResult;
                stream = callback->stream;
                callback->Release();
            } else {
                // A plain bind context: the moniker's gate.
                ASSERT_EQ(S_OK, zvnet::SetMonikerGate(pmk, budget.Gate()));
                CComPtr<IBindCtx> plain;
                ASSERT_EQ(S_OK, CreateBindCtx(0, &plain));
                stop = pmk->BindToStorage(plain, nullptr, IID_IStream, reinterpret_cast<void**>(&stream));
            }
            if (!c.fits) {
                EXPECT_EQ(INET_E_DATA_NOT_AVAILABLE, stop);
                EXPECT_FALSE(stream);
                EXPECT_EQ(kBudget, budget.Left());
                // Its length was said: it failed at once, not after taking room chunk by chunk.
                EXPECT_LE(Budget::Taken().size(), 1u);
                continue;
            }
            ASSERT_EQ(S_OK, stop);
            ASSERT_TRUE(stream);
            EXPECT_EQ(kBudget - static_cast<long long>(fits.size()), budget.Left());
            std::vector<BYTE> bytes;
            std::shared_ptr<void> charge;
            ASSERT_TRUE(TakeMemStreamBytes(stream, &bytes, &charge));
            stream.Release();
            EXPECT_EQ(fits.size(), bytes.size());
            EXPECT_EQ(kBudget - static_cast<long long>(fits.size()), budget.Left());
            charge.reset();
            EXPECT_EQ(kBudget, budget.Left());
        }
    }
}

// A body of no said length is charged as its bytes come (not the room its block has past
// them), and while its block moves to a larger one the bytes copied are charged twice: two
// of 1.5 MiB fetched one after the other fit a budget of 4 MiB, the first kept while the
// second comes. A third does not: it fails, leaving the budget as it was before it.
TEST(DownloadGateTest, ABodyOfNoSaidLengthIsChargedForItsBytes)
{
    constexpr long long kBudget = 4 << 20;
    nettest::HttpTestServer server;
    const std::vector<std::string> names = {"/课件/第一段.bin", "/课件/第二段.bin", "/课件/第三段.bin"};
    for (const std::string& name : names) {
        nettest::HttpTestServer::Response body{200, std::string((3 << 20) / 2, 'a'), "", false};
        body.noLength = true;
        server.Set(OnTheWire(name), body);
    }
    Budget budget(kBudget, "work");
    const std::shared_ptr<zvnet::DownloadGate> gate = budget.Gate();
    std::vector<CComPtr<IStream>> kept;
    for (size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(text::GbkToUtf8(names[i]));
        const long long before = budget.Left();
        CComPtr<IMoniker> pmk = Moniker(server.Url(names[i]));
        auto* callback = new RecordingCallback;
        ASSERT_EQ(MK_S_ASYNCHRONOUS, StartBinding(pmk, callback, gate));
        ASSERT_TRUE(PumpUntil([&] { return callback->Stopped(); }));
        const HRESULT stop = callback->stopResult;
        CComPtr<IStream> stream = callback->stream;
        callback->Release();
        if (i < 2) {
            ASSERT_EQ(S_OK, stop);
            ASSERT_TRUE(stream);
            kept.push_back(stream);
        } else {
            EXPECT_EQ(INET_E_DATA_NOT_AVAILABLE, stop);
            EXPECT_FALSE(stream);
            EXPECT_EQ(before, budget.Left());
        }
    }
    kept.clear();
    EXPECT_EQ(kBudget, budget.Left());
}

// Of a work's downloads kMaxLoadsInFlight run; the next waits for one of them to end,
// while another work's downloads go on. Files are read when their download starts, so a
// file's charge shows whether its download has started.
TEST(DownloadGateTest, AWorkHasAtMostItsBoundOfDownloadsRunningAndTheRestWaitTheirTurn)
{
    const size_t bound = zvnet::DownloadGate::kMaxLoadsInFlight;
    nettest::HttpTestServer server;
    nettest::ScratchDir dir;
    dir.Write(text::GbkToUtf8("图片.png"), "picture");
    const std::string file = dir.Path() + "/图片.png";
    Budget work(64 << 20, "work");
    Budget other(64 << 20, "other");
    std::shared_ptr<zvnet::DownloadGate> gate = work.Gate();
    Budget::ClearLog();

    std::vector<RecordingCallback*> callbacks;
    for (size_t i = 0; i < bound; ++i) {
        const std::string path = "/慢" + std::to_string(i) + ".png";
        server.Set(OnTheWire(path), {200, "slow", "", true});
        callbacks.push_back(new RecordingCallback);
        ASSERT_EQ(MK_S_ASYNCHRONOUS, StartBinding(Moniker(server.Url(path)), callbacks.back(), gate));
    }
    ASSERT_TRUE(server.WaitForRequests(bound));
    callbacks.push_back(new RecordingCallback);
    ASSERT_EQ(MK_S_ASYNCHRONOUS, StartBinding(Moniker(file), callbacks.back(), gate));
    callbacks.push_back(new RecordingCallback);
    ASSERT_EQ(MK_S_ASYNCHRONOUS, StartBinding(Moniker(file), callbacks.back(), other.Gate()));

    // The other work's file has been read: the work's, started before it, waits its turn.
    ASSERT_TRUE(Budget::WaitForTake("other"));
    EXPECT_EQ(std::vector<std::string>{"other"}, Budget::Taken());

    server.Release();
    for (RecordingCallback* callback : callbacks) {
        ASSERT_TRUE(PumpUntil([&] { return callback->Stopped(); }));
        EXPECT_EQ(S_OK, callback->stopResult);
        callback->Release();
    }
    EXPECT_EQ(bound + 2, Budget::Taken().size());
    EXPECT_EQ(64 << 20, work.Left());
}

// A work's script lane keeps turns of its own: with the lane full and more of its loads
// waiting, a material of the work's pages starts at once; a load of the lane still waits.
TEST(DownloadGateTest, TheScriptLaneNeverHoldsThePagesOwnMaterials)
{
    const size_t bound = zvnet::DownloadGate::kMaxLoadsInFlight;
    nettest::HttpTestServer server;
    nettest::ScratchDir dir;
    dir.Write(text::GbkToUtf8("图片.png"), "picture");
    dir.Write(text::GbkToUtf8("数据.txt"), "a=1");
    Budget work(64 << 20, "work");
    std::shared_ptr<zvnet::DownloadGate> gate = work.Gate();
    std::shared_ptr<zvnet::DownloadGate> lane = gate->ScriptLane();
    EXPECT_EQ(lane, gate->ScriptLane());
    EXPECT_TRUE(lane->IsScriptLane());
    Budget::ClearLog();

    std::vector<RecordingCallback*> callbacks;
    for (size_t i = 0; i < bound; ++i) {
        const std::string path = "/慢" + std::to_string(i) + ".txt";
        server.Set(OnTheWire(path), {200, "slow", "", true});
        callbacks.push_back(new RecordingCallback);
        ASSERT_EQ(MK_S_ASYNCHRONOUS, StartBinding(Moniker(server.Url(path)), callbacks.back(), lane));
    }
    ASSERT_TRUE(server.WaitForRequests(bound));
    callbacks.push_back(new RecordingCallback);
    ASSERT_EQ(MK_S_ASYNCHRONOUS, StartBinding(Moniker(dir.Path() + "/数据.txt"), callbacks.back(), lane));
    RecordingCallback* picture = new RecordingCallback;
    callbacks.push_back(picture);
    ASSERT_EQ(MK_S_ASYNCHRONOUS, StartBinding(Moniker(dir.Path() + "/图片.png"), picture, gate));

    // The picture comes while the lane's loads are all still on their way.
    ASSERT_TRUE(PumpUntil([&] { return picture->Stopped(); }));
    EXPECT_EQ(S_OK, picture->stopResult);
    EXPECT_EQ(std::vector<std::string>{"work"}, Budget::Taken());
    for (size_t i = 0; i <= bound; ++i) EXPECT_FALSE(callbacks[i]->Stopped()) << i;

    server.Release();
    for (RecordingCallback* callback : callbacks) {
        ASSERT_TRUE(PumpUntil([&] { return callback->Stopped(); }));
        EXPECT_EQ(S_OK, callback->stopResult);
        callback->Release();
    }
    EXPECT_EQ(64 << 20, work.Left());
}

// A waiting download whose owner cancels it ends unheard, without its turn.
TEST(DownloadGateTest, AWaitingDownloadThatIsCancelledEndsUnheard)
{
    const size_t bound = zvnet::DownloadGate::kMaxLoadsInFlight;
    nettest::HttpTestServer server;
    Budget work(64 << 20, "work");
    std::shared_ptr<zvnet::DownloadGate> gate = work.Gate();
    std::vector<RecordingCallback*> running;
    for (size_t i = 0; i < bound; ++i) {
        const std::string path = "/" + std::to_string(i);
        server.Set(path, {200, "slow", "", true});
        running.push_back(new RecordingCallback);
        ASSERT_EQ(MK_S_ASYNCHRONOUS, StartBinding(Moniker(server.Url(path)), running.back(), gate));
    }
    server.Set(OnTheWire("/等待.png"), {200, "never asked", "", false});
    auto* waiting = new RecordingCallback;
    {
        zvnet::CancelSource owner;
        CComPtr<IBindCtx> pbc;
        ASSERT_EQ(S_OK, CreateAsyncBindCtx(0, waiting, nullptr, &pbc));
        zvnet::SetBindGate(pbc, gate);
        zvnet::SetBindCancelToken(pbc, owner.Token());
        IStream* direct = nullptr;
        ASSERT_EQ(MK_S_ASYNCHRONOUS,
                  Moniker(server.Url("/等待.png"))->BindToStorage(pbc, nullptr, IID_IStream,
                                                                 reinterpret_cast<void**>(&direct)));
    }
    ASSERT_TRUE(server.WaitForRequests(bound));
    server.Release();
    ASSERT_TRUE(PumpUntil([] { return zvnet::PendingBindings() == 0; }));
    EXPECT_EQ((std::vector<std::string>{"bindinfo", "start"}), waiting->events);
    waiting->Release();
    for (RecordingCallback* callback : running) {
        EXPECT_EQ(S_OK, callback->stopResult);
        callback->Release();
    }
    EXPECT_EQ(bound, server.Requests().size());
}

// A work's queue of waiting downloads is bounded: one started past the bound fails, heard
// later as any failed download is; and the owner's going away (the work's closing) ends
// every waiting one at once, while those running are still held by their server.
TEST(DownloadGateTest, AWorksWaitingDownloadsAreBoundedAndEndWithTheirOwner)
{
    const size_t bound = zvnet::DownloadGate::kMaxLoadsInFlight;
    const size_t waiting = zvnet::DownloadGate::kMaxLoadsWaiting;
    nettest::HttpTestServer server;
    nettest::ScratchDir dir;
    const std::string file = dir.Write(text::GbkToUtf8("数据.txt"), "a=1");
    const std::string address = text::Utf8ToGbk(file);
    Budget work(64 << 20, "work");
    std::shared_ptr<zvnet::DownloadGate> gate = work.Gate();
    std::vector<RecordingCallback*> running;
    for (size_t i = 0; i < bound; ++i) {
        const std::string path = "/" + std::to_string(i);
        server.Set(path, {200, "slow", "", true});
        running.push_back(new RecordingCallback);
        ASSERT_EQ(MK_S_ASYNCHRONOUS, StartBinding(Moniker(server.Url(path)), running.back(), gate));
    }
    ASSERT_TRUE(server.WaitForRequests(bound));

    std::vector<RecordingCallback*> queued, refused;
    {
        zvnet::CancelSource owner;
        for (size_t i = 0; i < waiting + 10; ++i) {
            auto* callback = new RecordingCallback;
            (i < waiting ? queued : refused).push_back(callback);
            CComPtr<IBindCtx> pbc;
            ASSERT_EQ(S_OK, CreateAsyncBindCtx(0, callback, nullptr, &pbc));
            zvnet::SetBindGate(pbc, gate);
            zvnet::SetBindCancelToken(pbc, owner.Token());
            IStream* direct = nullptr;
            ASSERT_EQ(MK_S_ASYNCHRONOUS,
                      Moniker(address)->BindToStorage(pbc, nullptr, IID_IStream, reinterpret_cast<void**>(&direct)));
        }
        // Those past the bound fail; the rest wait.
        for (RecordingCallback* callback : refused) {
            ASSERT_TRUE(PumpUntil([&] { return callback->Stopped(); }));
            EXPECT_EQ(INET_E_DOWNLOAD_FAILURE, callback->stopResult);
        }
    }
    // The owner went: the waiting ones end unheard, without waiting for the running ones.
    ASSERT_TRUE(PumpUntil([&] { return zvnet::PendingBindings() == bound; }));
    for (RecordingCallback* callback : queued) {
        EXPECT_EQ((std::vector<std::string>{"bindinfo", "start"}), callback->events);
        callback->Release();
    }
    for (RecordingCallback* callback : refused) callback->Release();
    server.Release();
    for (RecordingCallback* callback : running) {
        ASSERT_TRUE(PumpUntil([&] { return callback->Stopped(); }));
        EXPECT_EQ(S_OK, callback->stopResult);
        callback->Release();
    }
    EXPECT_EQ(64 << 20, work.Left());
}

}  // namespace test_platform_net_downloadgate
