#include "objects/general/movie/ZVDPlayMMovie.h"

#include <sys/stat.h>

#include <new>

#include "docmodel/MaterialMoniker.h"
#include "objects/general/movie/MovieSurface.h"
#include "objects/general/movie/ZVDMovie.h"
#include "platform/gdi/bitmap.h"
#include "platform/gdi/blit.h"
#include "platform/gdi/dc.h"
#include "platform/media/mediahead.h"
#include "platform/media/mmstream.h"
#include "platform/media/streammoniker.h"
#include "platform/net/address.h"
#include "platform/net/urlmoniker.h"
#include "platform/ui/messagebox.h"
#include "platform/win/clock.h"
#include "platform/win/event.h"
#include "platform/win/handle.h"
#include "platform/win/wait.h"
#include "player/ZVDPlayMObjectInternal.h"
#include "player/ZVDPlaySceneDoc.h"
#include "player/ZVOCXPlayerCtrl.h"

namespace {

constexpr int kEndlessLoops = 2147483647;
constexpr LONGLONG kShortestRange = 3000000;  // 0.3 s
constexpr DWORD kSwitchWaitMs = 2000;
const char kDirectXError[] = "DirectX 错误！";
const char kSurfaceError[] = "创建屏幕缓冲区失败";
const char kErrorCaption[] = "错误";

// Whether the address names a file of this machine that is not there; asked only for a work
// that may reach this machine's files, so that no other learns what is there.
bool IsMissingFile(const CString& address)
{
    const zvnet::Address parsed = zvnet::ParseAddress(address.str());
    if (parsed.kind != zvnet::AddressKind::File) return false;
    const std::string path = zvnet::ResolveFileAddress(parsed);
    struct stat st;
    return path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode);
}

int NumberArg(void** args)
{
    return args && args[0] ? static_cast<int>(playm::Trunc(*static_cast<const double*>(args[0]))) : 0;
}

}  // namespace

CZVDPlayMMovie::CZVDPlayMMovie()
    : m_nLoopsLeft(0), m_hFrameEvent(nullptr), m_bFramePending(0), m_nPlayState(0), m_hMsgWnd(nullptr),
      m_nVideoWidth(0), m_nVideoHeight(0), m_llDuration(0), m_llRangeStart(0), m_llRangeStop(0), m_hSurface(nullptr),
      m_pSurfaceBits(nullptr), m_hSurfaceDC(nullptr), m_hSurfaceOld(nullptr), m_pMMStream(nullptr), m_bSample(0),
      m_bSurfaceFilled(0), m_bPlayOn(0), m_bEndThenExit(0), m_nRangeClip(0), m_nCurrent(0), m_hSwitchEvent(nullptr), m_pMoniker(nullptr),
      m_nLoading(-1), m_bSwitching(0), m_dwLoadSerial(0), m_pDownload(nullptr), m_bInInit(0)
{
}

CZVDPlayMMovie::~CZVDPlayMMovie()
{
    CancelDownloads();
    if (m_pDownload) m_pDownload->Release();
    m_pDownload = nullptr;
    ReleaseStream();
    if (m_hFrameEvent) CloseHandle(m_hFrameEvent);
    if (m_hSwitchEvent) CloseHandle(m_hSwitchEvent);
    m_hFrameEvent = m_hSwitchEvent = nullptr;
    if (m_pMoniker) m_pMoniker->Release();
    m_pMoniker = nullptr;
    m_paths.RemoveAll();
}

CZVDMovie* CZVDPlayMMovie::GetMovieData() const { return static_cast<CZVDMovie*>(m_pData); }

BOOL CZVDPlayMMovie::Init(CZVOCXPlayerCtrl* control)
{
    // A download whose head is no movie ends there.
    SetDownloadHeadCheck(zvnet::HeadCheck{zvmedia::kMediaHeadBytes, &zvmedia::IsMediaHead});
    // 1.
    if (!CZVDPlayMObject::Init(control) || !m_pData) return 0;
    m_hMsgWnd = control ? control->GetSafeHwnd() : nullptr;
    // 2.
    GetMaterialPaths(m_paths);
    if (m_paths.GetSize() == 0) return 0;
    // 3.
    CZVDMovie* data = GetMovieData();
    m_bPlayOn = data->PlayOn;
    m_bEndThenExit = data->EndThenExit;
    m_nRangeClip = data->DefaultMtNum;
    // 6. Before the clip arrives (a library item arrives inside the download's start).
    m_nLoopsLeft = data->Loop ? static_cast<int>(data->Loop) : kEndlessLoops;
    m_nEffectState = ZVD_EFFECT_LOADING;
    m_nPlayState = 0;
    m_hFrameEvent = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    m_hSwitchEvent = CreateEvent(nullptr, FALSE, TRUE, nullptr);
    // 4, 5 once the default clip has arrived. A clip that cannot open is known now when it
    //    is a file of this machine that is not there, when its address gives no moniker, and
    //    when it is an item of a library (it arrives inside the download's start); one that
    //    fails later takes the object off the page then.
    m_nCurrent = data->DefaultMtNum >= 0 && data->DefaultMtNum < m_paths.GetSize() ? data->DefaultMtNum : 0;
    if (GetDownloadSite() == zvnet::kAnySite && IsMissingFile(m_paths[m_nCurrent])) return 0;
    m_bInInit = 1;
    LoadClip(m_nCurrent, 0);
    m_bInInit = 0;
    return m_nLoading >= 0 || m_pMMStream ? 1 : 0;
}

void CZVDPlayMMovie::LoadClip(int i, BOOL switching)
{
    m_nLoading = i;
    m_bSwitching = switching;
    const DWORD serial = ++m_dwLoadSerial;
    if (m_pDownload) m_pDownload->Release();
    m_pDownload = nullptr;
    IMoniker* download = StartDownload(this, m_paths[i], serial);
    if (m_dwLoadSerial != serial) {
        if (download) download->Release();
        return;
    }
    m_pDownload = download;
    // No moniker: the clip fails to open.
    if (!m_pDownload && m_nLoading == i) m_nLoading = -1;
}

void CZVDPlayMMovie::OnMovieLoaded(BOOL bSuccess, IStream* pStream, DWORD dwValue)
{
    CComPtr<IStream> stream;
    stream.Attach(pStream);
    if (dwValue != m_dwLoadSerial || m_nLoading < 0 || m_nLoading >= m_paths.GetSize()) return;
    const int i = m_nLoading;
    m_nLoading = -1;
    // A failed download binds as it failed: the stream's opening gives the failure.
    if (m_pMoniker) m_pMoniker->Release();
    m_pMoniker = zvmedia::CreateArrivedMoniker(bSuccess ? pStream : nullptr, INET_E_DOWNLOAD_FAILURE);
    m_strArrived = m_paths[i];
    if (m_bSwitching)
        FinishSwitch(i);
    else
        FinishDefault();
}

void CZVDPlayMMovie::ForgetArrived()
{
    if (m_pMoniker) m_pMoniker->Release();
    m_pMoniker = nullptr;
    m_strArrived.Empty();
}

void CZVDPlayMMovie::FinishDefault()
{
    // 4. A default clip that does not open leaves the object showing nothing, and its
    //    bytes go.
    CZVDMovie* data = GetMovieData();
    if (!OpenDefault()) {
        ForgetArrived();
        if (!m_bInInit && m_pPage) m_pPage->DropFailedObject(this);
        return;
    }
    // 5.
    m_llRangeStart = CZVDMovie::PackedTimeTo100ns(data->MovieStartTime);
    m_llRangeStop = CZVDMovie::PackedTimeTo100ns(data->MovieEndTime);
    if (m_pMMStream && m_llRangeStop < kShortestRange) m_llRangeStop = m_llDuration;
    // Entered while it was on its way: it plays from there as if it had been there.
    if (m_nEffectState == ZVD_EFFECT_LOADING)
        m_nEffectState = ZVD_EFFECT_WAITING;
    else if (m_nEffectState == ZVD_EFFECT_SHOWN && m_nPlayState == 0)
        RunFromStart();
    else
        Rewind();
}

BOOL CZVDPlayMMovie::OpenDefault()
{
    CZVDMovie* data = GetMovieData();
    m_nCurrent = data->DefaultMtNum >= 0 && data->DefaultMtNum < m_paths.GetSize() ? data->DefaultMtNum : 0;
    if (OpenStream(m_paths[m_nCurrent]) != S_OK || FAILED(CreateVideoSample())) return 0;
    if (data->CycAll) FitToVideo();
    return 1;
}

void CZVDPlayMMovie::FitToVideo()
{
    RECT& rc = m_pData->Location;
    rc.right = playm::Saturate(static_cast<long long>(rc.left) + m_nVideoWidth);
    rc.bottom = playm::Saturate(static_cast<long long>(rc.top) + m_nVideoHeight);
    // The clip comes after the page has placed the object: where the object stands now, its
    // region and hit test take the video's size from this frame on.
    m_rcCurrent.right = playm::Saturate(static_cast<long long>(m_rcCurrent.left) + m_nVideoWidth);
    m_rcCurrent.bottom = playm::Saturate(static_cast<long long>(m_rcCurrent.top) + m_nVideoHeight);
    m_dwPendingFlags |= ZVD_DRAW_MOVED;
}

HRESULT CZVDPlayMMovie::OpenStream(const CString& path)
{
    // 1, 2, 3. Video and sound streams come with every opened movie.
    auto* stream = new (std::nothrow) zvmedia::MultiMediaStream;
    if (!stream) return E_FAIL;
    // 4.
    if (FAILED(OpenMovie(stream, path))) {
        delete stream;
        return E_FAIL;
    }
    // 5.
    m_pMMStream = stream;
    return m_pMMStream->GetDuration(&m_llDuration) == S_OK ? S_OK : E_FAIL;
}

// Windows Media clips, from files or material libraries alike, are read by the same stream.
// The clip's moniker binds to the bytes that arrived for it.
HRESULT CZVDPlayMMovie::OpenMovie(zvmedia::MultiMediaStream* stream, const CString& path)
{
    if (!m_pMoniker || m_strArrived != path) return E_FAIL;
    return stream->OpenMoniker(nullptr, m_pMoniker, 0);
}

HRESULT CZVDPlayMMovie::CreateVideoSample()
{
    // 1.
    if (!m_pMMStream) return 0;
    // 2.
    LONG width = 0, height = 0;
    const HRESULT hr = m_pMMStream->GetFormat(&width, &height);
    if (hr == MS_E_NOSTREAM) return 0;
    // 3.
    if (SUCCEEDED(hr)) {
        m_nVideoWidth = width;
        m_nVideoHeight = height;
        if (!m_hSurface && FAILED(CreateOffscreenSurface())) return E_FAIL;
        // 4.
        m_bSample = 1;
        return S_OK;
    }
    // 5.
    MessageBox(m_hMsgWnd, kDirectXError, kErrorCaption, MB_OK);
    return E_FAIL;
}

// The surface is always 32 bits a pixel, as the back buffer is.
HRESULT CZVDPlayMMovie::CreateOffscreenSurface()
{
    if (!CreateMovieSurfaceDC(m_nVideoWidth, m_nVideoHeight, &m_hSurface, &m_hSurfaceDC, &m_hSurfaceOld,
                              &m_pSurfaceBits)) {
        MessageBox(m_hMsgWnd, kSurfaceError, kErrorCaption, MB_OK);
        return E_FAIL;
    }
    return S_OK;
}

void CZVDPlayMMovie::PlayAt(int n)
{
    // 1.
    const int i = n >= 2 ? n - 1 : 0;
    // 2.
    if (i == m_nCurrent && !(m_nLoading >= 0 && m_bSwitching)) {
        if (m_pMMStream) m_pMMStream->Seek(0);
        ObjEnter();
        return;
    }
    // 3. A switch on its way holds the switch event: this one takes its place.
    if (i >= m_pData->MaterialSource.GetSize() || i >= m_paths.GetSize()) return;
    if (!(m_nLoading >= 0 && m_bSwitching) && WaitForSingleObject(m_hSwitchEvent, kSwitchWaitMs) != WAIT_OBJECT_0)
        return;
    // 4.
    StopStream();
    ReleaseStream();
    if (!m_pMoniker || m_strArrived != m_paths[i]) {
        LoadClip(i, 1);
        return;
    }
    m_nLoading = -1;
    FinishSwitch(i);
}

void CZVDPlayMMovie::FinishSwitch(int i)
{
    // 4.
    if (OpenStream(m_paths[i]) != S_OK || FAILED(CreateVideoSample())) {
        ForgetArrived();
        return;
    }
    // 5.
    if (GetMovieData()->CycAll) FitToVideo();
    // 6.
    SetEvent(m_hSwitchEvent);
    m_nClockState = ZVD_CLOCK_RUNNING;
    m_nCurrent = i;
    ObjEnter();
}

void CZVDPlayMMovie::Rewind()
{
    if (m_nCurrent == m_nRangeClip)
        m_pMMStream->SetPositions(&m_llRangeStart, &m_llRangeStop);
    else
        m_pMMStream->Seek(0);
}

void CZVDPlayMMovie::ObjEnter()
{
    m_nLoopsLeft = GetMovieData()->Loop ? static_cast<int>(GetMovieData()->Loop) : kEndlessLoops;
    m_nPlayState = 0;
    m_nEffectState = ZVD_EFFECT_SHOWN;
    m_bVisible = 1;
    m_dwPendingFlags |= ZVD_DRAW_DIRTY;
    RunFromStart();
}

void CZVDPlayMMovie::RunFromStart()
{
    if (!m_pMMStream) return;
    Rewind();
    ResetEvent(m_hFrameEvent);
    m_bFramePending = 0;
    m_pMMStream->SetState(STREAMSTATE_RUN);
}

void CZVDPlayMMovie::StopStream()
{
    if (!m_pMMStream) return;
    m_pMMStream->SetState(STREAMSTATE_STOP);
    Rewind();
}

int CZVDPlayMMovie::Halt()
{
    StopStream();
    return 0;
}

int CZVDPlayMMovie::Stop()
{
    CZVDPlayMObject::Stop();
    Halt();
    return 0;
}

int CZVDPlayMMovie::Resume()
{
    m_nPlayState = 0;
    m_nClockState = ZVD_CLOCK_RUNNING;
    if (m_pMMStream) m_pMMStream->SetState(STREAMSTATE_RUN);
    return 0;
}

int CZVDPlayMMovie::TogglePause()
{
    if (m_nClockState == ZVD_CLOCK_RUNNING) {
        m_dwPauseTick = GetTickCount();
        m_nClockState = ZVD_CLOCK_PAUSED;
        if (m_nPlayState == 0 && m_pMMStream) m_pMMStream->SetState(STREAMSTATE_STOP);
    } else if (m_nClockState == ZVD_CLOCK_PAUSED) {
        m_dwPausedTime += GetTickCount() - m_dwPauseTick;
        m_nClockState = ZVD_CLOCK_RUNNING;
        if (m_nPlayState == 0 && m_pMMStream) m_pMMStream->SetState(STREAMSTATE_RUN);
    }
    return 0;
}

BOOL CZVDPlayMMovie::ExecuteMethod(CString name, void** args)
{
    if (const BOOL handled = CZVDPlayMObject::ExecuteMethod(name, args)) return handled;
    const bool running = m_nClockState == ZVD_CLOCK_RUNNING;
    if (name == "Play") {
        if (m_nEffectState != ZVD_EFFECT_SHOWN) {
            m_bVisible = 1;
            m_nEffectState = ZVD_EFFECT_ENTERING;
        }
        if (running) {
            if (m_pMMStream) m_pMMStream->SetState(STREAMSTATE_RUN);
            m_nPlayState = 0;
        }
    } else if (name == "Pause") {
        if (running && m_nPlayState == 0) {
            if (m_pMMStream) m_pMMStream->SetState(STREAMSTATE_STOP);
            m_nPlayState = 1;
        } else if (running && m_nPlayState == 1) {
            if (m_pMMStream) m_pMMStream->SetState(STREAMSTATE_RUN);
            m_nPlayState = 0;
        }
    } else if (name == "Stop") {
        if (running) {
            StopStream();
            m_nPlayState = 2;
        }
    } else if (name == "PlayOn" || name == "PlayAt") {
        if (m_nClockState != ZVD_CLOCK_PAUSED) {
            PlayAt(NumberArg(args));
            m_bPlayOn = name == "PlayOn";
        }
    } else {
        return 0;
    }
    return 1;
}

DWORD CZVDPlayMMovie::Tick(DWORD objectTime)
{
    DWORD flags = CZVDPlayMObject::Tick(objectTime);
    if (m_bVisible && m_nEffectState == ZVD_EFFECT_SHOWN && m_nClockState == ZVD_CLOCK_RUNNING && m_nPlayState == 0)
        flags |= ZVD_DRAW_DIRTY;
    if (!m_bSample) flags = (flags & ~static_cast<DWORD>(ZVD_DRAW_DIRTY)) | ZVD_DRAW_HIDDEN;
    return flags;
}

void CZVDPlayMMovie::ObjExit()
{
    Halt();
    m_dwPendingFlags = ZVD_DRAW_DIRTY;
    m_nEffectState = ZVD_EFFECT_GONE;
    m_bVisible = 0;
    m_nLoopsLeft = GetMovieData()->Loop ? static_cast<int>(GetMovieData()->Loop) : kEndlessLoops;
    OnEvent(ZVD_EVENT_OBJ_EXIT, nullptr);
}

void CZVDPlayMMovie::ReleaseMedia()
{
    if (m_hFrameEvent) CloseHandle(m_hFrameEvent);
    if (m_hSwitchEvent) CloseHandle(m_hSwitchEvent);
    m_hFrameEvent = m_hSwitchEvent = nullptr;
    m_nEffectState = ZVD_EFFECT_GONE;
}

int CZVDPlayMMovie::Draw(DWORD, DWORD frameFlags)
{
    // 1.
    const RECT& location = m_pData->Location;
    RECT dst = GetMovieData()->CycAll ? RECT{0, 0, m_nVideoWidth, m_nVideoHeight}
                                      : RECT{0, 0, location.right - location.left, location.bottom - location.top};
    playm::Offset(dst, m_rcCurrent.left, m_rcCurrent.top);
    HDC back = m_pCtrl ? m_pCtrl->GetBackDC() : nullptr;
    // 2, 3.
    bool draw = (frameFlags & ZVD_DRAW_VISIBLE) != 0;
    if (m_hFrameEvent && WaitForSingleObject(m_hFrameEvent, 0) == WAIT_OBJECT_0) {
        m_bFramePending = 0;
        draw = true;
    }
    // The surface of a clip just opened is blank: rather than show it (a black frame at
    // entry and at each switch of clips), its first frame is fetched now and drawn.
    bool fetched = false;
    if (draw && !m_bSurfaceFilled && !m_bFramePending && m_pMMStream && m_bSample) {
        RequestFrame();
        fetched = true;
        if (m_hFrameEvent) ResetEvent(m_hFrameEvent);
    }
    if (draw && m_bSurfaceFilled && back && m_hSurfaceDC && !IsRectEmpty(&dst)) {
        SetStretchBltMode(back, COLORONCOLOR);
        StretchBlt(back, dst.left, dst.top, dst.right - dst.left, dst.bottom - dst.top, m_hSurfaceDC, 0, 0,
                   m_nVideoWidth, m_nVideoHeight, SRCCOPY);
    }
    // 4. One frame is asked for per page frame.
    if (!fetched && !m_bFramePending && m_pMMStream && m_bSample) RequestFrame();
    return 0;
}

void CZVDPlayMMovie::RequestFrame()
{
    const HRESULT hr = m_pMMStream->Update(m_pSurfaceBits, m_nVideoWidth * 4);
    if (hr == S_OK) {
        m_bSurfaceFilled = 1;
        SetEvent(m_hFrameEvent);
    } else if (hr == MS_S_PENDING) {
        m_bFramePending = 1;
    } else if (hr == MS_S_ENDOFSTREAM) {
        EndOfClip();
    }
}

void CZVDPlayMMovie::EndOfClip()
{
    const int count = static_cast<int>(m_pData->MaterialSource.GetSize());
    // Entering the next clip starts the runs over; the runs left carry on across clips.
    const int loopsLeft = m_nLoopsLeft;
    if (m_bPlayOn && m_nCurrent + 2 <= count) {
        SetEvent(m_hSwitchEvent);
        PlayAt(m_nCurrent + 2);
        m_nLoopsLeft = loopsLeft;
        return;
    }
    if (--m_nLoopsLeft > 0) {
        if (m_bPlayOn) {
            SetEvent(m_hSwitchEvent);
            PlayAt(1);
            m_nLoopsLeft = loopsLeft - 1;
        } else {
            Rewind();
        }
        return;
    }
    if (m_bEndThenExit) {
        m_nLoopsLeft = GetMovieData()->Loop ? static_cast<int>(GetMovieData()->Loop) : kEndlessLoops;
        m_pMMStream->SetState(STREAMSTATE_STOP);
        m_nPlayState = 2;
        m_nEffectState = ZVD_EFFECT_EXITING;
    } else {
        m_pMMStream->SetState(STREAMSTATE_STOP);
        m_nPlayState = 2;
    }
}

void CZVDPlayMMovie::ReleaseStream()
{
    delete m_pMMStream;
    m_pMMStream = nullptr;
    m_bSample = 0;
    m_bSurfaceFilled = 0;
    FreeMovieSurfaceDC(&m_hSurface, &m_hSurfaceDC, &m_hSurfaceOld, &m_pSurfaceBits);
}
