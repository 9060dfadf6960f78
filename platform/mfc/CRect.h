// CRect: a RECT with the platform's rectangle operations (right and bottom exclusive);
// converts from and to RECT and from a point with a size or two points.
#pragma once

#include <utility>

#include "platform/mfc/CPoint.h"
#include "platform/mfc/CSize.h"
#include "platform/win/types.h"

// Adds value-style operators and constructors to RECT without adding data, so a CRect can be
// handed to the platform calls as it is. Most operations pass this object to the global function
// of the same name, while the four-sided inflate, the moves and NormalizeRect change the edges
// directly. The compound operators change this rectangle, and the binary ones return a new one.
// Edges are kept as given, even when left exceeds right, until NormalizeRect is called.
class CRect : public RECT {
public:
    CRect() : RECT{0, 0, 0, 0} {}
    CRect(int l, int t, int r, int b) : RECT{l, t, r, b} {}
    CRect(const RECT& rc) : RECT(rc) {}
    // A null pointer gives the all-zero rectangle.
    CRect(LPCRECT rc) : RECT(rc ? *rc : RECT{0, 0, 0, 0}) {}
    CRect(POINT pt, SIZE size) : RECT{pt.x, pt.y, pt.x + size.cx, pt.y + size.cy} {}
    CRect(POINT topLeft, POINT bottomRight) : RECT{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y} {}

    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    CSize Size() const { return CSize(Width(), Height()); }
    // Returns a view of left and top, not a copy, so writing to it moves that corner. This depends
    // on CPoint adding no members to POINT and on top following left in RECT.
    CPoint& TopLeft() { return *reinterpret_cast<CPoint*>(&left); }
    // The same kind of view, over right and bottom.
    CPoint& BottomRight() { return *reinterpret_cast<CPoint*>(&right); }
    const CPoint& TopLeft() const { return *reinterpret_cast<const CPoint*>(&left); }
    const CPoint& BottomRight() const { return *reinterpret_cast<const CPoint*>(&right); }
    // The division truncates toward zero: edges 1 and 4 give 2, while -1 and -4 give -2.
    CPoint CenterPoint() const { return CPoint((left + right) / 2, (top + bottom) / 2); }

    operator LPRECT() { return this; }
    operator LPCRECT() const { return this; }

    BOOL IsRectEmpty() const { return ::IsRectEmpty(this); }
    // Narrower than IsRectEmpty: a rectangle from (5, 5) to (5, 5) is empty but not null.
    BOOL IsRectNull() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }
    BOOL PtInRect(POINT pt) const { return ::PtInRect(this, pt); }
    void SetRect(int l, int t, int r, int b) { ::SetRect(this, l, t, r, b); }
    void SetRectEmpty() { ::SetRectEmpty(this); }
    void CopyRect(LPCRECT src) { ::CopyRect(this, src); }
    BOOL EqualRect(LPCRECT rc) const { return ::EqualRect(this, rc); }

    void InflateRect(int dx, int dy) { ::InflateRect(this, dx, dy); }
    void InflateRect(SIZE size) { ::InflateRect(this, size.cx, size.cy); }
    // Positive amounts push each side outward on its own; negative ones pull it in, which is how
    // the four-sided DeflateRect uses it.
    void InflateRect(int l, int t, int r, int b)
    {
        left -= l;
        top -= t;
        right += r;
        bottom += b;
    }
    void DeflateRect(int dx, int dy) { ::InflateRect(this, -dx, -dy); }
    void DeflateRect(SIZE size) { ::InflateRect(this, -size.cx, -size.cy); }
    void DeflateRect(int l, int t, int r, int b) { InflateRect(-l, -t, -r, -b); }
    void OffsetRect(int dx, int dy) { ::OffsetRect(this, dx, dy); }
    void OffsetRect(POINT pt) { ::OffsetRect(this, pt.x, pt.y); }
    void OffsetRect(SIZE size) { ::OffsetRect(this, size.cx, size.cy); }
    void MoveToX(int x)
    {
        // Right is moved first because the shift needs the old left: with edges 10 and 30, moving
        // to 15 gives right 35, then left 15, and the width stays 20.
        right += x - left;
        left = x;
    }
    void MoveToY(int y)
    {
        // Bottom likewise has to change while top still holds its old value.
        bottom += y - top;
        top = y;
    }
    void MoveToXY(int x, int y)
    {
        MoveToX(x);
        MoveToY(y);
    }
    void NormalizeRect()
    {
        // The axes are handled separately, so one swapped pair does not disturb the other.
        if (left > right) std::swap(left, right);
        if (top > bottom) std::swap(top, bottom);
    }
    BOOL IntersectRect(LPCRECT a, LPCRECT b) { return ::IntersectRect(this, a, b); }
    BOOL UnionRect(LPCRECT a, LPCRECT b) { return ::UnionRect(this, a, b); }
    BOOL SubtractRect(LPCRECT a, LPCRECT b) { return ::SubtractRect(this, a, b); }

    CRect& operator=(const RECT& rc)
    {
        RECT::operator=(rc);
        return *this;
    }
    bool operator==(const RECT& rc) const { return ::EqualRect(this, &rc) != FALSE; }
    bool operator!=(const RECT& rc) const { return !(*this == rc); }
    CRect& operator+=(POINT pt)
    {
        OffsetRect(pt);
        return *this;
    }
    CRect& operator-=(POINT pt)
    {
        OffsetRect(-pt.x, -pt.y);
        return *this;
    }
    CRect& operator&=(const RECT& rc)
    {
        // The copy keeps the source apart from the destination, so the result cannot depend on the
        // order in which the call writes the edges.
        RECT a = *this;
        ::IntersectRect(this, &a, &rc);
        return *this;
    }
    CRect& operator|=(const RECT& rc)
    {
        // Copied for the same reason as in the intersection.
        RECT a = *this;
        ::UnionRect(this, &a, &rc);
        return *this;
    }
    CRect operator+(POINT pt) const
    {
        CRect r(*this);
        r.OffsetRect(pt);
        return r;
    }
    CRect operator-(POINT pt) const
    {
        CRect r(*this);
        r.OffsetRect(-pt.x, -pt.y);
        return r;
    }
    CRect operator&(const RECT& rc) const
    {
        CRect r;
        ::IntersectRect(&r, this, &rc);
        return r;
    }
    CRect operator|(const RECT& rc) const
    {
        CRect r;
        ::UnionRect(&r, this, &rc);
        return r;
    }
};
