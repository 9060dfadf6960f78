// Pens (HPEN): what lines and outlines are drawn with. The pen object and its stock pens;
// drawing with pens comes with the shape calls.
#pragma once

#include "platform/gdi/gdiobj.h"

#define PS_SOLID 0
#define PS_DASH 1
#define PS_DOT 2
#define PS_DASHDOT 3
#define PS_DASHDOTDOT 4
#define PS_NULL 5
#define PS_INSIDEFRAME 6

struct LOGPEN {
    UINT lopnStyle;
    POINT lopnWidth;  // x is the width; y unused
    COLORREF lopnColor;
};
typedef LOGPEN* LPLOGPEN;

HPEN CreatePen(int style, int width, COLORREF color);
HPEN CreatePenIndirect(const LOGPEN* pen);

namespace gdi {

class Pen : public Object {
public:
    explicit Pen(const LOGPEN& log) : Object(OBJ_PEN), log_(log) {}
    const LOGPEN& Log() const { return log_; }
    bool IsNull() const { return log_.lopnStyle == PS_NULL; }
    int Describe(int size, void* buffer) const override;

private:
    LOGPEN log_;
};

HPEN StockPen(int index);

}  // namespace gdi
