// CZVDPlayMButton: the play model of a push button. It paints the button face, picture,
// caption and a raised or sunken frame, shows one pressed frame per press, and changes
// its caption and caption colour for scripts.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "docmodel/ZVQRBindCallback.h"
#include "platform/picture/plbmp.h"
#include "player/ZVDPlayMObject.h"

class CZVDButton;

// Face states.
enum : UINT {
    ZVD_BUTTON_FACE_NEW = 1,
    ZVD_BUTTON_FACE_PRESSED = 2,
    ZVD_BUTTON_FACE_RAISED = 3,
};

class CZVDPlayMButton : public CZVDPlayMObject, public CZVQRDownloadOwner {
public:
    CZVDPlayMButton();
    ~CZVDPlayMButton() override;

    BOOL Init(CZVOCXPlayerCtrl* control) override;
    // "SetText" and "SetTextColor" after the common actions, names compared exactly.
    BOOL ExecuteMethod(CString name, void** args) override;
    // "Text" after the common properties: a malloc'd copy of the caption.
    BOOL GetProperty(CString name, double** out) override;
    BOOL OnMouse(int kind, POINT* point) override;
    // Hidden while the face picture downloads: the button is not on the page yet.
    DWORD GetDrawFlags() override;
    void ObjEnter() override;
    // PaintFace; 2.
    int Draw(DWORD objectTime, DWORD frameFlags) override;

    // The whole button into the back buffer at the current rectangle; FALSE when the
    // drawing library failed and nothing was drawn.
    BOOL PaintFace();
    // For a page that shows or may show next: when it has a button and no button's font
    // was made ready in this process, work that makes ready the font a button draws its
    // caption with unless told otherwise (see CZVOCXPlayerCtrl::QueueSpareWork).
    static std::function<bool(const std::function<bool()>&)> FontAheadFor(const std::string& page);
    // The caption centred on one line within the Location's size.
    void DrawCaption(HDC dc);
    // The end of the face picture's download (value is the one StartDownload was given).
    void OnFacePictureLoaded(BOOL bSuccess, IStream* pStream, DWORD dwValue);

    CZVDButton* GetButtonData() const;

    UINT m_nFaceState;
    PLDIBSection* m_pFacePicture;  // null without a picture
    // The face last painted, of the part of the button on the screen, and what it was painted
    // from: it is painted again only when any of that changes. All buttons together keep
    // faces of at most 16 MiB; the others are painted every frame.
    struct FaceKey {
        RECT part = {0, 0, 0, 0};  // in button coordinates
        LONG width = 0, height = 0, boxWidth = 0, boxHeight = 0;
        bool pressed = false;
        CString text;
        DWORD textColor = 0;
        LOGFONT font = {};
        const PLDIBSection* picture = nullptr;
        COLORREF face = 0, highlight = 0, shadow = 0;
        bool operator==(const FaceKey& o) const;
    };
    FaceKey m_faceKey;
    HBITMAP m_hFace;
    size_t m_nFaceBytes;  // of the face kept, counted against all buttons' budget
    void DropFace();
    IMoniker* m_pMoniker;          // the face picture's download
    CString m_strPicturePath;      // the resolved material path, naming the decoded stream
};

// The button's model as owner of its face picture's download.
template <>
inline void CZVQRBindCallback<CZVDPlayMButton>::NotifyOwner(BOOL bSuccess, IStream* pStream)
{
    m_pOwner->OnFacePictureLoaded(bSuccess, pStream, m_dwValue);
}
