// CZVDPlayMLabel: the play model of a label. The text is recorded once and replayed each
// frame; the relief and picture-fill modes draw along the text's outline; the label's own
// zoom and slide effects move or scale the text step by step on the object clock. A text a
// script sets is kept up to 64 KiB, more than a label can show.
#pragma once

#include <memory>

#include "docmodel/ZVQRBindCallback.h"
#include "objects/general/label/TextPicture.h"
#include "platform/picture/plbmp.h"
#include "player/ZVDPlayMObject.h"

class CZVDLabel;

class CZVDPlayMLabel : public CZVDPlayMObject, public CZVQRDownloadOwner {
public:
    CZVDPlayMLabel();
    ~CZVDPlayMLabel() override;

    BOOL Init(CZVOCXPlayerCtrl* control) override;
    BOOL ExecuteMethod(CString name, void** args) override;
    BOOL GetProperty(CString name, double** out) override;
    BOOL HitTest(int x, int y) override;
    DWORD GetDrawFlags() override;
    HRGN GetClipRegion(int unused) override;
    DWORD Tick(DWORD objectTime) override;
    void ObjEnter() override;
    void ObjExit() override;
    // One effect step: elapsed ms since the effect began; entering 1, leaving 0.
    void DrawTransition(DWORD elapsed, DWORD entering) override;
    int Draw(DWORD objectTime, DWORD frameFlags) override;

    // Records the text anew; with updateTextBox the measured size becomes the text box.
    void BuildTextPicture(BOOL updateTextBox);
    // The text picture rebuilt after a change of colour, marked for redrawing.
    void RefreshTextPicture();
    // The end of the fill picture's download (value is the one StartDownload was given).
    void OnFillPictureLoaded(BOOL bSuccess, IStream* pStream, DWORD dwValue);

    CZVDLabel* GetLabelData() const;

    RECT m_rcSource;  // measured text box of the current step, (0, 0, width, height)
    // Left, top: where the text is drawn from the current position; right, bottom: far
    // edges of the visible box.
    RECT m_rcOffset;
    RECT m_rcStep;  // text box measured at the current effect step
    LOGFONT m_workFont;  // the data font, scaled by the zoom effect
    PLDIBSection* m_pFillPicture;  // tiled by the picture-fill mode
    DWORD m_dwEnterDuration;  // ms
    UINT m_nEnterMainType;
    UINT m_nEnterSubType;
    DWORD m_dwExitDuration;
    UINT m_nExitMainType;
    UINT m_nExitSubType;
    IMoniker* m_pMoniker;  // held while the fill picture downloads
    HRGN m_hOutlineRgn;    // text outline of the relief and fill modes, from GetClipRegion
    RECT m_rcText;         // the text's size when first recorded
    std::unique_ptr<CTextPicture> m_pTextPicture;
    COnDemandString m_strFillPath;  // the fill picture's resolved path, naming its stream

private:
    // The Location at the current position.
    RECT CurrentBox() const;
    // The DrawText format of measuring: single line kept, nothing drawn.
    UINT MeasureFormat() const;
    // Whether an enter or exit effect of the label's own runs.
    bool Effect() const;
    // Where the text picture is drawn: at the drawing offset, the step box's size, or the
    // Location's when opaque outside the effects.
    RECT DrawnBox() const;
    void ZoomStep(UINT subType, bool entering);
    void SlideStep(UINT subType, float p);
    void DrawRelief(HDC dc, HRGN within);
    void TileFillPicture(HDC dc, const RECT& box);
};

// The label's model as owner of its fill picture's download.
template <>
inline void CZVQRBindCallback<CZVDPlayMLabel>::NotifyOwner(BOOL bSuccess, IStream* pStream)
{
    m_pOwner->OnFillPictureLoaded(bSuccess, pStream, m_dwValue);
}
