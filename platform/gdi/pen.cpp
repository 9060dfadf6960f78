/*
 * Creates pen objects and hands out the three stock pens. Every pen, stock ones included, comes
 * from CreatePen, which checks the style, stores the description in a Pen and registers it to get
 * a handle.
 */
#include "platform/gdi/pen.h"

#include <cstring>

namespace gdi {

int Pen::Describe(int size, void* buffer) const
{
    // Without a buffer the size argument is ignored.
    if (!buffer) return sizeof(LOGPEN);
    if (size < static_cast<int>(sizeof(LOGPEN))) return 0;
    std::memcpy(buffer, &log_, sizeof log_);
    return sizeof(LOGPEN);
}

HPEN StockPen(int index)
{
    // Made once, on the first call. The order must follow WHITE_PEN, BLACK_PEN, NULL_PEN, since
    // the index is an offset from WHITE_PEN: 8 - 6 picks the third.
    static const HPEN pens[] = {
        CreatePen(PS_SOLID, 1, RGB(255, 255, 255)),
        CreatePen(PS_SOLID, 1, RGB(0, 0, 0)),
        CreatePen(PS_NULL, 1, 0),
    };
    // Runs once, before any of these handles is returned, so DeleteObject never meets an unmarked
    // stock pen.
    static const bool marked = [] {
        for (HPEN p : pens) LookupAs<Pen>(p, OBJ_PEN)->MarkStock();
        return true;
    }();
    (void)marked;
    if (index < WHITE_PEN || index > NULL_PEN) return nullptr;
    return pens[index - WHITE_PEN];
}

}  // namespace gdi

HPEN CreatePen(int style, int width, COLORREF color)
{
    if (style < PS_SOLID || style > PS_INSIDEFRAME) return nullptr;
    // Widths below 1 draw one pixel wide.
    LOGPEN log{static_cast<UINT>(style), POINT{width < 0 ? 0 : width, 0}, color};
    return static_cast<HPEN>(gdi::Register(new gdi::Pen(log)));
}

HPEN CreatePenIndirect(const LOGPEN* pen)
{
    if (!pen) return nullptr;
    // A style too large for int turns negative and is refused by CreatePen; lopnWidth.y is
    // dropped.
    return CreatePen(static_cast<int>(pen->lopnStyle), pen->lopnWidth.x, pen->lopnColor);
}
