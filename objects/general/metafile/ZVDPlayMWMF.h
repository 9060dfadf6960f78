// CZVDPlayMWMF: the play model of a metafile object. It downloads the metafile and draws
// it stretched to the object's rectangle, turned about the rectangle's centre by the
// model's angle, which the "Rotate" action sets.
#pragma once

#include <memory>

#include "docmodel/ZVQRBindCallback.h"
#include "platform/metafile/metafile.h"
#include "player/ZVDPlayMObject.h"

class CZVDMetaFile;

class CZVDPlayMWMF : public CZVDPlayMObject, public CZVQRDownloadOwner {
public:
    CZVDPlayMWMF();
    ~CZVDPlayMWMF() override;

    BOOL Init(CZVOCXPlayerCtrl* control) override;
    BOOL ExecuteMethod(CString name, void** args) override;
    // A metafile paints only its own records (or nothing, before it arrives or when it
    // cannot be read), so it draws over what lies beneath, in the second pass.
    DWORD GetDrawFlags() override;
    int Draw(DWORD objectTime, DWORD frameFlags) override;
    // Draws the metafile into the back buffer; both arguments are ignored.
    virtual void DrawMetafile(int unused1, int unused2);

    // The end of the metafile's download (value is the one StartDownload was given).
    void OnMetafileLoaded(BOOL bSuccess, IStream* pStream, DWORD dwValue);

    IMoniker* m_pMoniker;
    // Null until the download completes, and after it when the stream was no metafile:
    // the object then enters but draws nothing.
    std::unique_ptr<metafile::Metafile> m_pMetafile;
};

// The metafile's model as owner of its material's download.
template <>
inline void CZVQRBindCallback<CZVDPlayMWMF>::NotifyOwner(BOOL bSuccess, IStream* pStream)
{
    m_pOwner->OnMetafileLoaded(bSuccess, pStream, m_dwValue);
}
