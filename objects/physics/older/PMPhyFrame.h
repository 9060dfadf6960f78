// The play-model side the older physics family shares: the shared slots, the drawing
// frame (page pixels inside the current rectangle, turned by Rotate about its centre,
// never scaled) and the picture helpers: opaque colours, fonts with a fallback family,
// text at a point, the arrow head, and the indices of a row of marks that can be seen.
#pragma once

#include <memory>
#include <string>

#include "player/ZVDPlayMObject.h"

namespace Gdiplus {
class Brush;
class CustomLineCap;
class Font;
class Graphics;
}  // namespace Gdiplus

// Degrees per radian as the angle labels and the spring compute them (single precision).
constexpr double kPhyDegreesPerRadian = 57.2957763671875;

// The indices begin, begin + stride, ... below end of a row of marks.
struct tagPhySpan {
    long long begin;
    long long end;
    long long stride;
};

// The most marks of one row drawn: beyond it they lie closer than pixels.
constexpr long long kPhyMaxMarks = 4096;

class CPMPhyObj : public CZVDPlayMObject {
public:
    ~CPMPhyObj() override;

    // InitStaticModel: the base Init, then waiting to enter.
    BOOL Init(CZVOCXPlayerCtrl* control) override;
    // The base's flags with ZVD_DRAW_NEEDS_BENEATH: drawn over the restored background.
    DWORD GetDrawFlags() override;
    // The picture turned about the current rectangle's centre; what the picture returns.
    int Draw(DWORD objectTime, DWORD frameFlags) override;

    // The working rectangle: the current one, shrunk on every side by LineWidth + 2 for the
    // pictures that are inset.
    RECT GetWorkRect() const;
    // The point the picture turns about: the current rectangle's centre.
    void GetCentre(double* cx, double* cy) const;

    // 0xFF plus the RGB of a COLORREF; its top byte is ignored.
    static DWORD Opaque(DWORD colorref);
    // A font of the family at a size in points, regular; the generic sans-serif family at
    // the same size when the family does not exist.
    static std::unique_ptr<Gdiplus::Font> MakeFont(const char16_t* family, float points);
    // The width of the text's layout box measured from (0, 0) without a format.
    static float MeasureWidth(const Gdiplus::Graphics& g, const std::u16string& text, const Gdiplus::Font& font);
    static void DrawText(Gdiplus::Graphics& g, const std::u16string& text, const Gdiplus::Font& font, float x,
                         float y, const Gdiplus::Brush& brush);
    // A number as "%1.1f" followed by a raised "o" in 7-point Arial: the angle labels.
    static void DrawDegrees(Gdiplus::Graphics& g, double degrees, float x, float y, const Gdiplus::Brush& brush,
                            bool rightAligned);
    // The arrow head of the field lines and forces: strokes from the end back 2w * w and
    // w * w to either side, w the line width.
    static std::unique_ptr<Gdiplus::CustomLineCap> ArrowCap(float lineWidth);

    // The marks at first + i * step, i from 0 to count - 1, that lie within reach of the
    // turning centre's coordinate `centre` (a mark is `size` long along the row); the others
    // fall outside the back buffer whatever the turn. Nothing for a position that is not a
    // number; one mark when they all lie in one place; every stride-th when more than
    // maxMarks would be seen.
    tagPhySpan VisibleSpan(double first, double step, long long count, double centre, double size,
                           long long maxMarks = kPhyMaxMarks) const;
    // How far from the turning centre anything drawn can still land on the back buffer.
    double GetReach() const;

protected:
    CPMPhyObj();

    // Whether the picture is drawn in the rectangle shrunk by LineWidth + 2.
    virtual bool IsInset() const { return false; }
    // The LineWidth of the data object.
    virtual int GetLineWidth() const = 0;
    // The picture in page pixels; the graphics turns it. Returns Draw's result.
    virtual int DrawPicture(Gdiplus::Graphics& g, const RECT& work) = 0;
    // How far the object moved from where it was saved: current top-left - Location's.
    POINT GetOffset() const;
};
