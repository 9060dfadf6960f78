// CZVDPlayMAnimate: the play model of an animated picture. The first material is
// downloaded and handed to the animation decoder its content calls for; the decoder's
// frame is stretched onto the object each frame and advanced when its delay has passed.
#pragma once

#include "docmodel/ZVQRBindCallback.h"
#include "objects/general/animpic/PLAnimBmp.h"
#include "player/ZVDPlayMObject.h"

class CZVDAnimate;

class CZVDPlayMAnimate : public CZVDPlayMObject, public CZVQRDownloadOwner {
public:
    CZVDPlayMAnimate();
    ~CZVDPlayMAnimate() override;

    BOOL Init(CZVOCXPlayerCtrl* control) override;
    BOOL ExecuteMethod(CString name, void** args) override;
    DWORD Tick(DWORD objectTime) override;
    BOOL NeedsRepaint(int kind) override;
    // With the key colour it shows what lies beneath, so it draws in the second pass.
    DWORD GetDrawFlags() override;
    int Draw(DWORD objectTime, DWORD frameFlags) override;

    // The end of the material's download.
    void OnAnimLoaded(BOOL bSuccess, IStream* pStream, DWORD dwValue);

    CZVDAnimate* GetAnimateData() const;

    PLAnimBmp* m_pAnim;    // owned; null until the download completes
    IMoniker* m_pMoniker;  // of the material's download
    DWORD m_dwFrameStamp;  // object time of the last decoder advance
    CString m_strPath;     // the resolved material path, the decoder's name for its data
};

template <>
inline void CZVQRBindCallback<CZVDPlayMAnimate>::NotifyOwner(BOOL bSuccess, IStream* pStream)
{
    m_pOwner->OnAnimLoaded(bSuccess, pStream, m_dwValue);
}
