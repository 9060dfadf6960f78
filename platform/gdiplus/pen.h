// GDI+ pens: colour (or brush), width in world units, dash style and pattern in units of
// max(width, 1), start, end and dash caps, joins (miter, limit 10, by default), alignment
// (centred or inset) and custom line caps made from a stroke path.
#pragma once

#include <memory>
#include <vector>

#include "platform/gdiplus/color.h"
#include "platform/gdiplus/path.h"
#include "platform/gdiplus/types.h"

class QPainterPath;
class QPen;
class QPointF;

namespace Gdiplus {

class Brush;

// A line end drawn from a path in cap coordinates: the origin at the line's end point, +y
// along the line beyond the end, scaled by the pen width (and the width scale). Only the
// stroke path is drawn here (with the line's pen); a fill path is kept but not painted.
class CustomLineCap {
public:
    CustomLineCap(const GraphicsPath* fillPath, const GraphicsPath* strokePath, LineCap baseCap = LineCapFlat,
                  REAL baseInset = 0);
    CustomLineCap* Clone() const { return new CustomLineCap(*this); }

    Status SetBaseCap(LineCap baseCap);
    LineCap GetBaseCap() const { return baseCap_; }
    Status SetBaseInset(REAL inset);
    REAL GetBaseInset() const { return baseInset_; }
    Status SetWidthScale(REAL widthScale);
    REAL GetWidthScale() const { return widthScale_; }
    Status SetStrokeJoin(LineJoin lineJoin);
    LineJoin GetStrokeJoin() const { return strokeJoin_; }
    Status GetLastStatus() const { return Ok; }

    const GraphicsPath& StrokePath() const { return stroke_; }
    const GraphicsPath& FillPath() const { return fill_; }
    // The stroke path placed at a line end: end point, unit direction along the line
    // towards the end, pen width.
    QPainterPath Placed(const QPointF& end, const QPointF& direction, double penWidth) const;

private:
    GraphicsPath fill_;
    GraphicsPath stroke_;
    LineCap baseCap_;
    REAL baseInset_;
    REAL widthScale_ = 1;
    LineJoin strokeJoin_ = LineJoinMiter;
};

class Pen {
public:
    Pen(const Color& color, REAL width = 1.0f);
    Pen(const Brush* brush, REAL width = 1.0f);
    Pen(const Pen& other);
    Pen& operator=(const Pen&) = delete;
    ~Pen();
    Pen* Clone() const { return new Pen(*this); }

    Status SetWidth(REAL width);
    REAL GetWidth() const { return width_; }
    Status SetColor(const Color& color);
    Status GetColor(Color* color) const;
    Status SetBrush(const Brush* brush);
    // The brush the pen paints with, or null for a plain colour.
    const Brush* GetBrush() const { return brush_.get(); }

    Status SetLineCap(LineCap startCap, LineCap endCap, DashCap dashCap);
    Status SetStartCap(LineCap startCap);
    Status SetEndCap(LineCap endCap);
    LineCap GetStartCap() const { return startCap_; }
    LineCap GetEndCap() const { return endCap_; }
    // The cap of the dash ends inside the line; the line's own ends keep its start and end
    // caps.
    Status SetDashCap(DashCap dashCap);
    DashCap GetDashCap() const { return dashCap_; }
    Status SetCustomStartCap(const CustomLineCap* customCap);
    Status SetCustomEndCap(const CustomLineCap* customCap);
    const CustomLineCap* CustomStartCap() const { return customStart_.get(); }
    const CustomLineCap* CustomEndCap() const { return customEnd_.get(); }

    Status SetLineJoin(LineJoin lineJoin);
    LineJoin GetLineJoin() const { return join_; }
    Status SetMiterLimit(REAL miterLimit);
    REAL GetMiterLimit() const { return miterLimit_; }
    // Inset: inside closed figures, the whole width within the figure.
    Status SetAlignment(PenAlignment penAlignment);
    PenAlignment GetAlignment() const { return alignment_; }

    // Styles 0 to 4 (5, custom, comes with SetDashPattern); any other value is refused and
    // the style stays.
    Status SetDashStyle(DashStyle dashStyle);
    DashStyle GetDashStyle() const { return dashStyle_; }
    Status SetDashOffset(REAL dashOffset);
    REAL GetDashOffset() const { return dashOffset_; }
    Status SetDashPattern(const REAL* dashArray, INT count);
    INT GetDashPatternCount() const;
    // The pattern in widths; count must be GetDashPatternCount.
    Status GetDashPattern(REAL* dashArray, INT count) const;

    Status GetLastStatus() const
    {
        Status s = last_;
        last_ = Ok;
        return s;
    }

    // The dash pattern in use, in units of the width; empty when solid.
    std::vector<double> DashLengths() const;
    // The pen for Qt at a given width (world units, or device pixels when cosmetic, with
    // deviceScale device pixels per world unit), with GDI+'s caps, joins and dashes (in
    // max(width, 1) world units). The colour (or brush) is the caller's.
    QPen ToQt(double width, bool cosmetic, double deviceScale = 1) const;

private:
    Status Fail(Status s) const
    {
        last_ = s;
        return s;
    }

    ARGB color_;
    std::unique_ptr<Brush> brush_;
    REAL width_;
    LineCap startCap_ = LineCapFlat;
    LineCap endCap_ = LineCapFlat;
    DashCap dashCap_ = DashCapFlat;
    LineJoin join_ = LineJoinMiter;
    REAL miterLimit_;
    PenAlignment alignment_ = PenAlignmentCenter;
    DashStyle dashStyle_ = DashStyleSolid;
    REAL dashOffset_ = 0;
    std::vector<REAL> dashPattern_;
    std::unique_ptr<CustomLineCap> customStart_;
    std::unique_ptr<CustomLineCap> customEnd_;
    mutable Status last_ = Ok;
};

}  // namespace Gdiplus
