/*
 * Holds a compass needle's data and draws it on a stand. The needle is stored as one vector,
 * PointerPos; GetNeedle turns it into a pivot, two opposite tips and two base points, and
 * DrawPicture fills a triangle from each tip to that shared base. The pivot's height comes from
 * the data, while its horizontal place follows the width of the current rectangle.
 */
#include "objects/physics/electric/ZVDMagPtr.h"

#include "docmodel/XMLArchive.h"
#include "objects/physics/electric/ElectricDraw.h"
#include "platform/gdiplus/gdiplus.h"
#include "player/Geometry.h"
#include "player/ZVDPlayMObjectInternal.h"

namespace {

constexpr int kHalfWidth = 10;

float MagF(long long v) { return static_cast<float>(v); }

}  // namespace

const tagPhyTypeInfo CZVDMagPtr::Type = {"Zaventa.MagPtr", 0xD627040F, "小磁针"};

// By default the needle lies level with north 75 units left of the pivot, and the stand runs from
// y 40 to 120.
CZVDMagPtr::CZVDMagPtr() : CZVDPhysicsObj(Type), PointerPos{-75, 0}, Height(80), LineWidth(1), CenterY(40) {}

CZVDMagPtr::~CZVDMagPtr() = default;

CZVDPlayMObject* CZVDMagPtr::CreatePlayModel() { return NewPlayModel<CZVDPlayMMagPtr>(); }

void CZVDMagPtr::LoadKeys(CXMLArchive& ar)
{
    ExchangePoint(ar, "PointerPos", PointerPos);
    ar.ReadInt("Height", Height);
    ar.ReadInt("LineWidth", LineWidth);
    ar.ReadInt("CenterY", CenterY);
}

void CZVDMagPtr::SaveKeys(CXMLArchive& ar)
{
    ExchangePoint(ar, "PointerPos", PointerPos);
    ar.WriteInt("Height", Height);
    ar.WriteInt("LineWidth", LineWidth);
    ar.WriteInt("CenterY", CenterY);
}

tagNeedlePoints CZVDPlayMMagPtr::GetNeedle() const
{
    const auto& d = static_cast<const CZVDMagPtr&>(*m_pData);
    tagNeedlePoints n = {};
    // Widened to long long so that l + r cannot overflow. With left 100 and right 301 the pivot's
    // x is 401 / 2 - 100 = 100, measured from the left edge.
    const long long l = m_rcCurrent.left, r = m_rcCurrent.right;
    n.centre = POINT{playm::Saturate((l + r) / 2 - l), d.CenterY};
    n.north = POINT{playm::Saturate(static_cast<long long>(n.centre.x) + d.PointerPos.x),
                    playm::Saturate(static_cast<long long>(n.centre.y) + d.PointerPos.y)};
    // South is north mirrored through the pivot: with the pivot at x 100 and PointerPos.x -75,
    // north is at 25 and south at 175.
    n.south = POINT{playm::Saturate(static_cast<long long>(n.centre.x) - d.PointerPos.x),
                    playm::Saturate(static_cast<long long>(n.centre.y) - d.PointerPos.y)};
    GetPerpendicularPoints(n.centre, n.north, &n.base1, &n.base2, kHalfWidth);
    return n;
}

void CZVDPlayMMagPtr::DrawPicture(Gdiplus::Graphics& g)
{
    const auto& d = static_cast<const CZVDMagPtr&>(*m_pData);
    const tagNeedlePoints n = GetNeedle();
    Gdiplus::Pen pen(Gdiplus::Color(0xFF000000u), static_cast<float>(d.LineWidth + 1.0));
    Gdiplus::SolidBrush red{Gdiplus::Color(0xFFFF0000u)};
    Gdiplus::SolidBrush blue{Gdiplus::Color(0xFF0000FFu)};
    const auto half = [&](POINT tip, Gdiplus::GraphicsPath& path) {
        const Gdiplus::Point pts[] = {{tip.x, tip.y}, {n.base1.x, n.base1.y}, {n.base2.x, n.base2.y}};
        path.AddLines(pts, 3);
        path.CloseFigure();
    };
    Gdiplus::GraphicsPath north, south;
    half(n.north, north);
    half(n.south, south);
    const long long cx = n.centre.x, top = d.CenterY, foot = top + d.Height;
    g.DrawLine(&pen, MagF(cx), MagF(top), MagF(cx), MagF(foot));
    // The halves are filled after the stand's upright so that they cover its top end.
    g.FillPath(&red, &north);
    g.FillPath(&blue, &south);
    phyelectric::DrawBoldText(g, u"N", 18, MagF(n.north.x), MagF(n.north.y), blue);
    phyelectric::DrawBoldText(g, u"S", 18, MagF(n.south.x - 12LL), MagF(n.south.y), red);
    // The foot: a base line with four hatches below it.
    g.DrawLine(&pen, MagF(cx - 20), MagF(foot), MagF(cx + 20), MagF(foot));
    // Hatch k starts on the base line at cx - 10 + 10k and ends 10 left and 5 lower; k 3 starts at
    // cx + 20, the line's right end.
    for (int k = 0; k < 4; ++k) g.DrawLine(&pen, MagF(cx - 10 + 10 * k), MagF(foot), MagF(cx - 20 + 10 * k), MagF(foot + 5));
}
