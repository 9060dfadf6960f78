// Material addresses become monikers (library items, file paths, URLs) and are downloaded
// for an owner: an item ends inside StartDownload, a file or URL later through the message
// loop, each with the owner's handler called once with success, stream and value; an
// owner that is gone is never called.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "docmodel/MaterialMoniker.h"
#include "docmodel/SiteLibrary.h"
#include "docmodel/ZVBStream.h"
#include "docmodel/ZVQRBaseMoniker.h"
#include "docmodel/ZVQRBindCallback.h"
#include "platform/com/ccomptr.h"
#include "platform/net/address.h"
#include "platform/net/bindctx.h"
#include "platform/net/urlmoniker.h"
#include "platform/storage/memstream.h"
#include "platform/text/codepage.h"
#include "tests/docmodel/material_fixture.h"
#include "tests/platform/net/http_test_server.h"
#include "tests/platform/net/net_test_util.h"

namespace test_docmodel_materialmoniker {

struct Completion {
    BOOL bSuccess;
    IStream* pStream;
    DWORD dwValue;
};

class TestOwner : public CZVQRDownloadOwner {
public:
    TestOwner() { SetDownloadGate(nettest::AmpleGate()); }
    ~TestOwner()
    {
        for (Completion& c : calls)
            if (c.pStream) c.pStream->Release();
    }
    void OnMaterialLoaded(BOOL bSuccess, IStream* pStream, DWORD dwValue)
    {
        calls.push_back({bSuccess, pStream, dwValue});
    }
    std::vector<Completion> calls;
};

// An owner whose handler records nothing of the owner itself, so that a call after its
// death shows without touching freed memory.
int g_callsOfDeadOwners = 0;

class ShortLivedOwner : public CZVQRDownloadOwner {
public:
    ShortLivedOwner() { SetDownloadGate(nettest::AmpleGate()); }
};

}  // namespace test_docmodel_materialmoniker

// The callback's handler is specialised for the test owners, in the callback's namespace.
template <>
void CZVQRBindCallback<test_docmodel_materialmoniker::TestOwner>::NotifyOwner(BOOL bSuccess, IStream* pStream)
{
    m_pOwner->OnMaterialLoaded(bSuccess, pStream, m_dwValue);
}

template <>
void CZVQRBindCallback<test_docmodel_materialmoniker::ShortLivedOwner>::NotifyOwner(BOOL, IStream* pStream)
{
    ++test_docmodel_materialmoniker::g_callsOfDeadOwners;
    if (pStream) pStream->Release();
}

namespace test_docmodel_materialmoniker {
std::string ReadAll(IStream* s)
{
    std::string out;
    char buf[4096];
    ULONG n = 0;
    while (SUCCEEDED(s->Read(buf, sizeof(buf), &n)) && n) out.append(buf, n);
    return out;
}

ULONGLONG Position(IStream* s)
{
    LARGE_INTEGER zero;
    zero.QuadPart = 0;
    ULARGE_INTEGER pos{};
    s->Seek(zero, STREAM_SEEK_CUR, &pos);
    return pos.QuadPart;
}

// The display name of a URL moniker as GBK text.
std::string DisplayName(IMoniker* pmk)
{
    LPOLESTR name = nullptr;
    if (FAILED(pmk->GetDisplayName(nullptr, nullptr, &name))) return "?";
    std::string gbk = text::Utf16ToGbk(std::u16string(name));
    CoTaskMemFree(name);
    return gbk;
}

// A library "Lib/Material.ZVB" under a scratch folder with two items.
class LibraryTest : public ::testing::Test {
protected:
    // As the module does when it unloads.
    static void TearDownTestSuite() { CloseMaterialLibraries(GetMaterialLibraryList()); }

    void SetUp() override
    {
        dir_.Write("Lib/.keep", "");
        path_ = dir_.Path() + "/Lib/Material.ZVB";
        CMaterialBase lib(path_.c_str(), TRUE, 2, 0);
        ASSERT_NE(nullptr, lib.m_pRootStorage);
        Put(lib, "Image\\Sun.png", "sun-bytes");
        Put(lib, "Text\\Note.rtf", "{\\rtf1 note}");
    }

    static void Put(CMaterialBase& lib, const char* item, const std::string& bytes)
    {
        void* p = nullptr;
        ASSERT_EQ(1, lib.OpenMaterialStream(item, &p, TRUE, 1));
        IStream* s = static_cast<IStream*>(p);
        ULONG n = 0;
        ASSERT_EQ(S_OK, s->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &n));
        ASSERT_EQ(S_OK, s->Commit(STGC_DEFAULT));
        s->Release();
        ASSERT_EQ(S_OK, lib.m_pRootStorage->Commit(STGC_ONLYIFCURRENT));
    }

    // "OLEBase://" + the library path + ";" + item.
    std::string Item(const std::string& item) const { return "OLEBase://" + path_ + ";" + item; }

    nettest::ScratchDir dir_;
    std::string path_;
};

TEST_F(LibraryTest, ItemAddressesBecomeItemMonikers)
{
    // Scheme, library path and item path in any letter case name the same item.
    std::string upper = Item("IMAGE\\SUN.PNG");
    for (char& c : upper)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    const std::string same[] = {Item("Image\\Sun.png"), Item("image/sun.png"), upper,
                                "olebase://" + path_ + ";\\image\\sun.png"};
    for (const std::string& address : same) {
        SCOPED_TRACE(address);
        IMoniker* pmk = CreateMaterialMoniker(address.c_str(), std::string(), nettest::AmpleGate());
        ASSERT_NE(nullptr, pmk);
        CComPtr<IBindCtx> pbc;
        ASSERT_EQ(S_OK, CreateBindCtx(0, &pbc));
        IStream* s = nullptr;
        ASSERT_EQ(S_OK, pmk->BindToStorage(pbc, nullptr, IID_IStream, reinterpret_cast<void**>(&s)));
        EXPECT_EQ("sun-bytes", ReadAll(s));
        s->Release();
        pmk->Release();
    }
    // Every library path above found one list entry.
    int entries = 0;
    POSITION pos = GetMaterialLibraryList().GetHeadPosition();
    while (pos) {
        const tagMaterialInfo& info = GetMaterialLibraryList().GetNext(pos);
        if (CString(info.strPath).CompareNoCase(path_.c_str()) == 0) ++entries;
    }
    EXPECT_EQ(1, entries);

    EXPECT_EQ(nullptr, CreateMaterialMoniker(("OLEBase://" + path_).c_str(), std::string(), nettest::AmpleGate()));  // no ";"
    EXPECT_EQ(nullptr, CreateMaterialMoniker("OLEBase://*;Image\\Sun.png", std::string(), nettest::AmpleGate()));
    EXPECT_EQ(nullptr, CreateMaterialMoniker(("OLEBase://" + dir_.Path() + "/none.zvb;a").c_str(), std::string(), nettest::AmpleGate()));
    EXPECT_EQ(nullptr, CreateMaterialMoniker("", std::string(), nettest::AmpleGate()));
}

TEST_F(LibraryTest, ItemMonikerSlots)
{
    IMoniker* pmk = CreateMaterialMoniker(Item("Image\\Sun.png").c_str(), std::string(), nettest::AmpleGate());
    ASSERT_NE(nullptr, pmk);
    void* p = nullptr;
    EXPECT_EQ(S_OK, pmk->QueryInterface(IID_IMoniker, &p));
    static_cast<IUnknown*>(p)->Release();
    EXPECT_EQ(E_NOINTERFACE, pmk->QueryInterface(IID_IUnknown, &p));
    EXPECT_EQ(E_NOINTERFACE, pmk->QueryInterface(IID_IStream, &p));
    CLSID clsid;
    EXPECT_EQ(E_FAIL, pmk->GetClassID(&clsid));
    EXPECT_EQ(S_FALSE, pmk->IsDirty());
    EXPECT_EQ(E_FAIL, pmk->Load(nullptr));
    EXPECT_EQ(E_FAIL, pmk->Save(nullptr, TRUE));
    EXPECT_EQ(E_FAIL, pmk->BindToObject(nullptr, nullptr, IID_IStream, &p));
    IMoniker* out = pmk;
    EXPECT_EQ(MK_S_REDUCED_TO_SELF, pmk->Reduce(nullptr, 0, nullptr, &out));
    EXPECT_EQ(nullptr, out);
    EXPECT_EQ(MK_E_NEEDGENERIC, pmk->ComposeWith(pmk, FALSE, &out));
    IEnumMoniker* e = reinterpret_cast<IEnumMoniker*>(1);
    EXPECT_EQ(S_OK, pmk->Enum(TRUE, &e));
    EXPECT_EQ(nullptr, e);
    EXPECT_EQ(S_FALSE, pmk->IsEqual(pmk));
    DWORD hash = 7;
    EXPECT_EQ(S_OK, pmk->Hash(&hash));
    EXPECT_EQ(0u, hash);
    EXPECT_EQ(S_FALSE, pmk->IsRunning(nullptr, nullptr, nullptr));
    EXPECT_EQ(MK_E_UNAVAILABLE, pmk->GetTimeOfLastChange(nullptr, nullptr, nullptr));
    EXPECT_EQ(MK_E_NOINVERSE, pmk->Inverse(&out));
    EXPECT_EQ(MK_E_NOPREFIX, pmk->CommonPrefixWith(pmk, &out));
    EXPECT_EQ(MK_S_HIM, pmk->RelativePathTo(pmk, &out));
    LPOLESTR name = nullptr;
    EXPECT_EQ(E_NOTIMPL, pmk->GetDisplayName(nullptr, nullptr, &name));
    EXPECT_EQ(MK_E_SYNTAX, pmk->ParseDisplayName(nullptr, nullptr, nullptr, nullptr, &out));
    DWORD sys = 0;
    EXPECT_EQ(S_FALSE, pmk->IsSystemMoniker(&sys));

    // Storage only as a stream, and nothing is told for another interface.
    auto* callback = new nettest::RecordingCallback;
    CComPtr<IBindCtx> pbc;
    ASSERT_EQ(S_OK, CreateAsyncBindCtx(0, callback, nullptr, &pbc));
    EXPECT_EQ(MK_E_NOSTORAGE, pmk->BindToStorage(pbc, nullptr, IID_IStorage, &p));
    EXPECT_TRUE(callback->events.empty());

    // With a status callback: data (first, last, all), progress to the end, stop; in the call.
    IStream* s = nullptr;
    ASSERT_EQ(S_OK, pmk->BindToStorage(pbc, nullptr, IID_IStream, reinterpret_cast<void**>(&s)));
    EXPECT_EQ((std::vector<std::string>{"data", "progress", "stop"}), callback->events);
    EXPECT_EQ(13u, callback->dataFlags);
    EXPECT_EQ(9u, callback->dataSize);
    EXPECT_EQ((std::vector<ULONG>{9, 9, 6}), callback->progressValues);
    EXPECT_EQ(S_OK, callback->stopResult);
    EXPECT_EQ(s, callback->stream);
    s->Release();
    pbc.Release();
    callback->Release();
    pmk->Release();
}

TEST_F(LibraryTest, ItemCompletesInsideStartDownload)
{
    TestOwner owner;
    IMoniker* first = StartDownload(&owner, Item("Image\\Sun.png").c_str(), 7);
    ASSERT_NE(nullptr, first);
    ASSERT_EQ(1u, owner.calls.size());  // already, before any message was taken
    IMoniker* second = StartDownload(&owner, Item("image\\sun.png").c_str(), 8);
    ASSERT_NE(nullptr, second);
    ASSERT_EQ(2u, owner.calls.size());

    Completion a = owner.calls[0];
    Completion b = owner.calls[1];
    EXPECT_TRUE(a.bSuccess);
    EXPECT_EQ(7u, a.dwValue);
    EXPECT_EQ(8u, b.dwValue);
    ASSERT_NE(nullptr, a.pStream);
    ASSERT_NE(nullptr, b.pStream);
    // Two independent streams, each at 0.
    EXPECT_NE(a.pStream, b.pStream);
    EXPECT_EQ(0u, Position(a.pStream));
    EXPECT_EQ(0u, Position(b.pStream));
    EXPECT_EQ("sun-bytes", ReadAll(a.pStream));
    EXPECT_EQ(0u, Position(b.pStream));
    EXPECT_EQ("sun-bytes", ReadAll(b.pStream));
    first->Release();
    second->Release();

    // A missing item: the handler hears the failure inside the call, which gives none.
    EXPECT_EQ(nullptr, StartDownload(&owner, Item("Image\\Moon.png").c_str(), 9));
    ASSERT_EQ(3u, owner.calls.size());
    EXPECT_FALSE(owner.calls[2].bSuccess);
    EXPECT_EQ(nullptr, owner.calls[2].pStream);
    EXPECT_EQ(9u, owner.calls[2].dwValue);

    // No moniker, no call.
    EXPECT_EQ(nullptr, StartDownload(&owner, "OLEBase://nowhere", 1));
    EXPECT_EQ(nullptr, StartDownload(&owner, "", 1));
    EXPECT_EQ(3u, owner.calls.size());
}

// A binding's byte cap holds for library items as for downloads: an item longer than the
// cap fails as soon as its length is known, with no stream served; one of the cap's length
// comes whole.
TEST_F(LibraryTest, ItemsLongerThanTheBindingsCapFailUnread)
{
    {
        CMaterialBase lib(path_.c_str(), FALSE, 2, 0);
        ASSERT_NE(nullptr, lib.m_pRootStorage);
        Put(lib, text::Utf8ToGbk(u8"文字\\长文.txt").c_str(), std::string(1000, 'x'));
    }
    const struct {
        uint32_t cap;
        bool served;
    } cases[] = {{0, true}, {1000, true}, {999, false}, {1, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cap);
        CComPtr<IMoniker> moniker;
        moniker.Attach(CreateMaterialMoniker(Item(text::Utf8ToGbk(u8"文字\\长文.txt")).c_str(), std::string(), nettest::AmpleGate()));
        ASSERT_TRUE(moniker);
        auto* callback = new nettest::RecordingCallback;
        IBindCtx* ctx = nullptr;
        ASSERT_EQ(S_OK, CreateAsyncBindCtx(0, callback, nullptr, &ctx));
        if (c.cap) {
            ASSERT_EQ(S_OK, zvnet::SetBindMaxBytes(ctx, c.cap));
        }
        IStream* stream = nullptr;
        const HRESULT hr = moniker->BindToStorage(ctx, nullptr, IID_IStream, reinterpret_cast<void**>(&stream));
        ctx->Release();
        ASSERT_TRUE(callback->Stopped());
        if (c.served) {
            EXPECT_EQ(S_OK, hr);
            ASSERT_NE(nullptr, stream);
            EXPECT_EQ(S_OK, callback->stopResult);
            EXPECT_EQ(std::string(1000, 'x'), callback->ReadAll());
            stream->Release();
        } else {
            EXPECT_EQ(INET_E_DATA_NOT_AVAILABLE, hr);
            EXPECT_EQ(nullptr, stream);
            EXPECT_EQ(INET_E_DATA_NOT_AVAILABLE, callback->stopResult);
            EXPECT_EQ(nullptr, callback->stream);
        }
        callback->Release();
    }
}

TEST(MaterialMonikerTest, FilePathsAndUrlsBecomeUrlMonikers)
{
    struct Case {
        const char* address;
        const char* url;
    };
    const Case cases[] = {
        // Drive and network paths keep their case behind "file:///".
        {"C:\\Works\\Lesson.XZV", "file:///C:\\Works\\Lesson.XZV"},
        {"d:/Works/A.xzv", "file:///d:/Works/A.xzv"},
        {"\\\\Server\\Share\\A.xzv", "file:///\\\\Server\\Share\\A.xzv"},
        // Everything else is bound in lower case, GBK text intact.
        {"HTTP://Host/Works/A.XZV", "http://host/works/a.xzv"},
        {"http://h/\xD6\xD0\xCE\xC4/A\xD7\x5C.png", "http://h/\xD6\xD0\xCE\xC4/a\xD7\x5C.png"},
        {"File:///Srv/A.xzv", "file:///srv/a.xzv"},
        {"/Srv/Works/A.xzv", "/srv/works/a.xzv"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        IMoniker* pmk = CreateMaterialMoniker(c.address, std::string(), nettest::AmpleGate());
        ASSERT_NE(nullptr, pmk);
        EXPECT_EQ(c.url, DisplayName(pmk));
        pmk->Release();
    }
    EXPECT_EQ(nullptr, CreateMaterialMoniker("works/a.xzv", std::string(), nettest::AmpleGate()));
    EXPECT_EQ(nullptr, CreateMaterialMoniker("ftp://h/a.xzv", std::string(), nettest::AmpleGate()));
}

TEST(MaterialMonikerTest, UrlCompletesLaterThroughTheMessageLoop)
{
    nettest::HttpTestServer server;
    server.Set("/works/lesson.xzv", {200, "<ZaventaProject/>", "", false});
    TestOwner owner;
    // The address as a work writes it; the binding asks for it in lower case.
    IMoniker* pmk = StartDownload(&owner, server.Url("/Works/Lesson.XZV").c_str(), 42);
    ASSERT_NE(nullptr, pmk);
    EXPECT_TRUE(owner.calls.empty());
    ASSERT_TRUE(nettest::PumpUntil([&] { return !owner.calls.empty(); }));
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
    ASSERT_EQ(1u, owner.calls.size());
    EXPECT_TRUE(owner.calls[0].bSuccess);
    EXPECT_EQ(42u, owner.calls[0].dwValue);
    ASSERT_NE(nullptr, owner.calls[0].pStream);
    EXPECT_EQ("<ZaventaProject/>", ReadAll(owner.calls[0].pStream));
    EXPECT_EQ(std::vector<std::string>{"/works/lesson.xzv"}, server.Requests());
    pmk->Release();
}

TEST(MaterialMonikerTest, LowerCasedFilePathsStillFindTheirFiles)
{
    nettest::ScratchDir dir;
    dir.Write("Works/Pics/Sun.PNG", "png-bytes");
    setenv("ZV_DRIVES", ("C=" + dir.Path()).c_str(), 1);
    TestOwner owner;
    IMoniker* drive = StartDownload(&owner, "C:\\WORKS\\PICS\\SUN.PNG", 1);
    IMoniker* plain = StartDownload(&owner, (dir.Path() + "/Works/PICS/sun.png").c_str(), 2);
    ASSERT_NE(nullptr, drive);
    ASSERT_NE(nullptr, plain);
    EXPECT_TRUE(owner.calls.empty());
    ASSERT_TRUE(nettest::PumpUntil([&] { return owner.calls.size() == 2; }));
    unsetenv("ZV_DRIVES");
    for (const Completion& c : owner.calls) {
        EXPECT_TRUE(c.bSuccess) << c.dwValue;
        ASSERT_NE(nullptr, c.pStream);
        EXPECT_EQ("png-bytes", ReadAll(c.pStream));
    }
    drive->Release();
    plain->Release();
}

// The names people give folders and materials: files found from their GBK spelling in
// any letter case, and an item of a library whose folder and file name are Chinese.
TEST(MaterialMonikerTest, ChineseNamesFromTheirGbkSpelling)
{
    nettest::ScratchDir dir;
    const char* names[] = {u8"plain.png", u8"镕堃.gif", u8"图片.bmp", u8"花朵.png", u8"with space.jpg", u8"MiXed 图.PNG"};
    for (const char* name : names) dir.Write(std::string(u8"作品 一/图片/") + name, name);
    setenv("ZV_DRIVES", ("C=" + dir.Path()).c_str(), 1);
    TestOwner owner;
    std::vector<IMoniker*> monikers;
    for (const char* name : names) {
        std::string gbk = text::Utf8ToGbk(std::string(u8"C:\\作品 一\\图片\\") + name);
        monikers.push_back(StartDownload(&owner, gbk.c_str(), 0));
        text::MakeUpper(gbk);
        monikers.push_back(StartDownload(&owner, gbk.c_str(), 0));
    }
    ASSERT_TRUE(nettest::PumpUntil([&] { return owner.calls.size() == monikers.size(); }));
    unsetenv("ZV_DRIVES");
    for (size_t i = 0; i < owner.calls.size(); ++i) {
        SCOPED_TRACE(names[i / 2]);
        ASSERT_TRUE(owner.calls[i].bSuccess);
        EXPECT_EQ(names[i / 2], ReadAll(owner.calls[i].pStream));
    }
    for (IMoniker* m : monikers)
        if (m) m->Release();

    // A library whose path and items carry the same names, in the system's GBK.
    const std::string library = text::Utf8ToGbk(dir.Path() + u8"/作品 一/图片/素材 库.zvb");
    mattest::Items items;
    for (const char* name : names) items.push_back({text::Utf8ToGbk(std::string(u8"Image\\") + name), name});
    ASSERT_TRUE(mattest::WriteLibrary(library, items));
    struct stat st;
    EXPECT_EQ(0, stat((dir.Path() + u8"/作品 一/图片/素材 库.zvb").c_str(), &st));  // its UTF-8 name on the disk
    for (size_t i = 0; i < items.size(); ++i) {
        SCOPED_TRACE(names[i]);
        std::string address = "OLEBase://" + library + ";" + items[i].first;
        text::MakeLower(address);
        IMoniker* item = CreateMaterialMoniker(address.c_str(), std::string(), nettest::AmpleGate());
        ASSERT_NE(nullptr, item);
        CComPtr<IBindCtx> pbc;
        ASSERT_EQ(S_OK, CreateBindCtx(0, &pbc));
        IStream* s = nullptr;
        ASSERT_EQ(S_OK, item->BindToStorage(pbc, nullptr, IID_IStream, reinterpret_cast<void**>(&s)));
        EXPECT_EQ(items[i].second, ReadAll(s));
        s->Release();
        item->Release();
    }
    CloseMaterialLibraries(GetMaterialLibraryList());  // as the module does when it unloads
}

TEST(MaterialMonikerTest, MissingFileAndRefusedConnectionCompleteWithFailure)
{
    nettest::ScratchDir dir;
    TestOwner owner;
    std::string refused = "http://127.0.0.1:" + std::to_string(nettest::RefusingPort()) + "/a.xzv";
    IMoniker* missing = StartDownload(&owner, (dir.Path() + "/missing.xzv").c_str(), 1);
    IMoniker* nobody = StartDownload(&owner, refused.c_str(), 2);
    ASSERT_NE(nullptr, missing);
    ASSERT_NE(nullptr, nobody);
    ASSERT_TRUE(nettest::PumpUntil([&] { return owner.calls.size() == 2; }));
    for (const Completion& c : owner.calls) {
        EXPECT_FALSE(c.bSuccess) << c.dwValue;
        EXPECT_EQ(nullptr, c.pStream);
    }
    missing->Release();
    nobody->Release();
}

TEST(MaterialMonikerTest, OwnerDestroyedBeforeCompletionIsNeverCalled)
{
    nettest::HttpTestServer server;
    server.Set("/slow.png", {200, "late", "", true});
    nettest::ScratchDir dir;
    std::string file = dir.Write("quick.png", "quick");
    g_callsOfDeadOwners = 0;

    auto owner = std::make_unique<ShortLivedOwner>();
    IMoniker* slow = StartDownload(owner.get(), server.Url("/slow.png").c_str(), 0);
    IMoniker* quick = StartDownload(owner.get(), file.c_str(), 0);
    ASSERT_NE(nullptr, slow);
    ASSERT_NE(nullptr, quick);
    ASSERT_TRUE(server.WaitForRequests(1));
    // The file's end is queued by now or soon; the owner goes before either is taken.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10000, QS_POSTMESSAGE);
    owner.reset();
    server.Release();
    ASSERT_TRUE(nettest::PumpUntil([] { return zvnet::PendingBindings() == 0; }));
    EXPECT_EQ(0, g_callsOfDeadOwners);
    slow->Release();
    quick->Release();
}

TEST(MaterialMonikerTest, CallbackSlots)
{
    TestOwner owner;
    auto* cb = new CZVQRBindCallback<TestOwner>(&owner, 5, zvnet::CancelToken());
    void* p = nullptr;
    EXPECT_EQ(S_OK, cb->QueryInterface(IID_IUnknown, &p));
    EXPECT_EQ(1u, cb->Release());
    EXPECT_EQ(E_NOINTERFACE, cb->QueryInterface(IID_IBindStatusCallback, &p));
    EXPECT_EQ(nullptr, p);

    DWORD flags = 0;
    BINDINFO info;
    std::memset(&info, 0xAB, sizeof(info));
    info.cbSize = 12345;
    EXPECT_EQ(S_OK, cb->GetBindInfo(&flags, &info));
    EXPECT_EQ(3u, flags);
    EXPECT_EQ(12345u, info.cbSize);  // the size the caller put there stays
    EXPECT_EQ(nullptr, info.szExtraInfo);
    EXPECT_EQ(0u, info.dwReserved);

    IStream* s = SHCreateMemStream(reinterpret_cast<const BYTE*>("abc"), 3);
    STGMEDIUM medium{};
    medium.tymed = TYMED_ISTREAM;
    medium.pstm = s;
    // Only the first-data notification counts.
    EXPECT_EQ(S_OK, cb->OnDataAvailable(BSCF_LASTDATANOTIFICATION, 3, nullptr, &medium));
    EXPECT_EQ(nullptr, cb->m_pStream);
    EXPECT_EQ(E_POINTER, cb->OnDataAvailable(BSCF_FIRSTDATANOTIFICATION, 3, nullptr, nullptr));
    STGMEDIUM file{};
    file.tymed = TYMED_FILE;
    EXPECT_EQ(E_UNEXPECTED, cb->OnDataAvailable(BSCF_FIRSTDATANOTIFICATION, 3, nullptr, &file));
    EXPECT_EQ(S_OK, cb->OnDataAvailable(BSCF_FIRSTDATANOTIFICATION, 3, nullptr, &medium));
    EXPECT_EQ(s, cb->m_pStream);
    EXPECT_EQ(S_OK, cb->OnStartBinding(0, nullptr));
    EXPECT_EQ(S_OK, cb->OnProgress(1, 3, 5, nullptr));

    // A failed stop still hands over what arrived.
    EXPECT_EQ(S_OK, cb->OnStopBinding(INET_E_DOWNLOAD_FAILURE, nullptr));
    ASSERT_EQ(1u, owner.calls.size());
    EXPECT_FALSE(owner.calls[0].bSuccess);
    EXPECT_EQ(s, owner.calls[0].pStream);
    EXPECT_EQ(5u, owner.calls[0].dwValue);
    cb->Release();
    s->Release();  // the owner's reference remains until the owner goes
}

// An owner's downloads (a picture's, the page's) and the bindings a material moniker makes
// in the call (a sound's, a movie's) pass the work's gate: a file the budget cannot hold
// fails, one that fits keeps its room taken while its stream lives.
TEST(MaterialMonikerTest, DownloadsPassTheGateOfTheirOwnerOrTheirMoniker)
{
    nettest::ScratchDir dir;
    dir.Write(text::GbkToUtf8("素材/声音.mp3"), std::string(3000, 's'));
    const std::string address = dir.Path() + "/素材/声音.mp3";
    for (const long long budget : {2000LL, 4000LL}) {
        SCOPED_TRACE(budget);
        const bool fits = budget >= 3000;
        auto left = std::make_shared<std::atomic<long long>>(budget);
        {
            TestOwner owner;
            owner.SetDownloadGate(nettest::BudgetGate(left));
            owner.SetDownloadsKept(false);
            IMoniker* pmk = StartDownload(&owner, address.c_str(), 7);
            ASSERT_NE(nullptr, pmk);
            ASSERT_TRUE(nettest::PumpUntil([&] { return !owner.calls.empty(); }));
            EXPECT_EQ(fits, owner.calls[0].bSuccess != FALSE);
            EXPECT_EQ(fits ? budget - 3000 : budget, left->load());
            pmk->Release();
        }
        EXPECT_EQ(budget, left->load());

        IMoniker* pmk = CreateMaterialMoniker(address.c_str(), std::string(), nettest::BudgetGate(left));
        ASSERT_NE(nullptr, pmk);
        CComPtr<IBindCtx> plain;
        ASSERT_EQ(S_OK, CreateBindCtx(0, &plain));
        CComPtr<IStream> stream;
        EXPECT_EQ(fits ? S_OK : INET_E_DATA_NOT_AVAILABLE,
                  pmk->BindToStorage(plain, nullptr, IID_IStream, reinterpret_cast<void**>(&stream)));
        EXPECT_EQ(fits ? budget - 3000 : budget, left->load());
        stream.Release();
        pmk->Release();
        EXPECT_EQ(budget, left->load());
    }
}

// Nothing of a work is bound beside its gate: no moniker for a URL, a file or a library
// item without one, and an owner without a gate downloads nothing.
TEST_F(LibraryTest, NoMonikerWithoutAGate)
{
    nettest::HttpTestServer server;
    nettest::ScratchDir dir;
    const std::string file = dir.Write(u8"素材/图片.png", "picture");
    const std::string addresses[] = {server.Url("/a.png"), text::Utf8ToGbk(file), Item("Image\\Sun.png")};
    for (const std::string& address : addresses) {
        SCOPED_TRACE(address);
        EXPECT_EQ(nullptr, CreateMaterialMoniker(address.c_str(), std::string(), nullptr));
        TestOwner owner;
        owner.SetDownloadGate(nullptr);
        EXPECT_EQ(nullptr, StartDownload(&owner, address.c_str(), 1));
        EXPECT_TRUE(owner.calls.empty());
    }
    EXPECT_TRUE(server.Requests().empty());
}

// A library on the work's site (Chinese names) is fetched once, however many items wait for
// it, through the gate of the work, and never in the caller's call: the owners hear of their
// items from the message loop once it has come, a binding in the call is told to come back
// later, and an item asked for afterwards is served at once. The library's bytes stay
// charged to the work for as long as the library is kept.
TEST(SiteLibraryTest, ComesThroughTheGateWithoutHoldingUpTheCaller)
{
    nettest::ScratchDir dir;
    const std::string file = dir.Path() + "/lib.zvb";
    ASSERT_TRUE(mattest::WriteLibrary(file, {{"图片\\太阳.png", "sun"}, {"图片\\月亮.png", "moon"},
                                             {"文字\\说明.txt", "note"}}));
    const std::string bytes = nettest::ReadBytes(file);
    nettest::HttpTestServer server;
    server.Set("/%E8%AF%BE%E4%BB%B6/%E7%B4%A0%E6%9D%90%E5%BA%93.zvb", {200, bytes, "", true});  // 课件/素材库.zvb
    const std::string library = text::Utf8ToGbk(server.Url(u8"/课件/素材库.zvb"));
    auto item = [&](const char* name) { return "OLEBase://" + library + ";" + name; };
    const long long budget = 1 << 20;
    auto left = std::make_shared<std::atomic<long long>>(budget);
    const std::string site = zvnet::SiteOf(server.Url("/"));

    TestOwner sun, moon;
    for (TestOwner* owner : {&sun, &moon}) {
        owner->SetDownloadGate(nettest::BudgetGate(left));
        owner->SetDownloadSite(site);
    }
    CComPtr<IMoniker> first, second;
    first.Attach(StartDownload(&sun, item("图片\\太阳.png").c_str(), 1));
    second.Attach(StartDownload(&moon, item("图片/月亮.PNG").c_str(), 2));
    ASSERT_TRUE(first && second);
    EXPECT_TRUE(sun.calls.empty() && moon.calls.empty());
    EXPECT_EQ(1u, PendingSiteLibraries());

    // A binding in the call does not wait for the library.
    CComPtr<IMoniker> direct;
    direct.Attach(CreateMaterialMoniker(item("文字\\说明.txt").c_str(), site, nettest::BudgetGate(left)));
    ASSERT_TRUE(direct);
    CComPtr<IBindCtx> plain;
    ASSERT_EQ(S_OK, CreateBindCtx(0, &plain));
    CComPtr<IStream> none;
    EXPECT_EQ(E_PENDING, direct->BindToStorage(plain, nullptr, IID_IStream, reinterpret_cast<void**>(&none)));
    EXPECT_FALSE(none);

    server.Release();
    ASSERT_TRUE(nettest::PumpUntil([&] { return !sun.calls.empty() && !moon.calls.empty(); }));
    EXPECT_EQ(1u, server.Requests().size());
    EXPECT_EQ(0u, PendingSiteLibraries());
    EXPECT_TRUE(sun.calls[0].bSuccess);
    EXPECT_EQ("sun", nettest::ReadAll(sun.calls[0].pStream));
    EXPECT_TRUE(moon.calls[0].bSuccess);
    EXPECT_EQ("moon", nettest::ReadAll(moon.calls[0].pStream));
    EXPECT_EQ(budget - static_cast<long long>(bytes.size()), left->load());

    // Now the library is there: served in the call, with nothing fetched again.
    CComPtr<IStream> note;
    EXPECT_EQ(S_OK, direct->BindToStorage(plain, nullptr, IID_IStream, reinterpret_cast<void**>(&note)));
    EXPECT_EQ("note", nettest::ReadAll(note));
    TestOwner later;
    CComPtr<IMoniker> third;
    third.Attach(StartDownload(&later, item("图片\\太阳.png").c_str(), 3));
    ASSERT_EQ(1u, later.calls.size());
    EXPECT_EQ("sun", nettest::ReadAll(later.calls[0].pStream));
    EXPECT_EQ(1u, server.Requests().size());

    // As the module does when it unloads: the library goes, and its charge with it.
    note.Release();
    first.Release(), second.Release(), third.Release(), direct.Release();
    for (TestOwner* owner : {&sun, &moon, &later})
        for (Completion& c : owner->calls)
            if (c.pStream) c.pStream->Release(), c.pStream = nullptr;
    CloseMaterialLibraries(GetMaterialLibraryList());
    EXPECT_EQ(budget, left->load());
}

// A library that does not come fails every item that waited for it, and keeps nothing: one
// larger than what is left of the work's budget, one that is no library, one not found.
// A later request tries again.
TEST(SiteLibraryTest, ALibraryThatDoesNotComeFailsItsItems)
{
    nettest::ScratchDir dir;
    const std::string file = dir.Path() + "/lib.zvb";
    ASSERT_TRUE(mattest::WriteLibrary(file, {{"图片\\太阳.png", std::string(5000, 's')}}));
    const std::string bytes = nettest::ReadBytes(file);
    nettest::HttpTestServer server;
    server.Set("/big.zvb", {200, bytes, "", false});
    server.Set("/text.zvb", {200, "not a library", "", false});
    const struct {
        const char* path;
        long long budget;
    } cases[] = {{"/big.zvb", static_cast<long long>(bytes.size()) - 1}, {"/text.zvb", 1 << 20}, {"/none.zvb", 1 << 20}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        auto left = std::make_shared<std::atomic<long long>>(c.budget);
        const std::string address = "OLEBase://" + server.Url(c.path) + ";图片\\太阳.png";
        for (int attempt = 0; attempt < 2; ++attempt) {
            const size_t asked = server.Requests().size();
            TestOwner owner;
            owner.SetDownloadGate(nettest::BudgetGate(left));
            CComPtr<IMoniker> pmk;
            pmk.Attach(StartDownload(&owner, address.c_str(), 4));
            ASSERT_TRUE(pmk);
            ASSERT_TRUE(nettest::PumpUntil([&] { return !owner.calls.empty(); }));
            EXPECT_FALSE(owner.calls[0].bSuccess);
            EXPECT_EQ(nullptr, owner.calls[0].pStream);
            EXPECT_EQ(asked + 1, server.Requests().size());
            EXPECT_EQ(c.budget, left->load());
            EXPECT_EQ(0u, PendingSiteLibraries());
        }
    }
    EXPECT_EQ(0, GetMaterialLibraryList().GetCount());
}

}  // namespace test_docmodel_materialmoniker
