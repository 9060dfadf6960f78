// Helpers of the download tests: a status callback that records what it hears, taking
// messages until something happened, and scratch folders.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/net/bindstatuscallback.h"
#include "platform/net/downloadgate.h"
#include "platform/storage/memstream.h"
#include "platform/ui/queue.h"
#include "platform/win/thread.h"

namespace nettest {

// A gate on a work's budget of left bytes: each take comes off left and goes back when its
// share goes; taken, when given, hears of every take on the thread that takes.
inline std::shared_ptr<zvnet::DownloadGate> BudgetGate(std::shared_ptr<std::atomic<long long>> left,
                                                       std::function<void()> taken = {},
                                                       const std::string& reach = zvnet::kAnySite)
{
    return std::make_shared<zvnet::DownloadGate>(reach, [left, taken](uint64_t bytes) -> std::shared_ptr<void> {
        if (taken) taken();
        const auto n = static_cast<long long>(bytes);
        long long was = left->load();
        do {
            if (n > was) return nullptr;
        } while (!left->compare_exchange_weak(was, was - n));
        return std::shared_ptr<void>(left.get(), [left, n](void*) { *left += n; });
    });
}

// The gate of a work whose budget is far larger than anything a test fetches.
inline std::shared_ptr<zvnet::DownloadGate> AmpleGate()
{
    return BudgetGate(std::make_shared<std::atomic<long long>>(1LL << 40));
}

// Takes and dispatches the calling thread's messages until done() holds. The loop waits
// for messages, not for time; the 10 s limit only keeps a broken test from hanging.
inline bool PumpUntil(const std::function<bool()>& done)
{
    auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    MSG msg;
    for (;;) {
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
        if (done()) return true;
        if (std::chrono::steady_clock::now() > limit) return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
    }
}

// Answers QueryInterface for IUnknown only, as the system's own download callbacks do:
// bindings must reach it through the bind context's holder.
class RecordingCallback final : public IBindStatusCallback {
public:
    explicit RecordingCallback(DWORD bindFlags = BINDF_ASYNCHRONOUS | BINDF_ASYNCSTORAGE) : bindFlags_(bindFlags) {}

    HRESULT QueryInterface(REFIID riid, void** ppv) override
    {
        if (riid == IID_IUnknown) {
            *ppv = static_cast<IUnknown*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++refs; }
    ULONG Release() override
    {
        ULONG n = --refs;
        if (n == 0) delete this;
        return n;
    }

    HRESULT OnStartBinding(DWORD, IBinding*) override
    {
        events.push_back("start");
        return S_OK;
    }
    HRESULT GetPriority(LONG*) override { return S_OK; }
    HRESULT OnLowResource(DWORD) override { return S_OK; }
    HRESULT OnProgress(ULONG progress, ULONG progressMax, ULONG status, LPCWSTR) override
    {
        events.push_back("progress");
        progressValues = {progress, progressMax, status};
        return S_OK;
    }
    HRESULT OnStopBinding(HRESULT hr, LPCWSTR) override
    {
        events.push_back("stop");
        stopResult = hr;
        stopThread = GetCurrentThreadId();
        return S_OK;
    }
    HRESULT GetBindInfo(DWORD* flags, BINDINFO* info) override
    {
        events.push_back("bindinfo");
        *flags = bindFlags_;
        EXPECT_EQ(sizeof(BINDINFO), info->cbSize);
        if (post) {
            info->dwBindVerb = BINDVERB_POST;
            info->stgmedData.tymed = TYMED_ISTREAM;
            info->stgmedData.pstm = SHCreateMemStream(reinterpret_cast<const BYTE*>(postBody.data()),
                                                      static_cast<UINT>(postBody.size()));
            info->cbstgmedData = static_cast<DWORD>(postBody.size());
        }
        return S_OK;
    }
    HRESULT OnDataAvailable(DWORD flags, DWORD size, FORMATETC*, STGMEDIUM* medium) override
    {
        events.push_back("data");
        dataFlags = flags;
        dataSize = size;
        if (medium && medium->tymed == TYMED_ISTREAM && medium->pstm) {
            if (stream) stream->Release();
            stream = medium->pstm;
            stream->AddRef();
        }
        return S_OK;
    }
    HRESULT OnObjectAvailable(REFIID, IUnknown*) override { return S_OK; }

    bool Stopped() const { return !events.empty() && events.back() == "stop"; }

    // The stream's bytes from its current position.
    std::string ReadAll() const;

    ULONG refs = 1;
    bool post = false;  // the binding posts postBody
    std::string postBody;
    std::vector<std::string> events;
    DWORD dataFlags = 0;
    DWORD dataSize = 0;
    std::vector<ULONG> progressValues;
    HRESULT stopResult = E_PENDING;
    DWORD stopThread = 0;
    IStream* stream = nullptr;

private:
    ~RecordingCallback() override
    {
        if (stream) stream->Release();
    }

    DWORD bindFlags_;
};

// A stream's bytes from its current position; none for no stream.
inline std::string ReadAll(IStream* stream)
{
    std::string out;
    if (!stream) return out;
    char buf[4096];
    ULONG n = 0;
    while (SUCCEEDED(stream->Read(buf, sizeof(buf), &n)) && n) out.append(buf, n);
    return out;
}

inline std::string RecordingCallback::ReadAll() const { return nettest::ReadAll(stream); }

// A file's bytes (path in UTF-8).
inline std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A fresh folder under the build tree (or /tmp), removed at the end.
class ScratchDir {
public:
    ScratchDir()
    {
        const char* base = std::getenv("ZV_BINARY_DIR");
        std::string tmpl = std::string(base ? base : "/tmp") + "/nettest-XXXXXX";
        std::vector<char> buf(tmpl.begin(), tmpl.end());
        buf.push_back('\0');
        path_ = mkdtemp(buf.data()) ? std::string(buf.data()) : std::string();
    }
    ~ScratchDir()
    {
        if (!path_.empty()) std::system(("rm -rf '" + path_ + "'").c_str());
    }
    const std::string& Path() const { return path_; }

    // Writes a file under the folder (making its folders) and gives its full path.
    std::string Write(const std::string& relative, const std::string& bytes) const
    {
        std::string full = path_ + "/" + relative;
        for (size_t i = path_.size() + 1; i < full.size(); ++i) {
            if (full[i] == '/') {
                std::string dir = full.substr(0, i);
                mkdir(dir.c_str(), 0755);
            }
        }
        std::ofstream(full, std::ios::binary) << bytes;
        return full;
    }

private:
    std::string path_;
};

inline std::u16string Utf16(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

inline LPCWSTR W(const std::u16string& s) { return reinterpret_cast<LPCWSTR>(s.c_str()); }

}  // namespace nettest
