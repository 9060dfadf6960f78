#include "platform/gdi/brush.h"

#include <cstring>
#include <mutex>

#include "platform/gdi/syscolor.h"

namespace gdi {

int Brush::Describe(int size, void* buffer) const
{
    if (!buffer) return sizeof(LOGBRUSH);
    if (size < static_cast<int>(sizeof(LOGBRUSH))) return 0;
    std::memcpy(buffer, &log_, sizeof log_);
    return sizeof(LOGBRUSH);
}

namespace {

HBRUSH MakeStock(UINT style, COLORREF color)
{
    Brush* b = new Brush(LOGBRUSH{style, color, 0});
    b->MarkStock();
    return static_cast<HBRUSH>(Register(b));
}

}  // namespace

HBRUSH StockBrush(int index)
{
    static const HBRUSH brushes[] = {
        MakeStock(BS_SOLID, RGB(255, 255, 255)), MakeStock(BS_SOLID, RGB(192, 192, 192)),
        MakeStock(BS_SOLID, RGB(128, 128, 128)), MakeStock(BS_SOLID, RGB(64, 64, 64)),
        MakeStock(BS_SOLID, RGB(0, 0, 0)),       MakeStock(BS_NULL, 0),
    };
    if (index < WHITE_BRUSH || index > NULL_BRUSH) return nullptr;
    return brushes[index];
}

HBRUSH SysColorBrush(int index)
{
    static HBRUSH brushes[kSysColorCount];
    static std::once_flag once;
    std::call_once(once, [] {
        for (int i = 0; i < kSysColorCount; ++i) brushes[i] = MakeStock(BS_SOLID, GetSysColor(i));
    });
    return brushes[index];
}

Brush* BrushOf(HBRUSH brush)
{
    const uintptr_t value = reinterpret_cast<uintptr_t>(brush);
    if (value >= 1 && value <= static_cast<uintptr_t>(kSysColorCount) && value != 26)
        return LookupAs<Brush>(SysColorBrush(static_cast<int>(value - 1)), OBJ_BRUSH);
    return LookupAs<Brush>(brush, OBJ_BRUSH);
}

}  // namespace gdi

HBRUSH CreateSolidBrush(COLORREF color)
{
    return static_cast<HBRUSH>(gdi::Register(new gdi::Brush(LOGBRUSH{BS_SOLID, color, 0})));
}

HBRUSH CreateBrushIndirect(const LOGBRUSH* brush)
{
    if (!brush) return nullptr;
    if (brush->lbStyle != BS_SOLID && brush->lbStyle != BS_NULL) return nullptr;
    return static_cast<HBRUSH>(gdi::Register(new gdi::Brush(*brush)));
}
