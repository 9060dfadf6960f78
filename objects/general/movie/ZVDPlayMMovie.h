// CZVDPlayMMovie: the play model of a movie object. Each clip opens as a multimedia
// stream whose video fills an off-screen 32-bit surface on request; every page frame the
// newest frame is stretched from that surface onto the object. Each clip is downloaded
// off the frame's thread; until it has arrived the object shows nothing.
#pragma once

#include <memory>

#include "docmodel/ZVQRBindCallback.h"
#include "platform/net/moniker.h"
#include "player/ZVDPlayMObject.h"

namespace zvmedia {
class MultiMediaStream;
}

class CZVDMovie;

class CZVDPlayMMovie : public CZVDPlayMObject, public CZVQRDownloadOwner {
public:
    CZVDPlayMMovie();
    ~CZVDPlayMMovie() override;

    BOOL Init(CZVOCXPlayerCtrl* control) override;
    int Stop() override;
    int Resume() override;
    int TogglePause() override;
    int Halt() override;
    BOOL ExecuteMethod(CString name, void** args) override;
    DWORD Tick(DWORD objectTime) override;
    void ReleaseMedia() override;
    void ObjEnter() override;
    void ObjExit() override;
    int Draw(DWORD objectTime, DWORD frameFlags) override;

    BOOL OpenDefault();
    HRESULT OpenStream(const CString& path);
    HRESULT OpenMovie(zvmedia::MultiMediaStream* stream, const CString& path);
    HRESULT CreateVideoSample();
    HRESULT CreateOffscreenSurface();
    // n is 1-based.
    void PlayAt(int n);
    void StopStream();
    void ReleaseStream();
    void RequestFrame();

    // The end of a clip's download (value: the request it answers).
    void OnMovieLoaded(BOOL bSuccess, IStream* pStream, DWORD dwValue);

    CZVDMovie* GetMovieData() const;

    int m_nLoopsLeft;
    HANDLE m_hFrameEvent;
    BOOL m_bFramePending;
    int m_nPlayState;  // 0 playing, 1 paused, 2 stopped
    HWND m_hMsgWnd;
    LONG m_nVideoWidth;
    LONG m_nVideoHeight;
    LONGLONG m_llDuration;
    LONGLONG m_llRangeStart;
    LONGLONG m_llRangeStop;
    HBITMAP m_hSurface;    // the off-screen surface: a 32-bit section, top row first
    void* m_pSurfaceBits;
    HDC m_hSurfaceDC;
    HGDIOBJ m_hSurfaceOld;
    zvmedia::MultiMediaStream* m_pMMStream;
    BOOL m_bSample;  // the video stream delivers into the surface
    BOOL m_bSurfaceFilled;  // the surface holds a frame of the open clip (a new one is blank)
    BOOL m_bPlayOn;
    BOOL m_bEndThenExit;
    int m_nRangeClip;
    int m_nCurrent;
    HANDLE m_hSwitchEvent;
    CStringArray m_paths;
    IMoniker* m_pMoniker;  // binds to the arrived bytes of the clip m_strArrived
    CString m_strArrived;
    // The clip on its way (-1: none), whether it is a switch of PlayAt (else the default
    // clip of Init), the request's number and the download's moniker, held while it waits.
    int m_nLoading;
    BOOL m_bSwitching;
    DWORD m_dwLoadSerial;
    IMoniker* m_pDownload;
    BOOL m_bInInit;  // the default clip's failure is Init's answer, not the page's to act on

private:
    void Rewind();
    void FitToVideo();
    void EndOfClip();
    // ObjEnter's part for the open stream: rewound and running.
    void RunFromStart();
    void LoadClip(int i, BOOL switching);
    // Init's and PlayAt's steps that follow the opening, once the clip has arrived.
    void FinishDefault();
    void FinishSwitch(int i);
    // Lets go of the bytes of a clip that did not open.
    void ForgetArrived();
};

// The movie's model as owner of its clips' downloads.
template <>
inline void CZVQRBindCallback<CZVDPlayMMovie>::NotifyOwner(BOOL bSuccess, IStream* pStream)
{
    m_pOwner->OnMovieLoaded(bSuccess, pStream, m_dwValue);
}
