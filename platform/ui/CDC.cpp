/*
 * Wraps GDI handles and device contexts in objects and forwards drawing to the GDI calls. Attach
 * gives an object a handle to own, Detach takes it away, and the destructor of CDC deletes what is
 * still held. FromHandle goes the other way, from a bare handle to an object, using per-thread
 * maps; the wrappers it makes own nothing and last until DeleteTempMap. The window contexts detach
 * their handle as they give it back, so that the base destructor finds nothing to delete.
 */
#include "platform/ui/CDC.h"

#include <cstdio>
#include <map>
#include <memory>

#include "platform/gdi/syscolor.h"
#include "platform/ui/CWnd.h"
#include "platform/ui/icon.h"

IMPLEMENT_DYNCREATE(CGdiObject, CObject)
IMPLEMENT_DYNCREATE(CDC, CObject)

namespace {

// Temporary wrappers of handles that no object owns, per thread.
thread_local std::map<HGDIOBJ, std::unique_ptr<CGdiObject>> t_tempObjects;
thread_local std::map<HDC, std::unique_ptr<CDC>> t_tempDCs;
// Objects that own their handle, so that FromHandle finds them.
thread_local std::map<HGDIOBJ, CGdiObject*> t_permanentObjects;

// The wrapper of the object's kind, so that casts to CPen, CBrush... name what they hold.
std::unique_ptr<CGdiObject> MakeTemp(HGDIOBJ handle)
{
    std::unique_ptr<CGdiObject> object;
    switch (::GetObjectType(handle)) {
    case OBJ_PEN: object = std::make_unique<CPen>(); break;
    case OBJ_BRUSH: object = std::make_unique<CBrush>(); break;
    case OBJ_FONT: object = std::make_unique<CFont>(); break;
    case OBJ_BITMAP: object = std::make_unique<CBitmap>(); break;
    case OBJ_REGION: object = std::make_unique<CRgn>(); break;
    default: object = std::make_unique<CGdiObject>(); break;
    }
    // Set directly and not through Attach, which would enter the wrapper among the permanent
    // objects as an owner.
    object->m_hObject = handle;
    return object;
}

}  // namespace

// An owning object is preferred, so callers get back the very CPen or CBrush they made. Otherwise
// one wrapper per handle is made and reused until DeleteTempMap.
CGdiObject* CGdiObject::FromHandle(HGDIOBJ hObject)
{
    if (!hObject) return nullptr;
    auto permanent = t_permanentObjects.find(hObject);
    if (permanent != t_permanentObjects.end()) return permanent->second;
    auto& temp = t_tempObjects[hObject];
    if (!temp) temp = MakeTemp(hObject);
    return temp.get();
}

void CGdiObject::DeleteTempMap()
{
    // Temporary objects never delete what they name.
    for (auto& entry : t_tempObjects) entry.second->m_hObject = nullptr;
    t_tempObjects.clear();
}

// Refuses a null handle, so a failed creation comes out as FALSE, and refuses to replace a handle
// already held.
BOOL CGdiObject::Attach(HGDIOBJ hObject)
{
    if (!hObject || m_hObject) return FALSE;
    m_hObject = hObject;
    t_permanentObjects[hObject] = this;
    return TRUE;
}

HGDIOBJ CGdiObject::Detach()
{
    HGDIOBJ handle = m_hObject;
    if (handle) {
        auto it = t_permanentObjects.find(handle);
        // Another object may have attached the same handle since; its entry must stay.
        if (it != t_permanentObjects.end() && it->second == this) t_permanentObjects.erase(it);
    }
    m_hObject = nullptr;
    return handle;
}

// Detaches before deleting, so the permanent map no longer names this object if the system hands
// out the same handle value again.
BOOL CGdiObject::DeleteObject()
{
    if (!m_hObject) return FALSE;
    return ::DeleteObject(Detach());
}

BOOL CBrush::CreateSysColorBrush(int nIndex) { return Attach(::CreateSolidBrush(::GetSysColor(nIndex))); }

BOOL CFont::CreatePointFont(int nPointSize, LPCSTR lpszFaceName, CDC*)
{
    LOGFONT log{};
    // The size is in tenths of a point at 96 dots per inch: 120 (12 points) gives 120 * 96 / 720 =
    // 16, stored as -16. The minus sign asks for character height rather than cell height.
    log.lfHeight = -MulDiv(nPointSize, 96, 720);
    log.lfWeight = FW_NORMAL;
    log.lfCharSet = DEFAULT_CHARSET;
    if (lpszFaceName) std::snprintf(log.lfFaceName, sizeof log.lfFaceName, "%s", lpszFaceName);
    return CreateFontIndirect(&log);
}

BOOL CBitmap::CreateCompatibleBitmap(CDC* pDC, int nWidth, int nHeight)
{
    return Attach(::CreateCompatibleBitmap(pDC ? pDC->m_hDC : nullptr, nWidth, nHeight));
}

// CDC ------------------------------------------------------------------------------------

CDC::~CDC()
{
    // A virtual call in a destructor reaches CDC's own version, so an override of DeleteDC does
    // not run here.
    if (m_hDC) DeleteDC();
}

CDC* CDC::FromHandle(HDC hDC)
{
    if (!hDC) return nullptr;
    auto& temp = t_tempDCs[hDC];
    if (!temp) {
        temp = std::make_unique<CDC>();
        temp->m_hDC = temp->m_hAttribDC = hDC;
    }
    return temp.get();
}

void CDC::DeleteTempMap()
{
    // The handles are cleared first because the destructor would otherwise delete contexts that
    // these wrappers do not own.
    for (auto& entry : t_tempDCs) entry.second->m_hDC = entry.second->m_hAttribDC = nullptr;
    t_tempDCs.clear();
}

BOOL CDC::Attach(HDC hDC)
{
    if (!hDC || m_hDC) return FALSE;
    m_hDC = m_hAttribDC = hDC;
    return TRUE;
}

HDC CDC::Detach()
{
    HDC hdc = m_hDC;
    m_hDC = m_hAttribDC = nullptr;
    return hdc;
}

BOOL CDC::DeleteDC()
{
    if (!m_hDC) return FALSE;
    return ::DeleteDC(Detach());
}

BOOL CDC::CreateCompatibleDC(CDC* pDC) { return Attach(::CreateCompatibleDC(pDC ? pDC->m_hDC : nullptr)); }

CGdiObject* CDC::SelectStockObject(int nIndex)
{
    return CGdiObject::FromHandle(::SelectObject(m_hDC, ::GetStockObject(nIndex)));
}

CPen* CDC::SelectObject(CPen* pPen)
{
    return static_cast<CPen*>(CGdiObject::FromHandle(::SelectObject(m_hDC, pPen ? pPen->m_hObject : nullptr)));
}

CBrush* CDC::SelectObject(CBrush* pBrush)
{
    return static_cast<CBrush*>(CGdiObject::FromHandle(::SelectObject(m_hDC, pBrush ? pBrush->m_hObject : nullptr)));
}

CFont* CDC::SelectObject(CFont* pFont)
{
    return static_cast<CFont*>(CGdiObject::FromHandle(::SelectObject(m_hDC, pFont ? pFont->m_hObject : nullptr)));
}

CBitmap* CDC::SelectObject(CBitmap* pBitmap)
{
    return static_cast<CBitmap*>(CGdiObject::FromHandle(::SelectObject(m_hDC, pBitmap ? pBitmap->m_hObject : nullptr)));
}

// Selecting a region returns a region type code in place of a previous object, so the value is
// cast to a number and not looked up as a handle.
int CDC::SelectObject(CRgn* pRgn)
{
    return static_cast<int>(reinterpret_cast<intptr_t>(::SelectObject(m_hDC, pRgn ? pRgn->m_hObject : nullptr)));
}

// Window origin (10, 20) is stored as viewport origin (-10, -20), so logical point (10, 20) lands
// on device point (0, 0). The previous origin is negated again on the way back.
CPoint CDC::SetWindowOrg(int x, int y)
{
    POINT previous{0, 0};
    ::SetViewportOrgEx(m_hDC, -x, -y, &previous);
    return CPoint(-previous.x, -previous.y);
}

CPoint CDC::GetWindowOrg() const
{
    POINT origin{0, 0};
    ::GetViewportOrgEx(m_hDC, &origin);
    return CPoint(-origin.x, -origin.y);
}

CPoint CDC::SetViewportOrg(int x, int y)
{
    POINT previous{0, 0};
    ::SetViewportOrgEx(m_hDC, x, y, &previous);
    return CPoint(previous);
}

CPoint CDC::GetViewportOrg() const
{
    POINT origin{0, 0};
    ::GetViewportOrgEx(m_hDC, &origin);
    return CPoint(origin);
}

// Leaves the context's background colour set to clr, which later opaque text will use.
void CDC::FillSolidRect(LPCRECT lpRect, COLORREF clr)
{
    HBRUSH brush = ::CreateSolidBrush(clr);
    ::FillRect(m_hDC, lpRect, brush);
    ::DeleteObject(brush);
    ::SetBkColor(m_hDC, clr);
}

void CDC::FillSolidRect(int x, int y, int cx, int cy, COLORREF clr)
{
    RECT rc = {x, y, x + cx, y + cy};
    FillSolidRect(&rc, clr);
}

void CDC::Draw3dRect(LPCRECT lpRect, COLORREF clrTopLeft, COLORREF clrBottomRight)
{
    Draw3dRect(lpRect->left, lpRect->top, lpRect->right - lpRect->left, lpRect->bottom - lpRect->top, clrTopLeft,
               clrBottomRight);
}

void CDC::Draw3dRect(int x, int y, int cx, int cy, COLORREF clrTopLeft, COLORREF clrBottomRight)
{
    // For a 10 by 10 rectangle the top and left lines are 9 pixels long and the other two 10, so
    // the top right and bottom left corners take clrBottomRight.
    FillSolidRect(x, y, cx - 1, 1, clrTopLeft);
    FillSolidRect(x, y, 1, cy - 1, clrTopLeft);
    FillSolidRect(x + cx - 1, y, 1, cy, clrBottomRight);
    FillSolidRect(x, y + cy - 1, cx, 1, clrBottomRight);
}

CSize CDC::GetTextExtent(LPCSTR lpszString, int nCount) const
{
    SIZE size{0, 0};
    ::GetTextExtentPoint32(m_hAttribDC, lpszString, nCount, &size);
    return CSize(size);
}

BOOL CDC::DrawIcon(int x, int y, HICON hIcon) { return ::DrawIcon(m_hDC, x, y, hIcon); }

CPaintDC::CPaintDC(CWnd* pWnd) : m_hWnd(pWnd ? pWnd->m_hWnd : nullptr)
{
    Attach(::BeginPaint(m_hWnd, &m_ps));
}

CPaintDC::~CPaintDC()
{
    if (m_hDC) {
        ::EndPaint(m_hWnd, &m_ps);
        // EndPaint has already given the context back; without this the base destructor would pass
        // it to DeleteDC.
        Detach();
    }
}

CClientDC::CClientDC(CWnd* pWnd) : m_hWnd(pWnd ? pWnd->m_hWnd : nullptr) { Attach(::GetDC(m_hWnd)); }

CClientDC::~CClientDC()
{
    // Detach hands over the handle and clears m_hDC in one step, so the context is released once
    // and the base destructor skips it.
    if (m_hDC) ::ReleaseDC(m_hWnd, Detach());
}

CWindowDC::CWindowDC(CWnd* pWnd) : m_hWnd(pWnd ? pWnd->m_hWnd : nullptr) { Attach(::GetWindowDC(m_hWnd)); }

CWindowDC::~CWindowDC()
{
    if (m_hDC) ::ReleaseDC(m_hWnd, Detach());
}
