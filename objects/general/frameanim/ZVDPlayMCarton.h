// CZVDPlayMCarton: the play model of a frame animation. Each frame is downloaded and
// decoded the first time the animation needs it; the frames then advance on the object
// clock while the object is shown, under the control of scripts.
#pragma once

#include "docmodel/ZVQRBindCallback.h"
#include "platform/picture/plbmp.h"
#include "player/ZVDPlayMObject.h"

class CZVDCarton;

// One frame.
struct tagFrameBuff {
    int loaded;           // 1 once decoded
    PLDIBSection* pBmp;   // owned; null until decoded
    BOOL requested;       // a download of it is under way
};

// Play states.
enum {
    ZVD_CARTON_STOPPED = 0,
    ZVD_CARTON_PLAYING = 1,
    ZVD_CARTON_PAUSED = 2,
};

class CZVDPlayMCarton : public CZVDPlayMObject, public CZVQRDownloadOwner {
public:
    CZVDPlayMCarton();
    ~CZVDPlayMCarton() override;

    BOOL Init(CZVOCXPlayerCtrl* control) override;
    int Reset() override;
    BOOL ExecuteMethod(CString name, void** args) override;
    BOOL GetProperty(CString name, double** out) override;
    DWORD GetDrawFlags() override;
    DWORD Tick(DWORD objectTime) override;
    void ReleaseMedia() override;
    void ObjExit() override;
    int Draw(DWORD objectTime, DWORD frameFlags) override;

    // The end of frame number dwValue's download.
    void OnFrameLoaded(BOOL bSuccess, IStream* pStream, DWORD dwValue);

    CZVDCarton* GetCartonData() const;

    IMoniker* m_pMoniker;  // of the latest frame download
    CArray<tagFrameBuff, tagFrameBuff&> m_frames;
    int m_nCurFrame;
    DWORD m_dwFrameStamp;  // object time of the last frame switch
    DWORD m_dwFrameDelay;  // ms
    int m_nPlayState;
    DWORD m_dwLoopsDone;
    int m_nDirection;      // 1 forward, 0 backward
    DWORD m_dwFrameCount;
    int m_nAwaitedFrame;   // shown once it arrives; -1 none
    CStringArray m_paths;
    // The frame stamp holds a time: a stamp that happens to be 0 must not restart the run.
    BOOL m_bFrameStamped;

private:
    // Asks for frame i (it becomes the awaited one); 1 when a download is under way or done.
    BOOL LoadFrame(int i);
    // Shows frame index (out of range: the first) when it is there, else asks for it.
    void SelectFrame(int index, BOOL play);
};

// The animation's model as owner of its frames' downloads.
template <>
inline void CZVQRBindCallback<CZVDPlayMCarton>::NotifyOwner(BOOL bSuccess, IStream* pStream)
{
    m_pOwner->OnFrameLoaded(bSuccess, pStream, m_dwValue);
}
