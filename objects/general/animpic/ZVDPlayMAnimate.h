// CZVDPlayMAnimate: the play model of an animated picture. The first material is
// downloaded and handed to the animation decoder its content calls for; the decoder's
// frame is stretched onto the object each frame and advanced when its delay has passed.
// A GIF or FLI/FLC is opened and its frames decoded off the frame's thread, one frame ahead
// of the one shown: the frame's thread only takes a frame that is ready, and until the
// first is the object shows nothing (it is loading). An MNG, which libmng times by the
// clock as it decodes, is decoded on the frame's thread when its frame is due.
#pragma once

#include <memory>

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
    // What is drawn: the frame ready to show (null while loading, or without an animation).
    PLBmp* ShownFrame() const;

    struct Ahead;  // the decoding off the frame's thread, shared with its jobs

    PLAnimBmp* m_pAnim;    // null until the material is opened; owned unless m_ahead has it
    IMoniker* m_pMoniker;  // of the material's download
    DWORD m_dwFrameStamp;  // object time of the last decoder advance
    CString m_strPath;     // the resolved material path, the decoder's name for its data
    std::shared_ptr<Ahead> m_ahead;  // while a GIF or FLI/FLC decodes off the frame's thread
    IStream* m_pMaterial;  // the material decoded off the frame's thread, kept as the decoder's source is

private:
    // Shows the frame decoded ahead and starts decoding the one after it.
    void ShowReadyFrame();
    void DropAnimation();
};

template <>
inline void CZVQRBindCallback<CZVDPlayMAnimate>::NotifyOwner(BOOL bSuccess, IStream* pStream)
{
    m_pOwner->OnAnimLoaded(bSuccess, pStream, m_dwValue);
}
