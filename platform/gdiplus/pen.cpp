/*
 * Holds a pen's state and turns it into a QPen when something is to be drawn. The setters store
 * what they are given, with checks where a null, a dash style or a dash length could be wrong; a
 * refusal returns its status and keeps it in last_ through Fail. Brushes and custom caps are
 * cloned, so the pen owns its copies. DashLengths picks the pattern in force, for GetDashPattern
 * and for ToQt, which rescales it to Qt's units.
 */
#include "platform/gdiplus/pen.h"

#include <cmath>

#include "platform/gdiplus/brush.h"
#include "platform/gdiplus/conventions.h"

namespace Gdiplus {

CustomLineCap::CustomLineCap(const GraphicsPath* fillPath, const GraphicsPath* strokePath, LineCap baseCap,
                             REAL baseInset)
    : baseCap_(baseCap), baseInset_(baseInset)
{
    // A null path leaves its member empty. FALSE keeps the added figures from being joined to a
    // figure already there.
    if (fillPath) fill_.AddPath(fillPath, FALSE);
    if (strokePath) stroke_.AddPath(strokePath, FALSE);
}

Status CustomLineCap::SetBaseCap(LineCap baseCap)
{
    baseCap_ = baseCap;
    return Ok;
}

Status CustomLineCap::SetBaseInset(REAL inset)
{
    baseInset_ = inset;
    return Ok;
}

Status CustomLineCap::SetWidthScale(REAL widthScale)
{
    widthScale_ = widthScale;
    return Ok;
}

Status CustomLineCap::SetStrokeJoin(LineJoin lineJoin)
{
    strokeJoin_ = lineJoin;
    return Ok;
}

QPainterPath CustomLineCap::Placed(const QPointF& end, const QPointF& direction, qreal penWidth) const
{
    // Cap +y runs along the line beyond its end; cap +x is +y turned a quarter clockwise in
    // cap space, which is (-dy, dx) on the screen.
    const qreal s = penWidth * widthScale_;
    const QPointF ey = direction * s;
    const QPointF ex(-direction.y() * s, direction.x() * s);
    // The rows are the images of cap +x and cap +y, then the end point. With direction (1, 0), pen
    // width 2 and scale 1, ex is (0, 2) and ey is (2, 0), so cap point (1, 3) lands at end + (6,
    // 2). A direction that is not of unit length would scale the cap as well.
    const QTransform t(ex.x(), ex.y(), ey.x(), ey.y(), end.x(), end.y());
    return t.map(stroke_.ToQt());
}

Pen::Pen(const Color& color, REAL width) : color_(color.GetValue()), width_(width), miterLimit_(conv::kDefaultMiterLimit) {}

Pen::Pen(const Brush* brush, REAL width)
    : color_(Color::Black), brush_(brush ? brush->Clone() : nullptr), width_(width),
      miterLimit_(conv::kDefaultMiterLimit)
{
    // The pen is still usable, as plain black; the refusal shows through GetLastStatus.
    if (!brush) last_ = InvalidParameter;
}

// Written out because the unique_ptr members cannot be copied: brush and caps are cloned, so
// neither pen depends on the other's lifetime. last_ is left out, so a copy starts at Ok.
Pen::Pen(const Pen& o)
    : color_(o.color_), brush_(o.brush_ ? o.brush_->Clone() : nullptr), width_(o.width_), startCap_(o.startCap_),
      endCap_(o.endCap_), dashCap_(o.dashCap_), join_(o.join_), miterLimit_(o.miterLimit_),
      alignment_(o.alignment_), dashStyle_(o.dashStyle_), dashOffset_(o.dashOffset_), dashPattern_(o.dashPattern_),
      customStart_(o.customStart_ ? o.customStart_->Clone() : nullptr),
      customEnd_(o.customEnd_ ? o.customEnd_->Clone() : nullptr)
{
}

// Defined here, where Brush is a complete type; pen.h merely declares it, and unique_ptr needs the
// full type to delete it.
Pen::~Pen() = default;

Status Pen::SetWidth(REAL width)
{
    width_ = width;
    return Ok;
}

Status Pen::SetColor(const Color& color)
{
    color_ = color.GetValue();
    // GetColor asks the brush first, so a brush left in place would hide the new colour.
    brush_.reset();
    return Ok;
}

Status Pen::GetColor(Color* color) const
{
    if (!color) return Fail(InvalidParameter);
    if (brush_) {
        // A gradient, texture or other brush that is not solid has no single colour to give.
        if (brush_->GetType() != BrushTypeSolidColor) return Fail(WrongState);
        static_cast<const SolidBrush*>(brush_.get())->GetColor(color);
        return Ok;
    }
    color->SetValue(color_);
    return Ok;
}

Status Pen::SetBrush(const Brush* brush)
{
    if (!brush) return Fail(InvalidParameter);
    // The clone is made before reset frees the old brush, so the pen's own GetBrush() may be
    // passed in.
    brush_.reset(brush->Clone());
    return Ok;
}

Status Pen::SetLineCap(LineCap startCap, LineCap endCap, DashCap dashCap)
{
    startCap_ = startCap;
    endCap_ = endCap;
    dashCap_ = dashCap;
    return Ok;
}

Status Pen::SetStartCap(LineCap startCap)
{
    startCap_ = startCap;
    return Ok;
}

Status Pen::SetEndCap(LineCap endCap)
{
    endCap_ = endCap;
    return Ok;
}

Status Pen::SetDashCap(DashCap dashCap)
{
    dashCap_ = dashCap;
    return Ok;
}

Status Pen::SetCustomStartCap(const CustomLineCap* customCap)
{
    if (!customCap) return Fail(InvalidParameter);
    customStart_.reset(customCap->Clone());
    // The cap style and the held cap go together. A later SetStartCap changes the style alone and
    // leaves customStart_ held, so startCap_ tells whether it is in force.
    startCap_ = LineCapCustom;
    return Ok;
}

Status Pen::SetCustomEndCap(const CustomLineCap* customCap)
{
    if (!customCap) return Fail(InvalidParameter);
    customEnd_.reset(customCap->Clone());
    endCap_ = LineCapCustom;
    return Ok;
}

Status Pen::SetLineJoin(LineJoin lineJoin)
{
    join_ = lineJoin;
    return Ok;
}

Status Pen::SetMiterLimit(REAL miterLimit)
{
    // Limits below 1 are raised to 1, so 0.5 is stored as 1 and the call still succeeds.
    miterLimit_ = miterLimit < 1 ? 1 : miterLimit;
    return Ok;
}

Status Pen::SetAlignment(PenAlignment penAlignment)
{
    alignment_ = penAlignment;
    return Ok;
}

Status Pen::SetDashStyle(DashStyle dashStyle)
{
    if (dashStyle < DashStyleSolid || dashStyle > DashStyleCustom) return Fail(InvalidParameter);
    // Custom needs a pattern to draw with. The pattern outlives a change to another style, so a
    // pen that had one can return to it.
    if (dashStyle == DashStyleCustom && dashPattern_.empty()) return Fail(InvalidParameter);
    dashStyle_ = dashStyle;
    return Ok;
}

Status Pen::SetDashOffset(REAL dashOffset)
{
    dashOffset_ = dashOffset;
    return Ok;
}

Status Pen::SetDashPattern(const REAL* dashArray, INT count)
{
    if (!dashArray || count <= 0) return Fail(InvalidParameter);
    std::vector<REAL> pattern(dashArray, dashArray + count);
    // The whole array is checked before anything is stored, so a refused pattern leaves the old
    // one and its style. Written as !(v > 0), the test also refuses NaN.
    for (REAL v : pattern)
        if (!(v > 0)) return Fail(InvalidParameter);
    dashPattern_ = pattern;
    dashStyle_ = DashStyleCustom;
    return Ok;
}

INT Pen::GetDashPatternCount() const
{
    // Must choose as DashLengths does, since GetDashPattern compares the caller's count with that
    // vector's size.
    if (dashStyle_ == DashStyleCustom) return static_cast<INT>(dashPattern_.size());
    return static_cast<INT>(conv::DashPattern(dashStyle_).size());
}

Status Pen::GetDashPattern(REAL* dashArray, INT count) const
{
    // The buffer must hold the pattern exactly: shorter or longer is refused.
    const std::vector<qreal> lengths = DashLengths();
    if (!dashArray || count != static_cast<INT>(lengths.size())) return Fail(InvalidParameter);
    for (size_t i = 0; i < lengths.size(); ++i) dashArray[i] = static_cast<REAL>(lengths[i]);
    return Ok;
}

std::vector<qreal> Pen::DashLengths() const
{
    if (dashStyle_ == DashStyleCustom) return std::vector<qreal>(dashPattern_.begin(), dashPattern_.end());
    return conv::DashPattern(dashStyle_);
}

QPen Pen::ToQt(qreal width, bool cosmetic, qreal deviceScale) const
{
    QPen pen;
    // A cosmetic pen is one device pixel wide whatever the width, so its dash lengths below are
    // counted in pixels.
    pen.setWidthF(cosmetic ? 1.0 : width);
    pen.setCosmetic(cosmetic);
    // Qt has one cap for both ends and the dashes; pens that differ are drawn from their
    // outline instead.
    pen.setCapStyle(conv::QtCap(startCap_ == LineCapCustom ? LineCapFlat : startCap_));
    pen.setJoinStyle(conv::QtJoin(join_));
    pen.setMiterLimit(conv::QtMiterLimit(join_, miterLimit_));
    const std::vector<qreal> dashes = DashLengths();
    if (!dashes.empty()) {
        // Qt counts dashes in its pen's widths; ours are in max(width, 1) world units.
        const qreal unit = std::max<qreal>(width, 1);
        // At width 0.5 the unit is 1 and the factor 2, so a dash of 3 becomes 6 Qt widths, which
        // is 3 world units. At width 4 the factor is 1. A cosmetic pen with width 1 and scale 2
        // gets 6 pixels for the same dash.
        const qreal factor = cosmetic ? unit * deviceScale : unit / width;
        QVector<qreal> pattern;
        for (qreal d : dashes) pattern.push_back(d * factor);
        // Qt wants dash and gap in pairs. An odd pattern is run twice, {1, 2, 3} giving {1, 2, 3,
        // 1, 2, 3}, so dashes and gaps swap roles in the second half.
        if (pattern.size() % 2) pattern += pattern;
        pen.setDashPattern(pattern);
        pen.setDashOffset(dashOffset_ * factor);
    } else {
        pen.setStyle(Qt::SolidLine);
    }
    return pen;
}

}  // namespace Gdiplus
