/*
 * Implements device contexts: the drawing state, the holds on selected objects, the effective clip
 * and the painter that draws with them. Public calls resolve the HDC with DcOf and then read or
 * change the current State. Each current or saved State holds the objects it names, so selecting,
 * saving, restoring and destroying must keep those counts balanced. Clip() caches the intersection
 * of surface, system clip and selected clip, and whatever changes one of these marks it dirty.
 * DcPainter brings target, clip and viewport origin together in a QPainter.
 */
#include "platform/gdi/dc.h"

#include <algorithm>
#include <cstdlib>

#include "platform/gdi/bitmap.h"
#include "platform/gdi/brush.h"
#include "platform/gdi/dcobj.h"
#include "platform/gdi/font.h"
#include "platform/gdi/pen.h"
#include "platform/gdi/regionobj.h"

namespace gdi {

DeviceContext::DeviceContext() : Object(OBJ_MEMDC)
{
    state_.bitmap = DefaultBitmap();
    state_.brush = StockBrush(WHITE_BRUSH);
    state_.pen = StockPen(BLACK_PEN);
    state_.font = StockFont(SYSTEM_FONT);
    HoldState(state_);
}

// Leaves the bitmap slot alone, since drawing goes to the fixed surface and Select refuses bitmaps
// for this type.
DeviceContext::DeviceContext(std::shared_ptr<Surface> surface) : Object(OBJ_DC), fixedSurface_(std::move(surface))
{
    state_.brush = StockBrush(WHITE_BRUSH);
    state_.pen = StockPen(BLACK_PEN);
    state_.font = StockFont(SYSTEM_FONT);
    HoldState(state_);
}

// Saved states count as holders too, so contexts destroyed without a matching RestoreDC still give
// back what those states held.
DeviceContext::~DeviceContext()
{
    ReleaseState(state_);
    for (const State& s : saved_) ReleaseState(s);
}

void DeviceContext::Hold(HGDIOBJ h)
{
    Object* o = Lookup(h);
    if (!o) return;
    ++o->holders;
    // The owner is what keeps a bitmap from being selected into a second context. Stock bitmaps
    // get none because several contexts may have them selected at once.
    if (o->Type() == OBJ_BITMAP && !o->IsStock()) o->owner = this;
}

void DeviceContext::Release(HGDIOBJ h)
{
    Object* o = Lookup(h);
    if (!o || o->holders <= 0) return;
    // A bitmap replaced in the current state but still named by a saved one keeps a holder, and so
    // its owner, until that state goes too.
    if (--o->holders == 0) o->owner = nullptr;
}

void DeviceContext::HoldState(const State& s)
{
    Hold(s.bitmap);
    Hold(s.brush);
    Hold(s.pen);
    Hold(s.font);
}

void DeviceContext::ReleaseState(const State& s)
{
    Release(s.bitmap);
    Release(s.brush);
    Release(s.pen);
    Release(s.font);
}

Surface* DeviceContext::Target() const
{
    // A fixed surface wins over the bitmap slot. Null means there is nothing to draw on, as when
    // the bitmap handle no longer resolves.
    if (fixedSurface_) return fixedSurface_.get();
    Bitmap* b = LookupAs<Bitmap>(state_.bitmap, OBJ_BITMAP);
    return b ? b->SurfaceRef().get() : nullptr;
}

// Shares ownership, for users such as DcPainter that need the surface to outlive a change of
// selection.
std::shared_ptr<Surface> DeviceContext::TargetRef() const
{
    if (fixedSurface_) return fixedSurface_;
    Bitmap* b = LookupAs<Bitmap>(state_.bitmap, OBJ_BITMAP);
    return b ? b->SurfaceRef() : nullptr;
}

Brush* DeviceContext::SelectedBrush() const { return BrushOf(static_cast<HBRUSH>(state_.brush)); }
Pen* DeviceContext::SelectedPen() const { return LookupAs<Pen>(state_.pen, OBJ_PEN); }
Font* DeviceContext::SelectedFont() const { return LookupAs<Font>(state_.font, OBJ_FONT); }

bool DeviceContext::Monochrome() const
{
    if (fixedSurface_) return false;
    Bitmap* b = LookupAs<Bitmap>(state_.bitmap, OBJ_BITMAP);
    return b && b->Monochrome();
}

// Returns the replaced handle, or null with the slots unchanged when the object is refused.
HGDIOBJ DeviceContext::Select(Object* object)
{
    HGDIOBJ* slot = nullptr;
    switch (object->Type()) {
    case OBJ_BITMAP:
        if (Type() != OBJ_MEMDC) return nullptr;
        if (!object->IsStock() && object->owner && object->owner != this) return nullptr;
        slot = &state_.bitmap;
        // The clip is bounded by the target's size, which may differ with the new bitmap.
        clipDirty_ = true;
        break;
    case OBJ_BRUSH: slot = &state_.brush; break;
    case OBJ_PEN: slot = &state_.pen; break;
    case OBJ_FONT: slot = &state_.font; break;
    default: return nullptr;
    }
    HGDIOBJ previous = *slot;
    HGDIOBJ next = HandleOf(object);
    // Selecting the same object again must not touch the counts: the slot already has its one
    // hold.
    if (previous == next) return previous;
    Hold(next);
    Release(previous);
    *slot = next;
    return previous;
}

int DeviceContext::Save()
{
    // The copy names the same objects as the current state, so it needs holds of its own.
    saved_.push_back(state_);
    HoldState(state_);
    return static_cast<int>(saved_.size());
}

// Goes back to a saved state and drops it together with the ones above it. With three saved, level
// 2 makes saved_[1] current, releases saved_[2] and leaves one saved state.
bool DeviceContext::Restore(int level)
{
    const int count = static_cast<int>(saved_.size());
    // With three saved states, -1 becomes 3 and -3 becomes 1; -4 becomes 0 and is refused below.
    if (level < 0) level = count + 1 + level;
    if (level < 1 || level > count) return false;
    // Must come before state_ is overwritten, or the handles to release would be lost. Objects the
    // saved state shares keep its hold, so their count does not reach zero here.
    ReleaseState(state_);
    state_ = saved_[static_cast<size_t>(level - 1)];
    // The restored state keeps the hold its saved copy had; the states above it end.
    for (int i = count - 1; i >= level; --i) ReleaseState(saved_[static_cast<size_t>(i)]);
    saved_.resize(static_cast<size_t>(level - 1));
    clipDirty_ = true;
    return true;
}

void DeviceContext::SetClip(const QRegion* rgn)
{
    state_.hasClip = rgn != nullptr;
    state_.clip = rgn ? *rgn : QRegion();
    clipDirty_ = true;
}

// A second limit beside the selected clip. It sits outside State, so SaveDC and RestoreDC leave it
// alone.
void DeviceContext::SetSystemClip(const QRegion* rgn)
{
    hasSystemClip_ = rgn != nullptr;
    systemClip_ = rgn ? *rgn : QRegion();
    clipDirty_ = true;
}

// Rebuilt only when dirty, so new code that changes the target or either clip must set clipDirty_.
// The reference is to the cached member, whose content changes at the next rebuild; copy it to
// keep it. Without a target the region is empty.
const QRegion& DeviceContext::Clip() const
{
    if (clipDirty_) {
        const Surface* s = Target();
        clip_ = s ? QRegion(s->Bounds()) : QRegion();
        if (hasSystemClip_) clip_ &= systemClip_;
        if (state_.hasClip) clip_ &= state_.clip;
        clipDirty_ = false;
    }
    return clip_;
}

// Adds the viewport origin and sorts the sides, so a rectangle given backwards still works: left
// 10 and right 4 at origin 0 become x 4, width 6.
QRect DeviceContext::ToDevice(const RECT& rc) const
{
    // Held far outside any surface, so that sides and sizes from works cannot overflow.
    static constexpr long long kLimit = 1LL << 29;
    // The sum is made in 64 bits before clamping. Two sides at opposite limits are 2^30 apart,
    // which still fits an int.
    auto hold = [](long long v) { return static_cast<int>(std::clamp(v, -kLimit, kLimit)); };
    const int x0 = hold(static_cast<long long>(rc.left) + state_.viewportOrg.x);
    const int x1 = hold(static_cast<long long>(rc.right) + state_.viewportOrg.x);
    const int y0 = hold(static_cast<long long>(rc.top) + state_.viewportOrg.y);
    const int y1 = hold(static_cast<long long>(rc.bottom) + state_.viewportOrg.y);
    return QRect(std::min(x0, x1), std::min(y0, y1), std::abs(x1 - x0), std::abs(y1 - y0));
}

void DeviceContext::Record(const char* op, std::initializer_list<long> args, std::string text) const
{
    // Leaves before building the DrawCall, so contexts without a recorder skip that work.
    if (!recorder_) return;
    DrawCall call;
    call.op = op;
    call.args = args;
    call.text = std::move(text);
    recorder_->Record(call);
}

void DeviceContext::Record(DrawCall call) const
{
    if (recorder_) recorder_->Record(call);
}

bool DrawCall::Has(const std::string& name) const
{
    for (const auto& v : values)
        if (v.first == name) return true;
    return false;
}

// The first entry with the name wins if there are several. Has tells a missing value from one that
// equals the fallback.
double DrawCall::Value(const std::string& name, double otherwise) const
{
    for (const auto& v : values)
        if (v.first == name) return v.second;
    return otherwise;
}

// Maps copies through the call's transform; the recorded points stay as they were.
std::vector<QPointF> DrawCall::DevicePoints() const
{
    std::vector<QPointF> out;
    out.reserve(points.size());
    for (const QPointF& p : points) out.push_back(transform.map(p));
    return out;
}

DeviceContext* DcOf(HDC dc) { return LookupAs<DeviceContext>(dc, OBJ_DC); }

HDC CreateSurfaceDC(std::shared_ptr<Surface> surface)
{
    return static_cast<HDC>(Register(new DeviceContext(std::move(surface))));
}

// The null surface gives the context no fixed target, while the recorder receives the calls passed
// to Record.
HDC CreateRecordingDC(Recorder* recorder)
{
    DeviceContext* dc = new DeviceContext(std::shared_ptr<Surface>());
    dc->SetRecorder(recorder);
    return static_cast<HDC>(Register(dc));
}

void SetSystemClip(HDC dc, const QRegion* rgn)
{
    if (DeviceContext* d = DcOf(dc)) d->SetSystemClip(rgn);
}

// Takes target, clip and origin as they are now; later changes to the context do not reach this
// painter. If there is no surface or begin fails, the painter stays inactive.
DcPainter::DcPainter(DeviceContext& dc) : surface_(dc.TargetRef())
{
    if (!surface_) return;
    // Kept as a member because QPainter needs its paint device to exist until end().
    image_ = surface_->Image();
    if (!painter_.begin(&image_)) return;
    const QTransform toImage = surface_->ImageTransform();
    painter_.setTransform(toImage);
    // Set while only the image transform is active, because the clip is in device coordinates. Qt
    // maps it with the transform in force at this moment, so the viewport shift added next does
    // not move it.
    painter_.setClipRegion(dc.Clip());
    const POINT org = dc.Current().viewportOrg;
    // The left factor applies first: with origin (10, 0), logical x 3 becomes device x 13 and is
    // then mapped to the image.
    painter_.setTransform(QTransform::fromTranslate(org.x, org.y) * toImage);
}

DcPainter::~DcPainter()
{
    // Ends painting before the members are destroyed, so the image and surface are still there.
    if (painter_.isActive()) painter_.end();
}

}  // namespace gdi

using gdi::DcOf;
using gdi::DeviceContext;

// The argument is not used: the new context starts with the default bitmap and stock objects
// whatever is passed.
HDC CreateCompatibleDC(HDC dc)
{
    return static_cast<HDC>(gdi::Register(new DeviceContext));
}

BOOL DeleteDC(HDC dc)
{
    DeviceContext* d = DcOf(dc);
    return d && gdi::DestroyObject(d) ? TRUE : FALSE;
}

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object)
{
    DeviceContext* d = DcOf(dc);
    if (!d) return nullptr;
    const uintptr_t value = reinterpret_cast<uintptr_t>(object);
    // Small values are system colour brushes, not registered handles, so BrushOf resolves them.
    // Select then stores the brush's own handle, which is what a later call returns as the
    // previous one.
    gdi::Object* o = (value >= 1 && value <= 31) ? gdi::BrushOf(static_cast<HBRUSH>(object)) : gdi::Lookup(object);
    if (!o) return nullptr;
    if (o->Type() == OBJ_REGION) {
        const QRegion& rgn = static_cast<gdi::Region*>(o)->rgn;
        d->SetClip(&rgn);
        // The result is a region type cast to a handle type; it must not be selected back or
        // deleted.
        return reinterpret_cast<HGDIOBJ>(static_cast<intptr_t>(gdi::RegionType(rgn)));
    }
    return d->Select(o);
}

HGDIOBJ GetCurrentObject(HDC dc, UINT type)
{
    DeviceContext* d = DcOf(dc);
    if (!d) return nullptr;
    switch (type) {
    case OBJ_BITMAP: return d->Current().bitmap;
    case OBJ_BRUSH: return d->Current().brush;
    case OBJ_PEN: return d->Current().pen;
    case OBJ_FONT: return d->Current().font;
    default: return nullptr;
    }
}

int SaveDC(HDC dc)
{
    DeviceContext* d = DcOf(dc);
    return d ? d->Save() : 0;
}

BOOL RestoreDC(HDC dc, int level)
{
    DeviceContext* d = DcOf(dc);
    return d && d->Restore(level) ? TRUE : FALSE;
}

COLORREF SetTextColor(HDC dc, COLORREF color)
{
    DeviceContext* d = DcOf(dc);
    if (!d) return CLR_INVALID;
    const COLORREF previous = d->Current().textColor;
    d->Current().textColor = color;
    return previous;
}

COLORREF GetTextColor(HDC dc)
{
    DeviceContext* d = DcOf(dc);
    return d ? d->Current().textColor : CLR_INVALID;
}

COLORREF SetBkColor(HDC dc, COLORREF color)
{
    DeviceContext* d = DcOf(dc);
    if (!d) return CLR_INVALID;
    const COLORREF previous = d->Current().bkColor;
    d->Current().bkColor = color;
    return previous;
}

COLORREF GetBkColor(HDC dc)
{
    DeviceContext* d = DcOf(dc);
    return d ? d->Current().bkColor : CLR_INVALID;
}

int SetBkMode(HDC dc, int mode)
{
    DeviceContext* d = DcOf(dc);
    // Valid modes start at 1, so a return of 0 is clearly a failure. SetROP2 and SetStretchBltMode
    // rely on the same thing.
    if (!d || (mode != TRANSPARENT && mode != OPAQUE)) return 0;
    const int previous = d->Current().bkMode;
    d->Current().bkMode = mode;
    return previous;
}

int GetBkMode(HDC dc)
{
    DeviceContext* d = DcOf(dc);
    return d ? d->Current().bkMode : 0;
}

int SetROP2(HDC dc, int rop2)
{
    DeviceContext* d = DcOf(dc);
    if (!d || rop2 < R2_BLACK || rop2 > R2_WHITE) return 0;
    const int previous = d->Current().rop2;
    d->Current().rop2 = rop2;
    return previous;
}

int GetROP2(HDC dc)
{
    DeviceContext* d = DcOf(dc);
    return d ? d->Current().rop2 : 0;
}

int SetStretchBltMode(HDC dc, int mode)
{
    DeviceContext* d = DcOf(dc);
    if (!d || mode < BLACKONWHITE || mode > HALFTONE) return 0;
    const int previous = d->Current().stretchMode;
    d->Current().stretchMode = mode;
    return previous;
}

int GetStretchBltMode(HDC dc)
{
    DeviceContext* d = DcOf(dc);
    return d ? d->Current().stretchMode : 0;
}

UINT SetTextAlign(HDC dc, UINT align)
{
    DeviceContext* d = DcOf(dc);
    // Zero cannot signal failure here, since it is the valid alignment TA_LEFT | TA_TOP.
    if (!d) return 0xFFFFFFFFu;  // GDI_ERROR
    const UINT previous = d->Current().textAlign;
    d->Current().textAlign = align;
    return previous;
}

UINT GetTextAlign(HDC dc)
{
    DeviceContext* d = DcOf(dc);
    return d ? d->Current().textAlign : 0xFFFFFFFFu;
}

BOOL SetViewportOrgEx(HDC dc, int x, int y, LPPOINT previous)
{
    DeviceContext* d = DcOf(dc);
    if (!d) return FALSE;
    if (previous) *previous = d->Current().viewportOrg;
    // The cached clip stays valid because it is in device coordinates; ToDevice, GetClipBox and
    // DcPainter read the origin when they run.
    d->Current().viewportOrg = POINT{x, y};
    return TRUE;
}

BOOL GetViewportOrgEx(HDC dc, LPPOINT origin)
{
    DeviceContext* d = DcOf(dc);
    if (!d || !origin) return FALSE;
    *origin = d->Current().viewportOrg;
    return TRUE;
}

BOOL OffsetViewportOrgEx(HDC dc, int dx, int dy, LPPOINT previous)
{
    DeviceContext* d = DcOf(dc);
    if (!d) return FALSE;
    const POINT org = d->Current().viewportOrg;
    // Passing previous on reports the origin before the move: (10, 20) offset by (5, -5) stores
    // (15, 15) and reports (10, 20).
    return SetViewportOrgEx(dc, org.x + dx, org.y + dy, previous);
}

int GetDeviceCaps(HDC dc, int index)
{
    DeviceContext* d = DcOf(dc);
    if (!d) return 0;
    const gdi::Surface* s = d->Target();
    switch (index) {
    // The size is that of the current target, so for a memory context it follows the selected
    // bitmap. The colour depth and resolution below are fixed, even with a monochrome bitmap
    // selected.
    case HORZRES: return s ? s->Width() : 0;
    case VERTRES: return s ? s->Height() : 0;
    case BITSPIXEL: return 32;
    case PLANES: return 1;
    case NUMCOLORS: return -1;
    case LOGPIXELSX:
    case LOGPIXELSY: return 96;
    default: return 0;
    }
}
