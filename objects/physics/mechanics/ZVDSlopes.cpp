/*
 * Stores the sizes of four apparatus, an arc slope, two grooved blocks and a conveyor, and draws
 * each as a grey section. Loading and saving use the same key names, and CreatePlayModel pairs
 * each data class with the play model that casts back to it. The drawing code works out corner
 * points from the stored sizes, inset by 5 units, and joins them into one path, so the arcs must
 * start and end on the neighbouring corners.
 */
#include "objects/physics/mechanics/ZVDSlopes.h"

#include "docmodel/XMLArchive.h"
#include "platform/gdiplus/gdiplus.h"

using mech::F;

const tagPhyTypeInfo CZVDArcSlope::Type = {"Zaventa.ArcSlope", 0xD6270416, "圆弧斜坡"};
const tagPhyTypeInfo CZVDConcaveTube::Type = {"Zaventa.ConcaveTube", 0xD6270415, "凹槽"};
const tagPhyTypeInfo CZVDRoundTube::Type = {"Zaventa.RoundTube", 0xD6270414, "圆槽"};
const tagPhyTypeInfo CZVDConveyor::Type = {"Zaventa.Conveyor", 0xD6270413, "传送带"};

CZVDArcSlope::CZVDArcSlope() : CZVDPhysicsObj(Type), Diameter(40), Height(60), Width(120), LineWidth(1) {}

CZVDPlayMObject* CZVDArcSlope::CreatePlayModel() { return NewPlayModel<CZVDPlayMArcSlope>(); }

void CZVDArcSlope::LoadKeys(CXMLArchive& ar)
{
    ar.ReadInt("Diameter", Diameter);
    ar.ReadInt("Width", Width);
    ar.ReadInt("Height", Height);
    ar.ReadInt("LineWidth", LineWidth);
}

void CZVDArcSlope::SaveKeys(CXMLArchive& ar)
{
    ar.WriteInt("Diameter", Diameter);
    ar.WriteInt("Width", Width);
    ar.WriteInt("Height", Height);
    ar.WriteInt("LineWidth", LineWidth);
}

// The defaults leave 20 units of block on both sides of the groove and below it.
CZVDConcaveTube::CZVDConcaveTube()
    : CZVDPhysicsObj(Type), WidthInner(80), HeightInner(30), WidthOuter(120), HeightOuter(50), LineWidth(1)
{}

CZVDPlayMObject* CZVDConcaveTube::CreatePlayModel() { return NewPlayModel<CZVDPlayMConcaveTube>(); }

void CZVDConcaveTube::LoadKeys(CXMLArchive& ar)
{
    ar.ReadInt("WidthOuter", WidthOuter);
    ar.ReadInt("HeightOuter", HeightOuter);
    ar.ReadInt("WidthInner", WidthInner);
    ar.ReadInt("HeightInner", HeightInner);
    ar.ReadInt("LineWidth", LineWidth);
}

void CZVDConcaveTube::SaveKeys(CXMLArchive& ar)
{
    ar.WriteInt("WidthOuter", WidthOuter);
    ar.WriteInt("HeightOuter", HeightOuter);
    ar.WriteInt("WidthInner", WidthInner);
    ar.WriteInt("HeightInner", HeightInner);
    ar.WriteInt("LineWidth", LineWidth);
}

CZVDRoundTube::CZVDRoundTube() : CZVDPhysicsObj(Type), Diameter(120), Thickeness(20), LineWidth(1) {}

CZVDPlayMObject* CZVDRoundTube::CreatePlayModel() { return NewPlayModel<CZVDPlayMRoundTube>(); }

void CZVDRoundTube::LoadKeys(CXMLArchive& ar)
{
    ar.ReadInt("Diameter", Diameter);
    // The spelling Thickeness is the stored key; changing it in only one of LoadKeys and SaveKeys
    // would lose the value between saving and loading.
    ar.ReadInt("Thickeness", Thickeness);
    ar.ReadInt("LineWidth", LineWidth);
}

void CZVDRoundTube::SaveKeys(CXMLArchive& ar)
{
    ar.WriteInt("Diameter", Diameter);
    ar.WriteInt("Thickeness", Thickeness);
    ar.WriteInt("LineWidth", LineWidth);
}

CZVDConveyor::CZVDConveyor() : CZVDPhysicsObj(Type), WheelDia(20), BeltLen(100), LineWidth(1) {}

CZVDPlayMObject* CZVDConveyor::CreatePlayModel() { return NewPlayModel<CZVDPlayMConveyor>(); }

void CZVDConveyor::LoadKeys(CXMLArchive& ar)
{
    ar.ReadInt("WheelDia", WheelDia);
    ar.ReadInt("BeltLen", BeltLen);
    ar.ReadInt("LineWidth", LineWidth);
}

void CZVDConveyor::SaveKeys(CXMLArchive& ar)
{
    ar.WriteInt("WheelDia", WheelDia);
    ar.WriteInt("BeltLen", BeltLen);
    ar.WriteInt("LineWidth", LineWidth);
}

void CZVDPlayMArcSlope::DrawPicture(Gdiplus::Graphics& g)
{
    const CZVDArcSlope& d = *GetData();
    // The curve's centre takes its x from the height.
    const double r = d.Diameter / 2, H = d.Height, W = d.Width, D = d.Diameter;
    Gdiplus::Pen pen(Gdiplus::Color(mech::kBlack), F(d.LineWidth));
    // With Diameter 40, Height 60 and Width 120 the points are (45, 5), (5, 5), (5, 65), (125,
    // 65), (125, 25) and (65, 25): from the top of the curve round the block to the curve's foot.
    // The low part is Width - Height long, here 60.
    const Gdiplus::PointF top[] = {{F(H - r + 5), 5}, {5, 5}, {5, F(H + 5)}, {F(W + 5), F(H + 5)},
                                   {F(W + 5), F(r + 5)}, {F(H + 5), F(r + 5)}};
    Gdiplus::GraphicsPath path;
    path.AddLines(top, 6);
    // Angles run clockwise from the positive x axis. With the defaults the circle is centred on
    // (65, 5), so the arc leads from the foot at (65, 25) back to (45, 5), the first point of top,
    // and bends into the block.
    path.AddArc(F(H - r + 5), F(5 - r), F(D), F(D), 90.0f, 90.0f);
    path.CloseFigure();
    mech::FillAndOutline(g, path, pen);
}

void CZVDPlayMConcaveTube::DrawPicture(Gdiplus::Graphics& g)
{
    const CZVDConcaveTube& d = *GetData();
    const double Wo = d.WidthOuter, Ho = d.HeightOuter, Hi = d.HeightInner;
    // Both halvings are integer ones. Widths 120 and 80 give 25 and 105; an inner width of 81
    // gives 24 and 105, so the groove keeps its full width and sits half a unit to the left.
    const double left = (d.WidthOuter - d.WidthInner) / 2 + 5, right = (d.WidthOuter + d.WidthInner) / 2 + 5;
    Gdiplus::Pen pen(Gdiplus::Color(mech::kBlack), F(d.LineWidth));
    // Clockwise from the top left corner, dipping into the groove between left and right.
    const Gdiplus::PointF outline[] = {{5, 5},           {F(left), 5},      {F(left), F(Hi + 5)},
                                       {F(right), F(Hi + 5)}, {F(right), 5}, {F(Wo + 5), 5},
                                       {F(Wo + 5), F(Ho + 5)}, {5, F(Ho + 5)}};
    Gdiplus::GraphicsPath path;
    path.AddPolygon(outline, 8);
    mech::FillAndOutline(g, path, pen);
}

void CZVDPlayMRoundTube::DrawPicture(Gdiplus::Graphics& g)
{
    const CZVDRoundTube& d = *GetData();
    const double D = d.Diameter, T = d.Thickeness, r = d.Diameter / 2;
    Gdiplus::Pen pen(Gdiplus::Color(mech::kBlack), F(d.LineWidth));
    Gdiplus::GraphicsPath path;
    path.AddLine(5.0f, 5.0f, F(T + 5), 5.0f);
    // The negative sweep runs counterclockwise through the bottom of the circle; a positive one
    // would arch above the block. With Diameter 120 and Thickeness 20 it goes from (25, 5) down to
    // y = 65 and up to (145, 5).
    path.AddArc(F(T + 5), F(5 - r), F(D), F(D), 180.0f, -180.0f);
    path.AddLine(F(D + T + 5), 5.0f, F(D + 2 * T + 5), 5.0f);
    // The right side ends at r + T + 5, 85 with the defaults, which leaves T below the groove's
    // lowest point.
    path.AddLine(F(D + 2 * T + 5), 5.0f, F(D + 2 * T + 5), F(r + T + 5));
    path.AddLine(F(D + 2 * T + 5), F(r + T + 5), 5.0f, F(r + T + 5));
    path.AddLine(5.0f, F(r + T + 5), 5.0f, 5.0f);
    path.CloseFigure();
    mech::FillAndOutline(g, path, pen);
}

void CZVDPlayMConveyor::DrawPicture(Gdiplus::Graphics& g)
{
    const CZVDConveyor& d = *GetData();
    const double D = d.WheelDia, B = d.BeltLen, r = d.WheelDia / 2;
    Gdiplus::Pen pen(Gdiplus::Color(mech::kBlack), F(d.LineWidth));
    // In alternate mode, wheels that overlap, as when BeltLen is less than WheelDia, leave their
    // common part unfilled.
    Gdiplus::GraphicsPath wheels(Gdiplus::FillModeAlternate);
    wheels.AddEllipse(5.0f, 5.0f, F(D), F(D));
    wheels.AddEllipse(F(B + 5), 5.0f, F(D), F(D));
    mech::FillAndOutline(g, wheels, pen);
    // The belt runs between the wheels' topmost points, and the next line between their lowest: x
    // = 15 to 115 with the defaults.
    g.DrawLine(&pen, F(r + 5), 5.0f, F(B + r + 5), 5.0f);
    g.DrawLine(&pen, F(r + 5), F(D + 5), F(B + r + 5), F(D + 5));
}
