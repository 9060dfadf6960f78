// What the mechanics, optics and coil apparatus share: the outline and fill colours, a
// bound on repeated marks, a path filled and then outlined, and the typed data pointer.
#pragma once

#include "objects/physics/frame/ZVDPlayMApparatus.h"

namespace Gdiplus {
class GraphicsPath;
class Pen;
}  // namespace Gdiplus

namespace mech {

// Opaque black, the outline colour of every picture here.
constexpr DWORD kBlack = 0xFF000000u;
// Grey at half opacity, the fill of most pictures here.
constexpr DWORD kGrey = 0x80808080u;

// The most turns or graduations a picture draws, whatever size a work gives it.
constexpr long long kMaxMarks = 10000;

// The path filled with the colour given, then outlined with the pen.
void FillAndOutline(Gdiplus::Graphics& g, const Gdiplus::GraphicsPath& path, const Gdiplus::Pen& pen,
                    DWORD fill = kGrey);

// Integer design units as the floats the graphics takes.
inline float F(double v) { return static_cast<float>(v); }

}  // namespace mech

// An apparatus play model whose data object is of class D.
template <class D>
class CZVDPlayMMechanics : public CZVDPlayMApparatus {
public:
    D* GetData() const { return static_cast<D*>(m_pData); }
};
