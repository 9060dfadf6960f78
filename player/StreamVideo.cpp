#include "player/StreamVideo.h"

#include "docmodel/MaterialMoniker.h"
#include "platform/media/mmstream.h"

namespace {

constexpr double kUnitsPerSecond = 1e7;

class CStreamVideo : public CVideoBackend {
public:
    void SetWindow(HWND hWnd) override { m_hWnd = hWnd; }
    void SetURL(const CString& path) override
    {
        m_pStream.reset();
        m_nState = VIDEOSTATE_STOPPED;
        if (path.IsEmpty()) return;
        IMoniker* moniker = CreateMaterialMoniker(path);
        if (!moniker) return;
        auto stream = std::make_unique<zvmedia::MultiMediaStream>();
        if (SUCCEEDED(stream->OpenMoniker(nullptr, moniker, 0))) m_pStream = std::move(stream);
        moniker->Release();
    }
    void Play() override
    {
        if (!m_pStream) return;
        m_pStream->SetState(STREAMSTATE_RUN);
        SetState(VIDEOSTATE_PLAYING);
    }
    void Stop() override
    {
        if (!m_pStream) return;
        m_pStream->SetState(STREAMSTATE_STOP);
        m_pStream->Seek(0);
        // Stopping is reported even when it stood still: after opening the player says so.
        m_nState = 0;
        SetState(VIDEOSTATE_STOPPED);
    }
    void Pause() override
    {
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
        if (!m_pStream || !(seconds >= 0)) return;
        const double before = GetPosition();
        LONGLONG duration = 0;
        m_pStream->GetDuration(&duration);
        const double units = seconds * kUnitsPerSecond;
        m_pStream->Seek(units < static_cast<double>(duration) ? static_cast<LONGLONG>(units) : duration);
        if (m_pSink) m_pSink->PositionChange(before, GetPosition());
    }
    void Advise(CVideoEvents* sink) override { m_pSink = sink; }

private:
    void SetState(long state)
    {
        if (state == m_nState) return;
        m_nState = state;
        if (m_pSink) m_pSink->PlayStateChange(state);
    }

    HWND m_hWnd = nullptr;
    std::unique_ptr<zvmedia::MultiMediaStream> m_pStream;
    CVideoEvents* m_pSink = nullptr;
    long m_nState = VIDEOSTATE_STOPPED;
};

}  // namespace

std::unique_ptr<CVideoBackend> CreateStreamVideoBackend() { return std::make_unique<CStreamVideo>(); }
