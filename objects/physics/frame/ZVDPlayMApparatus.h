// The play-model side of the physics apparatus: the shared slots (Init, actions, draw
// flags, bounds), the drawing frame with the apparatus world transform, in which a fixed
// picture is laid out in design units, and the picture helpers the apparatus share. A
// fixed picture overrides DrawPicture alone; the dimensioned forms also replace Init, the
// bounds (the base's), the transform and the page unit.
#pragma once

#include <memory>

#include "player/ZVDPlayMObject.h"

namespace Gdiplus {
class Brush;
class Graphics;
class Matrix;
}  // namespace Gdiplus

class CZVDPlayMApparatus : public CZVDPlayMObject {
public:
    ~CZVDPlayMApparatus() override;

    // InitApparatusModel: the base Init, the angle from Rotate, waiting to enter.
    BOOL Init(CZVOCXPlayerCtrl* control) override;
    // The common actions only.
    BOOL ExecuteMethod(CString name, void** args) override;
    // The base's flags with ZVD_DRAW_NEEDS_BENEATH: drawn over the restored background.
    DWORD GetDrawFlags() override;
    // GetApparatusBounds: the current rectangle scaled, turned and boxed.
    RECT* GetBoundingRect(RECT* out) override;
    // Nothing while hidden (0); otherwise the picture through the world transform (2).
    int Draw(DWORD objectTime, DWORD frameFlags) override;

    // The point the picture turns about, in page pixels: the centre of the scaled object
    // (the size of Location, at the current top-left). The ammeter turns about a fixed one.
    virtual void GetTurningCentre(float* cx, float* cy) const;
    // Design units to page pixels: scale, then the current top-left, then the turn by
    // Rotate about the turning centre. The dimensioned apparatus and the bar magnet build
    // their own.
    virtual void GetWorldTransform(Gdiplus::Matrix* matrix) const;

    // 0xFF000000 (or the alpha given) plus the RGB of a COLORREF.
    static DWORD Argb(DWORD colorref, BYTE alpha = 0xFF);
    // A GBK label drawn upright from its top-left corner at (x, y), in 宋体 of the height
    // and weight given (a LOGFONT height: -12 is a 12-pixel character before scaling).
    void DrawLabel(Gdiplus::Graphics& g, const char* text, float x, float y, LONG height, LONG weight,
                   const Gdiplus::Brush& brush) const;

protected:
    CZVDPlayMApparatus();

    // The picture in design units; the graphics carries the world transform.
    virtual void DrawPicture(Gdiplus::Graphics& g) = 0;
    // The fixed pictures set the page unit to pixels; the dimensioned ones do not.
    virtual bool UsesPixelPageUnit() const { return true; }
};
