// CZVDPlayMRTFEdit: the play model of a rich-text box. It downloads one of its text
// materials into a windowless text host and draws it scrolled: by itself over a set time,
// by a linked scroll bar, or by the keys the page passes to it.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "docmodel/ZVQRBindCallback.h"
#include "objects/general/texthost/TxtWinHost.h"
#include "platform/mfc/CArray.h"
#include "player/ZVDPlayMObject.h"

class CZVDRTFEdit;

class CZVDPlayMRTFEdit : public CZVDPlayMObject, public CZVQRDownloadOwner {
public:
    CZVDPlayMRTFEdit();
    ~CZVDPlayMRTFEdit() override;

    // The text-host record when the box is editable and the point (page coordinates)
    // lies in its text rectangle.
    tagTextHostInfo* GetTextHost(POINT* point) override;
    // The host over the Location and the material paths; 0 when the base fails, no host
    // can be made or there is no material.
    BOOL Init(CZVOCXPlayerCtrl* control) override;
    // "ShowAt" and the "TextScroll..." actions after the common ones, names without case.
    BOOL ExecuteMethod(CString name, void** args) override;
    // Page Up, Page Down, Up and Down scroll the text; 1 for those keys.
    BOOL OnKey(int key) override;
    void UpdateScrollBar() override;
    // The object of that name becomes the linked bar when it is a scroll bar.
    BOOL AttachScrollBar(const CString& name);
    BOOL AttachScrollBar(CZVDPlayMObject* scrollBar) override;
    void LinkScrollBar(CZVDPlayMObject* scrollBar) override;
    // The bar moved: the text follows its position.
    BOOL OnScroll(int code, int pos) override;
    DWORD GetDrawFlags() override;
    DWORD Tick(DWORD objectTime) override;
    // Loads the default text and starts scrolling as the data says.
    void ObjEnter() override;
    // The text scrolled by the scroll point, within the rectangle; 2.
    int Draw(DWORD objectTime, DWORD frameFlags) override;

    // Starts downloading the material at index; 1 when started.
    BOOL LoadTextMaterial(int index);
    // The scroll state from the text's height and the data's scroll settings.
    void SetupScrolling();
    void StreamTextIn(const BYTE* data, LONG size, DWORD format);
    // The end of a text's download; value is the material's index.
    void OnTextLoaded(BOOL bSuccess, IStream* pStream, DWORD dwValue);
    // A downloaded text's bytes, without a trailer that gives their length, and its stream
    // format (SF_RTF or SF_TEXT); 0 when the download failed or the stream cannot be read.
    static BOOL ReadTextMaterial(BOOL bSuccess, IStream* pStream, std::vector<BYTE>& block, DWORD& format);
    // Work for the control's frame thread while the page before plays (see
    // CZVOCXPlayerCtrl::AheadWork): the default text of each rich-text box of the page
    // (its XML text) read from the work's material library and its glyphs made ready, so
    // that the box's first frames find them. Texts elsewhere (files, sites) are left to
    // the box. None when the page has no rich-text box.
    static std::function<bool(const std::function<bool()>&)> WarmAheadFor(const std::string& page,
                                                                           CZVOCXPlayerCtrl* control);
    // Text-services notifications: only size requests, which grow the text rectangle.
    void OnTextNotify(DWORD dwCode, void* pData);

    CZVDRTFEdit* GetRTFData() const;

    // Members in the order of the model's description.
    CStringArray m_materialPaths;
    tagTextHostInfo m_textHost;
    POINT m_ptScroll;  // x always 0; y in pixels
    BOOL m_bScrolling;
    int m_nCurrentText;
    IMoniker* m_pMoniker;
    DWORD m_dwScrollElapsed;  // grows while scrolling; never reset

private:
    LRESULT Forward(UINT message, WPARAM wParam, LPARAM lParam);
    // The scroll y held to the scroll range (never above the top of the text).
    void ScrollTo(long long y);
};

// The rich-text box as owner of its texts' downloads.
template <>
inline void CZVQRBindCallback<CZVDPlayMRTFEdit>::NotifyOwner(BOOL bSuccess, IStream* pStream)
{
    m_pOwner->OnTextLoaded(bSuccess, pStream, m_dwValue);
}
