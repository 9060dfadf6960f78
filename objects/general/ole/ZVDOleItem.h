// CZVDOleItem: the client item of an OLE object as the player keeps it. No OLE server
// runs here, so the item is read from its archive (the object's class header, then the
// client item's data with its storage, a compound file) and draws the presentation the
// storage caches ("\002OlePres..." streams: a metafile, an enhanced metafile or a
// device-independent bitmap).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/gdi/gdiobj.h"
#include "platform/win/types.h"

class CZVDOleObj;
class PLDIBSection;
struct IStorage;
namespace metafile {
class Metafile;
}

class CZVDOleItem {
public:
    // The run-time class the archive names, and its schema (versionable).
    static const char kClassName[];
    static constexpr WORD kSchema = 0x0103;
    // Clipboard formats of the presentations drawn.
    static constexpr DWORD kMetafilePict = 3;
    static constexpr DWORD kDib = 8;
    static constexpr DWORD kEnhMetafile = 14;

    CZVDOleItem();
    ~CZVDOleItem();

    // One item read from the archive's bytes; null when they hold no object of this class.
    // An item whose storage or presentation cannot be read draws nothing.
    static std::unique_ptr<CZVDOleItem> Load(const uint8_t* data, size_t size);

    bool HasPicture() const { return m_pMetafile || m_pPicture; }
    // The item's picture stretched onto the rectangle: the presentation where the object's
    // Location lies in it, framed one pixel outside by a dotted line for a linked item, a
    // solid one otherwise; false when there is no presentation.
    bool Draw(HDC dc, const RECT& rc) const;

    CZVDOleObj* m_pOleObj;  // not owned; set once loaded
    DWORD m_dwFormat;       // clipboard format of the presentation drawn, 0 without one
    bool m_bLinked;         // the storage describes a linked object
    std::unique_ptr<metafile::Metafile> m_pMetafile;
    std::unique_ptr<PLDIBSection> m_pPicture;

private:
    void ReadPresentation(IStorage* storage);
    void ReadObjectFlags(IStorage* storage);
    bool DrawPresentation(HDC dc, const RECT& rc) const;
    bool UsePresentation(DWORD format, const uint8_t* data, size_t size);
};
