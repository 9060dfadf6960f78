/*
 * Makes, caches, draws and converts icons, whose handles point to a picture with alpha. Every
 * handle made here goes through Adopt into one live set guarded by g_iconLock, and the functions
 * that are given a handle look it up there before following it. Shared icons are made on first
 * request, kept in a map and left alone by DestroyIcon; owned ones belong to the caller, and
 * DestroyIcon deletes them. The cache locks are held while Adopt takes g_iconLock, so code holding
 * g_iconLock must not ask for a shared icon.
 */
#include "platform/ui/icon.h"

#include <map>
#include <mutex>
#include <tuple>
#include <set>

#include <QImage>
#include <QPainter>

#include "platform/gdi/bitmap.h"
#include "platform/gdi/brush.h"
#include "platform/gdi/dcobj.h"
#include "platform/gdi/fill.h"
#include "platform/gdi/syscolor.h"
#include "platform/ui/iconrec.h"
#include "platform/ui/moduleres.h"
#include "platform/ui/sysmetrics.h"

namespace {

std::mutex g_iconLock;

std::set<HICON>& IconLive()
{
    static auto* live = new std::set<HICON>;
    return *live;
}

HICON Adopt(HICON__* icon)
{
    std::lock_guard<std::mutex> guard(g_iconLock);
    IconLive().insert(icon);
    return icon;
}

// The system's own icons: plain pictures of our making.
QImage SystemPicture(WORD id)
{
    QImage image(32, 32, QImage::Format_ARGB32);
    // A new QImage has undefined pixels. The transparent ground left around the shape later serves
    // as the mask.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    switch (id) {
    case 32513:  // error
        p.setBrush(QColor(200, 0, 0));
        p.setPen(Qt::NoPen);
        p.drawEllipse(2, 2, 28, 28);
        p.setPen(QPen(Qt::white, 4));
        p.drawLine(10, 10, 22, 22);
        p.drawLine(22, 10, 10, 22);
        break;
    case 32514:  // question
    case 32516:  // information
        p.setBrush(QColor(0, 64, 192));
        p.setPen(Qt::NoPen);
        p.drawEllipse(2, 2, 28, 28);
        p.setBrush(Qt::white);
        p.drawRect(14, 13, 4, 12);
        p.drawEllipse(14, 6, 4, 4);
        break;
    case 32515:  // warning
        p.setBrush(QColor(240, 200, 0));
        p.setPen(QPen(Qt::black, 1));
        p.drawPolygon(QPolygon({QPoint(16, 2), QPoint(30, 29), QPoint(2, 29)}));
        p.setBrush(Qt::black);
        p.drawRect(15, 10, 2, 11);
        p.drawRect(15, 24, 2, 2);
        break;
    default:  // application: a window
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(Qt::white);
        p.drawRect(3, 5, 26, 22);
        p.setBrush(QColor(10, 36, 106));
        p.drawRect(3, 5, 26, 5);
        break;
    }
    return image;
}

HICON SharedSystemIcon(WORD id)
{
    static std::mutex lock;
    static auto* icons = new std::map<WORD, HICON__*>;
    std::lock_guard<std::mutex> guard(lock);
    // A first request finds a null slot and fills it under the lock, so two threads get the same
    // handle. The owned flag stays false, which keeps DestroyIcon from deleting the icon. An id
    // without a case in SystemPicture gets its own entry with the window picture.
    auto& icon = (*icons)[id];
    if (!icon) {
        icon = new HICON__;
        icon->id = id;
        icon->image = SystemPicture(id);
        icon->hotX = icon->hotY = 16;
        Adopt(icon);
    }
    return icon;
}

HICON MakeIcon(const QImage& image, bool owned)
{
    auto* icon = new HICON__;
    // GetIconInfo reads the rows as 32-bit words with alpha in the top byte, so the picture must
    // be stored in this format.
    icon->image = image.convertToFormat(QImage::Format_ARGB32);
    icon->owned = owned;
    icon->hotX = image.width() / 2;
    icon->hotY = image.height() / 2;
    return Adopt(icon);
}

// Shared icons of a module's resources, one per name and size.
HICON SharedResourceIcon(UINT id, int cx, int cy)
{
    static std::mutex lock;
    static auto* icons = new std::map<std::tuple<UINT, int, int>, HICON>;
    QImage picture = zvui::FindIconResource(id);
    if (picture.isNull()) return nullptr;
    // Sizes are settled before the key is built: for a 48 by 48 picture, requests for 0 by 0 and
    // for 48 by 48 share one icon.
    if (cx <= 0) cx = picture.width();
    if (cy <= 0) cy = picture.height();
    std::lock_guard<std::mutex> guard(lock);
    HICON& icon = (*icons)[std::make_tuple(id, cx, cy)];
    if (!icon) {
        QImage sized = picture.size() == QSize(cx, cy) ? picture : picture.scaled(cx, cy);
        icon = MakeIcon(sized, false);
        icon->id = static_cast<WORD>(id);
    }
    return icon;
}

}  // namespace

namespace zvui {
namespace detail {

// Compares the pointer with the live set without following it, so the handle of a destroyed icon
// is refused and not read.
bool IsIcon(HICON icon)
{
    std::lock_guard<std::mutex> guard(g_iconLock);
    return icon && IconLive().count(icon);
}

}  // namespace detail

QImage IconImage(HICON icon)
{
    return detail::IsIcon(icon) ? icon->image : QImage();
}

HICON CreateIconFromImage(const QImage& image) { return image.isNull() ? nullptr : MakeIcon(image, true); }

}  // namespace zvui

HICON LoadIcon(HINSTANCE instance, LPCSTR name)
{
    // The name must be an integer id carried in the pointer; string names are refused.
    if (!name || !IS_INTRESOURCE(name)) return nullptr;
    WORD id = static_cast<WORD>(reinterpret_cast<ULONG_PTR>(name));
    if (!instance) return SharedSystemIcon(id);
    return SharedResourceIcon(id, GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON));
}

HANDLE LoadImage(HINSTANCE instance, LPCSTR name, UINT type, int cx, int cy, UINT flags)
{
    if (type != IMAGE_ICON || !name || !IS_INTRESOURCE(name)) return nullptr;
    WORD id = static_cast<WORD>(reinterpret_cast<ULONG_PTR>(name));
    if ((flags & LR_DEFAULTSIZE) && cx == 0) cx = GetSystemMetrics(SM_CXICON);
    if ((flags & LR_DEFAULTSIZE) && cy == 0) cy = GetSystemMetrics(SM_CYICON);
    // A resource icon comes back at the requested size, but a system icon is 32 by 32 whatever was
    // asked; the scaling below makes up for that when a copy is made.
    HICON shared = instance ? SharedResourceIcon(id, cx, cy) : SharedSystemIcon(id);
    if (!shared || (flags & LR_SHARED)) return shared;
    QImage image = shared->image;
    if (cx > 0 && cy > 0 && image.size() != QSize(cx, cy)) image = image.scaled(cx, cy);
    return MakeIcon(image, true);
}

BOOL DestroyIcon(HICON icon)
{
    std::lock_guard<std::mutex> guard(g_iconLock);
    // Searches the set directly because IsIcon would lock the same mutex again. A second call for
    // a destroyed icon finds nothing and returns FALSE.
    if (!icon || !IconLive().count(icon)) return FALSE;
    if (icon->owned) {
        IconLive().erase(icon);
        delete icon;
    }
    return TRUE;
}

HICON CopyIcon(HICON icon)
{
    if (!zvui::detail::IsIcon(icon)) return nullptr;
    return MakeIcon(icon->image, true);
}

BOOL DrawIcon(HDC dc, int x, int y, HICON icon) { return DrawIconEx(dc, x, y, icon, 0, 0, 0, nullptr, DI_NORMAL); }

BOOL DrawIconEx(HDC dc, int x, int y, HICON icon, int cx, int cy, UINT, HBRUSH background, UINT flags)
{
    gdi::DeviceContext* context = gdi::DcOf(dc);
    if (!context || !zvui::detail::IsIcon(icon)) return FALSE;
    QImage image = icon->image;
    if (cx == 0) cx = (flags & DI_DEFAULTSIZE) ? GetSystemMetrics(SM_CXICON) : image.width();
    if (cy == 0) cy = (flags & DI_DEFAULTSIZE) ? GetSystemMetrics(SM_CYICON) : image.height();
    if (cx <= 0 || cy <= 0) return FALSE;
    if (image.size() != QSize(cx, cy)) image = image.scaled(cx, cy);
    // Filled before the picture is drawn, so the brush shows through its transparent parts.
    if (background) {
        RECT rc = {x, y, x + cx, y + cy};
        FillRect(dc, &rc, background);
    }
    // Recorded before the painter is tried, so the call is noted even where nothing can be
    // painted.
    context->Record("DrawIconEx", {x, y, cx, cy});
    gdi::DcPainter painter(*context);
    if (!painter.Active()) return TRUE;
    // The two low bits choose the drawing: 1 is the mask, 2 the picture without transparency, and
    // 3 or 0 fall through to the normal drawing with alpha.
    if ((flags & DI_NORMAL) == DI_MASK) {
        // The mask alone: black where the icon shows, white elsewhere.
        QImage mask(image.size(), QImage::Format_ARGB32);
        for (int row = 0; row < image.height(); ++row)
            for (int col = 0; col < image.width(); ++col)
                mask.setPixel(col, row, qAlpha(image.pixel(col, row)) ? 0xFF000000u : 0xFFFFFFFFu);
        image = mask;
    } else if ((flags & DI_NORMAL) == DI_IMAGE) {
        // The trip through RGB32 drops the alpha, so the whole rectangle is painted opaque.
        image = image.convertToFormat(QImage::Format_RGB32).convertToFormat(QImage::Format_ARGB32);
    }
    painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter->drawImage(x, y, image);
    return TRUE;
}

BOOL GetIconInfo(HICON icon, PICONINFO info)
{
    if (!info || !zvui::detail::IsIcon(icon)) return FALSE;
    const QImage& image = icon->image;
    auto color = gdi::Surface::Create(image.width(), image.height(), false);
    auto mask = gdi::Surface::Create(image.width(), image.height(), false);
    if (!color || !mask) return FALSE;
    for (int y = 0; y < image.height(); ++y) {
        const auto* src = reinterpret_cast<const uint32_t*>(image.constScanLine(y));
        uint32_t* c = color->Line(y);
        uint32_t* m = mask->Line(y);
        for (int x = 0; x < image.width(); ++x) {
            // Any alpha above zero counts as showing, so partial transparency is lost: 0x80FF0000
            // gives colour 0xFFFF0000 and a black mask pixel, 0x00123456 gives black and a white
            // one.
            bool shows = (src[x] >> 24) != 0;
            c[x] = shows ? (src[x] | 0xFF000000u) : 0xFF000000u;
            m[x] = shows ? 0xFF000000u : 0xFFFFFFFFu;
        }
    }
    info->fIcon = TRUE;
    info->xHotspot = static_cast<DWORD>(icon->hotX);
    info->yHotspot = static_cast<DWORD>(icon->hotY);
    info->hbmColor = gdi::CreateBitmapOnSurface(color);
    info->hbmMask = gdi::CreateBitmapOnSurface(mask);
    return info->hbmColor && info->hbmMask;
}

HICON CreateIconIndirect(PICONINFO info)
{
    if (!info) return nullptr;
    auto color = gdi::SurfaceOf(info->hbmColor);
    auto mask = gdi::SurfaceOf(info->hbmMask);
    if (!color) return nullptr;
    QImage image(color->Width(), color->Height(), QImage::Format_ARGB32);
    for (int y = 0; y < color->Height(); ++y) {
        const uint32_t* c = color->Line(y);
        // The mask may be absent or smaller than the colour bitmap; pixels it does not cover
        // become opaque.
        const uint32_t* m = mask && y < mask->Height() ? mask->Line(y) : nullptr;
        auto* out = reinterpret_cast<uint32_t*>(image.scanLine(y));
        for (int x = 0; x < color->Width(); ++x) {
            // The top byte is ignored, since black in the mask is stored as 0xFF000000.
            bool transparent = m && x < mask->Width() && (m[x] & 0x00FFFFFFu) != 0;
            out[x] = transparent ? 0u : (c[x] | 0xFF000000u);
        }
    }
    HICON icon = MakeIcon(image, true);
    icon->hotX = static_cast<int>(info->xHotspot);
    icon->hotY = static_cast<int>(info->yHotspot);
    return icon;
}

BOOL DrawState(HDC dc, HBRUSH, DRAWSTATEPROC, LPARAM data, WPARAM, int x, int y, int cx, int cy, UINT flags)
{
    // With flags 0x0023 the low four bits give 3, which is DST_ICON, and 0x0020 asks for the
    // disabled look.
    if ((flags & 0x000Fu) != DST_ICON) return FALSE;
    HICON icon = reinterpret_cast<HICON>(data);
    if (!(flags & DSS_DISABLED)) return DrawIconEx(dc, x, y, icon, cx, cy, 0, nullptr, DI_NORMAL);
    if (!zvui::detail::IsIcon(icon)) return FALSE;
    QImage shape = icon->image;
    if (cx > 0 && cy > 0 && shape.size() != QSize(cx, cy)) shape = shape.scaled(cx, cy);
    // The shape in one colour, once offset in the highlight and once in place in the shadow.
    auto tinted = [&shape](COLORREF color) {
        QImage out(shape.size(), QImage::Format_ARGB32);
        // Pixels of at least half opacity (128 of 255) take the colour and the rest stay clear, so
        // soft edges turn hard.
        for (int row = 0; row < shape.height(); ++row)
            for (int col = 0; col < shape.width(); ++col)
                out.setPixel(col, row, qAlpha(shape.pixel(col, row)) >= 128
                                           ? qRgba(GetRValue(color), GetGValue(color), GetBValue(color), 255)
                                           : 0u);
        return out;
    };
    gdi::DeviceContext* context = gdi::DcOf(dc);
    if (!context) return FALSE;
    context->Record("DrawState", {x, y, shape.width(), shape.height(), static_cast<long>(flags)});
    gdi::DcPainter painter(*context);
    if (!painter.Active()) return TRUE;
    painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    // The highlight goes first, one pixel right and down. The shadow then covers the overlap and
    // leaves a light edge at the lower right; in the other order the highlight would hide part of
    // the shadow.
    painter->drawImage(x + 1, y + 1, tinted(GetSysColor(COLOR_3DHIGHLIGHT)));
    painter->drawImage(x, y, tinted(GetSysColor(COLOR_3DSHADOW)));
    return TRUE;
}
