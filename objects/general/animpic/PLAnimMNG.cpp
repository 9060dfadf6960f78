#include "objects/general/animpic/PLAnimMNG.h"

#include <cstdlib>
#include <cstring>

#include <libmng.h>

#include "platform/win/clock.h"

namespace {

PLAnimMNG* Decoder(mng_handle h)
{
    return static_cast<PLAnimMNG*>(mng_get_userdata(h));
}

// libmng's memory takes from the budget share of the decoder whose call runs on this thread
// (libmng gives each block's size back with it); a block without room is libmng's own
// out-of-memory error.
thread_local PLBudgetShare* t_charged = nullptr;

class Charging {
public:
    explicit Charging(PLBudgetShare& share) : previous_(t_charged) { t_charged = &share; }
    ~Charging() { t_charged = previous_; }
    Charging(const Charging&) = delete;
    Charging& operator=(const Charging&) = delete;

private:
    PLBudgetShare* previous_;
};

void GiveBack(mng_size_t n)
{
    if (!t_charged) return;
    const long long n64 = static_cast<long long>(n);
    t_charged->Hold(t_charged->Held() > n64 ? t_charged->Held() - n64 : 0);
}

mng_ptr MNG_DECL Alloc(mng_size_t n)
{
    if (t_charged && !t_charged->Add(static_cast<long long>(n))) return nullptr;
    void* p = std::calloc(1, n);
    if (!p) GiveBack(n);
    return p;
}
void MNG_DECL Free(mng_ptr p, mng_size_t n)
{
    if (p) GiveBack(n);
    std::free(p);
}

// Errors are remembered, never thrown: an exception must not unwind through libmng.
mng_bool MNG_DECL OnError(mng_handle h, mng_int32, mng_int8, mng_chunkid, mng_uint32, mng_int32, mng_int32, mng_pchar)
{
    Decoder(h)->m_bFailed = TRUE;
    return MNG_FALSE;
}

mng_bool MNG_DECL OnOpenStream(mng_handle)
{
    return MNG_TRUE;
}
mng_bool MNG_DECL OnCloseStream(mng_handle)
{
    return MNG_TRUE;
}

// At most the bytes the data source still has; libmng sees the end as a short read.
mng_bool MNG_DECL OnReadData(mng_handle h, mng_ptr buf, mng_uint32 size, mng_uint32p read)
{
    PLDataSource* source = Decoder(h)->m_pDataSource;
    *read = 0;
    if (!source) return MNG_TRUE;
    const long long left = source->GetBytesLeft();
    const int count = static_cast<int>(size < left ? size : left);
    if (count <= 0) return MNG_TRUE;
    try {
        std::memcpy(buf, source->ReadNBytes(count), static_cast<size_t>(count));
    } catch (...) {
        return MNG_TRUE;
    }
    *read = static_cast<mng_uint32>(count);
    return MNG_TRUE;
}

mng_bool MNG_DECL OnProcessHeader(mng_handle h, mng_uint32 width, mng_uint32 height)
{
    PLAnimMNG* d = Decoder(h);
    const BOOL alpha = mng_get_alphadepth(h) != 0;
    if (mng_set_canvasstyle(h, MNG_CANVAS_BGRA8) != MNG_NOERROR) return MNG_FALSE;
    if (width > 0x7FFFFFFFu || height > 0x7FFFFFFFu) return MNG_FALSE;
    if (!d->CreateFrameBitmap(static_cast<int>(width), static_cast<int>(height), 32, alpha, FALSE, 0)) return MNG_FALSE;
    d->m_scratchLine.assign(static_cast<size_t>(width) * 4, 0);
    return MNG_TRUE;
}

mng_ptr MNG_DECL OnGetCanvasLine(mng_handle h, mng_uint32 line)
{
    PLAnimMNG* d = Decoder(h);
    PLDIBSection* bmp = d->GetFrameBitmap();
    if (!bmp || line >= static_cast<mng_uint32>(d->m_nHeight)) return d->m_scratchLine.data();
    return bmp->GetLineArray()[d->m_nHeight - 1 - static_cast<int>(line)];
}

mng_bool MNG_DECL OnRefresh(mng_handle, mng_uint32, mng_uint32, mng_uint32, mng_uint32)
{
    return MNG_TRUE;
}

mng_uint32 MNG_DECL OnGetTickCount(mng_handle)
{
    return GetTickCount();
}

mng_bool MNG_DECL OnSetTimer(mng_handle h, mng_uint32 ms)
{
    Decoder(h)->m_dwFrameDelay = ms;
    return MNG_TRUE;
}

}  // namespace

PLAnimMNG::PLAnimMNG() : m_hMNG(nullptr), m_bFailed(FALSE), m_bWaiting(FALSE) {}

PLAnimMNG::~PLAnimMNG()
{
    PLAnimMNG::Close();
}

BOOL PLAnimMNG::OpenSource(PLDataSource* source)
{
    Close();
    m_pDataSource = source;
    m_bFailed = FALSE;
    m_bWaiting = FALSE;
    const Charging charging(m_share);
    // 1.
    mng_handle h = mng_initialize(this, Alloc, Free, MNG_NULL);
    if (!h) {
        Close();
        return FALSE;
    }
    m_hMNG = h;
    mng_set_storechunks(h, MNG_FALSE);
    mng_set_bgcolor(h, 0xFFFF, 0xFFFF, 0xFFFF);
    mng_set_usebkgd(h, MNG_TRUE);
    // 2.
    if (mng_setcb_errorproc(h, OnError) != MNG_NOERROR || mng_setcb_openstream(h, OnOpenStream) != MNG_NOERROR ||
        mng_setcb_closestream(h, OnCloseStream) != MNG_NOERROR || mng_setcb_readdata(h, OnReadData) != MNG_NOERROR ||
        mng_setcb_processheader(h, OnProcessHeader) != MNG_NOERROR ||
        mng_setcb_getcanvasline(h, OnGetCanvasLine) != MNG_NOERROR || mng_setcb_refresh(h, OnRefresh) != MNG_NOERROR ||
        mng_setcb_gettickcount(h, OnGetTickCount) != MNG_NOERROR || mng_setcb_settimer(h, OnSetTimer) != MNG_NOERROR) {
        Close();
        return FALSE;
    }
    const mng_retcode rc = mng_readdisplay(h);
    m_bWaiting = rc == MNG_NEEDTIMERWAIT;
    if (rc != MNG_NOERROR && rc != MNG_NEEDTIMERWAIT) m_bFailed = TRUE;
    // Without a header there is nothing to show; a later error keeps what was drawn.
    if (!GetFrameBitmap()) {
        Close();
        return FALSE;
    }
    return TRUE;
}

void PLAnimMNG::Close()
{
    if (m_hMNG) {
        const Charging charging(m_share);
        mng_handle h = static_cast<mng_handle>(m_hMNG);
        mng_cleanup(&h);
        m_hMNG = nullptr;
    }
    m_scratchLine.clear();
    PLAnimBmp::Close();
}

int PLAnimMNG::NextFrame(int /*unused*/)
{
    // 3. An ended or failed animation keeps its last frame: libmng refuses a resume then.
    if (!m_hMNG || m_bFailed || !m_bWaiting) return 1;
    const Charging charging(m_share);
    const mng_retcode rc = mng_display_resume(static_cast<mng_handle>(m_hMNG));
    m_bWaiting = rc == MNG_NEEDTIMERWAIT;
    if (rc != MNG_NOERROR && rc != MNG_NEEDTIMERWAIT) m_bFailed = TRUE;
    return 1;
}
