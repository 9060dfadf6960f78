#include "objects/general/animpic/ZVDPlayMAnimate.h"

#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "docmodel/SharedHelpers.h"
#include "objects/general/animpic/PLAnimDecoder.h"
#include "objects/general/animpic/ZVDAnimate.h"
#include "platform/gdi/dc.h"
#include "platform/net/offthread.h"
#include "platform/picture/plexcept.h"
#include "player/Blit.h"
#include "player/ZVDPlayMCtrlLink.h"
#include "player/ZVOCXPlayerCtrl.h"

// Touched by a job alone while busy, else by the frame's thread alone.
struct CZVDPlayMAnimate::Ahead {
    std::unique_ptr<PLAnimBmp> decoder;
    std::vector<BYTE> bytes;  // until the decoder opens on them
    std::string name;
    std::unique_ptr<PLDIBSection> shown, ready;  // frames copied from the decoder's
    DWORD shownDelay = 0, readyDelay = 0;
    bool opened = false;
    bool readyFull = false;
    // The frame's thread's alone.
    bool busy = false;
    CZVDPlayMAnimate* owner = nullptr;  // null once the object is gone
};

namespace {

// Animations' decoding jobs run one at a time, each on a thread of its own, in the order
// the frame's thread started them: what each takes from a work's budget comes in the same
// order on every run, and a page of many animations starts no more than one thread.
struct AnimQueue {
    std::deque<std::function<void()>> waiting;
    bool running = false;
    bool draining = false;
};

AnimQueue& Queue()
{
    thread_local AnimQueue queue;
    return queue;
}

// Starts the next job waiting, unless one runs (a job run here, for want of a thread, is
// done when it returns).
void RunNextAhead()
{
    AnimQueue& q = Queue();
    if (q.draining) return;
    q.draining = true;
    while (!q.running && !q.waiting.empty()) {
        std::function<void()> job = std::move(q.waiting.front());
        q.waiting.pop_front();
        q.running = true;
        job();
    }
    q.draining = false;
}

// Copies the decoder's frame into slot, made at its size and held in the decoder's budget;
// false when it cannot be.
bool TakeFrame(const PLAnimBmp& decoder, std::unique_ptr<PLDIBSection>& slot)
{
    const PLDIBSection* frame = decoder.GetFrameBitmap();
    if (!frame || frame->IsEmpty()) return false;
    const int w = frame->GetWidth(), h = frame->GetHeight();
    if (!slot || slot->GetWidth() != w || slot->GetHeight() != h) {
        slot.reset();
        std::shared_ptr<PLBudgetShare> share = PLBudgetShare::Holding(4LL * w * h, decoder.Budget());
        if (!share) return false;
        auto made = std::make_unique<PLDIBSection>();
        try {
            made->Create(w, h, 32, frame->HasAlpha());
        } catch (const PLTextException&) {
            return false;
        }
        made->HoldShare(std::move(share));
        slot = std::move(made);
    }
    BYTE** from = frame->GetLineArray();
    BYTE** to = slot->GetLineArray();
    for (int y = 0; y < h; ++y) std::memcpy(to[y], from[y], static_cast<size_t>(w) * 4);
    slot->SetHasAlpha(frame->HasAlpha());
    return true;
}

// A job: the decoder opened on the bytes, its frame as opened to be shown first and its
// next frame ready. Nothing of it is kept when any of it fails.
void OpenAhead(CZVDPlayMAnimate::Ahead& a)
{
    a.opened = a.decoder->OpenBytes(std::move(a.bytes), a.name.c_str()) && TakeFrame(*a.decoder, a.shown);
    if (a.opened) {
        a.shownDelay = a.decoder->GetFrameDelay();
        a.decoder->NextFrame(0);
        a.readyDelay = a.decoder->GetFrameDelay();
        a.opened = a.readyFull = TakeFrame(*a.decoder, a.ready);
    }
    if (!a.opened) {
        a.decoder.reset();
        a.shown.reset();
        a.ready.reset();
    }
}

// A job: the decoder's next frame made ready.
void DecodeAhead(CZVDPlayMAnimate::Ahead& a)
{
    a.decoder->NextFrame(0);
    a.readyDelay = a.decoder->GetFrameDelay();
    a.readyFull = TakeFrame(*a.decoder, a.ready);
}

// Runs work on a thread of its own in its turn, then finish on the frame's thread; both here
// when no thread can hear of it. The frame steps of headless runs and tests wait for it.
void StartAhead(const std::shared_ptr<CZVDPlayMAnimate::Ahead>& ahead, void (*work)(CZVDPlayMAnimate::Ahead&),
                std::function<void()> finish)
{
    ahead->busy = true;
    Queue().waiting.push_back([ahead, work, finish = std::move(finish)] {
        auto done = [finish] {
            finish();
            Queue().running = false;
            RunNextAhead();
        };
        // An object gone before its turn has nothing to decode.
        if (!ahead->owner) {
            done();
            return;
        }
        if (!zvnet::RunOffThread([ahead, work] { work(*ahead); }, done, "decoding " + ahead->name)) {
            work(*ahead);
            done();
        }
    });
    RunNextAhead();
}

// The whole stream, read from its start; false when it cannot be.
bool ReadAll(IStream* stream, std::vector<BYTE>& out)
{
    STATSTG stat = {};
    if (FAILED(stream->Stat(&stat, STATFLAG_NONAME))) return false;
    if (stat.cbSize.QuadPart > 0x7FFFFFFFu) return false;
    LARGE_INTEGER start;
    start.QuadPart = 0;
    if (FAILED(stream->Seek(start, STREAM_SEEK_SET, nullptr))) return false;
    out.resize(static_cast<size_t>(stat.cbSize.QuadPart));
    ULONG read = 0;
    if (!out.empty() && FAILED(stream->Read(out.data(), static_cast<ULONG>(out.size()), &read))) return false;
    out.resize(read);
    return true;
}

// The decoder kind of a detected format; other codes pass unchanged (and make no decoder).
int DecoderKind(DWORD format)
{
    switch (format) {
        case ZVDF_FLIC:
            return PL_ANIM_FLIC;
        case ZVDF_GIF:
            return PL_ANIM_GIF;
        case ZVDF_MNG:
            return PL_ANIM_MNG;
        default:
            return static_cast<int>(format);
    }
}

}  // namespace

CZVDPlayMAnimate::CZVDPlayMAnimate() : m_pAnim(nullptr), m_pMoniker(nullptr), m_dwFrameStamp(0), m_pMaterial(nullptr)
{
}

CZVDPlayMAnimate::~CZVDPlayMAnimate()
{
    CancelDownloads();
    DropAnimation();
    if (m_pMoniker) m_pMoniker->Release();
}

void CZVDPlayMAnimate::DropAnimation()
{
    if (m_ahead) {
        // A job under way finishes into nothing; it frees what it has.
        m_ahead->owner = nullptr;
        m_ahead.reset();
    } else {
        delete m_pAnim;
    }
    m_pAnim = nullptr;
    if (m_pMaterial) m_pMaterial->Release();
    m_pMaterial = nullptr;
}

PLBmp* CZVDPlayMAnimate::ShownFrame() const
{
    // Jobs after the opening write only the ready frame.
    if (m_ahead) return m_pAnim ? m_ahead->shown.get() : nullptr;
    return m_pAnim ? m_pAnim->GetFrameBitmap() : nullptr;
}

void CZVDPlayMAnimate::ShowReadyFrame()
{
    Ahead& a = *m_ahead;
    std::swap(a.shown, a.ready);
    a.shownDelay = a.readyDelay;
    a.readyFull = false;
    const std::shared_ptr<Ahead> ahead = m_ahead;
    StartAhead(ahead, DecodeAhead, [ahead] { ahead->busy = false; });
}

CZVDAnimate* CZVDPlayMAnimate::GetAnimateData() const
{
    return dynamic_cast<CZVDAnimate*>(m_pData);
}

BOOL CZVDPlayMAnimate::Init(CZVOCXPlayerCtrl* control)
{
    // 1.
    if (!CZVDPlayMObject::Init(control)) return 0;
    CZVDAnimate* data = GetAnimateData();
    if (!data) return 0;

    // 2. The state first: a library item completes inside StartDownload.
    m_nEffectState = ZVD_EFFECT_WAITING;
    m_nClockState = ZVD_CLOCK_RUNNING;

    // 3.
    CString path;
    data->GetMaterialSource(path, 0);
    if (path.IsEmpty()) return 0;
    PlayMResolvePath(m_pCtrl, path);
    if (path.IsEmpty()) return 0;
    m_strPath = path;

    // 4.
    if (m_pMoniker) m_pMoniker->Release();
    m_pMoniker = StartDownload(this, path, 0);
    return m_pMoniker != nullptr;
}

void CZVDPlayMAnimate::OnAnimLoaded(BOOL bSuccess, IStream* pStream, DWORD /*dwValue*/)
{
    // 1.
    if (bSuccess && pStream) {
        DropAnimation();
        int kind = 0;
        try {
            kind = DecoderKind(DetectDataFormat(pStream));
        } catch (...) {
            kind = 0;
        }
        std::unique_ptr<PLAnimBmp> decoder;
        std::vector<BYTE> bytes;
        if ((kind == PL_ANIM_GIF || kind == PL_ANIM_FLIC) && (decoder = GetAnimDecoder().MakeAnim(kind)) &&
            ReadAll(pStream, bytes)) {
            // Made here, the decoder takes from the budget of the work now playing.
            m_ahead = std::make_shared<Ahead>();
            m_ahead->decoder = std::move(decoder);
            m_ahead->bytes = std::move(bytes);
            m_ahead->name = static_cast<const char*>(m_strPath);
            m_ahead->owner = this;
            m_pMaterial = pStream;
            m_pMaterial->AddRef();
            const std::shared_ptr<Ahead> ahead = m_ahead;
            StartAhead(ahead, OpenAhead, [ahead] {
                ahead->busy = false;
                CZVDPlayMAnimate* owner = ahead->owner;
                if (!owner) return;
                if (ahead->opened) {
                    owner->m_pAnim = ahead->decoder.get();
                } else {
                    // Nothing to play: as a material no decoder opens.
                    owner->m_ahead.reset();
                    if (owner->m_pMaterial) owner->m_pMaterial->Release();
                    owner->m_pMaterial = nullptr;
                }
            });
        } else if (kind != PL_ANIM_GIF && kind != PL_ANIM_FLIC) {
            GetAnimDecoder().MakeAnimFromStream(pStream, m_strPath, kind, &m_pAnim);
        }
    }
    // 2.
    m_nEffectState = ZVD_EFFECT_WAITING;
    if (pStream) pStream->Release();
}

DWORD CZVDPlayMAnimate::Tick(DWORD t)
{
    // 1.
    const DWORD flags = CZVDPlayMObject::Tick(t);
    // 2. Loading (or nothing to play).
    if (!m_pAnim) return ZVD_DRAW_HIDDEN;
    // 3. Decoded ahead, a frame due is shown only once it is ready; the stamp waits with it.
    if (m_ahead) {
        if (!m_ahead->busy && m_ahead->readyFull && t - m_dwFrameStamp >= m_ahead->shownDelay) {
            m_dwFrameStamp = t;
            ShowReadyFrame();
        }
    } else if (t - m_dwFrameStamp >= m_pAnim->GetFrameDelay()) {
        m_dwFrameStamp = t;
        m_pAnim->NextFrame(0);
    }
    // 4.
    if (m_bVisible && m_nEffectState == ZVD_EFFECT_SHOWN && m_nClockState == ZVD_CLOCK_RUNNING)
        return flags | ZVD_DRAW_DIRTY;
    return flags;
}

int CZVDPlayMAnimate::Draw(DWORD /*objectTime*/, DWORD /*frameFlags*/)
{
    CZVDAnimate* data = GetAnimateData();
    PLBmp* frame = ShownFrame();
    PLBmp* back = m_pCtrl ? m_pCtrl->GetBackBuffer() : nullptr;
    if (data && frame && back) {
        if (HDC dc = m_pCtrl->GetBackDC()) SetStretchBltMode(dc, COLORONCOLOR);
        const RECT whole = {0, 0, frame->GetWidth(), frame->GetHeight()};
        StretchBlitBitmap(back, &m_rcCurrent, frame, &whole, data->Transparent, BLIT_KEY_TOP_LEFT, nullptr, 0);
    }
    return ZVD_DRAW_VISIBLE;
}

DWORD CZVDPlayMAnimate::GetDrawFlags()
{
    const CZVDAnimate* data = GetAnimateData();
    const DWORD flags = CZVDPlayMObject::GetDrawFlags();
    return data && data->Transparent ? flags | ZVD_DRAW_NEEDS_BENEATH : flags;
}

BOOL CZVDPlayMAnimate::NeedsRepaint(int kind)
{
    return kind == 4 || CZVDPlayMObject::NeedsRepaint(kind);
}

BOOL CZVDPlayMAnimate::ExecuteMethod(CString name, void** args)
{
    if (CZVDPlayMObject::ExecuteMethod(name, args)) return 1;
    if (name.CompareNoCase("Pause") == 0) {
        if (m_nClockState == ZVD_CLOCK_RUNNING) TogglePause();
    } else if (name.CompareNoCase("Stop") == 0) {
        if (m_nClockState == ZVD_CLOCK_RUNNING) TogglePause();
        m_dwPendingFlags |= ZVD_DRAW_DIRTY;
    } else if (name.CompareNoCase("Play") == 0) {
        if (m_nClockState == ZVD_CLOCK_PAUSED) Resume();
    } else {
        return 0;
    }
    return 1;
}
