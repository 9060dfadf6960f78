#include "player/StreamVideo.h"

#include "docmodel/ZVQRBindCallback.h"
#include "objects/general/movie/MovieSurface.h"
#include "platform/gdi/blit.h"
#include "platform/gdi/dc.h"
#include "platform/media/mediahead.h"
#include "platform/media/mmstream.h"
#include "platform/media/streammoniker.h"
#include "platform/net/urlmoniker.h"
#include "platform/ui/CWnd.h"
#include "player/ZVDPlayMObject.h"
#include "player/ZVOCXPlayerCtrl.h"

namespace {

constexpr double kUnitsPerSecond = 1e7;

class CStreamVideo;

}  // namespace

// The video's player as owner of the video's download.
template <>
inline void CZVQRBindCallback<CStreamVideo>::NotifyOwner(BOOL bSuccess, IStream* pStream);

namespace {

// The video is downloaded off the frame's thread; what the pane is asked meanwhile holds
// for when it has arrived.
class CStreamVideo : public CVideoBackend, public CZVQRDownloadOwner {
public:
    CStreamVideo() { SetDownloadHeadCheck(zvnet::HeadCheck{zvmedia::kMediaHeadBytes, &zvmedia::IsMediaHead}); }
    ~CStreamVideo() override
    {
        CancelDownloads();
        if (m_pDownload) m_pDownload->Release();
        FreeSurface();
    }
    void SetWindow(HWND hWnd) override { m_hWnd = hWnd; }
    void SetControl(CZVOCXPlayerCtrl* control) override { m_pControl = control; }
    // The gate is the one of the work the recording goes with, as it stands when the
    // video is asked for.
    void SetURL(const CString& path, std::shared_ptr<zvnet::DownloadGate> gate) override
    {
        FreeSurface();
        m_pStream.reset();
        m_nState = VIDEOSTATE_STOPPED;
        m_nWanted = VIDEOSTATE_STOPPED;
        m_dWantedAt = -1;
        if (m_pDownload) m_pDownload->Release();
        m_pDownload = nullptr;
        const DWORD serial = ++m_dwSerial;
        if (path.IsEmpty()) return;
        SetDownloadSite(CZVDPlayMObject::WorkSiteOf(m_pControl));
        SetDownloadGate(std::move(gate));
        IMoniker* download = StartDownload(this, path, serial);
        if (serial == m_dwSerial)
            m_pDownload = download;
        else if (download)
            download->Release();
    }
    void OnVideoLoaded(BOOL bSuccess, IStream* pStream, DWORD dwValue)
    {
        CComPtr<IStream> stream;
        stream.Attach(pStream);
        if (dwValue != m_dwSerial || !bSuccess || !pStream) return;
        IMoniker* moniker = zvmedia::CreateArrivedMoniker(pStream, E_FAIL);
        auto opened = std::make_unique<zvmedia::MultiMediaStream>();
        if (SUCCEEDED(opened->OpenMoniker(nullptr, moniker, 0))) m_pStream = std::move(opened);
        moniker->Release();
        if (!m_pStream) return;
        // As it was asked to be while it was on its way (a stop is reported, as after
        // opening).
        const double at = m_dWantedAt;
        const long wanted = m_nWanted;
        if (wanted == VIDEOSTATE_PLAYING)
            Play();
        else if (wanted == VIDEOSTATE_PAUSED)
            Pause();
        else
            Stop();
        if (at >= 0) SetPosition(at);
        if (m_hWnd) InvalidateRect(m_hWnd, nullptr, FALSE);
    }
    void Play() override
    {
        m_nWanted = VIDEOSTATE_PLAYING;
        if (!m_pStream) return;
        m_pStream->SetState(STREAMSTATE_RUN);
        SetState(VIDEOSTATE_PLAYING);
    }
    void Stop() override
    {
        m_nWanted = VIDEOSTATE_STOPPED;
        m_dWantedAt = -1;
        if (!m_pStream) return;
        m_pStream->SetState(STREAMSTATE_STOP);
        m_pStream->Seek(0);
        // Stopping is reported even when it stood still: after opening the player says so.
        m_nState = 0;
        SetState(VIDEOSTATE_STOPPED);
    }
    void Pause() override
    {
        m_nWanted = VIDEOSTATE_PAUSED;
        if (!m_pStream) return;
        m_pStream->SetState(STREAMSTATE_STOP);
        SetState(VIDEOSTATE_PAUSED);
    }
    double GetPosition() override
    {
        LONGLONG at = 0;
        if (!m_pStream || FAILED(m_pStream->GetCurrentPosition(&at))) return 0.0;
        return static_cast<double>(at) / kUnitsPerSecond;
    }
    void SetPosition(double seconds) override
    {
        if (!(seconds >= 0)) return;
        if (!m_pStream) {
            m_dWantedAt = seconds;
            return;
        }
        const double before = GetPosition();
        LONGLONG duration = 0;
        m_pStream->GetDuration(&duration);
        const double units = seconds * kUnitsPerSecond;
        m_pStream->Seek(units < static_cast<double>(duration) ? static_cast<LONGLONG>(units) : duration);
        if (m_pSink) m_pSink->PositionChange(before, GetPosition());
    }
    void Advise(CVideoEvents* sink) override { m_pSink = sink; }

    void Draw(HDC dc, const RECT& client) override
    {
        if (!m_pStream || !MakeSurface()) return;
        m_pStream->Update(m_pBits, m_nWidth * 4);
        // The largest picture of the video's shape, centred.
        const long cw = client.right - client.left;
        const long ch = client.bottom - client.top;
        long w = cw;
        long h = static_cast<long>(static_cast<long long>(cw) * m_nHeight / m_nWidth);
        if (h > ch) {
            h = ch;
            w = static_cast<long>(static_cast<long long>(ch) * m_nWidth / m_nHeight);
        }
        if (w <= 0 || h <= 0) return;
        SetStretchBltMode(dc, COLORONCOLOR);
        StretchBlt(dc, client.left + (cw - w) / 2, client.top + (ch - h) / 2, w, h, m_hSurfaceDC, 0, 0, m_nWidth,
                   m_nHeight, SRCCOPY);
    }

private:
    // The frame surface of the video's size, made on the first draw; false without video.
    bool MakeSurface()
    {
        if (m_hSurfaceDC) return true;
        LONG width = 0, height = 0;
        if (FAILED(m_pStream->GetFormat(&width, &height)) || width <= 0 || height <= 0) return false;
        if (!CreateMovieSurfaceDC(width, height, &m_hSurface, &m_hSurfaceDC, &m_hOldBitmap, &m_pBits)) return false;
        m_nWidth = width;
        m_nHeight = height;
        return true;
    }
    void FreeSurface() { FreeMovieSurfaceDC(&m_hSurface, &m_hSurfaceDC, &m_hOldBitmap, &m_pBits); }

    void SetState(long state)
    {
        if (state == m_nState) return;
        m_nState = state;
        if (m_pSink) m_pSink->PlayStateChange(state);
    }

    HWND m_hWnd = nullptr;
    CZVOCXPlayerCtrl* m_pControl = nullptr;
    std::unique_ptr<zvmedia::MultiMediaStream> m_pStream;
    CVideoEvents* m_pSink = nullptr;
    long m_nState = VIDEOSTATE_STOPPED;
    HBITMAP m_hSurface = nullptr;
    HDC m_hSurfaceDC = nullptr;
    HGDIOBJ m_hOldBitmap = nullptr;
    void* m_pBits = nullptr;
    LONG m_nWidth = 0;
    LONG m_nHeight = 0;
    // The download of the video, the request's number, and what the pane asked for while
    // it was on its way.
    IMoniker* m_pDownload = nullptr;
    DWORD m_dwSerial = 0;
    long m_nWanted = VIDEOSTATE_STOPPED;
    double m_dWantedAt = -1;
};

}  // namespace

template <>
inline void CZVQRBindCallback<CStreamVideo>::NotifyOwner(BOOL bSuccess, IStream* pStream)
{
    m_pOwner->OnVideoLoaded(bSuccess, pStream, m_dwValue);
}

std::unique_ptr<CVideoBackend> CreateStreamVideoBackend() { return std::make_unique<CStreamVideo>(); }
