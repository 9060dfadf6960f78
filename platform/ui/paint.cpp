#include "platform/ui/paint.h"

#include <algorithm>
#include <cstring>

#include <QImage>

#include "platform/gdi/dcobj.h"
#include "platform/gdi/fill.h"
#include "platform/gdi/regionobj.h"
#include "platform/gdi/surface.h"
#include "platform/ui/internal.h"
#include "platform/ui/queue.h"
#include "platform/win/error.h"

using namespace zvui::detail;

namespace {

// What GetDC(NULL) draws into.
constexpr int kScreenWidth = 1024;
constexpr int kScreenHeight = 768;

QRect ClientArea(const WindowRecord& w)
{
    return QRect(0, 0, w.rect.right - w.rect.left, w.rect.bottom - w.rect.top);
}

RECT ToRECT(const QRect& r)
{
    if (r.isEmpty()) return RECT{0, 0, 0, 0};
    return RECT{r.left(), r.top(), r.right() + 1, r.bottom() + 1};
}

std::shared_ptr<gdi::Surface>& ScreenSurface()
{
    static auto* surface = new std::shared_ptr<gdi::Surface>;
    return *surface;
}

// The surface of a window, made at the client size on first use (lock held).
std::shared_ptr<gdi::Surface> SurfaceLocked(WindowRecord& w)
{
    if (!w.surface) {
        QRect area = ClientArea(w);
        w.surface = gdi::Surface::Create(std::max(area.width(), 1), std::max(area.height(), 1), false);
    }
    return w.surface;
}

// Adds area to the window's invalid region, and to its children's unless it clips them.
void InvalidateLocked(WindowRecord& w, const QRegion& area, bool erase)
{
    if (!(w.style & WS_VISIBLE)) return;
    QRegion part = area & QRegion(ClientArea(w));
    if (part.isEmpty()) return;
    w.update |= part;
    if (erase) w.erase = true;
    Wake(*w.queue);
    if (w.style & WS_CLIPCHILDREN) return;
    for (HWND c : w.children) {
        WindowRecord* cw = Find(c);
        if (!cw) continue;
        QRegion childPart = part.translated(-cw->rect.left, -cw->rect.top);
        InvalidateLocked(*cw, childPart, erase);
    }
}

void ValidateLocked(WindowRecord& w, const QRegion* area)
{
    if (area)
        w.update -= *area;
    else
        w.update = QRegion();
    if (w.update.isEmpty()) {
        w.erase = false;
        w.internalPaint = false;
        w.paintArrival = 0;
    }
}

// Drawing reached the window: count it and let the widget show it.
void Shown(HWND hwnd, const QRegion* area)
{
    QRegion shown;
    {
        std::lock_guard<std::mutex> guard(Lock());
        WindowRecord* w = Find(hwnd);
        if (!w) return;
        ++w->surfaceVersion;
        shown = area ? *area : QRegion(ClientArea(*w));
    }
    UpdateWidget(hwnd, shown);
}

HDC NewDC(HWND hwnd, const QRegion* clip)
{
    std::shared_ptr<gdi::Surface> surface;
    {
        std::lock_guard<std::mutex> guard(Lock());
        if (!hwnd) {
            if (!ScreenSurface()) ScreenSurface() = gdi::Surface::Create(kScreenWidth, kScreenHeight, false);
            surface = ScreenSurface();
        } else {
            WindowRecord* w = Find(hwnd);
            if (!w) {
                SetLastError(ERROR_INVALID_WINDOW_HANDLE);
                return nullptr;
            }
            surface = SurfaceLocked(*w);
        }
    }
    if (!surface) return nullptr;
    HDC dc = gdi::CreateSurfaceDC(surface);
    if (!dc) return nullptr;
    if (clip) gdi::SetSystemClip(dc, clip);
    if (hwnd) {
        std::lock_guard<std::mutex> guard(Lock());
        WindowRecord* w = Find(hwnd);
        if (!w) {
            DeleteDC(dc);
            return nullptr;
        }
        w->dcs.push_back(dc);
    }
    return dc;
}

// Ends a context given out for hwnd; false when it was not one of its own.
bool EndDC(HWND hwnd, HDC dc)
{
    {
        std::lock_guard<std::mutex> guard(Lock());
        WindowRecord* w = Find(hwnd);
        if (!w) return false;
        auto it = std::find(w->dcs.begin(), w->dcs.end(), dc);
        if (it == w->dcs.end()) return false;
        w->dcs.erase(it);
    }
    DeleteDC(dc);
    return true;
}

}  // namespace

namespace zvui {
namespace detail {

namespace {

// Whether the window of the queue waits for its WM_PAINT and passes the filter (lock held).
bool PaintPending(const WindowRecord& w, const ThreadQueue& q, HWND filter)
{
    if (w.queue.get() != &q) return false;
    if (w.update.isEmpty() && !w.internalPaint) return false;
    // A window hidden itself or by an ancestor is not painted until it shows again.
    bool shown = true;
    for (const WindowRecord* v = &w; v && shown; v = (v->style & WS_CHILD) ? Find(v->parent) : nullptr)
        shown = (v->style & WS_VISIBLE) != 0;
    if (!shown) return false;
    if (filter && filter != w.hwnd) {
        bool child = false;
        for (WindowRecord* p = Find(w.parent); p; p = Find(p->parent))
            if (p->hwnd == filter) child = true;
        if (!child) return false;
    }
    return true;
}

}  // namespace

HWND WindowNeedingPaint(const ThreadQueue& q, HWND filter)
{
    for (auto& entry : WindowTable())
        if (PaintPending(*entry.second, q, filter)) return entry.second->hwnd;
    return nullptr;
}

void NoteInvalidWindows(ThreadQueue& q)
{
    for (auto& entry : WindowTable()) {
        WindowRecord& w = *entry.second;
        if (w.queue.get() != &q) continue;
        if (w.update.isEmpty() && !w.internalPaint)
            w.paintArrival = 0;
        else if (!w.paintArrival)
            w.paintArrival = ++q.arrivals;
    }
}

uint64_t EarliestPaintArrival(const ThreadQueue& q, HWND filter)
{
    uint64_t earliest = UINT64_MAX;
    for (auto& entry : WindowTable())
        if (PaintPending(*entry.second, q, filter)) earliest = std::min(earliest, entry.second->paintArrival);
    return earliest;
}

void ForgetPaint(WindowRecord& w)
{
    // Contexts still out keep the surface alive; they end with DeleteDC or never.
    w.dcs.clear();
    w.update = QRegion();
    w.erase = false;
    w.internalPaint = false;
}

void ResizeSurfaceLocked(WindowRecord& w)
{
    if (!w.surface) return;
    QRect area = ClientArea(w);
    int width = std::max(area.width(), 1), height = std::max(area.height(), 1);
    if (w.surface->Width() == width && w.surface->Height() == height) return;
    auto next = gdi::Surface::Create(width, height, false);
    if (!next) return;
    int cw = std::min(width, w.surface->Width());
    int ch = std::min(height, w.surface->Height());
    for (int y = 0; y < ch; ++y) memcpy(next->Line(y), w.surface->Line(y), static_cast<size_t>(cw) * 4);
    w.surface = next;
}

LRESULT EraseBackground(HWND hwnd, HDC dc)
{
    HBRUSH brush = nullptr;
    RECT rc{};
    {
        std::lock_guard<std::mutex> guard(Lock());
        WindowRecord* w = Find(hwnd);
        if (!w) return 0;
        brush = w->cls->wc.hbrBackground;
        rc = ToRECT(ClientArea(*w));
    }
    if (!brush || !dc) return 0;
    FillRect(dc, &rc, brush);
    return 1;
}

}  // namespace detail

std::shared_ptr<gdi::Surface> GetWindowSurface(HWND hwnd)
{
    std::lock_guard<std::mutex> guard(Lock());
    WindowRecord* w = Find(hwnd);
    return w ? SurfaceLocked(*w) : nullptr;
}

uint64_t GetWindowSurfaceVersion(HWND hwnd)
{
    std::lock_guard<std::mutex> guard(Lock());
    WindowRecord* w = Find(hwnd);
    return w ? w->surfaceVersion : 0;
}

BOOL SaveWindowImage(HWND hwnd, const char* path)
{
    auto surface = GetWindowSurface(hwnd);
    if (!surface || !path) return FALSE;
    // Quality 80 is zlib's fastest level: a frame is written in a fraction of the default's
    // time, a little larger.
    return surface->OpaqueImage().save(QString::fromUtf8(path), "PNG", 80) ? TRUE : FALSE;
}

}  // namespace zvui

BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase)
{
    std::lock_guard<std::mutex> guard(Lock());
    if (!hwnd) {
        for (auto& entry : WindowTable())
            if (!(entry.second->style & WS_CHILD)) InvalidateLocked(*entry.second, QRegion(ClientArea(*entry.second)), erase);
        return TRUE;
    }
    WindowRecord* w = Find(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    QRegion area = rect ? QRegion(gdi::RectRegion(*rect)) : QRegion(ClientArea(*w));
    InvalidateLocked(*w, area, erase != FALSE);
    return TRUE;
}

BOOL InvalidateRgn(HWND hwnd, HRGN region, BOOL erase)
{
    const QRegion* rgn = region ? gdi::RegionOf(region) : nullptr;
    if (region && !rgn) return FALSE;
    std::lock_guard<std::mutex> guard(Lock());
    WindowRecord* w = Find(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    InvalidateLocked(*w, rgn ? *rgn : QRegion(ClientArea(*w)), erase != FALSE);
    return TRUE;
}

BOOL ValidateRect(HWND hwnd, const RECT* rect)
{
    std::lock_guard<std::mutex> guard(Lock());
    WindowRecord* w = Find(hwnd);
    if (!w) return FALSE;
    QRegion area = rect ? gdi::RectRegion(*rect) : QRegion();
    ValidateLocked(*w, rect ? &area : nullptr);
    return TRUE;
}

BOOL ValidateRgn(HWND hwnd, HRGN region)
{
    const QRegion* rgn = region ? gdi::RegionOf(region) : nullptr;
    if (region && !rgn) return FALSE;
    std::lock_guard<std::mutex> guard(Lock());
    WindowRecord* w = Find(hwnd);
    if (!w) return FALSE;
    ValidateLocked(*w, rgn);
    return TRUE;
}

BOOL RedrawWindow(HWND hwnd, const RECT* rect, HRGN region, UINT flags)
{
    const QRegion* rgn = region ? gdi::RegionOf(region) : nullptr;
    std::vector<HWND> targets;
    {
        std::lock_guard<std::mutex> guard(Lock());
        WindowRecord* w = Find(hwnd);
        if (!w) return FALSE;
        QRegion area = rgn ? *rgn : rect ? gdi::RectRegion(*rect) : QRegion(ClientArea(*w));
        targets.push_back(hwnd);
        if (flags & RDW_INVALIDATE) {
            if (flags & RDW_ALLCHILDREN) {
                // Every child, whatever the clipping style says.
                DWORD clip = w->style & WS_CLIPCHILDREN;
                w->style &= ~WS_CLIPCHILDREN;
                InvalidateLocked(*w, area, (flags & RDW_ERASE) != 0);
                w->style |= clip;
            } else if (flags & RDW_NOCHILDREN) {
                DWORD clip = w->style & WS_CLIPCHILDREN;
                w->style |= WS_CLIPCHILDREN;
                InvalidateLocked(*w, area, (flags & RDW_ERASE) != 0);
                w->style = (w->style & ~WS_CLIPCHILDREN) | clip;
            } else {
                InvalidateLocked(*w, area, (flags & RDW_ERASE) != 0);
            }
        }
        if (flags & RDW_INTERNALPAINT) {
            w->internalPaint = true;
            Wake(*w->queue);
        }
        if (flags & RDW_VALIDATE) ValidateLocked(*w, (rgn || rect) ? &area : nullptr);
        if (flags & RDW_NOERASE) w->erase = false;
        if (flags & RDW_NOINTERNALPAINT) w->internalPaint = false;
        if (flags & RDW_ALLCHILDREN)
            for (HWND c : w->children) targets.push_back(c);
    }
    if (flags & RDW_UPDATENOW)
        for (HWND t : targets) UpdateWindow(t);
    return TRUE;
}

BOOL GetUpdateRect(HWND hwnd, LPRECT rect, BOOL erase)
{
    QRegion area;
    bool needErase;
    {
        std::lock_guard<std::mutex> guard(Lock());
        WindowRecord* w = Find(hwnd);
        if (!w) return FALSE;
        area = w->update;
        needErase = w->erase;
    }
    if (rect) *rect = ToRECT(area.boundingRect());
    if (erase && needErase && !area.isEmpty()) {
        HDC dc = NewDC(hwnd, &area);
        if (dc) {
            if (SendMessage(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0)) {
                std::lock_guard<std::mutex> guard(Lock());
                if (WindowRecord* w = Find(hwnd)) w->erase = false;
            }
            EndDC(hwnd, dc);
            Shown(hwnd, &area);
        }
    }
    return area.isEmpty() ? FALSE : TRUE;
}

int GetUpdateRgn(HWND hwnd, HRGN region, BOOL erase)
{
    auto* target = gdi::LookupAs<gdi::Region>(region, OBJ_REGION);
    if (!target) return ERROR;
    QRegion area;
    {
        std::lock_guard<std::mutex> guard(Lock());
        WindowRecord* w = Find(hwnd);
        if (!w) return ERROR;
        area = w->update;
    }
    if (erase) GetUpdateRect(hwnd, nullptr, TRUE);
    target->rgn = area;
    return gdi::RegionType(area);
}

BOOL UpdateWindow(HWND hwnd)
{
    bool needed;
    {
        std::lock_guard<std::mutex> guard(Lock());
        WindowRecord* w = Find(hwnd);
        if (!w) return FALSE;
        needed = !w->update.isEmpty() || w->internalPaint;
    }
    if (needed) SendMessage(hwnd, WM_PAINT, 0, 0);
    return TRUE;
}

HDC BeginPaint(HWND hwnd, LPPAINTSTRUCT ps)
{
    if (!ps) return nullptr;
    memset(ps, 0, sizeof(*ps));
    QRegion area;
    bool erase;
    {
        std::lock_guard<std::mutex> guard(Lock());
        WindowRecord* w = Find(hwnd);
        if (!w) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return nullptr;
        }
        area = w->update;
        erase = w->erase;
        ValidateLocked(*w, nullptr);
    }
    HDC dc = NewDC(hwnd, &area);
    if (!dc) return nullptr;
    ps->hdc = dc;
    ps->rcPaint = ToRECT(area.boundingRect());
    ps->fErase = FALSE;
    if (erase) ps->fErase = SendMessage(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) ? FALSE : TRUE;
    return dc;
}

BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* ps)
{
    if (!ps || !ps->hdc) return FALSE;
    QRegion area;
    if (const gdi::DeviceContext* dc = gdi::DcOf(ps->hdc)) area = dc->Clip();
    if (!EndDC(hwnd, ps->hdc)) return FALSE;
    Shown(hwnd, &area);
    return TRUE;
}

HDC GetDC(HWND hwnd) { return NewDC(hwnd, nullptr); }

HDC GetWindowDC(HWND hwnd) { return NewDC(hwnd, nullptr); }

int ReleaseDC(HWND hwnd, HDC dc)
{
    if (!dc) return 0;
    if (!hwnd) {
        // The screen's context, or one whose window is already gone.
        return DeleteDC(dc) ? 1 : 0;
    }
    if (!EndDC(hwnd, dc)) {
        // A window destroyed while its context was out: the context still ends.
        if (!IsWindow(hwnd)) DeleteDC(dc);
        return 0;
    }
    Shown(hwnd, nullptr);
    return 1;
}
