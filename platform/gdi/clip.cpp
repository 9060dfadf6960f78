/*
 * Changes and reports the clip region that a device context's state holds. The region is kept in
 * device coordinates; rectangles from callers pass through ToDevice first. The combining calls
 * start from CurrentClip, compute a new region and store it through SetAndType, which also
 * supplies the return value.
 */
#include "platform/gdi/clip.h"

#include "platform/gdi/dcobj.h"
#include "platform/gdi/regionobj.h"

namespace {

// The clip region as the combining calls see it: the whole surface when there is none.
QRegion CurrentClip(const gdi::DeviceContext& d)
{
    // The system clip is left out here, so combining never bakes it into the context's own region;
    // DeviceContext::Clip applies it separately.
    if (d.Current().hasClip) return d.Current().clip;
    const gdi::Surface* s = d.Target();
    return s ? QRegion(s->Bounds()) : QRegion();
}

int SetAndType(gdi::DeviceContext& d, const QRegion& rgn)
{
    d.SetClip(&rgn);
    return gdi::RegionType(rgn);
}

}  // namespace

int SelectClipRgn(HDC dc, HRGN region) { return ExtSelectClipRgn(dc, region, RGN_COPY); }

int ExtSelectClipRgn(HDC dc, HRGN region, int mode)
{
    gdi::DeviceContext* d = gdi::DcOf(dc);
    if (!d) return ERROR;
    if (!region) {
        // Without a region there is nothing to combine, so the other modes fail and leave the clip
        // as it was.
        if (mode != RGN_COPY) return ERROR;
        d->SetClip(nullptr);
        return SIMPLEREGION;
    }
    const QRegion* rgn = gdi::RegionOf(region);
    if (!rgn) return ERROR;
    switch (mode) {
    case RGN_COPY: return SetAndType(*d, *rgn);
    case RGN_AND: return SetAndType(*d, CurrentClip(*d).intersected(*rgn));
    case RGN_OR: return SetAndType(*d, CurrentClip(*d).united(*rgn));
    case RGN_XOR: return SetAndType(*d, CurrentClip(*d).xored(*rgn));
    case RGN_DIFF: return SetAndType(*d, CurrentClip(*d).subtracted(*rgn));
    default: return ERROR;
    }
}

int IntersectClipRect(HDC dc, int left, int top, int right, int bottom)
{
    gdi::DeviceContext* d = gdi::DcOf(dc);
    if (!d) return ERROR;
    // With the viewport origin at (10, 0), the rectangle (0, 0, 5, 5) covers device columns 10 to
    // 14.
    const QRegion rect(d->ToDevice(RECT{left, top, right, bottom}));
    return SetAndType(*d, CurrentClip(*d).intersected(rect));
}

int ExcludeClipRect(HDC dc, int left, int top, int right, int bottom)
{
    gdi::DeviceContext* d = gdi::DcOf(dc);
    if (!d) return ERROR;
    const QRegion rect(d->ToDevice(RECT{left, top, right, bottom}));
    return SetAndType(*d, CurrentClip(*d).subtracted(rect));
}

int OffsetClipRgn(HDC dc, int dx, int dy)
{
    gdi::DeviceContext* d = gdi::DcOf(dc);
    if (!d) return ERROR;
    // An unset clip stands for the whole surface and stays unset; moving the surface bounds
    // instead would cut off a strip.
    if (!d->Current().hasClip) return SIMPLEREGION;
    return SetAndType(*d, d->Current().clip.translated(dx, dy));
}

int GetClipBox(HDC dc, LPRECT rect)
{
    gdi::DeviceContext* d = gdi::DcOf(dc);
    if (!d || !rect) return ERROR;
    // Unlike the combining calls, this asks for the effective clip, which includes the surface
    // bounds and the system clip.
    const QRegion& clip = d->Clip();
    if (clip.isEmpty()) {
        SetRectEmpty(rect);
        return NULLREGION;
    }
    const QRect box = clip.boundingRect();
    const POINT org = d->Current().viewportOrg;
    // QRect::right() is the last column inside, while a RECT's right side lies one past it, hence
    // left plus width. A box at left 10 with width 5 and origin 10 gives 0 to 5.
    SetRect(rect, box.left() - org.x, box.top() - org.y, box.left() + box.width() - org.x,
            box.top() + box.height() - org.y);
    return gdi::RegionType(clip);
}

int GetClipRgn(HDC dc, HRGN region)
{
    gdi::DeviceContext* d = gdi::DcOf(dc);
    gdi::Region* r = gdi::LookupAs<gdi::Region>(region, OBJ_REGION);
    if (!d || !r) return -1;
    if (!d->Current().hasClip) return 0;
    // Copies the context's own clip, not narrowed to the surface or the system clip.
    r->rgn = d->Current().clip;
    return 1;
}
