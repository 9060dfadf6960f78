// The Flash control: a windowless control around the SWF player.
#include "platform/flash/flashctl.h"

#include <algorithm>
#include <atomic>
#include <deque>
#include <limits>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "platform/com/objbase.h"
#include "platform/com/objidl.h"
#include "platform/flash/avm_value.h"
#include "platform/flash/avm_vm.h"
#include "platform/flash/swfplayer.h"
#include "platform/net/cancel.h"
#include "platform/picture/plbudget.h"
#include "platform/storage/memstream.h"
#include "platform/text/codepage.h"
#include "platform/ui/messages.h"

namespace flash {

namespace {

// FSCommands one call of the control may keep for the container; more are dropped.
constexpr size_t kMaxCommandsKept = 1000;

template <class I>
void Drop(I*& p)
{
    if (p) p->Release();
    p = nullptr;
}

template <class T>
HRESULT Answer(T* out, T value)
{
    if (!out) return E_POINTER;
    *out = value;
    return S_OK;
}

// The character a virtual key types without modifiers, 0 for none.
int AsciiOf(int vk)
{
    if (vk >= 'A' && vk <= 'Z') return vk - 'A' + 'a';
    if ((vk >= '0' && vk <= '9') || vk == ' ' || vk == 8 || vk == 9 || vk == 13 || vk == 27) return vk;
    return 0;
}

// Loads of the movie's scripts that ended, waiting for the next frame, each with its
// share of the work's budget.
struct LoadInbox {
    std::deque<std::tuple<int, bool, std::vector<uint8_t>, std::shared_ptr<void>>> done;
    std::deque<std::tuple<int, size_t, size_t>> progress;  // id, bytes come, of how many (0: not known)
};

// The bytes of a loaded stream, at most limit, with their share of the work's budget:
// taken over whole from a download's stream, which brings the share the download took,
// else read and charged here. False when they are longer or the budget cannot hold them.
bool TakeLoaded(IStream* stream, size_t limit, const std::shared_ptr<PLPictureBudget>& budget,
                std::vector<uint8_t>* bytes, std::shared_ptr<void>* share)
{
    bool ok = TakeMemStreamBytes(stream, bytes, share) && bytes->size() <= limit;
    if (!ok && share->get() == nullptr && bytes->empty()) {
        ok = true;
        uint8_t buf[65536];
        for (ULONG got = 0; ok && SUCCEEDED(stream->Read(buf, sizeof buf, &got)) && got > 0;) {
            ok = got <= limit - bytes->size();
            if (ok) bytes->insert(bytes->end(), buf, buf + got);
        }
    }
    if (ok && budget && !*share) {
        *share = PLPictureBudget::Take(budget, static_cast<long long>(bytes->size()), 0);
        ok = *share != nullptr;
    }
    if (!ok) {
        std::vector<uint8_t>().swap(*bytes);
        share->reset();
    }
    return ok;
}

// Hears one load's binding and leaves its end in the inbox; a POST gives its body. A body
// longer than limit, or one the work's budget cannot hold, fails the load.
class LoadCallback final : public IBindStatusCallback {
public:
    LoadCallback(std::shared_ptr<LoadInbox> inbox, int id, bool post, std::string body, size_t limit,
                 std::shared_ptr<PLPictureBudget> budget)
        : inbox_(std::move(inbox)), id_(id), post_(post), body_(std::move(body)), limit_(limit),
          budget_(std::move(budget))
    {
    }
    HRESULT QueryInterface(REFIID iid, void** ppv) override
    {
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        if (iid != IID_IUnknown && iid != IID_IBindStatusCallback) return E_NOINTERFACE;
        *ppv = static_cast<IBindStatusCallback*>(this);
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override
    {
        ULONG n = --refs_;
        if (n == 0) delete this;
        return n;
    }
    HRESULT OnStartBinding(DWORD, IBinding*) override { return S_OK; }
    HRESULT GetPriority(LONG*) override { return S_OK; }
    HRESULT OnLowResource(DWORD) override { return S_OK; }
    HRESULT OnProgress(ULONG progress, ULONG most, ULONG status, LPCWSTR) override
    {
        if ((status == BINDSTATUS_BEGINDOWNLOADDATA || status == BINDSTATUS_DOWNLOADINGDATA ||
             status == BINDSTATUS_ENDDOWNLOADDATA) && progress <= limit_)
            inbox_->progress.emplace_back(id_, progress, most);
        return S_OK;
    }
    HRESULT OnStopBinding(HRESULT hr, LPCWSTR) override
    {
        std::vector<uint8_t> bytes;
        std::shared_ptr<void> share;
        const bool ok = hr == S_OK && stream_ && TakeLoaded(stream_, limit_, budget_, &bytes, &share);
        inbox_->done.emplace_back(id_, ok, std::move(bytes), std::move(share));
        return S_OK;
    }
    HRESULT GetBindInfo(DWORD* flags, BINDINFO* info) override
    {
        if (!flags || !info) return E_INVALIDARG;
        *flags = BINDF_ASYNCHRONOUS | BINDF_ASYNCSTORAGE;
        ULONG size = info->cbSize;
        *info = BINDINFO{};
        info->cbSize = size;
        if (post_) {
            info->dwBindVerb = BINDVERB_POST;
            info->stgmedData.tymed = TYMED_ISTREAM;
            info->stgmedData.pstm =
                SHCreateMemStream(reinterpret_cast<const BYTE*>(body_.data()), static_cast<UINT>(body_.size()));
            info->cbstgmedData = static_cast<DWORD>(body_.size());
        }
        return S_OK;
    }
    HRESULT OnDataAvailable(DWORD flags, DWORD, FORMATETC*, STGMEDIUM* medium) override
    {
        if ((flags & BSCF_FIRSTDATANOTIFICATION) && medium && medium->tymed == TYMED_ISTREAM && medium->pstm) {
            medium->pstm->AddRef();
            if (stream_) stream_->Release();
            stream_ = medium->pstm;
        }
        return S_OK;
    }
    HRESULT OnObjectAvailable(REFIID, IUnknown*) override { return S_OK; }

private:
    ~LoadCallback()
    {
        if (stream_) stream_->Release();
    }
    std::atomic<ULONG> refs_{1};
    std::shared_ptr<LoadInbox> inbox_;
    int id_;
    bool post_;
    std::string body_;
    size_t limit_;
    std::shared_ptr<PLPictureBudget> budget_;
    IStream* stream_ = nullptr;
};

std::u16string Str(BSTR s)
{
    std::u16string out;
    if (s)
        while (*s) out.push_back(*s++);
    return out;
}

class ShockwaveFlash : public IShockwaveFlash,
                       public IOleObject,
                       public IViewObjectEx,
                       public IOleInPlaceObjectWindowless,
                       public IQuickActivate,
                       public ITimerSink {
public:
    HRESULT QueryInterface(REFIID iid, void** ppv) override
    {
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        if (iid == IID_IUnknown || iid == IID_IShockwaveFlash) *ppv = static_cast<IShockwaveFlash*>(this);
        else if (iid == IID_IOleObject) *ppv = static_cast<IOleObject*>(this);
        else if (iid == IID_IViewObjectEx) *ppv = static_cast<IViewObjectEx*>(this);
        else if (iid == IID_IOleInPlaceObjectWindowless || iid == IID_IOleInPlaceObject || iid == IID_IOleWindow)
            *ppv = static_cast<IOleInPlaceObjectWindowless*>(this);
        else if (iid == IID_IQuickActivate) *ppv = static_cast<IQuickActivate*>(this);
        else if (iid == IID_ITimerSink) *ppv = static_cast<ITimerSink*>(this);
        else return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override
    {
        ULONG n = --refs_;
        if (n == 0) delete this;
        return n;
    }

    // ---------------------------------------------------------------- IShockwaveFlash
    HRESULT get_ReadyState(long* state) override
    {
        return Answer(state, player_ ? 4L : arriving_ || reading_ ? 1L : 0L);
    }
    HRESULT get_TotalFrames(long* count) override { return Answer(count, player_ ? long(player_->TotalFrames()) : 0L); }
    HRESULT get_Playing(VARIANT_BOOL* playing) override { return IsPlaying(playing); }
    HRESULT put_Playing(VARIANT_BOOL playing) override { return playing ? Play() : StopPlay(); }
    HRESULT get_WMode(BSTR* mode) override
    {
        if (!mode) return E_POINTER;
        *mode = SysAllocString(transparent_ ? u"Transparent" : u"Opaque");
        return S_OK;
    }
    HRESULT put_WMode(BSTR mode) override
    {
        std::u16string m = Str(mode);
        for (auto& c : m)
            if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
        transparent_ = m == u"transparent";
        Invalidate();
        return S_OK;
    }
    HRESULT get_Quality(long* quality) override { return Answer(quality, Quality() == flash::Quality::Low ? 0L : 1L); }
    HRESULT put_Quality(long quality) override
    {
        if (quality < 0 || quality > 3) return E_INVALIDARG;
        SetQuality(quality % 2 ? flash::Quality::High : flash::Quality::Low);
        return S_OK;
    }
    HRESULT get_Quality2(BSTR* quality) override
    {
        if (!quality) return E_POINTER;
        static const char16_t* const names[] = {u"Low", u"Medium", u"High", u"Best"};
        *quality = SysAllocString(names[static_cast<int>(Quality())]);
        return S_OK;
    }
    HRESULT put_Quality2(BSTR quality) override
    {
        flash::Quality q;
        if (!flash::QualityFromName(text::Utf16ToGbk(Str(quality)), &q)) return E_INVALIDARG;
        SetQuality(q);
        return S_OK;
    }
    HRESULT get_Movie(BSTR* url) override
    {
        if (!url) return E_POINTER;
        *url = SysAllocStringLen(movieUrl_.data(), static_cast<UINT>(movieUrl_.size()));
        return S_OK;
    }
    // The movie is fetched and its reading begun at once, so that a movie that cannot be
    // had (no file, no movie, no room in the work) fails here; it arrives (and starts
    // playing) on the next timer call or drawing once read, as a downloaded movie does.
    // Until then the calls that move it have nothing to act on. Reading it is the frame's
    // work as the page's scripts' is, paid from the same share: a movie larger than what is
    // left goes on a slice a frame (one that fails then is told in a line), so that no frame
    // holds for a page of large movies.
    HRESULT put_Movie(BSTR url) override
    {
        movieUrl_ = Str(url);
        StopLoads();
        player_.reset();
        arriving_.reset();
        arrivingVm_.reset();
        reading_.reset();
        commands_.clear();
        fieldsAhead_ = false;
        auto reading = std::make_unique<Reading>();
        if (!Fetch(&reading->bytes, &reading->share)) return E_FAIL;
        reading->movie = std::make_unique<MovieReading>(reading->bytes.data(), reading->bytes.size(), WorkBudget());
        reading_ = std::move(reading);
        if (!ContinueReading(true)) return E_FAIL;
        AdviseTimer();
        Invalidate();
        return S_OK;
    }
    HRESULT get_FrameNum(long* frame) override { return CurrentFrame(frame); }
    HRESULT put_FrameNum(long frame) override { return GotoFrame(frame); }
    HRESULT get_Loop(VARIANT_BOOL* loop) override { return Answer(loop, loop_ ? VARIANT_TRUE : VARIANT_FALSE); }
    HRESULT put_Loop(VARIANT_BOOL loop) override
    {
        loop_ = loop != VARIANT_FALSE;
        if (player_) player_->SetLoop(loop_);
        return S_OK;
    }
    HRESULT Play() override
    {
        if (player_) player_->Play();
        return S_OK;
    }
    HRESULT Stop() override { return StopPlay(); }
    HRESULT StopPlay() override
    {
        if (player_) player_->Stop();
        return S_OK;
    }
    HRESULT Back() override { return StepBy(-1); }
    HRESULT Forward() override { return StepBy(1); }
    HRESULT Rewind() override
    {
        if (!player_) return S_OK;
        player_->Rewind();
        Invalidate();
        RaiseCommands();
        return S_OK;
    }
    HRESULT GotoFrame(long frame) override
    {
        if (!player_) return S_OK;
        player_->GotoFrame(frame < 0 ? 0 : static_cast<int>(std::min<long>(frame, 0xFFFF)));
        Invalidate();
        RaiseCommands();
        return S_OK;
    }
    HRESULT CurrentFrame(long* frame) override { return Answer(frame, player_ ? long(player_->CurrentFrame()) : -1L); }
    HRESULT IsPlaying(VARIANT_BOOL* playing) override
    {
        return Answer(playing, player_ && player_->IsPlaying() ? VARIANT_TRUE : VARIANT_FALSE);
    }

    // ---------------------------------------------------------------- IOleObject
    HRESULT SetClientSite(IOleClientSite* site) override
    {
        if (site) site->AddRef();
        Drop(site_);
        Drop(windowless_);
        Drop(workHost_);
        workHostAsked_ = false;
        site_ = site;
        if (site_) site_->QueryInterface(IID_IOleInPlaceSiteWindowless, reinterpret_cast<void**>(&windowless_));
        return S_OK;
    }
    HRESULT GetClientSite(IOleClientSite** site) override
    {
        if (!site) return E_POINTER;
        *site = site_;
        if (site_) site_->AddRef();
        return S_OK;
    }
    HRESULT DoVerb(LONG verb, MSG*, IOleClientSite* activeSite, LONG, HWND, LPCRECT rect) override
    {
        if (verb != OLEIVERB_INPLACEACTIVATE && verb != OLEIVERB_SHOW && verb != OLEIVERB_UIACTIVATE &&
            verb != OLEIVERB_PRIMARY)
            return OLEOBJ_E_INVALIDVERB;
        if (activeSite && activeSite != site_) SetClientSite(activeSite);
        if (!windowless_) return E_UNEXPECTED;
        if (rect) pos_ = *rect;
        BOOL noRedraw = FALSE;
        windowless_->OnInPlaceActivateEx(&noRedraw, 1);
        active_ = true;
        // The timer service comes from the site's service provider.
        IServiceProvider* services = nullptr;
        if (SUCCEEDED(site_->QueryInterface(IID_IServiceProvider, reinterpret_cast<void**>(&services)))) {
            ITimerService* timers = nullptr;
            if (SUCCEEDED(services->QueryService(IID_ITimerService, IID_ITimerService,
                                                 reinterpret_cast<void**>(&timers)))) {
                Drop(timer_);
                timers->CreateTimer(nullptr, &timer_);
                timers->Release();
            }
            services->Release();
        }
        AdviseTimer();
        return S_OK;
    }
    HRESULT Close(DWORD) override
    {
        if (timer_ && cookie_) timer_->Unadvise(cookie_);
        cookie_ = 0;
        Drop(events_);
        commands_.clear();
        Drop(timer_);
        Drop(bindHost_);
        Drop(workHost_);
        workHostAsked_ = false;
        Drop(windowless_);
        Drop(site_);
        active_ = false;
        StopLoads();
        player_.reset();
        arriving_.reset();
        arrivingVm_.reset();
        reading_.reset();
        return S_OK;
    }
    HRESULT GetUserClassID(CLSID* clsid) override
    {
        if (!clsid) return E_POINTER;
        *clsid = CLSID_ShockwaveFlash;
        return S_OK;
    }

    // ---------------------------------------------------------------- IViewObjectEx
    HRESULT Draw(DWORD aspect, LONG, void*, void*, HDC, HDC hdc, LPCRECT bounds, LPCRECT, void*, ULONG_PTR) override
    {
        if (aspect != DVASPECT_CONTENT || !hdc || !bounds) return E_INVALIDARG;
        const bool arrived = Arrive();
        if (player_) player_->Draw(hdc, *bounds, transparent_);
        if (arrived) RaiseCommands();
        return S_OK;
    }

    // ---------------------------------------------------------------- windowless in-place object
    HRESULT GetWindow(HWND* hwnd) override
    {
        if (hwnd) *hwnd = nullptr;
        return E_FAIL;
    }
    HRESULT ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
    HRESULT InPlaceDeactivate() override
    {
        active_ = false;
        return S_OK;
    }
    HRESULT SetObjectRects(LPCRECT pos, LPCRECT) override
    {
        if (!pos) return E_INVALIDARG;
        pos_ = *pos;
        if (player_) player_->SetViewSize(pos_.right - pos_.left, pos_.bottom - pos_.top);
        QueueFieldsAhead();
        return S_OK;
    }
    HRESULT OnWindowMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) override
    {
        if (result) *result = 0;
        if (!player_) return S_FALSE;
        // Points come relative to the control's rectangle.
        int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
        bool changed;
        switch (msg) {
        case WM_MOUSEMOVE:
            changed = player_->MouseMove(x, y);
            break;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
            if (windowless_) windowless_->SetCapture(TRUE);
            changed = player_->MouseDown(x, y);
            break;
        case WM_LBUTTONUP:
            changed = player_->MouseUp(x, y);
            if (windowless_) windowless_->SetCapture(FALSE);
            break;
        case WM_MOUSEWHEEL:
            changed = player_->MouseWheel(x, y, GET_WHEEL_DELTA_WPARAM(wParam));
            break;
        case WM_KEYDOWN:
            changed = player_->KeyDown(static_cast<int>(wParam), AsciiOf(static_cast<int>(wParam)));
            break;
        case WM_KEYUP:
            changed = player_->KeyUp(static_cast<int>(wParam), AsciiOf(static_cast<int>(wParam)));
            break;
        case WM_CHAR:
        case WM_IME_CHAR:
            changed = TypeGbk(msg, wParam);
            break;
        default:
            return S_FALSE;
        }
        if (changed) Invalidate();
        RaiseCommands();
        return S_OK;
    }

    // ---------------------------------------------------------------- IQuickActivate
    HRESULT QuickActivate(QACONTAINER* container, QACONTROL* control) override
    {
        if (!container || !control) return E_POINTER;
        SetClientSite(container->pClientSite);
        Drop(bindHost_);
        bindHost_ = container->pBindHost;
        if (bindHost_) bindHost_->AddRef();
        Drop(events_);
        if (container->pUnkEventSink)
            container->pUnkEventSink->QueryInterface(DIID_ShockwaveFlashEvents, reinterpret_cast<void**>(&events_));
        control->dwMiscStatus = 0;
        control->dwViewStatus = 0;
        return S_OK;
    }

    // ---------------------------------------------------------------- ITimerSink
    HRESULT OnTimer(VARIANT) override
    {
        // A frame whose share the page's scripts have spent: the movie, and what arrived
        // for it, wait for the next.
        IFlashWorkHost* host = WorkHost();
        scriptshare::FrameShare* frame = host ? host->ScriptShare() : nullptr;
        if (frame && !frame->MayStart(this)) {
            RaiseCommands();
            return S_OK;
        }
        const scriptshare::FrameShare::Turn turn(frame, this);
        if (reading_) ContinueReading(false);
        if (player_)
            for (; !inbox_->progress.empty(); inbox_->progress.pop_front()) {
                auto& [id, loaded, total] = inbox_->progress.front();
                player_->LoadProgress(id, loaded, total);
            }
        // The loads' bytes stay charged until the player has handed them on.
        if (player_)
            for (; !inbox_->done.empty(); inbox_->done.pop_front()) {
                auto& [id, ok, bytes, share] = inbox_->done.front();
                player_->LoadDone(id, ok, std::move(bytes), std::move(share));
            }
        if (Arrive()) {
            Invalidate();
        } else if (player_ && player_->Advance()) {
            Invalidate();
        }
        RaiseCommands();
        return S_OK;
    }

private:
    ~ShockwaveFlash()
    {
        Close(OLECLOSE_NOSAVE);
    }

    // The movie's own address, in UTF-8: a host here names it "http://" before its path or
    // address, which is taken out again.
    static std::string OwnAddress(const std::u16string& url)
    {
        std::string utf8 = text::Utf16ToUtf8(url.data(), url.size());
        if (utf8.size() > 7 && text::CompareNoCase(utf8.data(), 7, "http://", 7) == 0) {
            const std::string rest = utf8.substr(7);
            const bool drive = rest.size() > 2 && rest[1] == ':' && (rest[2] == '\\' || rest[2] == '/');
            if (rest[0] == '/' || rest[0] == '\\' || drive || rest.find("://") != std::string::npos) return rest;
        }
        return utf8;
    }

    // Characters come as GBK: one byte a WM_CHAR (a double-byte character as its two
    // bytes, one after the other), or both bytes in one WM_IME_CHAR.
    bool TypeGbk(UINT msg, WPARAM wParam)
    {
        std::string gbk;
        if (msg == WM_IME_CHAR && wParam > 0xFF) {
            gbk = {static_cast<char>((wParam >> 8) & 0xFF), static_cast<char>(wParam & 0xFF)};
        } else if (wParam >= 0x81 && wParam <= 0xFE && !leadByte_) {
            leadByte_ = static_cast<char>(wParam);
            return false;
        } else {
            if (leadByte_) gbk += leadByte_;
            gbk += static_cast<char>(wParam & 0xFF);
        }
        leadByte_ = 0;
        bool changed = false;
        for (char16_t c : text::GbkToUtf16(gbk)) changed = player_->Char(c) || changed;
        return changed;
    }

    HRESULT StepBy(int delta)
    {
        if (!player_) return S_OK;
        player_->GotoFrame(std::max(0, player_->CurrentFrame() + delta));
        player_->Stop();
        Invalidate();
        RaiseCommands();
        return S_OK;
    }

    // Reads on for what is left of the frame's share (all of it without a share; a first
    // slice as the movie is put, when anything is left); false when the reading failed.
    // Once read, the movie is the arriving one.
    bool ContinueReading(bool first)
    {
        IFlashWorkHost* host = WorkHost();
        scriptshare::FrameShare* frame = host ? host->ScriptShare() : nullptr;
        long long units = std::numeric_limits<long long>::max();
        if (frame) units = frame->Left() <= 0 ? 0 : first ? kFirstSlice : frame->Left();
        const long long spent = reading_->movie->Advance(units);
        if (frame) frame->Spend(spent);
        if (!reading_->movie->Done()) return true;
        std::string error;
        arriving_ = reading_->movie->Take(&error);
        reading_.reset();
        if (!arriving_) {
            if (!first && host) host->ScriptStopped(("the movie could not be read: " + error).c_str());
            return false;
        }
        arriving_->address = OwnAddress(movieUrl_);
        // Its script machine is made now, in the frame that read its last slice, and the
        // frame it arrives in runs its first frame: the built-ins of forty movies take a tick.
        arrivingVm_ = std::make_unique<flash::avm::Vm>(arriving_->version, nullptr);
        arrivingVm_->heap().SetBudget(arriving_->budget ? arriving_->budget : PLPictureBudget::Process());
        // The members its first frame reads of every clip (its events are looked up along
        // the clip's prototypes) are made here too, rather than in the frame it arrives in,
        // which runs its first frame and draws it.
        arrivingVm_->MakeMembers(arrivingVm_->clipProto);
        arrivingVm_->MakeMembers(arrivingVm_->objectProto);
        QueueFieldsAhead();
        return true;
    }

    // The arriving movie's text fields are made ready in what the container's frames leave
    // before they are first drawn (the fonts of their faces are made as they first draw
    // otherwise), once the movie is read and the control has its size: kMostFieldsAhead
    // fields at most, of kMostFieldTextAhead characters or fewer.
    void QueueFieldsAhead()
    {
        const int w = pos_.right - pos_.left, h = pos_.bottom - pos_.top;
        IFlashWorkHost* host = WorkHost();
        if (fieldsAhead_ || !arriving_ || !host || w <= 0 || h <= 0) return;
        fieldsAhead_ = true;
        std::vector<std::shared_ptr<const EditText>> fields;
        for (const auto& [id, c] : arriving_->characters) {
            if (c.kind != Character::EditTextKind || !c.edit || c.edit->text.size() > kMostFieldTextAhead) continue;
            fields.push_back(c.edit);
            if (fields.size() == kMostFieldsAhead) break;
        }
        if (fields.empty()) return;
        std::weak_ptr<const Movie> movie = arriving_;
        size_t next = 0;
        host->WorkAhead([movie, fields = std::move(fields), next, w, h](const std::function<bool()>& stop) mutable {
            // A movie closed meanwhile has nothing left to make ready.
            const std::shared_ptr<const Movie> held = movie.lock();
            for (; held && next < fields.size(); ++next) {
                if (stop()) return false;
                Player::PrepareField(*fields[next], *held, w, h);
            }
            return true;
        });
    }

    // The fetched movie becomes the one played; true when it did just now.
    bool Arrive()
    {
        if (!arriving_) return false;
        // Movies from version 6 on write their texts in UTF-8, older ones in the system's code page.
        const bool utf8 = arriving_->version >= 6;
        // Its first frame's scripts run now, out of the page's share.
        IFlashWorkHost* host = WorkHost();
        ScriptLimits limits;
        if (host) {
            limits.share = host->ScriptShare();
            limits.stopped = [host](const std::string& line) { host->ScriptStopped(line.c_str()); };
        }
        player_ = std::make_unique<Player>(
            arriving_,
            [this, utf8](const std::string& url, const std::string&) { OpenAddress(utf8 ? text::Utf8ToGbk(url) : url); },
            nullptr,
            [this](const std::string& command, const std::string& args) {
                if (events_ && commands_.size() < kMaxCommandsKept)
                    commands_.emplace_back(text::Utf8ToUtf16(command), text::Utf8ToUtf16(args));
            },
            std::move(limits), std::move(arrivingVm_));
        arriving_.reset();
        player_->SetLoadHandler([this](int id, const std::string& url, bool post, const std::string& body) {
            StartLoad(id, url, post, body);
        });
        player_->SetLoop(loop_);
        player_->SetQuality(quality_);
        player_->SetViewSize(pos_.right - pos_.left, pos_.bottom - pos_.top);
        return true;
    }

    // The player's quality, which its scripts may have changed; the host's until it plays.
    flash::Quality Quality() const { return player_ ? player_->GetQuality() : quality_; }
    void SetQuality(flash::Quality q)
    {
        quality_ = q;
        if (player_) player_->SetQuality(q);
        Invalidate();
    }

    // The FSCommands the movie gave during the call that ends, to the container's sink;
    // raised once the player is out of its scripts, so that the container may do anything.
    void RaiseCommands()
    {
        if (commands_.empty()) return;
        std::vector<std::pair<std::u16string, std::u16string>> raised;
        raised.swap(commands_);
        AddRef();
        for (const auto& [command, args] : raised) {
            if (!events_) break;
            ShockwaveFlashEvents* sink = events_;
            sink->AddRef();
            BSTR c = SysAllocStringLen(command.data(), static_cast<UINT>(command.size()));
            BSTR a = SysAllocStringLen(args.data(), static_cast<UINT>(args.size()));
            sink->FSCommand(c, a);
            SysFreeString(c);
            SysFreeString(a);
            sink->Release();
        }
        Release();
    }

    void Invalidate()
    {
        if (windowless_ && active_) windowless_->InvalidateRect(&pos_, FALSE);
    }

    void AdviseTimer()
    {
        const Movie* movie = player_ ? &player_->GetMovie() : arriving_.get();
        if (!timer_ || (!movie && !reading_)) return;
        if (cookie_) timer_->Unadvise(cookie_);
        double rate = movie ? movie->frameRate : reading_->movie->FrameRate();
        if (!(rate >= 1)) rate = 12;
        VARIANT none{}, interval{};
        interval.vt = VT_UI4;
        interval.ulVal = static_cast<ULONG>(1000.0 / rate + 0.5);
        cookie_ = 0;
        timer_->Advise(none, none, interval, 0, static_cast<ITimerSink*>(this), &cookie_);
    }

    // The movie's bytes through the bind host: its moniker for the address, bound to a stream.
    bool Fetch(std::vector<uint8_t>* bytes, std::shared_ptr<void>* share)
    {
        IBindHost* host = bindHost_;
        if (!host && site_) {
            IServiceProvider* services = nullptr;
            if (SUCCEEDED(site_->QueryInterface(IID_IServiceProvider, reinterpret_cast<void**>(&services)))) {
                services->QueryService(IID_IBindHost, IID_IBindHost, reinterpret_cast<void**>(&bindHost_));
                services->Release();
            }
            host = bindHost_;
        }
        if (!host || movieUrl_.empty()) return false;
        std::u16string name = movieUrl_;
        IMoniker* moniker = nullptr;
        if (FAILED(host->CreateMoniker(name.data(), nullptr, &moniker, 0)) || !moniker) return false;
        // A movie longer than a movie may be fails as soon as its length is known.
        IBindCtx* ctx = nullptr;
        if (FAILED(CreateBindCtx(0, &ctx)) || !ctx) {
            moniker->Release();
            return false;
        }
        zvnet::SetBindMaxBytes(ctx, static_cast<uint32_t>(kMaxMovieBytes));
        IStream* stream = nullptr;
        HRESULT hr = host->MonikerBindToStorage(moniker, ctx, nullptr, IID_IStream, reinterpret_cast<void**>(&stream));
        ctx->Release();
        moniker->Release();
        if (FAILED(hr) || !stream) return false;
        const bool ok = TakeLoaded(stream, kMaxMovieBytes, WorkBudget(), bytes, share);
        stream->Release();
        return ok;
    }

    // The movie's loads: through the bind host, which takes their names relative to the
    // movie; their ends wait in the inbox for the next frame. A failure to start waits too.
    void StartLoad(int id, const std::string& url, bool post, const std::string& body)
    {
        std::u16string name = avm::Utf8To16(url);
        IMoniker* moniker = nullptr;
        IBindCtx* ctx = nullptr;
        const size_t limit = player_ ? player_->LoadLimit(id) : 0;
        const Asking asking(WorkHost(), player_ ? player_->LoadOrigin(id) : std::string());
        auto* callback = new LoadCallback(inbox_, id, post, body, limit, WorkBudget());
        bool started = bindHost_ && !name.empty() &&
                       SUCCEEDED(bindHost_->CreateMoniker(name.data(), nullptr, &moniker, 0)) && moniker &&
                       SUCCEEDED(CreateAsyncBindCtx(0, callback, nullptr, &ctx));
        if (started) {
            zvnet::SetBindCancelToken(ctx, loadsCancel_->Token());
            zvnet::SetBindMaxBytes(ctx, static_cast<uint32_t>(std::min<size_t>(std::max<size_t>(limit, 1), 0x7FFFFFFF)));
            zvnet::SetBindReportsProgress(ctx, true);
            IStream* stream = nullptr;
            HRESULT hr =
                bindHost_->MonikerBindToStorage(moniker, ctx, nullptr, IID_IStream, reinterpret_cast<void**>(&stream));
            if (stream) stream->Release();
            started = hr == S_OK || hr == MK_S_ASYNCHRONOUS;
        }
        if (ctx) ctx->Release();
        if (moniker) moniker->Release();
        callback->Release();
        if (!started) inbox_->done.emplace_back(id, false, std::vector<uint8_t>(), nullptr);
    }

    // The container's service for the work the movie plays in, asked for once.
    IFlashWorkHost* WorkHost()
    {
        if (!workHost_ && site_ && !workHostAsked_) {
            workHostAsked_ = true;
            IServiceProvider* services = nullptr;
            if (SUCCEEDED(site_->QueryInterface(IID_IServiceProvider, reinterpret_cast<void**>(&services)))) {
                services->QueryService(IID_IFlashWorkHost, IID_IFlashWorkHost, reinterpret_cast<void**>(&workHost_));
                services->Release();
            }
        }
        return workHost_;
    }
    std::shared_ptr<PLPictureBudget> WorkBudget()
    {
        IFlashWorkHost* host = WorkHost();
        return host ? host->MemoryBudget() : nullptr;
    }
    // A GetURL action's address goes to the work, which decides; without one nothing opens.
    void OpenAddress(const std::string& gbk)
    {
        IFlashWorkHost* host = WorkHost();
        if (!host) return;
        const Asking asking(host, player_ ? player_->ScriptOrigin() : std::string());
        host->OpenAddress(gbk.c_str());
    }

    // The loaded movie whose code asks (by its address, UTF-8; "" the movie itself), told
    // to the work host while a load or an address is handled.
    class Asking {
    public:
        Asking(IFlashWorkHost* host, const std::string& utf8) : host_(host)
        {
            if (host_ && !utf8.empty()) host_->SetAskingMovie(text::Utf8ToGbk(utf8).c_str());
        }
        ~Asking()
        {
            if (host_) host_->SetAskingMovie("");
        }
        Asking(const Asking&) = delete;
        Asking& operator=(const Asking&) = delete;

    private:
        IFlashWorkHost* host_;
    };

    // Loads of the movie played until now end unheard.
    void StopLoads()
    {
        loadsCancel_ = std::make_unique<zvnet::CancelSource>();
        inbox_ = std::make_shared<LoadInbox>();
    }

    std::unique_ptr<zvnet::CancelSource> loadsCancel_ = std::make_unique<zvnet::CancelSource>();
    std::shared_ptr<LoadInbox> inbox_ = std::make_shared<LoadInbox>();
    std::atomic<ULONG> refs_{1};
    IOleClientSite* site_ = nullptr;
    IOleInPlaceSiteWindowless* windowless_ = nullptr;
    IBindHost* bindHost_ = nullptr;
    IFlashWorkHost* workHost_ = nullptr;
    bool workHostAsked_ = false;
    bool fieldsAhead_ = false;  // the arriving movie's fields were queued to be made ready
    ShockwaveFlashEvents* events_ = nullptr;
    std::vector<std::pair<std::u16string, std::u16string>> commands_;
    ITimer* timer_ = nullptr;
    DWORD cookie_ = 0;
    bool active_ = false;
    bool transparent_ = false;
    bool loop_ = true;
    flash::Quality quality_ = flash::Quality::High;
    RECT pos_{0, 0, 0, 0};
    std::u16string movieUrl_;
    char leadByte_ = 0;  // the first byte of a double-byte character typed
    // A movie being read: its file, the file's charge until the movie is read from it, and
    // how far the reading is.
    struct Reading {
        std::vector<uint8_t> bytes;
        std::shared_ptr<void> share;
        std::unique_ptr<MovieReading> movie;
    };
    // What a movie reads as it is put when anything of the frame's share is left, however
    // little: a movie of a few megabytes arrives at once, a larger one reads on in the
    // frames after, which do not also open the page.
    static constexpr long long kFirstSlice = 16LL << 20;
    static constexpr size_t kMostFieldsAhead = 16;
    static constexpr size_t kMostFieldTextAhead = 1024;
    std::unique_ptr<Reading> reading_;
    std::shared_ptr<Movie> arriving_;
    std::unique_ptr<flash::avm::Vm> arrivingVm_;  // made for it ahead of its arrival
    std::unique_ptr<Player> player_;
};

HRESULT CreateFlash(REFIID iid, void** ppv)
{
    auto* control = new ShockwaveFlash;
    HRESULT hr = control->QueryInterface(iid, ppv);
    control->Release();
    return hr;
}

}  // namespace

void RegisterFlashControl() { CoRegisterInprocClass(CLSID_ShockwaveFlash, &CreateFlash); }

}  // namespace flash
