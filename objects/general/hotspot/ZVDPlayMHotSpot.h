// The play models of hot areas: invisible, or showing one picture for each pointer state
// (normal, pointer over it, button pressed on it), fetched on first need. The polygonal
// one hits and draws only inside its polygon.
#pragma once

#include "docmodel/ZVQRBindCallback.h"
#include "platform/gdi/region.h"
#include "platform/picture/plbmp.h"
#include "player/ZVDPlayMObject.h"

class CZVDPolyHotspot;

// Pointer states.
enum {
    ZVD_HOTSPOT_NORMAL = 1,
    ZVD_HOTSPOT_PRESSED = 2,
    ZVD_HOTSPOT_HOVER = 4,
};

// Download values: which picture slot a completed download fills.
enum : DWORD {
    ZVD_HOTSPOT_LOAD_NORMAL = 0,
    ZVD_HOTSPOT_LOAD_PRESSED = 1,
    ZVD_HOTSPOT_LOAD_HOVER = 2,
};

// What both hot areas share: the pointer state, the three pictures with their paths and
// downloads, and the drawing of the state's picture.
class CZVDPlayMHotSpot : public CZVDPlayMObject, public CZVQRDownloadOwner {
public:
    ~CZVDPlayMHotSpot() override;

    BOOL Init(CZVOCXPlayerCtrl* control) override;
    BOOL OnMouse(int kind, POINT* point) override;
    DWORD Tick(DWORD objectTime) override;

    // The end of a picture's download; value is one of ZVD_HOTSPOT_LOAD_*.
    void OnPictureLoaded(BOOL bSuccess, IStream* pStream, DWORD dwValue);

    int m_nPointerState;
    PLDIBSection* m_pHover;
    PLDIBSection* m_pNormal;
    PLDIBSection* m_pPressed;
    CString m_strNormalPath;
    CString m_strHoverPath;
    CString m_strPressedPath;
    IMoniker* m_pMoniker;  // of the latest download
    // A download of that value under way: a second pointer event does not start another.
    BOOL m_bLoading[3];

protected:
    CZVDPlayMHotSpot();

    // The three paths from the materials, then the normal picture's download; 1.
    BOOL LoadPictures();
    // The picture of the pointer state stretched onto dst within the back buffer's clip.
    void DrawPicture(const RECT& dst);

private:
    void StartPictureDownload(DWORD value);
    // Moves to the pointer state, asking for a redraw when the area then looks different.
    void SetPointerState(int state);
    // Whether the slot's state has a picture to show.
    bool Shows(DWORD value);
    PLDIBSection*& Slot(DWORD value);
    const CString& SlotPath(DWORD value) const;
    // The picture slot of the pointer state.
    DWORD StateSlot() const;
};

class CZVDPlayMRectHotSpot : public CZVDPlayMHotSpot {
public:
    CZVDPlayMRectHotSpot();
    ~CZVDPlayMRectHotSpot() override;

    // DrawAt at the current rectangle; 2.
    int Draw(DWORD objectTime, DWORD frameFlags) override;
    // The state's picture at Location's size with its top-left at (x, y), the current
    // rectangle's when either is -1; 0 when the object is not visible.
    virtual int DrawAt(int x, int y);
};

class CZVDPlayMPolyHotSpot : public CZVDPlayMHotSpot {
public:
    CZVDPlayMPolyHotSpot();
    ~CZVDPlayMPolyHotSpot() override;

    // Fails for fewer than 3 corners.
    BOOL Init(CZVOCXPlayerCtrl* control) override;
    // The polygon within Location, following the object when it moves.
    HRGN GetClipRegion(int unused) override;
    // -1 for fewer than 3 corners, else 2.
    int Draw(DWORD objectTime, DWORD frameFlags) override;

    CZVDPolyHotspot* GetPolyData() const;

private:
    // The polygon within Location, made once: each frame asks for it moved.
    HRGN m_hPolygon;
};

// The hot area as owner of its pictures' downloads.
template <>
inline void CZVQRBindCallback<CZVDPlayMHotSpot>::NotifyOwner(BOOL bSuccess, IStream* pStream)
{
    m_pOwner->OnPictureLoaded(bSuccess, pStream, m_dwValue);
}
