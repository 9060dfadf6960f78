/*
 * Turns a scroll state (range, page, position) into rectangles for two arrows and a thumb, and
 * turns mouse input on those rectangles back into a position. Layout computes the rectangles
 * relative to the bar's corner; HitTestPart and the drawing methods only read them, so a new state
 * shows only after Layout has run. OnEvent changes the position and reports it through
 * NotifyTarget but does not lay the bar out: the thumb follows when SetScrollState is called with
 * redraw, or directly while it is dragged. PosFromThumb is the inverse of Layout's thumb
 * placement, so the two must be changed together.
 */
#include "objects/general/scrollbar/ZVDPlayMScrollBar.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

#include "objects/general/group/ZVDPlayMGroup.h"
#include "objects/general/scrollbar/ZVDScrollBar.h"
#include "platform/gdi/gdiobj.h"
#include "platform/gdi/shape.h"
#include "platform/gdi/syscolor.h"
#include "platform/ui/CDC.h"
#include "player/ZVDPlayMObjectInternal.h"
#include "player/ZVDPlaySceneDoc.h"
#include "player/ZVOCXPlayerCtrl.h"

using playm::Saturate;

namespace {

constexpr long long kArrowHeight = 20;
constexpr long long kMinThumbHeight = 5;
// A track this short or shorter has no thumb.
constexpr long long kMinTrack = 5;
// Added before the move on each arrow press and cleared on release: with a step of 1, three
// presses without a release between them move 6, 11 and 16.
constexpr int kAccelerationStep = 5;
// A bar beyond any screen is not drawn: its edges would overflow the drawing calls.
constexpr long long kDrawLimit = 1LL << 29;

constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kWhite = RGB(255, 255, 255);

// v held to [lo, hi]; lo wins when a damaged file gives lo > hi.
long long Clamp(long long v, long long lo, long long hi)
{
    // The upper bound is tested first, which gives the lower one the last word: Clamp(5, 10, 0)
    // drops to 0 and then rises to 10.
    if (v > hi) v = hi;
    if (v < lo) v = lo;
    return v;
}

RECT MakeRect(long long l, long long t, long long r, long long b)
{
    return RECT{Saturate(l), Saturate(t), Saturate(r), Saturate(b)};
}

bool InRect(const RECT& rc, long long x, long long y)
{
    // Right and bottom edges lie outside, so touching parts share no row: with an arrow height of
    // 20, y 19 is in the up arrow and y 20 is not.
    return x >= rc.left && x < rc.right && y >= rc.top && y < rc.bottom;
}

}  // namespace

// The rectangles start empty, so HitTestPart answers ZVD_SCROLL_NOWHERE until Layout has filled
// them.
CZVDPlayMScrollBar::CZVDPlayMScrollBar()
    : m_dwSpare(0),
      m_rcUpArrow{0, 0, 0, 0},
      m_rcDownArrow{0, 0, 0, 0},
      m_rcThumb{0, 0, 0, 0},
      m_bDragging(0),
      m_nDragStartPos(0),
      m_nDragStartTop(0),
      m_ptDragPoint{0, 0},
      m_nAcceleration(0),
      m_pTarget(nullptr)
{
}

CZVDPlayMScrollBar::~CZVDPlayMScrollBar() = default;

CZVDScrollBar* CZVDPlayMScrollBar::GetScrollBarData() const { return static_cast<CZVDScrollBar*>(m_pData); }

RECT CZVDPlayMScrollBar::NormalLocation() const
{
    RECT rc = m_pData ? m_pData->Location : RECT{0, 0, 0, 0};
    if (rc.left > rc.right) std::swap(rc.left, rc.right);
    if (rc.top > rc.bottom) std::swap(rc.top, rc.bottom);
    return rc;
}

// ---------------------------------------------------------------------------------------
// Linking.

BOOL CZVDPlayMScrollBar::Init(CZVOCXPlayerCtrl* control)
{
    // 1.
    if (!CZVDPlayMObject::Init(control)) return 0;
    if (m_pData && m_pPage) {
        if (!m_pData->ScrollName.IsEmpty()) {
            // 2.
            AttachByName(m_pData->ScrollName);
        } else {
            // 3. An object naming this bar; a match among the page's own objects ends the
            // walk, one inside a group may be replaced by a later match.
            const CString& own = m_pData->name;
            auto names = [&own](CZVDPlayMObject* model) {
                return model && model->m_pData && model->m_pData->ScrollName == own;
            };
            CObList& objects = m_pPage->GetObjectList();
            for (POSITION pos = objects.GetHeadPosition(); pos;) {
                auto* model = static_cast<CZVDPlayMObject*>(objects.GetNext(pos));
                if (model == this) continue;
                // A group is not compared itself; only its direct members are, and the walk over
                // the page goes on afterwards.
                if (auto* group = dynamic_cast<CZVDPlayMGroup*>(model)) {
                    for (POSITION m = group->GetMembers().GetHeadPosition(); m;) {
                        auto* member = static_cast<CZVDPlayMObject*>(group->GetMembers().GetNext(m));
                        if (member == this || !names(member)) continue;
                        m_pTarget = member;
                        member->SetScrollBar(this);
                    }
                } else if (names(model)) {
                    m_pTarget = model;
                    model->SetScrollBar(this);
                    break;
                }
            }
        }
    }
    // 4.
    m_nEffectState = ZVD_EFFECT_WAITING;
    return 1;
}

BOOL CZVDPlayMScrollBar::AttachByName(const CString& name)
{
    CZVDPlayMObject* found = m_pPage ? m_pPage->FindObject(name) : nullptr;
    // A bar does not drive itself.
    if (found == this) found = nullptr;
    // Written even when nothing was found: the bar is then unlinked, and ObjEnter gives it the
    // scroll state of its own data.
    m_pTarget = found;
    if (found) found->SetScrollBar(this);
    return found != nullptr;
}

// One-way: unlike in AttachByName, the target is not told of the bar. A bar set as its own target
// would receive its own notifications, so that becomes no target.
void CZVDPlayMScrollBar::SetTarget(CZVDPlayMObject* target) { m_pTarget = target == this ? nullptr : target; }

int CZVDPlayMScrollBar::SetScrollState(const tagScrollBlock* state, int line, BOOL redraw)
{
    if (state) {
        if (state->Mask & ZVD_SCROLL_MASK_RANGE) {
            m_scroll.Min = state->Min;
            m_scroll.Max = state->Max;
        }
        if (state->Mask & ZVD_SCROLL_MASK_POS) m_scroll.Pos = state->Pos;
        if (state->Mask & ZVD_SCROLL_MASK_PAGE) m_scroll.Page = state->Page;
    }
    if (line != -1) m_nScrollStep = line;
    // Without redraw the rectangles keep the places of the old state, and hits are still judged by
    // them until the next Layout.
    if (redraw) {
        Layout();
        m_dwPendingFlags = ZVD_DRAW_DIRTY;
    }
    return 0;
}

// ---------------------------------------------------------------------------------------
// Geometry.

void CZVDPlayMScrollBar::Layout()
{
    const RECT loc = NormalLocation();
    const long long W = playm::Width(loc), H = playm::Height(loc);

    // 1, 2.
    long long a = kArrowHeight;
    // Below a height of 60 the arrows shrink to a third each: a height of 45 gives two arrows of
    // 15 and a track of 15.
    if (H / 3 < kArrowHeight) a = H / 3;
    m_rcUpArrow = MakeRect(0, 0, W, a);
    m_rcDownArrow = MakeRect(0, H - a, W, H);

    // 3.
    const long long track = H - 2 * a;
    if (track <= kMinTrack) {
        m_rcThumb = RECT{0, 0, 0, 0};
        return;
    }

    // 4. A range that fits in no page (Page + Max - Min == 0) gives the whole track.
    const long long page = m_scroll.Page;
    const long long range = static_cast<long long>(m_scroll.Max) - m_scroll.Min;
    const long long whole = page + range;
    // With a height of 200, Min 0, Max 150 and a page of 50, the track is 160 and the thumb 50 *
    // 160 / 200 = 40.
    long long thumb = whole != 0 ? page * track / whole : track;
    if (thumb < kMinThumbHeight) thumb = kMinThumbHeight;
    // The cap comes last, so the thumb cannot exceed the track and the travel below cannot be
    // negative.
    if (thumb > track) thumb = track;

    // 5. An empty range (Max == Min) leaves the thumb at the top.
    const long long travel = track - thumb;
    long long offset = 0;
    if (range != 0) {
        // In the same example the travel is 120, and position 75 gives 120 * 75 / 150 = 60. The
        // floor is taken before the half is added, so a share of 60.9 ends as 60, not 61.
        const double share = std::floor(static_cast<double>(travel * m_scroll.Pos) / static_cast<double>(range));
        offset = playm::Trunc(share + 0.5);
    }
    // The extra 1 sets the thumb one row below the arrow's edge, here at 60 + 20 + 1 = 81;
    // PosFromThumb takes the same 1 off again.
    const long long top = offset + a + 1;
    m_rcThumb = MakeRect(0, top, W, top + thumb);
}

int CZVDPlayMScrollBar::HitTestPart(POINT point)
{
    const RECT loc = NormalLocation();
    const long long W = playm::Width(loc), H = playm::Height(loc);
    const long long x = point.x, y = point.y;
    if (x < 0 || y < 0 || x >= W || y >= H) return ZVD_SCROLL_NOWHERE;
    // Testing the arrows before the thumb decides the row they can share: at the end of its travel
    // the thumb of Layout's example spans 141 to 181 while the down arrow starts at 180, so row
    // 180 counts as the arrow.
    if (InRect(m_rcUpArrow, x, y)) return ZVD_SCROLL_UP_ARROW;
    if (InRect(m_rcDownArrow, x, y)) return ZVD_SCROLL_DOWN_ARROW;
    if (InRect(m_rcThumb, x, y)) return ZVD_SCROLL_THUMB;
    if (InRect(MakeRect(0, m_rcUpArrow.bottom, W, m_rcThumb.top), x, y)) return ZVD_SCROLL_PAGE_UP;
    if (InRect(MakeRect(0, m_rcThumb.bottom, W, m_rcDownArrow.top), x, y)) return ZVD_SCROLL_PAGE_DOWN;
    return ZVD_SCROLL_NOWHERE;
}

// Undoes Layout's placement: a thumb top of 81 has moved 81 - 20 - 1 = 60 of 120, and 60 * 150 /
// 120 gives 75 again. The division drops fractions, and a thumb that fills the track yields 0
// before the clamp.
void CZVDPlayMScrollBar::PosFromThumb()
{
    const long long track = static_cast<long long>(m_rcDownArrow.top) - m_rcUpArrow.bottom;
    const long long travel = track - (static_cast<long long>(m_rcThumb.bottom) - m_rcThumb.top);
    long long pos = 0;
    if (travel > 0) {
        // Both factors may come near 2^32 on a dragged-away thumb of a damaged file.
        const __int128 moved = static_cast<__int128>(m_rcThumb.top) - m_rcUpArrow.bottom - 1;
        const __int128 range = static_cast<__int128>(m_scroll.Max) - m_scroll.Min;
        const __int128 q = moved * range / travel;
        pos = q > INT64_MAX ? INT64_MAX : q < INT64_MIN ? INT64_MIN : static_cast<long long>(q);
    }
    // The thumb itself may be dragged past the ends of the track; only the position is held. In
    // the example a top of 181 gives 200, which becomes 150.
    m_scroll.Pos = Saturate(Clamp(pos, m_scroll.Min, m_scroll.Max));
}

void CZVDPlayMScrollBar::MoveThumb(POINT to)
{
    // Shifts by the way since m_ptDragPoint, so a caller that goes on dragging must then move that
    // point to the pointer, or the same way counts twice. Sideways movement is kept too:
    // PosFromThumb ignores it and Layout resets it.
    playm::Offset(m_rcThumb, static_cast<long long>(to.x) - m_ptDragPoint.x,
                  static_cast<long long>(to.y) - m_ptDragPoint.y);
}

void CZVDPlayMScrollBar::NotifyTarget(int part)
{
    // Called after the position is stored, so the target receives the current one; a drag step,
    // part 5, arrives as code 0x10005.
    if (m_pTarget) m_pTarget->OnScroll(ZVD_SCROLL_CODE + part, m_scroll.Pos);
}

// ---------------------------------------------------------------------------------------
// Input.

BOOL CZVDPlayMScrollBar::OnEvent(int kind, POINT* point)
{
    // A copy: the control hands the same point to other models after the bar.
    const RECT loc = m_pData ? m_pData->Location : RECT{0, 0, 0, 0};
    POINT rel{0, 0};
    if (point) {
        rel.x = Saturate(static_cast<long long>(point->x) - loc.left);
        rel.y = Saturate(static_cast<long long>(point->y) - loc.top);
    }
    HWND window = m_pCtrl ? m_pCtrl->GetSafeHwnd() : nullptr;

    if (kind == ZVD_INPUT_LBUTTONDOWN) {
        // 1. Without a window a timer would be the thread's, under an id of its own.
        if (window) m_pCtrl->SetTimer(ZVD_SCROLLBAR_TIMER_ID, ZVD_SCROLLBAR_TIMER_INTERVAL, nullptr);
        // Done before the part is known, so a press that hits nothing also keeps capture and timer
        // until the release branch ends both.
        SetCapturedScrollBar(this);

        // 2.
        const long long pos = m_scroll.Pos;
        // A press without a point hits nothing; testing the default 0,0 instead could hit the up
        // arrow.
        const int part = point ? HitTestPart(rel) : ZVD_SCROLL_NOWHERE;
        switch (part) {
        case ZVD_SCROLL_UP_ARROW:
            // The sum is formed in long long, and growth stops once the acceleration reaches Max.
            // In a range of 0 to 150 with a step of 1, the first press takes position 50 to 50 - 1
            // - 5 = 44 and the next to 44 - 1 - 10 = 33.
            if (m_nAcceleration < m_scroll.Max) m_nAcceleration = Saturate(m_nAcceleration + 0LL + kAccelerationStep);
            m_scroll.Pos = Saturate(std::max(pos - m_nScrollStep - m_nAcceleration, 0LL + m_scroll.Min));
            break;
        case ZVD_SCROLL_DOWN_ARROW:
            if (m_nAcceleration < m_scroll.Max) m_nAcceleration = Saturate(m_nAcceleration + 0LL + kAccelerationStep);
            m_scroll.Pos = Saturate(std::min(pos + m_nScrollStep + m_nAcceleration, 0LL + m_scroll.Max));
            break;
        case ZVD_SCROLL_PAGE_UP:
            // Paging takes no acceleration: with Min 0 and a page of 50, position 75 goes to 25
            // and then stops at 0.
            m_scroll.Pos = Saturate(std::max(pos - m_scroll.Page, 0LL + m_scroll.Min));
            break;
        case ZVD_SCROLL_PAGE_DOWN:
            m_scroll.Pos = Saturate(std::min(pos + m_scroll.Page, 0LL + m_scroll.Max));
            break;
        case ZVD_SCROLL_THUMB:
            // Pressing the thumb leaves the position as it is, but the target is still notified,
            // with the thumb code.
            m_bDragging = 1;
            m_nDragStartPos = m_scroll.Pos;
            m_nDragStartTop = m_rcThumb.top;
            m_ptDragPoint = rel;
            break;
        default:
            return 0;
        }
        // 3.
        NotifyTarget(part);
        return 1;
    }

    if (kind == ZVD_INPUT_LBUTTONUP) {
        m_nAcceleration = 0;
        if (window) m_pCtrl->KillTimer(ZVD_SCROLLBAR_TIMER_ID);
        ClearCapturedScrollBar(this);
        // The last stretch up to the release point is added before the drop is reported. The flag
        // falls only after that, so during the target's OnScroll the bar still counts as dragging.
        if (m_bDragging) {
            if (point) MoveThumb(rel);
            PosFromThumb();
            NotifyTarget(ZVD_SCROLL_THUMB_DROP);
            m_bDragging = 0;
        }
        return 1;
    }

    // The low word of kind holds the message and the high word the key flags. A move with the left
    // button down is consumed even without a drag; one without the button goes to the base.
    if ((kind & 0xFFFF) == ZVD_INPUT_MOUSEMOVE && ((kind >> 16) & MK_LBUTTON)) {
        if (m_bDragging && point) {
            MoveThumb(rel);
            m_ptDragPoint = rel;
            PosFromThumb();
            NotifyTarget(ZVD_SCROLL_THUMB);
        }
        return 1;
    }

    // 4.
    return CZVDPlayMObject::OnEvent(kind, point);
}

// ---------------------------------------------------------------------------------------
// Actions, properties and the lifecycle.

BOOL CZVDPlayMScrollBar::ExecuteMethod(CString name, void** args)
{
    if (CZVDPlayMObject::ExecuteMethod(name, args)) return 1;
    return name == "SetText";
}

BOOL CZVDPlayMScrollBar::GetProperty(CString name, double** out)
{
    if (CZVDPlayMObject::GetProperty(name, out)) return 1;
    return name == "Text";
}

DWORD CZVDPlayMScrollBar::GetDrawFlags() { return GetBelowDrawFlags(this); }

void CZVDPlayMScrollBar::ObjEnter()
{
    // A linked bar gets neither state nor layout here; both reach it through SetScrollState.
    if (!m_pTarget && m_pData) {
        m_scroll = m_pData->ScrollBlock;
        m_nScrollStep = GetScrollBarData()->Delta;
        Layout();
    }
    m_bDragging = 0;
    m_dwPendingFlags = ZVD_DRAW_DIRTY;
    m_nEffectState = ZVD_EFFECT_SHOWN;
}

void CZVDPlayMScrollBar::ObjExit()
{
    m_dwPendingFlags = ZVD_DRAW_DIRTY;
    m_nEffectState = ZVD_EFFECT_GONE;
}

// ---------------------------------------------------------------------------------------
// Drawing.

int CZVDPlayMScrollBar::Draw(DWORD /*objectTime*/, DWORD /*frameFlags*/)
{
    HDC backDC = m_pCtrl ? m_pCtrl->GetBackDC() : nullptr;
    const RECT loc = NormalLocation();
    if (!backDC || loc.left < -kDrawLimit || loc.top < -kDrawLimit || loc.right > kDrawLimit ||
        loc.bottom > kDrawLimit)
        return ZVD_DRAW_VISIBLE;

    CDC dc;
    // Attached only after the early return and detached at the end, because the DC is the
    // control's and the wrapper must not keep it.
    dc.Attach(backDC);
    // 1.
    dc.Draw3dRect(&loc, kBlack, kBlack);
    // 2-4.
    DrawUpArrow(&dc);
    DrawDownArrow(&dc);
    DrawThumb(&dc);
    dc.Detach();
    return ZVD_DRAW_VISIBLE;
}

namespace {

// The arrow's frame and its black triangle.
void DrawArrow(CDC* dc, const RECT& rc, const POINT (&triangle)[3])
{
    dc->Draw3dRect(&rc, GetSysColor(COLOR_BTNHIGHLIGHT), GetSysColor(COLOR_BTNSHADOW));
    // Stock objects need no deleting, but the DC outlives this call, so the old brush and pen must
    // be selected back.
    HGDIOBJ oldBrush = dc->SelectObject(GetStockObject(BLACK_BRUSH));
    HGDIOBJ oldPen = dc->SelectObject(GetStockObject(BLACK_PEN));
    Polygon(*dc, triangle, 3);
    dc->SelectObject(oldPen);
    dc->SelectObject(oldBrush);
}

}  // namespace

void CZVDPlayMScrollBar::DrawUpArrow(CDC* dc)
{
    const RECT loc = NormalLocation();
    RECT rc = m_rcUpArrow;
    OffsetRect(&rc, loc.left, loc.top);
    // Three sides move in by one to leave the bar's frame visible; the side facing the track
    // stays.
    rc.left += 1;
    rc.top += 1;
    rc.right -= 1;
    const LONG w = rc.right - rc.left, h = rc.bottom - rc.top;
    // For a width of 16 and a height of 19 the tip lies 8 across and 4 down, and the base runs
    // from 4 to 12 across at 14 down.
    const POINT triangle[3] = {{rc.left + (w >> 1), rc.top + (h >> 2)},
                               {rc.left + (w >> 2), rc.top + ((3 * h) >> 2)},
                               {rc.left + ((3 * w) >> 2), rc.top + ((3 * h) >> 2)}};
    DrawArrow(dc, rc, triangle);
}

void CZVDPlayMScrollBar::DrawDownArrow(CDC* dc)
{
    const RECT loc = NormalLocation();
    RECT rc = m_rcDownArrow;
    OffsetRect(&rc, loc.left, loc.top);
    rc.left += 1;
    rc.right -= 1;
    rc.bottom -= 1;
    const LONG w = rc.right - rc.left, h = rc.bottom - rc.top;
    // The same shares as in the up arrow, measured from the right and bottom edges, so the tip
    // points down.
    const POINT triangle[3] = {{rc.right - (w >> 1), rc.bottom - (h >> 2)},
                               {rc.right - (w >> 2), rc.bottom - ((3 * h) >> 2)},
                               {rc.right - ((3 * w) >> 2), rc.bottom - ((3 * h) >> 2)}};
    DrawArrow(dc, rc, triangle);
}

void CZVDPlayMScrollBar::DrawThumb(CDC* dc)
{
    // No thumb on a track too short for one.
    if (IsRectEmpty(&m_rcThumb)) return;
    const RECT loc = NormalLocation();
    RECT rc = m_rcThumb;
    OffsetRect(&rc, loc.left, loc.top);
    rc.left += 1;
    rc.right -= 1;
    dc->Draw3dRect(&rc, kWhite, kBlack);
    // A second rectangle one unit further in, with the light and dark sides exchanged, gives the
    // thumb a ridged edge.
    InflateRect(&rc, -1, -1);
    dc->Draw3dRect(&rc, GetSysColor(COLOR_BTNSHADOW), kWhite);
}
