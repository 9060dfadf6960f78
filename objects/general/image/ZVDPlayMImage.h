// CZVDPlayMImage: the play model of a picture object. It downloads and decodes the
// picture, draws it stretched or at natural size with its key colour, and runs its enter
// and exit transitions through the transition engine.
#pragma once

#include <memory>

#include "docmodel/ZVQRBindCallback.h"
#include "platform/picture/plbmp.h"
#include "player/Transition.h"
#include "player/ZVDPlayMObject.h"

class CZVDImage;

class CZVDPlayMImage : public CZVDPlayMObject, public CZVQRDownloadOwner {
public:
    CZVDPlayMImage();
    ~CZVDPlayMImage() override;

    BOOL Init(CZVOCXPlayerCtrl* control) override;
    BOOL HitTest(int x, int y) override;
    DWORD GetDrawFlags() override;
    HRGN GetClipRegion(int unused) override;
    DWORD Tick(DWORD objectTime) override;
    void ReleaseMedia() override;
    void ObjEnter() override;
    void ObjExit() override;
    // enter: 1 for the enter transition, 0 for the exit transition.
    void DrawTransition(DWORD enter, DWORD unused) override;
    int Draw(DWORD objectTime, DWORD frameFlags) override;

    // The end of the picture's download (value is the one StartDownload was given).
    void OnPictureLoaded(BOOL bSuccess, IStream* pStream, DWORD dwValue);

    CZVDImage* GetImageData() const;

    // The decoded picture, shared with the work's other objects that show the same
    // material; null until a download succeeds.
    std::shared_ptr<PLDIBSection> m_pImage;
    PLDIBSection* m_pStretched;  // the picture at Location size, for transitions
    tagTransitionInfo m_transition;
    PLDIBSection m_background;   // what lies under the object, refreshed each step
    IMoniker* m_pMoniker;
    DWORD m_dwEnterDuration;     // ms
    int m_nEnterKind;
    int m_nEnterSubType;
    DWORD m_dwExitDuration;
    int m_nExitKind;
    int m_nExitSubType;
    CString m_strPath;           // the resolved material path, naming the decoded stream

private:
    // Fills the transition context for a transition starting now.
    void StartTransition(DWORD duration, int kind, int subType, DWORD key);
    // Replaces the picture with the stream's; FALSE, with no picture, when it is not one.
    BOOL DecodePicture(IStream* pStream);
    void MakeStretchedCopy();
    // Starts the transition when the effect is on, else zeroes its fields; TRUE when started.
    BOOL BeginEffect(BOOL on, DWORD& duration, int& kind, int& subType, DWORD key);
    // Ends the exit transition: invisible, gone, event 5.
    void EndExit();
};

// The picture's model as owner of its material's download.
template <>
inline void CZVQRBindCallback<CZVDPlayMImage>::NotifyOwner(BOOL bSuccess, IStream* pStream)
{
    m_pOwner->OnPictureLoaded(bSuccess, pStream, m_dwValue);
}
