/*
 * Draws three arrows from one tail. The data's points are page coordinates from when the object
 * was saved, so each is shifted by GetOffset before drawing, and the working rectangle is not
 * used.
 */
#include "objects/physics/older/PMPhyForce.h"

#include <memory>

#include "objects/physics/older/DTPhyForce.h"
#include "platform/gdiplus/gdiplus.h"

CPMPhyForce::CPMPhyForce() = default;

CPMPhyForce::~CPMPhyForce() = default;

CDTPhyForce* CPMPhyForce::GetData() const { return static_cast<CDTPhyForce*>(m_pData); }

int CPMPhyForce::GetLineWidth() const { return GetData()->LineWidth; }

int CPMPhyForce::DrawPicture(Gdiplus::Graphics& g, const RECT& /*work*/)
{
    const CDTPhyForce& d = *GetData();
    const POINT off = GetOffset();
    const auto moved = [&](POINT p) {
        // With a saved left of 100 and a current left of 130, a point at x = 110 is drawn at 140.
        // Adding in double avoids integer overflow.
        return Gdiplus::PointF(static_cast<float>(static_cast<double>(p.x) + off.x),
                               static_cast<float>(static_cast<double>(p.y) + off.y));
    };
    const Gdiplus::PointF o = moved(d.OrgPoint);
    const float w = static_cast<float>(d.LineWidth);
    Gdiplus::Pen pen(Gdiplus::Color(Opaque(d.MainColor)), w);
    const std::unique_ptr<Gdiplus::CustomLineCap> head = ArrowCap(w);
    pen.SetCustomEndCap(head.get());
    g.DrawLine(&pen, o, moved(d.MainPoint));
    // Only the colour changes here; the components keep the width and arrow cap of the main force.
    pen.SetColor(Gdiplus::Color(Opaque(d.PartColor)));
    g.DrawLine(&pen, o, moved(d.Part1Point));
    g.DrawLine(&pen, o, moved(d.Part2Point));
    return 2;
}
