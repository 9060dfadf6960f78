#include "objects/general/sound/ZVDPlayMSound.h"

#include <new>

#include "docmodel/MaterialMoniker.h"
#include "docmodel/SharedHelpers.h"
#include "objects/general/sound/DSAudio.h"
#include "objects/general/sound/Mp3StreamStrm.h"
#include "objects/general/sound/ZVDSound.h"
#include "platform/com/ccomptr.h"
#include "platform/media/mediahead.h"
#include "platform/media/streammoniker.h"
#include "platform/net/bindctx.h"
#include "platform/net/urlmoniker.h"
#include "platform/ui/messagebox.h"
#include "platform/win/clock.h"
#include "player/Geometry.h"
#include "player/ZVDPlayMObjectInternal.h"
#include "player/ZVOCXPlayerCtrl.h"

namespace {

constexpr DWORD kEndless = 0xFFFFFFFFu;
constexpr int kMaxLevel = 10;
constexpr DWORD kPChannels = 64;
// Master volume of levels 0..10 (hundredths of a decibel).
const long kMasterVolumeOfLevel[11] = {-6000, -3000, -2000, -1400, -1200, -1000, -800, -700, -600, -300, 0};
const char kResumeFailed[] = "StopSegment failed";

template <class I>
void ReleaseInterface(I*& p)
{
    if (p) p->Release();
    p = nullptr;
}

int NumberArg(void** args)
{
    return args && args[0] ? static_cast<int>(playm::Trunc(*static_cast<const double*>(args[0]))) : 0;
}

}  // namespace

CZVDPlayMSound::CZVDPlayMSound()
    : m_nPlayState(2), m_nCurrent(-1), m_pMoniker(nullptr), m_pDSAudio(nullptr), m_dwRepeat(1), m_mtResume(0),
      m_nVolume(kMaxLevel), m_pLoader(nullptr), m_pPerformance(nullptr), m_pSegment(nullptr), m_nLoading(-1),
      m_nRequested(-1), m_dwLoadSerial(0), m_pDownload(nullptr)
{
}

CZVDPlayMSound::~CZVDPlayMSound()
{
    CancelDownloads();
    ReleaseInterface(m_pDownload);
    CloseSegment();
    if (m_pPerformance) m_pPerformance->CloseDown();
    ReleaseInterface(m_pPerformance);
    ReleaseInterface(m_pLoader);
    delete m_pDSAudio;
    m_pDSAudio = nullptr;
    ReleaseInterface(m_pMoniker);
    m_paths.RemoveAll();
}

int CZVDPlayMSound::UpdateFrame(DWORD pageTime, DWORD, tagFrameRegions*)
{
    Tick(pageTime);
    return 1;
}

BOOL CZVDPlayMSound::Init(CZVOCXPlayerCtrl* control)
{
    // A download whose head is no sound ends there.
    SetDownloadHeadCheck(zvnet::HeadCheck{zvmedia::kMediaHeadBytes, &zvmedia::IsMediaHead});
    // 1.
    if (!CZVDPlayMObject::Init(control) || !m_pData) return 0;
    // 2.
    CZVDSound* data = static_cast<CZVDSound*>(m_pData);
    m_bVisible = m_pData->InitActive;
    m_dwRepeat = data->Loop ? data->Loop : kEndless;
    // 3.
    GetMaterialPaths(m_paths);
    if (m_paths.GetSize() == 0) return 0;
    // 4.
    zvmedia::RegisterMediaClasses();
    if (FAILED(CoCreateInstance(CLSID_DirectMusicLoader, nullptr, CLSCTX_INPROC_SERVER, IID_IDirectMusicLoader8,
                                reinterpret_cast<void**>(&m_pLoader))) ||
        FAILED(CoCreateInstance(CLSID_DirectMusicPerformance, nullptr, CLSCTX_INPROC_SERVER,
                                IID_IDirectMusicPerformance8, reinterpret_cast<void**>(&m_pPerformance))) ||
        FAILED(m_pPerformance->InitAudio(nullptr, nullptr, nullptr, DMUS_APATH_SHARED_STEREOPLUSREVERB, kPChannels,
                                         DMUS_AUDIOF_ALL, nullptr))) {
        ReleaseInterface(m_pPerformance);
        ReleaseInterface(m_pLoader);
        return 0;
    }
    SetVolume(2, kMaxLevel);
    return 1;
}

void CZVDPlayMSound::PlayAt(int n)
{
    // 1.
    if (n < 1) n = 1;
    if (n > m_paths.GetSize()) return;
    // 2. A material on its way plays when it arrives.
    const int i = n - 1;
    if (i == m_nCurrent && m_pSegment) {
        m_pSegment->SetStartPoint(0);
        PlayFromStart();
        m_nClockState = ZVD_CLOCK_RUNNING;
        m_nPlayState = 0;
        return;
    }
    if (i == m_nLoading) {
        m_nClockState = ZVD_CLOCK_RUNNING;
        m_nPlayState = 0;
        return;
    }
    // 3.
    Halt();
    CloseSegment();
    m_nClockState = ZVD_CLOCK_RUNNING;
    m_dwRepeat = static_cast<CZVDSound*>(m_pData)->Loop ? static_cast<CZVDSound*>(m_pData)->Loop : kEndless;
    // 4. A material that has arrived before opens now; any other is fetched first.
    if (!m_pMoniker || m_strArrived != m_paths[i]) {
        LoadMaterial(i);
        return;
    }
    if (Open(m_paths[i])) StartOpened(i, TRUE);
}

void CZVDPlayMSound::StartOpened(int i, BOOL start)
{
    if (start && m_pDSAudio) {
        m_pDSAudio->Run();
    } else if (start && m_pSegment) {
        m_pSegment->SetStartPoint(0);
        PlayFromStart();
        m_nClockState = ZVD_CLOCK_RUNNING;
        m_nPlayState = 0;
    } else {
        m_mtResume = 0;  // paused meanwhile: it goes on from its start
    }
    m_nCurrent = i;
}

void CZVDPlayMSound::LoadMaterial(int i)
{
    // The state first: a library item arrives inside StartDownload. Until it has come the
    // sound counts as playing, so that pausing and stopping meanwhile hold.
    m_nLoading = m_nRequested = i;
    const DWORD serial = ++m_dwLoadSerial;
    m_nPlayState = 0;
    ReleaseInterface(m_pDownload);
    IMoniker* download = StartDownload(this, m_paths[i], serial);
    if (m_dwLoadSerial != serial) {
        if (download) download->Release();
        return;
    }
    m_pDownload = download;
    // No moniker: the path yields none, and Open fails.
    if (!m_pDownload && m_nLoading == i) {
        m_nLoading = -1;
        ReleaseInterface(m_pMoniker);
        m_strArrived.Empty();
    }
}

void CZVDPlayMSound::OnSoundLoaded(BOOL bSuccess, IStream* pStream, DWORD dwValue)
{
    CComPtr<IStream> stream;
    stream.Attach(pStream);
    if (dwValue != m_dwLoadSerial || m_nRequested < 0 || m_nRequested >= m_paths.GetSize()) return;
    // A failed download binds as it failed: the players' steps give the failure. What
    // arrives after the object let go of it is kept for its next play all the same.
    ReleaseInterface(m_pMoniker);
    m_pMoniker = zvmedia::CreateArrivedMoniker(bSuccess ? pStream : nullptr, INET_E_DOWNLOAD_FAILURE);
    m_strArrived = m_paths[m_nRequested];
    const int i = m_nLoading;
    m_nLoading = -1;
    if (i == m_nRequested && Open(m_paths[i])) StartOpened(i, m_nPlayState == 0);
    // A failure is not kept: the next play of the material fetches it again.
    if (!bSuccess) {
        ReleaseInterface(m_pMoniker);
        m_strArrived.Empty();
    }
}

BOOL CZVDPlayMSound::Open(const CString& path)
{
    // 1.
    CString extension;
    GetFileExtension(path, extension);
    extension.MakeLower();
    const BOOL isMp3 = extension == "mp3";
    // 2. The moniker of the material as it arrived: binding it waits on nothing.
    if (!m_pMoniker || m_strArrived != path) return 0;
    // 3. An MP3 segment holds the wave the MP3 stream presented, not the download's bytes:
    //    these go, so that the sound is not kept twice.
    if (LoadSegment(m_pMoniker, isMp3)) {
        delete m_pDSAudio;
        m_pDSAudio = nullptr;
        if (isMp3) {
            ReleaseInterface(m_pMoniker);
            m_strArrived.Empty();
        }
        return 1;
    }
    // 4.
    if (!m_pDSAudio) m_pDSAudio = new (std::nothrow) CDSAudio;
    if (!m_pDSAudio) return 0;
    m_pMoniker->AddRef();
    const HRESULT hr = m_pDSAudio->Open(m_pMoniker, IsWindowsMediaFile(static_cast<const char*>(path)));
    if (hr >= 0) m_pDSAudio->SetVolume(m_nVolume);
    return hr >= 0;
}

BOOL CZVDPlayMSound::LoadSegment(IMoniker* moniker, BOOL isMp3)
{
    if (!m_pLoader || !m_pPerformance) return 0;
    // 1.
    CComPtr<IBindCtx> context;
    if (FAILED(CreateBindCtx(0, &context))) return 0;
    CComPtr<IStream> stream;
    if (FAILED(moniker->BindToStorage(context, nullptr, IID_IStream, reinterpret_cast<void**>(&stream))) || !stream)
        return 0;
    // 2.
    DMUS_OBJECTDESC desc{};
    desc.dwSize = sizeof(desc);
    desc.dwValidData = DMUS_OBJ_CLASS | DMUS_OBJ_STREAM;
    desc.guidClass = CLSID_DirectMusicSegment;
    desc.pStream = stream;
    CMp3StreamStrm* mp3 = nullptr;
    if (isMp3) {
        mp3 = new (std::nothrow) CMp3StreamStrm;
        if (!mp3) return 0;
        mp3->Attach(stream);
        desc.pStream = mp3;
    }
    // 3.
    IDirectMusicSegment8* segment = nullptr;
    HRESULT hr = m_pLoader->GetObject(&desc, IID_IDirectMusicSegment8, reinterpret_cast<void**>(&segment));
    if (mp3) mp3->Release();
    if (FAILED(hr) || !segment) return 0;
    if (FAILED(segment->Download(m_pPerformance))) {
        segment->Release();
        return 0;
    }
    m_pSegment = segment;
    return 1;
}

BOOL CZVDPlayMSound::PlayFromStart()
{
    if (m_pDSAudio) {
        m_pDSAudio->Run();
        return 1;
    }
    if (!m_pSegment || !m_pPerformance) return 0;
    m_pSegment->SetRepeats(m_dwRepeat == kEndless ? DMUS_SEG_REPEAT_INFINITE : m_dwRepeat - 1);
    return SUCCEEDED(
        m_pPerformance->PlaySegmentEx(m_pSegment, nullptr, nullptr, 0, 0, nullptr, nullptr, nullptr));
}

void CZVDPlayMSound::CloseSegment()
{
    // A sound on its way is not wanted any more.
    m_nLoading = -1;
    if (m_pSegment) {
        if (m_pPerformance) {
            m_pPerformance->Stop(nullptr, nullptr, 0, 0);
            m_pSegment->Unload(m_pPerformance);
        }
        if (m_pLoader) m_pLoader->ClearCache(GUID_DirectMusicAllTypes);
        ReleaseInterface(m_pSegment);
    }
    m_nCurrent = -1;
}

int CZVDPlayMSound::Halt()
{
    m_nPlayState = 2;
    if (m_pDSAudio)
        m_pDSAudio->Stop();
    else if (m_pSegment && m_pPerformance)
        m_pPerformance->StopEx(m_pSegment, 0, 0);
    return 0;
}

int CZVDPlayMSound::TogglePause()
{
    // 1. The clock alone: the base's toggle would resume through this model's Resume,
    //    which restarts the sound.
    if (m_nClockState == ZVD_CLOCK_RUNNING) {
        m_dwPauseTick = GetTickCount();
        m_nClockState = ZVD_CLOCK_PAUSED;
    } else if (m_nClockState == ZVD_CLOCK_PAUSED) {
        m_dwResumeTick = GetTickCount();
        m_dwPausedTime += m_dwResumeTick - m_dwPauseTick;
        m_nClockState = ZVD_CLOCK_RUNNING;
    }
    if (m_nPlayState == 1) {
        // 2.
        if (m_pDSAudio) {
            m_pDSAudio->Run();
        } else if (m_pSegment && m_pPerformance) {
            m_pSegment->SetStartPoint(m_mtResume);
            if (FAILED(m_pPerformance->PlaySegment(m_pSegment, 0, 0, nullptr)))
                MessageBox(nullptr, kResumeFailed, nullptr, MB_OK);
        }
        m_nPlayState = 0;
    } else {
        // 3. The resume point is where the segment stands, so that it goes on from there.
        if (m_pDSAudio) {
            m_pDSAudio->TogglePause();
        } else {
            m_mtResume = 0;
            CComPtr<IDirectMusicSegmentState> state;
            if (m_pPerformance && SUCCEEDED(m_pPerformance->GetSegmentState(&state, 0))) state->GetSeek(&m_mtResume);
            Halt();
        }
        m_nPlayState = 1;
    }
    return 0;
}

int CZVDPlayMSound::Resume()
{
    if (!m_bVisible) return -1;
    if (m_pDSAudio) {
        m_pDSAudio->Run();
    } else if (m_pSegment) {
        m_pSegment->SetStartPoint(0);
        PlayFromStart();
    }
    m_nPlayState = 0;
    return 0;
}

int CZVDPlayMSound::Stop()
{
    CZVDPlayMObject::Stop();
    // Halted and closed, nothing of the sound is left playing: the page that ends is not
    // held up waiting for the output to wind down (a second of a frozen page otherwise).
    Halt();
    CloseSegment();
    return 0;
}

BOOL CZVDPlayMSound::ExecuteMethod(CString name, void** args)
{
    if (const BOOL handled = CZVDPlayMObject::ExecuteMethod(name, args)) return handled;
    if (name == "Pause") {
        TogglePause();
    } else if (name == "Stop") {
        if (m_nClockState == ZVD_CLOCK_RUNNING) Halt();
    } else if (name == "Play") {
        if (!m_bVisible) {
            m_bVisible = 1;
            m_nEffectState = ZVD_EFFECT_ENTERING;
        } else if (m_nClockState == ZVD_CLOCK_RUNNING) {
            Resume();
            m_nPlayState = 0;
        }
    } else if (name == "PlayAt") {
        if (m_nClockState != ZVD_CLOCK_PAUSED) PlayAt(NumberArg(args));
    } else if (name == "SetAbsVolume") {
        SetVolume(2, NumberArg(args));
    } else if (name == "SetRelVolume") {
        SetVolume(1, NumberArg(args));
    } else {
        return 0;
    }
    return 1;
}

BOOL CZVDPlayMSound::HitTest(int, int) { return 0; }

DWORD CZVDPlayMSound::Tick(DWORD objectTime) { return CZVDPlayMObject::Tick(objectTime) | ZVD_DRAW_HIDDEN; }

void CZVDPlayMSound::ObjEnter()
{
    if (!m_bVisible || !m_pData) return;
    const int count = static_cast<int>(m_paths.GetSize());
    PlayAt(m_pData->DefaultMtNum >= 0 && m_pData->DefaultMtNum < count ? m_pData->DefaultMtNum + 1 : 1);
    m_nEffectState = ZVD_EFFECT_SHOWN;
}

void CZVDPlayMSound::ObjExit()
{
    Halt();
    CloseSegment();
    m_nEffectState = ZVD_EFFECT_GONE;
    m_bVisible = 0;
    OnEvent(ZVD_EVENT_OBJ_EXIT, nullptr);
}

void CZVDPlayMSound::SetVolume(int mode, int level)
{
    // 1.
    if (!m_pPerformance) return;
    // 2.
    long long value = mode == 1 ? static_cast<long long>(m_nVolume) + level : level;
    if (value < 0) value = 0;
    if (value > kMaxLevel) value = kMaxLevel;
    m_nVolume = static_cast<int>(value);
    // 3, 4.
    if (m_pDSAudio) {
        m_pDSAudio->SetVolume(m_nVolume);
    } else {
        int32_t master = static_cast<int32_t>(kMasterVolumeOfLevel[m_nVolume]);
        m_pPerformance->SetGlobalParam(GUID_PerfMasterVolume, &master, sizeof(master));
    }
}
