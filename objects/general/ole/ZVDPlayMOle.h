// CZVDPlayMOle: the play model of an OLE object. It downloads the client item's archive,
// loads the item and draws its picture stretched to the object's rectangle grown by one
// pixel on every side.
#pragma once

#include <memory>

#include "docmodel/ZVQRBindCallback.h"
#include "objects/general/ole/ZVDOleItem.h"
#include "player/ZVDPlayMObject.h"

class CZVDPlayMOle : public CZVDPlayMObject, public CZVQRDownloadOwner {
public:
    CZVDPlayMOle();
    ~CZVDPlayMOle() override;

    BOOL Init(CZVOCXPlayerCtrl* control) override;
    DWORD GetDrawFlags() override;
    int Draw(DWORD objectTime, DWORD frameFlags) override;

    // The end of the archive's download (value is the one StartDownload was given).
    void OnItemLoaded(BOOL bSuccess, IStream* pStream, DWORD dwValue);

    IMoniker* m_pMoniker;
    // Null until an item has been read; one without a picture draws nothing.
    std::unique_ptr<CZVDOleItem> m_pItem;
};

// The OLE object's model as owner of its archive's download.
template <>
inline void CZVQRBindCallback<CZVDPlayMOle>::NotifyOwner(BOOL bSuccess, IStream* pStream)
{
    m_pOwner->OnItemLoaded(bSuccess, pStream, m_dwValue);
}
