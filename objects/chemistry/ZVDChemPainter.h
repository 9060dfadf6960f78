// What a chemistry play model paints with: the graphics turned by Rotate, the outline pen,
// path building from the outline cache, solid fills and the level liquid band.
#pragma once

#include <initializer_list>
#include <memory>
#include <vector>

#include "objects/chemistry/ZVDChemFrame.h"
#include "platform/gdiplus/gdiplus.h"

// A path in alternate fill mode built from cached integer points.
class CZVDChemPath : public Gdiplus::GraphicsPath {
public:
    CZVDChemPath() : Gdiplus::GraphicsPath(Gdiplus::FillModeAlternate) {}
    // Straight lines through the points, joined to what the figure holds.
    CZVDChemPath& Lines(std::initializer_list<POINT> points);
    // The arc of the ellipse inscribed in the box, angles in degrees clockwise from +x.
    CZVDChemPath& Arc(LONG x, LONG y, LONG w, LONG h, double start, double sweep);
    CZVDChemPath& ArcF(float x, float y, float w, float h, double start, double sweep);
    CZVDChemPath& Figure();
    CZVDChemPath& Close();
};

// A vessel's liquid: the vessel region below the level band with the corners of that band
// and the outline it was cut from.
struct CZVDChemLiquid {
    CZVDChemLiquid(const Gdiplus::GraphicsPath& vessel, const POINT (&band)[4]);
    // Whether it is the liquid of that outline below that band.
    bool Of(const Gdiplus::GraphicsPath& vessel, const POINT (&band)[4]) const;

    std::vector<Gdiplus::PointF> points;
    std::vector<BYTE> types;
    Gdiplus::FillMode mode;
    POINT corners[4];
    Gdiplus::Region region;
};

class CZVDChemPainter {
public:
    CZVDChemPainter(Gdiplus::Graphics& g, CZVDPlayMChemObj& model);

    Gdiplus::Graphics& G() { return g_; }
    Gdiplus::Pen& Pen() { return pen_; }

    // alpha << 24 plus the RGB of a COLORREF (the alpha keeps its low 8 bits).
    static Gdiplus::Color Argb(int alpha, DWORD colorref);

    void Stroke(const Gdiplus::GraphicsPath& path) { g_.DrawPath(&pen_, &path); }
    void Fill(const Gdiplus::GraphicsPath& path, const Gdiplus::Color& color);
    // The band below the level surface through (ux, sy), turned back by Rotate about that
    // point so that it lies level on screen: a region in the object's own frame. It is
    // twice as wide as the bounding box and as deep, more where the box reaches past the
    // origin unless widen is false.
    std::unique_ptr<Gdiplus::Region> LevelBand(LONG ux, LONG sy, bool widen = true) const;
    // That band's corners in the object's own frame.
    void BandCorners(LONG ux, LONG sy, bool widen, POINT (&corners)[4]) const;
    // Turns the points back by Rotate about (ux, sy), as the band is turned.
    void TurnBack(POINT* points, int count, LONG ux, LONG sy) const;
    // The vessel region below that surface.
    std::unique_ptr<Gdiplus::Region> LiquidRegion(const Gdiplus::GraphicsPath& vessel, LONG ux, LONG sy,
                                                  bool widen = true) const;
    // The vessel region below the level, filled with the liquid of that colour and alpha;
    // the model keeps the region while the outline and the band stay the same.
    void FillLiquid(const Gdiplus::GraphicsPath& vessel, LONG ux, LONG sy, DWORD colorref, int alpha);
    void FillRegion(const Gdiplus::Region& region, const Gdiplus::Color& color);
    // The vessel's liquid up to the level point in its colour and alpha, then its outline.
    void LiquidVessel(const Gdiplus::GraphicsPath& vessel, LONG ux, LONG sy, const CZVDChemVessel& data);

private:
    Gdiplus::Graphics& g_;
    CZVDPlayMChemObj& model_;
    Gdiplus::Pen pen_;
};
