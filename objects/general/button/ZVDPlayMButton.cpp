/*
 * Runs a push button while its page plays: it fetches the picture, reacts to the mouse and to
 * scripts, and paints the face into the control's back buffer. Init starts the download and enters
 * the loading state, in which GetDrawFlags reports the button hidden; OnFacePictureLoaded ends
 * that state with or without a picture. The mouse and script handlers change just the state or the
 * data and set pending flags, and the painting follows in Draw through PaintFace. PaintFace keeps
 * the finished bitmap together with the FaceKey it was made from and copies it again while the key
 * still matches.
 */
#include "objects/general/button/ZVDPlayMButton.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "objects/general/button/ZVDButton.h"
#include "platform/gdi/blit.h"
#include "platform/gdi/brush.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/fill.h"
#include "platform/gdi/font.h"
#include "platform/gdi/line.h"
#include "platform/gdi/pen.h"
#include "platform/gdi/syscolor.h"
#include "platform/gdi/text.h"
#include "player/PicDecoder.h"
#include "player/ZVDPlayMCtrlLink.h"
#include "player/ZVDPlayMObjectInternal.h"
#include "player/ZVOCXPlayerCtrl.h"

namespace {

// DT_CENTER | DT_VCENTER | DT_SINGLELINE.
constexpr UINT kCaptionFormat = 37;

// The bytes all buttons' kept faces may take: a face beyond it is painted every frame.
constexpr size_t kKeptFaceBytes = 16u << 20;
// Sum of m_nFaceBytes over all buttons: PaintFace adds to it and DropFace subtracts. It has no
// lock of its own, so it relies on faces being kept and dropped by one thread at a time.
size_t g_keptFaceBytes = 0;

// What one painting holds; freed in reverse order whatever happens on the way.
struct FacePaint {
    HPEN highlight = nullptr;
    HPEN shadow = nullptr;
    HDC dc = nullptr;
    // Null when a kept face is reused, and again once a new bitmap has passed to m_hFace, so the
    // destructor deletes just what was not kept.
    HBITMAP bitmap = nullptr;
    HGDIOBJ savedBitmap = nullptr;
    HGDIOBJ savedPen = nullptr;

    // The old pen and bitmap go back into the context first, because GDI objects should not be
    // deleted while selected. This also frees a kept m_hFace from the context: a bitmap can sit in
    // one context at a time, and the next frame selects it into a new one.
    ~FacePaint()
    {
        if (dc) {
            if (savedPen) SelectObject(dc, savedPen);
            if (savedBitmap) SelectObject(dc, savedBitmap);
        }
        if (bitmap) DeleteObject(bitmap);
        if (dc) DeleteDC(dc);
        if (shadow) DeleteObject(shadow);
        if (highlight) DeleteObject(highlight);
    }
};

}  // namespace

// PaintFace tells only the pressed state apart, so a button still in the NEW state would look
// raised.
CZVDPlayMButton::CZVDPlayMButton()
    : m_nFaceState(ZVD_BUTTON_FACE_NEW), m_pFacePicture(nullptr), m_hFace(nullptr), m_nFaceBytes(0),
      m_pMoniker(nullptr)
{
}

CZVDPlayMButton::~CZVDPlayMButton()
{
    // Downloads end before the members go that OnFacePictureLoaded writes to.
    CancelDownloads();
    // Gives this button's bytes back to the shared count; otherwise the budget would shrink for
    // the other buttons.
    DropFace();
    delete m_pFacePicture;
    if (m_pMoniker) m_pMoniker->Release();
}

CZVDButton* CZVDPlayMButton::GetButtonData() const { return dynamic_cast<CZVDButton*>(m_pData); }

BOOL CZVDPlayMButton::Init(CZVOCXPlayerCtrl* control)
{
    if (!CZVDPlayMObject::Init(control)) return 0;
    CString path;
    m_pData->GetMaterialSource(path, 0);
    PlayMResolvePath(m_pCtrl, path);
    // Without a picture the loading state is never entered, so the button does not wait to be
    // shown.
    if (path.IsEmpty()) return 1;

    // The state first: a library item completes inside StartDownload.
    m_strPicturePath = path;
    m_nEffectState = ZVD_EFFECT_LOADING;
    if (m_pMoniker) m_pMoniker->Release();
    // A null result counts as a failed start only while the state is still loading; if the
    // completion already ran inside the call, it has set the waiting state itself.
    m_pMoniker = StartDownload(this, path, 0);
    // A download that cannot even start is a failed one: the button shows without its picture.
    if (!m_pMoniker && m_nEffectState == ZVD_EFFECT_LOADING) m_nEffectState = ZVD_EFFECT_WAITING;
    return 1;
}

// Takes over the caller's reference on pStream and releases it at the end, also after failed
// decoding. The loading state ends on each outcome, or the button would stay hidden.
void CZVDPlayMButton::OnFacePictureLoaded(BOOL bSuccess, IStream* pStream, DWORD /*dwValue*/)
{
    if (bSuccess && pStream) {
        auto* picture = new PLDIBSection;
        try {
            GetPicDecoder().MakeBmpFromStream(pStream, m_strPicturePath, picture, 32, nullptr);
        } catch (...) {
            // Damaged picture data: the button goes without its picture.
            picture->Empty();
        }
        // An empty result is thrown away and an earlier picture, if there is one, stays in use.
        if (picture->IsEmpty()) {
            delete picture;
        } else {
            delete m_pFacePicture;
            m_pFacePicture = picture;
            // A new picture may sit where the old one did.
            DropFace();
        }
    }
    m_nEffectState = ZVD_EFFECT_WAITING;
    if (pStream) pStream->Release();
}

// ---------------------------------------------------------------------------------------
// Events, actions and properties.

BOOL CZVDPlayMButton::OnMouse(int kind, POINT* /*point*/)
{
    // A click asks for the pressed look, which PaintFace shows once and then takes back. An enter,
    // leave or button-up that comes before that painting cancels it.
    switch (kind) {
    case ZVD_EVENT_CLICK:
        m_nFaceState = ZVD_BUTTON_FACE_PRESSED;
        break;
    case ZVD_EVENT_MOUSE_ENTER:
    case ZVD_EVENT_MOUSE_LEAVE:
    case ZVD_INPUT_LBUTTONUP:
        m_nFaceState = ZVD_BUTTON_FACE_RAISED;
        break;
    default:
        return 0;
    }
    m_dwPendingFlags |= ZVD_DRAW_DIRTY;
    return 1;
}

// Common actions are tried first, so their names win. A known name returns 1 even when its
// argument is missing, in which case nothing changes.
BOOL CZVDPlayMButton::ExecuteMethod(CString name, void** args)
{
    if (CZVDPlayMObject::ExecuteMethod(name, args)) return 1;
    if (name == "SetText") {
        const char* text = args ? static_cast<const char*>(args[0]) : nullptr;
        if (text && m_pData) {
            m_pData->Text = text;
            m_dwPendingFlags |= ZVD_DRAW_DIRTY | ZVD_DRAW_MOVED;
        }
        return 1;
    }
    if (name == "SetTextColor") {
        if (args && args[0] && m_pData) {
            // Numbers arrive as pointers to double. The value is used as a COLORREF, red in the
            // lowest byte: 255.0 gives 0x0000FF, red, and 65280.0 gives 0x00FF00, green.
            m_pData->TextColor = static_cast<DWORD>(playm::Trunc(*static_cast<const double*>(args[0])));
            m_dwPendingFlags |= ZVD_DRAW_DIRTY;
        }
        return 1;
    }
    return 0;
}

// The text leaves through the double pointer: *out really points to characters, and the caller
// gets the malloc'd block. "OK" takes 4 bytes, two letters and two zeros. On failure *out is left
// alone.
BOOL CZVDPlayMButton::GetProperty(CString name, double** out)
{
    if (CZVDPlayMObject::GetProperty(name, out)) return 1;
    if (name != "Text" || !m_pData || !out) return 0;
    const int length = m_pData->Text.GetLength();
    // Two closing bytes, as every text property is handed out.
    char* block = static_cast<char*>(std::malloc(static_cast<size_t>(length) + 2));
    if (!block) return 0;
    std::memcpy(block, static_cast<const char*>(m_pData->Text), static_cast<size_t>(length));
    block[length] = 0;
    block[length + 1] = 0;
    *out = reinterpret_cast<double*>(block);
    return 1;
}

// ---------------------------------------------------------------------------------------
// Lifecycle and drawing.

DWORD CZVDPlayMButton::GetDrawFlags()
{
    return m_nEffectState == ZVD_EFFECT_LOADING ? ZVD_DRAW_HIDDEN : CZVDPlayMObject::GetDrawFlags();
}

// Clears a press that was never painted, so the button does not enter the page sunken.
void CZVDPlayMButton::ObjEnter()
{
    m_nFaceState = ZVD_BUTTON_FACE_RAISED;
    CZVDPlayMObject::ObjEnter();
}

int CZVDPlayMButton::Draw(DWORD /*objectTime*/, DWORD /*frameFlags*/)
{
    PaintFace();
    return ZVD_DRAW_VISIBLE;
}

// Whatever influences the painting must be compared here, or a stale face would stay on the
// screen. The fonts are compared byte by byte, including what follows the end of the face name; a
// difference there costs one repaint and nothing else.
bool CZVDPlayMButton::FaceKey::operator==(const FaceKey& o) const
{
    return EqualRect(&part, &o.part) && width == o.width && height == o.height && boxWidth == o.boxWidth &&
           boxHeight == o.boxHeight && pressed == o.pressed && text == o.text && textColor == o.textColor &&
           std::memcmp(&font, &o.font, sizeof(font)) == 0 && picture == o.picture && face == o.face &&
           highlight == o.highlight && shadow == o.shadow;
}

// May be called with no face kept: it then subtracts 0. The old key can stay, since PaintFace
// looks at it only while m_hFace is set.
void CZVDPlayMButton::DropFace()
{
    if (m_hFace) DeleteObject(m_hFace);
    m_hFace = nullptr;
    g_keptFaceBytes -= m_nFaceBytes;
    m_nFaceBytes = 0;
}

BOOL CZVDPlayMButton::PaintFace()
{
    HDC backDC = m_pCtrl ? m_pCtrl->GetBackDC() : nullptr;
    PLBmp* back = m_pCtrl ? m_pCtrl->GetBackBuffer() : nullptr;
    if (!backDC || !back || !m_pData) return FALSE;

    const RECT& R = m_rcCurrent;
    const LONG w = playm::Saturate(playm::Width(R)), h = playm::Saturate(playm::Height(R));
    // An empty or off-screen button counts as painted. These returns skip step 7, so a press waits
    // until a frame really shows it.
    if (w <= 0 || h <= 0) return TRUE;
    // Only the part inside the back buffer is painted: a huge Location costs no more
    // than the screen. The memory context's origin keeps the button's own coordinates.
    const RECT screen = {0, 0, back->GetWidth(), back->GetHeight()};
    RECT part;
    if (!IntersectRect(&part, &R, &screen)) return TRUE;
    // Example: R = (-30, 10, 70, 40) on an 800 by 600 buffer leaves part = (0, 10, 70, 40), so ox
    // = 30, oy = 0, pw = 70 and ph = 30.
    const int ox = part.left - R.left, oy = part.top - R.top;
    const int pw = part.right - part.left, ph = part.bottom - part.top;
    const bool pressed = m_nFaceState == ZVD_BUTTON_FACE_PRESSED;

    FaceKey key;
    // Held in button coordinates, so a fully visible button that moves keeps its face, while one
    // sliding over the edge is painted again.
    key.part = RECT{ox, oy, ox + pw, oy + ph};
    key.width = w;
    key.height = h;
    // DrawCaption centres within the Location's size, not the current rectangle, so both sizes
    // belong to the key.
    key.boxWidth = playm::Saturate(playm::Width(m_pData->Location));
    key.boxHeight = playm::Saturate(playm::Height(m_pData->Location));
    key.pressed = pressed;
    key.text = m_pData->Text;
    key.textColor = m_pData->TextColor;
    key.font = m_pData->LogFont;
    // Compared by address only, which is why OnFacePictureLoaded drops the face when it changes
    // the picture.
    key.picture = m_pFacePicture && !m_pFacePicture->IsEmpty() ? m_pFacePicture : nullptr;
    key.face = GetSysColor(COLOR_BTNFACE);
    key.highlight = GetSysColor(COLOR_BTNHIGHLIGHT);
    key.shadow = GetSysColor(COLOR_BTNSHADOW);

    try {
        FacePaint paint;
        paint.dc = CreateCompatibleDC(backDC);
        if (!paint.dc) return FALSE;
        if (m_hFace && key == m_faceKey) {
            paint.savedBitmap = SelectObject(paint.dc, m_hFace);
        } else {
            // Done before the new bitmap is made, so the old face's bytes are free again when the
            // budget is checked below.
            DropFace();
            // 1.
            paint.highlight = CreatePen(PS_SOLID, 1, key.highlight);
            paint.shadow = CreatePen(PS_SOLID, 1, key.shadow);
            // 2.
            paint.bitmap = CreateCompatibleBitmap(backDC, pw, ph);
            if (!paint.highlight || !paint.shadow || !paint.bitmap) return FALSE;
            paint.savedBitmap = SelectObject(paint.dc, paint.bitmap);
            // Moves the visible part to the bitmap's corner: with ox = 30, button column 30 lands
            // in bitmap column 0.
            SetViewportOrgEx(paint.dc, -ox, -oy, nullptr);
            const RECT whole = {0, 0, w, h};
            FillRect(paint.dc, &whole, GetSysColorBrush(COLOR_BTNFACE));

            // 3.
            if (key.picture) {
                // The picture is copied unscaled to the button's top left corner; what reaches
                // past the bitmap is clipped.
                HDC pictureDC = CreateCompatibleDC(paint.dc);
                if (pictureDC) {
                    HGDIOBJ saved = SelectObject(pictureDC, m_pFacePicture->GetHandle());
                    BitBlt(paint.dc, 0, 0, m_pFacePicture->GetWidth(), m_pFacePicture->GetHeight(), pictureDC, 0, 0,
                           SRCCOPY);
                    SelectObject(pictureDC, saved);
                    DeleteDC(pictureDC);
                }
            }

            // 4.
            DrawCaption(paint.dc);

            // 5. Raised: light top and left, dark bottom and right; pressed the other way round.
            HPEN first = pressed ? paint.shadow : paint.highlight;
            HPEN second = pressed ? paint.highlight : paint.shadow;
            paint.savedPen = SelectObject(paint.dc, first);
            // LineTo leaves out its end point, which the next line then draws. With w = 100 and h
            // = 30 the first pen covers (0, 29) up to (0, 1) and (0, 0) to (98, 0); the second
            // starts with the corner (99, 0) and stops at (1, 29).
            MoveToEx(paint.dc, 0, h - 1, nullptr);
            LineTo(paint.dc, 0, 0);
            LineTo(paint.dc, w - 1, 0);
            SelectObject(paint.dc, second);
            LineTo(paint.dc, w - 1, h - 1);
            LineTo(paint.dc, 0, h - 1);
            // The final copy reads from 0, 0 in bitmap coordinates, the same for a new face as for
            // a kept one.
            SetViewportOrgEx(paint.dc, 0, 0, nullptr);
            // Kept for the frames after while the budget lasts.
            const size_t bytes = static_cast<size_t>(pw) * static_cast<size_t>(ph) * 4;
            // The count never passes the budget, so this subtraction cannot wrap. At 4 bytes a
            // pixel a 1920 by 1080 face takes 8,294,400 bytes: two fit, a third is not kept.
            if (bytes <= kKeptFaceBytes - g_keptFaceBytes) {
                g_keptFaceBytes += bytes;
                m_nFaceBytes = bytes;
                m_hFace = paint.bitmap;
                paint.bitmap = nullptr;
                m_faceKey = key;
            }
        }

        // 6.
        BitBlt(backDC, part.left, part.top, pw, ph, paint.dc, 0, 0, SRCCOPY);
    } catch (...) {
        return FALSE;
    }

    // 7. One pressed frame, then raised again.
    if (m_nFaceState == ZVD_BUTTON_FACE_PRESSED) {
        // The dirty flag asks for the frame that shows the button raised again.
        m_nFaceState = ZVD_BUTTON_FACE_RAISED;
        m_dwPendingFlags |= ZVD_DRAW_DIRTY;
    }
    return TRUE;
}

// An empty result means there is nothing to prepare. The page is searched as plain text, without
// being parsed.
std::function<bool(const std::function<bool()>&)> CZVDPlayMButton::FontAheadFor(const std::string& page)
{
    static std::atomic<bool> warmed{false};
    // A button is named by its type or, in older works, by its class id alone.
    if (warmed || (page.find("\"Zaventa.Button\"") == std::string::npos &&
                   page.find("D6270202-A8C7-11D6-85D4-00AA006CBFCC") == std::string::npos))
        return nullptr;
    // Several pages may have received this work before the first of it ran; the exchange lets one
    // of them warm the font.
    return [](const std::function<bool()>&) {
        if (!warmed.exchange(true)) gdi::WarmFont(CZVDButton::DefaultButtonFont());
        return true;
    };
}

void CZVDPlayMButton::DrawCaption(HDC dc)
{
    SetTextColor(dc, m_pData->TextColor);
    SetBkMode(dc, TRANSPARENT);
    HFONT font = CreateFontIndirect(&m_pData->LogFont);
    HGDIOBJ saved = font ? SelectObject(dc, font) : nullptr;
    // With a Location 100 wide the caption is centred on x = 50, even while the button is shown at
    // another width.
    RECT box = {0, 0, playm::Saturate(playm::Width(m_pData->Location)),
                playm::Saturate(playm::Height(m_pData->Location))};
    DrawText(dc, m_pData->Text, -1, &box, kCaptionFormat);
    if (saved) SelectObject(dc, saved);
    if (font) DeleteObject(font);
}
