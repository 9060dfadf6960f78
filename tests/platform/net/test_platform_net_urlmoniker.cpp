// URL monikers bind http and file addresses to whole memory streams. Asynchronous
// bindings end later, from the message loop of the thread that started them, with one
// OnStopBinding each; a binding whose owner cancelled it tells its callback nothing.
// Redirects keep to the site the bind context or the moniker allows.
#include <gtest/gtest.h>

#include "platform/net/settings.h"
#include "platform/net/urlmoniker.h"

#include <thread>

#include "http_test_server.h"
#include "net_test_util.h"
#include "platform/com/ccomptr.h"
#include "platform/net/address.h"
#include "platform/net/bindctx.h"
#include "platform/text/codepage.h"
#include "platform/win/pendingload.h"
#include "platform/win/thread.h"

namespace test_platform_net_urlmoniker {

using nettest::PumpUntil;
using nettest::RecordingCallback;
using nettest::Utf16;
using nettest::W;

// Makes a moniker with a gate that lets these tests' fetches through and an empty redirect site,
// so a redirect must stay on the address's own site unless a test says otherwise.
CComPtr<IMoniker> Moniker(const std::string& address)
{
    CComPtr<IMoniker> pmk;
    std::u16string url = Utf16(address);
    EXPECT_EQ(S_OK, zvnet::CreateWorkURLMoniker(W(url), nettest::AmpleGate(), "", &pmk)) << address;
    return pmk;
}

// Starts an asynchronous binding reported to callback; the owner's token goes with it.
HRESULT StartBinding(IMoniker* pmk, RecordingCallback* callback, const zvnet::CancelToken& token = {})
{
    CComPtr<IBindCtx> pbc;
    HRESULT hr = CreateAsyncBindCtx(0, callback, nullptr, &pbc);
    if (FAILED(hr)) return hr;
    zvnet::SetBindCancelToken(pbc, token);
    // Stays null whatever the outcome: an asynchronous binding hands its stream to the callback,
    // and a refused one has none.
    IStream* direct = nullptr;
    hr = pmk->BindToStorage(pbc, nullptr, IID_IStream, reinterpret_cast<void**>(&direct));
    EXPECT_EQ(nullptr, direct);
    return hr;
}

// STATFLAG_NONAME keeps Stat from allocating a name that would have to be freed; the zeroed
// structure makes a failed Stat read as size 0.
ULONGLONG SizeOf(IStream* s)
{
    STATSTG st{};
    s->Stat(&st, STATFLAG_NONAME);
    return st.cbSize.QuadPart;
}

TEST(UrlMonikerTest, AcceptedAddresses)
{
    // Web addresses, file addresses, drive paths, shares and absolute Unix paths are all taken,
    // and GetDisplayName must give each back exactly as written, not in a normalised form.
    const char* accepted[] = {"http://127.0.0.1/a", "https://h/a", "file:///C:\\a.xzv", "C:\\a.xzv",
                              "\\\\server\\share\\a", "/srv/a.xzv"};
    for (const char* a : accepted) {
        SCOPED_TRACE(a);
        CComPtr<IMoniker> pmk = Moniker(a);
        ASSERT_TRUE(pmk);
        LPOLESTR name = nullptr;
        ASSERT_EQ(S_OK, pmk->GetDisplayName(nullptr, nullptr, &name));
        EXPECT_EQ(Utf16(a), std::u16string(name));
        // The name comes from the COM task allocator and belongs to the caller.
        CoTaskMemFree(name);
        DWORD kind = 0;
        pmk->IsSystemMoniker(&kind);
        EXPECT_EQ(MKSYS_URLMONIKER, kind);
    }
    const char* refused[] = {"", "ftp://h/a", "works/a.xzv", "mailto:a@b"};
    for (const char* a : refused) {
        SCOPED_TRACE(a);
        // Starts as a non-null value so that the check below proves the call cleared it; a refused
        // address must not leave the caller a stale pointer.
        IMoniker* pmk = reinterpret_cast<IMoniker*>(1);
        std::u16string url = Utf16(a);
        EXPECT_EQ(MK_E_SYNTAX, CreateURLMoniker(nullptr, W(url), &pmk));
        EXPECT_EQ(nullptr, pmk);
    }
    // A moniker to resolve against is refused outright: relative addresses have to be made whole
    // before they come here.
    CComPtr<IMoniker> context = Moniker("http://h/");
    IMoniker* pmk = nullptr;
    std::u16string rel = u"a.xzv";
    EXPECT_EQ(E_INVALIDARG, CreateURLMoniker(context, W(rel), &pmk));
}

TEST(UrlMonikerTest, HttpCompletesLaterThroughTheMessageLoop)
{
    nettest::HttpTestServer server;
    server.Set("/works/a.xzv", {200, "0123456789", "", false});
    CComPtr<IMoniker> pmk = Moniker(server.Url("/works/a.xzv"));
    // Starts with one reference, the test's own, which is why refs is expected to be 1 once the
    // binding has let go and why each test ends with a Release.
    auto* callback = new RecordingCallback;

    ASSERT_EQ(MK_S_ASYNCHRONOUS, StartBinding(pmk, callback));
    // Nothing of the data inside the call, whatever the download thread does meanwhile.
    EXPECT_EQ((std::vector<std::string>{"bindinfo", "start"}), callback->events);
    EXPECT_EQ(1u, zvnet::PendingBindings());
    // A load of the clock driver, named by its address, until the callback has heard.
    std::string load;
    // Counted for the calling side as long as the binding is open, so that the clock driver can
    // wait for it; the optional argument receives the address of a load.
    EXPECT_EQ(1u, zvclock::PendingLoads(&load));
    EXPECT_EQ(server.Url("/works/a.xzv"), load);

    // Runs this thread's message loop, without which the end of the download would never reach the
    // callback.
    ASSERT_TRUE(PumpUntil([&] { return callback->Stopped(); }));
    // Zero already when the stop has been heard, so the clock driver is not kept waiting beyond
    // that.
    EXPECT_EQ(0u, zvclock::PendingLoads());
    EXPECT_EQ((std::vector<std::string>{"bindinfo", "start", "data", "progress", "stop"}), callback->events);
    EXPECT_EQ(S_OK, callback->stopResult);
    EXPECT_EQ(GetCurrentThreadId(), callback->stopThread);
    // All three flags at once, because the body comes in a single notification that is the first,
    // the last and the complete one.
    EXPECT_EQ(BSCF_FIRSTDATANOTIFICATION | BSCF_LASTDATANOTIFICATION | BSCF_DATAFULLYAVAILABLE, callback->dataFlags);
    EXPECT_EQ(10u, callback->dataSize);
    // The values are bytes so far, bytes in total and the status: 10 of 10, download ended.
    EXPECT_EQ((std::vector<ULONG>{10, 10, BINDSTATUS_ENDDOWNLOADDATA}), callback->progressValues);
    EXPECT_EQ(0u, zvnet::PendingBindings());

    // A whole, seekable stream at position 0.
    ASSERT_TRUE(callback->stream);
    EXPECT_EQ(10u, SizeOf(callback->stream));
    EXPECT_EQ("0123456789", callback->ReadAll());
    LARGE_INTEGER back;
    // Four bytes back from the end of ten puts the position at 6, so the rest reads "6789";
    // seeking works because the whole body is in memory.
    back.QuadPart = -4;
    ASSERT_EQ(S_OK, callback->stream->Seek(back, STREAM_SEEK_END, nullptr));
    EXPECT_EQ("6789", callback->ReadAll());

    // Nothing more arrives later, and the binding let go of the callback.
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
    // Draining the queue must add no sixth event: a stop is final.
    EXPECT_EQ(5u, callback->events.size());
    EXPECT_EQ(1u, callback->refs);
    callback->Release();
}

TEST(UrlMonikerTest, FileAddressCompletesLaterWithItsBytes)
{
    nettest::ScratchDir dir;
    dir.Write("Works/Lesson One.XZV", "<ZaventaProject/>");
    // As the player binds it: lower-cased, with a drive letter from the drive table.
    setenv("ZV_DRIVES", ("C=" + dir.Path()).c_str(), 1);
    CComPtr<IMoniker> pmk = Moniker("file:///c:\\works\\lesson one.xzv");
    auto* callback = new RecordingCallback;
    ASSERT_EQ(MK_S_ASYNCHRONOUS, StartBinding(pmk, callback));
    // Even a local file, which may be read long before this line, is reported no sooner than the
    // message loop runs.
    EXPECT_FALSE(callback->Stopped());
    ASSERT_TRUE(PumpUntil([&] { return callback->Stopped(); }));
    // Kept until the binding has ended, so that the drive is known whenever the path is looked up,
    // and then removed, as the environment is shared with the tests that follow.
    unsetenv("ZV_DRIVES");
    EXPECT_EQ(S_OK, callback->stopResult);
    EXPECT_EQ("<ZaventaProject/>", callback->ReadAll());
    callback->Release();
}

TEST(UrlMonikerTest, FailuresCompleteWithFailureAndNoData)
{
    nettest::ScratchDir dir;
    // A missing file, a refused connection and a share: three different reasons that must look
    // alike to the callback.
    const std::string addresses[] = {
        dir.Path() + "/missing.xzv",
        "http://127.0.0.1:" + std::to_string(nettest::RefusingPort()) + "/a.xzv",
        "\\\\server\\share\\a.xzv",
    };
    for (const std::string& a : addresses) {
        SCOPED_TRACE(a);
        CComPtr<IMoniker> pmk = Moniker(a);
        auto* callback = new RecordingCallback;
        // The start still succeeds. What went wrong is known later and comes as the result of
        // OnStopBinding, with a start but no data or progress before it.
        ASSERT_EQ(MK_S_ASYNCHRONOUS, StartBinding(pmk, callback));
        ASSERT_TRUE(PumpUntil([&] { return callback->Stopped(); }));
        EXPECT_EQ((std::vector<std::string>{"bindinfo", "start", "stop"}), callback->events);
        EXPECT_TRUE(FAILED(callback->stopResult));
        EXPECT_EQ(nullptr, callback->stream);
        EXPECT_EQ(1u, callback->refs);
        callback->Release();
    }
}

TEST(UrlMonikerTest, OverTheSizeLimitFails)
{
    nettest::HttpTestServer server;
    server.Set("/big.png", {200, std::string(4096, 'x'), "", false});
    // The settings are global to the process, so the old ones are kept and put back for the other
    // tests.
    zvnet::Settings saved = zvnet::GetSettings();
    zvnet::Settings small = saved;
    // One byte less than the 4096 the server sends.
    small.maxBytes = 4095;
    zvnet::SetSettings(small);
    CComPtr<IMoniker> pmk = Moniker(server.Url("/big.png"));
    auto* callback = new RecordingCallback;
    ASSERT_EQ(MK_S_ASYNCHRONOUS, StartBinding(pmk, callback));
    zvnet::SetSettings(saved);  // a binding keeps the limits it started with
    ASSERT_TRUE(PumpUntil([&] { return callback->Stopped(); }));
    EXPECT_TRUE(FAILED(callback->stopResult));
    EXPECT_EQ(nullptr, callback->stream);
    callback->Release();
}

TEST(UrlMonikerTest, CancelledBeforeTheServerAnswersTellsNothing)
{
    nettest::HttpTestServer server;
    server.Set("/slow.png", {200, "late", "", true});
    CComPtr<IMoniker> pmk = Moniker(server.Url("/slow.png"));
    auto* callback = new RecordingCallback;
    {
        zvnet::CancelSource owner;
        ASSERT_EQ(MK_S_ASYNCHRONOUS, StartBinding(pmk, callback, owner.Token()));
        ASSERT_TRUE(server.WaitForRequests(1));
    }  // the owner goes away while the download waits
    // Stopped() would never become true here, as a cancelled callback hears nothing more; the
    // count of open bindings is the sign that this one has been cleaned up.
    ASSERT_TRUE(PumpUntil([] { return zvnet::PendingBindings() == 0; }));
    server.Release();
    // The two events from inside the starting call are all there is, with no stop, and the
    // callback's reference has been given back all the same.
    EXPECT_EQ((std::vector<std::string>{"bindinfo", "start"}), callback->events);
    EXPECT_EQ(1u, callback->refs);
    callback->Release();
}

TEST(UrlMonikerTest, CancelledAfterTheDataArrivedTellsNothing)
{
    nettest::ScratchDir dir;
    std::string path = dir.Write("a.png", "png");
    CComPtr<IMoniker> pmk = Moniker(path);
    auto* callback = new RecordingCallback;
    {
        zvnet::CancelSource owner;
        ASSERT_EQ(MK_S_ASYNCHRONOUS, StartBinding(pmk, callback, owner.Token()));
        // The download has ended and its message waits in the queue.
        ASSERT_NE(WAIT_TIMEOUT, MsgWaitForMultipleObjects(0, nullptr, FALSE, 10000, QS_POSTMESSAGE));
    }
    // Pumping now delivers that message; the binding must look at the token again at this point
    // and close without telling the callback.
    ASSERT_TRUE(PumpUntil([] { return zvnet::PendingBindings() == 0; }));
    EXPECT_EQ((std::vector<std::string>{"bindinfo", "start"}), callback->events);
    EXPECT_EQ(1u, callback->refs);
    callback->Release();
}

TEST(UrlMonikerTest, CompletesOnTheThreadThatStartedIt)
{
    nettest::HttpTestServer server;
    server.Set("/a", {200, "a", "", false});
    DWORD starter = 0;
    DWORD stopper = 0;
    // Neither a success nor a likely download result, so a thread that never got its stop is
    // caught below.
    HRESULT result = E_PENDING;
    std::thread t([&] {
        starter = GetCurrentThreadId();
        CComPtr<IMoniker> pmk = Moniker(server.Url("/a"));
        auto* callback = new RecordingCallback;
        // The pump has to run on this thread, as the completion is posted to the thread that
        // started the binding.
        if (StartBinding(pmk, callback) == MK_S_ASYNCHRONOUS && PumpUntil([&] { return callback->Stopped(); })) {
            stopper = callback->stopThread;
            result = callback->stopResult;
        }
        callback->Release();
    });
    // The join orders the thread's writes before the reads below, so the plain variables need no
    // lock.
    t.join();
    EXPECT_EQ(S_OK, result);
    EXPECT_EQ(starter, stopper);
    // Rules out the main thread, which would otherwise pass unnoticed if both ids had been taken
    // there.
    EXPECT_NE(GetCurrentThreadId(), stopper);
}

TEST(UrlMonikerTest, PlainBindContextBindsInTheCall)
{
    nettest::HttpTestServer server;
    server.Set("/s.mid", {200, "MThd", "", false});
    CComPtr<IMoniker> pmk = Moniker(server.Url("/s.mid"));

    // With no callback registered nobody could be told later, so the call itself waits for the
    // download and returns the stream.
    CComPtr<IBindCtx> plain;
    ASSERT_EQ(S_OK, CreateBindCtx(0, &plain));
    CComPtr<IStream> stream;
    ASSERT_EQ(S_OK, pmk->BindToStorage(plain, nullptr, IID_IStream, reinterpret_cast<void**>(&stream)));
    ASSERT_TRUE(stream);
    EXPECT_EQ(4u, SizeOf(stream));

    // A callback that does not ask for asynchronous binding hears everything in the call.
    auto* callback = new RecordingCallback(0);
    CComPtr<IBindCtx> pbc;
    ASSERT_EQ(S_OK, CreateAsyncBindCtx(0, callback, nullptr, &pbc));
    CComPtr<IStream> second;
    ASSERT_EQ(S_OK, pmk->BindToStorage(pbc, nullptr, IID_IStream, reinterpret_cast<void**>(&second)));
    // The same events in the same order as in the asynchronous case, but all of them before
    // BindToStorage returned, so no message loop is needed.
    EXPECT_EQ((std::vector<std::string>{"bindinfo", "start", "data", "progress", "stop"}), callback->events);
    EXPECT_EQ(0u, zvnet::PendingBindings());
    callback->Release();

    CComPtr<IStream> none;
    CComPtr<IMoniker> missing = Moniker(server.Url("/none"));
    // In a binding that ends in the call, the reason for the failure is the return value.
    EXPECT_EQ(INET_E_RESOURCE_NOT_FOUND,
              missing->BindToStorage(plain, nullptr, IID_IStream, reinterpret_cast<void**>(&none)));
    EXPECT_FALSE(none);
    // The address itself works, so the refusal is about the interface: a binding gives a stream
    // and nothing else.
    EXPECT_EQ(E_NOINTERFACE, pmk->BindToStorage(plain, nullptr, IID_IStorage, reinterpret_cast<void**>(&none)));
}

TEST(UrlMonikerTest, RedirectsKeepToTheSiteTheBindContextOrTheMonikerAllows)
{
    nettest::HttpTestServer site;
    nettest::HttpTestServer other;
    other.Set("/x.png", {200, "elsewhere", "", false});
    site.Set("/away.png", {302, "", "Location: " + other.Url("/x.png") + "\r\n", false});
    const std::string siteName = zvnet::SiteOf(site.Url("/"));

    // The bind context decides when both are set: rows four and five swap the same two values and
    // the result follows bindSite. The moniker's site counts when the context has none, and with
    // neither the address's own site is the limit.
    const struct {
        const char* bindSite;     // on the bind context (nullptr: not set)
        const char* monikerSite;  // on the moniker (nullptr: not set)
        HRESULT result;
    } cases[] = {
        {nullptr, nullptr, INET_E_REDIRECT_FAILED},
        {nullptr, zvnet::kAnySite, S_OK},
        {zvnet::kAnySite, nullptr, S_OK},
        {siteName.c_str(), zvnet::kAnySite, INET_E_REDIRECT_FAILED},
        {zvnet::kAnySite, siteName.c_str(), S_OK},
    };
    // The other server's list grows over all cases, so the expected total runs 0, 1, 2, 2, 3. A
    // refused redirect must not even have been sent there.
    size_t followed = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.bindSite ? c.bindSite : "-") + " / " + (c.monikerSite ? c.monikerSite : "-"));
        CComPtr<IMoniker> pmk = Moniker(site.Url("/away.png"));
        if (c.monikerSite) {
            ASSERT_EQ(S_OK, zvnet::SetMonikerRedirectSite(pmk, c.monikerSite));
        }
        CComPtr<IBindCtx> plain;
        ASSERT_EQ(S_OK, CreateBindCtx(0, &plain));
        if (c.bindSite) {
            ASSERT_EQ(S_OK, zvnet::SetBindRedirectSite(plain, c.bindSite));
        }
        CComPtr<IStream> stream;
        EXPECT_EQ(c.result, pmk->BindToStorage(plain, nullptr, IID_IStream, reinterpret_cast<void**>(&stream)));
        EXPECT_EQ(c.result == S_OK, static_cast<bool>(stream));
        if (c.result == S_OK) ++followed;
        EXPECT_EQ(other.Requests().size(), followed);
    }
}

TEST(UrlMonikerTest, PostSendsTheBodyAndARedirectGoesOnAsAGet)
{
    nettest::HttpTestServer server;
    // The server sees the name as sent: UTF-8, percent-encoded.
    server.Set("/%E8%A1%A8%E5%8D%95/%E6%94%B6.php", {200, "ok", "", false});
    // A 303 answer tells the client to fetch the result with a GET, whatever the first request
    // was.
    server.Set("/moved", {303, "", "Location: " + server.Url("/answer") + "\r\n", false});
    server.Set("/answer", {200, "done", "", false});
    // Already percent-encoded by the form, and must arrive byte for byte: encoding it again would
    // turn % into %25.
    const std::string body = "name=%E5%BC%A0%E4%B8%89&score=98";

    const struct {
        const char* path;
        const char* answer;
        std::vector<std::string> methods;
    } cases[] = {
        {u8"/表单/收.php", "ok", {"POST"}},
        {"/moved", "done", {"POST", "GET"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // The server remembers requests across cases, so this case's own begin at this index.
        size_t before = server.SeenRequests().size();
        CComPtr<IMoniker> pmk;
        // Goes by way of GBK, the code page in which the library keeps its narrow addresses, so a
        // name that does not survive that conversion would show here.
        std::u16string url = text::GbkToUtf16(text::Utf8ToGbk(server.Url(c.path)));
        ASSERT_EQ(S_OK, zvnet::CreateWorkURLMoniker(W(url), nettest::AmpleGate(), "", &pmk));
        auto* callback = new RecordingCallback;
        // Makes the callback's bind info ask for a POST with postBody; the moniker itself knows
        // nothing of the verb.
        callback->post = true;
        callback->postBody = body;
        ASSERT_EQ(MK_S_ASYNCHRONOUS, StartBinding(pmk, callback));
        ASSERT_TRUE(PumpUntil([&] { return callback->Stopped(); }));
        EXPECT_EQ(S_OK, callback->stopResult);
        EXPECT_EQ(c.answer, callback->ReadAll());
        auto seen = server.SeenRequests();
        ASSERT_EQ(before + c.methods.size(), seen.size());
        for (size_t i = 0; i < c.methods.size(); ++i) EXPECT_EQ(c.methods[i], seen[before + i].method);
        // The body belongs to the first request; the GET that follows the redirect must go out
        // without it.
        EXPECT_EQ(body, seen[before].body);
        if (c.methods.size() > 1) {
            EXPECT_EQ("", seen.back().body);
        }
        callback->Release();
    }
    // A file address is read whatever the verb.
    auto* callback = new RecordingCallback(0);
    callback->post = true;
    callback->postBody = body;
    CComPtr<IMoniker> missing;
    std::u16string path = text::GbkToUtf16(text::Utf8ToGbk(u8"/nonexistent/表单.txt"));
    ASSERT_EQ(S_OK, zvnet::CreateWorkURLMoniker(W(path), nettest::AmpleGate(), "", &missing));
    CComPtr<IBindCtx> pbc;
    ASSERT_EQ(S_OK, CreateAsyncBindCtx(0, callback, nullptr, &pbc));
    CComPtr<IStream> stream;
    EXPECT_EQ(INET_E_RESOURCE_NOT_FOUND, missing->BindToStorage(pbc, nullptr, IID_IStream, reinterpret_cast<void**>(&stream)));
    callback->Release();
}

// A bind context that asks for progress hears of the bytes come while the rest of the body
// is held back, before its data; the clock driver still waits for the binding.
TEST(UrlMonikerTest, ProgressWhileTheBodyComesWhenTheBindAsks)
{
    nettest::HttpTestServer server;
    // With firstPart set, the server sends 6 of the 16 bytes and keeps the other 10 until Release.
    nettest::HttpTestServer::Response held{200, "0123456789abcdef", "", true};
    held.firstPart = 6;
    server.Set("/works/a.xzv", held);
    CComPtr<IMoniker> pmk = Moniker(server.Url("/works/a.xzv"));
    auto* callback = new RecordingCallback;
    CComPtr<IBindCtx> pbc;
    ASSERT_EQ(S_OK, CreateAsyncBindCtx(0, callback, nullptr, &pbc));
    // Progress during the download has to be asked for: the other tests do not, and get a single
    // report at the end.
    ASSERT_EQ(S_OK, zvnet::SetBindReportsProgress(pbc, true));
    IStream* direct = nullptr;
    ASSERT_EQ(MK_S_ASYNCHRONOUS, pmk->BindToStorage(pbc, nullptr, IID_IStream, reinterpret_cast<void**>(&direct)));
    // Stops at the first report, which must be made from the 6 bytes come so far, as the server
    // cannot have sent more: 6 of 16, still downloading.
    ASSERT_TRUE(PumpUntil([&] { return !callback->progressValues.empty(); }));
    EXPECT_EQ((std::vector<ULONG>{6, 16, BINDSTATUS_DOWNLOADINGDATA}), callback->progressValues);
    EXPECT_EQ((std::vector<std::string>{"bindinfo", "start", "progress"}), callback->events);
    // Progress is not the end of the load, so the clock driver must still be held.
    EXPECT_EQ(1u, zvclock::PendingLoads());
    server.Release();
    ASSERT_TRUE(PumpUntil([&] { return callback->Stopped(); }));
    // The fewest possible are bindinfo, start, progress, data, progress, stop. More progress may
    // come in between as the rest arrives, so beyond this the test fixes the last three alone.
    ASSERT_GE(callback->events.size(), 6u);
    EXPECT_EQ((std::vector<std::string>{"data", "progress", "stop"}),
              std::vector<std::string>(callback->events.end() - 3, callback->events.end()));
    EXPECT_EQ(16u, callback->dataSize);
    EXPECT_EQ(S_OK, callback->stopResult);
    callback->Release();
}

// Every byte fetched is a work's: a URL moniker bound with no work's gate (on neither the
// bind context nor the moniker) is refused in the call, asynchronous or not, over http and
// from a file with a Chinese name, before anything is fetched or any callback is told; and
// no work's URL moniker is made without a gate.
TEST(UrlMonikerTest, ABindingWithoutAWorksGateIsRefusedAtOnce)
{
    nettest::HttpTestServer server;
    const nettest::ScratchDir dir;
    const std::string file = dir.Write(u8"课件/图片.png", "picture");
    for (const std::string& address : {server.Url(u8"/课件/图.png"), file}) {
        SCOPED_TRACE(address);
        CComPtr<IMoniker> pmk;
        const std::u16string url = text::GbkToUtf16(text::Utf8ToGbk(address));
        // The standard call takes no gate and still succeeds; the refusal comes with the binding,
        // as a gate could yet be given by the bind context.
        ASSERT_EQ(S_OK, CreateURLMoniker(nullptr, W(url), &pmk));

        CComPtr<IBindCtx> plain;
        ASSERT_EQ(S_OK, CreateBindCtx(0, &plain));
        // Starts non-null to prove that a refused binding clears the caller's pointer.
        IStream* stream = reinterpret_cast<IStream*>(1);
        EXPECT_EQ(E_ACCESSDENIED, pmk->BindToStorage(plain, nullptr, IID_IStream, reinterpret_cast<void**>(&stream)));
        EXPECT_EQ(nullptr, stream);

        auto* callback = new RecordingCallback;
        EXPECT_EQ(E_ACCESSDENIED, StartBinding(pmk, callback));
        // The callback is asked how to bind, since that is needed to tell an asynchronous binding
        // from a plain one, but hears neither a start nor a stop: the return value is the whole
        // answer.
        EXPECT_EQ((std::vector<std::string>{"bindinfo"}), callback->events);
        EXPECT_EQ(0u, zvnet::PendingBindings());
        EXPECT_EQ(0u, zvclock::PendingLoads());
        callback->Release();

        IMoniker* none = reinterpret_cast<IMoniker*>(1);
        // The way to make a work's moniker insists on the gate at once, so a forgotten one shows
        // where the moniker is made and not later at the binding.
        EXPECT_EQ(E_INVALIDARG, zvnet::CreateWorkURLMoniker(W(url), nullptr, "", &none));
        EXPECT_EQ(nullptr, none);
    }
    EXPECT_TRUE(server.Requests().empty());
}

// A gate binds only what its work reaches: a work of this machine anything, a work of a
// site that site alone (its redirects too, whatever the moniker allows), a work whose site
// cannot be told nothing.
TEST(UrlMonikerTest, AGateBindsOnlyWhatItsWorkReaches)
{
    nettest::HttpTestServer site, other;
    const nettest::ScratchDir dir;
    const std::string file = dir.Write(u8"课件/钥匙.txt", "secret");
    site.Set("/a.txt", {200, "here", "", false});
    site.Set("/away.txt", {302, "", "Location: " + other.Url("/b.txt") + "\r\n", false});
    other.Set("/b.txt", {200, "elsewhere", "", false});
    // The first server's site in the form the gate compares; the two servers differ in port, which
    // is enough to make them two sites.
    const std::string here = zvnet::SiteOf(site.Url("/"));
    // An address out of reach is denied before any request, while a redirect out of reach shows
    // only after the first server has answered, hence the two different codes. An empty reach
    // stands for a work whose site is unknown, and it denies even what any single site would be
    // allowed.
    const struct {
        std::string reach, address;
        HRESULT result;
        bool asksOther;
    } cases[] = {
        {zvnet::kAnySite, file, S_OK, false},
        {zvnet::kAnySite, other.Url("/b.txt"), S_OK, true},
        {zvnet::kAnySite, site.Url("/away.txt"), S_OK, true},
        {here, site.Url("/a.txt"), S_OK, false},
        {here, file, E_ACCESSDENIED, false},
        {here, "file://" + file, E_ACCESSDENIED, false},
        {here, other.Url("/b.txt"), E_ACCESSDENIED, false},
        {here, site.Url("/away.txt"), INET_E_REDIRECT_FAILED, false},
        {"", site.Url("/a.txt"), E_ACCESSDENIED, false},
        {"", file, E_ACCESSDENIED, false},
    };
    size_t otherAsked = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reach + " -> " + c.address);
        const std::u16string url = text::GbkToUtf16(text::Utf8ToGbk(c.address));
        // A new gate for each case, with a budget of 1 MiB that these few bytes cannot use up, so
        // a refusal comes from the reach.
        auto gate = nettest::BudgetGate(std::make_shared<std::atomic<long long>>(1 << 20), {}, c.reach);
        CComPtr<IMoniker> pmk;
        // The moniker allows redirects to any site, so the refusal of away.txt for a work of one
        // site can come from nothing but the gate.
        ASSERT_EQ(S_OK, zvnet::CreateWorkURLMoniker(W(url), gate, zvnet::kAnySite, &pmk));
        CComPtr<IBindCtx> plain;
        ASSERT_EQ(S_OK, CreateBindCtx(0, &plain));
        CComPtr<IStream> stream;
        EXPECT_EQ(c.result, pmk->BindToStorage(plain, nullptr, IID_IStream, reinterpret_cast<void**>(&stream)));
        EXPECT_EQ(c.result == S_OK, static_cast<bool>(stream));
        // Adds 1 or 0, giving the totals 0, 1, 2 and then 2 to the end: none of the refused cases
        // may reach the other server.
        otherAsked += c.asksOther;
        EXPECT_EQ(other.Requests().size(), otherAsked);
    }
}

// A site that sends a byte now and then, with no length, beats the stall rule but not the
// download's total time: the binding fails when that time is up, in the call and
// asynchronously. The time is made small here; the default is not "no limit".
TEST(UrlMonikerTest, ASlowSiteFailsWhenTheTotalTimeIsUp)
{
    EXPECT_GT(zvnet::Settings{}.totalTimeoutMs, 0u);
    nettest::HttpTestServer server;
    nettest::HttpTestServer::Response slow{200, "ab", "", false};
    slow.noLength = true;
    slow.trickleMs = 20;
    server.Set("/%E8%AF%BE%E4%BB%B6/%E6%85%A2.zvb", slow);  // 课件/慢.zvb
    const zvnet::Settings saved = zvnet::GetSettings();
    zvnet::Settings quick = saved;
    // A minute without data can never pass within the 300 ms total, so a timeout seen here must
    // come from the total time.
    quick.stallTimeoutMs = 60000;
    quick.totalTimeoutMs = 300;
    zvnet::SetSettings(quick);
    CComPtr<IMoniker> pmk;
    const std::u16string url = text::GbkToUtf16(text::Utf8ToGbk(server.Url(u8"/课件/慢.zvb")));
    ASSERT_EQ(S_OK, zvnet::CreateWorkURLMoniker(W(url), nettest::AmpleGate(), "", &pmk));

    CComPtr<IBindCtx> plain;
    ASSERT_EQ(S_OK, CreateBindCtx(0, &plain));
    CComPtr<IStream> stream;
    // The bytes that did arrive are dropped: running out of time is a failure with no stream, not
    // a shorter success.
    EXPECT_EQ(INET_E_CONNECTION_TIMEOUT, pmk->BindToStorage(plain, nullptr, IID_IStream, reinterpret_cast<void**>(&stream)));
    EXPECT_FALSE(stream);

    auto* callback = new RecordingCallback;
    ASSERT_EQ(MK_S_ASYNCHRONOUS, StartBinding(pmk, callback));
    // Put back while the download still runs: the binding took its limits when it started, so it
    // must time out by the 300 ms all the same.
    zvnet::SetSettings(saved);
    ASSERT_TRUE(PumpUntil([&] { return callback->Stopped(); }));
    EXPECT_EQ(INET_E_CONNECTION_TIMEOUT, callback->stopResult);
    EXPECT_EQ(nullptr, callback->stream);
    callback->Release();
}

}  // namespace test_platform_net_urlmoniker
